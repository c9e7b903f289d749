/*
 * Reads an XDXF dictionary in two stages that share one XML tokenizer. Opening runs through the
 * whole document, checks its nesting, and collects the keys, the abbreviations, the information
 * text and the byte range of each article that has a key. A body is later viewed by its range, cut
 * into tokens again and turned into HTML, with the layout and the abbreviations found by the first
 * stage. The second run is given the article's offset, so its faults too name places in the file.
 */
#include "formats/xdxf.h"

#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "formats/reader_util.h"

namespace lexara {

using namespace source_data;
using Got = StreamReader::Got;

namespace {

// The longest tag (its name and attributes) read.
constexpr size_t kMaxTagBytes = size_t{1} << 20;
// The most of the name and the description kept for the information text.
constexpr size_t kMaxInfoUnits = 65536;

// Bytes held in memory, read in order: an article read back by range.
class StringStream final : public ByteStream {
 public:
  // Holds a view and no copy: the bytes must outlive the stream.
  explicit StringStream(std::string_view bytes) : bytes_(bytes) {}
  // Gives what is left when n is more than that; at the end *got is 0 and the call still succeeds.
  bool Read(char* buf, size_t n, size_t* got, SourceError*) override {
    *got = std::min(n, bytes_.size() - at_);
    std::copy(bytes_.data() + at_, bytes_.data() + at_ + *got, buf);
    at_ += *got;
    return true;
  }
  uint64_t KnownSize() const override { return bytes_.size(); }
  const char* Where() const override { return ""; }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

// One Token is filled again and again by XmlTokens::Next, which clears just the attributes and
// self_closing; text and name can still hold what an earlier token left, so look at kind before
// reading them.
struct Token {
  enum Kind { kText, kOpen, kClose, kEnd } kind = kEnd;
  uint64_t start = 0;   // byte of the data where it begins
  std::u16string text;  // kText: decoded
  std::string name;     // kOpen, kClose
  std::vector<std::pair<std::string, std::u16string>> attributes;  // kOpen, decoded
  bool self_closing = false;                                       // kOpen: <name/>
};

// Bytes from 0x80 up are let through so that names may hold non-ASCII letters; ParseElementTag
// checks afterwards that the name is UTF-8.
bool IsNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}
bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Text or an attribute value with its references decoded: the five
// predefined entities and &#N; &#xH; of characters XML allows. The reason
// of a failure in *why, at byte *at of raw.
bool DecodeXml(std::string_view raw, std::u16string* out, std::string* why, size_t* at) {
  out->clear();
  for (size_t i = 0; i < raw.size();) {
    const size_t amp = raw.find('&', i);
    // Without an '&' the count is npos, which makes plain the whole rest of raw.
    const std::string_view plain = raw.substr(i, amp == std::string_view::npos ? amp : amp - i);
    if (const size_t bad = FirstBadUtf8(plain); bad != std::string_view::npos) {
      *why = "not UTF-8";
      *at = i + bad;
      return false;
    }
    out->append(Utf8ToUtf16(plain));
    if (amp == std::string_view::npos) break;
    const size_t semi = raw.find(';', amp);
    // The ';' found may belong to text far behind a bare '&', so a reference may have at most 11
    // bytes between the two. "&#x10FFFF;" has 8.
    if (semi == std::string_view::npos || semi - amp > 12) {
      *why = "'&' that starts no reference";
      *at = amp;
      return false;
    }
    const std::string_view ref = raw.substr(amp + 1, semi - amp - 1);
    if (ref == "lt") {
      out->push_back(u'<');
    } else if (ref == "gt") {
      out->push_back(u'>');
    } else if (ref == "amp") {
      out->push_back(u'&');
    } else if (ref == "quot") {
      out->push_back(u'"');
    } else if (ref == "apos") {
      out->push_back(u'\'');
    } else if (ref.size() >= 2 && ref[0] == '#') {
      // Just the small 'x' marks hexadecimal, as in XML: in "&#X41;" the 'X' is taken for a
      // decimal digit and refused.
      const bool hex = ref[1] == 'x';
      const std::string_view digits = ref.substr(hex ? 2 : 1);
      uint32_t v = 0;
      bool ok = !digits.empty();
      for (char c : digits) {
        int d = -1;
        if (c >= '0' && c <= '9')
          d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
          d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
          d = c - 'A' + 10;
        // Testing v before it grows keeps it within 32 bits: at most 0x10FFFF * 16 + 15 comes out.
        // A last digit that lifts v over the limit is caught by the test of allowed below.
        if (d < 0 || v > 0x10FFFF) {
          ok = false;
          break;
        }
        v = v * (hex ? 16 : 10) + static_cast<uint32_t>(d);
      }
      // Leaves out zero, most control characters and the surrogates 0xD800 to 0xDFFF, which would
      // otherwise put half a pair into the UTF-16 text.
      const bool allowed = v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) ||
                           (v >= 0xE000 && v <= 0xFFFD) || (v >= 0x10000 && v <= 0x10FFFF);
      if (!ok || !allowed) {
        *why = "a character reference to no character XML allows";
        *at = amp;
        return false;
      }
      // Beyond 16 bits a surrogate pair is needed. For 0x1F600 the rest is 0xF600; its upper bits,
      // 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
      if (v >= 0x10000) {
        out->push_back(static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10)));
        out->push_back(static_cast<char16_t>(0xDC00 + ((v - 0x10000) & 0x3FF)));
      } else {
        out->push_back(static_cast<char16_t>(v));
      }
    } else {
      *why = "an entity XML does not predefine (&" + std::string(ref) + ";)";
      *at = amp;
      return false;
    }
    i = semi + 1;
  }
  return true;
}

// The tokens of an XML document read in order. Comments, processing
// instructions and the DOCTYPE are passed over; CDATA is text.
class XmlTokens {
 public:
  XmlTokens(std::unique_ptr<ByteStream> stream, std::string file, uint64_t base = 0)
      : reader_(std::move(stream)), file_(std::move(file)), base_(base) {}

  // The offset in the file, also when the stream holds a single article: base_ is where that
  // article begins.
  uint64_t position() const { return base_ + reader_.position(); }

  // The next token; kEnd at the end of the data.
  bool Next(Token* t, SourceError* error) {
    for (;;) {
      t->attributes.clear();
      t->self_closing = false;
      // The '<' was consumed by the call that returned the text before it, so this one starts
      // inside the tag. What ReadTag passes over sends the loop on to the text behind it.
      if (pending_tag_) {
        pending_tag_ = false;
        bool skip = false;
        if (!ReadTag(t, &skip, error)) return false;
        if (skip) continue;
        return true;
      }
      t->start = position();
      const Got got = reader_.ReadUntil('<', kMaxArticleBytes, &raw_, error);
      if (got == Got::kError) return false;
      if (got == Got::kTooLong) return Fail(t->start, "text longer than 64 MiB", error);
      // kPiece means that the '<' was found. The flag is set before the text is handed out, as
      // text and tag come from two calls of Next.
      if (got == Got::kPiece) pending_tag_ = true;
      // Text behind the last tag, with no '<' after it, comes as kCutShort and is still returned
      // as a token; the end is reported once nothing is left.
      if (got == Got::kEnd || (raw_.empty() && got == Got::kCutShort)) {
        t->kind = Token::kEnd;
        return true;
      }
      // Two tags side by side leave an empty piece; the loop goes straight on to the tag.
      if (raw_.empty()) continue;
      // XML forbids "]]>" in plain text. Looking for a lone '>' first spares the longer search in
      // text that has none.
      if (raw_.find('>') != std::string::npos && raw_.find("]]>") != std::string::npos)
        return Fail(t->start + raw_.find("]]>"), "']]>' in text", error);
      std::string why;
      size_t at = 0;
      if (!DecodeXml(raw_, &t->text, &why, &at)) return Fail(t->start + at, why, error);
      t->kind = Token::kText;
      return true;
    }
  }

 private:
  bool Fail(uint64_t at, const std::string& what, SourceError* error) {
    *error = Fault(file_, at, what);
    return false;
  }

  // Reads up to the '>' that ends a tag whose '<' was consumed; *skip for
  // what is no element.
  bool ReadTag(Token* t, bool* skip, SourceError* error) {
    // The reader stands just behind the '<', so one byte back is where the tag begins.
    t->start = position() - 1;
    // Shares raw_ with Next, so the text before the tag must have been decoded into the token by
    // now; it has been, in the call before.
    std::string& tag = raw_;
    tag.clear();
    std::string piece;
    // The bytes up to the next '>', appended to the tag (with the '>'
    // before them when there is some of the tag already).
    const auto more = [&]() -> bool {
      const Got got = reader_.ReadUntil('>', kMaxTagBytes, &piece, error);
      if (got == Got::kError) return false;
      if (got != Got::kPiece) {
        *error =
            Fault(file_, t->start,
                  got == Got::kTooLong ? "a tag longer than 1 MiB" : "the data ends inside a tag");
        return false;
      }
      // The limit is on the pieces together, since one comment, CDATA section or tag may be read
      // in many of them. It holds for what is passed over as well.
      if (tag.size() + piece.size() > kMaxTagBytes) {
        *error = Fault(file_, t->start, "a tag longer than 1 MiB");
        return false;
      }
      tag += piece;
      return true;
    };
    // The reader drops the '>' it stops at. Where that one did not end the construct, it is put
    // back before the next piece is added.
    const auto more_after = [&]() -> bool {
      tag += '>';
      return more();
    };
    if (!more()) return false;
    *skip = true;
    if (tag.starts_with("!--")) {
      // Five bytes are the least, "!----", so that the two dashes which open the comment are not
      // taken for the two that close it, as they would be in "<!-->".
      while (tag.size() < 5 || !tag.ends_with("--"))
        if (!more_after()) return false;
      return true;
    }
    if (tag.starts_with("![CDATA[")) {
      while (!tag.ends_with("]]"))
        if (!more_after()) return false;
      // Takes off the 8 bytes of "![CDATA[" and the 2 of "]]": of "![CDATA[ab]]", 12 bytes long, 2
      // remain. The loop above ends at 10 bytes or more, so the length cannot fall below zero.
      const std::string_view body = std::string_view(tag).substr(8, tag.size() - 10);
      // The 9 is the '<' and the 8 bytes of the opening.
      if (const size_t bad = FirstBadUtf8(body); bad != std::string_view::npos)
        return Fail(t->start + 9 + bad, "not UTF-8", error);
      t->kind = Token::kText;
      t->text = Utf8ToUtf16(body);
      *skip = false;
      return true;
    }
    if (tag.starts_with("?")) {
      // In "<?>" the one question mark would both open and close, hence the size.
      while (!tag.ends_with("?") || tag.size() < 2)
        if (!more_after()) return false;
      return true;
    }
    if (tag.starts_with("!DOCTYPE")) {
      // Passed over, its internal subset too: nothing in it is defined.
      for (;;) {
        // The scan starts afresh over the longer tag each time, so the brackets and quotes need no
        // state between pieces. In "<!DOCTYPE x [<!ENTITY a "b">]>" the first '>' comes with one
        // bracket open and reading goes on; at the second the count is back to 0.
        int open = 0;
        char quote = 0;
        for (char c : tag) {
          if (quote) {
            if (c == quote) quote = 0;
          } else if (c == '"' || c == '\'') {
            quote = c;
          } else if (c == '[') {
            ++open;
          } else if (c == ']') {
            --open;
          }
        }
        if (open <= 0 && !quote) return true;
        if (!more_after()) return false;
      }
    }
    if (tag.starts_with("!")) return Fail(t->start, "a declaration XDXF does not have", error);
    // An element's tag: a '>' inside a quoted value does not end it.
    for (;;) {
      // Scanned from the start again after each piece. Of <a t="x>y"> the first piece is a t="x
      // with its quote open, so the '>' and y" are added and the second scan finds the quotes
      // closed. ParseElementTag relies on that.
      char quote = 0;
      for (char c : tag)
        if (quote ? c == quote : (c == '"' || c == '\'')) quote = quote ? 0 : c;
      if (!quote) break;
      if (!more_after()) return false;
    }
    *skip = false;
    return ParseElementTag(tag, t, error);
  }

  // tag is what stands between '<' and '>', so its byte i is at t->start + 1 + i in the file; the
  // places of the faults below are worked out that way.
  bool ParseElementTag(std::string_view tag, Token* t, SourceError* error) {
    size_t i = 0;
    t->kind = Token::kOpen;
    if (!tag.empty() && tag[0] == '/') {
      t->kind = Token::kClose;
      i = 1;
    }
    const size_t name_start = i;
    if (i >= tag.size() || !IsNameStart(static_cast<unsigned char>(tag[i])))
      return Fail(t->start, "'<' that starts no tag", error);
    while (i < tag.size() && IsNameChar(static_cast<unsigned char>(tag[i]))) ++i;
    t->name.assign(tag.substr(name_start, i - name_start));
    if (FirstBadUtf8(t->name) != std::string_view::npos) return Fail(t->start, "not UTF-8", error);
    if (t->kind == Token::kClose) {
      while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
      if (i != tag.size())
        return Fail(t->start + 1 + i, "a closing tag with more than its name", error);
      return true;
    }
    for (;;) {
      const size_t before = i;
      while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
      if (i == tag.size()) return true;
      // A '/' ends the tag just as its last byte; elsewhere it fails the test of a name start
      // below.
      if (tag[i] == '/' && i + 1 == tag.size()) {
        t->self_closing = true;
        return true;
      }
      // No white space passed since the last value, or since the name, means two things run
      // together, as in <a b="1"c="2">, which XML does not allow.
      if (i == before || !IsNameStart(static_cast<unsigned char>(tag[i])))
        return Fail(t->start + 1 + i, "a tag that is not well formed", error);
      const size_t a = i;
      while (i < tag.size() && IsNameChar(static_cast<unsigned char>(tag[i]))) ++i;
      std::string name(tag.substr(a, i - a));
      while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
      if (i >= tag.size() || tag[i] != '=')
        return Fail(t->start + 1 + i, "an attribute without a value", error);
      ++i;
      while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
      if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\''))
        return Fail(t->start + 1 + i, "an attribute value without quotes", error);
      const char quote = tag[i++];
      const size_t end = tag.find(quote, i);  // there is one: the quotes are balanced
      const std::string_view raw = tag.substr(i, end - i);
      if (const size_t lt = raw.find('<'); lt != std::string_view::npos)
        return Fail(t->start + 1 + i + lt, "'<' in an attribute value", error);
      std::u16string value;
      std::string why;
      size_t at = 0;
      if (!DecodeXml(raw, &value, &why, &at)) return Fail(t->start + 1 + i + at, why, error);
      // XML allows a name once in a tag, and Attribute would find just the first of two.
      for (const auto& [n, v] : t->attributes)
        if (n == name) return Fail(t->start + 1 + a, "the attribute " + name + " twice", error);
      t->attributes.emplace_back(std::move(name), std::move(value));
      i = end + 1;
    }
  }

  StreamReader reader_;
  std::string file_;
  uint64_t base_;
  // The bytes of the text or tag being read, kept as a member so that its storage can serve the
  // next one.
  std::string raw_;
  bool pending_tag_ = false;
};

// An attribute that is missing and one that is empty give the same result, an empty string.
std::u16string Attribute(const Token& t, std::string_view name) {
  for (const auto& [n, v] : t.attributes)
    if (n == name) return v;
  return {};
}

// White space folded to single blanks, trimmed.
std::u16string Folded(std::u16string_view s) {
  std::u16string out;
  bool blank = false;
  for (char16_t c : s) {
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
      // A blank is noted, not written, and only once something stands before it; it goes out with
      // the next visible character. So blanks at the start are dropped and those at the end never
      // get written: " a \n b " becomes "a b".
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(u' ');
    blank = false;
    out.push_back(c);
  }
  return out;
}

// "#rrggbb" or "#rgb", or a colour name of letters only; "" for anything
// else.
std::u16string CheckedColour(std::u16string_view v) {
  // Convert puts the result into a style attribute without escaping it, so nothing but letters,
  // digits and the leading '#' may pass. "#12345" is refused for its length, "dark-red" for its
  // hyphen.
  if (v.empty() || v.size() > 32) return u"";
  if (v[0] == u'#') {
    if (v.size() != 4 && v.size() != 7) return u"";
    for (char16_t c : v.substr(1))
      if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
        return u"";
    return std::u16string(v);
  }
  for (char16_t c : v)
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return u"";
  return std::u16string(v);
}

// The '[' belongs to the markup; the matching ']' is in the closing markup Convert gives to <tr>.
constexpr std::u16string_view kTranscriptionOpen = u"<span style=\"color:#8b4513\">[";
// For a <c> that names no colour; one with a colour that is refused gets no span.
constexpr std::u16string_view kDefaultColour = u"#008000";

// Open must have succeeded before AppendBody is called: it fills the ranges, the layout flag and
// the abbreviations that Convert reads. Several headwords may carry the same body number, one for
// each key of an article.
class XdxfSource final : public RangedSource {
 public:
  bool Open(Env* env, const std::string& path, SourceError* error, ProgressSink* progress);
  bool AppendBody(uint64_t body, std::u16string* html, SourceError* error) override;

 private:
  // The article <ar>...</ar> at the bytes as entry markup.
  bool Convert(std::string_view bytes, uint64_t base, std::u16string* html, SourceError* error);

  std::string path_;
  // True if the root says format="logical": white space is then folded and <def> makes a block.
  // Otherwise line breaks in the text are kept as breaks.
  bool logical_ = false;
  std::map<std::u16string, std::u16string> abbreviations_;  // short form, full
};

bool XdxfSource::Open(Env* env, const std::string& path, SourceError* error,
                      ProgressSink* progress) {
  path_ = path;
  std::unique_ptr<ByteStream> stream;
  if (!OpenStream(env, path, true, &stream, error)) return false;
  // Asked before the stream is moved into the tokens. When the size is unknown the phase gets 0
  // and is not advanced.
  const uint64_t known = stream->KnownSize();
  XmlTokens tokens(std::move(stream), path);
  ProgressPhase phase(progress, u"Reading", known == kUnknownSize ? 0 : known);

  // The depths below are sizes of this stack just after the element was pushed, so they are 1 or
  // more and 0 can mean "not inside one". A closing tag ends a state when the size before its pop
  // equals the noted depth, which lets other elements nest inside.
  std::vector<std::string> open;  // the names of the open elements
  bool had_root = false;
  // Within an <ar>: where it began, and its keys.
  bool in_article = false;
  uint64_t article_start = 0;
  std::vector<std::u16string> keys;
  size_t key_depth = 0;   // the depth of the <k> being read, 0 outside one
  size_t skip_depth = 0;  // the depth of a <nu> inside a key
  std::u16string key;
  // The information text and the abbreviations.
  std::u16string full_name, title, description;
  std::u16string* info_text = nullptr;
  size_t info_depth = 0;
  size_t abbr_def_depth = 0;
  std::vector<std::u16string> abbr_keys;
  std::u16string abbr_value, abbr_text;
  int abbr_part = 0;  // 1 reading a short form, 2 the full one
  size_t abbr_part_depth = 0;

  Token t;
  for (;;) {
    if (!tokens.Next(&t, error)) return false;
    if (known != kUnknownSize) phase.At(tokens.position());
    if (t.kind == Token::kEnd) break;
    if (t.kind == Token::kText) {
      if (open.empty()) {
        // Around the root just white space may stand, such as the line break after the XML
        // declaration.
        for (char16_t c : t.text)
          if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') {
            *error = Fault(path, t.start, "text outside the <xdxf> element");
            return false;
          }
        continue;
      }
      // Text of elements nested in the key counts as part of it, except inside <nu>.
      if (key_depth && !skip_depth) key += t.text;
      // Tested before the text is added, so the last piece taken may carry it past the limit.
      if (info_text && info_text->size() < kMaxInfoUnits) *info_text += t.text;
      if (abbr_part) abbr_text += t.text;
      continue;
    }
    if (t.kind == Token::kOpen) {
      if (open.empty()) {
        if (had_root || t.name != "xdxf") {
          *error =
              Fault(path, t.start,
                    had_root ? "more than one root element" : "the root element is not <xdxf>");
          return false;
        }
        had_root = true;
        logical_ = Attribute(t, "format") == u"logical";
        language_ = Utf16ToUtf8(Folded(Attribute(t, "lang_from")));
      }
      if (open.size() >= kMaxXdxfDepth) {
        *error = Fault(path, t.start, "elements nested more than 256 deep");
        return false;
      }
      // A self-closing element gets no closing token, so it must not go on the stack; depth and
      // parent below are meant for the others.
      if (!t.self_closing) open.push_back(t.name);
      const size_t depth = open.size();
      const std::string& parent = open.size() >= 2 ? open[open.size() - 2] : std::string();
      if (t.self_closing) {
        // The line break is kept because the description is split at '\n' further down.
        if (t.name == "br" && info_text) *info_text += u'\n';
        if (t.name == "ar") {
          *error = Fault(path, t.start, "an empty <ar/>");
          return false;
        }
        continue;
      }
      if (t.name == "ar") {
        if (in_article) {
          *error = Fault(path, t.start, "an <ar> inside an <ar>");
          return false;
        }
        in_article = true;
        article_start = t.start;
        keys.clear();
      } else if (in_article && t.name == "k" && !key_depth) {
        key_depth = depth;
        key.clear();
      } else if (key_depth && t.name == "nu" && !skip_depth) {
        skip_depth = depth;
      } else if (!in_article && !info_text &&
                 ((t.name == "full_name" && parent == "xdxf") ||
                  (t.name == "full_title" && parent == "meta_info") ||
                  (t.name == "title" && parent == "meta_info") ||
                  (t.name == "description" && (parent == "xdxf" || parent == "meta_info")))) {
        // <full_name> and <full_title> fill the same string. Each is cleared when it opens, so a
        // later element replaces an earlier one.
        info_text = t.name == "description" ? &description
                    : t.name == "title"     ? &title
                                            : &full_name;
        info_text->clear();
        info_depth = depth;
      } else if (!in_article && (t.name == "abr_def" || t.name == "abbr_def")) {
        abbr_def_depth = depth;
        abbr_keys.clear();
        abbr_value.clear();
      } else if (abbr_def_depth && !abbr_part &&
                 (t.name == "k" || t.name == "abbr_k" || t.name == "v" || t.name == "abbr_v")) {
        // Both spellings of the parts are taken, but just inside a definition: a <k> in an article
        // has been handled as a key above.
        abbr_part = t.name == "k" || t.name == "abbr_k" ? 1 : 2;
        abbr_part_depth = depth;
        abbr_text.clear();
      }
      continue;
    }
    // A closing tag.
    if (open.empty() || open.back() != t.name) {
      *error = Fault(path, t.start,
                     open.empty() ? "</" + t.name + "> closes nothing"
                                  : "</" + t.name + "> where <" + open.back() + "> is open");
      return false;
    }
    // Taken before the pop, to match the depths noted when the elements were opened.
    const size_t depth = open.size();
    open.pop_back();
    if (depth == skip_depth) skip_depth = 0;
    if (depth == key_depth) {
      key_depth = 0;
      // A key of nothing but white space is dropped; if an article has no other, it is left out
      // below.
      if (std::u16string k = Folded(key); !k.empty()) keys.push_back(std::move(k));
    }
    if (info_text && depth == info_depth) info_text = nullptr;
    if (abbr_part && depth == abbr_part_depth) {
      if (abbr_part == 1) {
        if (std::u16string k = Folded(abbr_text); !k.empty()) abbr_keys.push_back(std::move(k));
      } else {
        // With several full forms in one definition the last counts, while its short forms are
        // gathered and all get that one.
        abbr_value = Folded(abbr_text);
      }
      abbr_part = 0;
    }
    if (abbr_def_depth && depth == abbr_def_depth) {
      abbr_def_depth = 0;
      // emplace leaves an entry that is there already, so the first definition of a short form
      // wins.
      if (!abbr_value.empty())
        for (std::u16string& k : abbr_keys) abbreviations_.emplace(std::move(k), abbr_value);
    }
    if (t.name == "ar") {
      in_article = false;
      // The position is just behind the '>' of </ar>, so the range takes in both tags, and Convert
      // reads a balanced piece. An article from byte 500 up to 560 is stored as 500 and 60.
      const uint64_t end = tokens.position();
      if (end - article_start > kMaxArticleBytes) {
        *error = Fault(path, article_start, "an article longer than 64 MiB, the most taken");
        return false;
      }
      if (keys.empty()) continue;  // an article nobody can look up
      // Taken before the push, it is the index of the new range. An article with three keys adds
      // three headwords that share it.
      const uint64_t body = ranges_.size();
      ranges_.push_back({article_start, end - article_start});
      for (std::u16string& k : keys) articles_.push_back({std::move(k), body});
    }
  }
  if (!had_root) {
    *error = Fault(path, kNoPlace, "holds no <xdxf> element");
    return false;
  }
  // Closing tags were matched as they came, so what is still open here was cut off by the end of
  // the data.
  if (!open.empty()) {
    *error = Fault(path, tokens.position(), "the data ends inside <" + open.back() + ">");
    return false;
  }

  std::u16string name = Folded(full_name.empty() ? title : full_name);
  std::u16string text;
  // The test is <=, so that an end at the very size is handled too; start then becomes size + 1
  // and the loop stops. Lines that fold to nothing are left out.
  for (size_t start = 0; start <= description.size();) {
    size_t end = description.find(u'\n', start);
    if (end == std::u16string::npos) end = description.size();
    const std::u16string line = Folded(std::u16string_view(description).substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    if (!text.empty()) text += u'\n';
    text += line;
  }
  // The name comes first, on a line of its own, with a line break between only if there is text on
  // both sides.
  info_ = name;
  if (!name.empty() && !text.empty()) info_ += u'\n';
  info_ += text;

  // Opened after the pass, as Prepare is given the ranges and they are complete just now.
  if (!OpenArticleData(env, path, &data_, error)) return false;
  data_path_ = path;
  size_t past_end = 0;
  if (!data_->Prepare(ranges_, &past_end, error)) return false;
  // past_end is the index of the first range that does not fit the data, or the number of ranges
  // if they all fit.
  if (past_end != ranges_.size()) {
    *error = Fault(path, ranges_[past_end].offset, "the file changed while it was read");
    return false;
  }
  return true;
}

bool XdxfSource::AppendBody(uint64_t body, std::u16string* html, SourceError* error) {
  std::string_view bytes;
  if (!ViewRange(body, &bytes, error)) {
    // A message ViewRange has set is kept; this one fills in where it gave none.
    if (error->what.empty()) *error = Fault(path_, kNoPlace, "no such article");
    return false;
  }
  return Convert(bytes, ranges_[body].offset, html, error);
}

bool XdxfSource::Convert(std::string_view bytes, uint64_t base, std::u16string* html,
                         SourceError* error) {
  // The bytes are viewed, not copied, and have to stay valid until this call returns.
  XmlTokens tokens(std::make_unique<StringStream>(bytes), path_, base);
  // html may hold text from before. The article starts here, and the trimming at the end must not
  // reach further back.
  const size_t at = html->size();
  // What closes each open element in the markup, and whether that is a
  // block (before which no blank is wanted).
  struct Closer {
    // A view, so it must point at text that outlives the element, as the literals used below do.
    std::u16string_view markup;
    bool block = false;
  };
  // Gets an entry for each element that is opened, with empty markup for those that show nothing
  // of their own, so that a closing tag can pop one without asking which it was.
  std::vector<Closer> closers;
  size_t hidden = 0;    // the depth of an element whose text is not shown (<k>), 0 if none
  size_t gathered = 0;  // the depth of a <kref> or <abr> whose text is gathered
  std::string gathering;
  std::u16string gathered_text;
  // The logical layout folds white space: a blank waits until something
  // is shown after it, and a block drops it.
  bool blank = false;
  // To be called before something visible is written. The waiting blank goes out unless the
  // article has shown nothing yet or a block or line break comes right before it.
  const auto show = [&] {
    if (blank && html->size() > at && !html->ends_with(u"<div>") && !html->ends_with(u"</div>") &&
        !html->ends_with(u"<br>"))
      html->push_back(u' ');
    blank = false;
  };
  const auto block = [&](std::u16string_view markup) {
    blank = false;
    *html += markup;
  };
  Token t;
  for (;;) {
    if (!tokens.Next(&t, error)) return false;
    if (t.kind == Token::kEnd) break;
    if (t.kind == Token::kText) {
      if (hidden) continue;
      if (gathered) {
        gathered_text += t.text;
        continue;
      }
      // In the logical layout "a", blank, line break, blank, "b" becomes "a b". In the other one
      // it becomes "a <br> b": blanks stay, '\r' is dropped and a tab turns into a blank.
      for (const char16_t c : t.text) {
        if (logical_) {
          if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            blank = true;
            continue;
          }
          show();
        } else if (c == u'\r') {
          continue;
        } else if (c == u'\n') {
          *html += u"<br>";
          continue;
        } else if (c == u'\t') {
          html->push_back(u' ');
          continue;
        }
        AppendEscaped(std::u16string_view(&c, 1), html);
      }
      continue;
    }
    if (t.kind == Token::kOpen) {
      const std::string& n = t.name;
      if (t.self_closing) {
        if (n == "br" && !hidden && !gathered) block(u"<br>");
        continue;
      }
      closers.push_back({});
      const size_t depth = closers.size();
      // Inside a hidden or gathered element, formatting is ignored; the empty closer just pushed
      // still keeps the count right.
      if (hidden || gathered) continue;
      Closer& close = closers.back();
      const auto inline_element = [&](std::u16string_view open, std::u16string_view closing) {
        // Puts the waiting blank in front of the opening tag. One that comes just before the
        // closing tag waits on and lands behind it: "<b>a </b>b" is shown as "<b>a</b> b".
        show();
        *html += open;
        close.markup = closing;
      };
      if (n == "k" || n == "rref" || n == "nu") {
        // The keys are in the index already and are not repeated in the body.
        hidden = depth;
      } else if (n == "kref" || n == "abr" || n == "abbr") {
        gathered = depth;
        // <abr> and <abbr> are treated alike when the text is written; just "kref" is told apart.
        gathering = n;
        gathered_text.clear();
      } else if (n == "b") {
        inline_element(u"<b>", u"</b>");
      } else if (n == "i" || n == "ex" || n == "gr") {
        inline_element(u"<i>", u"</i>");
      } else if (n == "u") {
        inline_element(u"<u>", u"</u>");
      } else if (n == "sub") {
        inline_element(u"<sub>", u"</sub>");
      } else if (n == "sup") {
        inline_element(u"<sup>", u"</sup>");
      } else if (n == "tt") {
        inline_element(u"<tt>", u"</tt>");
      } else if (n == "tr") {
        inline_element(kTranscriptionOpen, u"]</span>");
      } else if (n == "ex_tran") {
        inline_element(u" \u2014 ", u"");
      } else if (n == "c") {
        std::u16string colour(kDefaultColour);
        // Without the attribute the default stays. A value that CheckedColour refuses makes colour
        // empty, and the text is then shown without a span.
        if (const std::u16string given = Attribute(t, "c"); !given.empty())
          colour = CheckedColour(given);
        if (!colour.empty()) {
          show();
          *html += u"<span style=\"color:";
          *html += colour;
          *html += u"\">";
          close.markup = u"</span>";
        }
      } else if ((n == "def" && logical_) || n == "blockquote") {
        // In the other layout <def> adds nothing, as the line breaks of the text do the work;
        // <blockquote> is a block in both.
        block(n == "def" ? u"<div>" : u"<div style=\"margin-left:1em\">");
        close = {u"</div>", true};
      }
      continue;
    }
    // A closing tag (the article was checked when the index was read; the
    // file may have changed since).
    if (closers.empty()) {
      *error = Fault(path_, t.start, "</" + t.name + "> closes nothing");
      return false;
    }
    const size_t depth = closers.size();
    if (depth == hidden) hidden = 0;
    if (depth == gathered) {
      gathered = 0;
      // Written at the closing tag, since a link needs its whole text twice and an abbreviation
      // has to be looked up by it. Text that folds to nothing leaves no markup, and the waiting
      // blank is kept for what follows.
      const std::u16string text = Folded(gathered_text);
      if (!text.empty()) show();
      if (text.empty()) {
      } else if (gathering == "kref") {
        *html += u"<a href=\"#";
        AppendEscaped(text, html);
        *html += u"\">";
        AppendEscaped(text, html);
        *html += u"</a>";
      } else if (const auto full = abbreviations_.find(text); full != abbreviations_.end()) {
        *html += u"<abbr title=\"";
        AppendEscaped(full->second, html);
        *html += u"\"><i>";
        AppendEscaped(text, html);
        *html += u"</i></abbr>";
      } else {
        *html += u"<i>";
        AppendEscaped(text, html);
        *html += u"</i>";
      }
    }
    // A block's end goes through block so that a blank waiting before it is dropped, not carried
    // over behind the </div>.
    if (closers.back().block)
      block(closers.back().markup);
    else
      *html += closers.back().markup;
    closers.pop_back();
  }
  // Line breaks and blanks at both ends dropped (the lines of the keys).
  const std::u16string_view shown = std::u16string_view(*html).substr(at);
  // In the unfolded layout the line break after a hidden <k> leaves a "<br>" in front of the text,
  // which this removes.
  size_t lead = 0;
  for (;;) {
    if (shown.substr(lead).starts_with(u" "))
      lead += 1;
    else if (shown.substr(lead).starts_with(u"<br>"))
      lead += 4;
    else
      break;
  }
  size_t tail = shown.size();
  for (;;) {
    // Starts at lead, so the two ends cannot cross: an article of blanks and breaks alone has lead
    // equal to tail and is erased whole.
    const std::u16string_view s = shown.substr(lead, tail - lead);
    if (s.ends_with(u" "))
      tail -= 1;
    else if (s.ends_with(u"<br>"))
      tail -= 4;
    else
      break;
  }
  // The end goes first: tail counts from the untrimmed start, and erasing the front before it
  // would shift what it points at.
  html->erase(at + tail);
  html->erase(at, lead);
  return true;
}

}  // namespace

// *source is set on success only; after a failure the half-read source is destroyed here and
// *error tells why.
bool OpenXdxfSource(Env* env, const std::string& path, std::unique_ptr<Source>* source,
                    SourceError* error, ProgressSink* progress) {
  auto s = std::make_unique<XdxfSource>();
  if (!s->Open(env, path, error, progress)) return false;
  *source = std::move(s);
  return true;
}

}  // namespace lexara
