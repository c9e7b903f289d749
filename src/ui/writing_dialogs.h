// The dialogs of the writing tools: Find in Entries (a search over every
// entry's text on threads of its own, hits listed as they come), the list
// of missed words, and the entries earlier saves dropped, to restore one.
#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "wordbase/find_in_entries.h"
#include "wordbase/journal.h"
#include "wordbase/missed_words.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace lexara {

class CWordString;

inline constexpr char kFindCaption[] = "Find in Entries";
inline constexpr char kMissedCaption[] = "Missed Words";
inline constexpr char kRestoreCaption[] = "Restore Deleted Entries";

// The hits of one search are at most this many (the first in headword order).
inline constexpr size_t kFindHitLimit = 1000;

// Find in Entries. Modal: nothing changes the word base while it is open,
// and the search, with its snapshot of the entry file, ends before it
// closes. Enter in the box starts a search; Esc stops a running one, and
// closes the dialog when none runs. Choosing a hit (double click, Enter)
// hands its entry index to `show`, and the dialog stays open for the next.
class CFindDialog : public QDialog {
  Q_OBJECT

 public:
  CFindDialog(CWordString* ws, std::function<void(uint64_t)> show, QWidget* parent);
  ~CFindDialog() override;

  // Searches for the box's text (ending a search that runs).
  void Start();
  // Ends a running search: stops its threads, waits for them and drops the
  // snapshot. The hits so far stay listed.
  void Stop();
  bool Running() const { return running_; }
  // How the last search ended (valid once it no longer runs).
  FindEnd LastEnd() const { return last_end_; }
  uint64_t LastSearched() const { return last_searched_; }
  // Searching threads (0: one per CPU).
  void SetThreads(unsigned threads) { threads_ = threads; }

  QLineEdit* SearchBox() const { return box_; }
  QListWidget* Results() const { return list_; }
  QProgressBar* ProgressBar() const { return progress_; }
  QLabel* StatusLine() const { return status_; }

  // The markup of a result line: the headword escaped, then the snippet
  // (already escaped, the match in <b>).
  static QString LineHtml(const FindHit& hit);

 signals:
  // A search has ended (done, at its limit, stopped or failed).
  void SearchEnded();

 public:
  void reject() override;
  void done(int result) override;

 private:
  class Sink;
  void AddHit(int generation, const FindHit& hit);
  void SetProgress(int generation, uint64_t done, uint64_t total);
  void Ended(int generation, const FindResult& result);

  CWordString* ws_;
  std::function<void(uint64_t)> show_;
  QLineEdit* box_ = nullptr;
  QListWidget* list_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* status_ = nullptr;
  unsigned threads_ = 0;

  std::unique_ptr<EntryTexts> texts_;
  std::unique_ptr<Sink> sink_;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  int generation_ = 0;  // of the search whose events count
  bool running_ = false;
  FindEnd last_end_ = FindEnd::kDone;
  uint64_t last_searched_ = 0;
};

// The missed words, newest first: choosing one (double click, Enter, "Add
// Entry") ends the dialog with OK and Chosen() set; "Clear List" empties it.
class CMissedWordsDialog : public QDialog {
  Q_OBJECT

 public:
  CMissedWordsDialog(const std::vector<MissedWord>& words, QWidget* parent);

  QString Chosen() const { return chosen_; }
  bool Cleared() const { return cleared_; }
  QTreeWidget* List() const { return list_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* ClearButton() const { return clear_; }

 private:
  void Choose();

  QTreeWidget* list_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* clear_ = nullptr;
  QString chosen_;
  bool cleared_ = false;
};

// The journal, newest first: headword, the old text as plain text, when it
// was dropped and by what. Choosing one (double click, Enter, "Restore")
// ends the dialog with OK and Chosen() its index in the records.
class CRestoreDialog : public QDialog {
  Q_OBJECT

 public:
  CRestoreDialog(const std::vector<JournalRecord>& newest_first, QWidget* parent);

  int Chosen() const { return chosen_; }
  QTreeWidget* List() const { return list_; }
  QPushButton* RestoreButton() const { return restore_; }

 private:
  void Choose();

  QTreeWidget* list_ = nullptr;
  QPushButton* restore_ = nullptr;
  int chosen_ = -1;
};

}  // namespace lexara
