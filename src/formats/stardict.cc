/*
 * Reads a StarDict dictionary as an in-memory index over article ranges, and writes export items
 * back out in the same format. Opening goes from the .ifo's keys to the article data, then to the
 * .idx, which fills ranges_ and articles_ side by side, and last to an optional .syn, which adds
 * headwords for bodies already indexed. Article text is decoded only when a body is asked for,
 * field by field, into entry markup. The writer sorts the items, stores each distinct article once
 * and turns the other words that share it into synonyms.
 */
#include "formats/stardict.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/text.h"
#include "formats/markup.h"
#include "formats/reader_util.h"

namespace lexara {

using namespace source_data;  // the readers' shared helpers and files
using Got = StreamReader::Got;

namespace {

// Entry markup of one StarDict field of type t, after a <br> when *html
// holds a field before it, without its first line when headword is given
// and the line is that headword again (a transcription, 't' or 'y', is
// never the headword); text is scratch storage.
void AppendField(char type, std::string_view field, const HeadwordKey* headword,
                 std::u16string* html, std::u16string* text) {
  // The cast matters: isupper on a negative char is undefined, and a damaged article can hold
  // bytes above 0x7F.
  if (std::isupper(static_cast<unsigned char>(type))) return;  // sound, picture: no text
  DecodeSourceTextInto(field, text);
  const size_t before = html->size();
  // A non-empty *html is taken to mean an earlier field of the same article, so the caller must
  // hand over a buffer that holds nothing else; AppendText uses html_ for this.
  if (before != 0) *html += u"<br>";
  const size_t at = html->size();
  std::u16string_view t = *text;
  // Only the view is shortened. What stays of the text is then converted according to its type,
  // and lowercase types other than 'h' and 'g' go through as plain text.
  if (headword && type != 't' && type != 'y')
    t.remove_prefix(type == 'h' || type == 'g' ? AfterHeadwordMarkupLine(t, type == 'h', *headword)
                                               : AfterHeadwordLine(t, *headword));
  if (type == 'h')
    AppendHtmlAsLine(t, html);
  else if (type == 'g')
    AppendPangoAsHtml(t, html);
  else
    AppendPlainTextAsHtml(t, html);
  // Goes back to the size before the <br>, so an empty field, or one whose only line was the
  // headword, leaves no stray break behind.
  if (html->size() == at) html->resize(before);  // an empty field adds nothing
}

// The fields of one article: with a sametypesequence, the types are given
// and the last field runs to the end of the article; without it, every
// field starts with its type. With a headword, a first line of the first
// field that says it again is left out.
bool DecodeArticle(std::string_view data, std::string_view types, const std::string& file,
                   uint64_t offset, const std::string& where, const HeadwordKey* headword,
                   std::u16string* html, std::u16string* text, SourceError* error) {
  // pos never passes data.size(), which keeps the subtractions below from wrapping. Added to the
  // article's offset, it gives the place a fault names in the article data.
  size_t pos = 0;
  const auto fail = [&](const std::string& what) {
    *error = Fault(file, offset + pos, where + what);
    return false;
  };
  // Cuts one field out of data and moves pos past it. Uppercase types carry a four-byte big-endian
  // length, lowercase ones end at a zero byte. last is true only for the final type of a
  // sametypesequence.
  const auto field = [&](char type, bool last, std::string_view* out) {
    if (std::isupper(static_cast<unsigned char>(type))) {
      // The final field of a sametypesequence has no length in front; reading one here would take
      // the first four bytes of its content for a size.
      if (last && !types.empty()) {
        *out = data.substr(pos);
        pos = data.size();
        return true;
      }
      if (data.size() - pos < 4)
        return fail("a field of type '" + std::string(1, type) + "' is cut short");
      const uint32_t n = BigEndian32(reinterpret_cast<const unsigned char*>(data.data() + pos));
      // Compared by subtraction, after the check above has shown that four bytes are there. With
      // 10 bytes left, n may be at most 6.
      if (n > data.size() - pos - 4)
        return fail("a field of type '" + std::string(1, type) + "' is cut short");
      *out = data.substr(pos + 4, n);
      pos += 4 + n;
      return true;
    }
    const size_t zero = data.find('\0', pos);
    if (zero == std::string_view::npos) {
      // Only the last field of a sametypesequence goes without its zero;
      // a last field that lacks it otherwise is taken as it is too.
      *out = data.substr(pos);
      // Moved before the result is chosen, so the fault for an unterminated field names the end of
      // the article, not the start of the field.
      pos = data.size();
      return last || types.empty()
                 ? true
                 : fail("a field of type '" + std::string(1, type) + "' has no end");
    }
    *out = data.substr(pos, zero - pos);
    // In the last field of a sametypesequence a zero byte still ends the text, and whatever
    // follows it is skipped. Elsewhere the next field starts right after the zero.
    pos = last && !types.empty() ? data.size() : zero + 1;
    return true;
  };
  std::string_view f;
  if (!types.empty()) {
    for (size_t k = 0; k < types.size(); ++k) {
      if (!field(types[k], k + 1 == types.size(), &f)) return false;
      // Only the first field is compared with the headword; a later field that opens with the same
      // word keeps its line.
      AppendField(types[k], f, k == 0 ? headword : nullptr, html, text);
    }
    return true;
  }
  // Without a sametypesequence the fields run until the data is used up, so an empty article
  // yields no field and succeeds with no text.
  for (bool first = true; pos < data.size(); first = false) {
    const char type = data[pos++];
    if (!std::isalpha(static_cast<unsigned char>(type))) return fail("a field has no type");
    if (!field(type, false, &f)) return false;
    AppendField(type, f, first ? headword : nullptr, html, text);
  }
  return true;
}

// The .ifo's bookname and description as an information text, lines apart:
// the description's <br> (which StarDict shows as a line break) as line
// breaks, other control characters as blanks, each line trimmed.
std::u16string InfoOfIfo(const std::string& bookname, const std::string& description) {
  // The result is the name, then the description on the lines below it. A description that is
  // empty or equal to the name is dropped, and without a name the description stands alone.
  std::u16string out = Trim(DecodeSourceText(bookname));
  std::u16string text = DecodeSourceText(description);
  std::u16string lines;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == u'<') {
      // <br>, <br/>, <br /> in any case
      size_t k = i + 1;
      // Needs two more units after the '<', so a text that ends in "<b" is not read past its end.
      // A tag that turns out not to be a break falls through, and its '<' is copied as an ordinary
      // character.
      if (k + 1 < text.size() && (text[k] == u'b' || text[k] == u'B') &&
          (text[k + 1] == u'r' || text[k + 1] == u'R')) {
        k += 2;
        while (k < text.size() && text[k] == u' ') ++k;
        if (k < text.size() && text[k] == u'/') ++k;
        if (k < text.size() && text[k] == u'>') {
          lines.push_back(u'\n');
          i = k + 1;
          continue;
        }
      }
    }
    const char16_t c = text[i++];
    // Real control characters become blanks here, so each line feed in lines stands for a <br> and
    // the split below can rely on it.
    lines.push_back(c < 0x20 || c == 0x7F ? u' ' : c);
  }
  std::u16string described;
  // Runs while start <= size, so the piece after the last line feed is taken too; end + 1 then
  // passes the size and stops the loop.
  for (size_t start = 0; start <= lines.size();) {
    size_t end = lines.find(u'\n', start);
    if (end == std::u16string::npos) end = lines.size();
    const std::u16string line = Trim(std::u16string_view(lines).substr(start, end - start));
    start = end + 1;
    // Skips blank lines at the start and keeps at most one between paragraphs: "A<br><br><br>B"
    // gives the lines A, empty, empty, B and comes out as A, one blank line, B.
    if (line.empty() && (described.empty() || described.ends_with(u"\n\n"))) continue;
    described += line;
    described += u'\n';
  }
  while (described.ends_with(u'\n')) described.pop_back();
  if (described.empty() || described == out) return out;
  if (out.empty()) return described;
  return out + u'\n' + described;
}

// Its ranges: the article of word k.
class StarDictSource final : public RangedSource {
 public:
  // Must succeed before a body is read: it sets types_, dict_path_, data_ and ranges_, which
  // AppendText uses. The steps run in a fixed order, since each needs what the one before it
  // filled in.
  bool Open(Env* env, const std::string& ifo_path, SourceError* error, ProgressSink* progress);
  bool AppendBody(uint64_t body, std::u16string* html, SourceError* error) override {
    return AppendText(body, nullptr, html, error);
  }
  bool AppendArticleText(size_t article, const HeadwordKey& headword, std::u16string* html,
                         SourceError* error) override {
    return AppendText(articles_[article].body, &headword, html, error);
  }

 private:
  // Adds one article and one range per word and notes in *records where each record starts. Needs
  // data_ open, because every range is checked against it.
  bool ReadIdx(Env* env, const std::string& idx_path, uint64_t idx_size, uint64_t word_count,
               size_t offset_bytes, ProgressSink* progress, std::vector<uint64_t>* records,
               SourceError* error);
  // Adds articles only, no ranges, so it has to run after ReadIdx has filled ranges_ with
  // word_count entries.
  bool ReadSyn(Env* env, const std::string& syn_path, uint64_t word_count,
               const std::map<std::string, std::string>& keys, SourceError* error);

  // AppendBody, without a first line that says the headword when one is
  // given.
  bool AppendText(uint64_t body, const HeadwordKey* headword, std::u16string* html,
                  SourceError* error) {
    // Decodes into html_ and appends to *html only on success. The caller's string may already
    // hold text, which AppendField would otherwise take for an earlier field and put a <br> after.
    std::string_view bytes;
    if (!ViewRange(body, &bytes, error)) return false;
    html_.clear();
    // Counts words from 1, as the index messages do. For a synonym this names the word it points
    // at, since both have the same body.
    const std::string where = "the article of word " + std::to_string(body + 1) + ": ";
    if (!DecodeArticle(bytes, types_, dict_path_, ranges_[body].offset, where, headword, &html_,
                       &text_, error)) {
      if (!data_->Where().empty()) error->what += " (in the uncompressed data)";
      return false;
    }
    *html += html_;
    return true;
  }

  // types_ is the .ifo's sametypesequence; when empty, each field of an article states its own
  // type.
  std::string dict_path_, types_;
  // Of the body being read; kept so that their storage serves the next one.
  std::u16string text_, html_;
};

bool StarDictSource::Open(Env* env, const std::string& ifo_path, SourceError* error,
                          ProgressSink* progress) {
  std::string ifo;
  {
    std::unique_ptr<File> f;
    uint64_t size = 0;
    Status st = env->Open(ifo_path, OpenMode::kRead, &f);
    if (st.ok()) st = f->Size(&size);
    // The size is checked before the file is read whole, so an oversized .ifo is refused without
    // being loaded into memory.
    if (st.ok() && size > kMaxIfoBytes) {
      *error = Fault(ifo_path, kNoPlace,
                     "is " + Bytes(size) + " long; an .ifo of more than " + Bytes(kMaxIfoBytes) +
                         " is not read");
      return false;
    }
    if (st.ok()) {
      f.reset();
      st = ReadWholeFile(env, ifo_path, &ifo);
    }
    if (!st.ok()) {
      *error = Fault(ifo_path, kNoPlace, "cannot be read: " + st.message());
      return false;
    }
  }
  // A UTF-8 byte order mark would otherwise make the comparison of the first line fail.
  if (ifo.starts_with("\xEF\xBB\xBF")) ifo.erase(0, 3);
  std::map<std::string, std::string> keys;
  bool magic = false;
  for (size_t start = 0; start < ifo.size();) {
    size_t end = ifo.find('\n', start);
    if (end == std::string::npos) end = ifo.size();
    std::string line = ifo.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (start == 0) {
      magic = line == "StarDict's dict ifo file";
    } else if (const size_t eq = line.find('='); eq != std::string::npos) {
      // Splits at the first '=', so a value may contain more of them. A key given twice keeps its
      // last value, and lines without '=' are passed over.
      keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    start = end + 1;
  }
  if (!magic) {
    *error = Fault(ifo_path, 0, "does not start with \"StarDict's dict ifo file\"");
    return false;
  }
  // operator[] yields an empty string for a key that is not there, so an .ifo without a version is
  // refused here as well.
  const std::string version = keys["version"];
  if (version != "2.4.2" && version != "3.0.0") {
    *error = Fault(ifo_path, kNoPlace, "version \"" + version + "\" is not 2.4.2 or 3.0.0");
    return false;
  }
  uint64_t word_count = 0, idx_size = 0;
  if (!ParseU64(keys["wordcount"], &word_count) || !ParseU64(keys["idxfilesize"], &idx_size)) {
    *error = Fault(ifo_path, kNoPlace, "needs a wordcount and an idxfilesize");
    return false;
  }
  const std::string bits = keys.count("idxoffsetbits") ? keys["idxoffsetbits"] : "32";
  if (bits != "32" && bits != "64") {
    *error = Fault(ifo_path, kNoPlace, "idxoffsetbits is " + bits + ", not 32 or 64");
    return false;
  }
  const size_t offset_bytes = bits == "64" ? 8 : 4;
  types_ = keys["sametypesequence"];
  info_ = InfoOfIfo(keys["bookname"], keys["description"]);

  const std::string stem =
      EndsWith(ifo_path, ".ifo") ? ifo_path.substr(0, ifo_path.size() - 4) : ifo_path;
  const std::string idx_path = FirstExisting(env, stem, {".idx", ".idx.gz"});
  dict_path_ = FirstExisting(env, stem, {".dict", ".dict.dz"});
  if (idx_path.empty() || dict_path_.empty()) {
    *error = Fault(ifo_path, kNoPlace,
                   "has no " + stem + (idx_path.empty() ? ".idx or .idx.gz" : ".dict or .dict.dz") +
                       " beside it");
    return false;
  }
  // Opened before the index is read, because ReadIdx checks each range against this data.
  if (!source_data::OpenArticleData(env, dict_path_, &data_, error)) return false;
  data_path_ = dict_path_;
  std::vector<uint64_t> records;  // where each word's record starts, for messages
  if (!ReadIdx(env, idx_path, idx_size, word_count, offset_bytes, progress, &records, error))
    return false;
  if (!PrepareData(
          data_.get(), ranges_,
          [&](size_t k) {
            return NamedAt{records[k], "word " + std::to_string(k + 1) + ": "};
          },
          idx_path, dict_path_, error))
    return false;
  // Synonyms are optional. Reading them last keeps articles_ in source order, words first.
  if (const std::string syn_path = FirstExisting(env, stem, {".syn"}); !syn_path.empty())
    return ReadSyn(env, syn_path, word_count, keys, error);
  return true;
}

// The .idx: records of a word, a zero byte, the offset and the size of its
// article (big-endian). Its size must be the .ifo's idxfilesize; a gzip
// stream is inflated no further than one byte past it.
bool StarDictSource::ReadIdx(Env* env, const std::string& idx_path, uint64_t idx_size,
                             uint64_t word_count, size_t offset_bytes, ProgressSink* progress,
                             std::vector<uint64_t>* records, SourceError* error) {
  std::unique_ptr<ByteStream> stream;
  if (!source_data::OpenStream(env, idx_path, true, &stream, error)) return false;
  const std::string where_data = stream->Where();
  const auto size_fault = [&](uint64_t size) {
    *error =
        Fault(idx_path, size,
              "holds " + Bytes(size) + where_data + ", the .ifo says " + std::to_string(idx_size));
    return false;
  };
  // When the stream knows its size, a mismatch is reported before a record is read; otherwise the
  // loop below compares positions as it goes.
  if (stream->KnownSize() != kUnknownSize && stream->KnownSize() != idx_size)
    return size_fault(stream->KnownSize());
  StreamReader idx(std::move(stream));

  ProgressPhase phase(progress, u"Reading", idx_size);
  std::string word, numbers;
  for (;;) {
    const uint64_t record = idx.position();
    const std::string where = "word " + std::to_string(ranges_.size() + 1) + ": ";
    Got got = idx.ReadUntil('\0', kMaxHeadwordBytes, &word, error);
    if (got == Got::kPiece) got = idx.ReadExact(offset_bytes + 4, &numbers, error);
    if (got == Got::kError) return false;
    // Tested before the other outcomes, so an index that runs past the declared size is reported
    // as a wrong size, not as a damaged record.
    if (idx.position() > idx_size) {
      *error = Fault(idx_path, idx_size,
                     "holds more than " + Bytes(idx_size) + where_data + ", the .ifo says " +
                         std::to_string(idx_size));
      return false;
    }
    if (got == Got::kEnd || got == Got::kCutShort) {
      // A stream that stops at another size than declared is a size fault, even in the middle of a
      // record. "Cut short" is left for the case where the size agrees but the last record is
      // incomplete.
      if (idx.position() != idx_size) return size_fault(idx.position());
      if (got == Got::kEnd) break;
      *error = Fault(idx_path, record, where + "the record is cut short");
      return false;
    }
    if (got == Got::kTooLong) {
      *error =
          Fault(idx_path, record, where + "the word is longer than " + Bytes(kMaxHeadwordBytes));
      return false;
    }
    // Checked before the word is added, so ranges_ never grows past word_count; too few words are
    // caught after the loop.
    if (ranges_.size() == word_count) {
      *error = Fault(idx_path, record,
                     "holds more than " + std::to_string(word_count) + " words, the .ifo says " +
                         std::to_string(word_count));
      return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(numbers.data());
    // The offset takes 4 or 8 bytes, high half first, and the size the 4 bytes after it. With
    // 32-bit offsets the bytes 00 00 01 00 00 00 00 20 mean offset 256, size 32.
    uint64_t offset = BigEndian32(p);
    if (offset_bytes == 8) offset = offset << 32 | BigEndian32(p + 4);
    const Range r{offset, BigEndian32(p + offset_bytes)};
    if (!CheckRange(idx_path, record, where, r, dict_path_, *data_, error)) return false;
    // The body is the index that the range pushed next will get, so this line must stay ahead of
    // that push.
    articles_.push_back({DecodeSourceText(word), ranges_.size()});
    ranges_.push_back(r);
    records->push_back(record);
    phase.At(idx.position());
  }
  if (ranges_.size() != word_count) {
    *error = Fault(idx_path, idx_size,
                   "holds " + std::to_string(ranges_.size()) + " words, the .ifo says " +
                       std::to_string(word_count));
    return false;
  }
  return true;
}

// Synonyms: each a headword and the number of its word in the .idx; each
// becomes an article with its word's text.
bool StarDictSource::ReadSyn(Env* env, const std::string& syn_path, uint64_t word_count,
                             const std::map<std::string, std::string>& keys, SourceError* error) {
  std::unique_ptr<StreamReader> syn;
  uint64_t size = 0;
  if (!OpenPlainReader(env, syn_path, &syn, &size, error)) return false;
  std::string word, number;
  uint64_t synonyms = 0;
  for (;;) {
    const uint64_t pos = syn->position();
    Got got = syn->ReadUntil('\0', kMaxHeadwordBytes, &word, error);
    // Only an end before the first byte of a synonym is a normal finish, so this test comes before
    // the number is read.
    if (got == Got::kEnd) break;
    if (got == Got::kPiece) got = syn->ReadExact(4, &number, error);
    if (got == Got::kError) return false;
    const std::string where = "synonym " + std::to_string(synonyms + 1) + ": ";
    if (got != Got::kPiece) {
      *error = Fault(
          syn_path, pos,
          where + (got == Got::kTooLong ? "the word is longer than " + Bytes(kMaxHeadwordBytes)
                                        : std::string("the record is cut short")));
      return false;
    }
    const uint32_t target = BigEndian32(reinterpret_cast<const unsigned char*>(number.data()));
    // Word numbers count from 0. ReadIdx has made sure that there are exactly word_count ranges,
    // so a target below it is a valid body.
    if (target >= word_count) {
      *error = Fault(
          syn_path, pos,
          where + "points at word " + std::to_string(target) + " of " + std::to_string(word_count));
      return false;
    }
    articles_.push_back({DecodeSourceText(word), target});
    ++synonyms;
  }
  uint64_t expected = 0;
  // The count is compared only when the .ifo gives one that parses; an .ifo without synwordcount
  // is accepted.
  if (const auto it = keys.find("synwordcount");
      it != keys.end() && ParseU64(it->second, &expected) && expected != synonyms) {
    *error = Fault(syn_path, syn->position(),
                   "holds " + std::to_string(synonyms) + " synonyms, the .ifo says " +
                       std::to_string(expected));
    return false;
  }
  return true;
}

// --- writing ---------------------------------------------------------------

void AppendBigEndian32(std::string* out, uint32_t v) {
  // Most significant byte first: 256 is written as 00 00 01 00, which BigEndian32 reads back as
  // 256.
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>(v >> shift & 0xFF));
}

// StarDict's order of an .idx: ASCII letters without case first, then the
// bytes as they are.
bool StarDictLess(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return x < y;
  }
  // A word sorts before a longer one it begins, as "car" before "care". The bytes decide only
  // between words that differ in case alone: "Apple" comes before "apple", since 'A' is 65 and 'a'
  // is 97.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // compared as unsigned char, as strcmp does
}

// A StarDict headword is at most 255 bytes: cut at a character boundary.
void LimitWordBytes(std::string* word) {
  if (word->size() <= 255) return;
  // Steps back while the first byte to be cut off is a UTF-8 continuation byte. If a two-byte
  // character fills bytes 254 and 255, n drops to 254 and the whole character goes.
  size_t n = 255;
  while (n > 0 && (static_cast<unsigned char>((*word)[n]) & 0xC0) == 0x80) --n;
  word->resize(n);
}

}  // namespace

// *source is set only on success; after a failure it is left as it was and *error says why.
bool OpenStarDictSource(Env* env, const std::string& path, std::unique_ptr<Source>* source,
                        SourceError* error, ProgressSink* progress) {
  auto s = std::make_unique<StarDictSource>();
  if (!s->Open(env, path, error, progress)) return false;
  *source = std::move(s);
  return true;
}

// Builds the files in memory and then writes them under folder, named after the record. items is
// taken by value because its words are cut and sorted here. *synonyms, when given, gets the number
// of .syn records on success and 0 on failure.
Status WriteStarDict(Env* env, const std::string& folder, std::vector<ExportItem> items,
                     const CDictInfo& record, uint64_t* synonyms) {
  if (synonyms) *synonyms = 0;
  // Words are cut before sorting and comparing, since a shortened word may sort elsewhere or
  // become equal to another.
  for (ExportItem& it : items) {
    LimitWordBytes(&it.word);
    for (std::string& s : it.synonyms) LimitWordBytes(&s);
  }
  std::stable_sort(items.begin(), items.end(), [](const ExportItem& a, const ExportItem& b) {
    return StarDictLess(a.word, b.word);
  });
  // The records of the .idx: the items with an article not written before.
  std::vector<size_t> records;                               // the item of each
  // Keyed by views into items, as are the words in syn, so items must not be changed or reordered
  // from here on.
  std::unordered_map<std::string_view, uint32_t> record_of;  // article -> record
  struct Synonym {
    std::string_view word;
    uint32_t record;
  };
  std::vector<Synonym> syn;
  for (size_t k = 0; k < items.size(); ++k) {
    if (records.size() > 0xFFFFFFFFu)
      return Status::InvalidArgument("the words do not fit the 32-bit numbers of a StarDict .syn");
    // The first item in sorted order that has an article gives the record its word. If "color" and
    // "colour" share one, "color" becomes the record and "colour" a synonym that points at it.
    const auto [at, fresh] =
        record_of.try_emplace(items[k].article, static_cast<uint32_t>(records.size()));
    if (fresh) records.push_back(k);
    const std::string& word = items[records[at->second]].word;
    // Words equal to the record's own are left out, since a synonym would only repeat that entry.
    if (!fresh && items[k].word != word) syn.push_back({items[k].word, at->second});
    for (const std::string& s : items[k].synonyms)
      if (s != word) syn.push_back({s, at->second});
  }
  // Ordered by word and then by record, which brings equal pairs together; std::unique removes
  // only neighbours. The same word pointing at different records is kept.
  std::stable_sort(syn.begin(), syn.end(), [](const Synonym& a, const Synonym& b) {
    if (StarDictLess(a.word, b.word)) return true;
    if (StarDictLess(b.word, a.word)) return false;
    return a.record < b.record;
  });
  syn.erase(std::unique(syn.begin(), syn.end(),
                        [](const Synonym& a, const Synonym& b) {
                          return a.word == b.word && a.record == b.record;
                        }),
            syn.end());

  std::string idx, dict;
  for (size_t k : records) {
    const ExportItem& it = items[k];
    // Tested before the article is added, so both its offset and its size fit the 32 bits they are
    // cast to below.
    if (dict.size() + it.article.size() > 0xFFFFFFFFu) {
      return Status::InvalidArgument(
          "the articles do not fit the 32-bit offsets of a StarDict 2.4.2 dictionary");
    }
    idx += it.word;
    idx.push_back('\0');
    // The offset is the size of dict before this article is appended, so the two numbers must be
    // written before dict grows.
    AppendBigEndian32(&idx, static_cast<uint32_t>(dict.size()));
    AppendBigEndian32(&idx, static_cast<uint32_t>(it.article.size()));
    dict += it.article;
  }
  std::string syn_bytes;
  for (const Synonym& s : syn) {
    syn_bytes += s.word;
    syn_bytes.push_back('\0');
    AppendBigEndian32(&syn_bytes, s.record);
  }
  std::string ifo = "StarDict's dict ifo file\nversion=2.4.2\n";
  ifo += "bookname=" + OneLine(record.m_strName) + "\n";
  ifo += "wordcount=" + std::to_string(records.size()) + "\n";
  if (!syn.empty()) ifo += "synwordcount=" + std::to_string(syn.size()) + "\n";
  // ReadIdx refuses an index whose size differs from this number, so it is taken from the finished
  // idx.
  ifo += "idxfilesize=" + std::to_string(idx.size()) + "\n";
  if (!record.m_strInfo.empty()) ifo += "description=" + OneLine(record.m_strInfo) + "\n";
  // All articles are one HTML field, so dict needs no type bytes and no closing zeros; the end of
  // each range ends its field.
  ifo += "sametypesequence=h\n";

  std::string stem = folder;
  if (!stem.empty() && stem.back() != '/') stem += '/';
  stem += Utf16ToUtf8(record.m_strName);
  // The .ifo last: a reader finds the dictionary only when it is whole.
  std::vector<std::pair<const char*, const std::string*>> files = {{".dict", &dict},
                                                                   {".idx", &idx}};
  if (!syn.empty()) files.emplace_back(".syn", &syn_bytes);
  files.emplace_back(".ifo", &ifo);
  for (const auto& [ext, bytes] : files) {
    if (Status st = WriteReplacing(env, stem + ext, *bytes); !st.ok())
      return Status::IOError("cannot write " + stem + ext + ": " + st.message());
  }
  // A .syn of an earlier export would give this one's words wrong articles.
  if (syn.empty() && env->Exists(stem + ".syn")) {
    if (Status st = env->Remove(stem + ".syn"); !st.ok())
      return Status::IOError("cannot remove " + stem + ".syn: " + st.message());
  }
  if (synonyms) *synonyms = syn.size();
  return Status::OK();
}

}  // namespace lexara
