// Importing dictd, StarDict and tab-separated dictionaries and exporting
// StarDict and tab text, on small fixtures written here (dictd pairs plain
// and dictzipped, StarDict triples with 32- and 64-bit offsets and a .syn),
// and on the installed mueller7-dict and dict-freedict-eng-rus.
#include "formats/import.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "config/dict_info.h"
#include "fault_env.h"
#include "formats/export.h"
#include "gzip_util.h"
#include "markup_test_util.h"
#include "test_util.h"
#include "wordbase/dict_files.h"
#include "wordbase/entry_line.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

using test::Gzip;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

using Entries = std::vector<std::pair<std::string, std::string>>;  // key, text (UTF-8)

// --- fixture writers -----------------------------------------------------

// The bytes of a literal, zero bytes inside included.
template <size_t N>
std::string Bytes(const char (&s)[N]) {
  // A literal's array counts the zero that ends it, so N - 1 takes that one off and keeps the
  // zeros inside. Bytes("\0barks") is six bytes long, while a std::string made from the bare
  // literal would stop at the first zero and be empty.
  return std::string(s, N - 1);
}

// Writes v in base 64 with the most significant digit first and no padding, the form in which a
// dictd index gives offsets and lengths. 5080 is 1 * 4096 + 15 * 64 + 24 and comes out as "BPY".
// DictdValue below reads the same digits back.
std::string DictdNumber(uint64_t v) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  // The body runs once even for zero, so an article at offset 0 gets "A" and not an empty field.
  do {
    // The remainders come out lowest digit first, so each one goes in front of those already
    // written.
    s.insert(s.begin(), kDigits[v % 64]);
    v /= 64;
  } while (v != 0);
  return s;
}

// Keeps only the low 16 bits of v and drops the rest without a word, so callers have to pass
// values below 65536. PutLe32 relies on this to split a larger number into two halves.
void PutLe16(std::string* out, unsigned v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8 & 0xFF));
}

void PutLe32(std::string* out, uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}

// Highest byte first, the order of the numbers in StarDict's .idx and .syn files; the gzip and
// dictzip fields written above run the other way.
void PutBe32(std::string* out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out->push_back(static_cast<char>(v >> s & 0xFF));
}

// A dictzip file as dictzip writes one: raw deflate flushed in full after
// every chunk of chunk_length bytes, the compressed chunk sizes in an "RA"
// field of the gzip header, and the end of the stream in two bytes behind
// the last chunk that the table does not count.
std::string Dictzip(const std::string& data, unsigned chunk_length) {
  // Zeroing the struct leaves the allocator fields null, which tells zlib to use its own malloc
  // and free.
  z_stream z{};
  // Negative window bits ask for raw deflate with no wrapper: the gzip header with its chunk table
  // and the trailer are put together by hand below, once the sizes of the chunks are known.
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::string body;
  std::vector<unsigned> sizes;
  // Deflates one piece with the given flush, appends the result to body and returns its compressed
  // length. The stream z is shared between the calls, so the pieces have to come in file order and
  // the finishing call last.
  auto run = [&](const char* in, size_t n, int flush) {
    // deflateBound covers a stream that is finished in one go; the 64 bytes on top leave room for
    // the marker that a flush adds. Enough output space matters because deflate is called once and
    // not in a loop.
    std::string out(deflateBound(&z, n) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    z.avail_in = static_cast<uInt>(n);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // A finishing call returns Z_STREAM_END and a flushing one Z_OK, so the check only rules out a
    // misused stream. That the input was used up is checked separately on the next line.
    EXPECT_NE(deflate(&z, flush), Z_STREAM_ERROR);
    EXPECT_EQ(z.avail_in, 0u);
    out.resize(out.size() - z.avail_out);
    body += out;
    return out.size();
  };
  // A full flush ends the chunk on a byte boundary and makes deflate forget what came before, so a
  // reader can inflate any chunk alone, given where it starts. The last chunk takes what is left
  // and may be shorter than chunk_length.
  for (size_t at = 0; at < data.size(); at += chunk_length)
    sizes.push_back(static_cast<unsigned>(
        run(data.data() + at, std::min<size_t>(chunk_length, data.size() - at), Z_FULL_FLUSH)));
  run(nullptr, 0, Z_FINISH);
  deflateEnd(&z);

  // The gzip signature, method 8 for deflate, and flag 4, which says that an extra field follows
  // the fixed header. No other flag is set, so there is no file name or comment between the table
  // and the first chunk.
  std::string out = "\x1f\x8b\x08\x04";
  // The time, the extra flags and the system byte. The length is given because the literal begins
  // with zeros and would otherwise make an empty string.
  out += std::string("\0\0\0\0\x02\x03", 6);
  // The payload of the "RA" field: three 16-bit numbers (version, chunk length, chunk count) and
  // then two bytes per chunk.
  const unsigned field = 6 + 2 * static_cast<unsigned>(sizes.size());
  // The whole extra field is four bytes longer than its payload, for "RA" and the payload's
  // length. With this layout the chunk count lies at byte 20 and the table at byte 22 of the file,
  // which the damaged-chunk test below counts on. The length has 16 bits, so a fixture can have at
  // most 32762 chunks.
  PutLe16(&out, 4 + field);
  out += "RA";
  PutLe16(&out, field);
  PutLe16(&out, 1);
  PutLe16(&out, chunk_length);
  PutLe16(&out, static_cast<unsigned>(sizes.size()));
  for (unsigned s : sizes) PutLe16(&out, s);
  out += body;
  // The gzip trailer describes the data before compression: its CRC first, then its length.
  PutLe32(&out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                            static_cast<uInt>(data.size()))));
  PutLe32(&out, static_cast<uint32_t>(data.size()));
  return out;
}

// Inflates a single gzip member held in memory. Used to get at the bytes of a compressed index
// that a fixture has already written, so that a longer one can be made of them.
std::string Gunzip(const std::string& data) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib expect a gzip wrapper and check its CRC and length.
  EXPECT_EQ(inflateInit2(&z, MAX_WBITS + 16), Z_OK);
  std::string out;
  char buf[4096];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  int rc = Z_OK;
  // Each round drains up to 4096 bytes. Input that ends too early makes inflate return Z_BUF_ERROR
  // once it can get no further, so the loop still ends and the check for Z_STREAM_END below
  // reports it.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  }
  EXPECT_EQ(rc, Z_STREAM_END);
  inflateEnd(&z);
  return out;
}

// A gzip file of `mib` MiB of zero bytes, made in a moment: one MiB deflated
// and flushed in full (so that it refers to nothing before it), repeated.
std::string ZeroGzip(unsigned mib) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  const std::string zeros(1 << 20, '\0');
  // A MiB of zeros deflates to about a KiB, so 64 KiB is ample for the single deflate call; if it
  // were not, the check of avail_in below would fail.
  std::string block(1 << 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
  z.avail_in = static_cast<uInt>(zeros.size());
  z.next_out = reinterpret_cast<Bytef*>(block.data());
  z.avail_out = static_cast<uInt>(block.size());
  EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
  EXPECT_EQ(z.avail_in, 0u);
  // Only the compressed bytes are kept, since they are repeated back to back and padding between
  // the copies would not be valid deflate data.
  block.resize(block.size() - z.avail_out);
  deflateEnd(&z);

  // A ten-byte gzip header with no flags set, hence without an extra field and without a chunk
  // table: a reader has to go through the stream from its start.
  std::string out("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
  uLong crc = crc32(0, nullptr, 0);
  const uLong crc_mib = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), 1 << 20);
  for (unsigned k = 0; k < mib; ++k) {
    out += block;
    // Gives the CRC of the data so far followed by one more MiB from the two CRCs and the second
    // length alone. Without it the checksum would need a pass over every unpacked byte, more than
    // 1 GiB in the memory test.
    crc = crc32_combine(crc, crc_mib, 1 << 20);
  }
  // The flushed blocks are not marked as the last one, so without this block a reader would run
  // into the trailer while still expecting compressed data.
  out += std::string("\x03\x00", 2);  // an empty last block
  PutLe32(&out, static_cast<uint32_t>(crc));
  // The length field holds the size modulo 2^32. Widening before the shift keeps the product exact
  // and the cast then takes its low 32 bits: 1025 MiB gives 1074790400.
  PutLe32(&out, static_cast<uint32_t>(uint64_t{mib} << 20));
  return out;
}

// A dictd database: the articles one after another behind a long first
// article (so that offsets take several digits), and index lines that name
// an article by number; a fourth field is written when `shown` is set.
struct DictdLine {
  // The article is a position in the vector handed to WriteDictd and is not checked there. Several
  // lines may name the same article, which is how a dictd index gives one text more than one
  // headword.
  std::string headword;
  int article;
  std::string shown = "";
};

// Writes stem.index and either stem.dict or stem.dict.dz, and returns the path of the index, which
// is what an import takes as its source. The small default chunk length makes even short articles
// cross chunk borders.
std::string WriteDictd(const std::string& stem, const std::vector<std::string>& articles,
                       const std::vector<DictdLine>& lines, bool dictzip,
                       unsigned chunk_length = 64) {
  std::string data;
  // Offset and length of each article within data, before any compression. The index names places
  // in the uncompressed text, so it is the same whether the data is dictzipped or not.
  std::vector<std::pair<size_t, size_t>> at;
  for (const auto& a : articles) {
    at.emplace_back(data.size(), a.size());
    data += a;
  }
  std::string index;
  for (const auto& l : lines) {
    index += l.headword + "\t" + DictdNumber(at[l.article].first) + "\t" +
             DictdNumber(at[l.article].second);
    if (!l.shown.empty()) index += "\t" + l.shown;
    index += "\n";
  }
  WriteFile(stem + ".index", index);
  if (dictzip)
    WriteFile(stem + ".dict.dz", Dictzip(data, chunk_length));
  else
    WriteFile(stem + ".dict", data);
  return stem + ".index";
}

// Article 0 is 5016 bytes long, which puts "Cat" at 5016, "cat" at 5050, "colour" at 5080 and
// "kitten" at 5095. The damage tests below spell out some of these places and the chunk they fall
// in, so a change to the length of one of the first articles has to be carried over to them.
const std::vector<std::string> kDictdArticles = {
    "00databaseinfo\n" + std::string(5000, 'i') + "\n",  // 0
    "Cat\n  a small animal & pet <tame>\n",              // 1
    "cat\n  \"quote\"\r\n  second line\n\n",             // 2
    "colour\n  a hue\n",                                 // 3
    "kitten\n" +
        [] {  // 4: many chunks
          // Together with its headword line this article takes 278 bytes, from 5095 to 5372. In
          // chunks of 64 bytes that is chunks 79 to 83 counted from 0, so reading it means joining
          // five of them.
          std::string s;
          for (int i = 0; i < 20; ++i) s += "young cat " + std::to_string(i) + "; ";
          return s;
        }() +
        "\n",
    "42\n  a number\n",           // 5
    "naive\n  artless\n",         // 6
    "Mueller English-Russian\n",  // 7
};

// The order matters: the first line that gives a key its text also gives the headword shown, which
// is why the entry reads "colour" and not "Colour". "color" names the same article but folds to
// another key and gets an entry of its own. "42" has no letters to make a key from. The last
// line's fourth field holds the headword as it should be shown.
const std::vector<DictdLine> kDictdLines = {
    {"00databaseutf8", 7},
    {"00-database-short", 7},
    {"00databaseinfo", 0},
    {"Cat", 1},
    {"cat", 2},
    {"colour", 3},
    {"Colour", 3},
    {"color", 3},
    {"kitten", 4},
    {"42", 5},
    {"naive", 6, "na\xc3\xafve"},
};

// A first line that is the headword again goes (the bold headword stands
// for it); any other first line stays.
const Entries kDictdEntries = {
    {"cat",
     "<b>Cat</b> a small animal &amp; pet &lt;tame&gt;<hr>"
     "<b>cat</b> &quot;quote&quot;<br>  second line"},
    // "color" shares the text of "colour" and compares its own headword.
    {"color", "<b>color</b> colour<br>  a hue"},
    // "Colour" points at the same bytes: its text is not taken twice.
    {"colour", "<b>colour</b> a hue"},
    {"kitten", "<b>kitten</b> " +
                   [] {
                     std::string s;
                     for (int i = 0; i < 20; ++i) s += "young cat " + std::to_string(i) + "; ";
                     // The article ends with a space and a line feed, and both go when the
                     // importer trims it. The expected text has no line feed to begin with, so
                     // only the space is removed here and the last semicolon stays.
                     s.pop_back();  // trimmed
                     return s;
                   }()},
    {"na\xc3\xafve", "<b>na\xc3\xafve</b> naive<br>  artless"},
};

struct StarWord {
  std::string word;
  std::string data;  // the article as stored in the .dict
};

struct StarDictFiles {
  int bits = 32;
  const char* types = "";  // sametypesequence, empty for none
  bool idx_gz = false;
  bool dict_dz = false;
};

std::string WriteStarDict(const std::string& stem, const std::vector<StarWord>& words,
                          const std::vector<std::pair<std::string, uint32_t>>& synonyms,
                          const StarDictFiles& f) {
  std::string idx, dict;
  for (const auto& w : words) {
    idx += w.word;
    idx.push_back('\0');
    if (f.bits == 64) PutBe32(&idx, 0);
    PutBe32(&idx, static_cast<uint32_t>(dict.size()));
    PutBe32(&idx, static_cast<uint32_t>(w.data.size()));
    dict += w.data;
  }
  std::string ifo =
      "StarDict's dict ifo file\nversion=" + std::string(f.bits == 64 ? "3.0.0" : "2.4.2") +
      "\nbookname=Test\nwordcount=" + std::to_string(words.size()) +
      "\nidxfilesize=" + std::to_string(idx.size()) + "\n";
  if (f.bits == 64) ifo += "idxoffsetbits=64\n";
  if (*f.types) {
    ifo += "sametypesequence=";
    ifo += f.types;
    ifo += "\n";
  }
  if (!synonyms.empty()) {
    ifo += "synwordcount=" + std::to_string(synonyms.size()) + "\n";
    std::string syn;
    for (const auto& [word, target] : synonyms) {
      syn += word;
      syn.push_back('\0');
      PutBe32(&syn, target);
    }
    WriteFile(stem + ".syn", syn);
  }
  WriteFile(stem + ".ifo", ifo);
  WriteFile(stem + (f.idx_gz ? ".idx.gz" : ".idx"), f.idx_gz ? Gzip(idx) : idx);
  WriteFile(stem + (f.dict_dz ? ".dict.dz" : ".dict"), f.dict_dz ? Dictzip(dict, 8) : dict);
  return stem + ".ifo";
}

// --- reading the result --------------------------------------------------

// The entries of an entry file, checked to be in the form a save writes:
// UTF-16LE without a byte-order mark, CR LF after every line, no line feed
// inside a line, keys strictly ascending by code unit.
Entries SavedEntries(const std::string& path) {
  // Problems are reported as test failures without stopping, so a caller still gets the entries
  // that could be read and can compare them with what it expects.
  const std::string bytes = ReadFile(path);
  EXPECT_EQ(bytes.size() % 2, 0u) << path;
  std::u16string text(bytes.size() / 2, u'\0');
  // Two bytes make a code unit, the low one first. They pass through unsigned char because a plain
  // char may be signed, and a byte from 0x80 on would then set all the higher bits.
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  EXPECT_FALSE(text.starts_with(u"\uFEFF"));
  Entries out;
  std::u16string previous;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(u"\r\n", start);
    // Without a line end there is no place to go on from, and the loop would never advance past
    // start.
    if (end == std::u16string::npos) {
      ADD_FAILURE() << path << ": the last line has no CR LF";
      break;
    }
    const std::u16string_view line(text.data() + start, end - start);
    EXPECT_EQ(line.find(u'\n'), std::u16string_view::npos);
    // The first @ divides the line, so an @ further on belongs to the text.
    const size_t at = line.find(u'@');
    EXPECT_NE(at, std::u16string_view::npos);
    const std::u16string key(line.substr(0, at));
    // The comparison is strict, so a key written twice fails as well as one out of place. The
    // first key has nothing before it to be compared with. UTF-16 code units are compared and not
    // the UTF-8 of the result, because the two orders differ once surrogates come in.
    if (!out.empty()) {
      EXPECT_LT(previous, key) << "keys out of order";
    }
    previous = key;
    out.emplace_back(Utf16ToUtf8(key), Utf16ToUtf8(line.substr(at + 1)));
    start = end + 2;
  }
  return out;
}

// Names only and not the contents. Tests take one listing before an import and one after it, and a
// set makes the two comparable whatever order the directory gives its entries in.
std::set<std::string> FolderListing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

// A data folder with a written configuration of the four default records.
class DataFolder {
 public:
  // An ASSERT cannot stand in a constructor, since it returns from the function with a value-less
  // return in a way constructors do not allow; a failure here is recorded and the test goes on.
  DataFolder() { EXPECT_TRUE(CreateDefaultConfig(Env::Default(), dir_.path(), &cfg_)); }
  const std::string& path() const { return dir_.path(); }
  // Handed out as a reference that can be changed: an import appends its record to this object,
  // and the tests compare it with a copy made earlier.
  AppConfig& cfg() { return cfg_; }
  std::string File(const std::string& name) const { return dir_.File(name); }

 private:
  ScratchDir dir_;
  AppConfig cfg_;
};

// What an import's status says: done; refused (InvalidArgument: the name,
// with its message shown); or failed, the message saying why.
enum class ImportResult { kDone, kRefused, kFailed };

// A refusal is told from a failure by the status code alone, so whatever error is not
// InvalidArgument counts as a failure.
ImportResult Outcome(const Status& s) {
  if (s.ok()) return ImportResult::kDone;
  return s.IsInvalidArgument() ? ImportResult::kRefused : ImportResult::kFailed;
}

struct Imported {
  ImportResult result;
  ImportCounts counts;
  std::string error;
  std::vector<std::u16string> messages;
};

// Runs one import into data and gathers everything a test may ask about. Prompts are recorded
// instead of being shown, and the configuration of data is the one the import works on. The
// environment can be replaced, which the fault test uses to make single calls fail.
Imported Import(DataFolder& data, SourceFormat format, const std::string& source,
                const std::u16string& name, CaseMode cases = CaseMode::kAuto,
                Env* env = Env::Default()) {
  Imported r;
  test::RecordingPrompts prompts;
  const Status s = ImportDictionary(env, data.path(), &data.cfg(), format, source, name, cases,
                                    NullProgress(), &prompts, &r.counts);
  r.result = Outcome(s);
  r.error = s.message();
  r.messages = prompts.messages;
  return r;
}

// The pointer leads into the configuration's own list, so it holds only until a record is added or
// removed. Null means that no dictionary has that name.
const CDictInfo* Record(const AppConfig& cfg, const std::u16string& name) {
  for (const auto& d : cfg.m_arrDicts)
    if (d.m_strName == name) return &d;
  return nullptr;
}

// --- dictd ---------------------------------------------------------------

TEST(ImportDictd, PlainAndDictzippedDataGiveTheSameEntries) {
  for (const char* form : {"plain", "dictzip", "gzip without a chunk table"}) {
    SCOPED_TRACE(form);
    const bool dictzip = form[0] == 'd';
    ScratchDir src;
    DataFolder data;
    const std::string index = WriteDictd(src.File("test"), kDictdArticles, kDictdLines, dictzip);
    if (form[0] == 'g') {
      WriteFile(src.File("test.dict.dz"), Gzip(ReadFile(src.File("test.dict"))));
      std::filesystem::remove(src.File("test.dict"));
    }
    Imported r = Import(data, SourceFormat::kDictd, index, u"Test");
    ASSERT_EQ(r.result, ImportResult::kDone) << r.error;
    EXPECT_EQ(SavedEntries(data.File("Test.DIC")), kDictdEntries);
    EXPECT_EQ(r.counts.articles, 8u);  // the three database entries are not articles
    EXPECT_EQ(r.counts.entries, 5u);
    EXPECT_EQ(r.counts.merges, 2u);   // "cat" and "Colour"
    EXPECT_EQ(r.counts.skipped, 1u);  // "42"

    // The record as a new dictionary gets it, appended; the file says the same.
    AppConfig on_disk;
    ASSERT_TRUE(ReadConfig(Env::Default(), data.path(), &on_disk));
    EXPECT_EQ(on_disk, data.cfg());
    ASSERT_EQ(on_disk.m_arrDicts.size(), 5u);
    // Current: the defaults' current record has no entry file.
    EXPECT_EQ(on_disk.m_nCurDict, 4);
    const CDictInfo& rec = on_disk.m_arrDicts.back();
    EXPECT_EQ(rec.m_strName, u"Test");
    EXPECT_EQ(rec.m_strInfo, u"Mueller English-Russian");  // its 00-database-short
    EXPECT_EQ(rec.m_lfInput.FaceName(), u"Aria_T(");
    EXPECT_EQ(rec.m_lfOutput, rec.m_lfInput);
    // The one letter beyond the Latin ones: the small i of "naïve".
    EXPECT_EQ(rec.m_strUpCase, kDefaultUpCase + std::u16string(u"\u00CF"));
    EXPECT_EQ(rec.m_strLoCase, kDefaultLoCase + std::u16string(u"\u00EF"));

    // The index is built and the dictionary opens and finds its words.
    AppConfig opened = on_disk;
    opened.m_nCurDict = 4;
    CWordString ws(Env::Default(), data.path(), &opened);
    ASSERT_TRUE(ws.OpenWordBase());
    EXPECT_EQ(ws.GetWordCount(), 5u);
    std::u16string entry;
    bool exact = false;
    ws.FindWord(ws.MapCase(U16("Colour")), &entry, &exact);
    EXPECT_TRUE(exact);
    EXPECT_EQ(Utf16ToUtf8(entry), kDictdEntries[2].second);
    EXPECT_FALSE(std::filesystem::exists(data.File(kSaveFileName)));
  }
}

TEST(ImportDictd, FixtureIsWhatDictzipReads) {
  // The shell's command -v gives a status other than zero when the program is not found. The test
  // is then skipped, since this check of the fixture writer needs the real tool.
  if (std::system("command -v dictzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "no dictzip";
  ScratchDir src;
  WriteDictd(src.File("test"), kDictdArticles, kDictdLines, true);
  const std::string cmd =
      "dictzip -dc '" + src.File("test.dict.dz") + "' >'" + src.File("out") + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // Articles lie in the data one after another with nothing between them, so joining them again
  // gives exactly what dictzip should print.
  std::string all;
  for (const auto& a : kDictdArticles) all += a;
  EXPECT_EQ(ReadFile(src.File("out")), all);
}

// --- StarDict ------------------------------------------------------------

TEST(ImportStarDict, OffsetWidthsTypesAndSynonyms) {
  // Three fields, each led by its type letter. Small letters end their data with a zero byte; a
  // capital such as W is followed by a 32-bit length instead, here 3 for "RIF". The length 7 keeps
  // the zeros of that number in the string. The import leaves the W field out of the expected
  // text.
  const std::string tm = std::string("t") + "k\xc3\xa6t" + '\0' + "m" + "a pet" + '\0' + "W" +
                         std::string("\0\0\0\3RIF", 7);
  // cat and dog are the bytes stored in the .dict, the other two what the entry shows behind the
  // bold headword. In the "tm" case the last field has no closing zero, as its end follows from
  // the article's size, and dog's empty transcription must not leave a line break in front of
  // "barks".
  struct Case {
    const char* name;
    StarDictFiles files;
    std::string cat, dog;
    std::string cat_text, dog_text;
  } cases[] = {
      {"32-bit, m",
       {32, "m", false, false},
       "a pet & friend\nmeows",
       "barks <loud>",
       "a pet &amp; friend<br>meows",
       "barks &lt;loud&gt;"},
      {"64-bit, h, .idx.gz, .dict.dz",
       {64, "h", true, true},
       "<i>a pet</i>\nmeows",
       "<b>barks</b>",
       "<i>a pet</i> meows",
       "<b>barks</b>"},
      {"32-bit, tm",
       {32, "tm", false, true},
       Bytes("k\xc3\xa6t\0a pet"),
       Bytes("\0barks"),
       "k\xc3\xa6t<br>a pet",
       "barks"},
      {"typed fields",
       {32, "", false, false},
       tm,
       Bytes("g<span foreground='red'>barks</span>\0x<k>dog</k>\0"),
       "k\xc3\xa6t<br>a pet",
       "<span style=\"color:red\">barks</span><br>&lt;k&gt;dog&lt;/k&gt;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir src;
    DataFolder data;
    // Two words and three synonyms make five source articles. "CAT" folds to the key of "Cat" and
    // points at the same text, so it counts as a merge and adds nothing to the entry; the other
    // two synonyms get entries of their own.
    const std::string ifo = WriteStarDict(src.File("test"), {{"Cat", c.cat}, {"dog", c.dog}},
                                          {{"Kitty", 0}, {"CAT", 0}, {"hound", 1}}, c.files);
    Imported r = Import(data, SourceFormat::kStarDict, ifo, u"Star");
    ASSERT_EQ(r.result, ImportResult::kDone) << r.error;
    const Entries expected = {
        {"cat", "<b>Cat</b> " + c.cat_text},  // "CAT" is a synonym of the same word
        {"dog", "<b>dog</b> " + c.dog_text},
        {"hound", "<b>hound</b> " + c.dog_text},
        {"kitty", "<b>Kitty</b> " + c.cat_text},
    };
    EXPECT_EQ(SavedEntries(data.File("Star.DIC")), expected);
    EXPECT_EQ(r.counts.articles, 5u);
    EXPECT_EQ(r.counts.entries, 4u);
    EXPECT_EQ(r.counts.merges, 1u);
  }
}

// A first line of the first field that is the headword again goes, plain
// text or markup, and each headword of a shared text compares its own; a
// transcription, a pronunciation in brackets (XMLittre's own ALKALI) or a
// line whose markup runs on stays.
TEST(ImportStarDict, AFirstLineThatIsTheHeadwordGoes) {
  // In each case a dictionary of one word is imported. types is the sametypesequence, data the
  // stored article and text what must be left of it once a first line that repeats the word has
  // gone.
  const struct {
    const char* types;
    std::string word, data;
    std::string text;  // what the entry shows after the bold headword
  } cases[] = {
      // Mueller's, as StarDict conversions of it store it
      {"m", "'cause", "'cause\n   [k\xc9\x98z] _\xd1\x83\xd1\x81\xd1\x82. = because",
       "[k\xc9\x98z] _\xd1\x83\xd1\x81\xd1\x82. = because"},
      {"m", "CAT", "Cat\r\n  a pet\n  meows", "a pet<br>  meows"},
      {"m", "cat", "cats\n  pets", "cats<br>  pets"},
      {"m", "cat", "\n  cat\n", ""},
      {"tm", "walk", Bytes("walk\0walk\n ходьба"), "walk<br>walk<br> ходьба"},
      // folded by the case strings the import chooses: the Cyrillic pairs
      {"m", "Кот", "КОТ\nкошка", "кошка"},
      {"h", "walk", "<b>walk</b><br/>\nходьба", "ходьба"},
      {"h", "walk", "walk<br />   [wɘ:k]<br />   1. _n.", "[wɘ:k]<br />   1. _n."},
      {"h", "walk", "<b>walk</b> <i>n.</i><br>a walk", "<b>walk</b> <i>n.</i><br>a walk"},
      {"h", "R&D", "R&amp;D<br>research", "research"},  // a reference is no letters
      {"g", "walk", "<b>walk</b>\n<i>n.</i> a walk", "<i>n.</i> a walk"},
      {"g", "walk", "<i>walk\n  n. a walk</i>", "<i>walk<br>\xc2\xa0\xc2\xa0n. a walk</i>"},
      {"g", "ALKALI", "<i><small>(al-ka-li)</small></i>\n    Voy. ALCALI, etc.",
       "<i><small>(al-ka-li)</small></i><br>\xc2\xa0\xc2\xa0\xc2\xa0\xc2\xa0Voy. ALCALI, etc."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.types) + ": " + c.data);
    ScratchDir src;
    DataFolder data;
    const std::string ifo =
        WriteStarDict(src.File("test"), {{c.word, c.data}}, {}, {32, c.types, false, false});
    Imported r = Import(data, SourceFormat::kStarDict, ifo, u"Star");
    ASSERT_EQ(r.result, ImportResult::kDone) << r.error;
    const Entries saved = SavedEntries(data.File("Star.DIC"));
    ASSERT_EQ(saved.size(), 1u);
    // The headword is escaped inside the bold lead. Replacing the first ampersand is enough for
    // the words listed above, where "R&D" becomes "R&amp;D".
    std::string lead = c.word;
    if (const size_t amp = lead.find('&'); amp != std::string::npos) lead.insert(amp + 1, "amp;");
    // An article that was nothing but its headword leaves the bold lead alone, with no space
    // behind it.
    EXPECT_EQ(saved[0].second, "<b>" + lead + "</b>" + (c.text.empty() ? "" : " " + c.text));
  }

  // A synonym shares its word's text and compares its own headword.
  ScratchDir src;
  DataFolder data;
  // Both words share one stored text, yet the first line goes only for "colour". For "color" the
  // line says something else and is kept.
  const std::string ifo = WriteStarDict(src.File("test"), {{"colour", "colour\na hue"}},
                                        {{"color", 0}}, {32, "m", false, false});
  Imported r = Import(data, SourceFormat::kStarDict, ifo, u"Star");
  ASSERT_EQ(r.result, ImportResult::kDone) << r.error;
  const Entries expected = {{"color", "<b>color</b> colour<br>a hue"},
                            {"colour", "<b>colour</b> a hue"}};
  EXPECT_EQ(SavedEntries(data.File("Star.DIC")), expected);
}

// --- tab -----------------------------------------------------------------

TEST(ImportTab, LinesOfHtml) {
  ScratchDir src;
  DataFolder data;
  // One file with several edge cases: a byte-order mark, CR LF as well as LF, a blank line that
  // does not count as an article, a second tab that belongs to the text, a space at the end of a
  // line that is trimmed, a headword without letters, and a last line without a line feed.
  WriteFile(src.File("t.tab"),
            "\xEF\xBB\xBF"
            "cat\t<i>n.</i> \xd0\xba\xd0\xbe\xd1\x88\xd0\xba\xd0\xb0\r\n\r\n"
            "dog\tone\ttwo \n123\tnumber\nAT&T\t<b>x</b>");
  Imported r = Import(data, SourceFormat::kTab, src.File("t.tab"), u"Tab");
  ASSERT_EQ(r.result, ImportResult::kDone) << r.error;
  const Entries expected = {
      {"att", "<b>AT&amp;T</b> <b>x</b>"},
      {"cat", "<b>cat</b> <i>n.</i> \xd0\xba\xd0\xbe\xd1\x88\xd0\xba\xd0\xb0"},
      {"dog", "<b>dog</b> one\ttwo"},
  };
  EXPECT_EQ(SavedEntries(data.File("Tab.DIC")), expected);
  // The blank line is not counted: cat, dog, 123 and AT&T make four, and 123 is the one skipped.
  EXPECT_EQ(r.counts.articles, 4u);
  EXPECT_EQ(r.counts.skipped, 1u);
}

// --- case strings ----------------------------------------------------------

TEST(ImportCases, AutoFoldsCyrillicCapitalsLatinDoesNot) {
  // Кошка and кошка differ only in the case of a Cyrillic letter, so whether they share an entry
  // shows which case strings the import has chosen.
  const std::string source =
      "\xd0\x9a\xd0\xbe\xd1\x88\xd0\xba\xd0\xb0\tone\n"  // Кошка
      "\xd0\xba\xd0\xbe\xd1\x88\xd0\xba\xd0\xb0\ttwo\n"  // кошка
      "\xd0\x81\xd0\xb6\thedgehog\n"                     // Ёж
      "Zebra\tzebra\n"
      "\xc3\x84rger\tanger\n";  // Ärger
  struct Case {
    // The two tails are what the import must add to the default case strings. With the Latin mode
    // nothing is added, Кошка and кошка stay two entries, and the capitals keep their own places
    // in the key order: Ä, Ё and К all come before к.
    CaseMode mode;
    const char* up_tail;
    const char* lo_tail;
    Entries entries;
  } cases[] = {
      // Ä Ё (capitals of the headwords), А Ж К О Ш (of their small
      // letters), in the order of the small letters.
      {CaseMode::kAuto,
       "\xc3\x84\xd0\x90\xd0\x96\xd0\x9a\xd0\x9e\xd0\xa8\xd0\x81",
       "\xc3\xa4\xd0\xb0\xd0\xb6\xd0\xba\xd0\xbe\xd1\x88\xd1\x91",
       {{"zebra", "<b>Zebra</b> zebra"},
        {"\xc3\xa4rger", "<b>\xc3\x84rger</b> anger"},
        {"\xd0\xba\xd0\xbe\xd1\x88\xd0\xba\xd0\xb0",
         "<b>\xd0\x9a\xd0\xbe\xd1\x88\xd0\xba\xd0\xb0</b> one<hr>"
         "<b>\xd0\xba\xd0\xbe\xd1\x88\xd0\xba\xd0\xb0</b> two"},
        {"\xd1\x91\xd0\xb6", "<b>\xd0\x81\xd0\xb6</b> hedgehog"}}},
      {CaseMode::kLatin,
       "",
       "",
       {{"zebra", "<b>Zebra</b> zebra"},
        {"\xc3\x84rger", "<b>\xc3\x84rger</b> anger"},
        {"\xd0\x81\xd0\xb6", "<b>\xd0\x81\xd0\xb6</b> hedgehog"},
        {"\xd0\x9a\xd0\xbe\xd1\x88\xd0\xba\xd0\xb0",
         "<b>\xd0\x9a\xd0\xbe\xd1\x88\xd0\xba\xd0\xb0</b> one"},
        {"\xd0\xba\xd0\xbe\xd1\x88\xd0\xba\xd0\xb0",
         "<b>\xd0\xba\xd0\xbe\xd1\x88\xd0\xba\xd0\xb0</b> two"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode == CaseMode::kAuto ? "auto" : "latin");
    ScratchDir src;
    DataFolder data;
    WriteFile(src.File("t.tab"), source);
    Imported r = Import(data, SourceFormat::kTab, src.File("t.tab"), u"Cyr", c.mode);
    ASSERT_EQ(r.result, ImportResult::kDone) << r.error;
    EXPECT_EQ(SavedEntries(data.File("Cyr.DIC")), c.entries);
    const CDictInfo* rec = Record(data.cfg(), u"Cyr");
    // Stops the test here, because the checks below follow the pointer.
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->m_strUpCase, kDefaultUpCase + U16(c.up_tail));
    EXPECT_EQ(rec->m_strLoCase, kDefaultLoCase + U16(c.lo_tail));
  }
}

// The keys an import writes are the keys a search of the new dictionary
// folds its words to.
TEST(ImportCases, KeysFoldAsTheWordBaseFolds) {
  // Each case is a pair of case strings in which a capital and its small letter share a position.
  // The odd ones are meant to show where two implementations could part: for "ABA" against "xyz"
  // the letter A becomes x and not z, and for "ABC" against "ab" the letter C has no partner.
  const struct Case {
    const char* what;
    std::u16string up, lo;
  } cases[] = {
      {"the Latin pairs", kDefaultUpCase, kDefaultLoCase},
      {"no case strings", u"", u""},
      {"a capital twice: its first place decides", u"ABA", u"xyz"},
      {"a capital without a small letter stays", u"ABC", u"ab"},
      {"Cyrillic", u"\u0416\u0423\u041a", u"\u0436\u0443\u043a"},
  };
  // Besides plain words there are signs that are not letters, an empty word, and code units at the
  // edge of the range with a surrogate that has no second half.
  const std::u16string words[] = {u"Cat's-Eye 2",
                                  u"ABBA",
                                  u"\u0416\u0423\u041a \u0436\u0443\u043a",
                                  u"",
                                  u"c-a-B",
                                  std::u16string{0xFFFF, 0xD800, u'A'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppConfig cfg;
    cfg.m_arrDicts.emplace_back(u"K", u"");
    cfg.m_arrDicts[0].m_strUpCase = c.up;
    cfg.m_arrDicts[0].m_strLoCase = c.lo;
    // Only the case folding is used here, so the word base is never opened and needs no files.
    const CWordString ws(Env::Default(), "", &cfg);
    const KeyFolding folding(c.up, c.lo);
    // KeyFolding does in one call what a search does in two, dropping what is not a letter and
    // then mapping the case. If the two differed for a word, the import would store it under a key
    // that no search arrives at.
    for (const std::u16string& w : words)
      EXPECT_EQ(folding.Key(w), ws.MapCase(KeepLetters(w))) << Utf16ToUtf8(w);
  }
}

// --- refusals and damage ---------------------------------------------------

TEST(ImportRefused, NameTakenOrNotValid) {
  ScratchDir src;
  WriteFile(src.File("t.tab"), "cat\tkot\n");
  // existing_file is null when the name itself is the reason for the refusal or is taken by a
  // record of the default configuration.
  struct Case {
    const char* what;
    std::u16string name;
    const char* existing_file;  // written before the import, must stay as it is
    const char16_t* message;
  } cases[] = {
      {"a record", u"RusEng", nullptr, u"Dictionary already exists!"},
      {"an entry file", u"Old", "Old.DIC", u"Dictionary already exists!"},
      {"an offset index", u"Old", "Old.DAT", u"Dictionary already exists!"},
      {"a full stop", u"Eng.Rus", nullptr, u"Incorrect name!"},
      {"blank", u"  ", nullptr, u"Incorrect name!"},
      {"the working files' name", u"temp", nullptr, u"Incorrect name!"},
      {"the scratch index's name", u"TEMP1", nullptr, u"Incorrect name!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataFolder data;
    // The file is written before the listing is taken, so that it belongs to the state the folder
    // has to keep.
    if (c.existing_file) WriteFile(data.File(c.existing_file), "keep");
    const AppConfig before = data.cfg();
    const std::set<std::string> listing = FolderListing(data.path());
    Imported r = Import(data, SourceFormat::kTab, src.File("t.tab"), c.name);
    EXPECT_EQ(r.result, ImportResult::kRefused);
    // Exactly one message, so a refusal that asks or warns a second time would fail here too.
    EXPECT_EQ(r.messages, std::vector<std::u16string>{c.message});
    EXPECT_EQ(data.cfg(), before);
    EXPECT_EQ(FolderListing(data.path()), listing);
    if (c.existing_file) {
      EXPECT_EQ(ReadFile(data.File(c.existing_file)), "keep");
    }
  }
}

// Each fixture is damaged in one place; the message names the file and the
// byte, and the data folder is left as it was.
TEST(ImportDamaged, NamesTheFileAndTheByteAndLeavesNothing) {
  // make writes a whole fixture and then damages it, and its result is the source to import. The
  // file the message has to name may be another one of the set, as when a .dict.dz is damaged and
  // the import is started from the .index.
  struct Damage {
    const char* what;
    SourceFormat format;
    // Writes the fixture into dir; returns the source, and sets the file
    // that the message must name and the byte (npos: not checked).
    std::function<std::string(const ScratchDir&, std::string*, uint64_t*)> make;
    const char* says;
  };
  const auto dictd = [](const ScratchDir& dir, bool dz) {
    return WriteDictd(dir.File("d"), kDictdArticles, kDictdLines, dz);
  };
  // The second word is number 1, so the synonym is valid until a case below replaces the .syn.
  const auto star = [](const ScratchDir& dir, StarDictFiles f) {
    return WriteStarDict(dir.File("s"), {{"cat", "kot"}, {"dog", "pes"}}, {{"hound", 1}}, f);
  };
  const Damage damages[] = {
      {".index: a bad digit", SourceFormat::kDictd,
       [&](const ScratchDir& dir, std::string* file, uint64_t* at) {
         // The search begins at the line feed before "Cat", and adding 1 gives the start of its
         // line. Four bytes further, behind the three letters and the tab, is the first digit of
         // the offset.
         const std::string index = dictd(dir, false);
         std::string bytes = ReadFile(index);
         const size_t line = bytes.find("\nCat\t") + 1;
         bytes[line + 4] = '*';  // the first digit of the offset
         WriteFile(index, bytes);
         *file = index;
         *at = line + 4;
         return index;
       },
       "line 4: the offset is not a dictd number"},
      {".index: past the end of .dict", SourceFormat::kDictd,
       [&](const ScratchDir& dir, std::string* file, uint64_t* at) {
         const std::string index = dictd(dir, false);
         std::string bytes = ReadFile(index);
         *at = bytes.find("\nkitten\t") + 1;
         // The new digits go in at the end of the line, so they enlarge the length and leave the
         // offset as it was. The place to be named is the start of the line and not that of the
         // field.
         bytes.insert(bytes.find('\n', *at), "AAA");  // the length times 4096
         WriteFile(index, bytes);
         *file = index;
         return index;
       },
       "runs past the end of"},
      {".dict.dz: cut short", SourceFormat::kDictd,
       [&](const ScratchDir& dir, std::string* file, uint64_t* at) {
         const std::string index = dictd(dir, true);
         *file = dir.File("d.dict.dz");
         std::string bytes = ReadFile(*file);
         // The cut takes the trailer and some of the last chunks, while the chunk table at the
         // front still lists them all. The byte to be named is the one where the file now ends.
         bytes.resize(bytes.size() - 300);
         WriteFile(*file, bytes);
         *at = bytes.size();
         return index;
       },
       "cut short"},
      {".dict.dz: a damaged chunk", SourceFormat::kDictd,
       [&](const ScratchDir& dir, std::string* file, uint64_t* at) {
         const std::string index = dictd(dir, true);
         *file = dir.File("d.dict.dz");
         std::string bytes = ReadFile(*file);
         // Reads a little-endian 16-bit number out of the file's bytes, the form of the dictzip
         // header fields.
         const auto u16 = [&](size_t k) {
           return static_cast<size_t>(static_cast<unsigned char>(bytes[k]) |
                                      static_cast<unsigned char>(bytes[k + 1]) << 8);
         };
         // The chunk that holds the start of "Cat", the first article read.
         const size_t chunk = kDictdArticles[0].size() / 64;
         *at = 22 + 2 * u16(20);
         // Byte 20 holds the chunk count and the table begins at 22, so the first chunk lies right
         // behind the table; adding the sizes of the chunks before it leads to the wanted one.
         // "Cat" starts at 5016 and 5016 / 64 is 78, which the message, counting from 1, calls
         // chunk 79.
         for (size_t c = 0; c < chunk; ++c) *at += u16(22 + 2 * c);
         // The lowest three bits of a deflate block give the last-block mark and a two-bit type,
         // and with all bits set the type is the reserved value 3, which no inflater accepts.
         bytes[*at] = '\xFF';  // a block of no known type
         WriteFile(*file, bytes);
         return index;
       },
       "chunk 79 of"},
      {".ifo: not a StarDict file", SourceFormat::kStarDict,
       [&](const ScratchDir& dir, std::string* file, uint64_t* at) {
         *file = star(dir, {});
         // The first line lacks the "'s" of "StarDict's", and the rest looks like an ordinary
         // .ifo, so only the check of that line can turn it down.
         WriteFile(*file, "StarDict dict ifo file\nversion=2.4.2\n");
         *at = 0;
         return *file;
       },
       "does not start with"},
      {".idx: cut short", SourceFormat::kStarDict,
       [&](const ScratchDir& dir, std::string* file, uint64_t* at) {
         const std::string ifo = star(dir, {});
         *file = dir.File("s.idx");
         std::string bytes = ReadFile(*file);
         // Two records of 12 bytes make 24, which the .ifo still states, while the file now ends
         // at byte 21 inside the last size.
         bytes.resize(bytes.size() - 3);
         WriteFile(*file, bytes);
         *at = bytes.size();
         return ifo;
       },
       "the .ifo says"},
      {".idx.gz: cut short", SourceFormat::kStarDict,
       [&](const ScratchDir& dir, std::string* file, uint64_t* at) {
         const std::string ifo = star(dir, {32, "m", true, false});
         *file = dir.File("s.idx.gz");
         std::string bytes = ReadFile(*file);
         // Takes away the trailer's eight bytes and the last two of the compressed data. How far a
         // reader gets before it notices is not laid down here, so the test only asks that some
         // byte is named.
         bytes.resize(bytes.size() - 10);
         WriteFile(*file, bytes);
         *at = std::string::npos;
         return ifo;
       },
       "cut short"},
      {".syn: a word that is not there", SourceFormat::kStarDict,
       [&](const ScratchDir& dir, std::string* file, uint64_t* at) {
         const std::string ifo = star(dir, {});
         *file = dir.File("s.syn");
         std::string bytes = "hound";
         bytes.push_back('\0');
         // Words are counted from 0, so with two words 2 is the first number that points at
         // nothing.
         PutBe32(&bytes, 2);
         WriteFile(*file, bytes);
         *at = 0;
         return ifo;
       },
       "points at word 2 of 2"},
      {".idx.gz: longer than the .ifo says", SourceFormat::kStarDict,
       [&](const ScratchDir& dir, std::string* file, uint64_t* at) {
         const std::string ifo = star(dir, {32, "m", true, false});
         *file = dir.File("s.idx.gz");
         // The index twice over, so the first half agrees with the .ifo and the surplus starts
         // where the stated size ends. That place is counted in the uncompressed data, not in the
         // .gz file.
         const std::string idx = Gunzip(ReadFile(*file));
         WriteFile(*file, Gzip(idx + idx));
         *at = idx.size();
         return ifo;
       },
       "holds more than"},
      {".index: an article of more than 64 MiB", SourceFormat::kDictd,
       [&](const ScratchDir& dir, std::string* file, uint64_t* at) {
         *file = dir.File("d.index");
         // E is 4 and B is 1, so "EAAAB" is 4 * 64^4 + 1 = 67108865, one byte over the limit.
         WriteFile(*file, "cat\tA\tEAAAB\n");  // 64 MiB + 1 bytes at 0
         WriteFile(dir.File("d.dict"), "");
         // Makes the data as long as the index says without writing it. Were the file shorter, the
         // article would run past its end and the size limit would not be what is tested.
         std::filesystem::resize_file(dir.File("d.dict"), (uint64_t{64} << 20) + 1);
         *at = 0;
         return *file;
       },
       "line 1: the article at 0 of 67108865 bytes is longer than 64 MiB"},
      {".idx: an article of more than 64 MiB", SourceFormat::kStarDict,
       [&](const ScratchDir& dir, std::string* file, uint64_t* at) {
         const std::string ifo = star(dir, {});
         // Word, closing zero and a 32-bit offset of 0; the size follows. The second record is
         // kept so that the index is still 24 bytes long, as the .ifo says, and gets past the
         // check of its length.
         std::string idx = Bytes("cat\0\0\0\0\0");
         PutBe32(&idx, (uint32_t{64} << 20) + 1);
         WriteFile(dir.File("s.idx"), idx + Bytes("dog\0\0\0\0\0\0\0\0\3"));
         std::filesystem::resize_file(dir.File("s.dict"), (uint64_t{64} << 20) + 1);
         *file = dir.File("s.idx");
         *at = 0;
         return ifo;
       },
       "word 1: the article at 0 of 67108865 bytes is longer than 64 MiB"},
      {".dict.dz without a chunk table: past its end", SourceFormat::kDictd,
       [&](const ScratchDir& dir, std::string* file, uint64_t* at) {
         const std::string index = dictd(dir, false);
         // The article "colour" covers bytes 5080 to 5094, so data cut to 5090 bytes ends inside
         // it. A gzip file without a chunk table states no chunk sizes, and the articles before
         // this one can still be read.
         WriteFile(dir.File("d.dict.dz"), Gzip(ReadFile(dir.File("d.dict")).substr(0, 5090)));
         std::filesystem::remove(dir.File("d.dict"));
         *file = index;
         *at = ReadFile(index).find("\ncolour\t") + 1;
         return index;
       },
       "line 6: the article at 5080 of 15 bytes runs past the end"},
      {"tab: no tab", SourceFormat::kTab,
       [&](const ScratchDir& dir, std::string* file, uint64_t* at) {
         *file = dir.File("t.tab");
         // The first line takes eight bytes with its line feed, so the second line starts at byte
         // 8.
         WriteFile(*file, "cat\tkot\ndog pes\n");
         *at = 8;
         return *file;
       },
       "line 2: no tab"},
      {"tab: not UTF-8", SourceFormat::kTab,
       [&](const ScratchDir& dir, std::string* file, uint64_t* at) {
         *file = dir.File("t.tab");
         // Here the byte itself is named and not the start of its line: 8 bytes for the first line
         // and 5 for "dog", the tab and "p". 0xE9 would start a three-byte sequence, but an "s"
         // follows it.
         WriteFile(*file, "cat\tkot\ndog\tp\xe9s\n");
         *at = 13;
         return *file;
       },
       "line 2: not UTF-8"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    ScratchDir src;
    DataFolder data;
    std::string file;
    uint64_t at = 0;
    // The fixture goes into a folder of its own, so nothing it writes shows up in the listing of
    // the data folder taken below.
    const std::string source = d.make(src, &file, &at);
    const AppConfig before = data.cfg();
    const std::string cfg_bytes = ReadFile(data.File(kConfigFileName));
    const std::set<std::string> listing = FolderListing(data.path());
    Imported r = Import(data, d.format, source, u"Broken");
    ASSERT_EQ(r.result, ImportResult::kFailed);
    // The message must begin with the full path and the byte. Where the byte is not checked, the
    // text up to the number still has to be there.
    const std::string place =
        at == std::string::npos ? file + ": byte " : file + ": byte " + std::to_string(at) + ": ";
    EXPECT_TRUE(r.error.starts_with(place)) << r.error << "\nexpected to start with " << place;
    EXPECT_NE(r.error.find(d.says), std::string::npos) << r.error;
    // The configuration in memory, its file and the list of names are compared one by one, since
    // an import that gave up late could have changed any of them alone.
    EXPECT_EQ(data.cfg(), before);
    EXPECT_EQ(ReadFile(data.File(kConfigFileName)), cfg_bytes);
    EXPECT_EQ(FolderListing(data.path()), listing);
  }
}

// Whichever single file call fails, the import is either done or leaves the
// data folder and the configuration as they were.
TEST(ImportFaults, AFailedCallLeavesNothingBehind) {
  ScratchDir src;
  WriteFile(src.File("t.tab"), "cat\tkot\ndog\tpes\n");
  // How often a faultless import makes each kind of call. The loops below fail each of those calls
  // in turn, one in each run.
  test::CallCounts clean{};
  {
    DataFolder data;
    test::FaultEnv env;
    ASSERT_EQ(
        Import(data, SourceFormat::kTab, src.File("t.tab"), u"New", CaseMode::kAuto, &env).result,
        ImportResult::kDone);
    clean = env.counts();
  }
  int failures = 0;
  for (test::Call kind : test::kAllCalls) {
    // Calls are counted from 1. Each round has a new data folder and a new environment, so a fault
    // leaves no trace in the next round.
    for (int k = 1; k <= clean[static_cast<int>(kind)]; ++k) {
      SCOPED_TRACE(std::string(test::CallName(kind)) + " " + std::to_string(k));
      DataFolder data;
      const AppConfig before = data.cfg();
      const std::string cfg_bytes = ReadFile(data.File(kConfigFileName));
      const std::set<std::string> listing = FolderListing(data.path());
      test::FaultEnv env;
      env.FailCall(kind, k);
      Imported r =
          Import(data, SourceFormat::kTab, src.File("t.tab"), u"New", CaseMode::kAuto, &env);
      // Some calls may fail without spoiling the import. In that case it has to be complete, with
      // both entries in the file.
      if (r.result == ImportResult::kDone) {
        EXPECT_EQ(SavedEntries(data.File("New.DIC")).size(), 2u);
        continue;
      }
      // From here on the import has reported an error, and everything has to be as it was before
      // it.
      ++failures;
      EXPECT_EQ(r.result, ImportResult::kFailed);
      EXPECT_FALSE(r.error.empty());
      EXPECT_EQ(data.cfg(), before);
      EXPECT_EQ(ReadFile(data.File(kConfigFileName)), cfg_bytes);
      EXPECT_EQ(FolderListing(data.path()), listing);
    }
  }
  // Guards the test itself: if the faults no longer reached the import, every round would end as
  // done and the checks above would never run.
  EXPECT_GT(failures, 5);
}

// A process killed at any file call of an import (every call from the k-th
// on throws, so nothing after it reaches the disk) leaves nothing under the
// dictionary's name without its record. The next import clears what it
// left: of the same name when no record was written, else of another name,
// after which the killed one is whole.
TEST(ImportKilled, NothingUnderTheNameWithoutItsRecord) {
  ScratchDir src;
  WriteFile(src.File("t.tab"), "cat\tkot\ndog\tpes\n");
  test::CallCounts clean{};
  {
    DataFolder data;
    test::FaultEnv env;
    ASSERT_EQ(
        Import(data, SourceFormat::kTab, src.File("t.tab"), u"Imp", CaseMode::kAuto, &env).result,
        ImportResult::kDone);
    clean = env.counts();
  }
  int recorded_kills = 0, unrecorded_kills = 0;
  for (test::Call kind : test::kAllCalls) {
    for (int k = 1; k <= clean[static_cast<int>(kind)]; ++k) {
      SCOPED_TRACE(std::string(test::CallName(kind)) + " " + std::to_string(k));
      DataFolder data;
      std::set<std::string> expected = FolderListing(data.path());
      bool killed = false;
      {
        test::FaultEnv env;
        env.CrashAt(kind, k);
        try {
          Import(data, SourceFormat::kTab, src.File("t.tab"), u"Imp", CaseMode::kAuto, &env);
        } catch (const test::SimulatedCrash&) {
          killed = true;
        }
      }
      ASSERT_TRUE(killed);
      // The next start reads what the disk holds.
      AppConfig on_disk;
      ReadConfig(Env::Default(), data.path(), &on_disk);
      const bool recorded = Record(on_disk, u"Imp") != nullptr;
      if (!recorded) {
        ++unrecorded_kills;
        EXPECT_FALSE(std::filesystem::exists(data.File("Imp.DIC")));
        EXPECT_FALSE(std::filesystem::exists(data.File("Imp.DAT")));
      } else {
        ++recorded_kills;
      }
      data.cfg() = on_disk;
      const Imported next = Import(data, SourceFormat::kTab, src.File("t.tab"),
                                   recorded ? u"Next" : u"Imp", CaseMode::kAuto);
      ASSERT_EQ(next.result, ImportResult::kDone) << next.error;
      for (const char* name : {"Imp.DIC", "Imp.DAT"}) expected.insert(name);
      if (recorded)
        for (const char* name : {"Next.DIC", "Next.DAT"}) expected.insert(name);
      EXPECT_EQ(FolderListing(data.path()), expected);  // no scratch file left
      EXPECT_EQ(SavedEntries(data.File("Imp.DIC")).size(), 2u);
      AppConfig opened = data.cfg();
      for (size_t i = 0; i < opened.m_arrDicts.size(); ++i)
        if (opened.m_arrDicts[i].m_strName == u"Imp") opened.m_nCurDict = static_cast<int32_t>(i);
      CWordString ws(Env::Default(), data.path(), &opened);
      ASSERT_TRUE(ws.OpenWordBase());
      EXPECT_EQ(ws.GetWordCount(), 2u);
    }
  }
  // Both sides of the record's write were reached.
  EXPECT_GT(recorded_kills, 0);
  EXPECT_GT(unrecorded_kills, 5);
}

// --- export ----------------------------------------------------------------

// A data folder with one dictionary written from key@text lines (in order)
// and case strings of its own, opened.
class ExportFolder {
 public:
  // Lines are written to the entry file as they come, so the caller has to give them in key order.
  // The configuration has this one dictionary and no default ones. The files and the case strings
  // have to be in place before the word base is created and opened, hence the order of the steps.
  ExportFolder(const std::vector<std::u16string>& lines, std::u16string up = kDefaultUpCase,
               std::u16string lo = kDefaultLoCase, std::u16string info = u"") {
    cfg_.m_arrDicts.emplace_back(u"Ex", info);
    cfg_.m_arrDicts[0].m_strUpCase = up;
    cfg_.m_arrDicts[0].m_strLoCase = lo;
    WriteFile(dir_.File("Ex.DIC"), test::Utf16Lines(lines, u"\r\n"));
    ws_ = std::make_unique<CWordString>(Env::Default(), dir_.path(), &cfg_);
    EXPECT_TRUE(ws_->OpenWordBase());
  }
  CWordString& ws() { return *ws_; }
  std::string File(const std::string& name) const { return dir_.File(name); }
  const std::string& path() const { return dir_.path(); }

 private:
  ScratchDir dir_;
  AppConfig cfg_;
  // Declared last and so destroyed first, while the folder and the configuration it was given
  // still exist. It is a pointer because it can only be made once the constructor has filled in
  // both.
  std::unique_ptr<CWordString> ws_;
};

TEST(ExportSplit, BoldLeadBecomesTheHeadwordOnlyWhenItFoldsToTheKey) {
  // The one entry is there only so that the word base opens; the test uses it for its case folding
  // and passes keys and texts of its own.
  ExportFolder f({u"a@a"});
  struct Case {
    const char* key;
    const char* text;
    const char* headword;
    const char* article;
  } cases[] = {
      {"cat", "<b>Cat</b> \xd0\xba\xd0\xbe\xd1\x82", "Cat", "\xd0\xba\xd0\xbe\xd1\x82"},
      {"att", "<b>AT&amp;T</b> x &amp; y", "AT&T", "x &amp; y"},
      {"cat", "<b>cat</b>", "cat", ""},
      {"cat", "<b>cat</b> <b>cat</b> two", "cat", "<b>cat</b> two"},
      {"a", "a", "a", "a"},                              // no lead
      {"dog", "<b>Cat</b> x", "dog", "<b>Cat</b> x"},    // another key
      {"cat", "<b>cat</b>, x", "cat", "<b>cat</b>, x"},  // no space behind the lead
      {"cat", "<b>c<i>a</i>t</b> x", "cat", "<b>c<i>a</i>t</b> x"},
      {"att", "<b>AT&#38;T</b> x", "att", "<b>AT&#38;T</b> x"},  // not written so by an import
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::u16string headword, article;
    // When the lead is accepted, the headword comes from it with its escapes undone, and the
    // article loses the lead and the one space behind it. Otherwise the key becomes the headword
    // and the text is left whole.
    SplitEntry(f.ws(), U16(c.key), U16(c.text), &headword, &article);
    EXPECT_EQ(Utf16ToUtf8(headword), c.headword);
    EXPECT_EQ(Utf16ToUtf8(article), c.article);
  }
}

struct IdxRecord {
  std::string word;
  uint32_t offset, size;
};

// Reads records with 32-bit offsets: the word, a zero byte, then offset and size, four bytes each
// with the highest first.
std::vector<IdxRecord> ParseIdx(const std::string& idx) {
  std::vector<IdxRecord> out;
  for (size_t pos = 0; pos < idx.size();) {
    const size_t zero = idx.find('\0', pos);
    // The zero byte and the eight bytes of numbers make nine. A record that does not fit is
    // reported and ends the reading, so nothing is read beyond the string.
    if (zero == std::string::npos || zero + 9 > idx.size()) {
      ADD_FAILURE() << "a cut record at " << pos;
      break;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(idx.data() + zero + 1);
    // Each byte is widened to 32 unsigned bits before the shift; as an int, a byte from 0x80 on
    // moved by 24 would not fit.
    out.push_back({idx.substr(pos, zero - pos),
                   uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3],
                   uint32_t{p[4]} << 24 | uint32_t{p[5]} << 16 | uint32_t{p[6]} << 8 | p[7]});
    pos = zero + 9;
  }
  return out;
}

TEST(ExportStarDict, IfoAndTheIdxInStarDictOrder) {
  // No case strings: "Apple" and "apple" are two keys, as are "b" and
  // "Banana"; StarDict sorts ASCII letters without case first, then by byte.
  ExportFolder f({u"Apple@<b>Apple</b> red", u"Banana@<b>Banana</b> yellow", u"Zoo@<b>Zoo</b> z",
                  u"apple@<b>apple</b> green", u"b@<b>b</b> bee", u"x@<b>Y</b> kept whole",
                  u"\u00e4@<b>\u00e4</b> umlaut"},
                 u"", u"", u"An info\ntext");
  ExportCounts counts;
  const Status exported = ExportDictionary(f.ws(), ExportFormat::kStarDict, f.path(), &counts);
  ASSERT_TRUE(exported.ok()) << exported.message();
  EXPECT_EQ(counts.entries, 7u);
  const std::string idx = ReadFile(f.File("Ex.idx"));
  const std::string dict = ReadFile(f.File("Ex.dict"));
  // The description was given with a line break in it. Every line of an .ifo is a key and its
  // value, so the break has to turn into a space. The index size is taken from the exported file
  // itself.
  EXPECT_EQ(ReadFile(f.File("Ex.ifo")),
            "StarDict's dict ifo file\nversion=2.4.2\nbookname=Ex\nwordcount=7\nidxfilesize=" +
                std::to_string(idx.size()) + "\ndescription=An info text\nsametypesequence=h\n");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Apple", "red"},      {"apple", "green"},           {"b", "bee"},
      {"Banana", "yellow"},  {"x", "<b>Y</b> kept whole"}, {"Zoo", "z"},
      {"\xc3\xa4", "umlaut"}};
  const std::vector<IdxRecord> records = ParseIdx(idx);
  ASSERT_EQ(records.size(), expected.size());
  uint32_t next = 0;
  // Every record has to start where the one before it ended, and the last has to end with the
  // file. The .dict therefore follows the order of the index and has no gaps or unused bytes.
  for (size_t k = 0; k < records.size(); ++k) {
    EXPECT_EQ(records[k].word, expected[k].first);
    EXPECT_EQ(records[k].offset, next);
    EXPECT_EQ(dict.substr(records[k].offset, records[k].size), expected[k].second);
    next = records[k].offset + records[k].size;
  }
  EXPECT_EQ(next, dict.size());
  // The index's working file must not be left beside the finished dictionary.
  EXPECT_FALSE(std::filesystem::exists(f.File("Ex.idx.part")));
}

TEST(ExportStarDict, SdcvReadsIt) {
  if (std::system("command -v sdcv >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sdcv";
  // The case strings get the pair Ё and ё in addition. Without it the lead "Ёж" would not fold to
  // the key "ёж", and the word would be exported under its key.
  ExportFolder f(
      {u"cat@<b>Cat</b> <i>n.</i> \u043a\u043e\u0442", u"dog@<b>dog</b> \u043f\u0451\u0441",
       u"\u0451\u0436@<b>\u0401\u0436</b> hedgehog"},
      std::u16string(kDefaultUpCase) + u"\u0401", std::u16string(kDefaultLoCase) + u"\u0451");
  std::filesystem::create_directories(f.File("sd/dic"));
  ExportCounts counts;
  const Status exported =
      ExportDictionary(f.ws(), ExportFormat::kStarDict, f.File("sd/dic"), &counts);
  ASSERT_TRUE(exported.ok()) << exported.message();
  const std::pair<const char*, const char*> lookups[] = {
      {"Cat", "<i>n.</i> \xd0\xba\xd0\xbe\xd1\x82"},
      {"dog", "\xd0\xbf\xd1\x91\xd1\x81"},
      {"\xd0\x81\xd0\xb6", "hedgehog"},
  };
  for (const auto& [word, article] : lookups) {
    SCOPED_TRACE(word);
    // The home and cache folders are moved into the scratch folder, so sdcv neither reads the
    // user's settings nor leaves files there. It is held to the given data folder, to exact
    // matches and to JSON output.
    const std::string cmd = "XDG_CACHE_HOME='" + f.File("cache") + "' HOME='" + f.path() +
                            "' sdcv -x -n -e -j --data-dir '" + f.File("sd") + "' '" + word +
                            "' >'" + f.File("sdcv.out") + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const nlohmann::json found = nlohmann::json::parse(ReadFile(f.File("sdcv.out")));
    ASSERT_EQ(found.size(), 1u) << found.dump();
    EXPECT_EQ(found[0]["word"], word);
    EXPECT_EQ(std::string(Utf16ToUtf8(Trim(U16(found[0]["definition"].get<std::string>())))),
              article);
  }
}

// An entry may hold several texts joined by <hr>, each with its own bold lead. Leads behind the
// first are collected when they fold to the key, once each and without the headword: "Cat", "cat",
// "CAT", "Cat", "cat" give the headword "Cat" and the list "cat", "CAT".
TEST(ExportSplit, MergedLeadsAreTheOtherHeadwords) {
  ExportFolder f({u"a@a"});
  const struct {
    const char* key;
    const char* text;
    const char* headword;
    std::vector<std::string> merged;
  } cases[] = {
      {"cat",
       "<b>Cat</b> a<hr><b>cat</b> b<hr><b>CAT</b><hr><b>Cat</b> c<hr><b>cat</b>",
       "Cat",
       {"cat", "CAT"}},
      // the first lead is not the entry's: its key is the headword
      {"att", "<b>x</b><hr><b>AT&amp;T</b> y", "att", {"AT&T"}},
      {"cat", "<b>Cat</b> a<hr><b>cat</b><hr><b>kat</b> x", "Cat", {"cat"}},
      // not as an import writes a lead, or of another key
      {"cat", "<b>Cat</b> a<hr><b>cat</b>, b", "Cat", {}},
      {"cat", "<b>Cat</b> a<hr><b>c<i>a</i>t</b> b", "Cat", {}},
      {"cat", "<b>Cat</b> a<hr> <b>cat</b> b", "Cat", {}},
      {"cat", "<b>Cat</b> a<hr><b>dog</b> b", "Cat", {}},
      {"cat", "<b>Cat</b> a<hr><b> cat</b> b", "Cat", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::u16string headword, article, plain_headword, plain_article;
    std::vector<std::u16string> merged;
    // The last argument is optional. The second call below leaves it out and has to give the same
    // headword and article.
    SplitEntry(f.ws(), U16(c.key), U16(c.text), &headword, &article, &merged);
    EXPECT_EQ(Utf16ToUtf8(headword), c.headword);
    std::vector<std::string> got;
    for (const std::u16string& m : merged) got.push_back(Utf16ToUtf8(m));
    EXPECT_EQ(got, c.merged);
    // The headword and the article are what they are without asking for
    // the merged leads.
    SplitEntry(f.ws(), U16(c.key), U16(c.text), &plain_headword, &plain_article);
    EXPECT_EQ(plain_headword, headword);
    EXPECT_EQ(plain_article, article);
  }
}

// The words of a StarDict dictionary as a reader finds them (each .idx word
// and .syn word with the text of its article), read with our own reader.
std::map<std::string, std::string> StarDictWords(const std::string& ifo) {
  // Goes through the importer's source interface, so words and synonyms appear alike, each as an
  // article with its headword and a body to read.
  std::unique_ptr<Source> source;
  const Status st = OpenSource(Env::Default(), SourceFormat::kStarDict, ifo, &source);
  EXPECT_TRUE(st.ok()) << st.message();
  std::map<std::string, std::string> words;
  if (!st.ok()) return words;
  for (const SourceArticle& a : source->articles()) {
    std::u16string html;
    SourceError error;
    EXPECT_TRUE(source->ReadBody(a.body, &html, &error)) << error.Message();
    // A word listed twice, in the .idx or in the .syn, would hide behind the map's single key, so
    // a failed insertion is reported.
    EXPECT_TRUE(words.emplace(Utf16ToUtf8(a.headword), Utf16ToUtf8(html)).second)
        << Utf16ToUtf8(a.headword) << " twice";
  }
  return words;
}

// Every headword of an entry finds it in the StarDict export: the bold
// leads merged into it, and the words of entries whose article is another's
// (written once), through the .syn.
TEST(ExportStarDict, EveryHeadwordFindsItsArticle) {
  // The four synonyms are "cat" and "CAT" for Cat, "cause" for 'cause, and "colour", whose article
  // equals that of "color" and is stored once. In the dog entry the lead "Cat" folds to another
  // key and the second "dog" repeats the headword, so neither is a synonym.
  ExportFolder f({
      u"cat@<b>Cat</b> \u043a\u043e\u0442<hr><b>cat</b> two<hr><b>CAT</b> scan<hr><b>cat</b> again",
      u"cause@<b>'cause</b> because<hr><b>cause</b> reason",
      u"color@<b>color</b> a hue",
      u"colour@<b>colour</b> a hue",
      u"dog@<b>dog</b> bark<hr><b>Cat</b> not its key<hr><b>dog</b>",
      u"hue@hue",
  });
  std::filesystem::create_directories(f.File("sd/dic"));
  // A .syn of an earlier export with other words is replaced.
  WriteFile(f.File("sd/dic/Ex.syn"), std::string("old\0\0\0\0\7", 8));
  ExportCounts counts;
  const Status exported =
      ExportDictionary(f.ws(), ExportFormat::kStarDict, f.File("sd/dic"), &counts);
  ASSERT_TRUE(exported.ok()) << exported.message();
  // Entries are counted as the dictionary has them, six, although the .idx has only five words
  // because colour and color share one.
  EXPECT_EQ(counts.entries, 6u);
  EXPECT_EQ(counts.synonyms, 4u);
  const std::string cat =
      "\xd0\xba\xd0\xbe\xd1\x82<hr><b>cat</b> two<hr><b>CAT</b> scan<hr><b>cat</b> again";
  const std::string cause = "because<hr><b>cause</b> reason";
  const std::string dog = "bark<hr><b>Cat</b> not its key<hr><b>dog</b>";
  const std::map<std::string, std::string> expected = {
      {"Cat", cat},       {"cat", cat},        {"CAT", cat}, {"'cause", cause}, {"cause", cause},
      {"color", "a hue"}, {"colour", "a hue"}, {"dog", dog}, {"hue", "hue"},
  };
  EXPECT_EQ(StarDictWords(f.File("sd/dic/Ex.ifo")), expected);

  // Five articles, and the synonyms in StarDict's order with the number of
  // their word in the .idx ('cause, Cat, color, dog, hue).
  const std::string idx = ReadFile(f.File("sd/dic/Ex.idx"));
  EXPECT_EQ(ReadFile(f.File("sd/dic/Ex.ifo")),
            "StarDict's dict ifo file\nversion=2.4.2\nbookname=Ex\nwordcount=5\nsynwordcount=4\n"
            "idxfilesize=" +
                std::to_string(idx.size()) + "\nsametypesequence=h\n");
  EXPECT_EQ(ReadFile(f.File("sd/dic/Ex.syn")),
            Bytes("CAT\0\0\0\0\1cat\0\0\0\0\1cause\0\0\0\0\0colour\0\0\0\0\2"));

  if (std::system("command -v sdcv >/dev/null 2>&1") == 0) {
    for (const auto& [word, article] : expected) {
      SCOPED_TRACE(word);
      // The word stands in double quotes here, since "'cause" begins with the single quote that
      // the other arguments are wrapped in.
      const std::string cmd = "XDG_CACHE_HOME='" + f.File("cache") + "' HOME='" + f.path() +
                              "' sdcv -x -n -e -j --data-dir '" + f.File("sd") + "' \"" + word +
                              "\" >'" + f.File("sdcv.out") + "' 2>/dev/null";
      ASSERT_EQ(std::system(cmd.c_str()), 0);
      const nlohmann::json found = nlohmann::json::parse(ReadFile(f.File("sdcv.out")));
      // sdcv may give more than one hit for a word, for instance when words differ only in case.
      // However many there are, each has to show the expected article.
      ASSERT_GE(found.size(), 1u) << found.dump();
      for (const auto& hit : found)
        EXPECT_EQ(Utf16ToUtf8(Trim(U16(hit["definition"].get<std::string>()))), article);
    }
  }

  // Exported again without synonyms, the dictionary has no .syn left.
  ExportFolder plain({u"cat@<b>cat</b> one"});
  const Status again =
      ExportDictionary(plain.ws(), ExportFormat::kStarDict, f.File("sd/dic"), &counts);
  ASSERT_TRUE(again.ok()) << again.message();
  EXPECT_EQ(counts.synonyms, 0u);
  EXPECT_FALSE(std::filesystem::exists(f.File("sd/dic/Ex.syn")));
  EXPECT_EQ(StarDictWords(f.File("sd/dic/Ex.ifo")),
            (std::map<std::string, std::string>{{"cat", "one"}}));
}

TEST(ExportTab, OneLinePerEntryInHeadwordOrder) {
  ExportFolder f({u"a@a", u"att@<b>AT&amp;T</b> x\ty", u"cat@<b>Cat</b>"});
  ExportCounts counts;
  const Status exported = ExportDictionary(f.ws(), ExportFormat::kTab, f.File("out.tab"), &counts);
  ASSERT_TRUE(exported.ok()) << exported.message();
  // The first tab ends the headword and a tab in the article stays as it is, which the importer
  // reads back the same way. An entry without an article still gets its tab, so that the line
  // remains valid.
  EXPECT_EQ(ReadFile(f.File("out.tab")), "a\ta\nAT&T\tx\ty\nCat\t\n");
  EXPECT_EQ(counts.entries, 3u);
}

// An export imported again gives the same entries and case strings back.
TEST(ExportImport, RoundTripGivesTheSameEntries) {
  // The sources are chosen to put a strain on the way back: Cyrillic headwords that merge, quotes
  // and an ampersand in a headword, a tab and a bare ampersand in a text, an empty article, and
  // synonyms.
  ScratchDir src;
  const std::string tab = src.File("t.tab");
  WriteFile(tab,
            "\xd0\x9a\xd0\xbe\xd1\x88\xd0\xba\xd0\xb0\t<i>one</i>\n"
            "\xd0\xba\xd0\xbe\xd1\x88\xd0\xba\xd0\xb0\ttwo & <b>three</b>\n"
            "AT&T \"Bell\"\tphone\tcompany\n"
            "\xc3\x84rger\t\n");
  const std::string index = WriteDictd(src.File("d"), kDictdArticles, kDictdLines, true);
  const std::string ifo = WriteStarDict(src.File("s"), {{"Cat", "a\nb"}, {"dog", "<c>"}},
                                        {{"Kitty", 0}, {"CAT", 0}}, {64, "m", true, true});
  const std::pair<SourceFormat, std::string> sources[] = {
      {SourceFormat::kTab, tab}, {SourceFormat::kDictd, index}, {SourceFormat::kStarDict, ifo}};
  for (const auto& [format, source] : sources) {
    // Every source goes out through both formats. First is imported, exported and imported again
    // as Second in the same data folder, and then the two entry files are compared.
    for (ExportFormat out : {ExportFormat::kStarDict, ExportFormat::kTab}) {
      SCOPED_TRACE(source + (out == ExportFormat::kTab ? " via tab" : " via StarDict"));
      DataFolder data;
      ASSERT_EQ(Import(data, format, source, u"First").result, ImportResult::kDone);
      AppConfig opened = data.cfg();
      // The record just imported is the last one, and the export works on the dictionary that is
      // current.
      opened.m_nCurDict = static_cast<int32_t>(opened.m_arrDicts.size() - 1);
      CWordString ws(Env::Default(), data.path(), &opened);
      ASSERT_TRUE(ws.OpenWordBase());
      ExportCounts counts;
      // A tab export is given the file to write, a StarDict export the folder, in which it names
      // the files after the dictionary.
      const std::string target = out == ExportFormat::kTab ? data.File("First.tab") : data.path();
      const Status exported = ExportDictionary(ws, out, target, &counts);
      ASSERT_TRUE(exported.ok()) << exported.message();
      Imported again =
          Import(data, out == ExportFormat::kTab ? SourceFormat::kTab : SourceFormat::kStarDict,
                 out == ExportFormat::kTab ? target : data.File("First.ifo"), u"Second");
      ASSERT_EQ(again.result, ImportResult::kDone) << again.error;
      const Entries first = SavedEntries(data.File("First.DIC"));
      // Through StarDict a headword merged into an entry comes back as a
      // synonym of the entry's word, and merges again; the tab text keeps
      // it inside the article.
      uint64_t merged_leads = 0;
      // In an entry file a merged text begins with a rule followed by a bold lead, so counting
      // that pair gives the number of headwords merged.
      for (const auto& [key, text] : first)
        for (size_t at = text.find("<hr><b>"); at != std::string::npos;
             at = text.find("<hr><b>", at + 1))
          ++merged_leads;
      EXPECT_EQ(again.counts.merges, out == ExportFormat::kTab ? 0u : merged_leads);
      EXPECT_EQ(SavedEntries(data.File("Second.DIC")), first);
      EXPECT_EQ(first.size(), counts.entries);
      // Equal entries alone would not show that the case strings came back. They are chosen anew
      // from the headwords at the second import, and a letter lost on the way would change them.
      EXPECT_EQ(Record(data.cfg(), u"Second")->m_strUpCase,
                Record(data.cfg(), u"First")->m_strUpCase);
      EXPECT_EQ(Record(data.cfg(), u"Second")->m_strLoCase,
                Record(data.cfg(), u"First")->m_strLoCase);
    }
  }
}

// --- the command line ------------------------------------------------------

struct CliRun {
  int status;
  std::string out, err;
};

// Runs the program through a shell, so args is a piece of command line in which the caller quotes
// the paths. The names of the output files are appended to data_dir directly, which therefore has
// to end with a slash.
CliRun Cli(const std::string& data_dir, const std::string& args) {
  const std::string out = data_dir + "cli.out", err = data_dir + "cli.err";
  const std::string cmd = std::string("'") + LEXARA_CLI_PATH + "' --data-dir '" + data_dir + "' " +
                          args + " >'" + out + "' 2>'" + err + "'";
  const int rc = std::system(cmd.c_str());
  // A process ended by a signal has no exit status and gives -1, which no expected value equals.
  CliRun r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadFile(out), ReadFile(err)};
  // The output files lie in the data folder and have to go before a test compares its listing.
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

TEST(ImportCli, ImportExportAndTheirRefusals) {
  ScratchDir src, data;
  WriteFile(src.File("t.tab"), "Cat\tkot\ncat\tkoshka\n\xd0\x81\xd0\xb6\tyozh\n");
  CliRun r = Cli(data.path(), "import tab '" + src.File("t.tab") + "' Mine");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3 source articles, 2 entries written, 1 merges, 0 skipped without letters\n");
  // There is no entry "cats", yet the lookup answers with an entry near it; the text shows that
  // both lines of the source went into one.
  r = Cli(data.path(), "--dict Mine lookup cats");
  EXPECT_NE(r.out.find("\"entry\":\"<b>Cat</b> kot<hr><b>cat</b> koshka\""), std::string::npos)
      << r.out;
  r = Cli(data.path(), "--dict Mine lookup \xd0\x81\xd0\xb6");  // Ёж folds to ёж
  EXPECT_NE(r.out.find("\"match\":\"exact\""), std::string::npos) << r.out;

  // A name already in use is a refusal and gives status 1 with the plain message. The failures and
  // wrong arguments below give 2.
  r = Cli(data.path(), "import tab '" + src.File("t.tab") + "' Mine");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Dictionary already exists!\n");

  // Taken after the first import, so Mine and its files are part of the state that the failed
  // import has to leave alone.
  const std::set<std::string> listing = FolderListing(data.path());
  const std::string cfg = ReadFile(data.File(kConfigFileName));
  // The first line is valid and eight bytes long, so the fault is met at byte 8, after an article
  // has already been accepted.
  WriteFile(src.File("bad.tab"), "ok\tfine\nbroken\n");
  r = Cli(data.path(), "import tab '" + src.File("bad.tab") + "' Other");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "lexara-cli: " + src.File("bad.tab") +
                       ": byte 8: line 2: no tab between the headword and the text\n");
  EXPECT_EQ(FolderListing(data.path()), listing);
  EXPECT_EQ(ReadFile(data.File(kConfigFileName)), cfg);

  EXPECT_EQ(Cli(data.path(), "import tab '" + src.File("t.tab") + "' X --cases greek").status, 2);
  EXPECT_EQ(Cli(data.path(), "import csv '" + src.File("t.tab") + "' X").status, 2);

  // The folder is not made beforehand; the export creates it, as the check for the .ifo shows.
  r = Cli(data.path(), "export stardict Mine '" + src.File("out") + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2 entries exported, 1 synonyms\n");  // "cat", merged into "Cat"
  EXPECT_TRUE(std::filesystem::exists(src.File("out/Mine.ifo")));
  r = Cli(data.path(), "export tab Mine '" + src.File("mine.tab") + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(src.File("mine.tab")),
            "Cat\tkot<hr><b>cat</b> koshka\n\xd0\x81\xd0\xb6\tyozh\n");
  EXPECT_EQ(Cli(data.path(), "export tab Nobody '" + src.File("x.tab") + "'").status, 2);
}

// A new folder's current dictionary has no entry file: the first import
// takes its place, as a new dictionary does. A current dictionary that has
// its files stays current.
TEST(ImportCli, IntoANewFolderTheImportBecomesCurrent) {
  ScratchDir src, data;
  WriteFile(src.File("t.tab"), "walk\tgo on foot\nwalked\tpast of walk\n");
  CliRun r = Cli(data.path(), "import tab '" + src.File("t.tab") + "' Mine");
  ASSERT_EQ(r.status, 0) << r.err;
  r = Cli(data.path(), "lookup walked");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("past of walk"), std::string::npos) << r.out;

  WriteFile(src.File("u.tab"), "walked\tsomething else\n");
  ASSERT_EQ(Cli(data.path(), "import tab '" + src.File("u.tab") + "' Second").status, 0);
  r = Cli(data.path(), "lookup walked");
  EXPECT_NE(r.out.find("past of walk"), std::string::npos) << r.out;
  AppConfig cfg;
  ASSERT_TRUE(ReadConfig(Env::Default(), data.path(), &cfg));
  EXPECT_EQ(cfg.CurrentDict().m_strName, u"Mine");
}

// What killed writes leave goes at the next command that writes: a save's
// TEMP.DIC, the scratch files of an import whose record was not written,
// and those of one whose record was written are put in place. A command
// that only reads leaves them.
TEST(ImportCli, KilledWritesAreClearedByTheNextWriter) {
  ScratchDir src, data;
  WriteFile(src.File("t.tab"), "walk\tgo on foot\nwalked\tpast of walk\n");
  ASSERT_EQ(Cli(data.path(), "import tab '" + src.File("t.tab") + "' Mine").status, 0);
  ASSERT_EQ(Cli(data.path(), "import tab '" + src.File("t.tab") + "' Half").status, 0);
  // Half as a kill between its record and its renames leaves it.
  std::filesystem::rename(data.File("Half.DIC"), data.File("Half.DIC.import"));
  std::filesystem::rename(data.File("Half.DAT"), data.File("Half.DAT.import"));
  // An import of Gone killed before its record, and a killed save.
  WriteFile(data.File("Gone.DIC.import"), "partial");
  WriteFile(data.File("Gone.DAT.import"), "partial");
  WriteFile(data.File(kSaveFileName), "partial");
  const std::set<std::string> left = FolderListing(data.path());

  CliRun r = Cli(data.path(), "lookup walk");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FolderListing(data.path()), left);

  r = Cli(data.path(), "use Mine");
  EXPECT_EQ(r.status, 0) << r.err;
  std::set<std::string> cleared = left;
  for (const char* gone :
       {"Half.DIC.import", "Half.DAT.import", "Gone.DIC.import", "Gone.DAT.import", kSaveFileName})
    cleared.erase(gone);
  cleared.insert("Half.DIC");
  cleared.insert("Half.DAT");
  EXPECT_EQ(FolderListing(data.path()), cleared);
  r = Cli(data.path(), "--dict Half lookup walked");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("past of walk"), std::string::npos) << r.out;
}

// --- memory ----------------------------------------------------------------

struct MeasuredRun {
  int status;
  std::string out, err;
  long peak_kb;  // the largest resident size of the process
};

// Runs lexara-cli in a process of its own and takes its peak resident size.
MeasuredRun MeasureCli(const std::string& data_dir, const std::vector<std::string>& args) {
  const std::string out = data_dir + "cli.out", err = data_dir + "cli.err";
  std::vector<std::string> words = {LEXARA_CLI_PATH, "--data-dir", data_dir};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so they are collected only after the last
  // insertion; growing the vector later would move the strings.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child leaves with _exit, so that the test program's buffers and exit handlers, which it
    // has inherited, are not run a second time.
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
    execv(argv[0], argv.data());
    // Reached only when execv has failed, since otherwise the new program has taken over the
    // process.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the use of this one child. The total that getrusage keeps for children holds the
  // largest of all so far, and an earlier run could then hide the peak of this one.
  EXPECT_EQ(wait4(pid, &status, 0, &usage), pid);
  MeasuredRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err),
                usage.ru_maxrss};
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

// Compressed files that inflate to more than 1 GiB are read only as far as
// their index names, through a bounded buffer.
TEST(ImportMemory, GzipBombsStayUnder200MB) {
  // One MiB more than 1 GiB, 1074790400 bytes in all, a number that also appears in an expected
  // message below.
  constexpr unsigned kMib = 1025;
  ScratchDir src;
  const std::string bomb = ZeroGzip(kMib);
  // Shows that the compressed file is small, so its own size cannot account for much of the memory
  // measured.
  ASSERT_LT(bomb.size(), 2u << 20);
  WriteFile(src.File("first.dict.dz"), bomb);
  // "BAA" is 1 * 4096, so the two articles lie side by side at the very start of the data, and the
  // rest of it need not be unpacked.
  WriteFile(src.File("first.index"), "cat\tA\tBAA\ndog\tBAA\tBAA\n");  // 4096 bytes each
  WriteFile(src.File("past.dict.dz"), bomb);
  // "BBAAAA" is 64^5 + 64^4 = 1090519040, beyond the end of the data, and "K" is 10. The first two
  // lines take 10 and 12 bytes, which puts the line at fault at byte 22.
  WriteFile(src.File("past.index"), "cat\tA\tBAA\ndog\tBAA\tBAA\nfar\tBBAAAA\tK\n");
  WriteFile(src.File("idx.ifo"),
            "StarDict's dict ifo file\nversion=2.4.2\nwordcount=1\nidxfilesize=13\n");
  // The .ifo promises 13 bytes, and the unpacked file has over a thousand million. The reader has
  // to stop as soon as there is more than was promised.
  WriteFile(src.File("idx.idx.gz"), bomb);
  WriteFile(src.File("idx.dict"), "text");
  const struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string says;  // the start of the output, or a part of the error
  } cases[] = {
      {"dictd, two articles at the start",
       {"import", "dictd", src.File("first.index"), "First"},
       0,
       "2 source articles, 2 entries written"},
      {"dictd, an article past the end",
       {"import", "dictd", src.File("past.index"), "Past"},
       2,
       "past.index: byte 22: line 3: the article at 1090519040 of 10 bytes runs past the end of " +
           src.File("past.dict.dz") + " (1074790400 bytes of the uncompressed data)"},
      {"StarDict, an .idx.gz far longer than idxfilesize",
       {"import", "stardict", src.File("idx.ifo"), "Idx"},
       2,
       "idx.idx.gz: byte 13: holds more than 13 bytes of the uncompressed data, the .ifo says 13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir data;
    const MeasuredRun r = MeasureCli(data.path(), c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0)
      EXPECT_TRUE(r.out.starts_with(c.says)) << r.out;
    else
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // The peak is in units of 1024 bytes, as Linux reports it. The limit is far below the size of
    // the unpacked data, so unpacking it whole would fail here.
    EXPECT_LT(r.peak_kb, 200 * 1024);
  }
}

// The import holds the source's index and one entry, not the articles: 48
// articles of 1 MiB make an entry file of 96 MiB. The peak is that file
// (the offset index is built over it mapped into memory) and a bounded
// amount more, not the articles and the entries on top of it.
TEST(ImportMemory, PeakIsOneEntryNotTheWholeSource) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's shadow memory and quarantine dwarf what is measured.
  GTEST_SKIP() << "memory ceilings are measured in the build without the address sanitizer";
#endif
  ScratchDir src, data;
  constexpr int kArticles = 48;
  const std::string text(1 << 20, 'x');
  std::string dict, index;
  for (int k = 0; k < kArticles; ++k) {
    // The two letters at the end make the words distinct: 0 gives "wordaa", 1 "wordba", 26
    // "wordab". Digits would not do, as only letters count in a key. The words are not in
    // alphabetical order, so the import has to sort them.
    const std::string word = "word" + std::string(1, static_cast<char>('a' + k % 26)) +
                             std::string(1, static_cast<char>('a' + k / 26));
    index += word + "\t" + DictdNumber(dict.size()) + "\t" + DictdNumber(text.size()) + "\n";
    dict += text;
  }
  WriteFile(src.File("big.index"), index);
  WriteFile(src.File("big.dict"), dict);
  // Gives up the 48 MiB before the fork. The child starts as a copy of this process, and what it
  // has in memory before the new program takes over can count towards its peak.
  dict = {};
  const MeasuredRun r = MeasureCli(data.path(), {"import", "dictd", src.File("big.index"), "Big"});
  ASSERT_EQ(r.status, 0) << r.err;
  const uint64_t entry_file = std::filesystem::file_size(data.File("Big.DIC"));
  // The entry file is UTF-16, two bytes for each x, so 48 articles of 1 MiB take 96 MiB, which is
  // 48 shifted by 21. The headwords and line ends bring it a little above that.
  EXPECT_GT(entry_file, uint64_t{kArticles} << 21);
  // Leaves 32 MiB beyond the entry file. The source's 48 MiB of articles would not fit into that
  // if they were held as well.
  EXPECT_LT(static_cast<uint64_t>(r.peak_kb) * 1024, entry_file + (uint64_t{32} << 20));
}

// Index lines that all name one range write it under each headword: the
// output is bounded by a multiple of the source's text (which an option
// raises), and the memory by one entry, never by the output.
TEST(ImportMemory, OneRangeUnderManyHeadwordsIsBounded) {
  ScratchDir src;
  constexpr int kLines = 40;
  const std::string text(size_t{1} << 20, 'x');  // 1 MiB: entries of 2 MiB
  std::string index;
  for (int k = 0; k < kLines; ++k)
    index += "word" + std::string(1, static_cast<char>('a' + k % 26)) +
             std::string(1, static_cast<char>('a' + k / 26)) + "\tA\t" + DictdNumber(text.size()) +
             "\n";
  WriteFile(src.File("same.index"), index);
  WriteFile(src.File("same.dict"), text);
  {
    ScratchDir data;
    const MeasuredRun r =
        MeasureCli(data.path(), {"import", "dictd", src.File("same.index"), "Same"});
    EXPECT_EQ(r.status, 2);
    // 16 times the 1 MiB of text and 16 MiB: 32 MiB, where 80 would be written.
    EXPECT_NE(r.err.find(src.File("same.dict") +
                         ": byte 0: the entries would take more than 32 MiB, the most written "
                         "for this source (--max-growth raises it)"),
              std::string::npos)
        << r.err;
    for (const char* left : {"Same.DIC", "Same.DAT", kSaveFileName})
      EXPECT_FALSE(std::filesystem::exists(data.File(left))) << left;
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(r.peak_kb, 64 * 1024);
#endif
  }
  ScratchDir data;
  const MeasuredRun r = MeasureCli(
      data.path(), {"import", "dictd", src.File("same.index"), "Same", "--max-growth", "100"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_GT(std::filesystem::file_size(data.File("Same.DIC")), uint64_t{kLines} * (2 << 20));
}

// An entry is at most 64 MiB as stored: an article whose text would make
// it longer is refused where its text starts, before it is made whole.
TEST(ImportMemory, AnEntryOver64MiBIsRefused) {
  ScratchDir src, data;
  std::string text(size_t{40} << 20, 'y');  // 80 MiB as UTF-16
  WriteFile(src.File("long.index"), "long\tA\t" + DictdNumber(text.size()) + "\n");
  WriteFile(src.File("long.dict"), text);
  text = {};  // not in the forked copy that runs the command
  const MeasuredRun r =
      MeasureCli(data.path(), {"import", "dictd", src.File("long.index"), "Long"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(src.File("long.dict") +
                       ": byte 0: an article whose entry would be longer than 64 MiB, the most "
                       "written"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(data.File(kSaveFileName)));
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(r.peak_kb, 120 * 1024);
#endif
}

// --- the installed Debian dictionaries -------------------------------------

std::string DictzipDecompress(const std::string& path, const std::string& scratch) {
  // An empty result stands for a failed run; the caller stops its test on it.
  const std::string cmd = "dictzip -dc '" + path + "' >'" + scratch + "'";
  if (std::system(cmd.c_str()) != 0) return "";
  return ReadFile(scratch);
}

// The reverse of DictdNumber: "BAA" goes 1, 64, 4096. The digits have to be from the alphabet, as
// a character that is not found is not caught here. An empty string gives 0.
uint64_t DictdValue(const std::string& digits) {
  static const std::string kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  uint64_t v = 0;
  for (char c : digits) v = v * 64 + kDigits.find(c);
  return v;
}

// The entry text of an ASCII-and-Cyrillic plain-text article, built here
// without the importer: trimmed, escaped, line breaks as <br>.
std::string ExpectedArticle(const std::string& headword, std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.erase(0, 1);
  std::string out = "<b>" + headword + "</b> ";
  // Working byte by byte does no harm to Cyrillic: in UTF-8 no byte of a longer character has the
  // value of one of the ASCII signs replaced here.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\n':
        out += "<br>";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// text without its first line when that line folds to key: the headword
// said again, which the import leaves out.
std::string WithoutHeadwordLine(const std::string& text, const std::string& key, CWordString& ws) {
  // Blank lines and indentation in front do not count, so the first line is the first that has
  // something in it. A text of nothing but white space is returned unchanged.
  const size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return text;
  size_t e = text.find_first_of("\r\n", b);
  if (e == std::string::npos) e = text.size();
  // Compares what a search would look for: the line with only its letters kept and its case
  // folded, against the key. "Cat" as a first line goes for the key "cat", while "cat, n." folds
  // to "catn" and stays.
  if (Utf16ToUtf8(ws.MapCase(KeepLetters(U16(text.substr(b, e - b))))) != key) return text;
  // Cuts one character behind the line. After CR LF the line feed is still there, to be trimmed
  // with the white space later. When the line was the whole text, the bound keeps the start within
  // the string and the result is empty.
  return text.substr(std::min(e + 1, text.size()));
}

// The installed dictionaries' entries hold the texts dictzip gives for
// their index lines, without a first line that is the headword again:
// exactly, as plain text, for dict-freedict-eng-rus; word for word (markup
// aside, see import_markup_test.cc) for Mueller's, whose conventions become
// markup.
TEST(ImportInstalled, DebianDictionariesMatchWhatDictzipDecompresses) {
  struct Installed {
    const char* stem;
    std::vector<const char*> keys;  // each checked against all its index lines
    bool mueller;                   // written in Mueller's conventions
  } installed[] = {
      {"/usr/share/dictd/mueller7", {"cat", "zymotic", "cause", "icecream", "a", "window"}, true},
      {"/usr/share/dictd/freedict-eng-rus", {"abdomen", "about", "abide", "water"}, false},
  };
  if (std::system("command -v dictzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "no dictzip";
  // Counts the entries compared over both dictionaries. Zero at the end means that neither was
  // there, and the test is then reported as skipped and not as passed.
  int checked = 0;
  for (const Installed& d : installed) {
    SCOPED_TRACE(d.stem);
    const std::string index_path = std::string(d.stem) + ".index";
    if (!std::filesystem::exists(index_path)) continue;
    DataFolder data;
    Imported r = Import(data, SourceFormat::kDictd, index_path, u"Real");
    ASSERT_EQ(r.result, ImportResult::kDone) << r.error;
    const std::string text = DictzipDecompress(std::string(d.stem) + ".dict.dz", data.File("text"));
    ASSERT_FALSE(text.empty());

    // The index, read here: headword, offset, length per line.
    AppConfig opened = data.cfg();
    opened.m_nCurDict = static_cast<int32_t>(opened.m_arrDicts.size() - 1);
    CWordString ws(Env::Default(), data.path(), &opened);
    ASSERT_TRUE(ws.OpenWordBase());
    std::map<std::string, std::string> expected;  // key -> entry text
    // The places already used for each key. Two index lines that fold to one key and name the same
    // bytes give the text once, as the importer does it.
    std::map<std::string, std::set<std::pair<uint64_t, uint64_t>>> taken;
    uint64_t articles = 0;
    std::istringstream index(ReadFile(index_path));
    std::string line;
    while (std::getline(index, line)) {
      // When there is no first tab, the second search starts from position 0 and finds none
      // either, so the one check below covers both.
      const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
      ASSERT_NE(t2, std::string::npos) << line;
      const std::string word = line.substr(0, t1);
      // These lines describe the database itself. The importer does not count them as articles,
      // and the totals compared below would not agree if they were counted here.
      if (word.starts_with("00database") || word.starts_with("00-database-")) continue;
      ++articles;
      // The key is made with the imported dictionary's own case strings, so it is the one under
      // which the entry should be stored.
      const std::string key = Utf16ToUtf8(ws.MapCase(KeepLetters(U16(word))));
      bool wanted = false;
      for (const char* k : d.keys) wanted |= key == k;
      if (!wanted) continue;
      const uint64_t offset = DictdValue(line.substr(t1 + 1, t2 - t1 - 1));
      // Takes everything behind the second tab as the length, so it relies on these indexes having
      // three fields and no more.
      const uint64_t length = DictdValue(line.substr(t2 + 1));
      if (!taken[key].insert({offset, length}).second) continue;
      std::string& e = expected[key];
      // Several index lines may give the same key; their texts are joined in the order of the
      // index, with a rule between them.
      if (!e.empty()) e += "<hr>";
      const std::string article = WithoutHeadwordLine(text.substr(offset, length), key, ws);
      if (d.mueller)  // the bold headword, then what its article shows
        e += "<b>" + word + "</b>" + Utf16ToUtf8(test::MuellerShown(U16(article)));
      else
        e += ExpectedArticle(word, article);
    }
    EXPECT_EQ(r.counts.articles, articles);
    // No article may vanish unseen: each one made an entry, was merged into one, or was skipped.
    EXPECT_EQ(r.counts.entries + r.counts.merges + r.counts.skipped, articles);
    EXPECT_EQ(ws.GetWordCount(), r.counts.entries);
    // Each key listed above must have occurred in the index. Otherwise a misspelt key would simply
    // not be compared.
    ASSERT_EQ(expected.size(), d.keys.size());
    for (const auto& [key, entry] : expected) {
      SCOPED_TRACE(key);
      std::u16string found;
      bool exact = false;
      ws.FindWord(U16(key), &found, &exact);
      ASSERT_TRUE(exact);
      if (d.mueller) {
        std::string shown;
        // Takes the entry apart at the rules, since each part has its own bold lead. The last part
        // sets end to the size of the text, and start then goes beyond it, which ends the loop.
        for (size_t start = 0; start <= found.size();) {
          size_t end = found.find(u"<hr>", start);
          if (end == std::u16string::npos) end = found.size();
          const std::u16string part = found.substr(start, end - start);
          const size_t lead = part.find(u"</b> ");
          ASSERT_NE(lead, std::u16string::npos) << Utf16ToUtf8(part);
          if (!shown.empty()) shown += "<hr>";
          // The lead is kept up to and including its closing tag, and the space behind it is
          // passed over. The rest is reduced by ShownLetters, so that it can be compared with what
          // MuellerShown gave for the same article without regard to the markup.
          shown += Utf16ToUtf8(part.substr(0, lead + 4)) +
                   Utf16ToUtf8(test::ShownLetters(part.substr(lead + 5)));
          start = end + 4;
        }
        EXPECT_EQ(shown, entry);
      } else {
        EXPECT_EQ(Utf16ToUtf8(found), entry);
      }
      ++checked;
    }
  }
  if (checked == 0) GTEST_SKIP() << "mueller7-dict and dict-freedict-eng-rus are not installed";
}

}  // namespace
}  // namespace lexara
