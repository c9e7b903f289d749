/*
 * Gives a new dictionary record its defaults; the two case strings line up index by index, 'Q'
 * with 'q' at 0.
 */
#include "config/dict_info.h"

#include <utility>

namespace lexara {

const char16_t kDefaultUpCase[] = u"QWERTYUIOPASDFGHJKLZXCVBNM";
const char16_t kDefaultLoCase[] = u"qwertyuiopasdfghjklzxcvbnm";

namespace {
constexpr int32_t kDefaultFontHeight = 15;
constexpr int32_t kDefaultFontWeight = 400;
constexpr char16_t kDefaultFontFace[] = u"Arial Unicode";
}  // namespace

// m_lfOutput copies m_lfInput, so m_lfInput must stay declared first: members are initialised in
// declaration order.
CDictInfo::CDictInfo(std::u16string name, std::u16string info)
    : m_strName(std::move(name)),
      m_strInfo(std::move(info)),
      m_lfInput(FontRecord::Make(kDefaultFontHeight, kDefaultFontWeight, kDefaultFontFace)),
      m_lfOutput(m_lfInput),
      m_strUpCase(kDefaultUpCase),
      m_strLoCase(kDefaultLoCase) {}

}  // namespace lexara
