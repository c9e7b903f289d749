/*
 * Both halves of a line are cut at the position one shared search finds, so they always agree.
 */
#include "wordbase/entry_line.h"

#include "base/text.h"

namespace lexara {
namespace {

size_t SeparatorPos(std::u16string_view line) {
  size_t p = line.find(kSeparator);
  if (p == std::u16string_view::npos) p = line.find(kAltSeparator);
  return p;
}

}  // namespace

std::u16string_view HeadwordOf(std::u16string_view line) {
  size_t p = SeparatorPos(line);
  return p == std::u16string_view::npos ? std::u16string_view() : line.substr(0, p);
}

std::u16string_view RawEntryTextOf(std::u16string_view line) {
  size_t p = SeparatorPos(line);
  // p + 1 is at most the line's length, so "a@" yields empty text and substr cannot throw.
  return p == std::u16string_view::npos ? line : line.substr(p + 1);
}

std::u16string GetEntryText(std::u16string_view line) { return Trim(RawEntryTextOf(line)); }

}  // namespace lexara
