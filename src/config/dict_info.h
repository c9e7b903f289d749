// One installed dictionary: its name (the stem of its word base files), its
// information text, its input and output fonts, and the two case strings
// that fold capitals to small letters.
#pragma once

#include <string>

#include "config/font_record.h"

namespace lexara {

extern const char16_t kDefaultUpCase[];  // "QWERTYUIOPASDFGHJKLZXCVBNM"
extern const char16_t kDefaultLoCase[];  // "qwertyuiopasdfghjklzxcvbnm"

class CDictInfo {
 public:
  // Height 15, weight 400, face "Arial Unicode" for both fonts; the default
  // case strings.
  CDictInfo(std::u16string name = {}, std::u16string info = {});

  std::u16string m_strName;
  std::u16string m_strInfo;
  FontRecord m_lfInput;
  FontRecord m_lfOutput;
  std::u16string m_strUpCase;
  std::u16string m_strLoCase;

  bool operator==(const CDictInfo&) const = default;
};

}  // namespace lexara
