#include "config/archive.h"

#include <cstring>

namespace lexara {
namespace {

// The longest string a reader accepts, in characters.
constexpr uint64_t kMaxStringLength = 0x7FFFFFFF;

// Windows-1252 bytes 0x80..0x9F; the other bytes equal their code point.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

}  // namespace

char16_t Cp1252ToUtf16(uint8_t b) {
  if (b >= 0x80 && b <= 0x9F) return kCp1252High[b - 0x80];
  return static_cast<char16_t>(b);
}

bool ArchiveReader::ReadBytes(void* out, size_t n) {
  if (n > remaining()) return false;
  if (n > 0) std::memcpy(out, data_.data() + pos_, n);
  pos_ += n;
  return true;
}

bool ArchiveReader::Skip(uint64_t n) {
  if (n > remaining()) return false;
  pos_ += static_cast<size_t>(n);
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
  const auto* p = reinterpret_cast<const uint8_t*>(data_.data() + pos_);
  std::u16string out(static_cast<size_t>(length), u'\0');
  if (char_size == 1) {
    for (size_t i = 0; i < out.size(); ++i) out[i] = Cp1252ToUtf16(p[i]);
  } else {
    for (size_t i = 0; i < out.size(); ++i) {
      out[i] = static_cast<char16_t>(p[2 * i] | (static_cast<uint16_t>(p[2 * i + 1]) << 8));
    }
  }
  pos_ += static_cast<size_t>(length * char_size);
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
