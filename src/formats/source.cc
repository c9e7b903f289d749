#include "formats/source.h"

#include "base/text.h"
#include "formats/dictd.h"
#include "formats/stardict.h"
#include "formats/tab.h"

namespace lexara {

std::string SourceError::Message() const {
  if (position == kNoSourcePlace) return file + ": " + what;
  return file + ": byte " + std::to_string(position) + ": " + what;
}

Status SourceError::ToStatus() const {
  return position == kNoSourcePlace ? Status::IOError(Message()) : Status::Corruption(Message());
}

bool ParseSourceFormat(std::string_view name, SourceFormat* format) {
  if (name == "dictd")
    *format = SourceFormat::kDictd;
  else if (name == "stardict")
    *format = SourceFormat::kStarDict;
  else if (name == "tab")
    *format = SourceFormat::kTab;
  else
    return false;
  return true;
}

Status OpenSource(Env* env, SourceFormat format, const std::string& path,
                  std::unique_ptr<Source>* source, ProgressSink* progress) {
  source->reset();
  SourceError error;
  bool opened = false;
  switch (format) {
    case SourceFormat::kDictd:
      opened = OpenDictdSource(env, path, source, &error, progress);
      break;
    case SourceFormat::kStarDict:
      opened = OpenStarDictSource(env, path, source, &error, progress);
      break;
    case SourceFormat::kTab:
      opened = OpenTabSource(env, path, source, &error, progress);
      break;
    default:
      error = SourceError{path, 0, "no reader for this format"};
  }
  if (opened) return Status::OK();
  source->reset();
  return error.ToStatus();
}

std::u16string EscapeText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'&':
        out += u"&amp;";
        break;
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      case u'"':
        out += u"&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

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
