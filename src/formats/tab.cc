/*
 * Reads tab-separated text as headwords with byte ranges, and writes such text out. Opening goes
 * through the whole file once, checks the lines and notes where the text of each article lies,
 * without keeping the texts. A body is fetched by its range when it is asked for, so the file has
 * to stay as it was in between.
 */
#include "formats/tab.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <numeric>

#include "base/text.h"
#include "formats/reader_util.h"

namespace lexara {

using namespace source_data;  // the readers' shared helpers and files
using Got = StreamReader::Got;

namespace {

// Its ranges: the text of each line, in the file itself.
class TabSource final : public RangedSource {
 public:
  bool Open(Env* env, const std::string& path, SourceError* error, ProgressSink* progress);
  bool AppendBody(uint64_t body, std::u16string* html, SourceError* error) override {
    std::string_view bytes;
    if (!ViewRange(body, &bytes, error)) return false;
    Utf8Into(bytes, &text_);  // checked when the file was opened; U+FFFD if it changed since
    AppendHtmlAsLine(text_, html);
    return true;
  }

 private:
  std::u16string text_;  // kept, so that its storage serves the next body
};

bool TabSource::Open(Env* env, const std::string& path, SourceError* error,
                     ProgressSink* progress) {
  std::unique_ptr<StreamReader> reader;
  uint64_t size = 0;
  if (!OpenPlainReader(env, path, &reader, &size, error)) return false;
  // The texts are read again, by range, when their entries are written.
  std::unique_ptr<File> f;
  if (Status st = env->Open(path, OpenMode::kRead, &f); !st.ok()) {
    *error = Fault(path, kNoPlace, "cannot be read: " + st.message());
    return false;
  }
  data_ = source_data::PlainArticleData(path, std::move(f), size);
  data_path_ = path;

  ProgressPhase phase(progress, u"Reading", size);
  std::string text;
  for (uint64_t line_number = 1;; ++line_number) {
    // Taken before the read, so that it is the offset of the line's first byte, from which the
    // ranges and the places of faults are counted.
    uint64_t line_start = reader->position();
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
    // The byte order mark is no part of the first headword; line_start moves past it too, so that
    // the offsets still fit the file.
    if (line_number == 1 && line.starts_with("\xEF\xBB\xBF")) {
      line.remove_prefix(3);
      line_start += 3;
    }
    // The '\r' stands last, so dropping it shortens the range and shifts no offset.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (const size_t bad = FirstBadUtf8(line); bad != std::string_view::npos) {
      *error = Fault(path, line_start + bad, where + "not UTF-8");
      return false;
    }
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
      *error = Fault(path, line_start, where + "no tab between the headword and the text");
      return false;
    }
    // The body number is the index the next push gives the range, so this line has to come first.
    // For "cat", a tab and "feline" at byte 100, tab is 3 and the range starts at 104 and is 6
    // bytes long.
    articles_.push_back({Utf8ToUtf16(line.substr(0, tab)), ranges_.size()});
    ranges_.push_back({line_start + tab + 1, line.size() - tab - 1});
  }
  return true;
}

}  // namespace

bool OpenTabSource(Env* env, const std::string& path, std::unique_ptr<Source>* source,
                   SourceError* error, ProgressSink* progress) {
  auto s = std::make_unique<TabSource>();
  if (!s->Open(env, path, error, progress)) return false;
  *source = std::move(s);
  return true;
}

Status WriteTab(Env* env, const std::string& path, const std::vector<ExportItem>& items) {
  std::string out;
  for (const ExportItem& it : items) out += it.word + '\t' + it.article + '\n';
  if (Status st = WriteReplacing(env, path, out); !st.ok())
    return Status::IOError("cannot write " + path + ": " + st.message());
  return Status::OK();
}

}  // namespace lexara
