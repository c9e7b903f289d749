// What an import makes of real dictionaries beyond their words: StarDict's
// Pango markup and the plain text of the Mueller dictionary as entry markup,
// the case strings of the letters the headwords use, and the information
// text the source gives. On small fixtures written here, on real Mueller
// articles (fixtures/mueller7) and on the installed XMLittre.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "config/dict_info.h"
#include "formats/import.h"
#include "formats/markup.h"
#include "markup_test_util.h"
#include "test_util.h"
#include "wordbase/dict_files.h"
#include "wordbase/entry_line.h"
#include "wordbase/keys.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

using test::MuellerShown;
using test::ReadFile;
using test::ScratchDir;
using test::ShownLetters;
using test::WriteFile;

const std::string kMuellerFixture =
    std::string(LEXARA_SOURCE_DIR) + "/tests/core/fixtures/mueller7/";

// --- helpers ---------------------------------------------------------------

std::u16string Pango(std::string_view markup) {
  std::u16string out;
  AppendPangoAsHtml(U16(markup), &out);
  return out;
}

std::u16string Mueller(std::u16string_view text) {
  std::u16string out;
  AppendMuellerTextAsHtml(text, &out);
  return out;
}

// A data folder with a written configuration of the four default records.
struct DataFolder {
  DataFolder() { EXPECT_TRUE(CreateDefaultConfig(Env::Default(), dir.path(), &cfg)); }
  ScratchDir dir;
  AppConfig cfg;
};

Status Import(DataFolder& data, SourceFormat format, const std::string& source,
              const std::u16string& name, CaseMode cases = CaseMode::kAuto) {
  test::RecordingPrompts prompts;
  ImportCounts counts;
  return ImportDictionary(Env::Default(), data.dir.path(), &data.cfg, format, source, name, cases,
                          NullProgress(), &prompts, &counts);
}

const CDictInfo& Record(const AppConfig& cfg, const std::u16string& name) {
  for (const auto& d : cfg.m_arrDicts)
    if (d.m_strName == name) return d;
  ADD_FAILURE() << "no record " << Utf16ToUtf8(name);
  return cfg.m_arrDicts.front();
}

// The imported dictionary `name`, opened.
class Opened {
 public:
  Opened(DataFolder& data, const std::u16string& name) : cfg_(data.cfg) {
    for (size_t k = 0; k < cfg_.m_arrDicts.size(); ++k)
      if (cfg_.m_arrDicts[k].m_strName == name) cfg_.m_nCurDict = static_cast<int32_t>(k);
    ws_ = std::make_unique<CWordString>(Env::Default(), data.dir.path(), &cfg_);
    EXPECT_TRUE(ws_->OpenWordBase());
  }
  // The entry text found for a typed word, "" when it is not found exactly.
  std::u16string Find(std::u16string_view typed) {
    std::u16string entry;
    bool exact = false;
    ws_->FindWord(ws_->MapCase(typed), &entry, &exact);
    return exact ? entry : u"";
  }

 private:
  AppConfig cfg_;
  std::unique_ptr<CWordString> ws_;
};

// dictd's base64 numbers.
std::string DictdNumber(uint64_t v) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  do {
    s.insert(s.begin(), kDigits[v % 64]);
    v /= 64;
  } while (v != 0);
  return s;
}

// A dictd database of (headword, article) in this order.
std::string WriteDictd(const std::string& stem,
                       const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string dict, index;
  for (const auto& [word, text] : entries) {
    index += word + "\t" + DictdNumber(dict.size()) + "\t" + DictdNumber(text.size()) + "\n";
    dict += text;
  }
  WriteFile(stem + ".index", index);
  WriteFile(stem + ".dict", dict);
  return stem + ".index";
}

// The articles of a dictd index as (headword, text), read here.
std::vector<std::pair<std::string, std::string>> DictdArticles(const std::string& stem) {
  const std::string data = ReadFile(stem + ".dict");
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream index(ReadFile(stem + ".index"));
  std::string line;
  static const std::string kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto value = [](const std::string& digits) {
    uint64_t v = 0;
    for (char c : digits) v = v * 64 + kDigits.find(c);
    return v;
  };
  while (std::getline(index, line)) {
    const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
    out.emplace_back(line.substr(0, t1), data.substr(value(line.substr(t1 + 1, t2 - t1 - 1)),
                                                     value(line.substr(t2 + 1))));
  }
  return out;
}

// --- Pango markup ------------------------------------------------------------

TEST(PangoMarkup, TagsAndSpansBecomeCheckedHtml) {
  const struct {
    const char* markup;
    const char* html;
  } cases[] = {
      // XMLittre's own lines
      {"<span foreground=\"#0000CD\">Il n'est rien</span>, <span "
       "foreground=\"#B22222\">PASC.</span>",
       "<span style=\"color:#0000cd\">Il n'est rien</span>, <span "
       "style=\"color:#b22222\">PASC.</span>"},
      {"<i><small>(a) prép.\n    Lorsque</small></i>\n\n<b><big>REMARQUE</big></b>",
       "<i><small>(a) prép.<br>\xc2\xa0\xc2\xa0\xc2\xa0\xc2\xa0Lorsque</small></i><br><br><b><big>"
       "REMARQUE</big></b>"},
      // the plain tags
      {"<u>u</u><s>s</s><sub>2</sub><sup>3</sup><tt>t</tt>",
       "<u>u</u><s>s</s><sub>2</sub><sup>3</sup><tt>t</tt>"},
      // colours: short, long, with alpha, names, Pango's 12 digits
      {"<span color='#abc' background='#11223344'>x</span>",
       "<span style=\"color:#aabbcc;background-color:#112233\">x</span>"},
      {"<span fgcolor=\"DarkGreen\" bgcolor=\"#ffff0000aaaa\">x</span>",
       "<span style=\"color:darkgreen;background-color:#ff00aa\">x</span>"},
      // weight, style, size, variant
      {"<span weight=\"bold\" style=\"italic\" size=\"x-large\">x</span>",
       "<span style=\"font-size:x-large;font-style:italic;font-weight:700\">x</span>"},
      {"<span font_weight=\"650\" size=\"12288\" variant=\"smallcaps\">x</span>",
       "<span style=\"font-size:12pt;font-weight:700;font-variant:small-caps\">x</span>"},
      {"<span size=\"150%\" weight=\"light\">x</span>",
       "<span style=\"font-size:150%;font-weight:300\">x</span>"},
      {"<span size=\"9.5pt\">x</span>", "<span style=\"font-size:9.5pt\">x</span>"},
      // families and font descriptions
      {"<span font_family=\"DejaVu Sans,monospace\">x</span>",
       "<span style=\"font-family:'DejaVu Sans',monospace\">x</span>"},
      {"<span face=\"Sans\">x</span>", "<span style=\"font-family:sans-serif\">x</span>"},
      {"<span font=\"Liberation Serif Bold Italic 14\">x</span>",
       "<span style=\"font-family:'Liberation Serif';font-size:14pt;font-style:italic;font-weight:"
       "700\">x</span>"},
      // underline and strikethrough together
      {"<span underline=\"double\" strikethrough=\"true\">x</span>",
       "<span style=\"text-decoration-line:underline line-through;text-decoration-style:double\">x"
       "</span>"},
      {"<span underline=\"error\">x</span>",
       "<span style=\"text-decoration-line:underline;text-decoration-style:wavy\">x</span>"},
      // a span that says nothing shows nothing of itself
      {"<span lang=\"fr\">x</span>", "x"},
      {"<markup><b>x</b></markup>", "<b>x</b>"},
      // references: well formed ones stay, &apos; as HTML 4 knows it
      {"a &amp; b &lt;c&gt; &#233; &#x263A; d&apos;e",
       "a &amp; b &lt;c&gt; &#233; &#x263A; d&#39;e"},
      // text that is not markup is escaped
      {"AT&T, x < y > z, &bogus; &#0; &#xD800;",
       "AT&amp;T, x &lt; y &gt; z, &amp;bogus; &amp;#0; &amp;#xD800;"},
      // line breaks (CR LF, CR) and the blanks that open a line
      {"  one\r\n\ttwo\rthree  ", "one<br>\xc2\xa0\xc2\xa0\xc2\xa0\xc2\xa0two<br>three"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markup);
    EXPECT_EQ(Utf16ToUtf8(Pango(c.markup)), c.html);
  }
}

// Whatever the source holds, the markup written is made of the tags above
// with checked styles, every element closed in order, nothing from the
// source's attributes but checked values, and no line break.
TEST(PangoMarkup, NothingUncheckedGetsThrough) {
  const struct {
    const char* what;
    const char* markup;
    const char* html;
  } cases[] = {
      {"a colour that would run on", "<span foreground=\"red;background:url(http://x/)\">x</span>",
       "x"},
      {"a colour with a quote", "<span foreground='#fff\" onclick=\"alert(1)'>x</span>", "x"},
      {"an expression", "<span background=\"expression(alert(1))\">x</span>", "x"},
      {"a family with CSS in it", "<span face=\"x'); background:url(y\">x</span>", "x"},
      {"a size that is no number", "<span size=\"12px;color:red\">x</span>", "x"},
      {"an event attribute beside a colour",
       "<span onmouseover=\"alert(1)\" foreground=\"blue\">x</span>",
       "<span style=\"color:blue\">x</span>"},
      {"HTML's own style attribute (Pango's style is italic or not)",
       "<span style=\"color:red\">x</span>", "x"},
      {"tags that are not Pango's",
       "<a href=\"javascript:alert(1)\">x</a><img src=y><script>z</script>", "xz"},
      {"a plain tag with attributes", "<b onclick=\"alert(1)\">x</b>", "<b>x</b>"},
      {"a tag that only looks like one", "<bx>x</bx>", "x"},
      {"open at the end", "<b><i>x", "<b><i>x</i></b>"},
      {"a closing tag that closes nothing", "x</i></span>y", "xy"},
      {"crossed elements", "<b><i>x</b>y</i>", "<b><i>x</i></b>y"},
      {"a tag without its end", "<b x", "&lt;b x"},
      {"a comment", "a<!-- <b> -->b", "ab"},
      {"huge numbers", "<span size=\"99999999999\" weight=\"99999\">x</span>", "x"},
      {"sizes kept in bounds", "<span size=\"1\">x</span>",
       "<span style=\"font-size:1pt\">x</span>"},
      {"control characters",
       "a\x01"
       "b",
       "a b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string html = Utf16ToUtf8(Pango(c.markup));
    EXPECT_EQ(html, c.html);
    EXPECT_EQ(html.find('\n'), std::string::npos);
    EXPECT_EQ(html.find("url("), std::string::npos);
  }
}

// The installed XMLittre (StarDict, type g): its colours reach the entry as
// checked styles, and each entry shows the same text as the source.
TEST(PangoMarkup, XMLittreShowsItsColours) {
  const std::string ifo = "/usr/share/stardict/dic/XMLittre.ifo";
  if (!std::filesystem::exists(ifo)) GTEST_SKIP() << "stardict-xmlittre is not installed";
  DataFolder data;
  const Status st = Import(data, SourceFormat::kStarDict, ifo, u"Littre");
  ASSERT_TRUE(st.ok()) << st.message();
  EXPECT_TRUE(Record(data.cfg, u"Littre").m_strInfo.starts_with(u"XMLittre\nXMLittr\u00e9 : "));
  Opened littre(data, u"Littre");
  for (const char16_t* word : {u"chat", u"maison", u"\u00e0"}) {
    SCOPED_TRACE(Utf16ToUtf8(word));
    const std::u16string entry = littre.Find(word);
    ASSERT_FALSE(entry.empty());
    EXPECT_NE(entry.find(u"<span style=\"color:#0000cd\">"), std::u16string::npos);  // quotes
    EXPECT_NE(entry.find(u"<span style=\"color:#b22222\">"), std::u16string::npos);  // authors
    EXPECT_EQ(entry.find(u"foreground"), std::u16string::npos);
    // As many spans closed as opened.
    size_t opened = 0, closed = 0;
    for (size_t at = entry.find(u"<span"); at != std::u16string::npos;
         at = entry.find(u"<span", at + 1))
      ++opened;
    for (size_t at = entry.find(u"</span>"); at != std::u16string::npos;
         at = entry.find(u"</span>", at + 1))
      ++closed;
    EXPECT_EQ(opened, closed);
  }
}

// --- Mueller's plain text ----------------------------------------------------

TEST(MuellerText, MarksSensesAndTranscriptions) {
  const struct {
    const char16_t* text;
    const char16_t* html;
  } cases[] = {
      // the headword line stays, the next line starts a part
      {u"ice-cream\n   [\u2197aɪs\u2197kri:m] _n. мороженое",
       u"ice-cream<div><span style=\"color:#8b4513\">[\u2197aɪs\u2197kri:m]</span> <i>n.</i> "
       u"мороженое</div>"},
      // homonyms, numbered and lettered senses, each a part indented by its
      // depth; lines that continue a sense are joined to it
      {u"cat\n   _I  [kæt]\n      1. _n.\n         1) кот; to fight like\n         Kilkenny "
       u"cats\n            а) one;\n         10)стадо\n   _II [kæt] _n.",
       u"cat<div><b>I</b>  <span style=\"color:#8b4513\">[kæt]</span></div>"
       u"<div style=\"margin-left:1em\"><b>1.</b> <i>n.</i></div>"
       u"<div style=\"margin-left:2em\"><b>1)</b> кот; to fight like Kilkenny cats</div>"
       u"<div style=\"margin-left:3em\"><b>а)</b> one;</div>"
       u"<div style=\"margin-left:2em\"><b>10)</b> стадо</div>"
       u"<div><b>II</b> <span style=\"color:#8b4513\">[kæt]</span> <i>n.</i></div>"},
      // marks with hyphens, a homonym number before another mark, escapes
      {u"x\n   _III_n. _p-p. _др-греч. A & B <c> \"d\"",
       u"x<div><b>III</b><i>n.</i> <i>p-p.</i> <i>др-греч.</i> A &amp; B &lt;c&gt; "
       u"&quot;d&quot;</div>"},
      // what is not a mark stays: an underscore without a dot, a sense
      // number inside a line, a bracket that is not closed
      {u"y\n   snake_case _word 2) [open", u"y<div>snake_case _word 2) [open</div>"},
      // an empty line starts a part; CR LF as LF
      {u"z\r\n   one\r\n   two\r\n\r\n   three\r\n", u"z<div>one two</div><div>three</div>"},
      {u"   single  ", u"single"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    EXPECT_EQ(Utf16ToUtf8(Mueller(c.text)), Utf16ToUtf8(c.html));
    EXPECT_EQ(ShownLetters(Mueller(c.text)), MuellerShown(c.text));
  }
}

// Real Mueller articles, imported: the database is recognised by its own
// content, its articles keep their words in their order, and its short
// description is the information text.
TEST(MuellerText, RealArticlesKeepTheirWords) {
  const std::vector<std::pair<std::string, std::string>> articles =
      DictdArticles(kMuellerFixture + "mueller7-sample");
  ASSERT_EQ(articles.size(), 20u);
  for (const bool listed : {true, false}) {
    // Without the abbreviations among its headwords, its first articles
    // still show it by their marks.
    SCOPED_TRACE(listed ? "abbreviations listed" : "abbreviations not listed");
    ScratchDir src;
    std::vector<std::pair<std::string, std::string>> kept;
    for (const auto& a : articles)
      if (listed || !a.first.starts_with("_")) kept.push_back(a);
    // The name says nothing of Mueller.
    const std::string index = WriteDictd(src.File("sample"), kept);
    DataFolder data;
    const Status st = Import(data, SourceFormat::kDictd, index, u"Mu");
    ASSERT_TRUE(st.ok()) << st.message();
    EXPECT_EQ(Record(data.cfg, u"Mu").m_strInfo, u"Mueller English-Russian Dictionary");
    Opened mu(data, u"Mu");

    const std::u16string cat = mu.Find(u"Cat");
    // The article's own first line, the headword again, is left out.
    EXPECT_TRUE(
        cat.starts_with(u"<b>cat</b> <div><b>I</b>  <span style=\"color:#8b4513\">[kæt]"
                        u"</span></div><div style=\"margin-left:1em\"><b>1.</b> <i>n.</i>"
                        u"</div><div style=\"margin-left:2em\"><b>1)</b> кот; кошка;"))
        << Utf16ToUtf8(cat);
    EXPECT_NE(cat.find(u"<b>6)</b> <i>мор.</i> кат; barber's cat <i>разг.</i> болтун, трепло; to "
                       u"fight like Kilkenny cats драться"),
              std::u16string::npos);

    // Every article shows its own text, word for word, but for its first
    // line: every one of them is its headword.
    std::map<std::u16string, std::u16string> shown;  // key -> what its articles show
    for (const auto& [word, text] : kept) {
      if (word.starts_with("00-database")) continue;
      const std::u16string key = SearchKey(U16(word), kDefaultUpCase, kDefaultLoCase);
      const size_t line_end = text.find('\n');
      ASSERT_NE(line_end, std::string::npos);
      ASSERT_EQ(SearchKey(U16(text.substr(0, line_end)), kDefaultUpCase, kDefaultLoCase), key);
      shown[key] += MuellerShown(U16(text.substr(line_end + 1)));
    }
    for (const auto& [key, expected] : shown) {
      SCOPED_TRACE(Utf16ToUtf8(key));
      std::u16string entry = mu.Find(key);
      ASSERT_FALSE(entry.empty());
      // Each article after its bold headword.
      std::u16string articles_shown;
      for (size_t start = 0; start <= entry.size();) {
        size_t end = entry.find(u"<hr>", start);
        if (end == std::u16string::npos) end = entry.size();
        const std::u16string_view part = std::u16string_view(entry).substr(start, end - start);
        const size_t lead = part.find(u"</b> ");
        ASSERT_NE(lead, std::u16string_view::npos);
        articles_shown += ShownLetters(part.substr(lead + 5));
        start = end + 4;
      }
      EXPECT_EQ(Utf16ToUtf8(articles_shown), Utf16ToUtf8(expected));
    }
  }
}

// A Mueller article read after its headword line, left out: its lines are
// the parts they were behind that line.
TEST(MuellerText, AfterTheHeadwordLineThePartsStay) {
  const struct {
    const char16_t* text;  // the article behind its headword line
    const char16_t* html;
  } cases[] = {
      {u"   one\n   two\r\n\r\n   three", u"<div>one two</div><div>three</div>"},
      {u"   [kæt] _n.\n      1) кот\n      кошка",
       u"<div><span style=\"color:#8b4513\">[kæt]</span> <i>n.</i></div>"
       u"<div style=\"margin-left:1em\"><b>1)</b> кот кошка</div>"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    std::u16string out;
    AppendMuellerTextAsHtml(c.text, &out, true);
    EXPECT_EQ(Utf16ToUtf8(out), Utf16ToUtf8(c.html));
  }
}

// Real articles of Mueller's dictionary and of GCIDE: a first line that is
// the article's headword (compared as the search key is: "A" is "a") goes,
// and only that line; a first line that holds more than the headword (most
// of GCIDE's: "Kitten \Kit"ten\, v. t.") stays.
TEST(HeadwordLine, RealArticlesLeaveOutTheirHeadwordLineOnly) {
  const std::string gcide = std::string(LEXARA_SOURCE_DIR) + "/tests/core/fixtures/gcide/";
  {
    SCOPED_TRACE("GCIDE");
    DataFolder data;
    const Status st = Import(data, SourceFormat::kDictd, gcide + "gcide-sample.index", u"Gc");
    ASSERT_TRUE(st.ok()) << st.message();
    Opened gc(data, u"Gc");
    const std::set<std::string> headword_lines = {"antidisestablishmentarianism",
                                                  "Haemodromometer"};
    for (const auto& [word, text] : DictdArticles(gcide + "gcide-sample")) {
      SCOPED_TRACE(word);
      const std::string article =
          headword_lines.count(word) ? text.substr(text.find('\n') + 1) : text;
      EXPECT_EQ(Utf16ToUtf8(gc.Find(U16(word))),
                "<b>" + word + "</b> " + Utf16ToUtf8(PlainTextToHtml(U16(article))));
    }
    // The second line spells the headword too, and stays.
    EXPECT_TRUE(gc.Find(u"antidisestablishmentarianism")
                    .starts_with(u"<b>antidisestablishmentarianism</b> "
                                 u"\\an`ti*dis`es*tab`lish*men*ta&quot;ri*an*ism\\<br><br>"));
    EXPECT_EQ(gc.Find(u"Haemodromometer"),
              u"<b>Haemodromometer</b> \\H[ae]m`o*dro*mom&quot;e*ter\\(-dr[-o]*m[o^]m&quot;[-e]*"
              u"t[~e]r),n.<br>   Same as {Hemadrometer}.");
  }
  {
    SCOPED_TRACE("Mueller");
    DataFolder data;
    const std::string index = kMuellerFixture + "mueller7-sample.index";
    const Status st = Import(data, SourceFormat::kDictd, index, u"Mu");
    ASSERT_TRUE(st.ok()) << st.message();
    Opened mu(data, u"Mu");
    // Two articles "a": the first opens with "A", then "a" as a line of
    // its own, which stays.
    const std::u16string a = mu.Find(u"a");
    EXPECT_NE(a.find(u"<hr><b>a</b> <div>a</div><div><b>I</b>  <span "
                     u"style=\"color:#8b4513\">[ɛɪ]</span> (<i>pl.</i> As, A's"),
              std::u16string::npos)
        << Utf16ToUtf8(a);
    EXPECT_NE(a.find(u"<hr><b>a</b> <div><span style=\"color:#8b4513\">[ɜ]</span> <i>pref.</i> "
                     u"(из первоначального предлога on)</div>"),
              std::u16string::npos)
        << Utf16ToUtf8(a);
    // "'cause" and "cause" are one entry.
    EXPECT_TRUE(mu.Find(u"cause").starts_with(
        u"<b>'cause</b> <div><span style=\"color:#8b4513\">[kɘz]</span> <i>уст.</i> = "
        u"because</div><hr><b>cause</b> <div><span style=\"color:#8b4513\">[kɘ:z]</span></div>"));
  }
}

// Plain dictd text, read in its own encoding: a first line of ASCII is
// compared as bytes, any other once the text is decoded (UTF-8, or Latin-1
// when it is not UTF-8), with the same outcome.
TEST(HeadwordLine, PlainDictdTextInEveryEncoding) {
  const struct {
    std::string headword, text, entry;
  } cases[] = {
      {"walk", "walk\r\n  a stroll\n", "<b>walk</b> a stroll"},
      {"ab", "  a-b 2\n\n  text", "<b>ab</b> text"},
      {"x", "(x)\n  y", "<b>x</b> (x)<br>  y"},  // in brackets: a note
      {"ab", "abc\n  y", "<b>ab</b> abc<br>  y"},
      // UTF-8, folded by the Cyrillic pairs of the case strings
      {"Кот", "КОТ\n  cat\n", "<b>Кот</b> cat"},
      {"über",
       "\xc3\xbc"
       "ber alles\n  x\n",
       "<b>über</b> über alles<br>  x"},
      {"ab", "ab\xc3\xa9\n  y", "<b>ab</b> abé<br>  y"},
      // Latin-1
      {"café", "caf\xe9\n  coffee \xe0 la\n", "<b>café</b> coffee à la"},
      {"abc", "ab\xe9\n  y", "<b>abc</b> abé<br>  y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ScratchDir src;
    const std::string index =
        WriteDictd(src.File("plain"), {{c.headword, c.text}, {"zebra", "zebra\n  a horse"}});
    DataFolder data;
    const Status st = Import(data, SourceFormat::kDictd, index, u"Plain");
    ASSERT_TRUE(st.ok()) << st.message();
    Opened plain(data, u"Plain");
    EXPECT_EQ(Utf16ToUtf8(plain.Find(U16(c.headword))), c.entry);
  }
}

// Other dictd text stays as it was written, and an underscore here and
// there does not make a dictionary Mueller's.
TEST(MuellerText, OtherPlainTextKeepsItsLines) {
  ScratchDir src;
  const std::string index = WriteDictd(src.File("plain"), {{"alpha", "alpha\n  1) _n. first\n"},
                                                           {"beta", "beta\n  snake_case.\n"},
                                                           {"gamma", "gamma\n  _gamma. <g>\n"},
                                                           {"delta", "delta\n  d\n"},
                                                           {"eps", "eps\n  e\n"},
                                                           {"zeta", "zeta\n  z\n"}});
  DataFolder data;
  const Status st = Import(data, SourceFormat::kDictd, index, u"Plain");
  ASSERT_TRUE(st.ok()) << st.message();
  Opened plain(data, u"Plain");
  EXPECT_EQ(plain.Find(u"alpha"), u"<b>alpha</b> 1) _n. first");
  EXPECT_EQ(plain.Find(u"gamma"), u"<b>gamma</b> _gamma. &lt;g&gt;");
}

// --- case strings ------------------------------------------------------------

TEST(ImportCaseStrings, EverySmallLetterGetsItsCapital) {
  const struct {
    const char* what;
    std::vector<std::u16string> headwords;
    std::u16string up, lo;  // after the Latin pairs
  } cases[] = {
      {"German, small letters only", {u"öl", u"übung", u"straße"}, u"ÖÜ", u"öü"},
      {"Czech: in the order of the small letters", {u"žánr", u"řeka"}, u"ÁŘŽ", u"ářž"},
      {"a capital without its small letter", {u"Ärger"}, u"Ä", u"ä"},
      {"both, once", {u"Öl", u"öl", u"ÖL"}, u"Ö", u"ö"},
      {"Cyrillic", {u"Ёж", u"кот"}, u"ЖКОТЁ", u"жкотё"},
      // The final sigma's capital folds to the sigma, as u_tolower says.
      {"Greek", {u"λόγος"}, u"ΓΛΟΣΌ", u"γλοσό"},
      {"capitals the Latin pairs hold, letters without a capital", {u"ıſß", u"ĳ"}, u"Ĳ", u"ĳ"},
      {"letters beyond one code unit", {u"\U00010428"}, u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SourceArticle> articles;
    for (const std::u16string& h : c.headwords) articles.push_back({h, articles.size()});
    std::u16string up, lo;
    ChooseCaseStrings(articles, CaseMode::kAuto, &up, &lo);
    EXPECT_EQ(Utf16ToUtf8(up), Utf16ToUtf8(kDefaultUpCase + c.up));
    EXPECT_EQ(Utf16ToUtf8(lo), Utf16ToUtf8(kDefaultLoCase + c.lo));
    ChooseCaseStrings(articles, CaseMode::kLatin, &up, &lo);
    EXPECT_EQ(up, kDefaultUpCase);
    EXPECT_EQ(lo, kDefaultLoCase);
  }
}

// A German and Czech dictionary written in small letters finds its words
// typed with capitals.
TEST(ImportCaseStrings, CapitalsFindSmallHeadwords) {
  ScratchDir src;
  WriteFile(src.File("de-cs.tab"),
            "öl\toil\nübung\texercise\nžánr\tgenre\nčesky\tin Czech\nÄrger\tanger\n");
  DataFolder data;
  const Status st = Import(data, SourceFormat::kTab, src.File("de-cs.tab"), u"DeCs");
  ASSERT_TRUE(st.ok()) << st.message();
  Opened d(data, u"DeCs");
  const struct {
    const char16_t* typed;
    const char16_t* entry;
  } lookups[] = {
      {u"Öl", u"<b>öl</b> oil"},
      {u"ÖL", u"<b>öl</b> oil"},
      {u"übung", u"<b>übung</b> exercise"},
      {u"Übung", u"<b>übung</b> exercise"},
      {u"ŽÁNR", u"<b>žánr</b> genre"},
      {u"Žánr", u"<b>žánr</b> genre"},
      {u"ČESKY", u"<b>česky</b> in Czech"},
      {u"ärger", u"<b>Ärger</b> anger"},
  };
  for (const auto& l : lookups) {
    SCOPED_TRACE(Utf16ToUtf8(l.typed));
    EXPECT_EQ(Utf16ToUtf8(d.Find(l.typed)), Utf16ToUtf8(l.entry));
  }
}

// --- information text --------------------------------------------------------

TEST(ImportInfo, WhatTheSourceSaysOfItself) {
  struct Case {
    const char* what;
    SourceFormat format;
    std::function<std::string(const std::string& stem)> write;
    const char16_t* info;
  };
  const auto ifo = [](const std::string& stem, const std::string& keys) {
    WriteFile(stem + ".ifo",
              "StarDict's dict ifo file\nversion=2.4.2\nwordcount=1\nidxfilesize=12\n" + keys);
    WriteFile(stem + ".idx", std::string("cat\0\0\0\0\0\0\0\0\3", 12));
    WriteFile(stem + ".dict", "kot");
    return stem + ".ifo";
  };
  const Case cases[] = {
      {"dictd: the short description, its headword line dropped", SourceFormat::kDictd,
       [](const std::string& stem) {
         return WriteDictd(stem, {{"00-database-info", "00-database-info\n  long\n"},
                                  {"00-database-short", "00-database-short\n     Short Name\n"},
                                  {"cat", "cat\n kot\n"}});
       },
       u"Short Name"},
      {"dictd: the long one when there is no short one, its lines trimmed", SourceFormat::kDictd,
       [](const std::string& stem) {
         return WriteDictd(stem, {{"00databaseinfo", "First line\n   second\n\n\n  third  \n"},
                                  {"cat", "cat\n kot\n"}});
       },
       u"First line\nsecond\n\nthird"},
      {"dictd: an empty short one gives way to the long one", SourceFormat::kDictd,
       [](const std::string& stem) {
         return WriteDictd(
             stem, {{"00databaseshort", "\n"}, {"00databaseinfo", "Long"}, {"cat", "cat\n kot\n"}});
       },
       u"Long"},
      {"dictd: nothing", SourceFormat::kDictd,
       [](const std::string& stem) {
         return WriteDictd(stem, {{"cat", "cat\n kot\n"}});
       },
       u""},
      {"dictd: a short description past the end of the data", SourceFormat::kDictd,
       [](const std::string& stem) {
         WriteFile(stem + ".index", "00databaseshort\tBAAA\tZ\ncat\tA\tD\n");
         WriteFile(stem + ".dict", "kot");
         return stem + ".index";
       },
       u""},
      {"StarDict: the bookname and the description, its <br> as line breaks",
       SourceFormat::kStarDict,
       [&](const std::string& stem) {
         return ifo(stem, "bookname= Big Book \ndescription=One<br>Two<BR/>  <br />Three\n");
       },
       u"Big Book\nOne\nTwo\n\nThree"},
      {"StarDict: the bookname alone", SourceFormat::kStarDict,
       [&](const std::string& stem) { return ifo(stem, "bookname=Book\ndescription=Book\n"); },
       u"Book"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir src;
    DataFolder data;
    const Status st = Import(data, c.format, c.write(src.File("db")), u"Info");
    ASSERT_TRUE(st.ok()) << st.message();
    EXPECT_EQ(Utf16ToUtf8(Record(data.cfg, u"Info").m_strInfo), Utf16ToUtf8(c.info));
    AppConfig on_disk;
    ASSERT_TRUE(ReadConfig(Env::Default(), data.dir.path(), &on_disk));
    EXPECT_EQ(on_disk, data.cfg);
  }
}

TEST(ImportInfo, LongTextsAreCutToTheLimit) {
  const std::u16string fits(kMaxInfoLength, u'x');
  EXPECT_EQ(ShortenInfo(fits), fits);
  const std::u16string cut = ShortenInfo(fits + u"y");
  EXPECT_EQ(cut.size(), kMaxInfoLength);
  EXPECT_EQ(cut, std::u16string(kMaxInfoLength - 1, u'x') + u"\u2026");
  // Never half a surrogate pair.
  std::u16string pairs(kMaxInfoLength - 2, u'x');
  pairs += u"\U0001F600\U0001F600";
  const std::u16string whole = ShortenInfo(pairs);
  EXPECT_LE(whole.size(), kMaxInfoLength);
  EXPECT_EQ(whole, std::u16string(kMaxInfoLength - 2, u'x') + u"\u2026");
}

}  // namespace
}  // namespace lexara
