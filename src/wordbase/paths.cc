/*
 * Joins folder, UTF-8 name and extension as plain text and adds no separator; the import paths
 * extend the final ones, so a scratch file lies in the folder of the file it will replace.
 */
#include "wordbase/paths.h"

#include "base/text.h"

namespace lexara {

std::string EntryFilePathIn(const std::string& folder, std::u16string_view name) {
  return folder + Utf16ToUtf8(name) + ".DIC";
}

std::string IndexFilePathIn(const std::string& folder, std::u16string_view name) {
  return folder + Utf16ToUtf8(name) + ".DAT";
}

std::string ImportEntryScratchPathIn(const std::string& folder, std::u16string_view name) {
  return EntryFilePathIn(folder, name) + kImportScratchSuffix;
}

std::string ImportIndexScratchPathIn(const std::string& folder, std::u16string_view name) {
  return IndexFilePathIn(folder, name) + kImportScratchSuffix;
}

}  // namespace lexara
