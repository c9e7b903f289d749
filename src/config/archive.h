// The archive forms of "Lexara.cfg": little-endian integers, raw records and
// length-prefixed strings. The reader works on bytes held in memory or on an
// open file, and never allocates more than the bytes that are left: every
// length is checked against them before anything is read or taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/env.h"

namespace lexara {

class ArchiveReader {
 public:
  explicit ArchiveReader(std::string_view data) : data_(data), size_(data.size()) {}
  // Reads the first `size` bytes of file, through a buffer of one block; the
  // file must live as long as the reader. A read that fails, or gives fewer
  // bytes than the file had, ends the data there (see failed()).
  ArchiveReader(File* file, uint64_t size) : file_(file), size_(size) {}

  // Each returns false, leaving the output unchanged, when the data ends
  // too early or (strings) the length is not acceptable.
  bool ReadU8(uint8_t* v);
  bool ReadU16(uint16_t* v);
  bool ReadI32(int32_t* v);
  bool ReadU32(uint32_t* v);
  bool ReadU64(uint64_t* v);
  bool ReadBytes(void* out, size_t n);
  bool Skip(uint64_t n);
  // Either form: 8-bit characters (converted from Windows-1252) or 16-bit.
  bool ReadString(std::u16string* s);

  uint64_t remaining() const { return size_ - pos_; }
  uint64_t position() const { return pos_; }
  // Whether a read of the file failed; reading stopped there.
  bool failed() const { return failed_; }

 private:
  // The n bytes at pos_ (n <= remaining()), without moving on: from the
  // data in memory, or from the block of the file, refilled as needed.
  // Null when the file cannot give them.
  const char* Peek(size_t n);

  std::string_view data_;
  File* file_ = nullptr;
  uint64_t size_;
  uint64_t pos_ = 0;
  std::string block_;  // bytes block_at_ .. of the file
  uint64_t block_at_ = 0;
  bool failed_ = false;
};

class ArchiveWriter {
 public:
  void WriteU8(uint8_t v);
  void WriteU16(uint16_t v);
  void WriteI32(int32_t v);
  void WriteU32(uint32_t v);
  void WriteU64(uint64_t v);
  void WriteBytes(const void* p, size_t n);
  // Always the wide form: FF FE FF, the length, the UTF-16LE code units.
  void WriteString(std::u16string_view s);

  const std::string& data() const { return data_; }

 private:
  std::string data_;
};

// Windows-1252 to UTF-16, for narrow archive strings. Undefined bytes map to
// the C1 control with the same value.
char16_t Cp1252ToUtf16(uint8_t b);

}  // namespace lexara
