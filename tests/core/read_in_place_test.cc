// Reading a dictionary in place, as the commands that only read do: the
// offset index is searched as it is on disk, nothing is written, and a
// record that does not name its line is noticed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "test_util.h"
#include "wordbase/lookup.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::Utf16Bytes;
using test::Utf16Lines;
using Lines = std::vector<std::u16string>;

// Every file of the folder with its bytes and its time.
std::map<std::string, std::pair<std::string, fs::file_time_type>> Snapshot(const ScratchDir& dir) {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  // The times are compared along with the bytes, so a file rewritten with the same content can
  // still show up as a change, and so does a file added or removed.
  for (const auto& e : fs::directory_iterator(dir.path()))
    files[e.path().filename().string()] = {test::ReadFile(e.path().string()),
                                           fs::last_write_time(e.path())};
  return files;
}

// The records go out as they lie in memory, 8 bytes each with nothing before or between them, so
// that what ReadOffsets returned can be altered and put back.
void WriteOffsets(const std::string& path, const std::vector<uint64_t>& records) {
  test::WriteFile(path,
                  std::string(reinterpret_cast<const char*>(records.data()), records.size() * 8));
}

// Each test has a folder of its own with the one dictionary "T": entry file T.DIC, offset index
// T.DAT. A test makes a sound folder, changes a file or its date, and then sees how a fresh
// CWordString takes it.
class ReadInPlaceTest : public ::testing::Test {
 public:
  // Opens the lines once as the window does, which leaves the offset index
  // behind, and drops the working index file.
  void Make(const Lines& lines) {
    test::WriteFile(dir_.File("T.DIC"), Utf16Lines(lines, u"\r\n"));
    CWordString window(Env::Default(), dir_.path(), &cfg_);
    ASSERT_TRUE(window.OpenWordBase());
    // remove only returns false when the file is not there, so this holds whether or not the open
    // left one.
    fs::remove(dir_.File("TEMP.DAT"));
  }

  // The index is dated after the entry file, as an open leaves it.
  void Touch(const std::string& name) {
    // With the index clearly the newer file, its age is no ground for declining it, and a test
    // that rewrote T.DAT is about the records alone.
    fs::last_write_time(dir_.File(name),
                        fs::last_write_time(dir_.File("T.DIC")) + std::chrono::seconds(5));
  }

  // Public because the case lambdas reach these through a ReadInPlaceTest&, which protected access
  // from the derived test class would not allow.
  ScratchDir dir_;
  AppConfig cfg_ = test::OneDictConfig(u"T");
};

// In headword order, counted from 0: "dog" is 4, "egg" is 5. The index has 13 records for these 12
// lines, one for each line and one for the end.
const Lines kWords = {u"apple@1", u"bread@2", u"cat@3",   u"cats@4",   u"dog@5",  u"egg@6",
                      u"fish@7",  u"knife@8", u"lemon@9", u"mouse@10", u"nut@11", u"walk@12"};

TEST_F(ReadInPlaceTest, AnswersAsTheFullOpenAndWritesNothing) {
  Make(kWords);
  const auto before = Snapshot(dir_);
  CWordString full(Env::Default(), dir_.path(), &cfg_), place(Env::Default(), dir_.path(), &cfg_);
  // Set before the open, since the snapshot at the end covers the full open as well as the one in
  // place.
  full.SetReadOnly(true);
  place.SetReadOnly(true);
  ASSERT_TRUE(full.OpenWordBase());
  ASSERT_TRUE(place.OpenForReading());
  EXPECT_TRUE(place.opened_in_place());
  EXPECT_EQ(place.GetWordCount(), kWords.size());
  // Besides exact words these try another case, inflected forms, padding and no word at all;
  // "aardvark" sorts before the first headword and "zebra" after the last. No outcome is spelled
  // out: the two opens only have to agree.
  for (const char16_t* w : {u"apple", u"Cat", u"cats", u"knives", u"walked", u"aardvark", u"zebra",
                            u"dogs", u"", u"  fish "}) {
    SCOPED_TRACE(test::Utf16Bytes(w));
    const LookupOutcome a = LookupWord(full, w), b = LookupWord(place, w);
    EXPECT_EQ(a.match, b.match);
    EXPECT_EQ(a.index, b.index);
    if (b.index != kNoPosition) {
      EXPECT_EQ(full.GetEntryTextAt(a.index), place.GetEntryTextAt(b.index));
    }
  }
  std::vector<std::u16string> a, b;
  // Reading the whole range goes through every line's record, which gives the index_mismatch()
  // check below its weight.
  full.ReadHeadwords(&a, 0, kWords.size());
  place.ReadHeadwords(&b, 0, kWords.size());
  EXPECT_EQ(a, b);
  EXPECT_FALSE(place.index_mismatch());
  EXPECT_EQ(Snapshot(dir_), before);
}

TEST_F(ReadInPlaceTest, DeclinesWhenTheFilesDoNotAllowIt) {
  struct Case {
    const char* name;
    std::function<void(ReadInPlaceTest&)> change;
  };
  const std::vector<Case> cases = {
      {"no offset index", [](ReadInPlaceTest& t) { fs::remove(t.dir_.File("T.DAT")); }},
      {"lines appended after the index",
       [](ReadInPlaceTest& t) {
         const std::string dic = test::ReadFile(t.dir_.File("T.DIC"));
         test::WriteFile(t.dir_.File("T.DIC"), dic + Utf16Bytes(u"zoo@13\r\n"));
         fs::last_write_time(t.dir_.File("T.DIC"),
                             fs::last_write_time(t.dir_.File("T.DAT")) + std::chrono::seconds(5));
       }},
      {"lines appended in the same instant",
       [](ReadInPlaceTest& t) {
         // Taken before the write and put back after it, so the dates tie and do not show the
         // entry file as newer. What remains is its length: "zoo@13" with its line end adds 16
         // bytes behind the indexed ones.
         const auto when = fs::last_write_time(t.dir_.File("T.DAT"));
         const std::string dic = test::ReadFile(t.dir_.File("T.DIC"));
         test::WriteFile(t.dir_.File("T.DIC"), dic + Utf16Bytes(u"zoo@13\r\n"));
         fs::last_write_time(t.dir_.File("T.DIC"), when);
       }},
      {"index cut short",
       [](ReadInPlaceTest& t) {
         std::vector<uint64_t> r = test::ReadOffsets(t.dir_.File("T.DAT"));
         // Drops the end record: 12 are left, and the last one now names the start of "walk@12".
         r.pop_back();
         WriteOffsets(t.dir_.File("T.DAT"), r);
         t.Touch("T.DAT");
       }},
      {"first record not the first line",
       [](ReadInPlaceTest& t) {
         std::vector<uint64_t> r = test::ReadOffsets(t.dir_.File("T.DAT"));
         r[0] = 2;
         WriteOffsets(t.dir_.File("T.DAT"), r);
         t.Touch("T.DAT");
       }},
      {"not whole records",
       [](ReadInPlaceTest& t) {
         // 13 records make 104 bytes; the extra one gives 105, which 8 does not divide.
         test::WriteFile(t.dir_.File("T.DAT"), test::ReadFile(t.dir_.File("T.DAT")) + "x");
         t.Touch("T.DAT");
       }},
      {"one entry", [](ReadInPlaceTest& t) { t.Make({u"only@1"}); }},
      {"lines out of headword order",
       [](ReadInPlaceTest& t) {
         t.Make({u"b@b", u"a@a", u"c@c"});
       }},
      {"no entry file", [](ReadInPlaceTest& t) { fs::remove(t.dir_.File("T.DIC")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(kWords);
    c.change(*this);
    // Taken after the change, so that only what the declined open does is compared.
    const auto before = Snapshot(dir_);
    CWordString ws(Env::Default(), dir_.path(), &cfg_);
    ws.SetReadOnly(true);
    // A declined open does not fall back to the full one: the object stays without words, and the
    // caller has to choose what comes next.
    EXPECT_FALSE(ws.OpenForReading());
    EXPECT_FALSE(ws.opened_in_place());
    EXPECT_EQ(ws.GetWordCount(), 0u);
    EXPECT_EQ(Snapshot(dir_), before);
  }
  // The control: the same folder as made opens in place.
  Make(kWords);
  CWordString ws(Env::Default(), dir_.path(), &cfg_);
  EXPECT_TRUE(ws.OpenForReading());
}

TEST_F(ReadInPlaceTest, AnOutOfOrderFileIsNeverBisectedInPlace) {
  // Opened by the window and saved nowhere: its offset index stays dated
  // before it, open after open, until a save puts the lines in order.
  Make({u"b@b", u"a@a", u"c@c", u"d@d"});
  CWordString window(Env::Default(), dir_.path(), &cfg_);
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(window.OpenWordBase());
    CWordString reader(Env::Default(), dir_.path(), &cfg_);
    EXPECT_FALSE(reader.OpenForReading());
  }
  window.m_bModified = true;
  ASSERT_TRUE(window.SaveChanges());
  CWordString reader(Env::Default(), dir_.path(), &cfg_);
  ASSERT_TRUE(reader.OpenForReading());
  bool exact = false;
  std::u16string text;
  // "a" stood second in the file as written; position 0 shows that the save sorted the lines and
  // that the index follows them.
  EXPECT_EQ(reader.FindWord(u"a", &text, &exact), 0u);
  EXPECT_TRUE(exact);
}

TEST_F(ReadInPlaceTest, ARecordThatDoesNotNameItsLineIsNoticed) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint64_t>&)> damage;
  };
  // Each damage keeps the number of records, the first and the end one, so the open in place still
  // succeeds and only reading the lines can find it. For instance, r[5] + 2 starts one UTF-16 unit
  // into "egg@6", at "gg@6".
  const std::vector<Case> cases = {
      {"shifted into a line", [](std::vector<uint64_t>& r) { r[5] += 2; }},
      {"two swapped", [](std::vector<uint64_t>& r) { std::swap(r[4], r[5]); }},
      {"one named twice", [](std::vector<uint64_t>& r) { r[6] = r[5]; }},
      {"one dropped, the end named twice",
       [](std::vector<uint64_t>& r) {
         // Without the record of "cats" the later ones move down a place, so position 5 names
         // "fish"; repeating the end brings the count back to 13.
         r.erase(r.begin() + 3);
         r.push_back(r.back());
       }},
      {"odd", [](std::vector<uint64_t>& r) { r[7] += 1; }},
      {"past the end", [](std::vector<uint64_t>& r) { r[8] = r.back() + 100; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(kWords);
    std::vector<uint64_t> records = test::ReadOffsets(dir_.File("T.DAT"));
    c.damage(records);
    WriteOffsets(dir_.File("T.DAT"), records);
    Touch("T.DAT");
    CWordString ws(Env::Default(), dir_.path(), &cfg_);
    ws.SetReadOnly(true);
    ASSERT_TRUE(ws.OpenForReading());
    std::vector<std::u16string> heads;
    ws.ReadHeadwords(&heads, 0, ws.GetWordCount());
    EXPECT_TRUE(ws.index_mismatch());
    // The full open then reads every line right.
    ASSERT_TRUE(ws.OpenWordBase());
    EXPECT_FALSE(ws.index_mismatch());
    ws.ReadHeadwords(&heads, 0, ws.GetWordCount());
    // The same vector is passed again uncleared, so 12 also shows that a read replaces what it
    // held.
    EXPECT_EQ(heads.size(), kWords.size());
    EXPECT_EQ(heads[5], u"egg");
  }
  // Every record of a sound index passes.
  Make(kWords);
  CWordString ws(Env::Default(), dir_.path(), &cfg_);
  ASSERT_TRUE(ws.OpenForReading());
  std::vector<std::u16string> heads;
  ws.ReadHeadwords(&heads, 0, ws.GetWordCount());
  EXPECT_FALSE(ws.index_mismatch());
  EXPECT_EQ(heads.back(), u"walk");
}

TEST_F(ReadInPlaceTest, TheLastLineMayLackItsLineFeedOrStopAtAnEmptyLine) {
  // The same three entries each time: no line end after the last; bare line feeds, where the empty
  // line ends the dictionary and "d" is no entry; and a byte order mark, which must not become
  // part of "a".
  for (const std::string& bytes :
       {Utf16Bytes(u"a@1\r\nb@2\r\nc@3"), Utf16Bytes(u"a@1\nb@2\nc@3\n\nd@4\n"),
        Utf16Bytes(u"\xFEFF") + Utf16Bytes(u"a@1\r\nb@2\r\nc@3\r\n")}) {
    test::WriteFile(dir_.File("T.DIC"), bytes);
    {
      // The block ends the window before the reader opens, which then has only the files to go by.
      CWordString window(Env::Default(), dir_.path(), &cfg_);
      ASSERT_TRUE(window.OpenWordBase());
    }
    CWordString ws(Env::Default(), dir_.path(), &cfg_);
    ASSERT_TRUE(ws.OpenForReading());
    std::vector<std::u16string> heads;
    ws.ReadHeadwords(&heads, 0, ws.GetWordCount());
    EXPECT_EQ(heads, (Lines{u"a", u"b", u"c"}));
    // The last entry ends differently in each input; neither a carriage return nor a line feed may
    // stay in its text.
    EXPECT_EQ(ws.GetEntryTextAt(2), u"3");
    EXPECT_FALSE(ws.index_mismatch());
  }
}

}  // namespace
}  // namespace lexara
