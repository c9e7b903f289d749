// The dictd and StarDict dictionaries installed on the machine, which the
// window offers to import when it has no dictionary it can open.
//
// A dictd dictionary is a NAME.index with NAME.dict or NAME.dict.dz beside
// it; a StarDict one is a NAME.ifo (that starts as an .ifo does) with
// NAME.idx or NAME.idx.gz and NAME.dict or NAME.dict.dz beside it. Each is
// shown by the title its files give (dictd's 00-database-short entry,
// StarDict's bookname), or by NAME when they give none.
#pragma once

#include <string>
#include <vector>

#include "base/env.h"
#include "config/config_file.h"
#include "formats/source.h"

namespace lexara {

// Where to look. dictd folders are read as they are; StarDict folders and
// their subfolders (one level down, as packages install them).
struct InstalledRoots {
  std::vector<std::string> dictd;
  std::vector<std::string> stardict;
};

// /usr/share/dictd; /usr/share/stardict/dic and, with $HOME set,
// $HOME/.stardict/dic.
InstalledRoots DefaultInstalledRoots();

struct InstalledDict {
  SourceFormat format = SourceFormat::kDictd;
  std::string path;      // the .index or .ifo file, as found under its root
  std::string stem;      // NAME: the file name without .index or .ifo
  std::u16string title;  // one line, trimmed, without control characters; never empty
};

// Every dictionary under the roots: the dictd ones first, then StarDict's,
// each root in the order given and its files by name. A file reached twice
// (the same file under two roots, or through a link) is listed once.
// Folders that are missing or cannot be read give nothing.
std::vector<InstalledDict> FindInstalledDicts(Env* env, const InstalledRoots& roots);

// The name under which `dict` is imported into the data folder: its stem,
// with the characters a dictionary name may not hold (".", " ", ",", ";",
// path separators, control characters) as "-", and "-2", "-3", ... behind it
// while the name is a record of cfg or a NAME.DIC or NAME.DAT of the folder.
// A stem that leaves no valid name gives "Dictionary" (numbered the same
// way).
std::u16string ImportNameFor(Env* env, const std::string& folder, const AppConfig& cfg,
                             const InstalledDict& dict);

}  // namespace lexara
