/*
 * Reads dictionaries in the dictd, StarDict and tab-separated formats as a list of headwords whose
 * texts are fetched later as HTML. OpenSource picks a class by format, and that class's Open goes
 * through the whole index, filling articles_ with headwords and body numbers and ranges_ with the
 * place of each body's bytes. ReadBody takes one of those body numbers, reads its range through
 * data_ and converts the bytes to HTML without line breaks, so it depends on an Open that
 * succeeded. The first record that breaks a rule ends Open with a SourceError naming the file and,
 * where there is one, the byte.
 */
#include "formats/import_source.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <numeric>

#include "formats/source_data.h"
#include "base/text.h"

namespace lexara {

using source_data::ArticleData;
using source_data::ByteStream;
using source_data::Fault;
using source_data::kNoPlace;
using source_data::kUnknownSize;
using source_data::ProgressPhase;
using source_data::Range;
using source_data::StreamReader;
using Got = StreamReader::Got;

namespace {

// The longest headword, dictd index line and StarDict .ifo read.
constexpr size_t kMaxHeadwordBytes = size_t{1} << 20;
// Twice the headword limit, because an index line can carry a headword in its first field and
// again in its fourth.
constexpr size_t kMaxIndexLineBytes = 2 * kMaxHeadwordBytes;
// Open compares the file's size with this before it loads the whole .ifo into memory.
constexpr uint64_t kMaxIfoBytes = uint64_t{1} << 20;

// The size test has to come first: with a tail longer than s the subtraction would wrap, and
// substr would throw for a start past the end.
bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// --- text ----------------------------------------------------------------

// Length of the well-formed UTF-8 sequence at s[i], 0 when there is none
// (the same rules as Utf8ToUtf16: no overlong forms, no surrogates).
size_t Utf8SequenceAt(std::string_view s, size_t i) {
  // Reads without a bounds check, so i must be below s.size(), and later bytes are looked at only
  // after cont has accepted them.
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  // False past the end of s, which makes a sequence cut off by the end count as malformed.
  const auto cont = [&](size_t k) { return k < s.size() && (b(k) & 0xC0) == 0x80; };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  // C0 and C1 are left out because they could only start overlong forms of ASCII. They fall
  // through to the final return, as do stray continuation bytes 80 to BF.
  if (c >= 0xC2 && c < 0xE0) return cont(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c < 0xF0) {
    if (!cont(i + 1) || !cont(i + 2)) return 0;
    // Three bytes are for U+0800 and up, and E0 A0 80 is exactly U+0800, so a smaller second byte
    // encodes something that fits in two.
    if (c == 0xE0 && b(i + 1) < 0xA0) return 0;   // overlong
    // ED A0 80 would be U+D800, the first surrogate, while ED 9F BF is U+D7FF and still passes.
    if (c == 0xED && b(i + 1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c < 0xF5) {
    if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
    // F0 90 80 80 is U+10000, the first code point that needs four bytes.
    if (c == 0xF0 && b(i + 1) < 0x90) return 0;   // overlong
    // F4 8F BF BF is U+10FFFF, and the next sequence, F4 90 80 80, would already be U+110000.
    if (c == 0xF4 && b(i + 1) >= 0x90) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

// The offset of the first byte that does not start a well-formed sequence,
// or npos.
size_t FirstBadUtf8(std::string_view s) {
  // Moves by whole sequences, so the offset returned is that of a lead byte or stray byte, not of
  // the continuation byte where a sequence went wrong.
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8SequenceAt(s, i);
    if (n == 0) return i;
    i += n;
  }
  return std::string_view::npos;
}

// Text of a source that declares no encoding of its own: UTF-8, or Latin-1
// when it is not well-formed UTF-8 (older dictd databases are 8-bit).
std::u16string DecodeSourceText(std::string_view bytes) {
  // The choice is made for the whole string: one bad byte turns all of it to Latin-1. The bytes 63
  // 61 66 E9 are not UTF-8, as E9 wants two more bytes, and become "caf" and U+00E9. A valid pair
  // C3 A9 in the same string would then come out as two characters.
  if (FirstBadUtf8(bytes) == std::string_view::npos) return Utf8ToUtf16(bytes);
  std::u16string out(bytes.size(), u'\0');
  // Latin-1 bytes equal their code points. The cast to unsigned char keeps bytes from 80 up from
  // being sign-extended to FFxx where char is signed.
  for (size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<unsigned char>(bytes[i]);
  return out;
}

// Reads exactly four bytes at p, which the caller must have made sure of. The bytes 00 00 01 02
// give 258. Each is widened to uint32_t before its shift, so a high first byte does not shift into
// a sign bit.
uint32_t BigEndian32(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

std::string Bytes(uint64_t n) { return std::to_string(n) + " bytes"; }

// The message for a range of the data that an index names wrongly.
std::string RangeFault(const std::string& where, const Range& r, const std::string& data_path,
                       const ArticleData& data, const char* fault) {
  std::string what = where + "the article at " + std::to_string(r.offset) + " of " +
                     Bytes(r.length) + " " + fault;
  // The first letter of the fault tells the two kinds apart: "runs past the end" gets the data
  // file's size added, "is longer than" does not. A new fault text that starts with r would get it
  // as well.
  if (fault[0] == 'r')  // runs past the end
    what += " of " + data_path + " (" + Bytes(data.Size()) + data.Where() + ")";
  return what;
}

// Checks a range where the index names it: within a data file of known
// size, and not longer than an article may be. (A gzip stream's size is
// known only once Prepare has inflated it.)
bool CheckRange(const std::string& index_path, uint64_t place, const std::string& where,
                const Range& r, const std::string& data_path, const ArticleData& data,
                SourceError* error) {
  // Written as a subtraction because offset + length from a corrupt index could wrap past 64 bits
  // and look small. The offset is tested first so that the subtraction cannot wrap either. With
  // 100 bytes of data, offset 90 and length 20 fail since 20 > 10, while offset 100 with length 0
  // passes.
  if (data.Size() != kUnknownSize &&
      (r.offset > data.Size() || r.length > data.Size() - r.offset)) {
    *error = Fault(index_path, place, RangeFault(where, r, data_path, data, "runs past the end"));
    return false;
  }
  // Tested even when the data's size is unknown, so an article of a gzip stream is held to the
  // limit too.
  if (r.length > kMaxArticleBytes) {
    *error = Fault(index_path, place,
                   RangeFault(where, r, data_path, data, "is longer than 64 MiB, the most taken"));
    return false;
  }
  return true;
}

// Where an index names its ranges, for messages: the byte of the line or
// record and the "line N: " or "word N: " that starts the message.
struct NamedAt {
  // Added to the message as its byte position, so it counts bytes of the index file's content and
  // not of the article data.
  uint64_t place;
  std::string where;
};

// Prepares the data for reading the ranges; a range that runs past the end
// of a gzip stream is named as the index names it.
bool PrepareData(ArticleData* data, const std::vector<Range>& ranges,
                 const std::function<NamedAt(size_t)>& named, const std::string& index_path,
                 const std::string& data_path, SourceError* error) {
  // The number of ranges stands for "none past the end", as it is no valid index. With no ranges
  // at all, 0 equals 0 and the call succeeds.
  size_t past_end = ranges.size();
  if (!data->Prepare(ranges, &past_end, error)) return false;
  if (past_end == ranges.size()) return true;
  // The callback runs just for the one range at fault, so callers keep plain numbers and build the
  // message text here.
  const NamedAt at = named(past_end);
  *error = Fault(index_path, at.place,
                 RangeFault(at.where, ranges[past_end], data_path, *data, "runs past the end"));
  return false;
}

// Opens with the flag false, where ReadIdx passes true for an index that may be gzip. The size is
// taken from the stream before the stream is moved into the reader, which owns it from then on.
bool OpenPlainReader(Env* env, const std::string& path, std::unique_ptr<StreamReader>* reader,
                     uint64_t* size, SourceError* error) {
  std::unique_ptr<ByteStream> stream;
  if (!source_data::OpenStream(env, path, false, &stream, error)) return false;
  *size = stream->KnownSize();
  *reader = std::make_unique<StreamReader>(std::move(stream));
  return true;
}

// The first of the files stem + ext that exists, or "".
std::string FirstExisting(Env* env, const std::string& stem, std::initializer_list<const char*> exts) {
  // The order of exts is the order of preference when several of the files exist.
  for (const char* ext : exts)
    if (env->Exists(stem + ext)) return stem + ext;
  return "";
}

// --- dictd ---------------------------------------------------------------

// A number in dictd's index: base64 digits, most significant first.
bool DecodeDictdNumber(std::string_view digits, uint64_t* value, size_t* bad) {
  // The position of a digit in this string is its value, so the order of the characters must not
  // change.
  static constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Ten digits of 6 bits make 60, which fits in 64 bits, so the loop below needs no overflow
  // check. An empty field is refused rather than read as 0.
  if (digits.empty() || digits.size() > 10) {
    *bad = 0;
    return false;
  }
  uint64_t v = 0;
  for (size_t i = 0; i < digits.size(); ++i) {
    const size_t d = kDigits.find(digits[i]);
    if (d == std::string_view::npos) {
      *bad = i;
      return false;
    }
    // "Bc" gives 1 * 64 + 28 = 92, and a leading A adds nothing, as A is 0.
    v = v * 64 + d;
  }
  *value = v;
  return true;
}

// A dictd index with its .dict or .dict.dz file. Article bodies are plain text, escaped and given
// <br> for line breaks when they are read.
class DictdSource final : public Source {
 public:
  bool Open(Env* env, const std::string& index_path, SourceError* error, ProgressSink* progress);
  bool ReadBody(uint64_t body, std::u16string* html, SourceError* error) override {
    std::string bytes;
    if (body >= ranges_.size() ||
        !data_->Read(ranges_[body].offset, ranges_[body].length, &bytes, error))
      return false;
    *html = PlainTextToHtml(DecodeSourceText(bytes));
    return true;
  }

 private:
  std::unique_ptr<ArticleData> data_;
  // Kept whole even when articles share a body: the duplicates' ranges stay, so the body numbers
  // of the others need no renumbering.
  std::vector<Range> ranges_;  // one per article; a body is the number of one
};

bool DictdSource::Open(Env* env, const std::string& index_path, SourceError* error,
                       ProgressSink* progress) {
  std::unique_ptr<StreamReader> index;
  uint64_t index_size = 0;
  if (!OpenPlainReader(env, index_path, &index, &index_size, error)) return false;
  // Drops the 6 characters of ".index", so "words.index" looks for "words.dict.dz" and then
  // "words.dict". A path without that ending is used whole as the stem.
  const std::string stem =
      EndsWith(index_path, ".index") ? index_path.substr(0, index_path.size() - 6) : index_path;
  const std::string dict_path = FirstExisting(env, stem, {".dict.dz", ".dict"});
  if (dict_path.empty()) {
    *error = Fault(index_path, kNoPlace, "has no " + stem + ".dict.dz or " + stem + ".dict beside it");
    return false;
  }
  // Opened before the index is read because CheckRange compares each line's range with the size of
  // this data.
  if (!source_data::OpenArticleData(env, dict_path, &data_, error)) return false;

  ProgressPhase phase(progress, u"Reading", index_size);
  // Both run parallel to ranges_. They are needed because blank lines and database entries take a
  // line number but add no article, so an article's number does not give its line.
  std::vector<uint64_t> line_starts, line_numbers;  // of each article, for messages
  std::string text;
  for (uint64_t line_number = 1;; ++line_number) {
    const uint64_t line_start = index->position();
    // A result other than the three handled below is taken as a line. The text buffer is reused,
    // so views into it last only until the next round.
    const Got got = index->ReadUntil('\n', kMaxIndexLineBytes, &text, error);
    if (got == Got::kEnd) break;
    if (got == Got::kError) return false;
    const std::string where = "line " + std::to_string(line_number) + ": ";
    if (got == Got::kTooLong) {
      *error = Fault(index_path, line_start, where + "longer than " + Bytes(kMaxIndexLineBytes));
      return false;
    }
    phase.At(index->position());
    std::string_view line(text);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    std::vector<std::string_view> fields;
    // Splits at every tab and keeps empty fields: "a", tab, tab, "B" gives three fields, and the
    // empty second one is then refused as a number. The part after the last tab is pushed before
    // the loop ends.
    for (size_t b = 0;;) {
      const size_t tab = line.find('\t', b);
      fields.push_back(line.substr(b, tab == std::string_view::npos ? line.npos : tab - b));
      if (tab == std::string_view::npos) break;
      b = tab + 1;
    }
    if (fields.size() < 3) {
      *error = Fault(index_path, line_start,
                     where + "a headword, an offset and a length separated by tabs expected");
      return false;
    }
    uint64_t nums[2];
    for (int k = 0; k < 2; ++k) {
      size_t bad = 0;
      // The views still point into text, which starts at line_start in the file, so the pointer
      // difference plus bad gives the byte of the wrong digit.
      if (!DecodeDictdNumber(fields[1 + k], &nums[k], &bad)) {
        *error = Fault(index_path, line_start + static_cast<uint64_t>(fields[1 + k].data() - text.data()) + bad,
                       where + (k == 0 ? "the offset" : "the length") + " is not a dictd number");
        return false;
      }
    }
    // dictfmt's database entries describe the database, not words.
    const std::string_view word = fields[0];
    // Comes after the numbers are decoded, so a malformed number in a database entry still fails
    // the import, but before CheckRange, so its range is not checked.
    if (word.starts_with("00database") || word.starts_with("00-database-")) continue;
    const Range r{nums[0], nums[1]};
    if (!CheckRange(index_path, line_start, where, r, dict_path, *data_, error)) return false;
    // A fourth field, when dictfmt kept it, is the headword as written.
    const std::string_view shown = fields.size() >= 4 && !fields[3].empty() ? fields[3] : word;
    // ranges_.size() is the number the next range will get, so this push has to come before the
    // one to ranges_.
    articles_.push_back({DecodeSourceText(shown), ranges_.size()});
    ranges_.push_back(r);
    line_starts.push_back(line_start);
    line_numbers.push_back(line_number);
  }

  // Can run only now, as it takes the ranges of all articles at once. This is where a range past
  // the end of data of unknown size is found.
  if (!PrepareData(
          data_.get(), ranges_,
          [&](size_t k) {
            return NamedAt{line_starts[k], "line " + std::to_string(line_numbers[k]) + ": "};
          },
          index_path, dict_path, error))
    return false;

  // Lines that point at the same bytes share a body: the first of them.
  std::vector<uint32_t> order(articles_.size());
  // Sorts article numbers rather than articles, so articles_ keeps the order of the index. Sorting
  // brings equal ranges next to each other, and being stable it leaves the earliest line first
  // among them.
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return ranges_[a].offset != ranges_[b].offset ? ranges_[a].offset < ranges_[b].offset
                                                  : ranges_[a].length < ranges_[b].length;
  });
  // Walking upward copies the first body along a run of equals. If articles 0 and 2 are both at
  // offset 100 with length 20 and article 1 is at 50, the order is 1, 0, 2 and article 2 gets body
  // 0. Ranges that merely overlap stay separate.
  for (size_t k = 1; k < order.size(); ++k) {
    const Range& a = ranges_[order[k - 1]];
    const Range& b = ranges_[order[k]];
    if (a.offset == b.offset && a.length == b.length)
      articles_[order[k]].body = articles_[order[k - 1]].body;
  }
  return true;
}

// --- StarDict ------------------------------------------------------------

// Entry markup of one StarDict field of type t.
void AppendField(char type, std::string_view field, std::u16string* html) {
  // DecodeArticle still has to step over such a field to reach the next one; only its content is
  // dropped here.
  if (std::isupper(static_cast<unsigned char>(type))) return;  // sound, picture: no text
  std::u16string text = DecodeSourceText(field);
  // Types h and g keep their markup and just lose line breaks. Other types are escaped, so a < in
  // them shows as a character. Each field is decoded alone, so one Latin-1 field does not change
  // how the others are read.
  std::u16string part = (type == 'h' || type == 'g') ? HtmlToLine(text) : PlainTextToHtml(text);
  if (part.empty()) return;
  // The separator goes in only between two parts that have text, so skipped and empty fields leave
  // no blank lines.
  if (!html->empty()) *html += u"<br>";
  *html += part;
}

// The fields of one article: with a sametypesequence, the types are given
// and the last field runs to the end of the article; without it, every
// field starts with its type.
bool DecodeArticle(std::string_view data, std::string_view types, const std::string& file,
                   uint64_t offset, const std::string& where, std::u16string* html,
                   SourceError* error) {
  size_t pos = 0;
  // Uses pos as it stands at the time of the call, so the place reported is how far decoding has
  // come, counted from the start of the article data.
  const auto fail = [&](const std::string& what) {
    *error = Fault(file, offset + pos, where + what);
    return false;
  };
  // Cuts one field at pos and moves pos past it, with its type byte already consumed if there was
  // one. It keeps pos within data.size(), on which the subtractions below rely.
  const auto field = [&](char type, bool last, std::string_view* out) {
    // An upper-case type has a 4-byte length in front instead of a zero byte at the end, since its
    // data may contain zeros. Length bytes 00 00 00 03 take the next 3 bytes and move pos by 7.
    if (std::isupper(static_cast<unsigned char>(type))) {
      // The last field of a given sequence carries no length, so its first bytes must not be read
      // as one.
      if (last && !types.empty()) {
        *out = data.substr(pos);
        pos = data.size();
        return true;
      }
      if (data.size() - pos < 4) return fail("a field of type '" + std::string(1, type) + "' is cut short");
      const uint32_t n = BigEndian32(reinterpret_cast<const unsigned char*>(data.data() + pos));
      // The 4 is subtracted only after the test above has shown that four bytes are there;
      // otherwise the difference could wrap and let any length through.
      if (n > data.size() - pos - 4) return fail("a field of type '" + std::string(1, type) + "' is cut short");
      *out = data.substr(pos + 4, n);
      pos += 4 + n;
      return true;
    }
    const size_t zero = data.find('\0', pos);
    if (zero == std::string_view::npos) {
      // Only the last field of a sametypesequence goes without its zero;
      // a last field that lacks it otherwise is taken as it is too.
      *out = data.substr(pos);
      pos = data.size();
      return last || types.empty() ? true : fail("a field of type '" + std::string(1, type) + "' has no end");
    }
    *out = data.substr(pos, zero - pos);
    // With types "tm", the data "abc", zero, "hello" gives "abc" and moves pos to 4, and the last
    // field then takes "hello" to the end. If the last field does hold a zero, the text stops
    // there and the rest is skipped.
    pos = last && !types.empty() ? data.size() : zero + 1;
    return true;
  };
  std::string_view f;
  if (!types.empty()) {
    // The given types alone decide the number of fields, so data that ends before the last one
    // fails, except that the last field may be empty.
    for (size_t k = 0; k < types.size(); ++k) {
      if (!field(types[k], k + 1 == types.size(), &f)) return false;
      AppendField(types[k], f, html);
    }
    return true;
  }
  // An empty article has no fields and gives empty HTML without a fault. In "mhi" and a zero, m is
  // the type, "hi" the field, and pos ends at 4.
  while (pos < data.size()) {
    const char type = data[pos++];
    if (!std::isalpha(static_cast<unsigned char>(type))) return fail("a field has no type");
    if (!field(type, false, &f)) return false;
    AppendField(type, f, html);
  }
  return true;
}

// A StarDict dictionary: the .ifo with its counts and settings, the .idx of words, the article
// data and an optional .syn. A body is the number of a word counted from 0 in .idx order, which is
// also how the .syn refers to words.
class StarDictSource final : public Source {
 public:
  bool Open(Env* env, const std::string& ifo_path, SourceError* error, ProgressSink* progress);
  bool ReadBody(uint64_t body, std::u16string* html, SourceError* error) override {
    std::string bytes;
    if (body >= ranges_.size() ||
        !data_->Read(ranges_[body].offset, ranges_[body].length, &bytes, error))
      return false;
    // AppendField adds to html and puts <br> before a part when html is not empty, so text left
    // from an earlier call would end up in this article.
    html->clear();
    const std::string where = "the article of word " + std::to_string(body + 1) + ": ";
    if (!DecodeArticle(bytes, types_, dict_path_, ranges_[body].offset, where, html, error)) {
      // The byte in the error counts from the start of the article data as read, which for
      // compressed data is not a place in the file on disk.
      if (!data_->Where().empty()) error->what += " (in the uncompressed data)";
      return false;
    }
    return true;
  }

 private:
  bool ReadIdx(Env* env, const std::string& idx_path, uint64_t idx_size, uint64_t word_count,
               size_t offset_bytes, ProgressSink* progress, std::vector<uint64_t>* records,
               SourceError* error);
  bool ReadSyn(Env* env, const std::string& syn_path, uint64_t word_count,
               const std::map<std::string, std::string>& keys, SourceError* error);

  std::unique_ptr<ArticleData> data_;
  // types_ is the .ifo's sametypesequence, and when it is empty every field of an article starts
  // with its own type. ReadBody needs both strings long after Open has returned.
  std::string dict_path_, types_;
  std::vector<Range> ranges_;  // of word k
};

bool StarDictSource::Open(Env* env, const std::string& ifo_path, SourceError* error,
                          ProgressSink* progress) {
  std::string ifo;
  {
    std::unique_ptr<File> f;
    uint64_t size = 0;
    Status st = env->Open(ifo_path, OpenMode::kRead, &f);
    if (st.ok()) st = f->Size(&size);
    // The size is tested before the file is loaded, so a huge file given by mistake is refused
    // without being read into memory.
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
  // Has to go before the lines are split, because the first line is compared as a whole and a byte
  // order mark would make it differ.
  if (ifo.starts_with("\xEF\xBB\xBF")) ifo.erase(0, 3);
  std::map<std::string, std::string> keys;
  bool magic = false;
  for (size_t start = 0; start < ifo.size();) {
    size_t end = ifo.find('\n', start);
    if (end == std::string::npos) end = ifo.size();
    std::string line = ifo.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first line is tested as the signature and not taken as a key. Later lines without = are
    // ignored, only the first = splits a line, and of repeated keys the last one counts.
    if (start == 0) {
      magic = line == "StarDict's dict ifo file";
    } else if (const size_t eq = line.find('='); eq != std::string::npos) {
      keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    start = end + 1;
  }
  if (!magic) {
    *error = Fault(ifo_path, 0, "does not start with \"StarDict's dict ifo file\"");
    return false;
  }
  const std::string version = keys["version"];
  if (version != "2.4.2" && version != "3.0.0") {
    *error = Fault(ifo_path, kNoPlace, "version \"" + version + "\" is not 2.4.2 or 3.0.0");
    return false;
  }
  uint64_t word_count = 0, idx_size = 0;
  if (!ParseU64(keys["wordcount"], &word_count) ||
      !ParseU64(keys["idxfilesize"], &idx_size)) {
    *error = Fault(ifo_path, kNoPlace, "needs a wordcount and an idxfilesize");
    return false;
  }
  // Only a missing key means 32; one that is present but empty is refused below. count is asked
  // first because operator[] would add the key.
  const std::string bits = keys.count("idxoffsetbits") ? keys["idxoffsetbits"] : "32";
  if (bits != "32" && bits != "64") {
    *error = Fault(ifo_path, kNoPlace, "idxoffsetbits is " + bits + ", not 32 or 64");
    return false;
  }
  const size_t offset_bytes = bits == "64" ? 8 : 4;
  // operator[] gives an empty string when the key is missing, which DecodeArticle takes to mean
  // that each field names its type.
  types_ = keys["sametypesequence"];

  const std::string stem =
      EndsWith(ifo_path, ".ifo") ? ifo_path.substr(0, ifo_path.size() - 4) : ifo_path;
  const std::string idx_path = FirstExisting(env, stem, {".idx", ".idx.gz"});
  // Here the uncompressed file is preferred, the other way round from dictd.
  dict_path_ = FirstExisting(env, stem, {".dict", ".dict.dz"});
  if (idx_path.empty() || dict_path_.empty()) {
    *error = Fault(ifo_path, kNoPlace,
                   "has no " + stem + (idx_path.empty() ? ".idx or .idx.gz" : ".dict or .dict.dz") +
                       " beside it");
    return false;
  }
  // Must precede ReadIdx, which checks each range against the size of this data.
  if (!source_data::OpenArticleData(env, dict_path_, &data_, error)) return false;
  std::vector<uint64_t> records;  // where each word's record starts, for messages
  if (!ReadIdx(env, idx_path, idx_size, word_count, offset_bytes, progress, &records, error))
    return false;
  // Runs once ReadIdx has filled ranges_ and records, which are parallel, so k leads to the place
  // of the word's record in the index.
  if (!PrepareData(
          data_.get(), ranges_,
          [&](size_t k) { return NamedAt{records[k], "word " + std::to_string(k + 1) + ": "}; },
          idx_path, dict_path_, error))
    return false;
  // Synonyms come last since they refer to words by number, and the word count they are checked
  // against has by now been confirmed by ReadIdx.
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
  // Taken now because the stream is moved into the reader below, while the messages still need it.
  const std::string where_data = stream->Where();
  const auto size_fault = [&](uint64_t size) {
    *error = Fault(idx_path, size,
                   "holds " + Bytes(size) + where_data + ", the .ifo says " + std::to_string(idx_size));
    return false;
  };
  // When the size is known up front, a mismatch is reported before any record is read. Otherwise
  // the position is compared as the records go by.
  if (stream->KnownSize() != kUnknownSize && stream->KnownSize() != idx_size)
    return size_fault(stream->KnownSize());
  StreamReader idx(std::move(stream));

  ProgressPhase phase(progress, u"Reading", idx_size);
  std::string word, numbers;
  for (;;) {
    const uint64_t record = idx.position();
    const std::string where = "word " + std::to_string(ranges_.size() + 1) + ": ";
    Got got = idx.ReadUntil('\0', kMaxHeadwordBytes, &word, error);
    // Skipped when no whole word was read, so got then still says why, and the tests below serve
    // both reads.
    if (got == Got::kPiece) got = idx.ReadExact(offset_bytes + 4, &numbers, error);
    if (got == Got::kError) return false;
    // Comes before the other results are judged, so an index longer than announced is reported as
    // that and not as a bad record further on.
    if (idx.position() > idx_size) {
      *error = Fault(idx_path, idx_size,
                     "holds more than " + Bytes(idx_size) + where_data + ", the .ifo says " +
                         std::to_string(idx_size));
      return false;
    }
    if (got == Got::kEnd || got == Got::kCutShort) {
      // A greater position was ruled out above, so here the data ended early. At the announced
      // size a clean end finishes the loop, and a partial record is a fault of that record.
      if (idx.position() != idx_size) return size_fault(idx.position());
      if (got == Got::kEnd) break;
      *error = Fault(idx_path, record, where + "the record is cut short");
      return false;
    }
    if (got == Got::kTooLong) {
      *error = Fault(idx_path, record, where + "the word is longer than " + Bytes(kMaxHeadwordBytes));
      return false;
    }
    // Tested before the word is stored, so the tables never grow beyond the number of words the
    // .ifo announced.
    if (ranges_.size() == word_count) {
      *error = Fault(idx_path, record, "holds more than " + std::to_string(word_count) +
                                           " words, the .ifo says " + std::to_string(word_count));
      return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(numbers.data());
    uint64_t offset = BigEndian32(p);
    // The high half comes first: 00 00 00 01 and then 00 00 00 10 give the offset 0x100000010. The
    // article's size is 4 bytes in both layouts and follows the offset.
    if (offset_bytes == 8) offset = offset << 32 | BigEndian32(p + 4);
    const Range r{offset, BigEndian32(p + offset_bytes)};
    if (!CheckRange(idx_path, record, where, r, dict_path_, *data_, error)) return false;
    articles_.push_back({DecodeSourceText(word), ranges_.size()});
    ranges_.push_back(r);
    records->push_back(record);
    phase.At(idx.position());
  }
  // Too many words were refused in the loop, so this catches too few. From here on ranges_.size()
  // equals word_count, which ReadSyn relies on.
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
    // The end of the file is accepted only between two records; inside one it is reported below as
    // cut short.
    if (got == Got::kEnd) break;
    if (got == Got::kPiece) got = syn->ReadExact(4, &number, error);
    if (got == Got::kError) return false;
    const std::string where = "synonym " + std::to_string(synonyms + 1) + ": ";
    if (got != Got::kPiece) {
      *error = Fault(syn_path, pos,
                     where + (got == Got::kTooLong ? "the word is longer than " + Bytes(kMaxHeadwordBytes)
                                                   : std::string("the record is cut short")));
      return false;
    }
    const uint32_t target = BigEndian32(reinterpret_cast<const unsigned char*>(number.data()));
    // Because word_count equals ranges_.size(), a target that passes is also a valid body number
    // and can be stored as it is.
    if (target >= word_count) {
      *error = Fault(syn_path, pos,
                     where + "points at word " + std::to_string(target) + " of " +
                         std::to_string(word_count));
      return false;
    }
    articles_.push_back({DecodeSourceText(word), target});
    ++synonyms;
  }
  uint64_t expected = 0;
  // synwordcount is optional: when it is missing or no number, the count is not checked.
  if (const auto it = keys.find("synwordcount");
      it != keys.end() && ParseU64(it->second, &expected) && expected != synonyms) {
    *error = Fault(syn_path, syn->position(),
                   "holds " + std::to_string(synonyms) + " synonyms, the .ifo says " +
                       std::to_string(expected));
    return false;
  }
  return true;
}

// --- tab-separated text --------------------------------------------------

class TabSource final : public Source {
 public:
  bool Open(Env* env, const std::string& path, SourceError* error, ProgressSink* progress);
  bool ReadBody(uint64_t body, std::u16string* html, SourceError* error) override {
    std::string bytes;
    if (body >= ranges_.size() ||
        !data_->Read(ranges_[body].offset, ranges_[body].length, &bytes, error))
      return false;
    *html = HtmlToLine(Utf8ToUtf16(bytes));
    return true;
  }

 private:
  std::unique_ptr<ArticleData> data_;
  std::vector<Range> ranges_;  // the text of line k
};

bool TabSource::Open(Env* env, const std::string& path, SourceError* error,
                     ProgressSink* progress) {
  std::unique_ptr<StreamReader> reader;
  uint64_t size = 0;
  if (!OpenPlainReader(env, path, &reader, &size, error)) return false;
  // The texts are read again, by range, when their entries are written.
  std::unique_ptr<File> f;
  // A second handle on the same file: the reader goes through it once from start to end, while
  // data_ owns this one for the later reads by range.
  if (Status st = env->Open(path, OpenMode::kRead, &f); !st.ok()) {
    *error = Fault(path, kNoPlace, "cannot be read: " + st.message());
    return false;
  }
  data_ = source_data::PlainArticleData(path, std::move(f), size);

  ProgressPhase phase(progress, u"Reading", size);
  std::string text;
  for (uint64_t line_number = 1;; ++line_number) {
    uint64_t line_start = reader->position();
    // With the article limit applied to the whole line, the text after the tab cannot exceed it,
    // so no CheckRange is needed.
    const Got got = reader->ReadUntil('\n', kMaxArticleBytes, &text, error);
    if (got == Got::kEnd) break;
    if (got == Got::kError) return false;
    const std::string where = "line " + std::to_string(line_number) + ": ";
    if (got == Got::kTooLong) {
      *error = Fault(path, line_start, where + "longer than 64 MiB, the most taken");
      return false;
    }
    phase.At(reader->position());
    std::string_view line(text);
    // line_start moves along with the view so that offsets stay true to the file. With the mark
    // before "cat", a tab and "purr", line_start is 3, the tab is at 3 in the line, and the text's
    // range is offset 7, length 4.
    if (line_number == 1 && line.starts_with("\xEF\xBB\xBF")) {
      line.remove_prefix(3);
      line_start += 3;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    // The whole line is checked before it is split. A tab is a single ASCII byte, so the cut
    // cannot fall inside a sequence.
    if (const size_t bad = FirstBadUtf8(line); bad != std::string_view::npos) {
      *error = Fault(path, line_start + bad, where + "not UTF-8");
      return false;
    }
    // Only the first tab separates; later ones belong to the text. An empty headword or an empty
    // text is accepted.
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
      *error = Fault(path, line_start, where + "no tab between the headword and the text");
      return false;
    }
    // Same order as in the other formats: the body number is the size of ranges_ before its own
    // range is added.
    articles_.push_back({Utf8ToUtf16(line.substr(0, tab)), ranges_.size()});
    ranges_.push_back({line_start + tab + 1, line.size() - tab - 1});
  }
  return true;
}

}  // namespace

// --- public --------------------------------------------------------------

std::string SourceError::Message() const {
  // Some faults concern a file as a whole, such as one that cannot be opened, and have no byte to
  // name.
  if (position == kNoSourcePlace) return file + ": " + what;
  return file + ": byte " + std::to_string(position) + ": " + what;
}

// Names must match exactly, including case. For an unknown name the result is false and *format
// keeps its old value.
bool ParseSourceFormat(std::string_view name, SourceFormat* format) {
  if (name == "dictd") *format = SourceFormat::kDictd;
  else if (name == "stardict") *format = SourceFormat::kStarDict;
  else if (name == "tab") *format = SourceFormat::kTab;
  else return false;
  return true;
}

// Clears *source first and fills it only after Open has succeeded, so after a failure the caller
// holds null and not a half-read source. Each case keeps its concrete type until then, because
// Open is called on the class itself.
bool OpenSource(Env* env, SourceFormat format, const std::string& path,
                std::unique_ptr<Source>* source, SourceError* error, ProgressSink* progress) {
  source->reset();
  switch (format) {
    case SourceFormat::kDictd: {
      auto s = std::make_unique<DictdSource>();
      if (!s->Open(env, path, error, progress)) return false;
      *source = std::move(s);
      return true;
    }
    case SourceFormat::kStarDict: {
      auto s = std::make_unique<StarDictSource>();
      if (!s->Open(env, path, error, progress)) return false;
      *source = std::move(s);
      return true;
    }
    case SourceFormat::kTab: {
      auto s = std::make_unique<TabSource>();
      if (!s->Open(env, path, error, progress)) return false;
      *source = std::move(s);
      return true;
    }
  }
  return false;
}

// Looks at each input character once, so the & of an entity it has just written is not escaped
// again. a<b & c becomes a&lt;b &amp; c. Quotes are replaced too, which lets the result stand
// inside a double-quoted attribute.
std::u16string EscapeText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Escapes before it adds <br>, as the tags would otherwise be escaped themselves. CR LF counts as
// one break and a lone CR or LF as one each, so "a", CR LF, "b", LF, LF, "c" gives
// a<br>b<br><br>c. The extra eighth in reserve is only a guess at the growth, not a limit.
std::u16string PlainTextToHtml(std::u16string_view text) {
  const std::u16string escaped = EscapeText(Trim(text));
  std::u16string out;
  out.reserve(escaped.size() + escaped.size() / 8);
  for (size_t i = 0; i < escaped.size(); ++i) {
    const char16_t c = escaped[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < escaped.size() && escaped[i + 1] == u'\n') ++i;
      out += u"<br>";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// For text that is HTML already: markup passes through untouched and each line break, CR LF
// counted as one, becomes a space, so words on both sides stay apart. Trimming comes last here,
// after the breaks have been replaced.
std::u16string HtmlToLine(std::u16string_view html) {
  std::u16string out;
  out.reserve(html.size());
  for (size_t i = 0; i < html.size(); ++i) {
    const char16_t c = html[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < html.size() && html[i + 1] == u'\n') ++i;
      out.push_back(u' ');
    } else {
      out.push_back(c);
    }
  }
  return Trim(out);
}

}  // namespace lexara
