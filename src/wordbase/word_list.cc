// The word list window of the input pane and the two lookup flows.
//
// The list box holds one page of headwords starting at m_nTop; it is emptied
// and refilled from the word base files on every move, and the scroll bar
// beside it has one position per entry. The count is read anew (through
// GetListCount, which also resets the scroll range) wherever it is needed.
//
// Index arithmetic is unsigned and 64 bits wide, and m_nCurrent may hold
// kNoPosition after a search that had none, so every comparison below is
// written so that it cannot wrap: "a + v > count" becomes "a > count - v"
// with v <= count. No entry index outside 0 .. count-1 is ever read.
#include <climits>
#include <string>
#include <vector>

#include "base/text.h"
#include "wordbase/entry_line.h"
#include "wordbase/word_string.h"

namespace lexara {

namespace {

// The page size, but not more than the count (and never negative).
uint64_t Capped(int v, uint64_t count) {
  if (v <= 0) return 0;
  return static_cast<uint64_t>(v) < count ? static_cast<uint64_t>(v) : count;
}

// The list line of entry `index` on a page that starts at `top`; -1 (no
// line) when the entry lies before the page or too far behind it.
int LineOf(uint64_t index, uint64_t top) {
  if (index < top || index - top > static_cast<uint64_t>(INT_MAX)) return -1;
  return static_cast<int>(index - top);
}

// The entry of the selected list line, when a line is selected and its
// entry exists.
bool SelectedEntry(const WordListView* view, uint64_t top, uint64_t count, uint64_t* index) {
  if (!view) return false;
  const int sel = view->SelectedLine();
  if (sel < 0) return false;
  if (top >= count || static_cast<uint64_t>(sel) >= count - top) return false;
  *index = top + static_cast<uint64_t>(sel);
  return true;
}

// The end of every move that selects a line: show the selected entry and
// copy its headword into the main edit box as the program's own write.
// Without a selection nothing is shown and the suppress flag is left alone,
// so that the user's next change of the box still starts a lookup.
void ShowAndCopy(CWordString& ws, WordListView* view) {
  uint64_t index = 0;
  if (!SelectedEntry(view, ws.m_nTop, ws.GetListCount(), &index)) return;
  ws.ShowSelected();
  view->SuppressNextChange();
  ws.CopySelectedHeadword();
}

// Both lookup flows; `view` may be null (then the search still moves the
// indexes, but nothing is shown). MapCase throws std::invalid_argument
// without a current dictionary record, which abandons the lookup.
void RunLookup(CWordString& ws, WordListView* view, std::u16string_view typed) {
  const std::u16string text = ws.MapCase(Trim(typed));
  if (text.empty()) {
    if (view) view->ShowEntry(u"");
    return;
  }
  std::u16string entry;
  bool exact = false;
  const uint64_t position = ws.FindWord(text, &entry, &exact);
  if (exact) {
    if (view) view->ShowEntry(TrimEnd(entry));
    ws.SetPosition(position, true);
    return;
  }
  uint64_t base = 0;
  if (ws.FindBaseForm(text, &base)) {
    // Writing the paste box runs its lookup of the base form before the
    // write returns; that lookup shows the entry.
    if (view) view->SetPasteText(GetHeadword(ws.ReadEntryLine(base)));
    ws.SetPosition(base, true);
    return;
  }
  if (view) view->ShowEntry(u"");
  ws.SetPosition(position, false);
}

}  // namespace

// ---------------------------------------------------------------------------
// The page

int CWordString::LineHeight() const { return list_view_ ? list_view_->LineHeight() : 0; }

int CWordString::LinesPerPage() const {
  if (!list_view_) return 0;
  const int height = LineHeight();
  if (height <= 0) return 0;
  return list_view_->ListClientHeight() / height;
}

void CWordString::FillList() {
  if (!list_view_ || !list_view_->HasList()) return;
  list_view_->ClearList();
  const uint64_t count = GetListCount();
  // A list lower than one line still shows one headword.
  int lines = LinesPerPage();
  if (lines <= 0) lines = 1;
  const uint64_t n = static_cast<uint64_t>(lines) < count ? static_cast<uint64_t>(lines) : count;
  // A page that would run past the end becomes the last full page.
  if (m_nTop > count - n) m_nTop = count - n;
  if (n == 0) return;
  std::vector<std::u16string> words;
  ReadWrittenHeadwords(&words, m_nTop, m_nTop + n);
  for (const auto& w : words) list_view_->AppendLine(w);
}

void CWordString::SetPosition(uint64_t index, bool select) {
  m_nCurrent = index;
  if (list_view_) list_view_->SetScrollPos(m_nCurrent);
  const uint64_t count = GetListCount();
  const uint64_t v = Capped(LinesPerPage(), count);
  // The current entry heads the page, unless that leaves the page short at
  // the end of the word base: then the last page is shown full.
  if (m_nCurrent > count - v)
    m_nTop = count - v;
  else
    m_nTop = m_nCurrent;
  if (m_nCurrent >= count) {
    // No entry there (kNoPosition after a search that could not read the
    // word base): the list stays empty and nothing is selected.
    if (list_view_ && list_view_->HasList()) list_view_->ClearList();
    return;
  }
  FillList();
  if (select && list_view_) {
    list_view_->SelectLine(LineOf(m_nCurrent, m_nTop));
    ShowAndCopy(*this, list_view_);
  }
}

void CWordString::ShowSelected() {
  uint64_t index = 0;
  if (!SelectedEntry(list_view_, m_nTop, GetListCount(), &index)) return;
  m_nCurrent = index;
  list_view_->ShowEntry(GetEntryTextAt(m_nCurrent));
}

void CWordString::CopySelectedHeadword() {
  uint64_t index = 0;
  if (!SelectedEntry(list_view_, m_nTop, GetListCount(), &index)) return;
  m_nCurrent = index;
  list_view_->SetMainText(GetWrittenHeadwordAt(m_nCurrent));
}

// ---------------------------------------------------------------------------
// The step commands. Each ends by setting the scroll position from
// m_nCurrent as the movement left it, selecting a line and showing it; the
// selected line then decides m_nCurrent. An empty word base has no line to
// move to: the commands do nothing.

void CWordString::LineUp() {
  if (GetListCount() == 0) return;
  if (m_nCurrent > 0) --m_nCurrent;
  if (m_nCurrent < m_nTop) {
    --m_nTop;
    FillList();
  }
  if (!list_view_) return;
  list_view_->SetScrollPos(m_nCurrent);
  list_view_->SelectLine(LineOf(m_nCurrent, m_nTop));
  ShowAndCopy(*this, list_view_);
}

void CWordString::LineDown() {
  const uint64_t count = GetListCount();
  if (count == 0) return;
  const uint64_t v = Capped(LinesPerPage(), count);
  if (m_nCurrent < count - 1) ++m_nCurrent;
  if (m_nCurrent >= m_nTop && m_nCurrent - m_nTop >= v) {
    ++m_nTop;
    FillList();
  }
  if (!list_view_) return;
  list_view_->SetScrollPos(m_nCurrent);
  list_view_->SelectLine(LineOf(m_nCurrent, m_nTop));
  ShowAndCopy(*this, list_view_);
}

void CWordString::PageUp() {
  const uint64_t count = GetListCount();
  if (count == 0) return;
  const uint64_t v = Capped(LinesPerPage(), count);
  m_nCurrent = m_nCurrent < v ? 0 : m_nCurrent - v;
  m_nTop = m_nCurrent;
  FillList();
  if (!list_view_) return;
  list_view_->SetScrollPos(m_nCurrent);
  list_view_->SelectLine(0);
  ShowAndCopy(*this, list_view_);
}

void CWordString::PageDown() {
  const uint64_t count = GetListCount();
  if (count == 0) return;
  const uint64_t v = Capped(LinesPerPage(), count);
  // A list lower than one line (and the tool without a window) has a page
  // size of 0: there is no last line of a page to select, so Page Down
  // leaves the list, the selection and both indexes as they are. The arrow
  // keys still step through such a list.
  if (v == 0) return;
  // m_nCurrent + v > count, written so that it cannot wrap.
  if (m_nCurrent > count - v)
    m_nCurrent = count - v;
  else
    m_nCurrent += v;
  m_nTop = m_nCurrent;
  FillList();  // pulls m_nTop back when the page would run past the end
  if (!list_view_) return;
  list_view_->SetScrollPos(m_nCurrent);
  list_view_->SelectLine(static_cast<int>(v - 1));
  ShowAndCopy(*this, list_view_);
}

// ---------------------------------------------------------------------------
// The lookup flows

void CWordString::LookupText(std::u16string_view text) { RunLookup(*this, list_view_, text); }

void CWordString::LookupInput() {
  const std::u16string text = list_view_ ? list_view_->PasteText() : std::u16string();
  RunLookup(*this, list_view_, text);
}

}  // namespace lexara
