// The writing tools' commands: Find in Entries, Missed Words, Undo and
// Redo, Restore Deleted Entries; and the keeper of the missed words.
#include "app/writing.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include "app/app.h"
#include "base/text.h"
#include "editor/editor_ids.h"
#include "res/ids.h"
#include "ui/input_pane.h"
#include "ui/main_frame.h"
#include "ui/writing_dialogs.h"
#include "wordbase/journal.h"
#include "wordbase/paths.h"

namespace lexara {

namespace {

int64_t Now() { return QDateTime::currentSecsSinceEpoch(); }

// The whole combination is compared, modifiers included, so Ctrl+Shift+Z is not taken for undo
// here and is left to IsRedoKey.
bool IsUndoKey(const QKeyEvent* e) {
  const QKeyCombination k = e->keyCombination();
  return k == QKeyCombination(Qt::CTRL, Qt::Key_Z);
}

bool IsRedoKey(const QKeyEvent* e) {
  const QKeyCombination k = e->keyCombination();
  return k == QKeyCombination(Qt::CTRL, Qt::Key_Y) ||
         k == QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z);
}

// The main edit box keeps Ctrl+Z (and Ctrl+Y, Ctrl+Shift+Z) while it has
// typing of its own to undo (redo); otherwise the keys reach the window's
// Undo and Redo, which take back the edits of the dictionary.
class UndoKeys : public QObject {
 public:
  // The edit box is also the parent, so the filter lives exactly as long as the box it watches.
  explicit UndoKeys(QLineEdit* edit) : QObject(edit), edit_(edit) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != edit_) return false;
    // Qt sends ShortcutOverride before it looks for a matching shortcut: accepted, the key comes
    // back as an ordinary key press; ignored, the window's shortcut may run. Returning true keeps
    // the box's own handler from deciding otherwise.
    if (event->type() == QEvent::ShortcutOverride) {
      auto* key = static_cast<QKeyEvent*>(event);
      // With typing left to undo, neither branch is taken for Ctrl+Z, and the event goes on to the
      // box, which claims the key and undoes by itself.
      if (IsUndoKey(key) && !edit_->isUndoAvailable()) {
        key->ignore();  // the window's shortcut runs
        return true;
      }
      if (IsRedoKey(key)) {
        if (!edit_->isRedoAvailable()) {
          key->ignore();
          return true;
        }
        key->accept();  // the box's, as a key press (below)
        return true;
      }
    } else if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Redo is carried out here because which of the two redo keys a QLineEdit handles itself
      // depends on the platform; this way both work everywhere.
      if (IsRedoKey(key) && edit_->isRedoAvailable()) {
        edit_->redo();
        return true;
      }
    }
    return false;
  }

 private:
  QLineEdit* edit_;
};

QString StepName(EditKind kind) {
  QString name = QString::fromUtf8(EditKindName(kind));
  // An empty name has no first character to change, hence the check. A kind named "delete" would
  // become "Delete".
  if (!name.isEmpty()) name[0] = name[0].toUpper();
  return name;
}

}  // namespace

// Finds the menu by its place, the second in the menu bar, so a menu inserted before it changes
// the result. Null without a frame or with fewer than two entries in the bar.
QMenu* FrameEditMenu(CMainFrame* frame) {
  if (!frame) return nullptr;
  const QList<QAction*> bar = frame->menuBar()->actions();
  return bar.size() > 1 ? bar[1]->menu() : nullptr;
}

// Builds a new menu at each call, owned by the frame. The actions in it are the frame's own, so
// their enabled state, text and handlers are the same as in the menu bar.
QMenu* EditorContextMenu(CMainFrame* frame) {
  if (!frame) return nullptr;
  auto* menu = new QMenu(frame);
  menu->setObjectName(QStringLiteral("editorSource"));
  for (int id : {ids::kEditPaste, ids::kEditCopy, 0, ids::kAddNewWord, ids::kEditCurrentWord,
                 ids::kDeleteCurrentWord}) {
    // The 0 in the list stands for a separator; an id for which the frame has no action is left
    // out.
    if (id == 0)
      menu->addSeparator();
    else if (QAction* a = frame->Action(id))
      menu->addAction(a);
  }
  return menu;
}

// --- the missed words ------------------------------------------------------------

CMissedWordsKeeper::CMissedWordsKeeper(CCorvaneApp* app) : app_(app) {
  hold_.setSingleShot(true);
  hold_.setInterval(kMissedHoldMs);
  connect(&hold_, &QTimer::timeout, this, [this] { Held(); });
  // Unlike hold_, this timer repeats for the keeper's whole life; until a first dictionary is
  // opened there is no list and a tick does nothing.
  flush_.setInterval(static_cast<int>(kMissedFlushSeconds * 1000));
  connect(&flush_, &QTimer::timeout, this, [this] {
    if (list_) list_->Flush(Now());
  });
  flush_.start();
}

CMissedWordsKeeper::~CMissedWordsKeeper() = default;

void CMissedWordsKeeper::Watch(QLineEdit* edit) {
  // Watching the same box twice would connect its signal again and install a second key filter.
  if (!edit || edit == edit_) return;
  edit_ = edit;
  // Every change starts the second anew: a word typed on counts once it
  // rests. The program's own writes are found headwords and never count.
  connect(edit, &QLineEdit::textChanged, this, [this] { hold_.start(); });
  edit->installEventFilter(new UndoKeys(edit));
}

// Runs once the text has rested for kMissedHoldMs. If "hou" becomes "house" before that time is
// up, only "house" is looked at. Text that is blank after trimming is dropped, and a word that has
// an entry goes to the history but not to the list.
void CMissedWordsKeeper::Held() {
  CWordString* ws = app_->WordBase();
  if (!edit_ || !list_ || !ws || !ws->has_working_index() || app_->OfferShown()) return;
  if (app_->ReadOnly()) return;  // the list could not be kept
  const std::u16string text = Trim(edit_->text().toStdU16String());
  if (text.empty()) return;
  // An entry that stayed shown this long has been read.
  app_->AddToHistory();
  if (HasEntryFor(*ws, text)) return;
  list_->Record(text, Now());
}

void CMissedWordsKeeper::DictionaryOpened() {
  const AppConfig& cfg = app_->Config();
  const CDictInfo& current = cfg.CurrentDict();
  if (list_ && name_ == current.m_strName) return;  // the same dictionary, opened again
  // A hold still running was started by text typed for the previous dictionary; firing later, it
  // would record that word in the new one's list.
  hold_.stop();
  if (list_) {
    // A dictionary deleted meanwhile gets no list back.
    bool still_there = false;
    for (const CDictInfo& d : cfg.m_arrDicts) still_there |= d.m_strName == name_;
    // This must come before list_ is replaced below, since the changes not yet written are held by
    // the old list. Both the record and the entry file must still exist.
    if (still_there && app_->WordBase()->env()->Exists(EntryFilePathIn(app_->DataFolder(), name_)))
      list_->FlushNow();
  }
  list_ = std::make_unique<MissedWords>(app_->WordBase()->env(), app_->DataFolder(), current);
  list_->Load();  // a missing or damaged list is an empty one
  name_ = current.m_strName;
}

void CMissedWordsKeeper::EntryStored(const std::u16string& headword) {
  if (list_) list_->EntryStored(headword);
}

void CMissedWordsKeeper::FlushNow() {
  if (list_) list_->FlushNow();
}

// --- the commands ----------------------------------------------------------------

bool CCorvaneApp::CanUndo() const { return ws_ && ws_->has_working_index() && ws_->CanUndo(); }

bool CCorvaneApp::CanRedo() const { return ws_ && ws_->has_working_index() && ws_->CanRedo(); }

void CCorvaneApp::OnUndo() { UndoOrRedo(true); }

void CCorvaneApp::OnRedo() { UndoOrRedo(false); }

// The check is repeated here, so a call made while there is nothing to take back does nothing. The
// dictionary is refreshed and the input laid out again before the position is set, because the
// step may have changed the words that positions count.
void CCorvaneApp::UndoOrRedo(bool undo) {
  if (!(undo ? CanUndo() : CanRedo())) return;
  // Stays kNoPosition when the step names no entry to show; the panes are then cleared instead of
  // keeping an entry that may be gone.
  uint64_t show = kNoPosition;
  const Status s = undo ? ws_->Undo(&show) : ws_->Redo(&show);
  if (!s.ok()) {
    Tell(QString::fromStdString(s.message()));
    return;
  }
  if (!RefreshDictionary()) return;
  RelayoutInput();
  if (show != kNoPosition)
    ws_->SetPosition(show, true);
  else
    ClearPanes();
}

void CCorvaneApp::UpdateUndoTexts() {
  if (!main_frame_) return;
  if (QAction* a = main_frame_->Action(ids::kEditUndo)) {
    // The kind is asked for only when there is a step to undo; otherwise the plain text stands and
    // the action is disabled.
    a->setText(CanUndo() ? tr("&Undo %1").arg(StepName(ws_->UndoKind())) : tr("&Undo"));
    a->setEnabled(CanUndo());
  }
  if (QAction* a = main_frame_->Action(ids::kEditRedo)) {
    a->setText(CanRedo() ? tr("&Redo %1").arg(StepName(ws_->RedoKind())) : tr("&Redo"));
    a->setEnabled(CanRedo());
  }
}

bool CCorvaneApp::CanFindInEntries() const { return ws_ && ws_->has_working_index(); }

void CCorvaneApp::OnFindInEntries() {
  if (!CanFindInEntries()) return;
  CFindDialog dlg(
      ws_.get(),
      [this](uint64_t index) {
        // The dialog hands back a position in the word list; one at or past the current word count
        // is ignored.
        if (index < ws_->GetWordCount()) ws_->SetPosition(index, true);
      },
      main_frame_);
  dlg.exec();
}

void CCorvaneApp::OnMissedWords() {
  if (!missed_ || !missed_->List() || !ws_->has_working_index()) return;
  MissedWords* list = missed_->List();
  // Words that have gained an entry since they were recorded leave the list before it is shown.
  list->DropFound([this](std::u16string_view word) { return HasEntryFor(*ws_, word); });
  QString chosen;
  {
    CMissedWordsDialog dlg(list->words(), main_frame_);
    const bool accepted = dlg.exec() == QDialog::Accepted;
    // Clearing counts however the dialog was closed, so it is handled apart from the accepted
    // choice.
    if (dlg.Cleared()) {
      list->Clear();
      list->FlushNow();
    }
    if (accepted) chosen = dlg.Chosen();
  }
  // Also writes what DropFound removed, even when the dialog was cancelled. The word editor opens
  // only after this, with the dialog already destroyed.
  list->FlushNow();
  if (!chosen.isEmpty()) RunWordEditor(editor_text::kModeAdd, chosen);
}

void CCorvaneApp::OnRestoreDeleted() {
  if (!ws_->has_working_index()) return;
  std::vector<JournalRecord> records;
  const Status read = ws_->ReadJournalRecords(&records);
  if (!read.ok()) {
    Tell(QString::fromStdString(read.message()));
    return;
  }
  // Remains -1 when the dialog is cancelled, which the range check below turns into a plain
  // return. Otherwise it is an index into records, which therefore has to outlive the dialog.
  int chosen = -1;
  {
    CRestoreDialog dlg(records, main_frame_);
    if (dlg.exec() == QDialog::Accepted) chosen = dlg.Chosen();
  }
  if (chosen < 0 || chosen >= static_cast<int>(records.size())) return;
  uint64_t index = 0;
  const CWordString::StoreResult r = ws_->RestoreJournalRecord(records[chosen], &index);
  if (r == CWordString::StoreResult::kEmptyKey) {
    Tell(tr("This entry has no headword; it cannot be restored."));
    return;
  }
  if (r != CWordString::StoreResult::kStored) return;  // the message has been shown
  // Made current before the refresh, and read back from m_nCurrent afterwards for the final
  // SetPosition. The headword is fetched by index while that index is still the one the restore
  // gave.
  ws_->m_nCurrent = index;
  if (missed_) missed_->EntryStored(ws_->GetHeadwordAt(index));
  if (!RefreshDictionary()) return;
  RelayoutInput();
  ws_->SetPosition(ws_->m_nCurrent, true);
}

}  // namespace lexara
