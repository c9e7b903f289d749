#include "formats/dsl.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "base/text.h"
#include "formats/reader_util.h"

namespace lexara {

using namespace source_data;  // the readers' shared helpers and files

namespace {

// The blocks in which the source is read in order.
constexpr size_t kBlock = 64 << 10;

bool IsIndent(char16_t c) { return c == u' ' || c == u'\t'; }

// c escaped for entry markup; a control character (a carriage return
// inside a headword that `~` repeats) as a blank: an entry is one line.
void AppendEscapedChar(char16_t c, std::u16string* out) {
  AppendHtmlEscaped(c < 0x20 || c == 0x7F ? u' ' : c, out);
}

// --- the lines of the file ---------------------------------------------------

// The lines of a source read in order, as bytes: UTF-8 lines end at a line
// feed, UTF-16LE lines at a line feed unit (at an even offset); a carriage
// return before it is not part of the line.
class LineScanner {
 public:
  LineScanner(ByteStream* stream, std::string path) : stream_(stream), path_(std::move(path)) {}

  enum class Got { kLine, kEnd, kTooLong, kError };

  // The first bytes of the data (up to a block), for telling the encoding.
  bool Peek(std::string_view* head, SourceError* error) {
    if (buf_.empty() && !ended_ && !Fill(error)) return false;
    *head = std::string_view(buf_).substr(at_);
    return true;
  }
  void Skip(size_t n) { at_ += n; }
  void SetUtf16(bool utf16) { utf16_ = utf16; }

  Got Next(std::string_view* line, uint64_t* start, SourceError* error) {
    size_t from = at_;
    for (;;) {
      const size_t end = FindEnd(from);
      if (end != std::string::npos) {
        *start = base_ + at_;
        *line = std::string_view(buf_).substr(at_, end - at_);
        at_ = end + (utf16_ ? 2 : 1);
        DropReturn(line);
        return Got::kLine;
      }
      if (ended_) {
        if (at_ >= buf_.size()) return Got::kEnd;
        *start = base_ + at_;
        *line = std::string_view(buf_).substr(at_);
        if (utf16_ && line->size() % 2 != 0) line->remove_suffix(1);  // half a unit
        at_ = buf_.size();
        DropReturn(line);
        return Got::kLine;
      }
      if (buf_.size() - at_ > kMaxArticleBytes) return Got::kTooLong;
      // Keep the line begun; read on behind what was searched.
      buf_.erase(0, at_);
      base_ += at_;
      // Searched up to here but for a last byte, whose partner is to come.
      from = buf_.empty() ? 0 : buf_.size() - 1;
      at_ = 0;
      if (!Fill(error)) return Got::kError;
    }
  }
  uint64_t position() const { return base_ + at_; }

 private:
  bool Fill(SourceError* error) {
    const size_t had = buf_.size();
    buf_.resize(had + kBlock);
    size_t got = 0;
    if (!stream_->Read(buf_.data() + had, kBlock, &got, error)) return false;
    buf_.resize(had + got);
    if (got < kBlock) ended_ = true;
    return true;
  }
  // The offset in buf_ of the line feed that ends the line at at_,
  // searched from `from`; npos when the block holds none.
  size_t FindEnd(size_t from) const {
    if (!utf16_) {
      const void* p = std::memchr(buf_.data() + from, '\n', buf_.size() - from);
      return p ? static_cast<size_t>(static_cast<const char*>(p) - buf_.data()) : std::string::npos;
    }
    size_t k = from;
    if ((base_ + k) % 2 != 0) ++k;
    for (; k + 1 < buf_.size(); k += 2)
      if (buf_[k] == '\n' && buf_[k + 1] == '\0') return k;
    return std::string::npos;
  }
  void DropReturn(std::string_view* line) const {
    if (utf16_) {
      if (line->size() >= 2 && (*line)[line->size() - 2] == '\r' && line->back() == '\0')
        line->remove_suffix(2);
    } else if (!line->empty() && line->back() == '\r') {
      line->remove_suffix(1);
    }
  }

  ByteStream* stream_;
  std::string path_;
  std::string buf_;
  size_t at_ = 0;      // the next byte of buf_
  uint64_t base_ = 0;  // the offset of buf_[0] in the data
  bool ended_ = false;
  bool utf16_ = false;
};

// UTF-16LE bytes as units (a last odd byte left out).
void Utf16LeInto(std::string_view bytes, std::u16string* out) {
  out->resize(bytes.size() / 2);
  for (size_t k = 0; k < out->size(); ++k)
    (*out)[k] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                      static_cast<unsigned char>(bytes[2 * k + 1]) << 8);
}

enum class Encoding { kUtf8, kUtf16 };

// The encoding by the first bytes, and the length of its byte-order mark.
// Without a mark, text with a zero byte is UTF-16 (UTF-8 text has none, and
// every DSL file has ASCII line breaks, tabs or blanks, whose high byte is
// zero): little-endian when most zero bytes stand at odd offsets.
bool TellEncoding(std::string_view head, Encoding* encoding, size_t* mark, std::string* fault) {
  *mark = 0;
  *encoding = Encoding::kUtf8;
  bool big_endian = false;
  if (head.starts_with("\xFF\xFE")) {
    *encoding = Encoding::kUtf16;
    *mark = 2;
  } else if (head.starts_with("\xFE\xFF")) {
    big_endian = true;
  } else if (head.starts_with("\xEF\xBB\xBF")) {
    *mark = 3;
  } else {
    size_t zeros[2] = {0, 0};
    for (size_t k = 0; k < head.size() && k < 4096; ++k) zeros[k % 2] += head[k] == '\0';
    if (zeros[0] + zeros[1] > 0) {
      *encoding = Encoding::kUtf16;
      big_endian = zeros[0] > zeros[1];
    }
  }
  if (big_endian) {
    *fault = "UTF-16 big-endian, which is not read (UTF-16LE and UTF-8 are)";
    return false;
  }
  return true;
}

// --- headwords -----------------------------------------------------------------

void TrimInPlace(std::u16string* s) {
  size_t b = 0, e = s->size();
  while (b < e && IsSpace((*s)[b])) ++b;
  while (e > b && IsSpace((*s)[e - 1])) --e;
  s->erase(e);
  s->erase(0, b);
}

// --- the body's markup ---------------------------------------------------------

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A colour of [c NAME]: a name of letters (lower-cased) or #rgb / #rrggbb;
// "" when it is neither.
std::u16string CheckColour(std::u16string_view value) {
  std::u16string v = Trim(value);
  if (v.empty()) return v;
  if (v[0] == u'#') {
    if (v.size() != 4 && v.size() != 7) return u"";
    for (size_t k = 1; k < v.size(); ++k)
      if (!IsHexDigit(v[k])) return u"";
    for (char16_t& c : v)
      if (c >= u'A' && c <= u'F') c = static_cast<char16_t>(c + 32);
    return v;
  }
  if (v.size() > 32) return u"";
  for (char16_t& c : v) {
    if (!IsAsciiLetter(c)) return u"";
    if (c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  return v;
}

// The style of the built-in classes, written on each element: the entry
// pane shows the entry's own markup and no style sheet of the source.
constexpr char16_t kLabelStyle[] = u"color:green;font-style:italic";

// A link that looks word up: the word as the fragment of "#word", its '%'
// and '#' encoded, the text escaped.
void AppendLookupLink(std::u16string_view word, std::u16string_view text, std::u16string* out) {
  *out += u"<a href=\"#";
  for (char16_t c : word) {
    if (c == u'%')
      *out += u"%25";
    else if (c == u'#')
      *out += u"%23";
    else
      AppendEscapedChar(c, out);
  }
  *out += u"\">";
  for (char16_t c : text) AppendEscapedChar(c, out);
  *out += u"</a>";
}

// The end of the tag that opens at body[i] ('['): the offset of its ']'
// on the same line, or npos.
size_t TagEnd(std::u16string_view body, size_t i) {
  for (size_t k = i + 1; k < body.size(); ++k) {
    if (body[k] == u']') return k;
    if (body[k] == u'\n' || body[k] == u'\r' || body[k] == u'[') return std::u16string_view::npos;
  }
  return std::u16string_view::npos;
}

// Where the closing tag "[/name]" of a tag that ends at `from` starts, or
// npos. An escaped bracket ("\[") is no tag.
size_t FindClosing(std::u16string_view body, size_t from, std::u16string_view name) {
  for (size_t k = from; k < body.size(); ++k) {
    if (body[k] == u'\\') {
      ++k;
      continue;
    }
    if (body[k] == u'[' && body.substr(k + 1, 1) == u"/" &&
        body.substr(k + 2, name.size()) == name && body.substr(k + 2 + name.size(), 1) == u"]")
      return k;
  }
  return std::u16string_view::npos;
}

class BodyWriter {
 public:
  BodyWriter(std::u16string_view headword, const DslAbbreviations& abbreviations,
             std::u16string* out)
      : headword_(headword), abbreviations_(abbreviations), out_(out) {}

  // False when the output passes most_units (checked after each step, and
  // no step writes more than a headword or a tag's text again).
  bool Write(std::u16string_view body, size_t most_units) {
    body_ = body;
    const size_t start = out_->size();
    bool line_start = true;
    for (size_t i = 0; i < body.size();) {
      if (out_->size() - start > most_units) return false;
      const char16_t c = body[i];
      if (c == u'\n' || c == u'\r') {
        blanks_ = 0;
        if (line_open_) need_break_ = true;
        line_open_ = false;
        line_start = true;
        ++i;
        continue;
      }
      if (line_start && IsIndent(c)) {  // the indentation of a body line
        ++i;
        continue;
      }
      line_start = false;
      i = Step(i);
    }
    CloseAll();
    return out_->size() - start <= most_units;
  }

 private:
  struct Open {
    std::u16string name;  // the DSL tag that closes it ("b", "c", "m")
    std::u16string html;  // how it opens
    const char16_t* close;
    bool block;
  };

  // Reads what starts at body_[i]; returns where the next thing starts.
  size_t Step(size_t i) {
    const std::u16string_view b = body_;
    const char16_t c = b[i];
    if (c == u'\\') {
      if (i + 1 < b.size() && b[i + 1] != u'\n' && b[i + 1] != u'\r') {
        Text(b[i + 1]);
        return i + 2;
      }
      Text(c);
      return i + 1;
    }
    if (c == u'{' && b.substr(i, 2) == u"{{") {
      const size_t end = comment_end_.From(b, i + 2);
      if (end != std::u16string_view::npos) return end + 2;  // a comment
    }
    if (c == u'<' && b.substr(i, 2) == u"<<") {
      const size_t end = link_end_.From(b, i + 2);
      const size_t line_end = line_end_.From(b, i);
      if (end != std::u16string_view::npos && end < line_end) {
        const std::u16string word = DslPlainText(b.substr(i + 2, end - i - 2), headword_);
        if (!word.empty()) {
          FlushBreak();
          AppendLookupLink(word, word, out_);
          line_open_ = true;
        }
        return end + 2;
      }
    }
    if (c == u'~') {
      for (char16_t h : headword_) Text(h);
      return i + 1;
    }
    if (c == u'[') {
      const size_t end = TagEnd(b, i);
      if (end != std::u16string_view::npos) return Tag(i, end);
    }
    Text(c);
    return i + 1;
  }

  // The tag body_[i..end] ('[' .. ']'); returns where the text goes on.
  size_t Tag(size_t i, size_t end) {
    const std::u16string_view inside = body_.substr(i + 1, end - i - 1);
    if (inside.starts_with(u"/")) {
      std::u16string name(Trim(inside.substr(1)));
      if (name.size() == 2 && name[0] == u'm' && name[1] >= u'0' && name[1] <= u'9') name.resize(1);
      Close(name);
      return end + 1;
    }
    const size_t blank = inside.find_first_of(u" \t=");
    const std::u16string_view name = inside.substr(0, blank);
    const std::u16string_view value =
        blank == std::u16string_view::npos ? std::u16string_view() : inside.substr(blank + 1);
    if (name == u"b" || name == u"i" || name == u"u" || name == u"sup" || name == u"sub") {
      const std::u16string tag(name);
      Push({tag, u"<" + tag + u">", CloseOf(name), false});
    } else if (name == u"c") {
      std::u16string colour = value.empty() ? std::u16string(u"green") : CheckColour(value);
      Push({u"c", colour.empty() ? u"<span>" : u"<span style=\"color:" + colour + u"\">",
            u"</span>", false});
    } else if (name == u"p") {
      PushLabel(end + 1);
    } else if (name.size() <= 2 && name.starts_with(u"m") &&
               (name.size() == 1 || (name[1] >= u'0' && name[1] <= u'9'))) {
      const char16_t level = name.size() == 1 ? u'0' : name[1];
      std::u16string html = u"<div class=\"dsl-m";
      html += level;
      html += u'"';
      if (level != u'0') {
        html += u" style=\"margin-left:";
        html += level;
        html += u"em\"";
      }
      html += u'>';
      OpenBlock(std::move(html));
    } else if (name == u"trn" || name == u"!trs" || name == u"lang") {
      const std::u16string cls = name == u"!trs" ? u"trs" : std::u16string(name);
      Push({std::u16string(name), u"<span class=\"dsl-" + cls + u"\">", u"</span>", false});
    } else if (name == u"ex") {
      Push({u"ex", u"<span class=\"dsl-ex\" style=\"color:#505050\">", u"</span>", false});
    } else if (name == u"com") {
      Push({u"com", u"<span class=\"dsl-com\" style=\"color:#808080\">", u"</span>", false});
    } else if (name == u"ref" || name == u"s" || name == u"url") {
      // Their text is a name: of a headword, of a media file, of a page.
      const size_t close = Closing(end + 1, name);
      if (close == std::u16string_view::npos) return end + 1;  // the tag is dropped
      const std::u16string text = DslPlainText(body_.substr(end + 1, close - end - 1), headword_);
      if (!text.empty()) {
        FlushBreak();
        if (name == u"ref") {
          AppendLookupLink(text, text, out_);
        } else if (name == u"s") {
          *out_ += u"<span class=\"dsl-s\" style=\"color:#808080\">";
          for (char16_t t : text) AppendEscapedChar(t, out_);
          *out_ += u"</span>";
        } else {
          for (char16_t t : text) AppendEscapedChar(t, out_);
        }
        line_open_ = true;
      }
      return close + name.size() + 3;
    }
    // Any other tag ([t], [*], ['], [lang ...] attributes aside) is dropped;
    // its text stays.
    return end + 1;
  }

  static const char16_t* CloseOf(std::u16string_view name) {
    if (name == u"b") return u"</b>";
    if (name == u"i") return u"</i>";
    if (name == u"u") return u"</u>";
    if (name == u"sup") return u"</sup>";
    return u"</sub>";
  }

  // [p]: a label, with the title of its abbreviation when there is one.
  void PushLabel(size_t from) {
    const size_t close = Closing(from, u"p");
    std::u16string html;
    if (close != std::u16string_view::npos) {
      const std::u16string label = DslPlainText(body_.substr(from, close - from), headword_);
      if (auto it = abbreviations_.find(label); it != abbreviations_.end()) {
        html = u"<abbr class=\"dsl-p\" title=\"";
        for (char16_t t : it->second) AppendEscapedChar(t, &html);
        html += u"\" style=\"";
        html += kLabelStyle;
        html += u"\">";
        Push({u"p", std::move(html), u"</abbr>", false});
        return;
      }
    }
    html = u"<span class=\"dsl-p\" style=\"";
    html += kLabelStyle;
    html += u"\">";
    Push({u"p", std::move(html), u"</span>", false});
  }

  // Before anything shown inline: the line break, the blanks held back.
  void FlushBreak() {
    if (need_break_) *out_ += u"<br>";
    need_break_ = false;
    out_->append(blanks_, u' ');
    blanks_ = 0;
  }
  void Text(char16_t c) {
    if (IsIndent(c)) {  // held back: blanks that end a line or a block go
      blanks_ += line_open_ ? 1 : 0;
      return;
    }
    FlushBreak();
    AppendEscapedChar(c, out_);
    line_open_ = true;
  }
  void Push(Open o) {
    FlushBreak();
    // Every block edge and overlapping close writes the open elements
    // again, so their number bounds what a tag may cost: beyond it a tag
    // goes (its text stays), and so does the closing tag that ends it.
    if (open_.size() >= kMostOpen) {
      ++dropped_[o.name];
      return;
    }
    *out_ += o.html;
    open_.push_back(std::move(o));
  }
  // Closes the element `name` most recently opened, and opens again what
  // was opened inside it (DSL's tags may overlap; HTML's nest).
  void Close(const std::u16string& name) {
    if (auto d = dropped_.find(name); d != dropped_.end() && d->second > 0) {
      --d->second;
      return;
    }
    size_t k = open_.size();
    while (k > 0 && open_[k - 1].name != name) --k;
    if (k == 0) return;  // it closes nothing open: dropped
    const bool block = open_[k - 1].block;
    if (block) {
      need_break_ = false;
      blanks_ = 0;
    } else {
      FlushBreak();
    }
    for (size_t j = open_.size(); j-- > k - 1;) *out_ += open_[j].close;
    open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(k - 1));
    for (size_t j = k - 1; j < open_.size(); ++j) *out_ += open_[j].html;
    if (block) line_open_ = false;
  }
  // [mN]: a block that holds the inline elements open; one begun before
  // it ends here.
  void OpenBlock(std::u16string html) {
    need_break_ = false;
    blanks_ = 0;
    for (size_t j = open_.size(); j-- > 0;) *out_ += open_[j].close;
    if (!open_.empty() && open_.front().block) open_.erase(open_.begin());
    *out_ += html;
    for (const Open& o : open_) *out_ += o.html;
    open_.insert(open_.begin(), Open{u"m", std::move(html), u"</div>", true});
    line_open_ = false;
  }
  void CloseAll() {
    blanks_ = 0;
    for (size_t j = open_.size(); j-- > 0;) *out_ += open_[j].close;
    open_.clear();
    dropped_.clear();
  }

  // Elements open at once, the block among them.
  static constexpr size_t kMostOpen = 16;

  // Where the next of something starts, remembered: every search goes
  // forward from where the one before it started, so an answer at or past
  // the new start (or none at all) stands, and a body with many tags that
  // nothing closes costs one pass, not one pass a tag.
  struct NextOf {
    std::u16string_view what;  // empty: a line break
    size_t from = std::u16string_view::npos, found = std::u16string_view::npos;
    size_t From(std::u16string_view body, size_t at) {
      if (from != std::u16string_view::npos && from <= at &&
          (found == std::u16string_view::npos || found >= at))
        return found;
      from = at;
      found = what.empty() ? body.find_first_of(u"\r\n", at) : body.find(what, at);
      return found;
    }
  };
  size_t Closing(size_t from, std::u16string_view name) {
    auto it = closing_.find(name);
    if (it == closing_.end()) it = closing_.emplace(std::u16string(name), Remembered{}).first;
    Remembered& r = it->second;
    if (r.from != std::u16string_view::npos && r.from <= from &&
        (r.found == std::u16string_view::npos || r.found >= from))
      return r.found;
    r = {from, FindClosing(body_, from, name)};
    return r.found;
  }
  struct Remembered {
    size_t from = std::u16string_view::npos, found = std::u16string_view::npos;
  };
  NextOf comment_end_{u"}}"}, link_end_{u">>"}, line_end_{u""};
  std::map<std::u16string, Remembered, std::less<>> closing_;

  std::u16string_view headword_;
  const DslAbbreviations& abbreviations_;
  std::u16string* out_;
  std::u16string_view body_;
  std::vector<Open> open_;
  std::map<std::u16string, size_t> dropped_;  // tags beyond kMostOpen not closed yet
  size_t blanks_ = 0;                         // blanks read since the last thing shown
  bool need_break_ = false;                   // a line ended after text: <br> before the next
  bool line_open_ = false;                    // text since the last line break or block edge
};

// --- the language table ----------------------------------------------------------

struct KnownLanguage {
  const char* name;  // lower case; DSL's names are matched by their start
  const char* code;
  const char16_t* alphabet;
};

constexpr KnownLanguage kLanguages[] = {
    {"english", "en", u""},
    {"russian", "ru", u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя"},
    {"ukrainian", "uk", u"абвгґдеєжзиіїйклмнопрстуфхцчшщьюя"},
    {"belarusian", "be", u"абвгдеёжзійклмнопрстуўфхцчшыьэюя"},
    {"bulgarian", "bg", u"абвгдежзийклмнопрстуфхцчшщъьюя"},
    {"serbian", "sr", u"абвгдђежзијклљмнњопрстћуфхцчџш"},
    {"kazakh", "kk", u"аәбвгғдеёжзийкқлмнңоөпрстуұүфхһцчшщъыіьэюя"},
    {"german", "de", u"äöü"},
    {"french", "fr", u"àâæçéèêëîïôœùûüÿ"},
    {"spanish", "es", u"áéíñóúü"},
    {"italian", "it", u"àèéìíîòóùú"},
    {"portuguese", "pt", u"áâãàçéêíóôõú"},
    {"dutch", "nl", u""},
    {"polish", "pl", u"ąćęłńóśźż"},
    {"czech", "cs", u"áčďéěíňóřšťúůýž"},
    {"slovak", "sk", u"áäčďéíĺľňóôŕšťúýž"},
    {"hungarian", "hu", u"áéíóöőúüű"},
    {"romanian", "ro", u"ăâîșț"},
    {"croatian", "hr", u"čćđšž"},
    {"swedish", "sv", u"åäö"},
    {"danish", "da", u"æøå"},
    {"norwegian", "nb", u"æøå"},
    {"finnish", "fi", u"äö"},
    {"estonian", "et", u"äõöüšž"},
    {"latvian", "lv", u"āčēģīķļņšūž"},
    {"lithuanian", "lt", u"ąčęėįšųūž"},
    {"turkish", "tr", u"çğıöşü"},
    {"greek", "el", u"αβγδεζηθικλμνξοπρστυφχψωάέήίόύώϊϋ"},
    {"armenian", "hy", u"աբգդեզէըթժիլխծկհձղճմյնշոչպջռսվտրցւփքօֆ"},
    {"latin", "la", u""},
};

// --- the source --------------------------------------------------------------

// Its ranges: the body lines of each article, in the uncompressed data.
class DslSource final : public RangedSource {
 public:
  bool Open(Env* env, const std::string& path, SourceError* error, ProgressSink* progress);
  bool AppendBody(uint64_t body, std::u16string* html, SourceError* error) override {
    std::string_view bytes;
    if (!ViewRange(body, &bytes, error)) return false;
    Decode(bytes, &text_);
    const std::u16string& headword = articles_[tilde_[body]].headword;
    if (!AppendDslBodyAsHtml(text_, headword, abbreviations_, html, most_units_)) {
      *error = Fault(data_path_, ranges_[body].offset,
                     "an article whose entry would be longer than 64 MiB, the most written");
      return false;
    }
    return true;
  }
  std::u16string_view ShownHeadword(size_t article) const override {
    const auto it = std::lower_bound(
        shown_.begin(), shown_.end(), article,
        [](const std::pair<size_t, std::u16string>& s, size_t k) { return s.first < k; });
    if (it != shown_.end() && it->first == article) return it->second;
    return articles_[article].headword;
  }

 private:
  void Decode(std::string_view bytes, std::u16string* out) const {
    if (encoding_ == Encoding::kUtf16)
      Utf16LeInto(bytes, out);
    else
      Utf8Into(bytes, out);  // checked when the file was read
  }

  Encoding encoding_ = Encoding::kUtf8;
  // The article whose headword stands for `~` in each body: the first of
  // its headwords.
  std::vector<size_t> tilde_;
  // The shown headwords that differ from the sorted ones, by article.
  std::vector<std::pair<size_t, std::u16string>> shown_;
  DslAbbreviations abbreviations_;
  std::u16string text_;  // kept, so that its storage serves the next body
};

// What a DSL file holds, read in one pass: its headers and its articles
// (each headword line and the range of its body's lines).
struct DslFile {
  Encoding encoding = Encoding::kUtf8;
  std::u16string name, index_language;
  struct Article {
    DslHeadword headword;
    size_t body;
  };
  std::vector<Article> articles;
  std::vector<Range> bodies;
};

// Reads the DSL file at path in order (inflated when it is compressed).
bool ReadDslFile(Env* env, const std::string& path, DslFile* file, SourceError* error,
                 ProgressSink* progress) {
  std::unique_ptr<ByteStream> stream;
  if (!OpenStream(env, path, true, &stream, error)) return false;
  LineScanner lines(stream.get(), path);
  std::string_view head;
  if (!lines.Peek(&head, error)) return false;
  size_t mark = 0;
  std::string fault;
  if (!TellEncoding(head, &file->encoding, &mark, &fault)) {
    *error = Fault(path, 0, fault);
    return false;
  }
  lines.Skip(mark);
  lines.SetUtf16(file->encoding == Encoding::kUtf16);
  const bool utf16 = file->encoding == Encoding::kUtf16;
  const char* const where = stream->Where();

  ProgressPhase phase(progress, u"Reading", stream->KnownSize());
  std::u16string text;
  bool in_header = true;
  bool in_body = false;  // the last line with text was a body line
  size_t group = 0;      // the first article of the headwords read last
  uint64_t body_start = 0, body_end = 0;
  const auto close_body = [&] {
    if (!in_body) return;
    file->bodies.push_back({body_start, body_end - body_start});
    in_body = false;
  };
  for (uint64_t line_number = 1;; ++line_number) {
    std::string_view line;
    uint64_t start = 0;
    const LineScanner::Got got = lines.Next(&line, &start, error);
    if (got == LineScanner::Got::kEnd) break;
    if (got == LineScanner::Got::kError) return false;
    const std::string at = "line " + std::to_string(line_number) + ": ";
    if (got == LineScanner::Got::kTooLong) {
      *error = Fault(path, lines.position(), at + "longer than 64 MiB, the most taken");
      return false;
    }
    phase.At(lines.position());
    if (utf16) {
      Utf16LeInto(line, &text);
    } else {
      if (const size_t bad = FirstBadUtf8(line); bad != std::string_view::npos) {
        *error = Fault(
            path, start + bad,
            at + "not UTF-8" + (where[0] ? " (the byte counted in the uncompressed data)" : ""));
        return false;
      }
      Utf8Into(line, &text);
    }
    size_t first = 0;
    while (first < text.size() && IsIndent(text[first])) ++first;
    if (first == text.size()) continue;  // an empty line
    if (first > 0) {                     // a body line
      if (file->articles.size() == group && !in_body) {
        *error = Fault(path, start, at + "an article body with no headword before it");
        return false;
      }
      if (!in_body) {
        in_body = true;
        body_start = start;
      }
      body_end = start + line.size();
      if (body_end - body_start > kMaxArticleBytes) {
        *error = Fault(path, body_start, at + "an article longer than 64 MiB, the most taken");
        return false;
      }
      continue;
    }
    if (in_header && text[0] == u'#') {
      const std::u16string_view h(text);
      const size_t blank = h.find_first_of(u" \t");
      const std::u16string_view key = h.substr(0, blank);
      std::u16string value =
          blank == std::u16string_view::npos ? std::u16string() : Trim(h.substr(blank));
      if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        value = value.substr(1, value.size() - 2);
      if (key == u"#NAME")
        file->name = Trim(value);
      else if (key == u"#INDEX_LANGUAGE")
        file->index_language = Trim(value);
      continue;  // #CONTENTS_LANGUAGE and the others tell nothing the import uses
    }
    in_header = false;
    DslHeadword hw = ParseDslHeadword(text);
    if (hw.shown.empty()) continue;  // a comment
    if (in_body) {
      close_body();
      group = file->articles.size();
    }
    file->articles.push_back({std::move(hw), file->bodies.size()});
  }
  if (in_body) {
    close_body();
  } else if (file->articles.size() > group) {  // headwords with no body at the end
    file->bodies.push_back({body_end, 0});
  }
  return true;
}

// The text of a small side file (an annotation), decoded as a DSL file is.
bool ReadSideText(Env* env, const std::string& path, std::u16string* text, SourceError* error) {
  std::string bytes;
  if (Status st = ReadWholeFile(env, path, &bytes); !st.ok()) {
    *error = Fault(path, kNoPlace, "cannot be read: " + st.message());
    return false;
  }
  Encoding encoding;
  size_t mark = 0;
  std::string fault;
  if (!TellEncoding(bytes, &encoding, &mark, &fault)) {
    *error = Fault(path, 0, fault);
    return false;
  }
  const std::string_view rest = std::string_view(bytes).substr(mark);
  if (encoding == Encoding::kUtf16)
    Utf16LeInto(rest, text);
  else
    Utf8Into(rest, text);
  std::u16string lines;
  for (size_t k = 0; k < text->size(); ++k) {
    if ((*text)[k] == u'\r') {
      if (k + 1 < text->size() && (*text)[k + 1] == u'\n') ++k;
      lines.push_back(u'\n');
    } else {
      lines.push_back((*text)[k]);
    }
  }
  *text = Trim(lines);
  return true;
}

// The largest side file read whole.
constexpr uint64_t kMaxSideFileBytes = uint64_t{16} << 20;

bool DslSource::Open(Env* env, const std::string& path, SourceError* error,
                     ProgressSink* progress) {
  DslFile file;
  if (!ReadDslFile(env, path, &file, error, progress)) return false;
  encoding_ = file.encoding;
  if (!OpenArticleData(env, path, &data_, error)) return false;
  data_path_ = path;
  ranges_ = std::move(file.bodies);
  articles_.reserve(file.articles.size());
  tilde_.assign(ranges_.size(), 0);
  std::vector<bool> has_tilde(ranges_.size(), false);
  for (DslFile::Article& a : file.articles) {
    const size_t k = articles_.size();
    if (!has_tilde[a.body]) {
      tilde_[a.body] = k;
      has_tilde[a.body] = true;
    }
    if (a.headword.shown != a.headword.sorted) shown_.emplace_back(k, std::move(a.headword.shown));
    articles_.push_back({std::move(a.headword.sorted), a.body});
  }
  if (!PrepareData(
          data_.get(), ranges_,
          [&](size_t k) {
            return NamedAt{ranges_[k].offset, "article " + std::to_string(k + 1) + ": "};
          },
          path, path, error))
    return false;

  // The files beside it, by the stem of its name.
  std::string stem = path;
  for (const char* ext : {".dz", ".gz"})
    if (EndsWith(stem, ext)) stem.resize(stem.size() - std::strlen(ext));
  if (EndsWith(stem, ".dsl")) stem.resize(stem.size() - 4);
  const std::string abbr_path = FirstExisting(env, stem + "_abrv", {".dsl", ".dsl.dz"});
  if (!abbr_path.empty()) {
    DslFile abbr;
    if (!ReadDslFile(env, abbr_path, &abbr, error, NullProgress())) return false;
    std::unique_ptr<ArticleData> abbr_data;
    if (!OpenArticleData(env, abbr_path, &abbr_data, error)) return false;
    size_t past_end = 0;
    if (!abbr_data->Prepare(abbr.bodies, &past_end, error)) return false;
    std::string scratch;
    std::u16string body;
    for (const DslFile::Article& a : abbr.articles) {
      const Range& r = abbr.bodies[a.body];
      if (!abbr_data->Read(r.offset, r.length, &scratch, error)) return false;
      if (abbr.encoding == Encoding::kUtf16)
        Utf16LeInto(scratch, &body);
      else
        Utf8Into(scratch, &body);
      std::u16string meaning = DslPlainText(body);
      for (char16_t& c : meaning)
        if (c == u'\n' || c == u'\r' || c == u'\t') c = u' ';
      if (!a.headword.sorted.empty() && !meaning.empty())
        abbreviations_.emplace(a.headword.sorted, std::move(meaning));
    }
  }

  info_ = file.name;
  const std::string ann_path = FirstExisting(env, stem, {".ann"});
  if (!ann_path.empty()) {
    uint64_t ann_size = 0;
    std::unique_ptr<File> f;
    if (env->Open(ann_path, OpenMode::kRead, &f).ok() && f->Size(&ann_size).ok() &&
        ann_size <= kMaxSideFileBytes) {
      f.reset();
      std::u16string ann;
      if (!ReadSideText(env, ann_path, &ann, error)) return false;
      if (!ann.empty() && ann != info_) info_ += (info_.empty() ? u"" : u"\n") + ann;
    }
  }
  const DslLanguage language = LookUpDslLanguage(file.index_language);
  language_ = language.code.empty() ? Utf16ToUtf8(file.index_language) : language.code;
  alphabet_ = language.alphabet;
  return true;
}

}  // namespace

// --- public --------------------------------------------------------------------

DslHeadword ParseDslHeadword(std::u16string_view line) {
  DslHeadword h;
  bool unsorted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char16_t c = line[i];
    if (c == u'\\' && i + 1 < line.size()) {
      c = line[++i];
    } else if (c == u'{' && line.substr(i, 2) == u"{{") {
      const size_t end = line.find(u"}}", i + 2);
      if (end != std::u16string_view::npos) {
        i = end + 1;
        continue;
      }
    } else if (c == u'{' && !unsorted) {
      unsorted = true;
      continue;
    } else if (c == u'}' && unsorted) {
      unsorted = false;
      continue;
    }
    h.shown.push_back(c);
    if (!unsorted) h.sorted.push_back(c);
  }
  TrimInPlace(&h.shown);
  TrimInPlace(&h.sorted);
  return h;
}

bool AppendDslBodyAsHtml(std::u16string_view body, std::u16string_view headword,
                         const DslAbbreviations& abbreviations, std::u16string* out,
                         size_t most_units) {
  return BodyWriter(headword, abbreviations, out).Write(body, most_units);
}

std::u16string DslPlainText(std::u16string_view markup, std::u16string_view headword) {
  std::u16string out;
  size_t no_comment_end = markup.size();  // no "}}" starts at or after it
  for (size_t i = 0; i < markup.size(); ++i) {
    const char16_t c = markup[i];
    size_t comment_end = std::u16string_view::npos;
    if (c == u'{' && markup.substr(i, 2) == u"{{" && i + 2 < no_comment_end) {
      comment_end = markup.find(u"}}", i + 2);
      if (comment_end == std::u16string_view::npos) no_comment_end = i + 2;
    }
    if (c == u'\\' && i + 1 < markup.size()) {
      out.push_back(markup[++i]);
    } else if (comment_end != std::u16string_view::npos) {
      i = comment_end + 1;
    } else if (c == u'[' && TagEnd(markup, i) != std::u16string_view::npos) {
      i = TagEnd(markup, i);
    } else if (c == u'~') {
      out += headword;
    } else {
      out.push_back(c);
    }
  }
  // Line breaks and their indentation as one blank each.
  std::u16string folded;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == u'\r' || out[i] == u'\n') {
      while (i + 1 < out.size() &&
             (IsIndent(out[i + 1]) || out[i + 1] == u'\r' || out[i + 1] == u'\n'))
        ++i;
      folded.push_back(u' ');
    } else {
      folded.push_back(out[i]);
    }
  }
  return Trim(folded);
}

DslLanguage LookUpDslLanguage(std::u16string_view name) {
  std::string lower;
  for (char16_t c : Trim(name)) {
    if (c >= 0x80) return {};
    lower.push_back(static_cast<char>(c >= u'A' && c <= u'Z' ? c + 32 : c));
  }
  if (lower.empty()) return {};
  for (const KnownLanguage& l : kLanguages)
    if (lower.starts_with(l.name) || lower == l.code) return {l.code, l.alphabet};
  return {};
}

bool OpenDslSource(Env* env, const std::string& path, std::unique_ptr<Source>* source,
                   SourceError* error, ProgressSink* progress) {
  auto s = std::make_unique<DslSource>();
  if (!s->Open(env, path, error, progress)) return false;
  *source = std::move(s);
  return true;
}

}  // namespace lexara
