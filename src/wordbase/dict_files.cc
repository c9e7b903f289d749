#include "wordbase/dict_files.h"

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "config/font_record.h"
#include "wordbase/favourites.h"
#include "wordbase/journal.h"
#include "wordbase/missed_words.h"
#include "wordbase/paths.h"
#include "wordbase/suggest.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

// The sentinel lines of a cleaned entry file end in bare line feeds.
constexpr char16_t kCleanedSentinelLines[] = u"a@a\nz@z\n";

// The face of a new dictionary's fonts. It names no installed font; the
// font mapping picks the face that is shown.
constexpr char16_t kNewFontFace[] = u"Aria_T(";
constexpr int32_t kNewFontHeight = 15;
constexpr int32_t kNewFontWeight = 400;

// UTF-16LE code units, whatever the byte order of the machine.
std::string Utf16LeBytes(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// Creates or empties path and writes bytes, then makes the file and its
// folder entry durable.
Status WriteEntryFile(Env* env, const std::string& folder, const std::string& path,
                      std::u16string_view text) {
  std::unique_ptr<File> f;
  Status s = env->Open(path, OpenMode::kCreateFresh, &f);
  const std::string bytes = Utf16LeBytes(text);
  if (s.ok()) s = f->Write(bytes.data(), bytes.size());
  if (s.ok()) s = f->Sync();
  if (!s.ok()) return s;
  f.reset();
  // The file is written; a folder that cannot be synced does not undo that.
  env->SyncDir(folder);
  return Status::OK();
}

Status IncorrectName(const std::u16string& name) {
  std::string text = "\"";
  text += Utf16ToUtf8(name);
  text += "\": Incorrect name!";
  return Status::InvalidArgument(text);
}

// The files a dictionary keeps beside its entry file and offset index:
// the suggestion index, the edit log, the missed words, the favourites (and
// a damaged list of them kept aside) and the journal. Each belongs to that
// dictionary alone and goes with it.
std::vector<std::string> SideFilesOf(const std::string& folder, std::u16string_view name) {
  return {SuggestIndexPathIn(folder, name),      EditLogPathIn(folder, name),
          MissedWordsPathIn(folder, name),       FavouritesPathIn(folder, name),
          DamagedFavouritesPathIn(folder, name), JournalPathIn(folder, name)};
}

// Removes what exists of paths; true when something was removed.
bool RemoveExisting(Env* env, const std::vector<std::string>& paths) {
  bool removed = false;
  for (const std::string& path : paths) {
    if (env->Exists(path) && env->Remove(path).ok()) removed = true;
  }
  return removed;
}

bool HasRecord(const AppConfig& cfg, const std::u16string& name) {
  for (const CDictInfo& d : cfg.m_arrDicts) {
    if (d.m_strName == name) return true;
  }
  return false;
}

}  // namespace

bool IsValidDictionaryName(const std::u16string& trimmed) {
  if (trimmed.empty()) return false;
  // The working files are shared by every dictionary: a dictionary whose
  // entry or index file would be one of them would be overwritten by the
  // first save or open. Compared without case, for file systems that ignore
  // it.
  std::u16string upper = trimmed;
  for (char16_t& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  if (upper == u"TEMP" || upper == u"TEMP1") return false;
  for (char16_t c : trimmed) {
    if (c < 0x20) return false;
    switch (c) {
      case u'.':
      case u' ':
      case u',':
      case u';':
      case u'/':
      case u'\\':
        return false;
      default:
        break;
    }
  }
  return true;
}

Status CreateDictionary(Env* env, const std::string& folder, AppConfig* cfg,
                        std::u16string_view typed_name, Prompts* prompts) {
  const std::u16string name = Trim(typed_name);
  if (!IsValidDictionaryName(name)) {
    prompts->ShowMessage(u"Incorrect name!");
    return Status::InvalidArgument("Incorrect name!");
  }
  if (Utf16ToUtf8(name).size() > kMaxDictionaryNameBytes) {
    const std::string why = "Incorrect name!\nThe name is too long for a file name (at most " +
                            std::to_string(kMaxDictionaryNameBytes) + " bytes).";
    prompts->ShowMessage(Utf8ToUtf16(why));
    return Status::InvalidArgument(why);
  }
  // An installed dictionary, or an entry file left in the folder, must never
  // be emptied by a new dictionary of the same name.
  const std::string path = EntryFilePathIn(folder, name);
  if (HasRecord(*cfg, name) || env->Exists(path)) {
    prompts->ShowMessage(u"Dictionary already exists!");
    return Status::InvalidArgument("Dictionary already exists!");
  }

  if (RemoveLeftSideFiles(env, folder, name)) env->SyncDir(folder);

  // The second look narrows the window in which another program could have
  // created the file since the first one.
  if (env->Exists(path)) {
    prompts->ShowMessage(u"Dictionary already exists!");
    return Status::InvalidArgument("Dictionary already exists!");
  }
  const Status written = WriteEntryFile(env, folder, path, kSentinelLines);
  if (!written.ok()) {
    // No record names a file that is not there, and no part of one stays
    // to make the name taken.
    if (env->Exists(path)) env->Remove(path);
    std::u16string message = u"Access  is Denied!\nFile " + name + u".DIC cannot be created";
    if (!written.reason().empty()) message += u"\n" + Utf8ToUtf16(written.reason());
    prompts->ShowMessage(message);
    return written;
  }
  cfg->m_arrDicts.push_back(NewDictionaryRecord(name));
  return Status::OK();
}

CDictInfo NewDictionaryRecord(std::u16string_view name) {
  CDictInfo info(std::u16string(name), u"");
  info.m_lfInput = FontRecord::Make(kNewFontHeight, kNewFontWeight, kNewFontFace);
  info.m_lfOutput = info.m_lfInput;
  return info;
}

bool RemoveLeftSideFiles(Env* env, const std::string& folder, std::u16string_view name) {
  // Lists and logs left by an earlier dictionary of this name (its entry
  // file was removed by hand, or could not be removed when it was deleted)
  // are not the new dictionary's: it starts with none.
  return RemoveExisting(env, SideFilesOf(folder, name));
}

CleanResult CleanDictionaryFiles(Env* env, const std::string& folder, const AppConfig& cfg) {
  using Step = CleanResult::Step;
  const std::u16string& name = cfg.CurrentDict().m_strName;
  if (!IsValidDictionaryName(name))  // names no file of this folder
    return {IncorrectName(name), Step::kName};
  // Written beside the entry file and renamed over it, so that a failure or a
  // crash leaves the old dictionary or the cleaned one, never an emptied file.
  // An entry file that is a symbolic link is replaced where it lives.
  std::string dest;
  Status s = env->LinkTarget(EntryFilePathIn(folder, name), &dest);
  if (!s.ok()) return {s, Step::kEntryFile};
  const std::string scratch = dest.empty() ? folder + kSaveFileName : dest + ".TEMP";
  if (dest.empty()) dest = EntryFilePathIn(folder, name);
  s = WriteEntryFile(env, folder, scratch, kCleanedSentinelLines);
  if (s.ok()) s = env->Rename(scratch, dest);
  if (!s.ok()) {
    env->Remove(scratch);
    return {s, Step::kEntryFile};
  }
  // The suggestion index and the edit log describe the entries that are
  // gone. The missed words are still missed, the favourites name headwords
  // that may come back, and the journal keeps what
  // earlier saves dropped, to be brought back into the cleaned dictionary.
  RemoveExisting(env, {SuggestIndexPathIn(folder, name), EditLogPathIn(folder, name)});
  // The next opening rebuilds the offset index from the emptied entry file.
  s = env->Remove(IndexFilePathIn(folder, name));
  if (!s.ok()) return {s, Step::kOffsetIndex};
  env->SyncDir(folder);
  return {};
}

Status DeleteDictionary(Env* env, const std::string& folder, AppConfig* cfg) {
  if (cfg->m_arrDicts.size() <= 1)
    return Status::InvalidArgument("the last dictionary cannot be deleted");
  const std::u16string name = cfg->CurrentDict().m_strName;
  // A record whose name reaches outside the folder, or names the working
  // files, deletes nothing: the record stays as the file holds it.
  if (!IsValidDictionaryName(name)) return IncorrectName(name);

  // The offset index and the side files go only with their entry file; a
  // file that cannot be removed is left behind and the record is removed
  // all the same (a new dictionary of that name removes what is left). The
  // journal is moved aside rather than removed: a later dictionary of the
  // same name must not offer the old one's entries for restoring, but a
  // delete confirmed by mistake must not lose them for good either. The
  // one kept aside is that of the latest delete.
  if (env->Remove(EntryFilePathIn(folder, name)).ok()) {
    env->Remove(IndexFilePathIn(folder, name));
    // A journal that cannot be moved stays where it is.
    std::vector<std::string> side_files = SideFilesOf(folder, name);
    const std::string journal = JournalPathIn(folder, name);
    if (env->Exists(journal) && !env->Rename(journal, DeletedJournalPathIn(folder, name)).ok())
      std::erase(side_files, journal);
    RemoveExisting(env, side_files);
    env->SyncDir(folder);
  }

  cfg->m_arrDicts.erase(cfg->m_arrDicts.begin() + cfg->m_nCurDict);
  const auto count = static_cast<int32_t>(cfg->m_arrDicts.size());
  if (cfg->m_nCurDict >= count) cfg->m_nCurDict = count - 1;
  return Status::OK();
}

}  // namespace lexara
