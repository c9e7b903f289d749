// The window's commands: one table of ids, handlers and enabling rules that
// the menus, the toolbar and the accelerators share, and the handlers.
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QUrl>

#include "app/app.h"
#include "app/favourites.h"
#include "app/writing.h"
#include "base/text.h"
#include "config/history_file.h"
#include "dicts/select_dictionary.h"
#include "editor/add_edit_dialog.h"
#include "editor/editor_ids.h"
#include "res/ids.h"
#include "ui/forgiving.h"
#include "ui/help_window.h"
#include "ui/input_pane.h"
#include "ui/main_frame.h"
#include "ui/output_pane.h"
#include "ui/web_view.h"

namespace lexara {

namespace {

struct Command {
  int id;
  void (CCorvaneApp::*run)();
  bool (CCorvaneApp::*enabled)() const;  // null: always enabled
};

const Command kCommands[] = {
    {ids::kFileOpen, &CCorvaneApp::OnFileOpen, nullptr},
    {ids::kFileSave, &CCorvaneApp::OnSave, &CCorvaneApp::CanSave},
    {ids::kEditPaste, &CCorvaneApp::OnPaste, nullptr},
    {ids::kEditCopy, &CCorvaneApp::OnCopy, nullptr},
    {ids::kAddNewWord, &CCorvaneApp::OnAddNewWord, nullptr},
    {ids::kEditCurrentWord, &CCorvaneApp::OnEditCurrentWord, &CCorvaneApp::CanEditCurrentWord},
    {ids::kDeleteCurrentWord, &CCorvaneApp::OnDeleteCurrentWord,
     &CCorvaneApp::CanDeleteCurrentWord},
    {ids::kViewHistory, &CCorvaneApp::OnViewHistory, nullptr},
    {ids::kClearHistory, &CCorvaneApp::OnClearHistory, &CCorvaneApp::CanClearHistory},
    {ids::kHistoryBack, &CCorvaneApp::OnHistoryBack, &CCorvaneApp::CanGoBack},
    {ids::kHistoryForward, &CCorvaneApp::OnHistoryForward, &CCorvaneApp::CanGoForward},
    {ids::kViewFollowInputLanguage, &CCorvaneApp::OnFollowInputLanguage, nullptr},
    {ids::kHelpTopics, &CCorvaneApp::OnHelpTopics, nullptr},
    {ids::kAppAbout, &CCorvaneApp::OnAbout, nullptr},
    {ids::kEditUndo, &CCorvaneApp::OnUndo, &CCorvaneApp::CanUndo},
    {ids::kEditRedo, &CCorvaneApp::OnRedo, &CCorvaneApp::CanRedo},
    {ids::kFindInEntries, &CCorvaneApp::OnFindInEntries, &CCorvaneApp::CanFindInEntries},
    {ids::kViewMissedWords, &CCorvaneApp::OnMissedWords, nullptr},
    {ids::kAddToFavourites, &CCorvaneApp::OnAddToFavourites, &CCorvaneApp::CanAddToFavourites},
    {ids::kViewFavourites, &CCorvaneApp::OnViewFavourites, nullptr},
    {ids::kRestoreDeleted, &CCorvaneApp::OnRestoreDeleted, nullptr},
    {ids::kFindInEntry, &CCorvaneApp::OnFindInEntry, &CCorvaneApp::CanUseEntryPane},
    {ids::kZoomIn, &CCorvaneApp::OnZoomIn, &CCorvaneApp::CanZoomIn},
    {ids::kZoomOut, &CCorvaneApp::OnZoomOut, &CCorvaneApp::CanZoomOut},
    {ids::kZoomActualSize, &CCorvaneApp::OnZoomActualSize, &CCorvaneApp::CanZoomActualSize},
    {ids::kPrintEntry, &CCorvaneApp::OnPrintEntry, &CCorvaneApp::CanPrintEntry},
    {ids::kSaveEntryAs, &CCorvaneApp::OnSaveEntryAs, &CCorvaneApp::CanSaveEntry},
};

const Command* FindCommand(int id) {
  for (const Command& c : kCommands)
    if (c.id == id) return &c;
  return nullptr;
}

// The commands that write into the data folder: off while it cannot be
// written. (The missed words and the favourites are lists the dictionary
// keeps there; the favourites can still be looked at and exported.)
constexpr int kWritingCommands[] = {
    ids::kFileSave,          ids::kAddNewWord,     ids::kEditCurrentWord,
    ids::kDeleteCurrentWord, ids::kEditUndo,       ids::kEditRedo,
    ids::kViewMissedWords,   ids::kRestoreDeleted, ids::kAddToFavourites,
};

bool WritesTheFolder(int id) {
  for (int w : kWritingCommands)
    if (w == id) return true;
  return false;
}

}  // namespace

void CCorvaneApp::RunCommand(int id) {
  // A shortcut or a double click reaches here without looking at the
  // enabling; what would write is refused all the same.
  if (read_only_ && WritesTheFolder(id)) return;
  if (const Command* c = FindCommand(id)) (this->*c->run)();
}

bool CCorvaneApp::IsCommandEnabled(int id) const {
  if (read_only_ && WritesTheFolder(id)) return false;
  const Command* c = FindCommand(id);
  return c && (!c->enabled || (this->*c->enabled)());
}

QString CCorvaneApp::ReadOnlyTip() const {
  return QString::fromUtf8(text::kReadOnlyTip).arg(QString::fromStdString(m_strFolder));
}

void CCorvaneApp::ShowReadOnly() {
  const QString tip = ReadOnlyTip();
  for (int id : kWritingCommands) {
    if (QAction* a = main_frame_->Action(id)) {
      a->setEnabled(false);
      a->setToolTip(tip);
      a->setStatusTip(tip);
    }
  }
  if (QMenu* menu = main_frame_->ImportMenu()) {
    menu->menuAction()->setEnabled(false);
    menu->menuAction()->setToolTip(tip);
    menu->menuAction()->setStatusTip(tip);
  }
  auto* note = new QLabel(QString::fromUtf8(text::kReadOnlyNote), main_frame_->statusBar());
  note->setObjectName(QStringLiteral("readOnlyNote"));
  note->setToolTip(tip);
  main_frame_->statusBar()->addPermanentWidget(note);
}

bool CCorvaneApp::IsCommandChecked(int id) const {
  if (id == ids::kViewFollowInputLanguage) return forgiving_ && forgiving_->FollowInputLanguage();
  if (id == ids::kAddToFavourites) return favourites_ && favourites_->Starred();
  return id == ids::kViewHistory && config_.m_bHideHistory == 0;
}

// --- enabling ------------------------------------------------------------------

bool CCorvaneApp::CanSave() const { return ws_ && ws_->m_bModified; }

bool CCorvaneApp::CanEditCurrentWord() const {
  return m_pWordList && !m_pWordList->selectedItems().isEmpty();
}

bool CCorvaneApp::CanDeleteCurrentWord() const {
  return CanEditCurrentWord() && ws_->GetWordCount() >= 3;
}

bool CCorvaneApp::CanClearHistory() const {
  return m_pHistoryBox && m_pHistoryBox->count() > 0 && config_.m_bHideHistory != 1;
}

// Back from a word the history box shows goes to the item after it; from
// any other word (one typed since, or nothing yet) to the selected item,
// the last word read.
bool CCorvaneApp::CanGoBack() const {
  if (!m_pHistoryBox || m_pHistoryBox->count() == 0) return false;
  const int shown = ShownHistoryIndex();
  return shown < 0 || shown + 1 < m_pHistoryBox->count();
}

bool CCorvaneApp::CanGoForward() const { return ShownHistoryIndex() > 0; }

bool CCorvaneApp::CanAddToFavourites() const {
  return favourites_ && favourites_->List() && favourites_->HasCurrent();
}

// --- File ----------------------------------------------------------------------

// The Select Dictionary dialog, after the question about unsaved changes.
void CCorvaneApp::OnFileOpen() {
  if (!AskSaveBeforeSwitch()) return;
  hook()->Call(ids::kHookSwitch, 0);
  {
    // The dialog switches the dictionary itself; its result is not needed.
    CSelectDictionary dlg(this, main_frame_);
    dlg.exec();
  }
  hook()->Call(ids::kHookSwitch, 1);
  // The dialog stores its Hunspell choices in "Lexara.json".
  if (forgiving_) forgiving_->ReloadSettings();
  UpdateStatusPane();
  ClearPanes();
}

void CCorvaneApp::OnSave() {
  ws_->SaveChanges();
  if (forgiving_) forgiving_->DictionarySaved();
}

// --- Edit ----------------------------------------------------------------------

void CCorvaneApp::OnPaste() {
  if (!main_frame_) return;
  COutput* out = main_frame_->OutputPane();
  QWidget* focus = QApplication::focusWidget();
  if (out && focus && out->isAncestorOf(focus) && focus != m_pWordList) {
    out->Paste();
    return;
  }
  main_frame_->OnPasteMessage();
}

void CCorvaneApp::OnCopy() {
  if (m_pDisplayView) m_pDisplayView->CopyEntry();
}

// The word editor, with the hook library switched off while it is open.
void CCorvaneApp::RunWordEditor(const char* mode, const QString& headword) {
  hook()->Call(ids::kHookSwitch, 0);
  {
    CDialogAddEditWord dlg(this, main_frame_, QString::fromUtf8(mode));
    if (!headword.isEmpty()) dlg.HeadwordBox()->setText(headword);
    if (dlg.exec() == QDialog::Accepted) {
      // The store set m_bModified; the list, the current entry and the
      // panes follow the new word base.
      ws_->GetListCount();
      ws_->m_nCurrent = dlg.GetSavedIndex();
      if (missed_) missed_->EntryStored(ws_->GetHeadwordAt(ws_->m_nCurrent));
      if (RefreshDictionary()) {
        RelayoutInput();
        // The stored entry, selected and shown, as if it had been looked
        // up: Edit and Delete work on it at once.
        ws_->SetPosition(ws_->m_nCurrent, true);
      }
    }
  }
  hook()->Call(ids::kHookSwitch, 1);
}

void CCorvaneApp::OnAddNewWord() { RunWordEditor(editor_text::kModeAdd); }

void CCorvaneApp::OnEditCurrentWord() {
  if (!CanEditCurrentWord()) return;
  RunWordEditor(editor_text::kModeEdit);
}

void CCorvaneApp::OnDeleteCurrentWord() {
  if (!CanDeleteCurrentWord()) return;
  if (Ask(QString::fromUtf8(text::kDeleteQuestion), QMessageBox::Yes | QMessageBox::No,
          QMessageBox::Question) != QMessageBox::Yes)
    return;
  if (!ws_->DeleteCurrentEntry()) return;
  if (!RefreshDictionary()) return;
  RelayoutInput();
  // The entry that took the deleted one's place (or the new last one),
  // selected and shown: the deleted entry is gone from the panes too.
  ws_->SetPosition(ws_->m_nCurrent, true);
}

// --- View ----------------------------------------------------------------------

void CCorvaneApp::OnViewHistory() {
  config_.m_bHideHistory = 1 - config_.m_bHideHistory;
  if (m_pDisplayView) RelayoutOutput();
}

void CCorvaneApp::OnClearHistory() {
  if (!CanClearHistory()) return;
  m_pHistoryBox->clear();
  walk_index_ = -1;
  HistoryChanged();
  // Cleared on disk at once, not at the next write.
  if (history_file_ && !read_only_) history_file_->FlushNow();
}

void CCorvaneApp::OnHistoryBack() {
  if (!CanGoBack()) return;
  // The word shown counts as read when the user leaves it.
  AddToHistory();
  const int shown = ShownHistoryIndex();
  const int target = shown >= 0 ? shown + 1 : std::max(0, m_pHistoryBox->currentIndex());
  WalkHistory(target);
}

void CCorvaneApp::OnHistoryForward() {
  if (CanGoForward()) WalkHistory(ShownHistoryIndex() - 1);
}

void CCorvaneApp::OnAddToFavourites() {
  if (favourites_) favourites_->Toggle();
}

void CCorvaneApp::OnViewFavourites() {
  if (favourites_) favourites_->ShowList();
}

void CCorvaneApp::OnFollowInputLanguage() {
  if (forgiving_) forgiving_->SetFollowInputLanguage(!forgiving_->FollowInputLanguage());
}

// --- Help ----------------------------------------------------------------------

// The help file of the data folder when there is one and the desktop opens
// it; else the user guide in the program's own window.
void CCorvaneApp::OnHelpTopics() {
  const QString chm = QString::fromStdString(m_strFolder) + QString::fromUtf8(text::kHelpFile);
  if (QFileInfo::exists(chm) && QDesktopServices::openUrl(QUrl::fromLocalFile(chm))) return;
  ShowUserGuide();
}

CHelpWindow* CCorvaneApp::HelpWindow() const { return help_; }

void CCorvaneApp::ShowUserGuide() {
  // The README installed beside the program's prefix, else (in a build
  // tree) the source tree's.
  const QString doc =
      QCoreApplication::applicationDirPath() + QStringLiteral("/../share/doc/lexara/");
  QStringList candidates = {doc + QStringLiteral("README.html"), doc + QStringLiteral("README.md")};
#ifdef LEXARA_SOURCE_README
  candidates << QStringLiteral(LEXARA_SOURCE_README);
#endif
  // Asked for from a modal dialog, the window belongs to the dialog, which
  // would block it otherwise; it goes back to the main window when the
  // dialog closes.
  QWidget* owner = QApplication::activeModalWidget();
  if (!owner) owner = main_frame_;
  if (help_ && help_->parentWidget() != owner) {
    help_->setParent(owner, help_->windowFlags());
  }
  if (!help_) help_ = new CHelpWindow(owner);
  if (auto* dialog = qobject_cast<QDialog*>(owner)) {
    connect(dialog, &QDialog::finished, help_, [this, dialog] {
      if (!help_ || help_->parentWidget() != dialog) return;
      const bool shown = help_->isVisible();
      help_->setParent(main_frame_, help_->windowFlags());
      if (shown) help_->show();
    });
  }
  help_->ShowGuide(CHelpWindow::FindGuide(candidates));
  help_->show();
  help_->raise();
  help_->activateWindow();
}

void CCorvaneApp::OnAbout() {
  QMessageBox::about(main_frame_, QStringLiteral("About Lexara"),
                     QString::fromUtf8(text::kAboutText));
}

}  // namespace lexara
