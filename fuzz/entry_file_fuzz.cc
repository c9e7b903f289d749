// An arbitrary entry file opened as a word base. The input first goes
// through LineScanner alone (from memory, with small blocks and short reads
// so that lines cross block edges), compared with a plain split at line
// feeds. Then it is written as Fuzz.DIC into a scratch folder and opened:
//  - opening changes no byte of the entry file; a byte-order mark before
//    the first line is not part of it; text of one line with a line feed
//    byte (another encoding) is refused before anything is written;
//  - the offset index holds the line starts in file order, up to the first
//    empty line; the working index the same lines in headword order, equal
//    headwords in file order (a file in order is indexed as it stands);
//  - the first line out of order is the one the word base names;
//  - reading headwords and searching stay inside the index;
//  - lines read through a window or a mapping of the entry file (as the
//    passes in file order read them) are the lines read one by one.
// All of it runs twice: on the file layer the user has, which maps the
// entry file (the index build and the passes in file order then read it in
// place), and on one that refuses mappings (the fallback reads). Both must
// leave the same files.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.h"
#include "config/config_file.h"
#include "fuzz_util.h"
#include "wordbase/entry_line.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

using fuzz::ScratchFolder;

// The input as a File: reads at most max_read bytes per call, which the
// File contract allows.
class MemoryFile : public File {
 public:
  MemoryFile(std::string_view data, size_t max_read) : data_(data), max_read_(max_read) {}

  Status Read(void* buf, size_t n, size_t* got) override {
    *got = std::min({n, max_read_, data_.size() - pos_});
    if (*got > 0) std::memcpy(buf, data_.data() + pos_, *got);
    pos_ += *got;
    return Status::OK();
  }
  Status ReadAt(uint64_t, void*, size_t, size_t* got) override { return Unused(got); }
  Status Write(const void*, size_t) override { return Unused(nullptr); }
  Status Seek(uint64_t) override { return Unused(nullptr); }
  Status SeekEnd(uint64_t*) override { return Unused(nullptr); }
  Status Tell(uint64_t*) override { return Unused(nullptr); }
  Status Size(uint64_t*) override { return Unused(nullptr); }
  Status SetLength(uint64_t) override { return Unused(nullptr); }
  Status Sync() override { return Unused(nullptr); }

 private:
  // LineScanner reads forward only; anything else is a fault of the test.
  static Status Unused(size_t* got) {
    if (got) *got = 0;
    fuzz::Fail(__FILE__, __LINE__, "LineScanner used a call other than Read");
  }

  std::string_view data_;
  size_t max_read_;
  size_t pos_ = 0;
};

using RefLine = fuzz::UnitLine;
inline std::vector<RefLine> SplitLines(const std::u16string& units) {
  return fuzz::SplitUnitLines(units);
}

void CheckLineScanner(std::string_view bytes, const std::vector<RefLine>& ref) {
  struct Shape {
    size_t block, max_read;
  };
  // The whole input in one block (as the word base reads small files), then
  // blocks and reads that end inside lines and inside code units.
  const Shape shapes[] = {{bytes.size() + 1, SIZE_MAX}, {1, 1}, {5, SIZE_MAX}, {64, 3}, {6, 4}};
  for (const Shape& shape : shapes) {
    MemoryFile file(bytes, shape.max_read);
    LineScanner scanner(&file, shape.block);
    std::u16string line;
    size_t n = 0;
    uint64_t consumed = 0;  // bytes of the lines read so far, line feeds included
    FUZZ_CHECK(scanner.position() == 0);
    while (scanner.Next(&line)) {
      FUZZ_CHECK(n < ref.size());
      FUZZ_CHECK(line == ref[n].text);
      consumed += line.size() * 2 + (ref[n].ended ? 2 : 0);
      FUZZ_CHECK(scanner.position() == consumed);
      FUZZ_CHECK(scanner.position() == ref[n].start + line.size() * 2 + (ref[n].ended ? 2 : 0));
      FUZZ_CHECK(scanner.position() <= bytes.size());
      ++n;
    }
    FUZZ_CHECK(n == ref.size());
    FUZZ_CHECK(scanner.status().ok());
    // Everything but a lone trailing byte has been consumed.
    FUZZ_CHECK(scanner.position() == (bytes.size() & ~size_t{1}));
    FUZZ_CHECK(!scanner.Next(&line));
    FUZZ_CHECK(scanner.position() == (bytes.size() & ~size_t{1}));
  }
}

std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<uint64_t> Offsets(const std::string& bytes) {
  std::vector<uint64_t> out(bytes.size() / 8);
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 8);
  return out;
}

// The lines that indexing an entry file covers: those before its first
// empty line.
std::vector<RefLine> IndexedLines(const std::vector<RefLine>& lines) {
  std::vector<RefLine> out;
  for (const RefLine& l : lines) {
    if (l.text.empty()) break;
    out.push_back(l);
  }
  return out;
}

// What an open leaves in the folder.
struct OpenedFiles {
  std::string dic, dat, working;
  bool operator==(const OpenedFiles&) const = default;
};

// The lines of the word base: those of the file, behind a UTF-16LE
// byte-order mark when it starts with one.
std::vector<RefLine> WordBaseLines(const std::vector<RefLine>& ref, const std::u16string& units) {
  if (units.empty() || units[0] != u'\uFEFF') return ref;
  std::vector<RefLine> lines = SplitLines(units.substr(1));
  for (RefLine& l : lines) l.start += 2;
  return lines;
}

// A file of one line, not ended by a line feed code unit, that holds a
// line feed byte is text in another encoding: never opened, since an
// append or a save would garble it.
bool ForeignText(std::string_view bytes, const std::vector<RefLine>& indexed) {
  const size_t end = bytes.size() & ~size_t{1};
  const bool ends_with_line_feed = end >= 2 && bytes[end - 2] == '\n' && bytes[end - 1] == 0;
  return indexed.size() == 1 && !ends_with_line_feed && bytes.find('\n') != std::string_view::npos;
}

OpenedFiles CheckWordBase(std::string_view bytes, const std::vector<RefLine>& file_lines,
                          const std::u16string& units, fuzz::NoSyncEnv& env) {
  const std::string& dir = ScratchFolder();
  fuzz::ClearFolder(dir);
  fuzz::WriteBytes(dir + "Fuzz.DIC", bytes);

  const std::vector<RefLine> ref = WordBaseLines(file_lines, units);
  const std::vector<RefLine> indexed = IndexedLines(ref);
  AppConfig cfg;
  cfg.m_arrDicts.emplace_back(u"Fuzz");
  CWordString ws(&env, dir, &cfg);
  if (ForeignText(bytes, indexed)) {
    // Refused before anything is written.
    FUZZ_CHECK(!ws.OpenWordBase());
    FUZZ_CHECK(ReadBytes(dir + "Fuzz.DIC") == bytes);
    FUZZ_CHECK(!std::filesystem::exists(dir + "Fuzz.DAT"));
    FUZZ_CHECK(!std::filesystem::exists(dir + kWorkingIndexName));
    return {std::string(bytes), "", ""};
  }
  FUZZ_CHECK(ws.OpenWordBase());
  FUZZ_CHECK(!ws.m_bModified);

  const std::string dic = ReadBytes(dir + "Fuzz.DIC");
  FUZZ_CHECK(ws.m_nSavedDicLength == dic.size());
  const std::vector<uint64_t> offsets = Offsets(ReadBytes(dir + kWorkingIndexName));
  const uint64_t count = ws.GetWordCount();
  FUZZ_CHECK(count == offsets.size());
  FUZZ_CHECK(count <= bytes.size() / 2);

  // Every entry starts a line of the entry file as it is now.
  for (uint64_t off : offsets) {
    FUZZ_CHECK(off % 2 == 0);
    FUZZ_CHECK(off < dic.size());
    FUZZ_CHECK(off == 0 || (dic[off - 2] == '\n' && dic[off - 1] == '\0') ||
               (off == 2 && units[0] == u'\uFEFF'));
  }

  EntryReader reader(ws);
  FUZZ_CHECK(reader.OpenEntries());
  std::vector<std::u16string> lines(count);
  for (uint64_t i = 0; i < count; ++i) FUZZ_CHECK(reader.LineAtOffset(offsets[i], &lines[i]));
  // Through windows smaller than a line, of a few lines and of the whole
  // file; a mapping takes their place where the file layer has one.
  for (size_t window : {size_t{6}, size_t{64}, size_t{1} << 16}) {
    EntryReader windowed(ws);
    windowed.SetWindow(window);
    FUZZ_CHECK(windowed.OpenEntries());
    std::u16string line;
    for (uint64_t i = 0; i < count; ++i) {
      FUZZ_CHECK(windowed.LineAtOffset(offsets[i], &line));
      FUZZ_CHECK(line == lines[i]);
    }
    FUZZ_CHECK(!windowed.failed());
  }

  // Opening leaves the entry file alone, whatever its order.
  FUZZ_CHECK(dic == bytes);
  const std::vector<uint64_t> records = Offsets(ReadBytes(dir + "Fuzz.DAT"));
  FUZZ_CHECK(records.size() == indexed.size() + 1);
  for (size_t k = 0; k < indexed.size(); ++k) FUZZ_CHECK(records[k] == indexed[k].start);
  uint64_t first_unordered = kNoPosition;
  for (size_t k = 1; k < indexed.size() && first_unordered == kNoPosition; ++k)
    if (CompareHeadwords(HeadwordOf(indexed[k].text), HeadwordOf(indexed[k - 1].text)) < 0)
      first_unordered = k;
  FUZZ_CHECK(ws.first_unordered_line() == first_unordered);

  std::vector<RefLine> in_order = indexed;
  std::stable_sort(in_order.begin(), in_order.end(), [](const RefLine& a, const RefLine& b) {
    return CompareHeadwords(HeadwordOf(a.text), HeadwordOf(b.text)) < 0;
  });
  FUZZ_CHECK(count == in_order.size());
  for (uint64_t i = 0; i < count; ++i) {
    FUZZ_CHECK(offsets[i] == in_order[i].start);
    FUZZ_CHECK(lines[i] == in_order[i].text);
  }

  std::vector<std::u16string> words;
  const uint64_t first_entries = std::min<uint64_t>(count, 64);
  ws.ReadHeadwords(&words, 0, first_entries);
  FUZZ_CHECK(words.size() == first_entries);

  auto find = [&](std::u16string_view key) {
    std::u16string entry;
    bool exact = false;
    const uint64_t at = ws.FindWord(key, &entry, &exact);
    if (count == 0)
      FUZZ_CHECK(at == kNoPosition);
    else
      FUZZ_CHECK(at < count);
  };
  for (const std::u16string& w : words) find(w);
  for (uint64_t i = 0; i < count && i < 64; ++i) find(HeadwordOf(lines[i]));
  find(u"");
  find(std::u16string_view(units).substr(0, 32));
  find(std::u16string_view(units).substr(units.size() - std::min<size_t>(units.size(), 8)));
  for (size_t i = 0; i < bytes.size() && i < 4; ++i)
    find(std::u16string(1, static_cast<char16_t>(static_cast<uint8_t>(bytes[i]))));
  return {dic, ReadBytes(dir + "Fuzz.DAT"), ReadBytes(dir + kWorkingIndexName)};
}

fuzz::NoSyncEnv& MappingEnv() {
  static fuzz::NoSyncEnv* const env = [] {
    auto* e = new fuzz::NoSyncEnv(fuzz::NoSyncEnv::Mapping::kPassed);
    fuzz::ReportAtExit(
        [e] { return "entry_file_fuzz: " + std::to_string(e->maps()) + " mappings handed out"; });
    return e;
  }();
  return *env;
}

}  // namespace
}  // namespace lexara

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string units = lexara::fuzz::Utf16Units(data, size);
  const std::vector<lexara::RefLine> ref = lexara::SplitLines(units);
  lexara::CheckLineScanner(bytes, ref);
  static lexara::fuzz::NoSyncEnv unmapped(lexara::fuzz::NoSyncEnv::Mapping::kRefused);
  const lexara::OpenedFiles mapped_files =
      lexara::CheckWordBase(bytes, ref, units, lexara::MappingEnv());
  const lexara::OpenedFiles read_files = lexara::CheckWordBase(bytes, ref, units, unmapped);
  FUZZ_CHECK(mapped_files == read_files);
  return 0;
}
