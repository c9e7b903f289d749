// The file names of a word base in its data folder (doc/wordbase-format.md):
//   folder + NAME + ".DIC"   entry lines, UTF-16LE
//   folder + NAME + ".DAT"   offset index: one 8-byte offset per line + end
//   folder + "TEMP.DAT"      working index of the open dictionary
//   folder + "TEMP1.DAT"     scratch index, renamed over an offset index
//   folder + "TEMP.DIC"      entry file being saved, renamed over the old one
//   folder + NAME + ".DIC.import", ".DAT.import"
//                            the entry file and offset index of an import of
//                            NAME while it runs, renamed into place at its end
// folder is the data folder with a trailing '/'.
#pragma once

#include <string>
#include <string_view>

namespace lexara {

inline constexpr char kWorkingIndexName[] = "TEMP.DAT";
inline constexpr char kScratchIndexName[] = "TEMP1.DAT";
inline constexpr char kSaveFileName[] = "TEMP.DIC";

std::string EntryFilePathIn(const std::string& folder, std::u16string_view name);
std::string IndexFilePathIn(const std::string& folder, std::u16string_view name);

// What the scratch files of an import end in, behind NAME.DIC and NAME.DAT.
// No dictionary name holds a ".", so they are no dictionary's own files.
inline constexpr char kImportScratchSuffix[] = ".import";
std::string ImportEntryScratchPathIn(const std::string& folder, std::u16string_view name);
std::string ImportIndexScratchPathIn(const std::string& folder, std::u16string_view name);

}  // namespace lexara
