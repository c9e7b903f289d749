// The configuration file, its archive forms, the data folder and the
// instance lock.

#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/text.h"
#include "config/archive.h"
#include "config/config_file.h"
#include "config/data_folder.h"
#include "config/dict_info.h"
#include "config/font_record.h"
#include "fault_env.h"

namespace lexara {
namespace {

// ---------------------------------------------------------------- helpers

std::string Bytes(std::initializer_list<int> v) {
  // The values arrive as int because bytes such as 0xFF do not fit a signed char and would be a
  // narrowing error in a brace list of char. The cast keeps the low eight bits, and zeros are
  // stored like other bytes.
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}

std::string I32(int32_t v) {
  // The shifts work on the unsigned value, so a negative number gives its two's complement bytes:
  // -2 becomes FE FF FF FF and 4 becomes 04 00 00 00.
  const auto u = static_cast<uint32_t>(v);
  return Bytes({static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF),
                static_cast<int>((u >> 16) & 0xFF), static_cast<int>(u >> 24)});
}

std::string Utf16Le(std::u16string_view s) {
  // Units are written one by one, low byte first, with no check of surrogates. An emoji therefore
  // takes four bytes, and the length prefixes built elsewhere count units, not characters.
  std::string out;
  for (char16_t c : s) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// A short wide archive string, built by hand.
std::string WideShort(std::u16string_view s) {
  // The one-byte count serves up to 254 units; 0xFF in that place announces a longer length form
  // instead. "EngRus" gives FF FE FF 06 and then twelve bytes, sixteen in all.
  return Bytes({0xFF, 0xFE, 0xFF, static_cast<int>(s.size())}) + Utf16Le(s);
}

class ScratchFolder {
 public:
  // mkdtemp replaces the X's in place, so it needs a writable string, and path_ is taken from it
  // afterwards. A failure is reported with ADD_FAILURE because the fatal ASSERT macros return from
  // the function and cannot be used in a constructor. The added slash lets file names be joined by
  // plain concatenation.
  ScratchFolder() {
    std::string tmpl = testing::TempDir() + "lexara_config_XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = tmpl + "/";
  }
  // Removes the folder with everything a test left in it, so an object must stay alive for as long
  // as its paths are used.
  ~ScratchFolder() { std::filesystem::remove_all(path_); }

  const std::string& path() const { return path_; }
  std::string config() const { return path_ + kConfigFileName; }

  // ASSERT_TRUE leaves this method and not the calling test, which goes on after a failed write
  // with a failure recorded.
  void Put(const std::string& name, const std::string& data) const {
    ASSERT_TRUE(WriteWholeFile(Env::Default(), path_ + name, data).ok());
  }
  // A method that returns a value cannot use ASSERT_TRUE, so a failed read is recorded, named, and
  // whatever data holds is returned for the caller's own comparison to deal with.
  std::string Get(const std::string& name) const {
    std::string data;
    EXPECT_TRUE(ReadWholeFile(Env::Default(), path_ + name, &data).ok()) << name;
    return data;
  }

 private:
  std::string path_;
};

std::vector<CDictInfo> DefaultRecords() {
  // The order counts: tests compare whole record lists with this one, and HandBuiltDefaultFile
  // lays the same four names out in the same sequence.
  return {CDictInfo(u"EngRus"), CDictInfo(u"RusEng"), CDictInfo(u"EngArm"), CDictInfo(u"ArmEng")};
}

// What mending a damaged file appends: each default whose name no record
// has yet.
void AppendDefaultRecords(AppConfig* cfg) {
  for (CDictInfo& d : DefaultRecords()) {
    bool present = false;
    // The name alone decides. With SmallState, whose third record is "EngRus" with other contents,
    // that record stays as it is and three defaults are added, which makes six records.
    for (const CDictInfo& have : cfg->m_arrDicts) present |= have.m_strName == d.m_strName;
    if (!present) cfg->m_arrDicts.push_back(d);
  }
}

// A font record with every field set and units after the face terminator.
FontRecord BusyFont(int seed) {
  FontRecord f;
  // The seed changes the height alone: BusyFont(1) has -14 and BusyFont(2) has -15. That is enough
  // to tell the font of one record from the font of another when they are compared.
  f.height = -13 - seed;
  f.width = 7;
  f.escapement = 900;
  f.orientation = -900;
  f.weight = 700;
  f.italic = 1;
  f.underline = 1;
  f.strike_out = 1;
  f.char_set = 204;
  f.out_precision = 3;
  f.clip_precision = 2;
  f.quality = 5;
  f.pitch_and_family = 0x22;
  f.SetFaceName(u"Tahoma");
  // This must follow SetFaceName, which zeroes the units after the name. "Tahoma" fills units 0 to
  // 5 and unit 6 is the terminator, so units 7 to 31 get 0xAB07 to 0xAB1F. A round trip that
  // stopped at the terminator would lose them.
  for (size_t i = 7; i < FontRecord::kFaceUnits; ++i) f.face[i] = static_cast<char16_t>(0xAB00 + i);
  return f;
}

// Three records of moderate size; every header field differs from 0.
AppConfig SmallState() {
  AppConfig c;
  // Index 2 is inside the three records here and also inside the four defaults, so clamping leaves
  // it alone even when a damaged file loses its own records.
  c.m_nCurDict = 2;
  c.m_rcWindow = {-8, 20, 1930, 1100};
  c.m_nLeftPaneWidth = 310;
  c.m_nLeftPaneMin = 120;
  c.m_bHideHistory = 1;
  c.m_bShowToolBar = 1;
  c.m_bShowStatusBar = 1;
  c.m_bTextView = 1;
  // The text mixes a Latin letter with an umlaut, a dash outside Latin-1 and an emoji that needs a
  // surrogate pair, so a loss of high bytes or of half a pair shows up in the comparisons.
  CDictInfo a(u"GerEng", U16("Wörterbuch – 😀"));
  a.m_lfInput = BusyFont(1);
  a.m_strUpCase = U16("АБВ");
  a.m_strLoCase = U16("абв");
  // A record with an empty name, empty info and empty upper-case letters is still a record. It
  // must be kept and counted like the others, not taken for the end of the list.
  CDictInfo b(u"", u"");
  b.m_lfOutput = BusyFont(2);
  b.m_strUpCase.clear();
  // This name is also a default one, so mending must not add a second "EngRus" whenever this
  // record is read whole.
  CDictInfo d(u"EngRus", u"x");
  c.m_arrDicts = {a, b, d};
  return c;
}

// SmallState plus strings long enough for the two- and four-byte length forms.
AppConfig LargeState() {
  AppConfig c = SmallState();
  // 300 units are past the one-byte limit of 254, so the prefix is FF FE FF FF 2C 01. The 70000
  // units of the next line are past the two-byte limit of 65533 and end their prefix with 70 11 01
  // 00.
  c.m_arrDicts[1].m_strName = std::u16string(300, u'x');
  c.m_arrDicts[1].m_strInfo = std::u16string(70000, u'ж');
  return c;
}

// The default file, byte by byte, without the code under test.
std::string HandBuiltDefaultFile() {
  // The header is 56 bytes: the record count, here 4, and then 52 bytes for the current index, two
  // empty reserved strings, the window rectangle and six more four-byte fields, which are zero by
  // default.
  std::string f = I32(4) + std::string(52, '\0');
  std::string font(FontRecord::kSize, '\0');
  // Offset 0 holds the height, 15, and offset 16 the weight, with 90 01 being 0x0190, or 400. The
  // other numeric fields stay zero.
  font[0] = 15;
  font[16] = static_cast<char>(0x90);  // 400
  font[17] = 0x01;
  const std::string face = Utf16Le(u"Arial Unicode");
  // The face begins at byte 28, after five four-byte and eight one-byte fields. Thirteen units
  // replace 26 zero bytes, so the font keeps its size and the remaining units stay zero.
  font.replace(28, face.size(), face);
  for (const char16_t* name : {u"EngRus", u"RusEng", u"EngArm", u"ArmEng"}) {
    // One record is name, info, two fonts, upper-case letters and lower-case letters. For these
    // names that is 16 + 4 + 2 * 92 + 56 + 56 = 316 bytes.
    f += WideShort(name) + WideShort(u"") + font + font;
    f += WideShort(u"QWERTYUIOPASDFGHJKLZXCVBNM") + WideShort(u"qwertyuiopasdfghjklzxcvbnm");
  }
  return f;
}

// ---------------------------------------------------------------- archive

TEST(ArchiveTest, IntegersAreLittleEndian) {
  // The reader views the bytes; it does not copy them.
  const std::string data =
      Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 1, 2, 3, 4, 5, 6, 7, 0x88, 9});
  ArchiveReader r(data);
  int32_t i = 0;
  uint16_t w = 0;
  uint64_t q = 0;
  ASSERT_TRUE(r.ReadI32(&i));
  ASSERT_TRUE(r.ReadU16(&w));
  ASSERT_TRUE(r.ReadU64(&q));
  EXPECT_EQ(i, -2);
  EXPECT_EQ(w, 0x1234);
  EXPECT_EQ(q, 0x8807060504030201ull);
  // The preset 77 shows that a read which fails for lack of bytes leaves its target alone. It also
  // consumes nothing, since the one byte is still counted as remaining afterwards.
  uint32_t d = 77;
  EXPECT_FALSE(r.ReadU32(&d));  // one byte left
  EXPECT_EQ(d, 77u);
  EXPECT_EQ(r.remaining(), 1u);

  ArchiveWriter w2;
  w2.WriteI32(-2);
  w2.WriteU16(0x1234);
  w2.WriteU64(0x8807060504030201ull);
  EXPECT_EQ(w2.data(), Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 1, 2, 3, 4, 5, 6, 7, 0x88}));
}

TEST(ArchiveTest, WriterLengthForms) {
  struct Case {
    size_t units;
    std::string prefix;
  };
  // After the marker FF FE FF comes one count byte up to 254, then FF and two bytes up to 65533,
  // then FF FF FF and four bytes. The two-byte form stops short of 0xFFFE and 0xFFFF because those
  // values in that place are themselves marks: one announces wide text, the other a longer length.
  // The cases sit on both sides of each limit.
  const Case cases[] = {
      {0, Bytes({0xFF, 0xFE, 0xFF, 0x00})},
      {6, Bytes({0xFF, 0xFE, 0xFF, 0x06})},
      {254, Bytes({0xFF, 0xFE, 0xFF, 0xFE})},
      {255, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00})},
      {65533, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF})},
      {65534, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
      {65535, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
      {70000, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    std::u16string s(c.units, u'\0');
    // The units run from 0x0401 to 0x0432 and repeat, so both bytes of each are non-zero and
    // neighbours differ. Swapped bytes or a shifted start would then be seen.
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char16_t>(0x0401 + i % 50);
    ArchiveWriter w;
    w.WriteString(s);
    // The size is asserted first because substr throws when its start lies past the end of the
    // data.
    ASSERT_EQ(w.data().size(), c.prefix.size() + 2 * c.units);
    EXPECT_EQ(w.data().substr(0, c.prefix.size()), c.prefix);
    EXPECT_EQ(w.data().substr(c.prefix.size()), Utf16Le(s));
    ArchiveReader r(w.data());
    std::u16string back;
    ASSERT_TRUE(r.ReadString(&back));
    EXPECT_EQ(back, s);
    EXPECT_EQ(r.remaining(), 0u);
  }
}

TEST(ArchiveTest, ReaderAcceptsNarrowAndWideForms) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string expected;
  };
  // A length may come in a longer form than it needs; the last cases spend four and eight bytes on
  // lengths of 1 and 2. Narrow bytes are converted through code page 1252, so 0x80 becomes U+20AC,
  // while a lone surrogate in wide text is passed on unchanged.
  const Case cases[] = {
      {"narrow byte length", Bytes({3, 'a', 0x80, 0xE9}), u"a\u20AC\u00E9"},
      {"narrow undefined bytes", Bytes({5, 0x81, 0x8D, 0x8F, 0x90, 0x9D}),
       u"\u0081\u008D\u008F\u0090\u009D"},
      {"narrow uint16 length", Bytes({0xFF, 0x02, 0x00, 0x99, 0x9F}), u"\u2122\u0178"},
      {"narrow uint32 length", Bytes({0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 'z'}), u"z"},
      {"wide uint16 length", Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0x01, 0x00, 0x3D, 0xD8}), u"\xD83D"},
      {"wide uint32 length", Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 'q', 0}), u"q"},
      {"wide uint64 length", Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2,
                                    0,    0,    0,    0,    0,    0,    0,    'o',  0,    'k',  0}),
       u"ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The four bytes of "tail" stand for the next field. That they remain shows that the reader
    // takes exactly the string, whichever length form it met. The joined string has a name because
    // the reader keeps a view of it.
    const std::string data = c.bytes + "tail";
    ArchiveReader r(data);
    std::u16string s;
    ASSERT_TRUE(r.ReadString(&s));
    EXPECT_EQ(s, c.expected);
    EXPECT_EQ(r.remaining(), 4u);
  }
}

TEST(ArchiveTest, ReaderRejectsBadLengths) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The short cases miss by one byte: two wide units need four bytes and three are there. The
  // length 0x80000000 is the first that an int32 cannot hold, and doubling it into a byte count in
  // 32 bits would give 0, which would look as if it fitted.
  const Case cases[] = {
      {"nothing", ""},
      {"lone FF", Bytes({0xFF})},
      {"marker only", Bytes({0xFF, 0xFE, 0xFF})},
      {"wide, one byte short", Bytes({0xFF, 0xFE, 0xFF, 2, 'a', 0, 'b'})},
      {"narrow, one byte short", Bytes({5, 'a', 'b', 'c', 'd'})},
      {"uint32 length past the end",
       Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F, 'a', 0})},
      {"uint64 length 0x80000000", Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0, 0, 0, 0x80, 0, 0, 0, 0})},
      {"uint64 length all ones", Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveReader r(c.bytes);
    // A failed read is all or nothing: the target keeps its old text, and the position returns to
    // 0 even when the marker and the length had been read before the fault was found.
    std::u16string s = u"kept";
    EXPECT_FALSE(r.ReadString(&s));
    EXPECT_EQ(s, u"kept");
    EXPECT_EQ(r.position(), 0u);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro of its own, Clang through __has_feature. The second
// test is nested because a preprocessor without __has_feature could not parse it in the same
// condition.
#define LEXARA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LEXARA_ASAN 1
#endif
#endif

#ifndef LEXARA_ASAN
// Reads strings whose lengths claim about 2 GiB under an address-space
// limit far below that; an allocation sized by the claim aborts the child.
void ReadHugeClaimsUnderMemoryLimit() {
  // The first number in statm is the size of the process's address space in pages. The limit is
  // set relative to it because a fixed one could already be exceeded by the libraries and the test
  // program.
  long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  // Each exit code names a stage: 2 for no page count, 3 for a limit that could not be set, 4 for
  // a claim read as a string, 5 for a configuration not reported as damaged. Only 0 passes the
  // test.
  if (pages <= 0) _exit(2);
  const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (256u << 20);
  const rlimit rl{limit, limit};
  if (setrlimit(RLIMIT_AS, &rl) != 0) _exit(3);

  // The claims use the wide four-byte, narrow four-byte and wide eight-byte length forms, so each
  // path has to compare the length with the bytes left before it allocates.
  const std::string claims[] = {
      Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F}),
      Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F}),
      Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0,
             0, 0, 0}),
  };
  for (const std::string& claim : claims) {
    const std::string data = claim + std::string(64, 'a');
    ArchiveReader r(data);
    std::u16string s;
    if (r.ReadString(&s)) _exit(4);
    AppConfig cfg;
    // The same claim is then met as the name of the first record, behind a 56-byte header that
    // announces one record, so the configuration parser is held to the same limit as the string
    // reader.
    if (ParseConfig(I32(1) + std::string(52, '\0') + claim + "abcd", &cfg) !=
        ConfigParse::kDamaged) {
      _exit(5);
    }
  }
  _exit(0);
}
#endif

TEST(ArchiveTest, HugeLengthClaimTakesNoMemory) {
#ifdef LEXARA_ASAN
  GTEST_SKIP() << "the address-space limit does not work with the address sanitizer";
#else
  // The function runs in a child process, which keeps the lowered limit away from the other tests.
  // The empty pattern accepts whatever the child prints.
  EXPECT_EXIT(ReadHugeClaimsUnderMemoryLimit(), testing::ExitedWithCode(0), "");
#endif
}

TEST(ArchiveTest, Cp1252Table) {
  // Bytes below 0x80 and from 0xA0 up keep their number. Between them the code page has its own
  // characters, except for 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which it leaves undefined and which
  // also keep their number here.
  const std::pair<int, char16_t> cases[] = {
      {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081},
      {0x82, 0x201A}, {0x8A, 0x0160}, {0x8D, 0x008D}, {0x8E, 0x017D}, {0x8F, 0x008F},
      {0x90, 0x0090}, {0x91, 0x2018}, {0x96, 0x2013}, {0x99, 0x2122}, {0x9D, 0x009D},
      {0x9E, 0x017E}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
  };
  for (const auto& [byte, unit] : cases) {
    EXPECT_EQ(Cp1252ToUtf16(static_cast<uint8_t>(byte)), unit) << std::hex << byte;
  }
}

// ---------------------------------------------------------------- records

TEST(ConfigFontRecordTest, ByteLayout) {
  const FontRecord f = BusyFont(0);
  const auto b = f.ToBytes();
  // The length is given explicitly because the bytes contain zeros, at which a plain C string
  // would end.
  const std::string raw(reinterpret_cast<const char*>(b.data()), b.size());
  EXPECT_EQ(raw.substr(0, 20), I32(-13) + I32(7) + I32(900) + I32(-900) + I32(700));
  EXPECT_EQ(raw.substr(20, 8), Bytes({1, 1, 1, 204, 3, 2, 5, 0x22}));
  EXPECT_EQ(raw.substr(28, 14), Utf16Le(u"Tahoma") + Bytes({0, 0}));
  // Byte 90 is the last face unit, 28 + 2 * 31. BusyFont put 0xAB00 + 31 = 0xAB1F there, so 1F AB
  // shows that units behind the terminator are written too, and the low byte first.
  EXPECT_EQ(raw.substr(90, 2), Bytes({0x1F, 0xAB}));
  EXPECT_EQ(FontRecord::FromBytes(b.data()), f);
  EXPECT_EQ(f.FaceName(), u"Tahoma");
}

TEST(ConfigFontRecordTest, FaceName) {
  FontRecord f = BusyFont(0);
  // Forty units are cut to 31, which leaves the last of the 32 places for the terminator.
  f.SetFaceName(std::u16string(40, u'F'));
  EXPECT_EQ(f.FaceName(), std::u16string(31, u'F'));
  EXPECT_EQ(f.face[31], 0);

  f = BusyFont(0);
  // A short name over a busy record must zero units 2 to 31; otherwise parts of the earlier face
  // would stay and the written bytes would depend on the record's past.
  f.SetFaceName(u"Ab");
  EXPECT_EQ(f.FaceName(), u"Ab");
  for (size_t i = 2; i < FontRecord::kFaceUnits; ++i) EXPECT_EQ(f.face[i], 0) << i;

  f.face.fill(u'Z');  // no terminator: all 32 units
  EXPECT_EQ(f.FaceName(), std::u16string(32, u'Z'));
}

TEST(ConfigDictInfoTest, CurrentDictOutsideTheListThrows) {
  AppConfig cfg;
  // No index can be inside an empty list, so a configuration without records throws whatever its
  // index is. With the four defaults, 0 to 3 are good, and 4 is the first bad value above them.
  EXPECT_THROW(cfg.CurrentDict(), std::invalid_argument);
  AppendDefaultRecords(&cfg);
  for (int32_t bad : {-1, 4, 100}) {
    cfg.m_nCurDict = bad;
    EXPECT_THROW(cfg.CurrentDict(), std::invalid_argument) << bad;
  }
  cfg.m_nCurDict = 3;
  EXPECT_EQ(cfg.CurrentDict().m_strName, u"ArmEng");
}

// ---------------------------------------------------------------- the file

TEST(ConfigFileTest, DefaultFileIs1320Bytes) {
  const std::string expected = HandBuiltDefaultFile();
  // The hand-built bytes are checked before they serve as the measure: a 56-byte header and four
  // records of 316 bytes make 1320.
  ASSERT_EQ(expected.size(), 1320u);

  ScratchFolder dir;
  AppConfig cfg;
  ASSERT_TRUE(CreateDefaultConfig(Env::Default(), dir.path(), &cfg));
  EXPECT_EQ(dir.Get(kConfigFileName), expected);
  EXPECT_EQ(cfg.m_arrDicts, DefaultRecords());
}

TEST(ConfigFileTest, MissingFileCreatesTheDefaults) {
  ScratchFolder dir;
  AppConfig cfg;
  // For a missing file ReadConfig also writes the defaults to disk and its result tells whether
  // that worked. LoadConfig and PeekConfig differ from it in writing nothing.
  ASSERT_TRUE(ReadConfig(Env::Default(), dir.path(), &cfg));
  EXPECT_EQ(dir.Get(kConfigFileName), HandBuiltDefaultFile());
  EXPECT_EQ(cfg.m_arrDicts, DefaultRecords());
  EXPECT_EQ(cfg.m_nCurDict, 0);
}

TEST(ConfigFileTest, UnwritableFolderFails) {
  ScratchFolder dir;
  const std::string gone = dir.path() + "no-such-folder/";
  AppConfig cfg;
  EXPECT_FALSE(WriteConfig(Env::Default(), gone, SmallState()));
  EXPECT_FALSE(ReadConfig(Env::Default(), gone, &cfg));  // the result of the failed write
  // The defaults are in memory although the call returned false, so a caller that ignores or
  // tolerates the failure still has a usable list.
  EXPECT_EQ(cfg.m_arrDicts, DefaultRecords());
}

TEST(ConfigFileTest, RoundTripIsByteExact) {
  // Together the two states use the one-, two- and four-byte length forms, so each form the writer
  // produces goes through a real file and back.
  for (const AppConfig& state : {SmallState(), LargeState()}) {
    ScratchFolder dir;
    ASSERT_TRUE(WriteConfig(Env::Default(), dir.path(), state));
    const std::string bytes = dir.Get(kConfigFileName);
    EXPECT_EQ(bytes, SerializeConfig(state));

    AppConfig read;
    ASSERT_TRUE(ReadConfig(Env::Default(), dir.path(), &read));
    EXPECT_EQ(read, state);
    EXPECT_EQ(SerializeConfig(read), bytes);
    EXPECT_EQ(dir.Get(kConfigFileName), bytes);  // a complete file is left alone
  }
}

// Peeking reads as ReadConfig does and mends nothing: a missing, cut or
// empty file is not written, and its bytes stay as they are.
TEST(ConfigFileTest, PeekWritesNothing) {
  ScratchFolder dir;
  AppConfig cfg;
  EXPECT_FALSE(PeekConfig(Env::Default(), dir.path(), &cfg));
  EXPECT_FALSE(Env::Default()->Exists(dir.path() + kConfigFileName));

  const AppConfig state = SmallState();
  const std::string full = SerializeConfig(state);
  // This is a complete header of 56 bytes with a count of 0, not a file without bytes. Peeking
  // still answers false, since a configuration without records is one that ReadConfig would have
  // to fill.
  AppConfig no_records = state;
  no_records.m_arrDicts.clear();
  for (const std::string& bytes : {full.substr(0, full.size() - 1), SerializeConfig(no_records)}) {
    dir.Put(kConfigFileName, bytes);
    AppConfig peeked;
    EXPECT_FALSE(PeekConfig(Env::Default(), dir.path(), &peeked)) << bytes.size();
    EXPECT_EQ(dir.Get(kConfigFileName), bytes);
  }
  dir.Put(kConfigFileName, full);
  AppConfig peeked, read;
  ASSERT_TRUE(PeekConfig(Env::Default(), dir.path(), &peeked));
  ASSERT_TRUE(ReadConfig(Env::Default(), dir.path(), &read));
  EXPECT_EQ(peeked, read);
  EXPECT_EQ(peeked, state);
}

TEST(ConfigFileTest, NarrowStringsAreReadAndWrittenBackWide) {
  std::string font(FontRecord::kSize, '\0');
  // One record mixes both forms: narrow name, narrow empty info, narrow upper-case letter 0x8A and
  // wide lower-case letter. The form is therefore decided string by string. Writing uses the wide
  // form throughout, so the three-byte name grows from 4 bytes to 10.
  const std::string file = I32(1) + std::string(52, '\0') + Bytes({3, 'D', 0x80, 0xE9}) +
                           Bytes({0}) + font + font + Bytes({1, 0x8A}) + WideShort(u"\u0161");
  AppConfig cfg;
  ASSERT_EQ(ParseConfig(file, &cfg), ConfigParse::kComplete);
  ASSERT_EQ(cfg.m_arrDicts.size(), 1u);
  EXPECT_EQ(cfg.m_arrDicts[0].m_strName, u"D\u20AC\u00E9");
  EXPECT_EQ(cfg.m_arrDicts[0].m_strInfo, u"");
  EXPECT_EQ(cfg.m_arrDicts[0].m_strUpCase, u"\u0160");
  EXPECT_EQ(SerializeConfig(cfg), I32(1) + std::string(52, '\0') + WideShort(u"D\u20AC\u00E9") +
                                      WideShort(u"") + font + font + WideShort(u"\u0160") +
                                      WideShort(u"\u0161"));
}

// Cutting a written file at every length: the fields and records wholly
// before the cut survive and the defaults follow, in memory; the file is
// left as it is for the next write to replace.
TEST(ConfigFileTest, TruncatedAtEveryOffset) {
  const AppConfig state = SmallState();
  const std::string full = SerializeConfig(state);

  // The count takes four bytes whatever its value, so a state cut to k records serializes to
  // exactly as many bytes as lie before the end of record k in the full file.
  std::vector<size_t> record_end;  // end offset of record k
  for (size_t k = 1; k <= state.m_arrDicts.size(); ++k) {
    AppConfig prefix = state;
    prefix.m_arrDicts.resize(k);
    record_end.push_back(SerializeConfig(prefix).size());
  }
  ASSERT_EQ(record_end.back(), full.size());

  ScratchFolder dir;
  for (size_t cut = 0; cut < full.size(); ++cut) {
    dir.Put(kConfigFileName, full.substr(0, cut));
    AppConfig got;
    ASSERT_TRUE(ReadConfig(Env::Default(), dir.path(), &got)) << cut;

    AppConfig want;
    // The thresholds are the ends of the fields. The index ends at 8, two reserved strings take 8
    // to 16, and the rectangle ends at 32 and is kept whole or not at all. A cut at 20 thus keeps
    // index 2 and leaves the rectangle and what follows at their defaults.
    if (cut >= 8) want.m_nCurDict = state.m_nCurDict;
    if (cut >= 32) want.m_rcWindow = state.m_rcWindow;
    if (cut >= 36) want.m_nLeftPaneWidth = state.m_nLeftPaneWidth;
    if (cut >= 40) want.m_nLeftPaneMin = state.m_nLeftPaneMin;
    if (cut >= 44) want.m_bHideHistory = state.m_bHideHistory;
    if (cut >= 48) want.m_bShowToolBar = state.m_bShowToolBar;
    if (cut >= 52) want.m_bShowStatusBar = state.m_bShowStatusBar;
    if (cut >= 56) want.m_bTextView = state.m_bTextView;
    // A record counts when its last byte is before the cut. The cut stays below the full size, so
    // the third record, "EngRus", is never complete and all four defaults follow each time.
    for (size_t k = 0; k < record_end.size() && record_end[k] <= cut; ++k) {
      want.m_arrDicts.push_back(state.m_arrDicts[k]);
    }
    AppendDefaultRecords(&want);
    ASSERT_EQ(got, want) << "cut at " << cut;
    ASSERT_EQ(dir.Get(kConfigFileName), full.substr(0, cut)) << "cut at " << cut;
  }
}

TEST(ConfigFileTest, HugeStringLengthIsDamage) {
  AppConfig one = SmallState();
  one.m_arrDicts.resize(1);
  std::string file = SerializeConfig(one);
  // The count now promises a second record, whose name claims 0x7FFFFFFF units while four bytes
  // follow. The first record must survive, and with four defaults behind it the list has five.
  file.replace(0, 4, I32(2));
  file += Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}) + "abcd";

  ScratchFolder dir;
  dir.Put(kConfigFileName, file);
  AppConfig got;
  ASSERT_TRUE(ReadConfig(Env::Default(), dir.path(), &got));
  AppConfig want = one;
  AppendDefaultRecords(&want);
  EXPECT_EQ(got, want);
  EXPECT_EQ(dir.Get(kConfigFileName), file);
}

// Counts the bytes that reads of the files it opens give.
class ByteCountingEnv : public EnvWrapper {
 public:
  ByteCountingEnv() : EnvWrapper(Env::Default()) {}
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    Status s = target()->Open(path, mode, file);
    // The opened file is wrapped in one that adds to this object's counter through a pointer, so
    // the environment has to outlive the files it hands out.
    if (s.ok()) *file = std::make_unique<Counted>(std::move(*file), &bytes_read_);
    return s;
  }
  uint64_t bytes_read() const { return bytes_read_; }

 private:
  class Counted : public File {
   public:
    Counted(std::unique_ptr<File> f, uint64_t* bytes) : f_(std::move(f)), bytes_(bytes) {}
    Status Read(void* buf, size_t n, size_t* got) override {
      // What is counted is the number of bytes delivered, not the number asked for, so a large
      // buffer with a short read costs little. ReadAt is counted in the same way; otherwise reads
      // by offset would go unnoticed.
      Status s = f_->Read(buf, n, got);
      *bytes_ += *got;
      return s;
    }
    Status ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
      Status s = f_->ReadAt(offset, buf, n, got);
      *bytes_ += *got;
      return s;
    }
    Status Write(const void* buf, size_t n) override { return f_->Write(buf, n); }
    Status Seek(uint64_t offset) override { return f_->Seek(offset); }
    Status SeekEnd(uint64_t* offset) override { return f_->SeekEnd(offset); }
    Status Tell(uint64_t* offset) override { return f_->Tell(offset); }
    Status Size(uint64_t* size) override { return f_->Size(size); }
    Status SetLength(uint64_t length) override { return f_->SetLength(length); }
    Status Sync() override { return f_->Sync(); }

   private:
    std::unique_ptr<File> f_;
    uint64_t* bytes_;
  };
  uint64_t bytes_read_ = 0;
};

// A file far larger than its fields describe (the rest of it sparse zeros)
// is read no further than its fields: bytes after the last record are left
// unread, and damage is found without reading on to the end. Nothing is
// rewritten.
TEST(ConfigFileTest, LargeFileIsReadNoFurtherThanItsFields) {
  AppConfig one = SmallState();
  one.m_arrDicts.resize(1);
  std::string claims_two = SerializeConfig(one);
  // With the count raised to 2 and a single record present, the reader goes on to a second record
  // and meets whatever string the case places there.
  claims_two.replace(0, 4, I32(2));
  const std::string header = SerializeConfig(SmallState()).substr(0, 8);
  const struct Case {
    const char* what;
    std::string head;  // the file's first bytes; zeros follow up to 256 MiB
    AppConfig kept;    // what reading keeps
    bool damaged;      // whether the defaults follow
  } cases[] = {
      {"bytes after the last record", SerializeConfig(SmallState()), SmallState(), false},
      {"a string longer than the bytes left",
       claims_two + Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F}), one, true},
      {"a reserved string longer than the bytes left", header + I32(0x7FFFFFF0),
       [] {
         // The reserved string comes right after the index, so the index is the one field read
         // before the damage. Everything behind it keeps its default.
         AppConfig c;
         c.m_nCurDict = SmallState().m_nCurDict;
         return c;
       }(),
       true},
  };
  constexpr uint64_t kFileSize = uint64_t{256} << 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    dir.Put(kConfigFileName, c.head);
    // Growing the file adds zeros that take little room on a file system with sparse files, so 256
    // MiB are there to be read without being written.
    std::filesystem::resize_file(dir.config(), kFileSize);
    ByteCountingEnv env;
    AppConfig got;
    ASSERT_TRUE(ReadConfig(&env, dir.path(), &got));
    // One MiB leaves room for buffered reading but is far below the 256 MiB that reading to the
    // end would take.
    EXPECT_LT(env.bytes_read(), uint64_t{1} << 20);
    AppConfig want = c.kept;
    if (c.damaged) AppendDefaultRecords(&want);
    EXPECT_EQ(got, want);
    EXPECT_EQ(std::filesystem::file_size(dir.config()), kFileSize);
    // Just the first bytes are read back, because Get would load the whole 256 MiB. The size check
    // above covers the rest.
    std::string head(c.head.size(), '\0');
    std::ifstream(dir.config(), std::ios::binary).read(head.data(), head.size());
    EXPECT_EQ(head, c.head);
  }
}

TEST(ConfigFileTest, MoreRecordsClaimedThanPresent) {
  const AppConfig state = SmallState();
  std::string file = SerializeConfig(state);
  file.replace(0, 4, I32(5));

  ScratchFolder dir;
  dir.Put(kConfigFileName, file);
  AppConfig got;
  ASSERT_TRUE(ReadConfig(Env::Default(), dir.path(), &got));
  AppConfig want = state;
  AppendDefaultRecords(&want);
  EXPECT_EQ(got, want);
  EXPECT_EQ(dir.Get(kConfigFileName), file);
  // The next write counts them all: three records and the defaults but
  // "EngRus", which is one of the three.
  EXPECT_EQ(SerializeConfig(got).substr(0, 4), I32(6));
}

TEST(ConfigFileTest, ReservedStrings) {
  const AppConfig state = SmallState();
  const std::string clean = SerializeConfig(state);
  // Bytes 8 to 16 of the clean file are the two zero lengths of the reserved strings. Leaving them
  // out lets each case put its own pair between head and tail.
  const std::string head = clean.substr(0, 8), tail = clean.substr(16);

  AppConfig got;
  // A reserved string is a four-byte length and that many bytes. The reader skips the contents and
  // does not keep them, so the parsed state equals the one without them.
  ASSERT_EQ(ParseConfig(head + I32(3) + "xyz" + I32(2) + "pq" + tail, &got),
            ConfigParse::kComplete);
  EXPECT_EQ(got, state);
  EXPECT_EQ(SerializeConfig(got), clean);  // written back with count 0

  // Both places are tried with a negative length and with one that is too long. In the last case
  // the length is one more than the bytes that follow it, the smallest excess there is.
  const std::string damaged[] = {
      head + I32(-1) + I32(0) + tail,
      head + I32(0) + I32(-1) + tail,
      head + I32(static_cast<int32_t>(clean.size())) + I32(0) + tail,
      head + I32(0) + I32(static_cast<int32_t>(tail.size()) + 1) + tail,
  };
  for (const std::string& file : damaged) {
    AppConfig cfg;
    // ParseConfig reports damage and keeps what came before it, here the index, but adds no
    // defaults. Filling the list is left to the functions that read the file, so the list is empty
    // here.
    EXPECT_EQ(ParseConfig(file, &cfg), ConfigParse::kDamaged);
    EXPECT_EQ(cfg.m_nCurDict, state.m_nCurDict);
    EXPECT_EQ(cfg.m_rcWindow, WindowRect{});
    EXPECT_TRUE(cfg.m_arrDicts.empty());
  }
}

TEST(ConfigFileTest, NegativeRecordCountIsDamage) {
  std::string file = SerializeConfig(SmallState());
  file.replace(0, 4, I32(-1));
  AppConfig cfg;
  EXPECT_EQ(ParseConfig(file, &cfg), ConfigParse::kDamaged);
  // The index stands right after the count and is intact in this file, yet it is not taken: a
  // negative count stops the parsing before any other field.
  EXPECT_EQ(cfg, AppConfig{});

  ScratchFolder dir;
  dir.Put(kConfigFileName, file);
  ASSERT_TRUE(ReadConfig(Env::Default(), dir.path(), &cfg));
  EXPECT_EQ(cfg.m_arrDicts, DefaultRecords());
  EXPECT_EQ(dir.Get(kConfigFileName), file);
}

TEST(ConfigFileTest, CurrentIndexIsClamped) {
  // SmallState has three records, so 2 is the last good index. Values below the range become 0 and
  // values above it become 2, and the records themselves are not touched.
  const std::pair<int32_t, int32_t> cases[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {100, 2}};
  for (const auto& [stored, expected] : cases) {
    AppConfig state = SmallState();
    state.m_nCurDict = stored;
    ScratchFolder dir;
    dir.Put(kConfigFileName, SerializeConfig(state));
    AppConfig got;
    ASSERT_TRUE(ReadConfig(Env::Default(), dir.path(), &got));
    EXPECT_EQ(got.m_nCurDict, expected) << stored;
    EXPECT_EQ(got.m_arrDicts, state.m_arrDicts) << stored;
  }
}

TEST(ConfigFileTest, NoRecordsGetsTheDefaults) {
  AppConfig state = SmallState();
  state.m_arrDicts.clear();
  state.m_nCurDict = 7;
  ScratchFolder dir;
  dir.Put(kConfigFileName, SerializeConfig(state));

  AppConfig got;
  ASSERT_TRUE(ReadConfig(Env::Default(), dir.path(), &got));
  AppConfig want = state;
  AppendDefaultRecords(&want);
  // The stored 7 becomes 3, the last of the four defaults, so clamping comes after the defaults
  // are added. Clamped against the empty list, the index could not have ended there.
  want.m_nCurDict = 3;
  EXPECT_EQ(got, want);
  EXPECT_EQ(dir.Get(kConfigFileName), SerializeConfig(state));
}

// Mending a damaged file twice (each time written back by a command that
// changes the configuration) keeps one record of each default name.
TEST(ConfigFileTest, MendingTwiceAddsEachDefaultOnce) {
  AppConfig state;
  AppendDefaultRecords(&state);
  state.m_arrDicts.emplace_back(u"Mine");
  ScratchFolder dir;
  std::string file = SerializeConfig(state);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The list has five records and the count says six, so each round reads as damage and mending
    // runs. Since the four default names are present, it adds nothing, and the same sum holds in
    // the second round.
    file.replace(0, 4, I32(static_cast<int32_t>(state.m_arrDicts.size()) + 1));
    dir.Put(kConfigFileName, file);
    AppConfig got;
    ASSERT_TRUE(ReadConfig(Env::Default(), dir.path(), &got));
    std::vector<std::u16string> names;
    for (const CDictInfo& d : got.m_arrDicts) names.push_back(d.m_strName);
    EXPECT_EQ(names,
              (std::vector<std::u16string>{u"EngRus", u"RusEng", u"EngArm", u"ArmEng", u"Mine"}));
    ASSERT_TRUE(WriteConfig(Env::Default(), dir.path(), got));
    file = dir.Get(kConfigFileName);
  }
}

// Whatever follows the last record is no field: the file reads as complete
// and stays as it is.
TEST(ConfigFileTest, BytesAfterTheLastRecordAreIgnored) {
  const AppConfig state = SmallState();
  // The tails are a single byte, a long run of 0xFF and four bytes that would be a negative count
  // or length if they were read. Peeking returns true as well, so none of them counts as damage.
  for (const std::string& tail : {std::string("x"), std::string(5000, '\xFF'), I32(-1)}) {
    ScratchFolder dir;
    const std::string file = SerializeConfig(state) + tail;
    dir.Put(kConfigFileName, file);
    AppConfig read, peeked;
    ASSERT_TRUE(ReadConfig(Env::Default(), dir.path(), &read));
    EXPECT_EQ(read, state) << tail.size();
    EXPECT_TRUE(PeekConfig(Env::Default(), dir.path(), &peeked));
    EXPECT_EQ(dir.Get(kConfigFileName), file);
  }
}

// LoadConfig is the read of the commands that only read: whatever the file
// is, the defaults it lacks are in memory and nothing is written or made.
TEST(ConfigFileTest, LoadWritesNothing) {
  const std::string full = SerializeConfig(SmallState());
  const struct Case {
    const char* what;
    std::optional<std::string> file;  // nullopt: no file
    ConfigLoad load;
    size_t records;
  } cases[] = {
      {"no file", std::nullopt, ConfigLoad::kMissing, 4},
      {"empty", "", ConfigLoad::kDamaged, 4},
      {"ends after field 2", full.substr(0, 8), ConfigLoad::kDamaged, 4},
      // "GerEng" and "" are kept; "EngRus" is cut short, so all four follow.
      {"last record cut", full.substr(0, full.size() - 1), ConfigLoad::kDamaged, 6},
      {"complete", full, ConfigLoad::kRead, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    // An empty optional leaves the folder without a file, while an empty string makes a file of no
    // bytes. The first loads as missing and the second as damaged, though both end with the four
    // defaults.
    if (c.file) dir.Put(kConfigFileName, *c.file);
    AppConfig cfg;
    EXPECT_EQ(LoadConfig(Env::Default(), dir.path(), &cfg), c.load);
    EXPECT_EQ(cfg.m_arrDicts.size(), c.records);
    // Whatever the file was, the index points into the list, so CurrentDict can be called after
    // loading without throwing.
    EXPECT_GE(cfg.m_nCurDict, 0);
    EXPECT_LT(static_cast<size_t>(cfg.m_nCurDict), cfg.m_arrDicts.size());
    // The folder is listed as a whole, so a leftover part or any other new file would be noticed,
    // not just a changed configuration.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      names.push_back(e.path().filename().string());
    EXPECT_EQ(names,
              c.file ? std::vector<std::string>{kConfigFileName} : std::vector<std::string>{});
    if (c.file) {
      EXPECT_EQ(dir.Get(kConfigFileName), *c.file);
    }
  }
  // A folder that does not exist stays so.
  ScratchFolder dir;
  AppConfig cfg;
  EXPECT_EQ(LoadConfig(Env::Default(), dir.path() + "missing/", &cfg), ConfigLoad::kMissing);
  EXPECT_EQ(cfg.m_arrDicts, DefaultRecords());
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "missing"));
}

// ---------------------------------------------------------------- writing

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted to make lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// A stop at any call of a write, followed by the loss of whatever had not
// reached the disk, leaves the old file or the new one, byte for byte.
TEST(ConfigWriteTest, AStopAnywhereLeavesTheOldFileOrTheNew) {
  const AppConfig old_state = LargeState();
  AppConfig new_state = SmallState();
  new_state.m_arrDicts.emplace_back(u"Added");
  const std::string old_bytes = SerializeConfig(old_state);
  const std::string new_bytes = SerializeConfig(new_state);
  int stops = 0, news = 0;
  for (test::Call kind : test::kAllCalls) {
    // Each kind of call is stopped at its first, second and third use. A write that makes fewer
    // calls of that kind finishes normally, and that round is left out of the count.
    for (int k = 1; k <= 3; ++k) {
      SCOPED_TRACE(std::string(test::CallName(kind)) + " " + std::to_string(k));
      ScratchFolder dir;
      // The old file is written through the real environment, so it is already in place and
      // dropping unsynced data cannot take it away.
      ASSERT_TRUE(WriteConfig(Env::Default(), dir.path(), old_state));
      test::FaultEnv env;
      env.set_tear(test::FaultEnv::Tear::kHalf);
      env.CrashAt(kind, k);
      bool stopped = false;
      try {
        SaveConfig(&env, dir.path(), new_state);
      } catch (const test::SimulatedCrash&) {
        stopped = true;
      }
      if (!stopped) continue;
      ++stops;
      // The loss is applied after the stop and before the file is looked at. A rename made before
      // the new bytes were synced would show here as a file that is neither old nor new.
      env.DropUnsyncedData();
      const std::string after = dir.Get(kConfigFileName);
      // The comparison is made inside EXPECT_TRUE so that a failure prints the size and not more
      // than 140000 bytes of contents.
      EXPECT_TRUE(after == old_bytes || after == new_bytes) << after.size() << " bytes";
      news += after == new_bytes;
      // What the stop left beside it goes with the next write.
      ASSERT_TRUE(WriteConfig(Env::Default(), dir.path(), new_state));
      EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{kConfigFileName});
    }
  }
  EXPECT_GE(stops, 4);  // the open, the write, the sync and the rename
  EXPECT_GE(news, 1);   // a stop after the rename keeps the new file
}

// A write that fails at any call (or is cut short by it) says so and leaves
// the old file whole, with no part beside it.
TEST(ConfigWriteTest, AFailedWriteKeepsTheOldFile) {
  const std::string old_bytes = SerializeConfig(LargeState());
  // One failure is placed at each step of the write in turn. Unlike a stop, a failure returns to
  // the writer, which has to remove its own part; no later write is there to do it before the
  // folder is listed.
  for (test::Call kind :
       {test::Call::kOpen, test::Call::kWrite, test::Call::kSync, test::Call::kRename}) {
    SCOPED_TRACE(test::CallName(kind));
    ScratchFolder dir;
    dir.Put(kConfigFileName, old_bytes);
    test::FaultEnv env;
    env.set_tear(test::FaultEnv::Tear::kAllButOne);
    env.FailCall(kind, 1);
    const Status st = SaveConfig(&env, dir.path(), SmallState());
    EXPECT_FALSE(st.ok());
    EXPECT_NE(st.message().find(kConfigFileName), std::string::npos) << st.message();
    EXPECT_EQ(dir.Get(kConfigFileName), old_bytes);
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{kConfigFileName});
  }
}

// Every write to the part goes to a full disk: the system's own words come
// back, and the old file stays.
class FullDiskEnv : public EnvWrapper {
 public:
  FullDiskEnv() : EnvWrapper(Env::Default()) {}
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    // Opening the part for creation is the one case that is redirected; other opens go through
    // unchanged. The part is made first, so there is a real file to clean up, and then the handle
    // is exchanged for /dev/full, where each write fails with ENOSPC.
    if (mode != OpenMode::kCreateFresh) return target()->Open(path, mode, file);
    Status s = target()->Open(path, mode, file);  // the part exists, as on a real disk
    if (!s.ok()) return s;
    return target()->Open("/dev/full", OpenMode::kWriteExisting, file);
  }
};

TEST(ConfigWriteTest, AFullDiskSaysWhyAndKeepsTheOldFile) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ScratchFolder dir;
  const std::string old_bytes = SerializeConfig(LargeState());
  dir.Put(kConfigFileName, old_bytes);
  FullDiskEnv env;
  const Status st = SaveConfig(&env, dir.path(), SmallState());
  EXPECT_FALSE(st.ok());
  // The reason is the system's text for the error number, so it has to travel from the failed
  // write up to the caller without being replaced by a general message.
  EXPECT_EQ(st.reason(), std::strerror(ENOSPC));
  EXPECT_EQ(dir.Get(kConfigFileName), old_bytes);
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{kConfigFileName});
}

// A link in the file's place, or in its part's, is replaced, never written
// through; what it led to stays as it was, or missing.
TEST(ConfigWriteTest, LinksAreReplacedNotFollowed) {
  for (const std::string& name :
       {std::string(kConfigFileName), std::string(kConfigFileName) + ".part"}) {
    for (const bool dangling : {false, true}) {
      SCOPED_TRACE(name + (dangling ? " dangling" : " to a file"));
      ScratchFolder dir, outside;
      const std::string victim = outside.path() + "victim";
      if (!dangling) outside.Put("victim", "precious");
      std::filesystem::create_symlink(victim, dir.path() + name);
      ASSERT_TRUE(SaveConfig(Env::Default(), dir.path(), SmallState()).ok());
      // Reading follows links, so equal bytes alone would not show that the link is gone. The next
      // check looks at the entry itself.
      EXPECT_EQ(dir.Get(kConfigFileName), SerializeConfig(SmallState()));
      EXPECT_FALSE(std::filesystem::is_symlink(dir.config()));
      EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{kConfigFileName});
      if (dangling)
        EXPECT_FALSE(std::filesystem::exists(victim));
      else
        EXPECT_EQ(outside.Get("victim"), "precious");
    }
  }
}

// ---------------------------------------------------------------- data folder

// Sets (or, with nullopt, unsets) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied at once, because a later setenv or unsetenv may invalidate the
    // pointer that getenv returned. An unset variable leaves old_ empty, and the destructor then
    // unsets it again instead of setting it to an empty text.
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DataFolderTest, Precedence) {
  ScratchFolder scratch;
  const std::string prog = scratch.path() + "prog";
  const std::string missing = scratch.path() + "missing";
  // Neither of the two levels exists, so making the data folder later has to create its parents as
  // well.
  const std::string xdg = scratch.path() + "xdg/deep";
  std::filesystem::create_directories(prog);

  struct Case {
    const char* name;
    std::string cli;
    std::optional<std::string> lexara_env;
    std::string program_dir;
    std::string expected;
  };
  // The order is the command line, then a non-empty LEXARA_DATA_DIR, then a writable program
  // folder that is no system one, then "lexara" under XDG_DATA_HOME. The result ends in exactly
  // one slash, whether or not the input had one, because file names are appended to it directly.
  const Case cases[] = {
      {"cli beats env", "/opt/cli", "/opt/env", prog, "/opt/cli/"},
      {"cli slash kept single", "/opt/cli/", "/opt/env", prog, "/opt/cli/"},
      {"env beats program", "", "/opt/env", prog, "/opt/env/"},
      {"empty env ignored", "", "", prog, prog + "/"},
      {"unset env", "", std::nullopt, prog + "/", prog + "/"},
      {"program not writable", "", std::nullopt, missing, xdg + "/lexara/"},
      {"no program folder", "", std::nullopt, "", xdg + "/lexara/"},
      // An installed program's folder is never the data folder, not even
      // for root, who may write there.
      {"installed in /usr/bin", "", std::nullopt, "/usr/bin/", xdg + "/lexara/"},
      {"installed in /usr/local/bin", "", std::nullopt, "/usr/local/bin", xdg + "/lexara/"},
      {"installed in /bin", "", std::nullopt, "/bin/", xdg + "/lexara/"},
  };
  ScopedEnv xdg_env("XDG_DATA_HOME", xdg);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv lexara_env("LEXARA_DATA_DIR", c.lexara_env);
    EXPECT_EQ(ResolveDataFolder(c.cli, c.program_dir), c.expected);
  }
  // Choosing makes nothing: a program that only reads leaves no trace.
  EXPECT_FALSE(std::filesystem::exists(xdg + "/lexara"));
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_TRUE(MakeDataFolder(xdg + "/lexara/"));
  EXPECT_TRUE(std::filesystem::is_directory(xdg + "/lexara"));
}

TEST(DataFolderTest, HomeWhenXdgUnsetOrRelative) {
  ScratchFolder scratch;
  ScopedEnv home("HOME", scratch.path() + "home");
  ScopedEnv lexara_env("LEXARA_DATA_DIR", std::nullopt);
  const std::string expected = scratch.path() + "home/.local/share/lexara/";
  // Unset, empty and relative values are treated alike: each is passed over in favour of
  // .local/share under HOME. A relative path would make the folder depend on where the program was
  // started.
  for (const std::optional<std::string>& xdg :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("relative/data")}) {
    ScopedEnv xdg_env("XDG_DATA_HOME", xdg);
    EXPECT_EQ(ResolveDataFolder("", scratch.path() + "missing"), expected);
  }
  EXPECT_FALSE(std::filesystem::exists(scratch.path() + "home"));
  EXPECT_TRUE(MakeDataFolder(expected));
  EXPECT_TRUE(std::filesystem::is_directory(expected));
}

TEST(DataFolderTest, ProgramDirHoldsTheTestProgram) {
  const std::string dir = ProgramDir();
  // This is asserted because calling back() on an empty string is undefined.
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_TRUE(std::filesystem::exists(dir + program_invocation_short_name));
}

// ---------------------------------------------------------------- lock

// Whether a fresh process can take the lock in folder: a writer's, or with
// `reader` a reader's.
bool ChildCanAcquire(const std::string& folder, bool reader = false) {
  // A separate process is used because the lock is meant to keep out other running programs. The
  // child builds its own lock object and answers through its exit code, 0 for taken and 1 for
  // refused.
  const pid_t pid = fork();
  if (pid == 0) {
    InstanceLock lock;
    // _exit ends the child here. If it returned, it would run the rest of the test as a second
    // copy and remove the scratch folder under the parent.
    _exit((reader ? lock.AcquireForReading(folder) : lock.Acquire(folder)) ? 0 : 1);
  }
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  // A child ended by a signal has no exit code to interpret, so it counts as a refusal in addition
  // to the failure recorded above.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(InstanceLockTest, OneHolderAtATime) {
  ScratchFolder dir;
  {
    InstanceLock lock;
    ASSERT_TRUE(lock.Acquire(dir.path()));
    EXPECT_TRUE(std::filesystem::exists(dir.path() + kInstanceLockFileName));
    EXPECT_FALSE(ChildCanAcquire(dir.path()));
    lock.Release();
    EXPECT_TRUE(ChildCanAcquire(dir.path()));

    // The same object can take the lock again after releasing it. This time it is left held, so
    // that the end of the block has to give it up.
    ASSERT_TRUE(lock.Acquire(dir.path()));
    EXPECT_FALSE(ChildCanAcquire(dir.path()));
  }
  EXPECT_TRUE(ChildCanAcquire(dir.path()));  // released by destruction
}

// Readers share the folder; a writer keeps readers out and is kept out by
// any of them.
TEST(InstanceLockTest, ReadersShareWritersExclude) {
  ScratchFolder dir;
  InstanceLock reader;
  ASSERT_TRUE(reader.AcquireForReading(dir.path()));  // no lock file: nothing made
  EXPECT_FALSE(std::filesystem::exists(dir.path() + kInstanceLockFileName));
  {
    InstanceLock writer;
    // The reader got true without a lock file and so has nothing locked, which is why a writer can
    // still get in here.
    ASSERT_TRUE(writer.Acquire(dir.path()));
    EXPECT_FALSE(ChildCanAcquire(dir.path(), true));
  }
  // The writer has made the lock file, so the reader now has something to lock, and held() becomes
  // true. From here on it keeps writers out.
  ASSERT_TRUE(reader.AcquireForReading(dir.path()));
  ASSERT_TRUE(reader.held());
  EXPECT_TRUE(ChildCanAcquire(dir.path(), true));
  EXPECT_FALSE(ChildCanAcquire(dir.path()));
  InstanceLock writer;
  EXPECT_FALSE(writer.Acquire(dir.path()));
  // A second object in the same process is refused as well, and at once: EWOULDBLOCK means the
  // call does not wait for the holder to finish.
  EXPECT_EQ(writer.error(), EWOULDBLOCK);
  reader.Release();
  EXPECT_TRUE(writer.Acquire(dir.path()));
}

// A link in the lock file's place is refused by both kinds of holder, and
// what it leads to is neither made nor locked.
TEST(InstanceLockTest, ALinkIsNotFollowed) {
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling" : "to a file");
    ScratchFolder dir, outside;
    const std::string victim = outside.path() + "victim";
    if (!dangling) outside.Put("victim", "precious");
    std::filesystem::create_symlink(victim, dir.path() + kInstanceLockFileName);
    InstanceLock lock;
    EXPECT_FALSE(lock.Acquire(dir.path()));
    // ELOOP is what opening without following links gives when the last part of the path is a
    // link. It comes back in the dangling case too, so the answer does not depend on whether the
    // target exists.
    EXPECT_EQ(lock.error(), ELOOP);
    EXPECT_FALSE(lock.AcquireForReading(dir.path()));
    EXPECT_EQ(lock.error(), ELOOP);
    if (dangling)
      EXPECT_FALSE(std::filesystem::exists(victim));
    else
      EXPECT_EQ(outside.Get("victim"), "precious");
  }
}

TEST(InstanceLockTest, MissingFolderFails) {
  ScratchFolder dir;
  InstanceLock lock;
  // Taking the lock makes the lock file but not the folder around it, so the data folder must
  // exist before a writer asks for the lock.
  EXPECT_FALSE(lock.Acquire(dir.path() + "missing/"));
  EXPECT_FALSE(lock.held());
}

}  // namespace
}  // namespace lexara
