// What the tests of the import's markup compare: the text an entry shows
// and the text of a Mueller article as it should show, both without white
// space, so that the markup may break lines and parts where it likes.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "base/text.h"

namespace lexara::test {

// The text an HTML fragment shows, without its white space: tags left out,
// the references of XML and numeric ones decoded, no-break spaces as blanks.
inline std::u16string ShownLetters(std::u16string_view html) {
  std::u16string shown;
  for (size_t i = 0; i < html.size();) {
    if (html[i] == u'<') {
      const size_t close = html.find(u'>', i);
      if (close == std::u16string_view::npos) break;
      i = close + 1;
      continue;
    }
    if (html[i] == u'&') {
      const size_t semi = html.find(u';', i);
      const std::u16string_view ref =
          html.substr(i, semi == std::u16string_view::npos ? 0 : semi + 1 - i);
      static const std::map<std::u16string, char16_t> kNamed = {{u"&amp;", u'&'},
                                                                {u"&lt;", u'<'},
                                                                {u"&gt;", u'>'},
                                                                {u"&quot;", u'"'},
                                                                {u"&apos;", u'\''}};
      if (const auto it = kNamed.find(std::u16string(ref)); it != kNamed.end()) {
        shown.push_back(it->second);
        i += ref.size();
        continue;
      }
      if (ref.size() > 3 && ref[1] == u'#') {  // of the BMP only, as the cases here need
        const bool hex = ref[2] == u'x';
        const std::string digits = Utf16ToUtf8(ref.substr(hex ? 3 : 2, ref.size() - (hex ? 4 : 3)));
        shown.push_back(static_cast<char16_t>(std::stoul(digits, nullptr, hex ? 16 : 10)));
        i += ref.size();
        continue;
      }
    }
    shown.push_back(html[i++]);
  }
  std::u16string letters;
  for (char16_t c : shown)
    if (!IsSpace(c) && c != u'\u00A0') letters.push_back(c);
  return letters;
}

// A Mueller article as it should show, without its white space: the '_' of
// its marks left out, that is of "_" + letters and hyphens + "." ("_n.",
// "_p-p.") and of "_" + Roman digits not followed by a letter or "." ("_II").
inline std::u16string MuellerShown(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'_') {
      size_t e = i + 1;
      while (e < text.size() && (IsLetter(text[e]) || text[e] == u'-')) ++e;
      const bool abbreviation = e > i + 1 && e < text.size() && text[e] == u'.';
      size_t r = i + 1;
      while (r < text.size() &&
             std::u16string_view(u"IVX").find(text[r]) != std::u16string_view::npos)
        ++r;
      const bool homonym =
          r > i + 1 && (r == text.size() || (!IsLetter(text[r]) && text[r] != u'.'));
      if (abbreviation || homonym) continue;
    }
    if (!IsSpace(text[i])) out.push_back(text[i]);
  }
  return out;
}

}  // namespace lexara::test
