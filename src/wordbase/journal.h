// The journal of a dictionary, NAME.JOURNAL: every line a save dropped from
// the entry file (a replaced or deleted entry), with the time of the edit
// and what it was, so that it can be brought back later. It only grows: a
// save appends its lines and makes them durable before it replaces the
// entry file, so that every entry is at any moment in the entry file or in
// the journal. Layout in doc/wordbase-format.md.
//
// The edit log, NAME.EDITS: the changes of the working index since the last
// open, save or discard, one record per edit (undo and redo included),
// appended as they are made. After a stop without a save, the recovery
// replays it over the saved offset index, so that what it rebuilds is the
// dictionary as the last finished edit left it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.h"
#include "base/status.h"
#include "wordbase/entry_line.h"

namespace lexara {

inline constexpr char kJournalExtension[] = ".JOURNAL";
inline constexpr char kEditLogExtension[] = ".EDITS";
// Added to the journal's name when its dictionary is deleted.
inline constexpr char kDeletedJournalSuffix[] = ".deleted";

std::string JournalPathIn(const std::string& folder, std::u16string_view name);
// NAME.JOURNAL.deleted: the journal of the latest deleted dictionary NAME.
std::string DeletedJournalPathIn(const std::string& folder, std::u16string_view name);
std::string EditLogPathIn(const std::string& folder, std::u16string_view name);

// What an edit was; its name is what the journal and the command line show.
enum class EditKind : uint32_t { kAdd, kEdit, kDelete, kUpdate, kRestore, kRecover };
const char* EditKindName(EditKind kind);

struct JournalRecord {
  // The line as it stood in the entry file, without its line end.
  std::u16string line;
  // Seconds since 1970 (UTC) of the edit that removed it.
  int64_t time = 0;
  // "edit", "delete", "restore" (replaced by an entry brought back from the
  // journal), or "recover" (replaced by a line recovered after a stop).
  std::string op;

  bool operator==(const JournalRecord&) const = default;
};

// Appends the records to the journal (created when missing) and makes them
// durable. *old_size is its length before, for CutJournal should what the
// records were written for fail. A file whose last line was cut short (a
// stop in the middle of an append) is ended first; its torn record is not
// read back.
Status AppendJournal(Env* env, const std::string& path, const std::vector<JournalRecord>& records,
                     uint64_t* old_size);
// Takes back an append: the journal is cut to old_size (removed when it was
// 0: it did not exist).
void CutJournal(Env* env, const std::string& path, uint64_t old_size);
// The longest line a record holds, in bytes as stored: the longest entry
// line (kMaxEntryLineBytes) with its CR. A longer line is no record's.
inline constexpr uint64_t kMaxJournalLineBytes = kMaxEntryLineBytes + 2;

// Hands every whole record to visit, newest first, until visit returns
// false. The journal is read from its end, a block and a record at a time,
// so memory stays within one record whatever the file's size; a run of
// bytes with no line feed is passed over (read, never held). A missing
// journal holds none.
Status ScanJournal(Env* env, const std::string& path,
                   const std::function<bool(JournalRecord&&)>& visit);
// Every whole record, newest first.
Status ReadJournal(Env* env, const std::string& path, std::vector<JournalRecord>* newest_first);

// "2026-12-19T01:02:03Z".
std::string IsoTime(int64_t seconds);

}  // namespace lexara
