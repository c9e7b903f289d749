/*
 * Looks a typed word up in the configured dictionaries other than the current one. SetDictionaries
 * builds one slot per dictionary, and that must come before a search can find anything. Search and
 * HeadwordScripts pass each slot through Ready, which compares file stamps and calls Open only
 * when they differ or cannot be taken. A slot that fails keeps its reason, which Search copies
 * into skipped_.
 */
#include "wordbase/other_dicts.h"

#include <algorithm>

#include "base/text.h"
#include "wordbase/dict_files.h"
#include "wordbase/keys.h"
#include "wordbase/paths.h"
#include "wordbase/script_pick.h"

namespace lexara {

// One searched dictionary with its files. The word base is given the address of cfg, so slots are
// held by pointer and keep their place when the list is rebuilt; cfg stands before ws so that it
// is destroyed after it.
struct OtherDicts::Slot {
  int dict = -1;
  // The record alone, current, so that the word base maps case through it.
  AppConfig cfg;
  std::unique_ptr<CWordString> ws;
  bool open = false;
  // Stamps of the entry file and the offset index at the last open.
  bool tried = false, stamped = false;
  FileStamp dic, dat;
  std::string reason;
  bool scripts_taken = false;
  std::vector<int> scripts;

  const CDictInfo& info() const { return cfg.m_arrDicts[0]; }
};

OtherDicts::OtherDicts(Env* env, std::string folder) : env_(env), folder_(std::move(folder)) {}

// Defined here because the slots can only be deleted where Slot is a complete type.
OtherDicts::~OtherDicts() = default;

void OtherDicts::SetDictionaries(const AppConfig& config, int current) {
  std::vector<std::unique_ptr<Slot>> slots;
  for (size_t k = 0; k < config.m_arrDicts.size(); ++k) {
    if (static_cast<int>(k) == current) continue;
    const CDictInfo& d = config.m_arrDicts[k];
    std::unique_ptr<Slot> slot;
    for (auto& old : slots_) {
      // A slot already taken over is null, so two equal records never share one.
      if (!old) continue;
      const CDictInfo& o = old->info();
      if (o.m_strName == d.m_strName && o.m_strUpCase == d.m_strUpCase &&
          o.m_strLoCase == d.m_strLoCase) {
        slot = std::move(old);
        break;
      }
    }
    if (!slot) {
      slot = std::make_unique<Slot>();
      slot->cfg.m_arrDicts.push_back(d);
      slot->cfg.m_nCurDict = 0;
    }
    // Set for kept slots too, since a record may have moved to another place in the configuration.
    slot->dict = static_cast<int>(k);
    slots.push_back(std::move(slot));
  }
  slots_ = std::move(slots);
  skipped_.clear();
}

void OtherDicts::SetStemming(const Settings* settings, StemmerPool* pool) {
  settings_ = settings;
  pool_ = pool;
}

void OtherDicts::Open(Slot& slot) {
  slot.ws.reset();
  slot.open = false;
  slot.scripts_taken = false;
  slot.scripts.clear();
  const std::u16string& name = slot.info().m_strName;
  if (!IsValidDictionaryName(name)) {
    slot.reason = "its name names no file of the data folder";
    return;
  }
  slot.ws = std::make_unique<CWordString>(env_, folder_, &slot.cfg);
  slot.ws->SetReadOnly(true);
  if (slot.ws->OpenForReading()) {
    slot.open = true;
    slot.reason.clear();
    return;
  }
  // The open gives no cause, so the reason is worked out from the files, missing ones first; what
  // no earlier test explains is reported as a mismatch.
  slot.ws.reset();
  const std::string dic = EntryFilePathIn(folder_, name);
  const std::string dat = IndexFilePathIn(folder_, name);
  auto base = [&](const std::string& path) { return path.substr(folder_.size()); };
  FileStamp dic_stamp, dat_stamp;
  if (!env_->Exists(dic)) {
    slot.reason = "no entry file " + base(dic);
  } else if (!env_->Exists(dat)) {
    slot.reason = "no offset index " + base(dat) + " (opening the dictionary makes it)";
  } else if (env_->Stamp(dic, &dic_stamp).ok() && env_->Stamp(dat, &dat_stamp).ok() &&
             dic_stamp.mtime_ns > dat_stamp.mtime_ns) {
    slot.reason = "its offset index " + base(dat) + " is older than its entry file";
  } else if (env_->Stamp(dat, &dat_stamp).ok() && dat_stamp.size < 24) {
    slot.reason = "fewer than two entries";
  } else {
    slot.reason = "its offset index " + base(dat) + " does not match its entry file";
  }
}

namespace {

// The stamp of a file, or for a missing one a stamp no file has; false when
// the file layer cannot tell.
bool StampOf(Env* env, const std::string& path, FileStamp* stamp) {
  if (env->Stamp(path, stamp).ok()) return true;
  if (env->Exists(path)) return false;
  *stamp = FileStamp{};
  // Gives a missing file a stamp that can be compared: while it stays missing the slot is not
  // opened again, and once it appears the stamps differ.
  stamp->mtime_ns = -1;
  return true;
}

}  // namespace

bool OtherDicts::Ready(Slot& slot) {
  const std::u16string& name = slot.info().m_strName;
  FileStamp dic, dat;
  const bool stamped = IsValidDictionaryName(name) &&
                       StampOf(env_, EntryFilePathIn(folder_, name), &dic) &&
                       StampOf(env_, IndexFilePathIn(folder_, name), &dat);
  // Unchanged since the last open (or the last failed one): as it was. A
  // file layer without stamps cannot tell, so every search opens again.
  if (slot.tried && stamped && slot.stamped && dic == slot.dic && dat == slot.dat) return slot.open;
  slot.tried = true;
  slot.stamped = stamped;
  // These stamps were taken before the open, so a file that changes during it differs at the next
  // call and is opened again.
  slot.dic = dic;
  slot.dat = dat;
  Open(slot);
  return slot.open;
}

std::vector<OtherHit> OtherDicts::Search(std::u16string_view typed) {
  skipped_.clear();
  std::vector<OtherHit> hits;
  const std::u16string text = Trim(typed);
  if (KeepLetters(text).empty()) return hits;
  for (auto& slot_ptr : slots_) {
    Slot& slot = *slot_ptr;
    const std::u16string& name = slot.info().m_strName;
    if (!Ready(slot)) {
      skipped_.push_back({slot.dict, name, slot.reason});
      continue;
    }
    LookupOutcome out = LookupWord(*slot.ws, text);
    if (settings_ && pool_)
      TryStems(*slot.ws, pool_->Get(settings_->HunspellFor(name)), text, &out);
    if (slot.ws->index_mismatch()) {
      // What it found may be wrong; it is left alone until its files change.
      slot.ws.reset();
      // The stamps are kept, so while they still match, Ready returns this false with the reason
      // below and does not reopen.
      slot.open = false;
      slot.reason = "its offset index does not match its entry file";
      skipped_.push_back({slot.dict, name, slot.reason});
      continue;
    }
    // Any other outcome is neither a hit nor a skip: the dictionary was searched and lacks the
    // word.
    if ((out.match == LookupOutcome::Match::kExact || out.match == LookupOutcome::Match::kBase) &&
        out.index != kNoPosition)
      hits.push_back({slot.dict, name, out.match, out.index});
  }
  return hits;
}

// Does not call Ready: a reopen here could put other files behind the entry index of a hit.
CWordString* OtherDicts::WordBase(int dict) {
  for (auto& slot : slots_)
    if (slot->dict == dict) return slot->open ? slot->ws.get() : nullptr;
  return nullptr;
}

// Unlike WordBase this may reopen the slot, which ends pointers taken from WordBase before. The
// result refers to the slot's own list, or to a static empty one.
const std::vector<int>& OtherDicts::HeadwordScripts(int dict) {
  static const std::vector<int> kNone;
  for (auto& slot : slots_) {
    if (slot->dict != dict) continue;
    if (!Ready(*slot)) return kNone;
    if (!slot->scripts_taken) {
      slot->scripts = SampleHeadwordScripts(*slot->ws);
      slot->scripts_taken = true;
    }
    return slot->scripts;
  }
  return kNone;
}

std::vector<ScriptProfile> OtherDicts::ScriptProfiles(const AppConfig& config,
                                                      const std::vector<int>& current_scripts) {
  std::vector<ScriptProfile> profiles;
  for (size_t k = 0; k < config.m_arrDicts.size(); ++k) {
    const int dict = static_cast<int>(k);
    // With three records and current 1, the slots are 0 and 2, so record 1 gets current_scripts. A
    // slot that cannot be opened still counts as searched and gets an empty list.
    const bool searched = std::any_of(slots_.begin(), slots_.end(),
                                      [&](const auto& slot) { return slot->dict == dict; });
    profiles.push_back(
        ProfileOf(config.m_arrDicts[k], searched ? HeadwordScripts(dict) : current_scripts));
  }
  return profiles;
}

}  // namespace lexara
