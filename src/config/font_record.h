// The 92-byte logical font record stored raw in "Lexara.cfg" (see
// doc/config-format.md). Every byte of the record is a field, so a record
// read from a file writes back to the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace lexara {

struct FontRecord {
  static constexpr size_t kSize = 92;
  static constexpr size_t kFaceUnits = 32;

  int32_t height = 0;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strike_out = 0;
  uint8_t char_set = 0;
  uint8_t out_precision = 0;
  uint8_t clip_precision = 0;
  uint8_t quality = 0;
  uint8_t pitch_and_family = 0;
  std::array<char16_t, kFaceUnits> face{};  // zero-terminated

  // The face name up to its terminator (all 32 units when there is none).
  std::u16string FaceName() const;
  // Sets the face name, cut to 31 units; every unit after it becomes 0.
  void SetFaceName(const std::u16string& name);

  std::array<uint8_t, kSize> ToBytes() const;
  static FontRecord FromBytes(const uint8_t* bytes);

  // A record with every byte 0 but height, weight and face.
  static FontRecord Make(int32_t height, int32_t weight, const std::u16string& face);

  bool operator==(const FontRecord&) const = default;
};

}  // namespace lexara
