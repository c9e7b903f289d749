// The word base object: the current dictionary's name and the two list
// indexes. It holds no entries; every entry is read from the word base
// files (wordbase/paths.h) when it is needed.
//
// The collaborators are borrowed and must outlive the object: the file
// layer, the configuration state (for the current record's name and case
// strings), the progress sink and the prompts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/env.h"
#include "base/progress.h"
#include "base/prompts.h"
#include "config/config_file.h"
#include "wordbase/entry_line.h"
#include "wordbase/entry_reader.h"
#include "wordbase/journal.h"
#include "wordbase/keys.h"
#include "wordbase/offset_index.h"
#include "wordbase/offset_list.h"
#include "wordbase/paths.h"

namespace lexara {

// The controls of the input pane as the word list and the lookup flows see
// them. The window implements it; tests use a fake. Without a view (the
// command-line tool) the list operations only move the two indexes.
//
// Writes into the edit boxes raise their change handling synchronously,
// before the call returns, as the window's own boxes do.
class WordListView {
 public:
  virtual ~WordListView() = default;
  // Scroll bar 1002: range 0 .. max, and the thumb position.
  virtual void SetScrollRange(uint64_t max) = 0;
  virtual void SetScrollPos(uint64_t pos) = 0;
  // List box 1001: whether it exists, its client height in pixels, the line
  // height of the main edit box's font.
  virtual bool HasList() const = 0;
  virtual int ListClientHeight() const = 0;
  virtual int LineHeight() const = 0;
  virtual void ClearList() = 0;
  virtual void AppendLine(const std::u16string& headword) = 0;
  // Selects line k (-1: none) without raising the user's selection change.
  virtual void SelectLine(int line) = 0;
  virtual int SelectedLine() const = 0;
  // The main edit box 1000 and the hidden paste box 1023.
  virtual void SetMainText(const std::u16string& text) = 0;
  virtual std::u16string PasteText() const = 0;
  virtual void SetPasteText(const std::u16string& text) = 0;
  // The entry pane.
  virtual void ShowEntry(const std::u16string& entry_text) = 0;
  // Marks the next change of the main edit box as the program's own.
  virtual void SuppressNextChange() = 0;
};

class CWordString {
 public:
  // folder is the data folder with a trailing '/'.
  CWordString(Env* env, std::string folder, AppConfig* config,
              ProgressSink* progress = NullProgress(), Prompts* prompts = SilentPrompts());
  ~CWordString();

  uint64_t m_nCurrent = 0;
  uint64_t m_nTop = 0;
  std::u16string m_strName = u"*";
  // Unsaved changes exist in the entry file or the working index.
  bool m_bModified = false;
  // Entry file length at the last open or save; discarding cuts back to it.
  uint64_t m_nSavedDicLength = 0;

  void SetListView(WordListView* view) { list_view_ = view; }
  void SetProgress(ProgressSink* progress) { progress_ = progress; }
  void SetPrompts(Prompts* prompts) { prompts_ = prompts; }
  Env* env() const { return env_; }
  Prompts* prompts() const { return prompts_; }
  const std::string& folder() const { return folder_; }
  AppConfig* config() const { return config_; }

  // Opening (the current dictionary record becomes the open word base).
  bool OpenWordBase();
  // A pass over the lines of an entry file that ran ahead (see
  // ScanEntryFileAhead): the next open of that file takes its results in
  // the place of its own pass, when the file has not changed since.
  void UseEntryScan(EntryScan scan);
  // Read only: no file is written, not even the working files (for a data
  // folder that cannot be written). An offset index that is outdated is
  // built in memory, and unsaved lines are recovered there without a save.
  // Edits and saves are not for this mode. Set before OpenWordBase.
  void SetReadOnly(bool read_only) { read_only_ = read_only; }
  bool read_only() const { return read_only_; }
  // For the commands that only read: opens the current dictionary in place.
  // The offset index is bisected as it is, read record by record; no working index is
  // made and nothing is written, so the cost does not grow with the
  // dictionary. Every record a read goes through is checked against the
  // line it names (see index_mismatch()). False, with nothing shown, when
  // the files do not allow it: no offset index, one older than the entry
  // file (lines appended since, or dated back for lines out of headword
  // order), one that does not end where the entry file does, or fewer than
  // two entries; OpenWordBase is the way to open it then.
  bool OpenForReading();
  // A read in place met a record that is not where a line starts or whose
  // line does not end at the next record: what it returned may be wrong,
  // and the dictionary is to be opened again with OpenWordBase.
  bool index_mismatch() const { return index_mismatch_; }
  bool opened_in_place() const { return in_place_; }
  bool IsIndexOutdated();
  int CompareFileTimes(const std::string& first, const std::string& second);
  bool BuildOffsetIndex();
  // Builds the offset index file anew and the working index from the same
  // pass (sorted when the lines are out of headword order).
  bool RebuildIndexes();
  // The working index from the offset index file: its records without the
  // end record, in memory and written as the working index file.
  bool CreateWorkingIndex();

  // The working index: the offsets of the entries in headword order. It is
  // kept in memory; edits change it there, and the working index file is
  // written from it by every open, save and discard (and by
  // WriteWorkingIndex). An entry whose line was appended survives a stop
  // without it: the next open recovers appended lines from the entry file.
  std::vector<uint64_t> working_index() const { return index_.ToVector(); }
  // There is one: the last open succeeded (or a working index was stored).
  bool has_working_index() const { return index_ready_; }
  // Writes the working index file from memory (a no-op when read only).
  bool WriteWorkingIndex();

  // Reading the open word base.
  uint64_t GetWordCount();
  uint64_t GetEntryOffset(uint64_t index);
  std::u16string ReadEntryLine(uint64_t index);
  uint64_t GetEntryFileLength();
  std::u16string GetEntryTextAt(uint64_t index);
  std::u16string GetHeadwordAt(uint64_t index);
  // Headwords of the entries first .. end-1; empty when the entry file cannot
  // be opened.
  void ReadHeadwords(std::vector<std::u16string>* words, uint64_t first, uint64_t end);
  // The same with each headword as the entry writes it (WrittenHeadword in
  // headword_form.h): what the word list and the edit box show.
  std::u16string GetWrittenHeadwordAt(uint64_t index);
  void ReadWrittenHeadwords(std::vector<std::u16string>* words, uint64_t first, uint64_t end);

  // Search.
  std::u16string MapCase(std::u16string_view text) const;
  // The entry whose key equals the key of text, or the first entry after it;
  // kNoPosition when nothing can be searched. entry_text is set only when the
  // search read a line.
  uint64_t FindWord(std::u16string_view text, std::u16string* entry_text, bool* exact);
  uint64_t GetListCount();

  // Exact flag of FindWord for a key.
  bool WordExists(std::u16string_view key);

  // Editing. Edits append lines to the entry file and change only the
  // working index; a save rewrites the entry file.
  //
  // Appends line + CR LF to the entry file and makes it durable; *offset is
  // where the line starts. False (nothing written) when the entry file cannot
  // be changed.
  bool AppendEntryLine(const std::u16string& line, uint64_t* offset);
  // Takes the line of the last AppendEntryLine off again, for a step that
  // failed after it: a line left behind would come back at the recovery
  // after a stop, when the edit log does not tell that it was never used.
  void CutAppendedLine();
  // Lines were appended to the entry file (by AppendEntryLine, or by the
  // update's own write): the file noted for the next save is still ours.
  void EntryFileAppended();
  // Whether each append is made durable before it returns (the default).
  // A batch of edits that saves at its end turns this off: the save makes
  // the whole file durable once; a stop before it leaves the appended lines
  // to the recovery, as far as the system had written them.
  void SetSyncAppends(bool sync) { sync_appends_ = sync; }
  bool AppendOffset(uint64_t offset);
  // Replaces the working index in memory.
  bool StoreWorkingIndex(std::vector<uint64_t> offsets);
  bool InsertOffset(uint64_t index, uint64_t offset);
  bool DeleteOffset(uint64_t index);
  // Writes the entries of the working index, in its order, as a compact entry
  // file and rebuilds both indexes. Does nothing (false) while m_bModified is
  // false. On failure the old entry file, the working index and m_bModified
  // stay as they were, and the reason has been shown.
  bool SaveWordBase();
  void TruncateEntryFile();

  // The update's add: appends key@text and places its offset behind every
  // entry with an equal headword. False when the line could not be appended.
  bool AddEntry(const std::u16string& headword, const std::u16string& entry_text);

  enum class StoreResult { kStored, kEmptyKey, kExists, kFailed };
  // The word editor's Save: the key is the letters of the typed headword,
  // case-mapped; in edit mode the entry m_nCurrent is replaced. *saved_index
  // is the index of the stored entry. kExists and kFailed have shown their
  // message; kEmptyKey shows nothing. Sets m_bModified when stored.
  StoreResult StoreEntry(bool edit_mode, std::u16string_view typed_headword,
                         const std::u16string& entry_text, uint64_t* saved_index);

  // Removes the entry m_nCurrent and moves m_nCurrent back when it was the
  // last. Sets m_bModified.
  bool DeleteCurrentEntry();

  // The saving sequence: SaveWordBase, then clear m_bModified and take the
  // saved length anew. False (m_bModified kept) when the save failed.
  bool SaveChanges();
  // Clears m_bModified and cuts the entry file back to the saved length; when
  // the program goes on running, rebuilds the indexes too.
  bool DiscardChanges(bool keep_running);
  // After a save that failed: makes the changes since the last open or save
  // durable where the next open recovers them from (the appended lines and
  // the edit log that replays them). False when that cannot be done or the
  // edit log does not hold every change; TakeBackChanges is the way out then.
  bool KeepChangesForRecovery();
  // After a save that failed, when the changes cannot be kept: cuts off the
  // lines appended since the last open or save and removes the edit log
  // begun since, so that no later open shows those changes. What the open
  // itself recovered stays in the files, as it was, for the next open.
  // False when the files could not be put back.
  bool TakeBackChanges();
  // The save of a command that changed the dictionary, with the two ways
  // out above when it fails: saved, kept for the next open, taken back, or
  // none of these (the files could not be put back).
  enum class SaveOutcome { kSaved, kKept, kTakenBack, kStuck };
  SaveOutcome SaveOrKeepChanges();

  // Undo and redo. Every edit since the last open, save or discard (an add,
  // an edit, a delete, an update from text, a restore from the journal) is
  // one step that can be undone, and an undone step redone until the next
  // edit. The replaced and deleted lines stay in the entry file until the
  // save, so a step only moves working-index offsets, as many as the edit
  // moved. Each step is also appended to the edit log (NAME.EDITS), from
  // which the recovery after a stop rebuilds the dictionary as the last
  // finished step left it. A save, a discard and an open clear both stacks.
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  // What the next Undo / Redo takes back or does again (only when it can).
  EditKind UndoKind() const { return undo_.back().kind; }
  EditKind RedoKind() const { return redo_.back().kind; }
  // The working index as it was before the last step. m_nCurrent and *show
  // become the entry for the window to show: the entry the step replaced or
  // deleted, back in its place; for an undone add, the entry now where the
  // added one stood (the last when it stood last); for an undone update,
  // the place where its first added entry stood. kNoPosition (and
  // m_nCurrent 0) when the dictionary is empty. Refused (InvalidArgument)
  // with nothing to undo; an error when the edit log cannot be written, and
  // nothing changes then. m_bModified stays set: the entry file has grown.
  Status Undo(uint64_t* show = nullptr);
  // The step undone last, again; *show: the stored entry, or for a delete
  // the entry now in its place; for an update, its last added entry.
  Status Redo(uint64_t* show = nullptr);

  // The update's step: the working index becomes `index`, which is the
  // current one with entries inserted whose offsets are first_added or
  // above. False when the edit log cannot be written (nothing changes).
  bool StoreUpdatedIndex(std::vector<uint64_t> index, uint64_t first_added);

  // The journal (NAME.JOURNAL) of what earlier saves dropped, newest first.
  std::string JournalPath() const { return JournalPathIn(folder_, m_strName); }
  std::string EditLogPath() const { return EditLogPathIn(folder_, m_strName); }
  Status ReadJournalRecords(std::vector<JournalRecord>* newest_first);
  // Brings a journal record back as the word editor would store it: an
  // edit of the entry with its headword when there is one, else an add,
  // undoable as one step (kind kRestore). kEmptyKey for a line without a
  // headword; kExists when the entry holds that very text already.
  StoreResult RestoreJournalRecord(const JournalRecord& record, uint64_t* saved_index);
  // The clock for the times of the journal (seconds since 1970, UTC).
  void SetClock(std::function<int64_t()> now) { clock_ = std::move(now); }

  // FindWord over any line source (the update searches its pending view).
  uint64_t FindWordIn(LineSource& source, std::u16string_view text, std::u16string* entry_text,
                      bool* exact);

  // The word list window: one page of headwords from m_nTop, and the moves
  // through the whole word base. All do nothing visible without a view.
  int LineHeight() const;
  int LinesPerPage() const;
  void FillList();
  void SetPosition(uint64_t index, bool select);
  void ShowSelected();
  void CopySelectedHeadword();
  void LineUp();
  void LineDown();
  void PageUp();
  void PageDown();

  // The lookup flows: a text handed over (the main edit box, a history
  // choice) and the text of the paste box.
  void LookupText(std::u16string_view text);
  void LookupInput();

  // Word forms: the entry of a base form of w (trimmed and case-mapped).
  bool FindBaseForm(std::u16string_view w, uint64_t* index);
  bool TryWord(std::u16string_view candidate, uint64_t* index);

  // After OpenWordBase: the first line of the entry file (0-based, in file
  // order) whose headword is smaller than the one before it, kNoPosition
  // when the file is in headword order. Such a file is searched through a
  // working index in headword order and left as it is until a save.
  uint64_t first_unordered_line() const { return first_unordered_; }

  // Where the first line of an entry file starts: 2 behind a UTF-16LE
  // byte-order mark (which is left in the file), else 0.
  static uint64_t FirstLineOffset(File* dic);

  // File names of the open word base (m_strName) and of the working files.
  std::string EntryFilePath() const;
  // Where lines are appended to the entry file: the file itself, or what it
  // leads to when it is a symbolic link (a dictionary the user keeps
  // elsewhere; the one link in the folder that is followed for writing).
  std::string EntryFileWritePath() const;
  std::string IndexFilePath() const;
  std::string WorkingIndexPath() const { return folder_ + kWorkingIndexName; }
  std::string ScratchIndexPath() const { return folder_ + kScratchIndexName; }
  std::string SaveFilePath() const { return folder_ + kSaveFileName; }
  std::string EntryFilePathFor(const std::u16string& name) const;

 private:
  friend class EntryReader;

  std::u16string SearchKey(std::u16string_view headword) const;
  // Shows "Access  is Denied!..." with the reason of the last failure noted.
  bool EntryFileFailed(const char* what);
  // Keeps a failure for the message that reports it; true when s is ok.
  bool Note(const Status& s);
  bool IndexIsComplete();
  // Drops the working index (and its file), so that nothing later works
  // from offsets into an entry file that is gone.
  void DropWorkingIndex();
  // Before an open: nothing of the dictionary opened before stays (its
  // indexes, its files in place, what a save would copy), and the current
  // record's name is the one to open.
  void ForgetOpenDictionary();
  void CloseInPlace();
  // After an open, save or discard that left the entry file as the offset
  // index names it: keeps the offset index open and the entry file's
  // identity, when every indexed line is in order and ends in one CR LF, so
  // that the next save can copy runs of saved lines without reading them.
  void NoteSavedFiles();
  // Closes files in a thread of their own (the one before it is waited for).
  void Retire(std::vector<std::unique_ptr<File>> files);
  // The kept offset index's records, when the entry file is still the one
  // noted (the same file, not shorter) and they increase inside it.
  // *saved points into the kept index's mapping (*lines lines and the end
  // record), valid while it is kept.
  bool SavedLinesStand(const uint64_t** saved, size_t* lines);
  // An offset index of lines out of headword order is dated before its
  // entry file, so that no read in place bisects it unsorted.
  void DateBackIndex();

  // The offset index file's records: NotFound when it is missing,
  // Corruption when it is not a whole number of records (at least one).
  Status ReadOffsetIndex(std::vector<uint64_t>* records);
  // The offsets of the entry file's lines in file order, and the end record,
  // as the offset index holds them (with the progress of an index build).
  // Sets first_unordered_.
  bool ScanEntryFile(std::vector<uint64_t>* records);
  // The results of the scan that UseEntryScan gave, when it is of the
  // entry file as it is now; once.
  bool TakeEntryScan(std::vector<uint64_t>* records);
  // Writes records as the offset index file, through the scratch index
  // renamed into place, so no partial index is ever there.
  bool WriteOffsetIndex(const std::vector<uint64_t>& records);
  // Writes records to the scratch index; false (and no scratch index) when
  // that fails.
  bool WriteScratchIndex(const std::vector<uint64_t>& records);
  bool WriteScratchIndex(const OffsetList& offsets);
  bool WriteScratchRuns(const std::vector<std::pair<const uint64_t*, size_t>>& runs);
  // Renames from over to; the file that was there is closed aside.
  bool RenameOver(const std::string& from, const std::string& to);
  // Makes the scratch index durable.
  bool SyncScratchIndex();
  // Whether records can serve as the offset index of the entry file as it
  // is: strictly increasing, each inside the file at the start of a line,
  // and ending where indexing stops. Sets first_unordered_.
  bool CheckOffsetIndex(const std::vector<uint64_t>& records);
  // The working index from file-order records (the end record last): the
  // records themselves when the lines are in headword order, else the same
  // offsets sorted by headword, equal headwords in file order.
  bool MakeWorkingIndex(const std::vector<uint64_t>& records);
  // Sorts offsets by the headwords of their lines, keeping the order of
  // equal ones. False when a line cannot be read.
  bool SortByHeadword(std::vector<uint64_t>* offsets);
  // *appended: the entry file is the one the saved offset index describes,
  // with lines appended behind it; *first is the first appended line. False
  // when the entry file could not be read to tell.
  // False, with the message shown, when the entry file is text of another
  // encoding (line feeds as single bytes, none as a UTF-16 code unit).
  bool IsUtf16Lines(const std::vector<uint64_t>& records);
  // Whether the entry file was last changed after the offset index.
  bool EntryFileIsNewer();
  bool HasAppendedLines(const std::vector<uint64_t>& saved, const std::vector<uint64_t>& records,
                        size_t* first, bool* appended);
  bool RecoverAppendedLines(const std::vector<uint64_t>& saved,
                            const std::vector<uint64_t>& records, size_t first);
  // The recovered working index written and saved at once.
  bool SaveRecovered();

  // One change of the working index: an offset inserted before position
  // `index`, or the offset at `index` erased.
  struct IndexOp {
    bool insert;
    uint64_t index;
    uint64_t offset;
  };
  struct EditStep {
    EditKind kind;
    int64_t time;
    std::vector<IndexOp> ops;  // in the order they are applied
  };
  // A line of the saved file that the working index no longer names: what
  // the next save puts into the journal.
  struct DroppedLine {
    EditKind kind;
    int64_t time;
    uint64_t seq;
  };
  int64_t Now() const;
  // Logs the step, applies it and puts it on the undo stack (the redo stack
  // is cleared). False, with nothing changed, when the log cannot be written.
  bool CommitStep(EditStep step, uint64_t* last_place = nullptr);
  // Applies ops in order, checking that every erased offset is the one
  // named; on a mismatch what was applied is taken back and false returned.
  // *last_place: the position of the last op (clamped to the entries).
  bool ApplyOps(const std::vector<IndexOp>& ops, EditKind kind, int64_t time, uint64_t* last_place);
  static std::vector<IndexOp> Inverse(const std::vector<IndexOp>& ops);
  Status UndoOrRedo(bool undo, uint64_t* show);
  // A new base for the steps (after an open, save or discard): the stacks
  // and the dropped lines are forgotten and the edit log is removed.
  void ResetEdits(uint64_t base_end);
  // The working index changed outside the steps: no undo, and no edit log
  // (the recovery falls back to the lines alone).
  void BreakEdits();
  Status AppendEditLog(const std::vector<IndexOp>& ops, EditKind kind, int64_t time);
  // The dropped lines as journal records, oldest first, read from the
  // entry file the save is about to replace.
  bool DroppedRecords(EntryReader& reader, std::vector<JournalRecord>* records);
  // The recovery's replay of the edit log over the saved lines (records
  // [0, first) of the scan, sorted by heads as the open sorts them). False
  // when there is no edit log for these saved lines. *damaged_after: where a
  // damaged record (not one cut short at the end) stopped the replay, the
  // greatest offset the replayed steps inserted (the lines behind it are
  // those of the later steps); kNoPosition when the log was taken whole.
  bool ReplayEditLog(const std::vector<uint64_t>& saved, const std::vector<uint64_t>& records,
                     size_t first, size_t cut_short, const std::vector<size_t>& base_order,
                     uint64_t* damaged_after);

  std::vector<EditStep> undo_, redo_;
  std::unordered_map<uint64_t, DroppedLine> dropped_;
  uint64_t drop_seq_ = 0;
  // Lines below this offset are the saved file's (the base of the steps).
  uint64_t base_end_ = 0;
  // The edit log: not to be written (no base on disk to replay it over),
  // started (its header is written), its length.
  bool log_off_ = true;
  bool log_started_ = false;
  uint64_t log_size_ = 0;
  // The entry file's length before the last AppendEntryLine.
  uint64_t append_from_ = kNoPosition;
  EditKind store_kind_ = EditKind::kAdd;  // set by RestoreJournalRecord
  std::function<int64_t()> clock_;

  // The first line whose headword is smaller than the one before it, in
  // file order; kNoPosition when the entry file is in headword order.
  uint64_t first_unordered_ = kNoPosition;
  // Every indexed line ends in one CR LF (set with first_unordered_).
  bool one_crlf_ = false;
  std::optional<EntryScan> ahead_;  // see UseEntryScan
  bool saved_copyable_ = false;
  // Kept open, so that no other file takes the entry file's identity.
  std::unique_ptr<File> saved_dat_, saved_dic_;
  FileStamp saved_dic_stamp_;
  uint64_t saved_length_ = 0;  // of the entry file when it was noted
  std::thread retire_thread_;
  bool save_replaced_file_ = false;  // set by SaveWordBase
  bool read_only_ = false;
  bool sync_appends_ = true;
  Status last_error_;
  OffsetList index_;
  bool index_ready_ = false;
  // Opened in place (OpenForReading): the offset index (place_count_
  // entries and the end record) and the entry file.
  bool in_place_ = false;
  bool index_mismatch_ = false;
  std::unique_ptr<File> place_dat_, place_dic_;
  uint64_t place_count_ = 0;
  uint64_t place_dic_size_ = 0;
  uint64_t place_first_line_ = 0;

  Env* env_;
  std::string folder_;
  AppConfig* config_;
  ProgressSink* progress_;
  Prompts* prompts_;
  WordListView* list_view_ = nullptr;
};

}  // namespace lexara
