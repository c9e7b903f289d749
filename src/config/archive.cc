/*
 * Reads and writes little-endian integers and length-prefixed strings. On the reading side,
 * fixed-size values go through ReadBytes, which checks the length against remaining() and then
 * copies from Peek in pieces of at most one block; ReadString takes its characters from Peek
 * directly. Peek alone touches the file and never moves pos_, so its callers advance after using
 * the bytes. The writer builds everything in memory from WriteU8 and WriteBytes, low byte first,
 * in the order the reader expects.
 */
#include "config/archive.h"

#include <algorithm>
#include <cstring>

namespace lexara {
namespace {

// The longest string a reader accepts, in characters.
constexpr uint64_t kMaxStringLength = 0x7FFFFFFF;
// The block in which a file is read.
constexpr size_t kBlock = 1 << 16;

// Windows-1252 bytes 0x80..0x9F; the other bytes equal their code point.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

}  // namespace

char16_t Cp1252ToUtf16(uint8_t b) {
  // Only 0x80 to 0x9F go through the table: 0x93 becomes U+201C, while 0xE9 simply becomes U+00E9.
  if (b >= 0x80 && b <= 0x9F) return kCp1252High[b - 0x80];
  return static_cast<char16_t>(b);
}

const char* ArchiveReader::Peek(size_t n) {
  if (!file_) return data_.data() + pos_;
  // A failure is final: later calls get null even for bytes that were buffered before it.
  if (failed_) return nullptr;
  // pos_ may lie outside the block after a Skip or a rewind, so both ends are tested. The returned
  // pointer holds only until the next refill.
  if (pos_ >= block_at_ && pos_ - block_at_ + n <= block_.size())
    return block_.data() + (pos_ - block_at_);
  // The next block from here, but never past the end of the data.
  const size_t want = static_cast<size_t>(std::min<uint64_t>(std::max(n, kBlock), remaining()));
  block_.resize(want);
  size_t got = 0;
  // A short read is accepted as long as it covers the n bytes asked for; the block then shrinks to
  // what arrived.
  if (!file_->ReadAt(pos_, block_.data(), want, &got).ok() || got < n) {
    failed_ = true;
    block_.clear();
    return nullptr;
  }
  block_.resize(got);
  block_at_ = pos_;
  return block_.data();
}

bool ArchiveReader::ReadBytes(void* out, size_t n) {
  if (n > remaining()) return false;
  const uint64_t start = pos_;
  for (size_t done = 0; done < n;) {
    const size_t k = std::min(n - done, kBlock);
    const char* p = Peek(k);
    if (!p) {
      // Earlier pieces have already moved pos_, so it goes back to where the call began.
      pos_ = start;
      return false;
    }
    std::memcpy(static_cast<char*>(out) + done, p, k);
    done += k;
    pos_ += k;
  }
  return true;
}

bool ArchiveReader::Skip(uint64_t n) {
  // Comparing before adding keeps a huge n from wrapping pos_. The file is not touched, so a read
  // error there shows only at the next Peek.
  if (n > remaining()) return false;
  pos_ += n;
  return true;
}

bool ArchiveReader::ReadU8(uint8_t* v) { return ReadBytes(v, 1); }

bool ArchiveReader::ReadU16(uint16_t* v) {
  uint8_t b[2];
  if (!ReadBytes(b, sizeof b)) return false;
  *v = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return true;
}

bool ArchiveReader::ReadU32(uint32_t* v) {
  uint8_t b[4];
  if (!ReadBytes(b, sizeof b)) return false;
  uint32_t r = 0;
  // The last byte is the highest: 78 56 34 12 gives 0x12345678 on a host of either byte order.
  for (int i = 3; i >= 0; --i) r = (r << 8) | b[i];
  *v = r;
  return true;
}

bool ArchiveReader::ReadI32(int32_t* v) {
  uint32_t u;
  if (!ReadU32(&u)) return false;
  *v = static_cast<int32_t>(u);
  return true;
}

bool ArchiveReader::ReadU64(uint64_t* v) {
  uint8_t b[8];
  if (!ReadBytes(b, sizeof b)) return false;
  uint64_t r = 0;
  for (int i = 7; i >= 0; --i) r = (r << 8) | b[i];
  *v = r;
  return true;
}

bool ArchiveReader::ReadString(std::u16string* s) {
  const size_t start = pos_;
  auto fail = [&] {
    pos_ = start;
    return false;
  };

  // The length prefix; the FF FE FF marker switches to 16-bit characters and
  // is recognised once, before the length proper.
  size_t char_size = 1;
  uint64_t length = 0;
  uint8_t b;
  uint16_t w = 0;
  if (!ReadU8(&b)) return fail();
  if (b == 0xFF) {
    if (!ReadU16(&w)) return fail();
    // FF 2C 01 is a narrow string of 300 characters, whereas FF FE FF 03 announces three wide
    // ones. After the marker b is read afresh, and w too if b is again FF.
    if (w == 0xFFFE) {
      char_size = 2;
      if (!ReadU8(&b)) return fail();
      if (b == 0xFF && !ReadU16(&w)) return fail();
    }
  }
  if (b < 0xFF) {
    length = b;
  } else if (w < 0xFFFF) {
    length = w;
  } else {
    uint32_t d;
    if (!ReadU32(&d)) return fail();
    if (d < 0xFFFFFFFF) {
      length = d;
    } else {
      uint64_t q;
      if (!ReadU64(&q)) return fail();
      if (q > kMaxStringLength) return fail();
      length = q;
    }
  }

  // Only now, with the characters known to be present, is memory taken.
  if (length > kMaxStringLength || length * char_size > remaining()) return fail();
  std::u16string out(static_cast<size_t>(length), u'\0');
  for (size_t done = 0; done < out.size();) {
    // Dividing by char_size keeps whole characters in each piece: 65536 narrow or 32768 wide, so
    // none is split between two blocks.
    const size_t k = std::min(out.size() - done, kBlock / char_size);
    const auto* p = reinterpret_cast<const uint8_t*>(Peek(k * char_size));
    if (!p) return fail();
    if (char_size == 1) {
      for (size_t i = 0; i < k; ++i) out[done + i] = Cp1252ToUtf16(p[i]);
    } else {
      for (size_t i = 0; i < k; ++i)
        out[done + i] =
            static_cast<char16_t>(p[2 * i] | (static_cast<uint16_t>(p[2 * i + 1]) << 8));
    }
    done += k;
    pos_ += k * char_size;
  }
  *s = std::move(out);
  return true;
}

void ArchiveWriter::WriteBytes(const void* p, size_t n) {
  data_.append(static_cast<const char*>(p), n);
}

void ArchiveWriter::WriteU8(uint8_t v) { data_.push_back(static_cast<char>(v)); }

void ArchiveWriter::WriteU16(uint16_t v) {
  WriteU8(static_cast<uint8_t>(v));
  WriteU8(static_cast<uint8_t>(v >> 8));
}

void ArchiveWriter::WriteU32(uint32_t v) {
  for (int i = 0; i < 4; ++i) WriteU8(static_cast<uint8_t>(v >> (8 * i)));
}

void ArchiveWriter::WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }

void ArchiveWriter::WriteU64(uint64_t v) {
  for (int i = 0; i < 8; ++i) WriteU8(static_cast<uint8_t>(v >> (8 * i)));
}

void ArchiveWriter::WriteString(std::u16string_view s) {
  WriteU8(0xFF);
  WriteU16(0xFFFE);
  // The shortest length form that fits is used: 300 units give FF 2C 01 after the marker. A length
  // of 0xFFFE already takes the 32-bit form, which keeps the marker's value out of the 16-bit
  // field.
  const uint64_t n = s.size();
  if (n < 0xFF) {
    WriteU8(static_cast<uint8_t>(n));
  } else if (n < 0xFFFE) {
    WriteU8(0xFF);
    WriteU16(static_cast<uint16_t>(n));
  } else if (n < 0xFFFFFFFF) {
    WriteU8(0xFF);
    WriteU16(0xFFFF);
    WriteU32(static_cast<uint32_t>(n));
  } else {
    WriteU8(0xFF);
    WriteU16(0xFFFF);
    WriteU32(0xFFFFFFFF);
    WriteU64(n);
  }
  data_.reserve(data_.size() + 2 * s.size());
  for (char16_t c : s) WriteU16(static_cast<uint16_t>(c));
}

}  // namespace lexara
