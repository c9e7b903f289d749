// The XDXF reader of the import on an arbitrary document (inflated first
// when it is gzip): through OpenSource, every body's read and a whole import
// into a scratch data folder, as import_fuzz_util.h checks them. Besides,
// every body's markup holds only the elements the reader writes, with no
// attribute but its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "import_fuzz_util.h"

namespace {

// Whether the tag at html[i] ('<') is one the reader writes; *end is past it.
bool OwnTag(std::u16string_view html, size_t i, size_t* end) {
  static constexpr std::u16string_view kTags[] = {u"<b>",
                                                  u"</b>",
                                                  u"<i>",
                                                  u"</i>",
                                                  u"<u>",
                                                  u"</u>",
                                                  u"<sub>",
                                                  u"</sub>",
                                                  u"<sup>",
                                                  u"</sup>",
                                                  u"<tt>",
                                                  u"</tt>",
                                                  u"<br>",
                                                  u"<div>",
                                                  u"</div>",
                                                  u"</span>",
                                                  u"</a>",
                                                  u"</abbr>",
                                                  u"<hr>",
                                                  u"<div style=\"margin-left:1em\">",
                                                  u"<span style=\"color:#8b4513\">"};
  const std::u16string_view rest = html.substr(i);
  for (std::u16string_view t : kTags)
    if (rest.starts_with(t)) {
      *end = i + t.size();
      return true;
    }
  // The ones with a value: the value holds no quote or '<' (it was escaped).
  for (std::u16string_view open :
       {std::u16string_view(u"<span style=\"color:"), std::u16string_view(u"<a href=\"#"),
        std::u16string_view(u"<abbr title=\"")}) {
    if (!rest.starts_with(open)) continue;
    const size_t close = rest.find(u"\">", open.size());
    if (close == std::u16string_view::npos) return false;
    const std::u16string_view value = rest.substr(open.size(), close - open.size());
    if (value.find_first_of(u"\"<>") != std::u16string_view::npos) return false;
    *end = i + close + 2;
    return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lexara::fuzz;
  const auto [src, dst] = FreshImportFolders();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = src + (IsGzip(bytes) ? "d.xdxf.dz" : "d.xdxf");
  WriteBytes(path, bytes);

  std::unique_ptr<lexara::Source> source;
  if (lexara::OpenSource(lexara::Env::Default(), lexara::SourceFormat::kXdxf, path, &source).ok()) {
    std::u16string html;
    lexara::SourceError error;
    for (const lexara::SourceArticle& a : source->articles()) {
      if (!source->ReadBody(a.body, &html, &error)) continue;
      for (size_t i = 0; i < html.size();) {
        FUZZ_CHECK(html[i] != u'>');  // text is escaped
        if (html[i] != u'<') {
          ++i;
          continue;
        }
        size_t end = 0;
        FUZZ_CHECK(OwnTag(html, i, &end));
        i = end;
      }
    }
  }
  source.reset();
  RunImport(lexara::SourceFormat::kXdxf, src, path, dst);
  return 0;
}
