/*
 * Settles what stopped writes left in a data folder. It removes the temporary save file, then
 * takes each name found on import scratch files and either renames those files into place or
 * removes them, as the configuration's records decide. Names are gathered in full before the first
 * rename, so the listing never runs over a folder being changed by it.
 */
#include "wordbase/leftovers.h"

#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include "base/text.h"
#include "wordbase/dict_files.h"
#include "wordbase/paths.h"

namespace lexara {
namespace {

// The dictionary names of the folder's import scratch files.
std::set<std::u16string> ImportScratchNames(const std::string& folder) {
  std::set<std::u16string> names;
  const std::string_view suffix = kImportScratchSuffix;
  std::error_code ec;
  // A listing error ends the loop without throwing, and the names found so far are still returned.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string file = it->path().filename().string();
    if (!file.ends_with(suffix)) continue;
    const std::string_view stem = std::string_view(file).substr(0, file.size() - suffix.size());
    if (!stem.ends_with(".DIC") && !stem.ends_with(".DAT")) continue;
    // NAME.DIC.import has become NAME.DIC here and loses four more characters; NAME.DAT.import
    // gives the same NAME, which the set holds once.
    const std::u16string name = Utf8ToUtf16(stem.substr(0, stem.size() - 4));
    if (IsValidDictionaryName(name)) names.insert(name);
  }
  return names;
}

bool HasRecord(const AppConfig& cfg, const std::u16string& name) {
  for (const CDictInfo& d : cfg.m_arrDicts)
    if (d.m_strName == name) return true;
  return false;
}

}  // namespace

void ClearKilledWrites(Env* env, const std::string& folder, const AppConfig& cfg) {
  bool changed = false;
  const auto remove = [&](const std::string& path) {
    if (env->Exists(path) && env->Remove(path).ok()) changed = true;
  };
  // An existing target is never replaced: a finished file wins over a scratch one.
  const auto put = [&](const std::string& from, const std::string& to) {
    if (env->Exists(from) && !env->Exists(to) && env->Rename(from, to).ok()) changed = true;
  };
  remove(folder + kSaveFileName);
  for (const std::u16string& name : ImportScratchNames(folder)) {
    const std::string entries = EntryFilePathIn(folder, name);
    const std::string scratch_entries = ImportEntryScratchPathIn(folder, name);
    const std::string scratch_index = ImportIndexScratchPathIn(folder, name);
    if (HasRecord(cfg, name)) {
      put(scratch_entries, entries);
      // Tested after the entry file's turn, so an index is never put in place without its entries.
      if (env->Exists(entries)) put(scratch_index, IndexFilePathIn(folder, name));
    }
    remove(scratch_entries);
    remove(scratch_index);
  }
  // One sync makes all the renames and removals durable.
  if (changed) env->SyncDir(folder);
}

}  // namespace lexara
