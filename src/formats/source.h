// The sources of an import: dictd, StarDict and tab-separated text, opened
// as an index held in memory (headwords and where their texts are) with
// the texts read one at a time when they are needed. The formats are
// described in doc/import-export.md.
//
// Memory: a source holds its index, one block of each file it reads, and
// the article being read. Data files are read by range: a plain file with a
// seek, a dictzip file one chunk at a time. A gzip file without a chunk table
// cannot be read by range; it is inflated once, as a stream, as far as the
// last range its index names, and the named bytes are kept (nothing else).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.h"
#include "base/progress.h"
#include "base/status.h"
#include "wordbase/keys.h"

namespace lexara {

enum class SourceFormat { kDictd, kStarDict, kTab, kXdxf, kDsl };
// "dictd", "stardict", "tab", "xdxf", "dsl".
bool ParseSourceFormat(std::string_view name, SourceFormat* format);

// The longest article a source may hold, in bytes as stored (a tab line's
// text, a dictd or StarDict range).
inline constexpr uint64_t kMaxArticleBytes = uint64_t{64} << 20;

// Where a source is damaged. position is a byte offset into file, or
// kNoSourcePlace when the fault has no place (a missing file).
inline constexpr uint64_t kNoSourcePlace = ~uint64_t{0};
struct SourceError {
  std::string file;
  uint64_t position = kNoSourcePlace;
  std::string what;
  // "FILE: byte N: what" (or "FILE: what").
  std::string Message() const;
  // The Message(): Corruption when the fault has a place, else IOError (a
  // file that is missing or cannot be read).
  Status ToStatus() const;
};

// One article of a source's index.
struct SourceArticle {
  std::u16string headword;  // as the source spells it
  // Which text the article has. Articles that share their text (dictd index
  // lines that point at the same bytes, a StarDict synonym and its word)
  // have the same body; an entry takes a shared text once.
  uint64_t body = 0;
};

// An article's headword as the import keys it, for leaving out a first line
// of its text that says the headword again.
struct HeadwordKey {
  std::u16string_view headword;  // as the source spells it
  std::u16string_view key;       // its search key, made by folding
  const KeyFolding* folding = nullptr;
};

class Source {
 public:
  virtual ~Source() = default;
  // Every article, in source order (dictd's 00database entries not among
  // them; StarDict synonyms after the words).
  const std::vector<SourceArticle>& articles() const { return articles_; }
  // The text of a body in entry markup: escaped when it was plain text,
  // without line breaks. Reads it from the source's files.
  bool ReadBody(uint64_t body, std::u16string* html, SourceError* error) {
    html->clear();
    return AppendBody(body, html, error);
  }
  // The same, appended to *html (on a failure, what it holds after its
  // first size is undefined).
  virtual bool AppendBody(uint64_t body, std::u16string* html, SourceError* error) = 0;
  // The text of articles()[article] as AppendBody appends it, but without
  // its first line when that line is the headword again (its search key is
  // the headword's), since the entry's bold headword stands for it: dictd's
  // articles, StarDict's first field. Each article compares its own
  // headword, also when it shares its body. The other sources append the
  // body whole.
  virtual bool AppendArticleText(size_t article, const HeadwordKey& headword, std::u16string* html,
                                 SourceError* error) {
    (void)headword;
    return AppendBody(articles_[article].body, html, error);
  }
  // What the source says of itself, for the information text of the new
  // record: dictd's short description (its long one when it has no short
  // one), or StarDict's bookname and description, lines apart. Empty when
  // it says nothing.
  const std::u16string& info() const { return info_; }
  // The language of the headwords as the source declares it ("en", "rus";
  // XDXF's lang_from), for guessing a Hunspell dictionary; empty when it
  // declares none.
  const std::string& language() const { return language_; }
  // Letters of that language that the case strings fold besides those of
  // the headwords (DSL's alphabet of its index language); empty when the
  // source names none.
  const std::u16string& alphabet() const { return alphabet_; }
  // The headword of articles()[article] as its entry shows it: the
  // headword itself, unless the format shows parts that do not sort (DSL's
  // unsorted parts).
  virtual std::u16string_view ShownHeadword(size_t article) const {
    return articles_[article].headword;
  }
  // The most code units AppendArticleText should append for one article:
  // a source that can tell before it decodes an article that its text
  // would pass them fails (with a message naming the article's byte)
  // instead of making it. The caller checks what was appended all the same.
  void LimitArticleUnits(size_t most_units) { most_units_ = most_units; }
  // The bytes of text the articles are read from (uncompressed), the
  // measure of what an import may write; 0 when it is not known.
  virtual uint64_t TextBytes() const { return 0; }
  // Where the text of articles()[article] is, for a message that names a
  // byte ("FILE: byte N: what"); its position is kNoSourcePlace when the
  // source cannot tell.
  virtual SourceError PlaceOf(size_t article) const {
    (void)article;
    return {};
  }

 protected:
  std::vector<SourceArticle> articles_;
  std::u16string info_;
  std::string language_;
  std::u16string alphabet_;
  size_t most_units_ = ~size_t{0};
};

// Opens a source and reads its index. path is the dictd ".index" file (its
// ".dict.dz" or ".dict" beside it), the StarDict ".ifo" file (".idx" or
// ".idx.gz", ".dict" or ".dict.dz", and ".syn" when present), or the tab
// file. Everything the index says is checked here: a file that is missing,
// damaged or cut short, a range past the end of the data or longer than
// kMaxArticleBytes, an .idx of another size than the .ifo gives. The texts
// are checked as ReadBody reads them. A failure is the SourceError's
// ToStatus().
Status OpenSource(Env* env, SourceFormat format, const std::string& path,
                  std::unique_ptr<Source>* source, ProgressSink* progress = NullProgress());

// Entry markup of plain text: escaped, trimmed, line breaks (CR LF, LF, CR)
// as <br>.
std::u16string PlainTextToHtml(std::u16string_view text);
// An HTML article as one line: line breaks as spaces, trimmed.
std::u16string HtmlToLine(std::u16string_view html);
// & < > " as character references.
std::u16string EscapeText(std::u16string_view text);

// The same three, appended to *out: what the import runs per article, with
// no string made on the way (out keeps its storage from one call to the
// next). text must not be a view into *out.
void AppendPlainTextAsHtml(std::u16string_view text, std::u16string* out);
void AppendHtmlAsLine(std::u16string_view html, std::u16string* out);
void AppendEscaped(std::u16string_view text, std::u16string* out);

}  // namespace lexara
