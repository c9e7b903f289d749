// Importing XDXF: the hand-written fixtures of both layouts (every element
// the reader knows, comments, CDATA, a DOCTYPE with an entity it must not
// define), their gzip and dictzip forms, and broken documents with the exact
// message each gives.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/text.h"
#include "config/dict_info.h"
#include "formats/import.h"
#include "formats/xdxf.h"
#include "gzip_util.h"
#include "test_util.h"

namespace lexara {
namespace {

using test::Gzip;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

const std::string kFixtures = std::string(LEXARA_SOURCE_DIR) + "/tests/core/fixtures/xdxf/";

// What a source gives: each article as "headword -> body number", and
// each body's markup (UTF-8).
struct Read {
  std::vector<std::string> articles;
  std::vector<std::string> bodies;
  std::string info, language;
};

Read ReadSource(const std::string& path) {
  Read r;
  std::unique_ptr<Source> source;
  const Status st = OpenSource(Env::Default(), SourceFormat::kXdxf, path, &source);
  EXPECT_TRUE(st.ok()) << st.message();
  if (!st.ok()) return r;
  uint64_t bodies = 0;
  for (const SourceArticle& a : source->articles()) {
    r.articles.push_back(Utf16ToUtf8(a.headword) + " -> " + std::to_string(a.body));
    bodies = std::max(bodies, a.body + 1);
  }
  for (uint64_t b = 0; b < bodies; ++b) {
    std::u16string html;
    SourceError error;
    EXPECT_TRUE(source->ReadBody(b, &html, &error)) << error.Message();
    r.bodies.push_back(Utf16ToUtf8(html));
  }
  r.info = Utf16ToUtf8(source->info());
  r.language = source->language();
  return r;
}

const std::vector<std::string> kVisualArticles = {"кот -> 0", "Ёж -> 1", "ёжик -> 1", "ab -> 2",
                                                  "кот -> 3"};
const std::vector<std::string> kVisualBodies = {
    "<span style=\"color:#8b4513\">[kɔt]</span><br><abbr title=\"noun\"><i>сущ.</i></abbr> "
    "<b>cat</b>, <i>tom</i><br><i>кот мурлычет — the cat purrs</i><br>see "
    "<a href=\"#кошка\">кошка</a>",
    // An unchecked colour leaves its text plain; no colour is the default one.
    "<span style=\"color:red\">hedgehog</span> plain <span style=\"color:#008000\">green</span>",
    // References decoded and escaped again, CDATA as text, a comment and an
    // unknown element's tag dropped.
    "x &lt; y AB &lt;raw&gt; &amp; stuff <br>kept",
    // An abbreviation the list does not have is in italics, without a title.
    "second article with <abbr title=\"verb &lt;any&gt;\"><i>v.</i></abbr> and <i>adj.</i>",
};

TEST(ImportXdxf, VisualLayoutEveryElement) {
  const Read r = ReadSource(kFixtures + "visual.xdxf");
  EXPECT_EQ(r.articles, kVisualArticles);  // the article without a <k> is left out
  EXPECT_EQ(r.bodies, kVisualBodies);
  EXPECT_EQ(r.info, "Тестовый словарь\nMade by hand\nfor the tests & nothing else.");
  EXPECT_EQ(r.language, "RUS");
}

TEST(ImportXdxf, LogicalLayoutEveryElement) {
  const Read r = ReadSource(kFixtures + "logical.xdxf");
  EXPECT_EQ(r.articles, (std::vector<std::string>{"chat -> 0", "chatte -> 0", "Chien -> 1"}));
  EXPECT_EQ(r.bodies,
            (std::vector<std::string>{
                "<div><i><abbr title=\"féminin\"><i>f</i></abbr></i> <span "
                "style=\"color:#8b4513\">[ʃa]</span><div>die Katze <i>le chat dort — die Katze "
                "schläft</i></div><div>siehe <a href=\"#minou\">minou</a></div></div>",
                "<div><b>der</b> <u>Hund</u><sub>1</sub><sup>2</sup><tt>t</tt></div>"}));
  // The full title before the short one; <br/> in the description a line.
  EXPECT_EQ(r.info, "Le petit dictionnaire\nLine one\nLine two");
  EXPECT_EQ(r.language, "fr");
}

TEST(ImportXdxf, GzipAndDictzipReadAsThePlainFile) {
  ScratchDir dir;
  const std::string plain = ReadFile(kFixtures + "visual.xdxf");
  // Longer than one dictzip chunk, so that articles cross chunks.
  std::string big = plain.substr(0, plain.rfind("</xdxf>"));
  for (int k = 0; k < 3000; ++k)
    big += "<ar><k>w" + std::to_string(k) + "</k>\ntext " + std::to_string(k) + "</ar>\n";
  big += "</xdxf>\n";
  WriteFile(dir.File("big.xdxf"), big);
  WriteFile(dir.File("big.xdxf.gz"), Gzip(big));
  ASSERT_EQ(std::system(("dictzip -k " + dir.File("big.xdxf")).c_str()), 0);
  ASSERT_NE(ReadFile(dir.File("big.xdxf.dz")), big);
  const Read want = ReadSource(dir.File("big.xdxf"));
  ASSERT_EQ(want.articles.size(), 5u + 3000u);
  EXPECT_EQ(want.bodies[3000 + 3], "text 2999");
  for (const char* name : {"big.xdxf.gz", "big.xdxf.dz"}) {
    SCOPED_TRACE(name);
    const Read r = ReadSource(dir.File(name));
    EXPECT_EQ(r.articles, want.articles);
    EXPECT_EQ(r.bodies, want.bodies);
    EXPECT_EQ(r.info, want.info);
  }
}

TEST(ImportXdxf, ImportMergesKeysAndKeepsTheDescription) {
  ScratchDir data;
  AppConfig cfg;
  ASSERT_TRUE(CreateDefaultConfig(Env::Default(), data.path(), &cfg));
  test::RecordingPrompts prompts;
  ImportCounts counts;
  const Status st = ImportDictionary(Env::Default(), data.path(), &cfg, SourceFormat::kXdxf,
                                     kFixtures + "visual.xdxf", u"Visual", CaseMode::kAuto,
                                     NullProgress(), &prompts, &counts);
  ASSERT_TRUE(st.ok()) << st.message();
  EXPECT_EQ(counts.articles, 5u);
  EXPECT_EQ(counts.entries, 4u);  // кот twice
  EXPECT_EQ(counts.merges, 1u);
  EXPECT_EQ(counts.language, "RUS");
  const CDictInfo& record = cfg.m_arrDicts.back();
  EXPECT_EQ(record.m_strName, u"Visual");
  EXPECT_EQ(Utf16ToUtf8(record.m_strInfo),
            "Тестовый словарь\nMade by hand\nfor the tests & nothing else.");
  EXPECT_NE(record.m_strUpCase.find(u'Ё'), std::u16string::npos);  // --cases auto
  const std::string text = ReadFile(data.File("Visual.DIC"));
  std::u16string units(text.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(text[2 * i]) |
                                     static_cast<unsigned char>(text[2 * i + 1]) << 8);
  const std::string entries = Utf16ToUtf8(units);
  // The two articles of кот in one entry, each with its own headword.
  EXPECT_NE(entries.find("<b>кот</b> " + kVisualBodies[0] + "<hr><b>кот</b> " + kVisualBodies[3] +
                         "\r\n"),
            std::string::npos)
      << entries;
  EXPECT_NE(entries.find("<b>ёжик</b> " + kVisualBodies[1] + "\r\n"), std::string::npos);
}

// Broken documents: the message, with the byte it names found in the
// document as the last place of `at` ("": the end of the data for a
// document cut short, else no place).
struct Broken {
  const char* what;
  std::string document;
  std::string at;  // the text where the fault is
  std::string message;
};

TEST(ImportXdxf, BrokenDocumentsAreRefusedWithTheirPlace) {
  std::string deep = "<xdxf><ar><k>a</k>";
  for (int k = 0; k < 300; ++k) deep += "<i>";
  const std::vector<Broken> cases = {
      {"an entity the DOCTYPE defines is not expanded",
       "<!DOCTYPE xdxf [<!ENTITY e \"boom\">]><xdxf><ar><k>a</k>&e;</ar></xdxf>", "&e;",
       "an entity XML does not predefine (&e;)"},
      {"a bare ampersand", "<xdxf><ar><k>a & b</k></ar></xdxf>", "& b",
       "'&' that starts no reference"},
      {"a reference to U+0000", "<xdxf><ar><k>a&#0;</k></ar></xdxf>", "&#0;",
       "a character reference to no character XML allows"},
      {"a reference past U+10FFFF", "<xdxf><ar><k>a&#x110000;</k></ar></xdxf>", "&#x",
       "a character reference to no character XML allows"},
      {"not UTF-8", "<xdxf><ar><k>a\xff</k></ar></xdxf>", "\xff", "not UTF-8"},
      {"a closing tag of another element", "<xdxf><ar><k>a</k></xdxf>", "</xdxf>",
       "</xdxf> where <ar> is open"},
      {"an element left open", "<xdxf><ar><k>a</k></ar>\n", "", "the data ends inside <xdxf>"},
      {"a tag cut short", "<xdxf><ar><k>a</k></ar><ar", "<ar", "the data ends inside a tag"},
      {"another root element", "<dict><ar><k>a</k></ar></dict>", "<dict",
       "the root element is not <xdxf>"},
      {"text behind the root", "<xdxf><ar><k>a</k></ar></xdxf>junk", "junk",
       "text outside the <xdxf> element"},
      {"an attribute twice", "<xdxf format=\"visual\" format=\"logical\"></xdxf>",
       "format=\"logical", "the attribute format twice"},
      {"an attribute without quotes", "<xdxf format=visual></xdxf>", "visual",
       "an attribute value without quotes"},
      {"'<' in an attribute value", "<xdxf a=\"<\"></xdxf>", "<\"", "'<' in an attribute value"},
      {"an article inside an article", "<xdxf><ar><k>a</k><ar><k>b</k></ar></ar></xdxf>",
       "<ar><k>b", "an <ar> inside an <ar>"},
      {"nesting too deep", deep, "<i>", "elements nested more than 256 deep"},
      {"an empty file", "", "", "holds no <xdxf> element"},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir.File("broken.xdxf");
    WriteFile(path, c.document);
    std::unique_ptr<Source> source;
    const Status st = OpenSource(Env::Default(), SourceFormat::kXdxf, path, &source);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(source, nullptr);
    std::string want = path + ": " + c.message;
    if (!c.at.empty()) {
      // The deep case names the <i> that would be the 257th open element.
      size_t place = c.document.rfind(c.at);
      if (c.message.starts_with("elements nested")) place = c.document.find("<i>") + 254 * 3;
      want = path + ": byte " + std::to_string(place) + ": " + c.message;
    } else if (c.message.starts_with("the data ends inside <")) {
      want = path + ": byte " + std::to_string(c.document.size()) + ": " + c.message;
    }
    EXPECT_EQ(st.message(), want);
  }
}

TEST(ImportXdxf, AFailedImportLeavesNothing) {
  for (const std::string& bytes : {std::string("<xdxf><ar><k>a</k>&ext;</ar></xdxf>"),
                                   Gzip(ReadFile(kFixtures + "logical.xdxf")).substr(0, 200)}) {
    ScratchDir src, data;
    AppConfig cfg;
    ASSERT_TRUE(CreateDefaultConfig(Env::Default(), data.path(), &cfg));
    const AppConfig before = cfg;
    std::set<std::string> listed;
    for (const auto& e : std::filesystem::directory_iterator(data.path()))
      listed.insert(e.path().filename().string());
    WriteFile(src.File("d.xdxf"), bytes);
    test::RecordingPrompts prompts;
    ImportCounts counts;
    const Status st =
        ImportDictionary(Env::Default(), data.path(), &cfg, SourceFormat::kXdxf, src.File("d.xdxf"),
                         u"Broken", CaseMode::kAuto, NullProgress(), &prompts, &counts);
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(cfg.m_arrDicts.size(), before.m_arrDicts.size());
    std::set<std::string> after;
    for (const auto& e : std::filesystem::directory_iterator(data.path()))
      after.insert(e.path().filename().string());
    EXPECT_EQ(after, listed);
  }
}

}  // namespace
}  // namespace lexara
