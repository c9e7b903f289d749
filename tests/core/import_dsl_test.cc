// DSL import: the markup of the bodies as entry markup (every tag with the
// exact HTML it makes), the headwords with their unsorted parts and escapes,
// the encodings (UTF-8, UTF-16LE with and without a byte-order mark, CR LF)
// and the compressed forms, the headers, the annotation and abbreviation
// files beside the source, and broken sources with what each gives.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/text.h"
#include "config/dict_info.h"
#include "formats/dsl.h"
#include "formats/import.h"
#include "gzip_util.h"
#include "test_util.h"
#include "wordbase/paths.h"

namespace lexara {
namespace {

using test::Gzip;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

const std::string kFixtures = std::string(LEXARA_SOURCE_DIR) + "/tests/core/fixtures/dsl/";

// --- helpers ---------------------------------------------------------------

std::u16string Body(std::string_view dsl, const DslAbbreviations& abbreviations = {},
                    std::u16string_view headword = u"cat") {
  std::u16string out;
  AppendDslBodyAsHtml(U16(dsl), headword, abbreviations, &out);
  return out;
}

// UTF-8 text as UTF-16LE bytes, its line feeds as CR LF when asked.
std::string Utf16Le(std::string_view utf8, bool crlf, bool mark) {
  std::u16string units = U16(utf8);
  std::string out = mark ? "\xFF\xFE" : "";
  for (char16_t c : units) {
    if (c == u'\n' && crlf) out += std::string("\r\0", 2);
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

struct DataFolder {
  DataFolder() { EXPECT_TRUE(CreateDefaultConfig(Env::Default(), dir.path(), &cfg)); }
  ScratchDir dir;
  AppConfig cfg;
};

struct Imported {
  Status status;
  ImportCounts counts;
  // key@text lines of NAME.DIC.
  std::vector<std::u16string> lines;
  const CDictInfo* record = nullptr;
};

Imported Import(DataFolder& data, const std::string& source, CaseMode cases = CaseMode::kAuto) {
  Imported r;
  test::RecordingPrompts prompts;
  r.status = ImportDictionary(Env::Default(), data.dir.path(), &data.cfg, SourceFormat::kDsl,
                              source, u"Dsl", cases, NullProgress(), &prompts, &r.counts);
  if (!r.status.ok()) return r;
  const std::string bytes = ReadFile(data.dir.File("Dsl.DIC"));
  std::u16string text(bytes.size() / 2, u'\0');
  for (size_t k = 0; k < text.size(); ++k)
    text[k] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                    static_cast<unsigned char>(bytes[2 * k + 1]) << 8);
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find(u"\r\n", start);
    r.lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  for (const CDictInfo& d : data.cfg.m_arrDicts)
    if (d.m_strName == u"Dsl") r.record = &d;
  return r;
}

// The import of one DSL text written as the file NAME in a folder of its own.
Imported ImportText(const std::string& bytes, const std::string& name = "t.dsl",
                    CaseMode cases = CaseMode::kAuto) {
  ScratchDir src;
  WriteFile(src.File(name), bytes);
  DataFolder data;
  Imported r = Import(data, src.File(name), cases);
  r.record = nullptr;  // it lives in data, which goes
  return r;
}

// --- the markup of a body --------------------------------------------------

TEST(DslBody, EveryTagMakesItsHtml) {
  const DslAbbreviations abbreviations = {{u"n", u"noun"}, {u"amer.", u"\"American\" & more"}};
  struct Case {
    const char* dsl;
    const char* html;
  } const cases[] = {
      // Text styles.
      {"[b]b[/b] [i]i[/i] [u]u[/u] x[sup]2[/sup] H[sub]2[/sub]O",
       "<b>b</b> <i>i</i> <u>u</u> x<sup>2</sup> H<sub>2</sub>O"},
      // Colours: a name, #rgb, #rrggbb, none (green), and one that is no
      // colour, which gives a plain span.
      {"[c red]r[/c][c #0A0]g[/c][c #0000FF]b[/c][c]d[/c][c red;x:url(y)]z[/c]",
       "<span style=\"color:red\">r</span><span style=\"color:#0a0\">g</span>"
       "<span style=\"color:#0000ff\">b</span><span style=\"color:green\">d</span>"
       "<span>z</span>"},
      // Labels: with their abbreviation's meaning as the title, or without.
      {"[p]n[/p] [p]amer.[/p] [p]adj[/p]",
       "<abbr class=\"dsl-p\" title=\"noun\" style=\"color:green;font-style:italic\">n</abbr> "
       "<abbr class=\"dsl-p\" title=\"&quot;American&quot; &amp; more\" "
       "style=\"color:green;font-style:italic\">amer.</abbr> "
       "<span class=\"dsl-p\" style=\"color:green;font-style:italic\">adj</span>"},
      // Indents: [m] and [m0] flush, [mN] N em; blocks need no <br>.
      {"[m]a[/m]\n[m1]b[/m]\n\t[m9]c[/m]",
       "<div class=\"dsl-m0\">a</div><div class=\"dsl-m1\" style=\"margin-left:1em\">b</div>"
       "<div class=\"dsl-m9\" style=\"margin-left:9em\">c</div>"},
      // The zones of an article, as classes (examples and comments coloured).
      {"[trn]t[/trn] [ex]e[/ex] [com]c[/com] [!trs]s[/!trs] [lang id=1033]l[/lang]",
       "<span class=\"dsl-trn\">t</span> <span class=\"dsl-ex\" style=\"color:#505050\">e</span> "
       "<span class=\"dsl-com\" style=\"color:#808080\">c</span> <span class=\"dsl-trs\">s</span> "
       "<span class=\"dsl-lang\">l</span>"},
      // Links that look the word up, their markup and tilde read as text.
      {"[ref]big [i]dog[/i][/ref], <<~s>>, [ref]100%#1[/ref]",
       "<a href=\"#big dog\">big dog</a>, <a href=\"#cats\">cats</a>, "
       "<a href=\"#100%25%231\">100%#1</a>"},
      // Media as a name only; a page address as text, never a link.
      {"[s]cat.wav[/s] [s]pic <x>.jpg[/s] [url]http://example.invalid/[/url]",
       "<span class=\"dsl-s\" style=\"color:#808080\">cat.wav</span> "
       "<span class=\"dsl-s\" style=\"color:#808080\">pic &lt;x&gt;.jpg</span> "
       "http://example.invalid/"},
      // Comments go, across lines too; a lone brace stays.
      {"a{{one}}b {{two\n\tlines}}c {x}", "ab c {x}"},
      // Escapes, tilde, the characters HTML gives a meaning.
      {"\\[b\\] \\~ ~ \\\\ a & b < c > \"d\"", "[b] ~ cat \\ a &amp; b &lt; c &gt; &quot;d&quot;"},
      // Lines: indentation dropped, a <br> between lines of text, blanks at
      // the ends of a line dropped, empty lines dropped.
      {"\tone  \n\n  two\r\n\t[b]three[/b]\t", "one<br>two<br><b>three</b>"},
      // Overlapping tags are closed and opened again; a closing tag that
      // closes nothing goes.
      {"[b]a[i]b[/b]c[/i][/u]", "<b>a<i>b</i></b><i>c</i>"},
      // An indent holds the styles open across it.
      {"[b]a[m1]b[/m]c[/b]",
       "<b>a</b><div class=\"dsl-m1\" style=\"margin-left:1em\"><b>b</b></div><b>c</b>"},
      // A new indent ends the one before it.
      {"[m1]a[m2]b[/m]",
       "<div class=\"dsl-m1\" style=\"margin-left:1em\">a</div>"
       "<div class=\"dsl-m2\" style=\"margin-left:2em\">b</div>"},
      // Unknown tags go, their text stays.
      {"[t]tə[/t] [*]more[/*] [']a[/']", "tə more a"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16ToUtf8(Body(c.dsl, abbreviations)), c.html) << c.dsl;
}

TEST(DslBody, BrokenMarkupStaysCheckedHtml) {
  struct Case {
    const char* dsl;
    const char* html;
  } const cases[] = {
      // A tag never closed is closed at the end of the article.
      {"[b]bold [c blue]blue", "<b>bold <span style=\"color:blue\">blue</span></b>"},
      {"[m1]a\n\tb", "<div class=\"dsl-m1\" style=\"margin-left:1em\">a<br>b</div>"},
      // A bracket that makes no tag on its line is text.
      {"[b bold\n\tx]", "[b bold<br>x]"},
      // A link or a media name never closed: the tag goes, the text stays.
      {"[ref]dog and more", "dog and more"},
      {"[s]cat.wav", "cat.wav"},
      {"<<dog", "&lt;&lt;dog"},
      {"<<>> x", "x"},
      // A comment never closed is text.
      {"a {{b", "a {{b"},
      // A backslash at the end of a line.
      {"a\\\n\tb", "a\\<br>b"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16ToUtf8(Body(c.dsl)), c.html) << c.dsl;
  // A control character of the headword that ~ repeats is a blank: an
  // entry holds no line break.
  EXPECT_EQ(Body("~ <<~>>", {},
                 u"a\rb\x01"
                 u"c"),
            u"a b c <a href=\"#a b c\">a b c</a>");
}

// Tags that stay open are written again at every block and overlapping
// close; at most 16 are open at once, so the output grows with the body,
// and what it opens it closes.
TEST(DslBody, TagsLeftOpenCostOutputInProportion) {
  for (const std::string unit : {"[m1][b]", "[m1][c red][sup][sub][u]", "[b][/i][i]"}) {
    SCOPED_TRACE(unit);
    std::string body;
    for (int k = 0; k < 500; ++k) body += unit;
    const std::u16string once = Body(body);
    const std::u16string twice = Body(body + body);
    EXPECT_LT(twice.size(), 2 * once.size() + 2 * 1024);
    EXPECT_LT(once.size(), 40 * body.size());
    for (const std::u16string tag : {u"b", u"sup", u"div", u"span"}) {
      size_t opened = 0, closed = 0;
      for (size_t at = twice.find(u"<" + tag); at != std::u16string::npos;
           at = twice.find(u"<" + tag, at + 1))
        opened += twice[at + 1 + tag.size()] == u'>' || twice[at + 1 + tag.size()] == u' ';
      for (size_t at = twice.find(u"</" + tag + u">"); at != std::u16string::npos;
           at = twice.find(u"</" + tag + u">", at + 1))
        ++closed;
      EXPECT_EQ(opened, closed) << Utf16ToUtf8(tag);
    }
  }
  // Beyond the sixteen, a tag goes with its closing tag, and its text stays.
  std::string deep;
  for (int k = 0; k < 20; ++k) deep += "[i]";
  deep += "x";
  for (int k = 0; k < 20; ++k) deep += "[/i]";
  std::u16string expected;
  for (int k = 0; k < 16; ++k) expected += u"<i>";
  expected += u"x";
  for (int k = 0; k < 16; ++k) expected += u"</i>";
  EXPECT_EQ(Body(deep + " y"), expected + u" y");
}

TEST(DslHeadwordLine, UnsortedPartsEscapesAndComments) {
  struct Case {
    const char* line;
    const char* sorted;
    const char* shown;
  } const cases[] = {
      {"cat", "cat", "cat"},
      {"{the }cat", "cat", "the cat"},
      {"go{es}", "go", "goes"},
      {"a\\{b\\}c", "a{b}c", "a{b}c"},
      {"x\\\\y \\[z\\]", "x\\y [z]", "x\\y [z]"},
      {"  dog {{a comment}} ", "dog", "dog"},
      {"{only unsorted}", "", "only unsorted"},
      {"open{ended", "open", "openended"},
      {"(to) go", "(to) go", "(to) go"},
  };
  for (const Case& c : cases) {
    const DslHeadword h = ParseDslHeadword(U16(c.line));
    EXPECT_EQ(Utf16ToUtf8(h.sorted), c.sorted) << c.line;
    EXPECT_EQ(Utf16ToUtf8(h.shown), c.shown) << c.line;
  }
}

TEST(DslLanguageTable, NamesCodesAndAlphabets) {
  EXPECT_EQ(LookUpDslLanguage(u"English").code, "en");
  EXPECT_EQ(LookUpDslLanguage(u"GermanNewSpelling").code, "de");
  EXPECT_EQ(LookUpDslLanguage(u"GermanNewSpelling").alphabet, u"äöü");
  EXPECT_EQ(LookUpDslLanguage(u"SpanishModernSort").code, "es");
  EXPECT_EQ(LookUpDslLanguage(u"ru").alphabet.size(), 33u);
  EXPECT_EQ(LookUpDslLanguage(u"Klingon").code, "");
  EXPECT_EQ(LookUpDslLanguage(u"").code, "");
}

// --- whole sources ---------------------------------------------------------

const std::vector<std::u16string> kSampleLines = {
    u"cat@<b>cat</b> <div class=\"dsl-m1\" style=\"margin-left:1em\"><b>1.</b> <abbr "
    u"class=\"dsl-p\" title=\"noun\" style=\"color:green;font-style:italic\">n</abbr> <span "
    u"class=\"dsl-trn\">кошка</span></div><div class=\"dsl-m2\" style=\"margin-left:2em\"><span "
    u"class=\"dsl-ex\" style=\"color:#505050\"><span class=\"dsl-lang\">a cat and a dog</span> — "
    u"кошка и собака</span></div><div class=\"dsl-m2\" style=\"margin-left:2em\"><span "
    u"class=\"dsl-com\" style=\"color:#808080\">see also</span> <a href=\"#kitten\">kitten</a>, "
    u"<a href=\"#dog\">dog</a></div>",
    u"cats@<b>the cat{s}</b> <div class=\"dsl-m1\" style=\"margin-left:1em\"><b>1.</b> <abbr "
    u"class=\"dsl-p\" title=\"noun\" style=\"color:green;font-style:italic\">n</abbr> <span "
    u"class=\"dsl-trn\">кошка</span></div><div class=\"dsl-m2\" style=\"margin-left:2em\"><span "
    u"class=\"dsl-ex\" style=\"color:#505050\"><span class=\"dsl-lang\">a cat and a dog</span> — "
    u"кошка и собака</span></div><div class=\"dsl-m2\" style=\"margin-left:2em\"><span "
    u"class=\"dsl-com\" style=\"color:#808080\">see also</span> <a href=\"#kitten\">kitten</a>, "
    u"<a href=\"#dog\">dog</a></div>",
    u"kitten@<b>kitten</b> <i>котёнок</i> <span class=\"dsl-s\" "
    u"style=\"color:#808080\">kitten.wav</span><br><span style=\"color:red\">красный</span> <span "
    u"style=\"color:green\">зелёный</span> x<sup>2</sup> H<sub>2</sub>O <u>u</u> <span "
    u"class=\"dsl-trs\">t</span>",
};

TEST(ImportDsl, FixtureWithItsAnnotationAndAbbreviations) {
  DataFolder data;
  const Imported r = Import(data, kFixtures + "sample.dsl");
  ASSERT_TRUE(r.status.ok()) << r.status.message();
  EXPECT_EQ(r.lines, kSampleLines);
  EXPECT_EQ(r.counts.articles, 3u);
  EXPECT_EQ(r.counts.entries, 3u);
  EXPECT_EQ(r.counts.language, "en");
  ASSERT_NE(r.record, nullptr);
  EXPECT_EQ(r.record->m_strInfo,
            u"Sample English-Russian\nA small sample dictionary.\nSecond line.");
}

// The fixture's text in every form it may be stored in: the same entries.
TEST(ImportDsl, EncodingsAndCompressionsGiveTheSameEntries) {
  const std::string utf8 = ReadFile(kFixtures + "sample.dsl");
  const std::string abbr = ReadFile(kFixtures + "sample_abrv.dsl");
  struct Form {
    const char* what;
    std::string bytes;
    const char* name;
  } const forms[] = {
      {"UTF-8 with a byte-order mark and CR LF", "\xEF\xBB\xBF" + Utf16ToUtf8(U16(utf8)), "s.dsl"},
      {"UTF-16LE with a byte-order mark and CR LF", Utf16Le(utf8, true, true), "s.dsl"},
      {"UTF-16LE without a mark, LF", Utf16Le(utf8, false, false), "s.dsl"},
      {"gzip", Gzip(Utf16Le(utf8, true, true)), "s.dsl.dz"},
  };
  for (const Form& f : forms) {
    ScratchDir src;
    WriteFile(src.File(f.name), f.bytes);
    WriteFile(src.File("s_abrv.dsl"), Utf16Le(abbr, true, true));
    WriteFile(src.File("s.ann"), "A small sample dictionary.\r\nSecond line.\r\n");
    DataFolder data;
    const Imported r = Import(data, src.File(f.name));
    ASSERT_TRUE(r.status.ok()) << f.what << ": " << r.status.message();
    EXPECT_EQ(r.lines, kSampleLines) << f.what;
    ASSERT_NE(r.record, nullptr);
    EXPECT_EQ(r.record->m_strInfo,
              u"Sample English-Russian\nA small sample dictionary.\nSecond line.")
        << f.what;
  }
}

// Without a byte-order mark, the zero bytes tell UTF-16 from UTF-8, even
// when the first character is no ASCII one.
TEST(ImportDsl, Utf16WithoutAMarkIsToldByItsZeroBytes) {
  const Imported le = ImportText(Utf16Le("кот\n\tcat\n", false, false));
  ASSERT_TRUE(le.status.ok()) << le.status.message();
  EXPECT_EQ(le.lines, std::vector<std::u16string>{u"кот@<b>кот</b> cat"});
  std::string be = Utf16Le("кот\n\tcat\n", false, false);
  for (size_t k = 0; k + 1 < be.size(); k += 2) std::swap(be[k], be[k + 1]);
  const Imported refused = ImportText(be);
  EXPECT_NE(refused.status.message().find(
                "byte 0: UTF-16 big-endian, which is not read (UTF-16LE and UTF-8 are)"),
            std::string::npos)
      << refused.status.message();
}

TEST(ImportDsl, DictzippedAsDictzipWritesIt) {
  ASSERT_EQ(std::system("command -v dictzip >/dev/null 2>&1"), 0) << "dictzip is not installed";
  ScratchDir src;
  // Long enough for several chunks of dictzip's 58 KiB.
  std::string text = "#NAME \"Zipped\"\n\n";
  // The headwords a .. zzz: letters, since digits do not count in a key.
  const auto word = [](int k) {
    std::string w;
    for (++k; k > 0; k = (k - 1) / 26) w.insert(w.begin(), static_cast<char>('a' + (k - 1) % 26));
    return w;
  };
  for (int k = 0; k < 18278; ++k) text += word(k) + "\n\t[b]" + std::to_string(k) + "[/b] слово\n";
  WriteFile(src.File("z.dsl"), Utf16Le(text, true, true));
  ASSERT_EQ(std::system(("dictzip " + src.File("z.dsl")).c_str()), 0);
  DataFolder data;
  const Imported r = Import(data, src.File("z.dsl.dz"));
  ASSERT_TRUE(r.status.ok()) << r.status.message();
  ASSERT_EQ(r.lines.size(), 18278u);
  EXPECT_EQ(r.lines.front(), u"a@<b>a</b> <b>0</b> слово");
  EXPECT_EQ(r.lines[1], u"aa@<b>aa</b> <b>26</b> слово");
  EXPECT_EQ(r.lines.back(), u"zzz@<b>zzz</b> <b>18277</b> слово");
  EXPECT_EQ(r.record->m_strInfo, u"Zipped");
}

TEST(ImportDsl, SeveralHeadwordsShareOneBody) {
  const Imported r = ImportText("dog\nhound\n{the }dog\n\tпёс\ncat\n\tкот\nend1\nend2\n");
  ASSERT_TRUE(r.status.ok()) << r.status.message();
  // "the dog" folds to dog: a merge, whose text the entry has already.
  EXPECT_EQ(r.lines, (std::vector<std::u16string>{
                         u"cat@<b>cat</b> кот",
                         u"dog@<b>dog</b> пёс",
                         u"end@<b>end1</b>",
                         u"hound@<b>hound</b> пёс",
                     }));
  EXPECT_EQ(r.counts.articles, 6u);
  EXPECT_EQ(r.counts.merges, 2u);  // the dog, end2
}

TEST(ImportDsl, IndexLanguageAddsItsAlphabetToTheCaseStrings) {
  ScratchDir src;
  WriteFile(src.File("ru.dsl"), "#INDEX_LANGUAGE \"Russian\"\n\nкот\n\tcat\n");
  for (CaseMode mode : {CaseMode::kAuto, CaseMode::kLatin}) {
    DataFolder data;
    const Imported r = Import(data, src.File("ru.dsl"), mode);
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.counts.language, "ru");
    const std::u16string& up = r.record->m_strUpCase;
    const std::u16string& lo = r.record->m_strLoCase;
    if (mode == CaseMode::kLatin) {
      EXPECT_EQ(up, kDefaultUpCase);
      continue;
    }
    // Every letter of the alphabet, not only those of "кот".
    EXPECT_EQ(up.size(), 26u + 33u);
    for (char16_t c : std::u16string_view(u"ЁЖЩЯ")) {
      const size_t at = up.find(c);
      ASSERT_NE(at, std::u16string::npos);
      EXPECT_EQ(lo[at], c == u'Ё' ? u'ё' : c + 0x20);
    }
  }
}

TEST(ImportDsl, BrokenSources) {
  struct Case {
    const char* what;
    std::string bytes;
    // The error after "PATH: ", or "" for an import that is done.
    std::string error;
    std::vector<std::u16string> lines;
    uint64_t skipped = 0;
  } const cases[] = {
      {"a body with no headword",
       "#NAME \"x\"\n\tbody\ncat\n\tкот\n",
       "byte 10: line 2: an article body with no headword before it",
       {}},
      {"a tag never closed",
       "cat\n\t[b]кот [i]кошка\n",
       "",
       {u"cat@<b>cat</b> <b>кот <i>кошка</i></b>"}},
      {"a headword of an unsorted part only",
       "{the}\n\tартикль\ncat\n\tкот\n",
       "",
       {u"cat@<b>cat</b> кот"},
       1},
      {"nothing but headers",
       "#NAME \"x\"\n#INDEX_LANGUAGE \"English\"\n",
       "holds no article whose headword has a letter",
       {}},
      {"UTF-8 that is not", "cat\n\tк\xD0\n", "byte 7: line 2: not UTF-8", {}},
      {"UTF-16 big-endian",
       std::string("\xFE\xFF\0c", 4),
       "byte 0: UTF-16 big-endian, which is not read (UTF-16LE and UTF-8 are)",
       {}},
  };
  for (const Case& c : cases) {
    ScratchDir src;
    const std::string path = src.File("b.dsl");
    WriteFile(path, c.bytes);
    DataFolder data;
    const Imported r = Import(data, path);
    if (!c.error.empty()) {
      EXPECT_EQ(r.status.message(), path + ": " + c.error) << c.what;
      EXPECT_FALSE(std::filesystem::exists(data.dir.File("Dsl.DIC"))) << c.what;
      continue;
    }
    ASSERT_TRUE(r.status.ok()) << c.what << ": " << r.status.message();
    EXPECT_EQ(r.lines, c.lines) << c.what;
    EXPECT_EQ(r.counts.skipped, c.skipped) << c.what;
  }
}

// A body whose entry would pass 64 MiB (a ~ for a long headword, many
// times) is refused at its first byte while it is being written: nothing
// of the import stays.
TEST(ImportDsl, AnEntryOver64MiBIsRefusedWhereItsBodyStarts) {
  const std::string headword(size_t{64} << 10, 'a');
  const std::string bytes = headword + "\n\t" + std::string(600, '~') + "\n";
  ScratchDir src;
  const std::string path = src.File("long.dsl");
  WriteFile(path, bytes);
  DataFolder data;
  const Imported r = Import(data, path);
  EXPECT_EQ(r.status.message(),
            path + ": byte " + std::to_string(headword.size() + 1) +
                ": an article whose entry would be longer than 64 MiB, the most written");
  for (const char* left : {"Dsl.DIC", "Dsl.DAT", kSaveFileName})
    EXPECT_FALSE(std::filesystem::exists(data.dir.File(left))) << left;
}

// lexara-cli: the command, its counts, and the index language reaching the
// Hunspell guess (Latin headwords alone would give en_US).
TEST(ImportDslCli, ImportsAndGuessesHunspellByTheIndexLanguage) {
  if (!std::filesystem::exists("/usr/share/hunspell/de_DE.aff"))
    GTEST_SKIP() << "hunspell-de-de is not installed";
  ScratchDir src, data;
  WriteFile(src.File("de.dsl"),
            Utf16Le("#NAME \"Deutsch\"\n#INDEX_LANGUAGE \"GermanNewSpelling\"\n\nHaus\n\thouse\n"
                    "Übung\n\texercise\n",
                    true, true));
  const auto run = [&](const std::string& args) {
    const std::string cmd = std::string("'") + LEXARA_CLI_PATH + "' --data-dir '" + data.path() +
                            "' " + args + " >'" + data.File("out.txt") + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    return std::pair{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadFile(data.File("out.txt"))};
  };
  ASSERT_EQ(run("config").first, 0);
  const auto [rc, out] = run("import dsl '" + src.File("de.dsl") + "' De");
  ASSERT_EQ(rc, 0) << out;
  EXPECT_EQ(out, "2 source articles, 2 entries written, 0 merges, 0 skipped without letters\n");
  const nlohmann::json settings = nlohmann::json::parse(ReadFile(data.File("Lexara.json")));
  EXPECT_EQ(settings["dictionaries"]["De"]["hunspell"], "de_DE");
  const auto [bad_rc, bad_out] = run("import dsI x y");
  EXPECT_EQ(bad_rc, 2);
  EXPECT_NE(bad_out.find("FORMAT is dictd, stardict, tab, xdxf or dsl, not dsI"), std::string::npos)
      << bad_out;
}

}  // namespace
}  // namespace lexara
