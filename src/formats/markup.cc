#include "formats/markup.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "formats/source.h"

namespace lexara {
namespace {

constexpr char16_t kNoBreakSpace = u'\u00A0';

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
char AsciiLower(char16_t c) {
  return static_cast<char>(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c);
}
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

void AppendAscii(std::string_view s, std::u16string* out) {
  for (char c : s) out->push_back(static_cast<unsigned char>(c));
}

std::u16string_view TrimmedView(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// --- character references ---------------------------------------------------

// The length of the character reference at s[i] ('&'), 0 when there is none
// that is well formed: a named one of XML's five, or a decimal or hex one of
// a code point that is neither zero, a surrogate nor past U+10FFFF.
size_t ReferenceLength(std::u16string_view s, size_t i) {
  static constexpr std::u16string_view kNamed[] = {u"&amp;", u"&lt;", u"&gt;", u"&quot;",
                                                   u"&apos;"};
  for (std::u16string_view n : kNamed)
    if (s.substr(i, n.size()) == n) return n.size();
  if (s.substr(i, 2) != u"&#") return 0;
  size_t k = i + 2;
  const bool hex = k < s.size() && (s[k] == u'x' || s[k] == u'X');
  if (hex) ++k;
  uint32_t value = 0;
  const size_t digits_at = k;
  for (; k < s.size() && k - digits_at < 8; ++k) {
    const int d = hex ? HexValue(s[k]) : (IsAsciiDigit(s[k]) ? s[k] - u'0' : -1);
    if (d < 0) break;
    value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
  }
  if (k == digits_at || k >= s.size() || s[k] != u';') return 0;
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return k + 1 - i;
}

// An attribute value with its references replaced (those that are not well
// formed stay as they are; the checks of the values refuse them).
std::u16string DecodeReferences(std::u16string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const size_t n = s[i] == u'&' ? ReferenceLength(s, i) : 0;
    if (n == 0) {
      out.push_back(s[i++]);
      continue;
    }
    const std::u16string_view ref = s.substr(i, n);
    i += n;
    if (ref == u"&amp;") {
      out.push_back(u'&');
    } else if (ref == u"&lt;") {
      out.push_back(u'<');
    } else if (ref == u"&gt;") {
      out.push_back(u'>');
    } else if (ref == u"&quot;") {
      out.push_back(u'"');
    } else if (ref == u"&apos;") {
      out.push_back(u'\'');
    } else {
      const bool hex = ref[2] == u'x' || ref[2] == u'X';
      uint32_t v = 0;
      for (size_t k = hex ? 3 : 2; k + 1 < ref.size(); ++k)
        v = v * (hex ? 16 : 10) + static_cast<uint32_t>(hex ? HexValue(ref[k]) : ref[k] - u'0');
      if (v >= 0x10000) {
        v -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
      } else {
        out.push_back(static_cast<char16_t>(v));
      }
    }
  }
  return out;
}

// --- Pango attribute values ---------------------------------------------------

// value as lower-case ASCII, or nothing when it holds anything else.
std::optional<std::string> AsciiLowered(std::u16string_view value) {
  std::string s;
  for (char16_t c : TrimmedView(value)) {
    if (c >= 0x80) return std::nullopt;
    s.push_back(AsciiLower(c));
  }
  return s;
}

// "#rrggbb" of Pango's hex forms (#rgb, #rrggbb, #rrrgggbbb, #rrrrggggbbbb,
// and #rgba, #rrggbbaa, #rrrrggggbbbbaaaa with alpha, which is dropped), or
// a colour name of letters only; "" for anything else.
std::string CheckColour(std::u16string_view value) {
  const std::optional<std::string> v = AsciiLowered(value);
  if (!v || v->empty()) return "";
  if ((*v)[0] != '#') {
    if (v->size() > 32) return "";
    for (char c : *v)
      if (c < 'a' || c > 'z') return "";
    return *v;
  }
  const std::string hex = v->substr(1);
  for (char c : hex)
    if (HexValue(static_cast<char16_t>(c)) < 0) return "";
  size_t per = 0;  // digits per component
  switch (hex.size()) {
    case 3:
    case 4:
      per = 1;
      break;
    case 6:
    case 8:
      per = 2;
      break;
    case 9:
      per = 3;
      break;
    case 12:
    case 16:
      per = 4;
      break;
    default:
      return "";
  }
  std::string out = "#";
  for (size_t k = 0; k < 3; ++k) {
    const std::string_view comp(hex.data() + k * per, per);
    if (per == 1) {
      out += comp[0];
      out += comp[0];
    } else {
      out += comp.substr(0, 2);
    }
  }
  return out;
}

// A CSS font-weight of Pango's weight names or numbers; "" for none.
std::string CheckWeight(std::u16string_view value) {
  const std::optional<std::string> v = AsciiLowered(value);
  if (!v || v->empty()) return "";
  static constexpr std::pair<std::string_view, int> kNames[] = {
      {"thin", 100},       {"ultralight", 200}, {"light", 300},    {"semilight", 300},
      {"book", 400},       {"normal", 400},     {"medium", 500},   {"semibold", 600},
      {"bold", 700},       {"ultrabold", 800},  {"heavy", 900},    {"ultraheavy", 900},
      {"extralight", 200}, {"extrabold", 800},  {"demibold", 600}, {"black", 900}};
  for (const auto& [name, weight] : kNames)
    if (*v == name) return std::to_string(weight);
  if (v->size() > 4) return "";
  int n = 0;
  for (char c : *v) {
    if (c < '0' || c > '9') return "";
    n = n * 10 + (c - '0');
  }
  n = std::clamp((n + 50) / 100 * 100, 100, 900);
  return std::to_string(n);
}

std::string CheckStyle(std::u16string_view value) {
  const std::optional<std::string> v = AsciiLowered(value);
  if (v && (*v == "normal" || *v == "italic" || *v == "oblique")) return *v;
  return "";
}

std::string CheckVariant(std::u16string_view value) {
  const std::optional<std::string> v = AsciiLowered(value);
  if (!v) return "";
  if (*v == "smallcaps" || *v == "small-caps") return "small-caps";
  if (*v == "normal") return "normal";
  return "";
}

// A decimal number of at most 6 digits with at most 3 decimals, as a
// number of thousandths; nothing for anything else.
std::optional<int64_t> Thousandths(std::string_view s) {
  if (s.empty() || s.size() > 10) return std::nullopt;
  int64_t whole = 0, frac = 0;
  int whole_digits = 0, frac_digits = 0;
  bool point = false;
  for (char c : s) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      if (!point) {
        if (++whole_digits > 6) return std::nullopt;
        whole = whole * 10 + (c - '0');
      } else if (frac_digits < 3) {
        frac = frac * 10 + (c - '0');
        ++frac_digits;
      }
    } else {
      return std::nullopt;
    }
  }
  if (whole_digits == 0 && frac_digits == 0) return std::nullopt;
  for (; frac_digits < 3; ++frac_digits) frac *= 10;
  return whole * 1000 + frac;
}

// Thousandths as a decimal number without trailing zeros.
std::string Decimal(int64_t thousandths) {
  std::string s = std::to_string(thousandths / 1000);
  if (int64_t frac = thousandths % 1000; frac != 0) {
    std::string f = std::to_string(frac);
    f.insert(0, 3 - f.size(), '0');
    while (f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return s;
}

// A CSS font-size of Pango's size values: a number of 1024ths of a point,
// "Npt", "Npx", "N%", or a keyword; "" for none. Sizes are kept between 1
// and 400 points (10% and 1000%).
std::string CheckSize(std::u16string_view value) {
  const std::optional<std::string> v = AsciiLowered(value);
  if (!v || v->empty()) return "";
  static constexpr std::string_view kKeywords[] = {"xx-small", "x-small", "small",
                                                   "medium",   "large",   "x-large",
                                                   "xx-large", "smaller", "larger"};
  for (std::string_view k : kKeywords)
    if (*v == k) return *v;
  const auto in = [](std::optional<int64_t> t, int64_t lo, int64_t hi) {
    return t ? std::optional<int64_t>(std::clamp(*t, lo * 1000, hi * 1000)) : std::nullopt;
  };
  if (v->ends_with("pt")) {
    if (const auto t = in(Thousandths(std::string_view(*v).substr(0, v->size() - 2)), 1, 400))
      return Decimal(*t) + "pt";
    return "";
  }
  if (v->ends_with("px")) {
    if (const auto t = in(Thousandths(std::string_view(*v).substr(0, v->size() - 2)), 1, 500))
      return Decimal(*t) + "px";
    return "";
  }
  if (v->ends_with("%")) {
    if (const auto t = in(Thousandths(std::string_view(*v).substr(0, v->size() - 1)), 10, 1000))
      return Decimal(*t) + "%";
    return "";
  }
  if (v->size() > 9) return "";
  int64_t n = 0;
  for (char c : *v) {
    if (c < '0' || c > '9') return "";
    n = n * 10 + (c - '0');
  }
  // 1024ths of a point, to thousandths of a point.
  const int64_t t = std::clamp<int64_t>(n * 1000 / 1024, 1000, 400000);
  return Decimal(t) + "pt";
}

// One font family as CSS: a generic family as it is, another name quoted.
// Names of letters, digits, blanks, '-' and '_' only; "" for another.
std::string CheckFamily(std::u16string_view name) {
  const std::optional<std::string> lowered = AsciiLowered(name);
  if (!lowered || lowered->empty() || lowered->size() > 64) return "";
  std::string kept;
  for (char16_t c : TrimmedView(name)) {
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != u' ' && c != u'-' && c != u'_') return "";
    kept.push_back(static_cast<char>(c));
  }
  if (*lowered == "sans" || *lowered == "sans-serif") return "sans-serif";
  if (*lowered == "serif" || *lowered == "monospace" || *lowered == "cursive" ||
      *lowered == "fantasy")
    return *lowered;
  if (*lowered == "mono") return "monospace";
  return "'" + kept + "'";
}

// A list of families separated by commas; "" when one of them fails.
std::string CheckFamilies(std::u16string_view list) {
  std::string out;
  for (size_t start = 0; start <= list.size();) {
    size_t comma = list.find(u',', start);
    if (comma == std::u16string_view::npos) comma = list.size();
    const std::string one = CheckFamily(list.substr(start, comma - start));
    if (one.empty()) return "";
    if (!out.empty()) out += ",";
    out += one;
    start = comma + 1;
  }
  return out;
}

// What a span's attributes make of its text, in CSS properties.
struct SpanStyle {
  std::string family, size, style, weight, variant, color, background;
  bool underline = false, strike = false;
  std::string underline_style;  // "double", "wavy" or ""

  // A Pango font description: families (separated by commas), then style
  // words, then a size in points (or "Npx"), each part optional.
  void TakeFontDescription(std::u16string_view desc) {
    std::vector<std::u16string_view> words;
    for (size_t i = 0; i < desc.size();) {
      while (i < desc.size() && desc[i] == u' ') ++i;
      size_t e = i;
      while (e < desc.size() && desc[e] != u' ') ++e;
      if (e > i) words.push_back(desc.substr(i, e - i));
      i = e;
    }
    if (!words.empty()) {
      const std::optional<std::string> last = AsciiLowered(words.back());
      if (last && !last->empty() && (IsAsciiDigit((*last)[0]) || (*last)[0] == '.')) {
        const bool px = last->ends_with("px");
        const std::optional<int64_t> t =
            Thousandths(px ? std::string_view(*last).substr(0, last->size() - 2) : *last);
        if (t) size = Decimal(std::clamp<int64_t>(*t, 1000, 400000)) + (px ? "px" : "pt");
        words.pop_back();
      }
    }
    while (!words.empty()) {
      const std::optional<std::string> w = AsciiLowered(words.back());
      if (!w) break;
      std::string word = *w;
      std::erase(word, '-');
      if (word == "italic" || word == "oblique") {
        style = word;
      } else if (word == "normal" || word == "roman" || word == "regular") {
        // the defaults
      } else if (word == "smallcaps") {
        variant = "small-caps";
      } else if (const std::string weight_value = CheckWeight(U16(word)); !weight_value.empty()) {
        weight = weight_value;
      } else if (word.ends_with("condensed") || word.ends_with("expanded")) {
        // stretch: not shown
      } else {
        break;
      }
      words.pop_back();
    }
    if (!words.empty()) {
      const std::u16string_view first = words.front(), last = words.back();
      const std::u16string_view families(
          first.data(), static_cast<size_t>(last.data() + last.size() - first.data()));
      if (const std::string f = CheckFamilies(families); !f.empty()) family = f;
    }
  }

  void Take(const std::string& name, std::u16string_view value) {
    if (name == "foreground" || name == "fgcolor" || name == "color") {
      if (std::string c = CheckColour(value); !c.empty()) color = c;
    } else if (name == "background" || name == "bgcolor") {
      if (std::string c = CheckColour(value); !c.empty()) background = c;
    } else if (name == "weight" || name == "font_weight") {
      if (std::string w = CheckWeight(value); !w.empty()) weight = w;
    } else if (name == "style" || name == "font_style") {
      if (std::string s = CheckStyle(value); !s.empty()) style = s;
    } else if (name == "variant" || name == "font_variant") {
      if (std::string v = CheckVariant(value); !v.empty()) variant = v;
    } else if (name == "size" || name == "font_size") {
      if (std::string s = CheckSize(value); !s.empty()) size = s;
    } else if (name == "font_family" || name == "face" || name == "family") {
      if (std::string f = CheckFamilies(value); !f.empty()) family = f;
    } else if (name == "font" || name == "font_desc") {
      TakeFontDescription(value);
    } else if (name == "underline") {
      const std::optional<std::string> v = AsciiLowered(value);
      if (!v) return;
      if (*v == "none" || *v == "false") {
        underline = false;
      } else if (*v == "single" || *v == "low" || *v == "true" || *v == "double" || *v == "error" ||
                 *v == "single-line" || *v == "double-line" || *v == "error-line") {
        underline = true;
        underline_style = v->starts_with("double")  ? "double"
                          : v->starts_with("error") ? "wavy"
                                                    : "";
      }
    } else if (name == "strikethrough") {
      const std::optional<std::string> v = AsciiLowered(value);
      if (v) strike = *v == "true" || *v == "yes" || *v == "1";
    }
  }

  std::string Css() const {
    std::string css;
    const auto add = [&](const char* property, const std::string& value) {
      if (value.empty()) return;
      if (!css.empty()) css += ";";
      css += property;
      css += ":";
      css += value;
    };
    add("font-family", family);
    add("font-size", size);
    add("font-style", style);
    add("font-weight", weight);
    add("font-variant", variant);
    add("color", color);
    add("background-color", background);
    std::string lines;
    if (underline) lines = "underline";
    if (strike) lines += lines.empty() ? "line-through" : " line-through";
    add("text-decoration-line", lines);
    if (underline) add("text-decoration-style", underline_style);
    return css;
  }
};

// --- Pango tags ---------------------------------------------------------------

struct OpenTag {
  std::string name;
  const char16_t* closer;  // what closes it in the entry markup; "" for nothing
};

// The tags that stay as they are.
constexpr std::string_view kPlainTags[] = {"b", "i", "u", "s", "sub", "sup", "big", "tt", "small"};

// The name of a tag (letters, digits, '_'), lower-cased; "" when it has none.
std::string TagName(std::u16string_view s, size_t* end) {
  std::string name;
  size_t i = 0;
  while (i < s.size() && (IsAsciiLetter(s[i]) || IsAsciiDigit(s[i]) || s[i] == u'_')) {
    name.push_back(AsciiLower(s[i]));
    ++i;
  }
  *end = i;
  return name.size() > 32 ? "" : name;
}

// The attributes of an opening tag: name="value" or name='value' (or a
// value without quotes), separated by blanks; stops at what fits neither.
std::vector<std::pair<std::string, std::u16string>> TagAttributes(std::u16string_view s) {
  std::vector<std::pair<std::string, std::u16string>> out;
  size_t i = 0;
  const auto blanks = [&] {
    while (i < s.size() && IsSpace(s[i])) ++i;
  };
  for (;;) {
    blanks();
    std::string name;
    while (i < s.size() && (IsAsciiLetter(s[i]) || s[i] == u'_' || s[i] == u'-')) {
      name.push_back(AsciiLower(s[i] == u'-' ? u'_' : s[i]));
      ++i;
    }
    if (name.empty() || name.size() > 32) return out;
    blanks();
    if (i >= s.size() || s[i] != u'=') return out;
    ++i;
    blanks();
    if (i >= s.size()) return out;
    std::u16string_view value;
    if (s[i] == u'"' || s[i] == u'\'') {
      const size_t close = s.find(s[i], i + 1);
      if (close == std::u16string_view::npos) return out;
      value = s.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      const size_t b = i;
      while (i < s.size() && !IsSpace(s[i])) ++i;
      value = s.substr(b, i - b);
    }
    out.emplace_back(std::move(name), DecodeReferences(value));
  }
}

// The opening tag of a span with these attributes, "" when they say
// nothing. A dictionary writes the same few spans again and again, so the
// last ones made are kept (per thread).
const std::u16string& SpanMarkup(std::u16string_view attributes) {
  struct Made {
    std::u16string attributes, markup;  // the first is "" too: it makes ""
  };
  thread_local std::array<Made, 8> made;
  thread_local size_t next = 0;
  for (const Made& m : made)
    if (m.attributes == attributes) return m.markup;
  SpanStyle style;
  for (const auto& [attr, value] : TagAttributes(attributes)) style.Take(attr, value);
  const std::string css = style.Css();
  Made& m = made[next];
  next = (next + 1) % made.size();
  m.attributes.assign(attributes);
  m.markup.clear();
  if (!css.empty()) {
    m.markup = u"<span style=\"";
    AppendAscii(css, &m.markup);
    m.markup += u"\">";
  }
  return m.markup;
}

// One tag (what stands between '<' and '>'): its entry markup appended to
// *out, the open tags kept in *open.
void TakeTag(std::u16string_view tag, std::vector<OpenTag>* open, std::u16string* out) {
  if (!tag.empty() && tag[0] == u'/') {
    size_t end = 0;
    const std::string name = TagName(TrimmedView(tag.substr(1)), &end);
    for (size_t k = open->size(); k-- > 0;) {
      if ((*open)[k].name != name) continue;
      while (open->size() > k) {
        *out += open->back().closer;
        open->pop_back();
      }
      return;
    }
    return;  // closes nothing that is open
  }
  size_t end = 0;
  const std::string name = TagName(tag, &end);
  if (name.empty()) return;
  std::u16string_view rest = tag.substr(end);
  const bool empty_element = !rest.empty() && rest.back() == u'/';
  if (empty_element) rest.remove_suffix(1);
  if (empty_element) return;  // <b/>, <span .../>: nothing to show
  if (std::find(std::begin(kPlainTags), std::end(kPlainTags), name) != std::end(kPlainTags)) {
    if (!rest.empty() && !IsSpace(rest[0])) return;  // "<bx>" is no <b>
    out->push_back(u'<');
    AppendAscii(name, out);
    out->push_back(u'>');
    static constexpr const char16_t* kClosers[] = {
        u"</b>", u"</i>", u"</u>", u"</s>", u"</sub>", u"</sup>", u"</big>", u"</tt>", u"</small>"};
    const size_t k = static_cast<size_t>(
        std::find(std::begin(kPlainTags), std::end(kPlainTags), name) - std::begin(kPlainTags));
    open->push_back({name, kClosers[k]});
    return;
  }
  if (name == "markup") {
    open->push_back({name, u""});
    return;
  }
  if (name != "span") return;  // not Pango's: the tag goes, its text stays
  const std::u16string& markup = SpanMarkup(rest);
  if (markup.empty()) {
    open->push_back({name, u""});
    return;
  }
  *out += markup;
  open->push_back({name, u"</span>"});
}

// --- Mueller's plain text -----------------------------------------------------

bool IsSmallCyrillic(char16_t c) { return (c >= u'\u0430' && c <= u'\u044F') || c == u'\u0451'; }

// The length of a sense number that opens s: "1)", "12)", "1." (before a
// blank, '_' or the end) or "а)"; 0 when s opens with none.
size_t SenseNumberLength(std::u16string_view s) {
  size_t n = 0;
  while (n < s.size() && n < 3 && IsAsciiDigit(s[n])) ++n;
  if (n > 0) {
    if (n < s.size() && s[n] == u')') return n + 1;
    if (n < s.size() && s[n] == u'.' && (n + 1 == s.size() || s[n + 1] == u' ' || s[n + 1] == u'_'))
      return n + 1;
    return 0;
  }
  if (s.size() >= 2 && IsSmallCyrillic(s[0]) && s[1] == u')') return 2;
  return 0;
}

// The length of a homonym number at s[i]: '_' and Roman digits (I, V, X),
// not followed by a letter or '.'; 0 when there is none.
size_t HomonymNumberLength(std::u16string_view s, size_t i) {
  if (i >= s.size() || s[i] != u'_') return 0;
  size_t k = i + 1;
  while (k < s.size() && (s[k] == u'I' || s[k] == u'V' || s[k] == u'X')) ++k;
  if (k == i + 1 || k - i > 6) return 0;
  if (k < s.size() && (IsLetter(s[k]) || s[k] == u'.')) return 0;
  return k - i;
}

// The length of an abbreviation mark at s[i], 0 when there is none.
size_t AbbreviationLength(std::u16string_view s, size_t i) {
  if (i >= s.size() || s[i] != u'_') return 0;
  size_t k = i + 1;
  for (;;) {
    const size_t group = k;
    while (k < s.size() && IsLetter(s[k])) ++k;
    if (k == group) return 0;
    if (k < s.size() && s[k] == u'-') {
      ++k;
      continue;
    }
    break;
  }
  return k < s.size() && s[k] == u'.' ? k + 1 - i : 0;
}

constexpr std::u16string_view kTranscriptionOpen = u"<span style=\"color:#8b4513\">";

// One part of an article: its marks as markup, the rest escaped.
void AppendMuellerInline(std::u16string_view s, std::u16string* out) {
  for (size_t i = 0; i < s.size();) {
    const char16_t c = s[i];
    if (c == u'_') {
      if (const size_t n = HomonymNumberLength(s, i); n != 0) {
        *out += u"<b>";
        out->append(s.substr(i + 1, n - 1));
        *out += u"</b>";
        i += n;
        continue;
      }
      if (const size_t n = AbbreviationLength(s, i); n != 0) {
        *out += u"<i>";
        AppendEscaped(s.substr(i + 1, n - 1), out);
        *out += u"</i>";
        i += n;
        continue;
      }
    } else if (c == u'[') {
      if (const size_t close = s.find(u']', i + 1); close != std::u16string_view::npos) {
        *out += kTranscriptionOpen;
        AppendEscaped(s.substr(i, close + 1 - i), out);
        *out += u"</span>";
        i = close + 1;
        continue;
      }
    }
    AppendHtmlEscaped(c, out);
    ++i;
  }
}

// Where the run of text from t[i] on that Pango markup passes as it is
// ends: at the first control character, '<', '&' or '>' (eight units at a
// time with SSE2).
size_t PlainRunEnd(std::u16string_view t, size_t i) {
  const char16_t* const u = t.data();
  const size_t n = t.size();
#if defined(__SSE2__)
  const __m128i below = _mm_set1_epi16(0x20), minus_one = _mm_set1_epi16(-1);
  const __m128i lt = _mm_set1_epi16(u'<'), amp = _mm_set1_epi16(u'&'), gt = _mm_set1_epi16(u'>');
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
    // A control character: below 0x20 as a signed number, and not negative.
    const __m128i control = _mm_and_si128(_mm_cmplt_epi16(v, below), _mm_cmpgt_epi16(v, minus_one));
    const __m128i marks = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi16(v, lt), _mm_cmpeq_epi16(v, amp)), _mm_cmpeq_epi16(v, gt));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, marks)));
    if (mask != 0) return i + static_cast<size_t>(std::countr_zero(mask)) / 2;
  }
#endif
  while (i < n && u[i] >= 0x20 && u[i] != u'<' && u[i] != u'&' && u[i] != u'>') ++i;
  return i;
}

}  // namespace

void AppendPangoAsHtml(std::u16string_view markup, std::u16string* out) {
  const std::u16string_view t = TrimmedView(markup);
  std::vector<OpenTag> open;
  bool line_start = true;  // only blanks so far on this line
  for (size_t i = 0; i < t.size();) {
    if (!line_start) {  // the text up to what needs care, in one piece
      const size_t e = PlainRunEnd(t, i);
      out->append(t.data() + i, e - i);
      i = e;
      if (i == t.size()) break;
    }
    const char16_t c = t[i];
    if (c == u'<' && t.substr(i, 4) == u"<!--") {  // a comment, whatever it holds
      const size_t end = t.find(u"-->", i + 4);
      i = end == std::u16string_view::npos ? t.size() : end + 3;
      continue;
    }
    if (c == u'<' && i + 1 < t.size() &&
        (IsAsciiLetter(t[i + 1]) || t[i + 1] == u'/' || t[i + 1] == u'!' || t[i + 1] == u'?')) {
      const size_t close = t.find_first_of(u"<>", i + 1);
      if (close != std::u16string_view::npos && t[close] == u'>') {
        const std::u16string_view tag = t.substr(i + 1, close - i - 1);
        if (tag[0] != u'!' && tag[0] != u'?') TakeTag(tag, &open, out);
        i = close + 1;
        continue;
      }
    }
    if (c == u'\r' || c == u'\n') {
      i += c == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n' ? 2 : 1;
      *out += u"<br>";
      line_start = true;
      continue;
    }
    ++i;
    if (line_start && (c == u' ' || c == u'\t')) {
      out->append(c == u'\t' ? 4 : 1, kNoBreakSpace);
      continue;
    }
    line_start = false;
    if (c == u'&') {
      const size_t n = ReferenceLength(t, i - 1);
      if (n == 0) {
        *out += u"&amp;";
      } else if (t.substr(i - 1, n) == u"&apos;") {
        *out += u"&#39;";  // HTML 4 has no &apos;
        i += n - 1;
      } else {
        out->append(t.substr(i - 1, n));
        i += n - 1;
      }
      continue;
    }
    if (c == u'<' || c == u'>') {
      AppendHtmlEscaped(c, out);
      continue;
    }
    if (c < 0x20 && c != u'\t') {
      out->push_back(u' ');  // other control characters show as blanks
      continue;
    }
    out->push_back(c);
  }
  while (!open.empty()) {
    *out += open.back().closer;
    open.pop_back();
  }
}

bool IsMuellerAbbreviation(std::u16string_view word) {
  return !word.empty() && AbbreviationLength(word, 0) == word.size();
}

void AppendMuellerTextAsHtml(std::u16string_view text, std::u16string* out, bool after_headword) {
  struct Part {
    size_t indent;
    std::u16string text;
  };
  // The headword line left out stands as a part of its own, never shown.
  std::vector<Part> parts;
  if (after_headword) parts.push_back({});
  bool after_empty = false;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) end = text.size();
    const std::u16string_view line = text.substr(start, end - start);
    start = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
    size_t indent = 0;
    while (indent < line.size() && (line[indent] == u' ' || line[indent] == u'\t')) indent += 1;
    const std::u16string_view body = TrimmedView(line);
    if (body.empty()) {
      after_empty = !parts.empty();
      continue;
    }
    const bool starts_part = parts.size() < 2 || after_empty || SenseNumberLength(body) != 0 ||
                             HomonymNumberLength(body, 0) != 0;
    after_empty = false;
    if (starts_part) {
      parts.push_back({indent, std::u16string(body)});
    } else {
      parts.back().text += u' ';
      parts.back().text += body;
    }
  }
  if (parts.empty()) return;
  if (!after_headword) AppendMuellerInline(parts[0].text, out);
  for (size_t k = 1; k < parts.size(); ++k) {
    const Part& p = parts[k];
    const size_t depth = std::min<size_t>(p.indent / 3 > 0 ? p.indent / 3 - 1 : 0, 8);
    if (depth == 0) {
      *out += u"<div>";
    } else {
      *out += u"<div style=\"margin-left:";
      out->push_back(static_cast<char16_t>(u'0' + depth));
      *out += u"em\">";
    }
    std::u16string_view rest = p.text;
    if (const size_t n = SenseNumberLength(rest); n != 0) {
      *out += u"<b>";
      AppendEscaped(rest.substr(0, n), out);
      *out += u"</b>";
      rest.remove_prefix(n);
      if (!rest.empty() && rest[0] != u' ') out->push_back(u' ');
    }
    AppendMuellerInline(rest, out);
    *out += u"</div>";
  }
}

}  // namespace lexara
