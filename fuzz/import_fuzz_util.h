// What the two import targets share: the input split into the files of a
// source, and the run of the import on them with its checks.
//
// Input layout: the files one after another, each but the last as a 4-byte
// little-endian length and that many bytes (a length past the end takes
// what is left); the last file is the rest of the input. A file that starts
// with the gzip magic is named as compressed (".dict.dz", ".idx.gz").
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "config/config_file.h"
#include "formats/import.h"
#include "fuzz_util.h"

namespace lexara::fuzz {

inline std::vector<std::string_view> SplitFiles(const uint8_t* data, size_t size, size_t files) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> out;
  for (size_t k = 0; k + 1 < files; ++k) {
    uint32_t n = 0;
    if (rest.size() >= 4) {
      std::memcpy(&n, rest.data(), 4);  // the targets run little-endian
      rest.remove_prefix(4);
    } else {
      rest = {};
    }
    const size_t take = std::min<size_t>(n, rest.size());
    out.push_back(rest.substr(0, take));
    rest.remove_prefix(take);
  }
  out.push_back(rest);
  return out;
}

// An emptied scratch folder with the source folder "src/" and the data folder
// "data/" in it.
struct ImportFolders {
  std::string src, dst;
};
inline ImportFolders FreshImportFolders() {
  const std::string& root = ScratchFolder();
  ClearFolder(root);
  ImportFolders f{root + "src/", root + "data/"};
  std::filesystem::create_directories(f.src);
  std::filesystem::create_directories(f.dst);
  return f;
}

inline bool IsGzip(std::string_view bytes) { return bytes.starts_with("\x1f\x8b"); }

inline std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename());
  return names;
}

// The source read on its own, then imported into a data folder of the four
// default records:
//  - every body of the index can be read, or fails with a message that names
//    a file of the source; a body reads the same the second time, in another
//    order (the dictzip chunks kept between reads); no text holds a line break;
//  - the counts add up: entries + merges + skipped = articles;
//  - a done import wrote NAME.DIC with one CR LF line per entry, keys strictly
//    ascending, each text opening with a bold headword, and appended one
//    record; a failed one left the data folder and the configuration as
//    they were.
inline void RunImport(SourceFormat format, const std::string& source_dir, const std::string& source,
                      const std::string& data_dir) {
  NoSyncEnv env;
  std::unique_ptr<Source> opened;
  SourceError fault;
  const Status open = OpenSource(&env, format, source, &opened);
  if (open.ok()) {
    const auto& articles = opened->articles();
    std::vector<std::u16string> first(articles.size());
    std::vector<bool> read(articles.size(), false);
    for (size_t k = 0; k < articles.size(); ++k) {
      read[k] = opened->ReadBody(articles[k].body, &first[k], &fault);
      if (!read[k]) {
        FUZZ_CHECK(!fault.what.empty());
        FUZZ_CHECK(fault.file.starts_with(source_dir));
        continue;
      }
      FUZZ_CHECK(first[k].find_first_of(u"\r\n") == std::u16string::npos);
    }
    for (size_t k = articles.size(); k-- > 0;) {
      std::u16string again;
      if (!read[k]) continue;
      FUZZ_CHECK(opened->ReadBody(articles[k].body, &again, &fault));
      FUZZ_CHECK(again == first[k]);
    }
  } else {
    // "FILE: what", the file one of the source's, the what not empty.
    FUZZ_CHECK(open.message().starts_with(source_dir));
    FUZZ_CHECK(!open.message().ends_with(": "));
  }
  opened.reset();

  AppConfig cfg;
  FUZZ_CHECK(CreateDefaultConfig(&env, data_dir, &cfg));
  const AppConfig before = cfg;
  const std::set<std::string> listing = Listing(data_dir);
  struct : Prompts {
    void ShowMessage(const std::u16string&) override {}
  } prompts;
  ImportCounts counts;
  const Status result = ImportDictionary(&env, data_dir, &cfg, format, source, u"Fuzz",
                                         CaseMode::kAuto, NullProgress(), &prompts, &counts);
  FUZZ_CHECK(!result.IsInvalidArgument());  // the name is never refused
  if (!result.ok()) {
    FUZZ_CHECK(!result.message().empty());
    FUZZ_CHECK(cfg == before);
    FUZZ_CHECK(Listing(data_dir) == listing);
    return;
  }
  FUZZ_CHECK(counts.entries + counts.merges + counts.skipped == counts.articles);
  FUZZ_CHECK(cfg.m_arrDicts.size() == before.m_arrDicts.size() + 1);
  FUZZ_CHECK(cfg.m_arrDicts.back().m_strName == u"Fuzz");
  std::string bytes;
  FUZZ_CHECK(ReadWholeFile(&env, data_dir + "Fuzz.DIC", &bytes).ok());
  FUZZ_CHECK(bytes.size() % 2 == 0);
  const std::u16string text =
      Utf16Units(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  uint64_t lines = 0;
  std::u16string previous;
  for (size_t start = 0; start < text.size(); ++lines) {
    const size_t end = text.find(u"\r\n", start);
    FUZZ_CHECK(end != std::u16string::npos);
    const std::u16string_view line(text.data() + start, end - start);
    FUZZ_CHECK(line.find(u'\n') == std::u16string_view::npos);
    const size_t at = line.find(u'@');
    FUZZ_CHECK(at != std::u16string_view::npos && at > 0);
    const std::u16string key(line.substr(0, at));
    FUZZ_CHECK(lines == 0 || previous < key);
    FUZZ_CHECK(line.substr(at + 1).starts_with(u"<b>"));
    previous = key;
    start = end + 2;
  }
  FUZZ_CHECK(lines == counts.entries);
}

}  // namespace lexara::fuzz
