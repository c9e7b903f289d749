// The archive forms of "Lexara.cfg": little-endian integers, raw records and
// length-prefixed strings. The reader works on bytes held in memory and never
// allocates more than the bytes that are left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lexara {

class ArchiveReader {
 public:
  explicit ArchiveReader(std::string_view data) : data_(data) {}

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

  size_t remaining() const { return data_.size() - pos_; }
  size_t position() const { return pos_; }

 private:
  std::string_view data_;
  size_t pos_ = 0;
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
