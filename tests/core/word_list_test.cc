// The word list window (one page of headwords, the step commands, the
// positioning after a lookup) and the two lookup flows, driven through a
// fake input pane that re-enters the core the way the window's boxes do.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "test_util.h"
#include "wordbase/lookup.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

using test::ScratchDir;
using test::Utf16Lines;
using test::WriteFile;

// --- reads of the working index --------------------------------------------

// Records the entry index of every record read from the working index, so
// that a test can tell whether an entry outside the word base was asked for.
class ProbedFile : public FileWrapper {
 public:
  ProbedFile(std::unique_ptr<File> file, std::vector<uint64_t>* reads)
      : FileWrapper(std::move(file)), reads_(reads) {}
  Status ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    reads_->push_back(offset / 8);
    return FileWrapper::ReadAt(offset, buf, n, got);
  }
  // A mapped working index would be read without a trace; refused, so that
  // every record read goes through ReadAt.
  Status Map(const char**, uint64_t*) override { return Status::IOError("not mapped here"); }

 private:
  std::vector<uint64_t>* reads_;
};

class ProbeEnv : public EnvWrapper {
 public:
  ProbeEnv() : EnvWrapper(Env::Default()) {}
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    Status s = EnvWrapper::Open(path, mode, file);
    if (s.ok() && mode == OpenMode::kRead && path.ends_with(kWorkingIndexName))
      *file = std::make_unique<ProbedFile>(std::move(*file), &index_reads);
    return s;
  }
  // Without stamps the word base keeps no copy of the working index, so
  // every record it uses is read here and shows.
  Status Stamp(const std::string&, FileStamp*) override { return Status::IOError("no stamps"); }
  std::vector<uint64_t> index_reads;
};

// --- the input pane ----------------------------------------------------------

bool HasAllFiveMarks(const std::u16string& t) {
  for (char16_t c : std::u16string_view(u" .,;:"))
    if (t.find(c) == std::u16string::npos) return false;
  return true;
}

// The input pane as the core sees it. Its boxes raise their change handling
// before a write returns, as the window's do: the main edit box either
// consumes the suppress flag (a program write, which adds to the history) or
// starts a lookup of its text; the paste box runs the pasted-text lookup.
class FakeView : public WordListView {
 public:
  explicit FakeView(CWordString* ws) : ws_(ws) {}

  void SetScrollRange(uint64_t max) override { scroll_max = max; }
  void SetScrollPos(uint64_t pos) override {
    scroll_pos = pos;
    Log("scroll " + std::to_string(pos));
  }
  bool HasList() const override { return has_list; }
  int ListClientHeight() const override { return list_height; }
  int LineHeight() const override { return line_height; }
  void ClearList() override {
    lines.clear();
    selected = -1;
    ++fills;
    Log("clear");
  }
  void AppendLine(const std::u16string& headword) override { lines.push_back(headword); }
  // A list box selects only a line it holds; anything else clears it.
  void SelectLine(int line) override {
    selected = (line >= 0 && static_cast<size_t>(line) < lines.size()) ? line : -1;
    Log("select " + std::to_string(line));
  }
  int SelectedLine() const override { return selected; }
  void SetMainText(const std::u16string& text) override {
    main_text = text;
    Log("main " + Utf16ToUtf8(text));
    if (suppress) {
      suppress = false;
      history.push_back(text);
    } else {
      lookups.push_back(text);
      ws_->LookupText(text);
    }
  }
  std::u16string PasteText() const override { return paste_text; }
  void SetPasteText(const std::u16string& text) override {
    paste_text = text;
    Log("paste " + Utf16ToUtf8(text));
    if (HasAllFiveMarks(Trim(text))) return;
    ws_->LookupInput();
    SuppressNextChange();
    SetMainText(paste_text);
  }
  void ShowEntry(const std::u16string& entry_text) override {
    entry = entry_text;
    shown.push_back(entry_text);
    Log("show " + Utf16ToUtf8(entry_text));
  }
  void SuppressNextChange() override {
    suppress = true;
    Log("suppress");
  }

  // The user's actions.
  void Type(const std::u16string& text) { SetMainText(text); }
  void Paste(const std::u16string& text) { SetPasteText(text); }
  void Click(int line) {
    SelectLine(line);
    SuppressNextChange();
    ws_->ShowSelected();
    ws_->CopySelectedHeadword();
  }

  // Forgets what was recorded and the scroll range; the rest of the state
  // of the controls stays.
  void ResetRecords() {
    scroll_max.reset();
    log.clear();
    shown.clear();
    history.clear();
    lookups.clear();
    fills = 0;
  }

  bool has_list = true;
  int list_height = 100;
  int line_height = 10;

  std::vector<std::u16string> lines;
  int selected = -1;
  std::optional<uint64_t> scroll_max;
  uint64_t scroll_pos = 0;
  std::u16string main_text, paste_text;
  std::u16string entry;  // what the entry pane shows
  bool suppress = false;

  std::vector<std::string> log;
  std::vector<std::u16string> shown;    // every text the entry pane showed
  std::vector<std::u16string> history;  // program writes of the main box
  std::vector<std::u16string> lookups;  // main box changes that looked up
  int fills = 0;

 private:
  void Log(std::string s) { log.push_back(std::move(s)); }
  CWordString* ws_;
};

// --- fixtures ----------------------------------------------------------------

class WordBaseFixture : public ::testing::Test {
 protected:
  WordBaseFixture() : cfg_(test::OneDictConfig(u"T")), ws_(&env_, dir_.path(), &cfg_), view_(&ws_) {
    ws_.SetPrompts(&prompts_);
    ws_.SetListView(&view_);
  }

  void Open(const std::vector<std::pair<std::u16string, std::u16string>>& entries) {
    words_.clear();
    meanings_.clear();
    std::vector<std::u16string> lines;
    for (const auto& [w, m] : entries) {
      words_.push_back(w);
      meanings_.push_back(m);
      lines.push_back(w + u"@" + m);
    }
    // A fresh offset index: a word base rewritten within the same second
    // might otherwise keep the old one.
    std::remove(dir_.File("T.DAT").c_str());
    WriteFile(dir_.File("T.DIC"), Utf16Lines(lines, u"\r\n"));
    ASSERT_TRUE(ws_.OpenWordBase());
    ASSERT_EQ(ws_.GetWordCount(), entries.size());
  }
  uint64_t count() const { return words_.size(); }

  void Reset() {
    view_.ResetRecords();
    env_.index_reads.clear();
  }

  // What holds after every command: no entry outside the word base was
  // read, the suppress flag was consumed, the page holds the headwords from
  // m_nTop on, and a selected line is the current entry; after a list move
  // that entry is also the one shown and copied.
  void ExpectConsistent(const std::string& name, bool list_move = true) {
    for (uint64_t i : env_.index_reads) EXPECT_LT(i, count()) << name << ": read entry " << i;
    EXPECT_FALSE(view_.suppress) << name << ": suppress flag left set";
    for (size_t k = 0; k < view_.lines.size(); ++k) {
      ASSERT_LT(ws_.m_nTop + k, count()) << name;
      EXPECT_EQ(view_.lines[k], words_[ws_.m_nTop + k]) << name << ": line " << k;
    }
    if (view_.selected >= 0) {
      ASSERT_EQ(ws_.m_nCurrent, ws_.m_nTop + view_.selected) << name;
      if (!list_move) return;
      EXPECT_EQ(view_.main_text, words_[ws_.m_nCurrent]) << name;
      EXPECT_EQ(view_.entry, meanings_[ws_.m_nCurrent]) << name;
    }
  }

  ScratchDir dir_;
  ProbeEnv env_;
  AppConfig cfg_;
  test::RecordingPrompts prompts_;
  CWordString ws_;
  FakeView view_;
  std::vector<std::u16string> words_, meanings_;
};

// Headwords of letters only ("aa", "ab", ... "dv" for 100), so that every
// search key is distinct and in headword order.
std::vector<std::pair<std::u16string, std::u16string>> Generated(uint64_t n) {
  std::vector<std::pair<std::u16string, std::u16string>> out;
  for (uint64_t i = 0; i < n; ++i) {
    std::u16string w{char16_t(u'a' + i / 26), char16_t(u'a' + i % 26)};
    out.emplace_back(w, u"meaning of " + w);
  }
  return out;
}

class WordListTest : public WordBaseFixture {};

// --- the step commands and positioning ---------------------------------------

enum class Cmd { kLineUp, kLineDown, kPageUp, kPageDown, kSelect, kPlace };

const char* CmdName(Cmd c) {
  switch (c) {
    case Cmd::kLineUp:
      return "LineUp";
    case Cmd::kLineDown:
      return "LineDown";
    case Cmd::kPageUp:
      return "PageUp";
    case Cmd::kPageDown:
      return "PageDown";
    case Cmd::kSelect:
      return "SetPosition select";
    case Cmd::kPlace:
      return "SetPosition";
  }
  return "";
}

void RunCommand(CWordString& ws, Cmd c, uint64_t arg) {
  switch (c) {
    case Cmd::kLineUp:
      ws.LineUp();
      break;
    case Cmd::kLineDown:
      ws.LineDown();
      break;
    case Cmd::kPageUp:
      ws.PageUp();
      break;
    case Cmd::kPageDown:
      ws.PageDown();
      break;
    case Cmd::kSelect:
      ws.SetPosition(arg, true);
      break;
    case Cmd::kPlace:
      ws.SetPosition(arg, false);
      break;
  }
}

struct StepCase {
  const char* name;
  uint64_t count;
  int list_height;  // pixels; lines are 10 pixels high unless line_height says
  uint64_t start;   // SetPosition(start, true) first,
  int click;        // then the user clicks this line (-1: no click)
  Cmd cmd;
  uint64_t arg;
  // After the command:
  uint64_t current;
  std::optional<uint64_t> top;  // nullopt: left to the list
  int line;                     // selected line, -1 none
  uint64_t scroll;
  size_t lines;       // headwords on the page
  bool moved = true;  // false: the command changed nothing visible
  int line_height = 10;
};

TEST_F(WordListTest, StepsAndPositioning) {
  const StepCase cases[] = {
      {"two entries, room for 10: page down", 2, 100, 0, -1, Cmd::kPageDown, 0,
       /*current*/ 1, /*top*/ 0, /*line*/ 1, /*scroll*/ 2, /*lines*/ 2},
      {"page down near the end", 100, 100, 95, -1, Cmd::kPageDown, 0, 99, 90, 9, 90, 10},
      {"page down from the last page's top", 100, 100, 90, -1, Cmd::kPageDown, 0, 99, 90, 9, 100,
       10},
      {"page down from the start", 100, 100, 0, -1, Cmd::kPageDown, 0, 19, 10, 9, 10, 10},
      {"page down, page as long as the word base", 10, 100, 0, -1, Cmd::kPageDown, 0, 9, 0, 9, 10,
       10},
      {"line down on the last entry", 100, 100, 99, -1, Cmd::kLineDown, 0, 99, 90, 9, 99, 10},
      {"line down inside the page", 100, 100, 0, 3, Cmd::kLineDown, 0, 4, 0, 4, 4, 10},
      {"line down from the page's last line", 100, 100, 0, 9, Cmd::kLineDown, 0, 10, 1, 9, 10, 10},
      {"line up on entry 0", 100, 100, 0, -1, Cmd::kLineUp, 0, 0, 0, 0, 0, 10},
      {"line up inside the page", 100, 100, 0, 5, Cmd::kLineUp, 0, 4, 0, 4, 4, 10},
      {"line up from the page's first line", 100, 100, 10, -1, Cmd::kLineUp, 0, 9, 9, 0, 9, 10},
      {"page up from 3", 100, 100, 3, -1, Cmd::kPageUp, 0, 0, 0, 0, 0, 10},
      {"page up from 25", 100, 100, 20, 5, Cmd::kPageUp, 0, 15, 15, 0, 15, 10},
      {"position 97, selected", 100, 100, 0, -1, Cmd::kSelect, 97, 97, 90, 7, 97, 10},
      {"position 50, selected", 100, 100, 0, -1, Cmd::kSelect, 50, 50, 50, 0, 50, 10},
      {"position 50, unselected", 100, 100, 0, -1, Cmd::kPlace, 50, 50, 50, -1, 50, 10},
      {"position 95, unselected", 100, 100, 0, -1, Cmd::kPlace, 95, 95, 90, -1, 95, 10},
      {"no position, unselected", 100, 100, 40, -1, Cmd::kPlace, kNoPosition, kNoPosition,
       std::nullopt, -1, kNoPosition, 0},
      {"no position, selected", 100, 100, 40, -1, Cmd::kSelect, kNoPosition, kNoPosition,
       std::nullopt, -1, kNoPosition, 0},
      {"position in a list lower than a line", 100, 5, 0, -1, Cmd::kSelect, 40, 40, 40, 0, 40, 1},
      {"low list: line down", 100, 5, 40, -1, Cmd::kLineDown, 0, 41, 41, 0, 41, 1},
      {"low list: line down on the last entry", 100, 5, 99, -1, Cmd::kLineDown, 0, 99, 99, 0, 99,
       1},
      {"low list: line up", 100, 5, 40, -1, Cmd::kLineUp, 0, 39, 39, 0, 39, 1},
      {"low list: page up stays", 100, 5, 40, -1, Cmd::kPageUp, 0, 40, 40, 0, 40, 1},
      {"low list: page down does nothing", 100, 5, 40, -1, Cmd::kPageDown, 0, 40, 40, 0, 40, 1,
       /*moved*/ false},
      {"no line height: page down does nothing", 100, 100, 40, -1, Cmd::kPageDown, 0, 40, 40, 0, 40,
       1, false, /*line_height*/ 0},
      {"no line height: line down", 100, 100, 40, -1, Cmd::kLineDown, 0, 41, 41, 0, 41, 1, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open(Generated(c.count));
    view_.list_height = c.list_height;
    view_.line_height = c.line_height;
    ws_.SetPosition(c.start, true);
    if (c.click >= 0) view_.Click(c.click);
    const std::u16string main_before = view_.main_text;
    Reset();

    RunCommand(ws_, c.cmd, c.arg);

    EXPECT_EQ(ws_.m_nCurrent, c.current);
    if (c.top) {
      EXPECT_EQ(ws_.m_nTop, *c.top);
    }
    EXPECT_EQ(view_.selected, c.line);
    EXPECT_EQ(view_.scroll_pos, c.scroll);
    EXPECT_EQ(view_.lines.size(), c.lines);
    EXPECT_EQ(view_.scroll_max, std::optional<uint64_t>(c.count - 1));
    EXPECT_TRUE(view_.lookups.empty()) << "a program write started a lookup";
    if (c.line >= 0 && c.moved) {
      // The selected entry was shown and its headword copied as the
      // program's own write.
      EXPECT_EQ(view_.history, std::vector<std::u16string>{words_[c.current]});
    } else {
      EXPECT_TRUE(view_.history.empty());
      EXPECT_EQ(view_.main_text, main_before);
    }
    if (!c.moved) {
      EXPECT_TRUE(view_.log.empty()) << view_.log.front();
      EXPECT_TRUE(view_.shown.empty());
    }
    ExpectConsistent(c.name);
  }
}

TEST_F(WordListTest, TailShowsTheEntryBeforeCopyingItsHeadword) {
  Open(Generated(100));
  ws_.SetPosition(95, true);
  Reset();
  ws_.PageDown();
  // The scroll position is taken before the selected line decides the
  // current entry; the suppress flag is set right before the copy.
  EXPECT_EQ(view_.log, (std::vector<std::string>{"clear", "scroll 90", "select 9",
                                                 "show meaning of dv", "suppress", "main dv"}));
}

TEST_F(WordListTest, PositionSelectedCopiesWithoutALookup) {
  Open(Generated(100));
  Reset();
  ws_.SetPosition(97, true);
  EXPECT_EQ(view_.log, (std::vector<std::string>{"scroll 97", "clear", "select 7",
                                                 "show meaning of dt", "suppress", "main dt"}));
  EXPECT_EQ(view_.history, std::vector<std::u16string>{u"dt"});
}

TEST_F(WordListTest, ClickedLineBecomesCurrent) {
  Open(Generated(100));
  ws_.SetPosition(30, true);
  Reset();
  view_.Click(4);
  EXPECT_EQ(ws_.m_nCurrent, 34u);
  EXPECT_EQ(view_.shown, std::vector<std::u16string>{u"meaning of bi"});
  EXPECT_EQ(view_.history, std::vector<std::u16string>{u"bi"});
  EXPECT_TRUE(view_.lookups.empty());
  ExpectConsistent("click");
}

// The page and the edit box show the headword as the entry writes it; the
// key is still what is searched.
TEST_F(WordListTest, ShowsTheWrittenHeadword) {
  cfg_.m_arrDicts[0].m_strUpCase = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  cfg_.m_arrDicts[0].m_strLoCase = u"abcdefghijklmnopqrstuvwxyz";
  Open({{u"haus", u"<b>Haus</b> house"},
        {u"quonsethut", u"<b>quonset hut</b> a hut"},
        {u"zebra", u"<b>Zebra, das</b> zebra"}});
  ws_.SetPosition(0, true);
  EXPECT_EQ(view_.lines, (std::vector<std::u16string>{u"Haus", u"quonset hut", u"zebra"}));
  EXPECT_EQ(view_.main_text, u"Haus");
  ws_.LineDown();
  EXPECT_EQ(view_.main_text, u"quonset hut");
  EXPECT_EQ(ws_.GetHeadwordAt(1), u"quonsethut");
  // What the box shows looks its own entry up again.
  Reset();
  ws_.LookupText(u"quonset hut");
  EXPECT_EQ(ws_.m_nCurrent, 1u);
  EXPECT_EQ(view_.entry, u"<b>quonset hut</b> a hut");
}

TEST_F(WordListTest, EmptyWordBaseIgnoresEveryCommand) {
  Open({});
  for (Cmd c :
       {Cmd::kLineUp, Cmd::kLineDown, Cmd::kPageUp, Cmd::kPageDown, Cmd::kSelect, Cmd::kPlace}) {
    SCOPED_TRACE(CmdName(c));
    ws_.m_nCurrent = 0;
    ws_.m_nTop = 0;
    Reset();
    RunCommand(ws_, c, 0);
    const std::vector<std::string> log = view_.log;
    ws_.FillList();
    ws_.ShowSelected();
    ws_.CopySelectedHeadword();
    EXPECT_TRUE(env_.index_reads.empty());
    EXPECT_TRUE(view_.lines.empty());
    EXPECT_EQ(view_.selected, -1);
    EXPECT_TRUE(view_.shown.empty());
    EXPECT_TRUE(view_.history.empty());
    EXPECT_FALSE(view_.suppress);
    EXPECT_EQ(view_.scroll_max, std::nullopt) << "the range of an empty word base was set";
    EXPECT_EQ(ws_.m_nTop, 0u);
    if (c != Cmd::kSelect && c != Cmd::kPlace) {
      // Only a positioning empties the list (an edit may have removed the
      // last entry); a step has nothing to move to.
      EXPECT_TRUE(log.empty()) << log.front();
    }
  }
}

TEST_F(WordListTest, LineOutsideAShrunkWordBaseIsNotRead) {
  // The page was filled before the word base lost entries; a click on a
  // line behind its new end shows nothing.
  Open(Generated(100));
  ws_.SetPosition(95, true);
  Open(Generated(93));
  Reset();
  view_.Click(8);
  EXPECT_TRUE(view_.shown.empty());
  EXPECT_TRUE(view_.history.empty());
  for (uint64_t i : env_.index_reads) EXPECT_LT(i, 93u);
  view_.Click(2);
  EXPECT_EQ(ws_.m_nCurrent, 92u);
  EXPECT_EQ(view_.shown, std::vector<std::u16string>{u"meaning of do"});
}

TEST_F(WordListTest, StepsAfterNoPositionReadOnlyEntriesInRange) {
  for (Cmd c : {Cmd::kLineUp, Cmd::kLineDown, Cmd::kPageUp, Cmd::kPageDown}) {
    for (int height : {100, 5}) {
      const std::string name = std::string(CmdName(c)) + " at height " + std::to_string(height);
      SCOPED_TRACE(name);
      Open(Generated(100));
      view_.list_height = height;
      ws_.SetPosition(kNoPosition, false);
      EXPECT_TRUE(view_.lines.empty());
      Reset();
      RunCommand(ws_, c, 0);
      RunCommand(ws_, c, 0);
      EXPECT_TRUE(view_.lookups.empty());
      ExpectConsistent(name);
    }
  }
}

TEST_F(WordListTest, FillKeepsAFullLastPage) {
  struct FillCase {
    const char* name;
    uint64_t count;
    int height;
    uint64_t top_before, top_after;
    size_t lines;
  };
  const FillCase cases[] = {
      {"inside", 100, 100, 20, 20, 10},
      {"past the end", 100, 100, 95, 90, 10},
      {"beyond the word base", 100, 100, 500, 90, 10},
      {"fewer entries than lines", 3, 100, 2, 0, 3},
      {"lower than a line", 100, 3, 99, 99, 1},
      {"partial line rounds down", 100, 39, 98, 97, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open(Generated(c.count));
    view_.list_height = c.height;
    ws_.m_nTop = c.top_before;
    Reset();
    ws_.FillList();
    EXPECT_EQ(ws_.m_nTop, c.top_after);
    EXPECT_EQ(view_.lines.size(), c.lines);
    ExpectConsistent(c.name);
  }
}

TEST_F(WordListTest, NoListBoxYet) {
  Open(Generated(100));
  view_.has_list = false;
  view_.lines = {u"old"};
  ws_.m_nTop = 95;
  ws_.FillList();
  EXPECT_EQ(view_.lines, std::vector<std::u16string>{u"old"});
  EXPECT_EQ(ws_.m_nTop, 95u);
}

TEST_F(WordListTest, PageSize) {
  struct PageCase {
    int height, line_height, lines;
  };
  const PageCase cases[] = {{100, 10, 10}, {109, 10, 10}, {9, 10, 0}, {100, 0, 0}, {100, -3, 0}};
  for (const auto& c : cases) {
    view_.list_height = c.height;
    view_.line_height = c.line_height;
    EXPECT_EQ(ws_.LinesPerPage(), c.lines) << c.height << "/" << c.line_height;
    EXPECT_EQ(ws_.LineHeight(), c.line_height);
  }
  ws_.SetListView(nullptr);
  EXPECT_EQ(ws_.LinesPerPage(), 0);
  EXPECT_EQ(ws_.LineHeight(), 0);
}

TEST_F(WordListTest, WithoutAViewOnlyTheIndexesMove) {
  Open(Generated(100));
  ws_.SetListView(nullptr);
  struct Move {
    Cmd cmd;
    uint64_t arg, current, top;
  };
  // The page size is 0 without a window.
  const Move moves[] = {
      {Cmd::kSelect, 97, 97, 97},   {Cmd::kLineDown, 0, 98, 98},
      {Cmd::kPageDown, 0, 98, 98},  {Cmd::kLineUp, 0, 97, 97},
      {Cmd::kPageUp, 0, 97, 97},    {Cmd::kSelect, 99, 99, 99},
      {Cmd::kLineDown, 0, 99, 100}, {Cmd::kPlace, 3, 3, 3},
      {Cmd::kLineUp, 0, 2, 2},      {Cmd::kPlace, kNoPosition, kNoPosition, 100},
  };
  for (const auto& m : moves) {
    RunCommand(ws_, m.cmd, m.arg);
    EXPECT_EQ(ws_.m_nCurrent, m.current) << CmdName(m.cmd) << " " << m.arg;
    EXPECT_EQ(ws_.m_nTop, m.top) << CmdName(m.cmd) << " " << m.arg;
  }
  EXPECT_TRUE(env_.index_reads.empty()) << "no page to fill, no entry to show";
}

TEST_F(WordListTest, EntryFileMissing) {
  Open(Generated(100));
  ws_.SetPosition(40, true);
  ASSERT_EQ(std::remove(dir_.File("T.DIC").c_str()), 0);
  Reset();
  ws_.SetPosition(50, true);
  EXPECT_TRUE(view_.lines.empty());
  EXPECT_EQ(view_.selected, -1);
  EXPECT_EQ(ws_.m_nCurrent, 50u);
  EXPECT_TRUE(view_.history.empty());
  EXPECT_FALSE(view_.suppress);
}

// --- the lookup flows --------------------------------------------------------

const std::vector<std::pair<std::u16string, std::u16string>> kAnimals = {
    {u"apple", u"a fruit"},          {u"bat", u"a flying mammal"}, {u"cab", u"a taxi"},
    {u"cat", u"a small feline"},     {u"cow", u"a bovine"},        {u"dog", u"a barking animal"},
    {u"egg", u"an oval thing"},      {u"fox", u"a red canine"},    {u"hen", u"a female fowl"},
    {u"owl", u"a night bird"},       {u"pig", u"a swine"},         {u"ram", u"a male sheep"},
    {u"west", u"a direction"},       {u"wolf", u"a wild canine"},  {u"yak", u"a shaggy ox"},
    {u"zoo", u"a place of animals"},
};
constexpr uint64_t kFox = 7;

class LookupFlowTest : public WordBaseFixture {
 protected:
  // Three lines to a page; the list stands on 'fox', selected.
  void OpenAnimals() {
    Open(kAnimals);
    view_.list_height = 30;
    ws_.SetPosition(kFox, true);
    Reset();
  }
};

enum class Source { kTyped, kPasted };

struct FlowCase {
  const char* name;
  Source source;
  std::u16string text;
  std::u16string up, lo;  // case strings; empty: the default ones
  // After the lookup:
  std::vector<std::u16string> shown;
  std::u16string main_text;
  int line;
  uint64_t current, top;
  std::vector<std::u16string> lines;
  size_t history;  // program writes of the main box
  std::u16string paste_text = u"";
};

TEST_F(LookupFlowTest, Flows) {
  const std::u16string dog = u"a barking animal", cat = u"a small feline", bat = u"a flying mammal";
  const FlowCase cases[] = {
      {"blanks are trimmed",
       Source::kTyped,
       u"  dog\t ",
       u"",
       u"",
       {dog, dog},
       u"dog",
       0,
       5,
       5,
       {u"dog", u"egg", u"fox"},
       1},
      {"capitals are folded",
       Source::kTyped,
       u"DOG",
       u"",
       u"",
       {dog, dog},
       u"dog",
       0,
       5,
       5,
       {u"dog", u"egg", u"fox"},
       1},
      {"empty after trimming leaves the list",
       Source::kTyped,
       u" \t ",
       u"",
       u"",
       {u""},
       u" \t ",
       0,
       kFox,
       kFox,
       {u"fox", u"hen", u"owl"},
       0},
      {"'Cab' with case strings ABC/abc",
       Source::kTyped,
       u"Cab",
       u"ABC",
       u"abc",
       {u"a taxi", u"a taxi"},
       u"cab",
       0,
       2,
       2,
       {u"cab", u"cat", u"cow"},
       1},
      {"a capital outside the case strings stays",
       Source::kTyped,
       u"CAT",
       u"ABC",
       u"abc",
       {u""},
       u"CAT",
       -1,
       2,
       2,
       {u"cab", u"cat", u"cow"},
       0},
      {"'went' places the list on the next headword",
       Source::kTyped,
       u"went",
       u"",
       u"",
       {u""},
       u"went",
       -1,
       12,
       12,
       {u"west", u"wolf", u"yak"},
       0},
      {"past the last headword",
       Source::kTyped,
       u"zzz",
       u"",
       u"",
       {u""},
       u"zzz",
       -1,
       15,
       13,
       {u"wolf", u"yak", u"zoo"},
       0},
      {"before the first headword",
       Source::kTyped,
       u"aaa",
       u"",
       u"",
       {u""},
       u"aaa",
       -1,
       0,
       0,
       {u"apple", u"bat", u"cab"},
       0},
      // The paste box's lookup selects and copies, its change handling
      // writes the main box, and the flow selects and copies once more.
      {"'cats' shows 'cat' through the paste box",
       Source::kTyped,
       u"cats",
       u"",
       u"",
       {cat, cat, cat},
       u"cat",
       0,
       3,
       3,
       {u"cat", u"cow", u"dog"},
       3,
       u"cat"},
      {"no letters shows the last entry through the list",
       Source::kTyped,
       u"123",
       u"",
       u"",
       {u"", u"a place of animals"},
       u"zoo",
       2,
       15,
       13,
       {u"wolf", u"yak", u"zoo"},
       1},
      {"pasted text is trimmed; the box keeps it as pasted",
       Source::kPasted,
       u" Dog ",
       u"",
       u"",
       {dog, dog},
       u" Dog ",
       0,
       5,
       5,
       {u"dog", u"egg", u"fox"},
       2,
       u" Dog "},
      {"pasted 'bats' becomes 'bat'",
       Source::kPasted,
       u"bats",
       u"",
       u"",
       {bat, bat, bat},
       u"bat",
       0,
       1,
       1,
       {u"bat", u"cab", u"cat"},
       4,
       u"bat"},
      {"pasted miss",
       Source::kPasted,
       u"went",
       u"",
       u"",
       {u""},
       u"went",
       -1,
       12,
       12,
       {u"west", u"wolf", u"yak"},
       1,
       u"went"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDictInfo& dict = cfg_.CurrentDict();
    dict.m_strUpCase = c.up.empty() ? std::u16string(kDefaultUpCase) : c.up;
    dict.m_strLoCase = c.lo.empty() ? std::u16string(kDefaultLoCase) : c.lo;
    OpenAnimals();
    view_.paste_text.clear();

    if (c.source == Source::kTyped)
      view_.Type(c.text);
    else
      view_.Paste(c.text);

    EXPECT_EQ(view_.shown, c.shown);
    EXPECT_EQ(view_.main_text, c.main_text);
    EXPECT_EQ(view_.selected, c.line);
    EXPECT_EQ(ws_.m_nCurrent, c.current);
    EXPECT_EQ(ws_.m_nTop, c.top);
    EXPECT_EQ(view_.lines, c.lines);
    EXPECT_EQ(view_.paste_text, c.paste_text);
    // Only the user's own typing looked up; every program write of the main
    // box went to the history.
    if (c.source == Source::kTyped)
      EXPECT_EQ(view_.lookups, std::vector<std::u16string>{c.text});
    else
      EXPECT_TRUE(view_.lookups.empty());
    EXPECT_EQ(view_.history.size(), c.history);
    if (!view_.history.empty()) {
      EXPECT_EQ(view_.history.back(), c.main_text);
    }
    ExpectConsistent(c.name, false);
  }
}

TEST_F(LookupFlowTest, ExactMatchShowsFirstThenSelects) {
  OpenAnimals();
  view_.Type(u"owl");
  EXPECT_EQ(view_.log,
            (std::vector<std::string>{"main owl", "show a night bird", "scroll 9", "clear",
                                      "select 0", "show a night bird", "suppress", "main owl"}));
}

TEST_F(LookupFlowTest, BaseFormGoesThroughThePasteBox) {
  OpenAnimals();
  ws_.LookupText(u"hens");
  // The paste box's own lookup runs inside the write, then the flow
  // positions the list once more.
  EXPECT_EQ(view_.log,
            (std::vector<std::string>{"paste hen", "show a female fowl", "scroll 8", "clear",
                                      "select 0", "show a female fowl", "suppress", "main hen",
                                      "suppress", "main hen", "scroll 8", "clear", "select 0",
                                      "show a female fowl", "suppress", "main hen"}));
}

TEST_F(LookupFlowTest, EntryFileMissingLeavesTheListEmpty) {
  OpenAnimals();
  ASSERT_EQ(std::remove(dir_.File("T.DIC").c_str()), 0);
  view_.Type(u"dog");
  EXPECT_TRUE(env_.index_reads.empty()) << "an entry was read";
  EXPECT_EQ(view_.shown, std::vector<std::u16string>{u""});
  EXPECT_TRUE(view_.lines.empty());
  EXPECT_EQ(view_.selected, -1);
  EXPECT_EQ(ws_.m_nCurrent, kNoPosition);
  EXPECT_TRUE(view_.history.empty());
  EXPECT_FALSE(view_.suppress);
}

TEST_F(LookupFlowTest, NoDictionaryRecordAbandonsTheLookup) {
  OpenAnimals();
  cfg_.m_nCurDict = 3;
  EXPECT_THROW(ws_.LookupText(u"dog"), std::invalid_argument);
  EXPECT_TRUE(view_.log.empty());
  EXPECT_EQ(ws_.m_nCurrent, kFox);
}

TEST_F(LookupFlowTest, LookupInputReadsThePasteBox) {
  OpenAnimals();
  view_.paste_text = u"  pig ";
  ws_.LookupInput();
  EXPECT_EQ(ws_.m_nCurrent, 10u);
  EXPECT_EQ(view_.shown, (std::vector<std::u16string>{u"a swine", u"a swine"}));
  EXPECT_EQ(view_.main_text, u"pig");
  ws_.SetListView(nullptr);
  ws_.LookupInput();  // no paste box: an empty text, nothing changes
  EXPECT_EQ(ws_.m_nCurrent, 10u);
}

TEST_F(LookupFlowTest, AgreesWithTheOutcomeOfLookupWord) {
  const std::u16string texts[] = {u"dog",  u"DOG",    u"  cat ", u"cats",  u"bats", u"dogs",
                                  u"hens", u"wolves", u"went",   u"zzz",   u"aaa",  u"",
                                  u"   ",  u"123",    u"yak's",  u"owls'", u"rams"};
  for (bool with_view : {true, false}) {
    for (const auto& t : texts) {
      SCOPED_TRACE(Utf16ToUtf8(t) + (with_view ? " with a view" : " without a view"));
      OpenAnimals();
      ws_.SetListView(with_view ? &view_ : nullptr);
      const LookupOutcome out = LookupWord(ws_, t);
      ws_.LookupText(t);
      switch (out.match) {
        case LookupOutcome::Match::kEmpty:
          EXPECT_EQ(ws_.m_nCurrent, kFox);
          if (with_view) {
            EXPECT_EQ(view_.shown, std::vector<std::u16string>{u""});
          }
          break;
        case LookupOutcome::Match::kExact:
        case LookupOutcome::Match::kBase:
          EXPECT_EQ(ws_.m_nCurrent, out.index);
          if (with_view) {
            EXPECT_EQ(ws_.m_nTop + view_.selected, out.index);
            ASSERT_FALSE(view_.shown.empty());
            EXPECT_EQ(view_.shown.back(), meanings_[out.index]);
          }
          break;
        case LookupOutcome::Match::kNone:
          EXPECT_EQ(ws_.m_nCurrent, out.index);
          if (with_view) {
            EXPECT_EQ(view_.selected, -1);
            EXPECT_EQ(view_.shown, std::vector<std::u16string>{u""});
          }
          break;
      }
      if (!with_view) {
        EXPECT_TRUE(view_.log.empty());
      }
      ws_.SetListView(&view_);
    }
  }
}

}  // namespace
}  // namespace lexara
