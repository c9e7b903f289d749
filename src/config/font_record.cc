/*
 * Converts a FontRecord to and from its stored bytes one field at a time, low byte first, so the
 * result depends neither on the machine's byte order nor on struct padding. ToBytes and FromBytes
 * use the same offsets and must change together.
 */
#include "config/font_record.h"

#include <cstring>

namespace lexara {
namespace {

void PutI32(uint8_t* p, int32_t v) {
  // Unsigned shifts keep the bit pattern of negative values: -15 is 0xFFFFFFF1 and is stored as F1
  // FF FF FF.
  const uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}

int32_t GetI32(const uint8_t* p) {
  // Each byte is widened first, because a plain uint8_t is promoted to int and a high byte shifted
  // by 24 could overflow it.
  const uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                     (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int32_t>(u);
}

// Offsets of the fields in the stored record.
constexpr size_t kHeightAt = 0;
constexpr size_t kWidthAt = 4;
constexpr size_t kEscapementAt = 8;
constexpr size_t kOrientationAt = 12;
constexpr size_t kWeightAt = 16;
// Eight one-byte fields follow each other from here, at 20 to 27, right up to the face name.
constexpr size_t kItalicAt = 20;
constexpr size_t kFaceAt = 28;
static_assert(kFaceAt + 2 * FontRecord::kFaceUnits == FontRecord::kSize);

}  // namespace

std::u16string FontRecord::FaceName() const {
  size_t n = 0;
  while (n < kFaceUnits && face[n] != 0) ++n;
  return std::u16string(face.data(), n);
}

void FontRecord::SetFaceName(const std::u16string& name) {
  face.fill(0);
  // At most 31 units are copied, so face[31] keeps its 0 and the name stays terminated.
  const size_t n = name.size() < kFaceUnits - 1 ? name.size() : kFaceUnits - 1;
  for (size_t i = 0; i < n; ++i) face[i] = name[i];
}

std::array<uint8_t, FontRecord::kSize> FontRecord::ToBytes() const {
  std::array<uint8_t, kSize> b{};
  PutI32(&b[kHeightAt], height);
  PutI32(&b[kWidthAt], width);
  PutI32(&b[kEscapementAt], escapement);
  PutI32(&b[kOrientationAt], orientation);
  PutI32(&b[kWeightAt], weight);
  // The order here is the stored order, and FromBytes reads the flags back by the same indexes.
  const uint8_t flags[8] = {italic,        underline,      strike_out, char_set,
                            out_precision, clip_precision, quality,    pitch_and_family};
  std::memcpy(&b[kItalicAt], flags, sizeof flags);
  for (size_t i = 0; i < kFaceUnits; ++i) {
    b[kFaceAt + 2 * i] = static_cast<uint8_t>(face[i]);
    b[kFaceAt + 2 * i + 1] = static_cast<uint8_t>(face[i] >> 8);
  }
  return b;
}

// No length is passed: bytes must point to at least kSize readable bytes.
FontRecord FontRecord::FromBytes(const uint8_t* bytes) {
  FontRecord f;
  f.height = GetI32(bytes + kHeightAt);
  f.width = GetI32(bytes + kWidthAt);
  f.escapement = GetI32(bytes + kEscapementAt);
  f.orientation = GetI32(bytes + kOrientationAt);
  f.weight = GetI32(bytes + kWeightAt);
  const uint8_t* flags = bytes + kItalicAt;
  f.italic = flags[0];
  f.underline = flags[1];
  f.strike_out = flags[2];
  f.char_set = flags[3];
  f.out_precision = flags[4];
  f.clip_precision = flags[5];
  f.quality = flags[6];
  f.pitch_and_family = flags[7];
  for (size_t i = 0; i < kFaceUnits; ++i) {
    f.face[i] = static_cast<char16_t>(bytes[kFaceAt + 2 * i] |
                                      (static_cast<uint16_t>(bytes[kFaceAt + 2 * i + 1]) << 8));
  }
  return f;
}

FontRecord FontRecord::Make(int32_t height, int32_t weight, const std::u16string& face) {
  FontRecord f;
  f.height = height;
  f.weight = weight;
  f.SetFaceName(face);
  return f;
}

}  // namespace lexara
