// Prepares a data folder with the demo dictionary: "Demo.DIC" written from
// a UTF-8 text of 'headword@entry' lines (keys folded and sorted as a save
// writes them) and a "Lexara.cfg" in which Demo is the current dictionary.
// A folder that already holds a "Lexara.cfg" is left alone, so the user's
// own edits survive a rebuild.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "config/config_file.h"
#include "wordbase/entry_line.h"
#include "wordbase/word_string.h"

using namespace lexara;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lexara-make-demo DEMO.txt DATA_DIR\n");
    return 2;
  }
  std::string folder = argv[2];
  if (folder.back() != '/') folder += '/';
  std::filesystem::create_directories(folder);
  if (std::filesystem::exists(folder + kConfigFileName)) {
    std::printf("%s%s exists; the data folder is left as it is\n", folder.c_str(), kConfigFileName);
    return 0;
  }

  AppConfig cfg;
  CDictInfo demo(u"Demo", u"English-Russian demo dictionary");
  demo.m_lfInput = FontRecord::Make(15, 400, u"DejaVu Sans");
  demo.m_lfOutput = FontRecord::Make(20, 400, u"DejaVu Sans");
  cfg.m_arrDicts.push_back(demo);
  // A window that shows everything on the first start.
  cfg.m_rcWindow = {120, 90, 920, 610};
  cfg.m_nLeftPaneWidth = 220;
  cfg.m_bShowToolBar = 1;
  cfg.m_bShowStatusBar = 1;
  CWordString ws(Env::Default(), folder, &cfg);

  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "lexara-make-demo: cannot read %s\n", argv[1]);
    return 2;
  }
  std::vector<std::pair<std::u16string, std::u16string>> entries;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::u16string l = Utf8ToUtf16(line);
    std::u16string key = ws.MapCase(KeepLetters(HeadwordOf(l)));
    if (key.empty()) continue;
    entries.emplace_back(key, GetEntryText(l));
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::u16string text;
  std::u16string previous;
  for (const auto& [key, entry] : entries) {
    if (!text.empty() && key == previous) continue;  // the first of equal keys wins
    text += key + u"@" + entry + u"\r\n";
    previous = key;
  }
  std::string bytes(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  if (!WriteWholeFile(Env::Default(), folder + "Demo.DIC", bytes).ok() ||
      !WriteConfig(Env::Default(), folder, cfg)) {
    std::fprintf(stderr, "lexara-make-demo: cannot write to %s\n", folder.c_str());
    return 2;
  }
  std::printf("demo dictionary of %zu entries written to %s\n", entries.size(), folder.c_str());
  return 0;
}
