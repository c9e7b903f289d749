// What the readers of the source formats (dictd.cc, stardict.cc, tab.cc)
// share: the limits of what they read, UTF-8 checks, and the checks and
// messages of the ranges an index names. Used by those readers only.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.h"
#include "formats/compressed.h"
#include "formats/source.h"

namespace lexara::source_data {

// The longest headword, dictd index line and StarDict .ifo read.
inline constexpr size_t kMaxHeadwordBytes = size_t{1} << 20;
inline constexpr size_t kMaxIndexLineBytes = 2 * kMaxHeadwordBytes;
inline constexpr uint64_t kMaxIfoBytes = uint64_t{1} << 20;

// Whether s ends with tail.
bool EndsWith(std::string_view s, std::string_view tail);

// Length of the well-formed UTF-8 sequence at s[i], 0 when there is none
// (the same rules as Utf8ToUtf16: no overlong forms, no surrogates).
size_t Utf8SequenceAt(std::string_view s, size_t i);

// The offset of the first byte that does not start a well-formed sequence,
// or npos.
size_t FirstBadUtf8(std::string_view s);

// Text of a source that declares no encoding of its own: UTF-8, or Latin-1
// when it is not well-formed UTF-8 (older dictd databases are 8-bit).
std::u16string DecodeSourceText(std::string_view bytes);
// The same into *out (replaced), which keeps its storage from one call to
// the next.
void DecodeSourceTextInto(std::string_view bytes, std::u16string* out);

// s as UTF-16 in *out (replaced), as Utf8ToUtf16 gives it: each malformed
// sequence as U+FFFD. Whether s was well-formed UTF-8 (FirstBadUtf8 finds
// nothing).
bool Utf8Into(std::string_view s, std::u16string* out);

// AppendPlainTextAsHtml(DecodeSourceText(bytes), out), in one pass over the
// bytes where it can be: trimmed of ASCII white space, then decoded and
// escaped straight into *out. Text that is not UTF-8, or that has white
// space beyond ASCII at an end, takes the two steps through *scratch.
// False, with nothing appended, when what it would append is sure to pass
// most_units code units.
bool AppendSourceTextAsHtml(std::string_view bytes, std::u16string* out, std::u16string* scratch,
                            size_t most_units = ~size_t{0});

// Where text goes on after its first line (white space before the line
// passed over) and that line's break, when the line is the headword again:
// its search key is headword.key. A line whose text opens with a bracket
// that the headword does not open with, "(a-li-né-a)" or "[kæt]", is a
// pronunciation or a note, not the headword. 0 for any other line.
size_t AfterHeadwordLine(std::u16string_view text, const HeadwordKey& headword);
// The same for the bytes of a text that declares no encoding, read without
// decoding it while its first line is ASCII (which UTF-8 and Latin-1 read
// alike): *ascii is cleared, and 0 returned, when a byte beyond ASCII comes
// before the line is told from the headword (the caller decodes the text
// then and asks AfterHeadwordLine).
size_t AfterAsciiHeadwordLine(std::string_view bytes, const HeadwordKey& headword, bool* ascii);
// The same for markup (HTML, Pango): a line ends at a line break or, in
// HTML, at a <br>; its tags and character references are passed over in
// the compare; and it is the headword only when it closes every tag it
// opens, so that the lines after it keep their styles.
size_t AfterHeadwordMarkupLine(std::u16string_view markup, bool html, const HeadwordKey& headword);

// The 32-bit number at p, most significant byte first.
uint32_t BigEndian32(const unsigned char* p);

// "N bytes".
std::string Bytes(uint64_t n);

// The message for a range of the data that an index names wrongly.
std::string RangeFault(const std::string& where, const Range& r, const std::string& data_path,
                       const ArticleData& data, const char* fault);

// Whether CheckRange would pass the range without a message: the quick
// test for every range, CheckRange (which makes the message) for the rest.
inline bool RangeFits(const Range& r, const ArticleData& data) {
  return (data.Size() == kUnknownSize ||
          (r.offset <= data.Size() && r.length <= data.Size() - r.offset)) &&
         r.length <= kMaxArticleBytes;
}

// Checks a range where the index names it: within a data file of known
// size, and not longer than an article may be. (A gzip stream's size is
// known only once Prepare has inflated it.)
bool CheckRange(const std::string& index_path, uint64_t place, const std::string& where,
                const Range& r, const std::string& data_path, const ArticleData& data,
                SourceError* error);

// Where an index names its ranges, for messages: the byte of the line or
// record and the "line N: " or "word N: " that starts the message.
struct NamedAt {
  uint64_t place;
  std::string where;
};

// Prepares the data for reading the ranges; a range that runs past the end
// of a gzip stream is named as the index names it. Only the first `checked`
// ranges are the index's to answer for: those behind them that run past the
// end are no fault (the caller checks them with RangeFits before reading).
bool PrepareData(ArticleData* data, const std::vector<Range>& ranges,
                 const std::function<NamedAt(size_t)>& named, const std::string& index_path,
                 const std::string& data_path, SourceError* error, size_t checked = ~size_t{0});

// A file read in order as it is, with its size.
bool OpenPlainReader(Env* env, const std::string& path, std::unique_ptr<StreamReader>* reader,
                     uint64_t* size, SourceError* error);

// The first of the files stem + ext that exists, or "".
std::string FirstExisting(Env* env, const std::string& stem,
                          std::initializer_list<const char*> exts);

// A source whose bodies are ranges of one data file: body k is ranges_[k].
class RangedSource : public Source {
 public:
  uint64_t TextBytes() const override {
    return data_ && data_->Size() != kUnknownSize ? data_->Size() : 0;
  }
  SourceError PlaceOf(size_t article) const override {
    SourceError place;
    place.file = data_path_;
    const uint64_t body = articles_[article].body;
    if (!data_path_.empty() && body < ranges_.size()) place.position = ranges_[body].offset;
    return place;
  }

 protected:
  // The bytes of a body's range (as ArticleData::View gives them: valid
  // until the next read); false (with *error set when a read failed) for a
  // body the source does not have.
  bool ViewRange(uint64_t body, std::string_view* bytes, SourceError* error) {
    return body < ranges_.size() &&
           data_->View(ranges_[body].offset, ranges_[body].length, &scratch_, bytes, error);
  }

  std::unique_ptr<ArticleData> data_;
  std::vector<Range> ranges_;
  std::string data_path_;  // the file data_ reads, for PlaceOf

 private:
  std::string scratch_;  // of ViewRange
};

}  // namespace lexara::source_data
