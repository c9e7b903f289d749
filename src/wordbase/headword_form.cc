#include "wordbase/headword_form.h"

#include "base/text.h"
#include "wordbase/entry_line.h"
#include "wordbase/find_in_entries.h"
#include "wordbase/keys.h"

namespace lexara {

namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

// Whether text[at] begins the tag "<name" or "</name" (closing) followed by
// '>', '/' or white space, ASCII letters in any case.
bool TagAt(std::u16string_view text, size_t at, std::u16string_view name, bool closing) {
  size_t i = at;
  if (i >= text.size() || text[i] != u'<') return false;
  ++i;
  if (closing) {
    if (i >= text.size() || text[i] != u'/') return false;
    ++i;
  }
  if (text.size() - i < name.size()) return false;
  for (size_t k = 0; k < name.size(); ++k)
    if (Lower(text[i + k]) != name[k]) return false;
  i += name.size();
  return i < text.size() && (text[i] == u'>' || text[i] == u'/' || IsSpace(text[i]));
}

}  // namespace

std::u16string LeadingBoldText(std::u16string_view text) {
  size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) ++at;
  std::u16string_view name;
  for (std::u16string_view n : {std::u16string_view(u"b"), std::u16string_view(u"strong")})
    if (TagAt(text, at, n, false)) name = n;
  if (name.empty()) return {};
  const size_t open_end = text.find(u'>', at);
  if (open_end == std::u16string_view::npos) return {};
  // The element ends at the end tag that matches it: a bold nested in it
  // ("<b>x<b>y</b></b>") holds its own.
  size_t depth = 1;
  for (size_t i = text.find(u'<', open_end + 1); i != std::u16string_view::npos;
       i = text.find(u'<', i + 1)) {
    if (TagAt(text, i, name, true)) {
      if (--depth == 0) return VisibleText(text.substr(open_end + 1, i - open_end - 1));
    } else if (TagAt(text, i, name, false)) {
      ++depth;
    }
  }
  return {};
}

std::u16string WrittenHeadword(std::u16string_view line, std::u16string_view upcase,
                               std::u16string_view locase) {
  const std::u16string_view headword = HeadwordOf(line);
  const std::u16string_view text = RawEntryTextOf(line);
  // Most lines that have no bold lead are passed over without a copy.
  size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) ++at;
  if (text.size() == line.size() || at == text.size() || text[at] != u'<')
    return std::u16string(headword);
  std::u16string written = LeadingBoldText(text);
  if (written.empty()) return std::u16string(headword);
  // A key without letters would match any text without letters.
  const std::u16string key = SearchKey(headword, upcase, locase);
  if (key.empty() || SearchKey(written, upcase, locase) != key) return std::u16string(headword);
  return written;
}

}  // namespace lexara
