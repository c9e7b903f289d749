#include "render/entry_html.h"

namespace lexara {
namespace {

void AppendDecimal(std::u16string& out, long long value) {
  for (char c : std::to_string(value)) out.push_back(static_cast<char16_t>(c));
}

// Pieces 4 to 10: the font element around the encoded entry text.
void AppendFontElement(std::u16string& out, const FontRecord& font, int font_height,
                       std::u16string_view entry_text) {
  out += u"<FONT size=";
  AppendDecimal(out, HtmlFontSize(font_height));
  out += u" face=\"";
  out += font.FaceName();  // as stored, not escaped
  out += u"\">";
  out += EncodeCharRefs(entry_text);
  out += u"</FONT>";
}

// A face as a CSS string: quoted, with its quotes and backslashes escaped
// and any control character written as a hexadecimal escape.
void AppendCssString(std::u16string& out, std::u16string_view text) {
  out.push_back(u'"');
  for (char16_t c : text) {
    if (c == u'"' || c == u'\\') {
      out.push_back(u'\\');
      out.push_back(c);
    } else if (c < 0x20 || c == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      out.push_back(u'\\');
      if (c >= 0x10) out.push_back(static_cast<char16_t>(kHex[c >> 4]));
      out.push_back(static_cast<char16_t>(kHex[c & 0xF]));
      out.push_back(u' ');
    } else {
      out.push_back(c);
    }
  }
  out.push_back(u'"');
}

}  // namespace

std::u16string EncodeCharRefs(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c <= 0xFF) {
      out.push_back(c);
      continue;
    }
    // A surrogate pair is one character and gets one reference: the engine
    // turns a reference to a single surrogate into U+FFFD. A surrogate
    // without its partner keeps a reference of its own.
    unsigned value = c;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      value = 0x10000 + ((value - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    }
    out += u"&#";
    AppendDecimal(out, value);
    out.push_back(u';');
  }
  return out;
}

int HtmlFontSize(int font_height) { return font_height / 6; }

int ClampFontHeight(int measured) {
  if (measured > 40) return 40;
  if (measured < 0) return 4;
  return measured;
}

std::u16string BuildDisplayHtml(const FontRecord& output_font, int font_height,
                                std::u16string_view entry_text) {
  const bool bold = output_font.weight > 500;
  const bool underline = output_font.underline != 0;
  const bool italic = output_font.italic != 0;
  std::u16string out;
  if (bold) out += u"<STRONG>";
  if (underline) out += u"<U>";
  if (italic) out += u"<EM>";
  AppendFontElement(out, output_font, font_height, entry_text);
  if (italic) out += u"</EM>";
  if (underline) out += u"</U>";
  if (bold) out += u"</STRONG>";
  return out;
}

std::u16string BuildEditingHtml(const FontRecord& output_font, int font_height,
                                std::u16string_view entry_text) {
  std::u16string out;
  AppendFontElement(out, output_font, font_height, entry_text);
  return out;
}

std::u16string EntryFallbackCss(const std::vector<std::u16string>& faces) {
  std::u16string css = u"body { font-family: sans-serif; }\n";
  for (const std::u16string& face : faces) {
    if (face.empty()) continue;
    // The face attribute compares without regard to case.
    css += u"font[face=";
    AppendCssString(css, face);
    css += u" i] { font-family: ";
    AppendCssString(css, face);
    css += u", sans-serif; }\n";
  }
  return css;
}

std::u16string EntryPageColoursCss(std::u16string_view background, std::u16string_view text,
                                   std::u16string_view link, std::u16string_view visited) {
  std::u16string css = u"html, body { background-color: ";
  css += background;
  css += u"; color: ";
  css += text;
  css += u"; }\na:link { color: ";
  css += link;
  css += u"; }\na:visited { color: ";
  css += visited;
  css += u"; }\n";
  return css;
}

}  // namespace lexara
