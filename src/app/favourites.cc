/*
 * Keeps one list of starred headwords for the current dictionary and ties it to the word shown.
 * Opening a dictionary loads its list, and each change of the shown word schedules a refresh that
 * recomputes the star, the status bar text and the state of the menu action. Starring, or removing
 * a word in the list dialog, changes the list in memory first and then writes it to the data
 * folder. A write that fails leaves the change in memory, to be tried again later. The list can
 * also be exported as flashcards.
 */
#include "app/favourites.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QStatusBar>

#include "app/app.h"
#include "res/ids.h"
#include "ui/favourites_dialog.h"
#include "ui/input_pane.h"
#include "ui/main_frame.h"
#include "wordbase/paths.h"

namespace lexara {

namespace {
QString Text(const char* utf8) { return QString::fromUtf8(utf8); }
QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
}  // namespace

CFavouritesKeeper::CFavouritesKeeper(CCorvaneApp* app) : app_(app) {
  // After the lookup that showed the entry has set the list's selection.
  refresh_.setSingleShot(true);
  refresh_.setInterval(0);
  connect(&refresh_, &QTimer::timeout, this, [this] { Refresh(); });
}

CFavouritesKeeper::~CFavouritesKeeper() = default;

void CFavouritesKeeper::AttachStatusBar() {
  CMainFrame* frame = app_->MainFrame();
  if (!frame || pane_) return;
  pane_ = new QLabel(frame->statusBar());
  pane_->setObjectName(QString::number(ids::kFavouritePane));
  pane_->setTextFormat(Qt::PlainText);
  pane_->setToolTip(tr("The word shown is one of your favourites (Ctrl+D)"));
  frame->statusBar()->addWidget(pane_);
}

void CFavouritesKeeper::DictionaryOpened() {
  const AppConfig& cfg = app_->Config();
  const CDictInfo& current = cfg.CurrentDict();
  // The list in memory stays, with any changes not yet written; loading again would drop them.
  if (list_ && name_ == current.m_strName) return;  // the same dictionary, opened again
  // list_ and name_ still belong to the previous dictionary here, so this has to come before both
  // are replaced below. It calls the list's own Save, so a second failure shows no message.
  if (list_ && list_->dirty() && !app_->ReadOnly()) {
    // A write that failed is tried once more, unless the dictionary was
    // deleted meanwhile: it gets no list back.
    bool still_there = false;
    for (const CDictInfo& d : cfg.m_arrDicts) still_there |= d.m_strName == name_;
    if (still_there && app_->WordBase()->env()->Exists(EntryFilePathIn(app_->DataFolder(), name_)))
      list_->Save();
  }
  list_ = std::make_unique<Favourites>(app_->WordBase()->env(), app_->DataFolder(), current);
  list_->Load();  // a missing or damaged list is an empty one; a damaged file stays
  name_ = current.m_strName;
  ShownChanged();
}

// Starting a running timer restarts it, so several calls in one pass of the event loop end in a
// single Refresh.
void CFavouritesKeeper::ShownChanged() { refresh_.start(); }

// Empty means that no entry counts as shown: no working index, the import offer in the pane,
// nothing selected in the word list, or a position past the end. Refresh and Toggle both rely on
// this.
std::u16string CFavouritesKeeper::CurrentHeadword() const {
  CWordString* ws = app_->WordBase();
  if (!ws || !ws->has_working_index() || app_->OfferShown()) return {};
  if (!app_->m_pWordList || app_->m_pWordList->selectedItems().isEmpty()) return {};
  if (ws->m_nCurrent >= ws->GetWordCount()) return {};
  return ws->GetWrittenHeadwordAt(ws->m_nCurrent);
}

void CFavouritesKeeper::Refresh() {
  const std::u16string headword = CurrentHeadword();
  // Set before the action is updated below, because IsCommandEnabled gets back to this object
  // through CanAddToFavourites.
  has_current_ = !headword.empty();
  starred_ = list_ && has_current_ && list_->Contains(headword);
  if (pane_) {
    // Appended piece by piece: GCC 12 sees a false overlap in a chain of +.
    std::u16string text;
    if (starred_) text.append(kFavouriteStar).append(u" ").append(headword);
    pane_->setText(Q(text));
  }
  if (CMainFrame* frame = app_->MainFrame()) {
    if (QAction* a = frame->Action(ids::kAddToFavourites)) {
      a->setChecked(starred_);
      a->setEnabled(app_->IsCommandEnabled(ids::kAddToFavourites));
    }
  }
}

bool CFavouritesKeeper::Save() {
  if (!list_ || app_->ReadOnly()) return false;
  bool set_aside = false;
  const Status st = list_->Save(&set_aside);
  // Told apart from the result, so the user hears of the file set aside even when the write then
  // fails.
  if (set_aside)
    app_->Tell(Text(kFavouritesSetAside)
                   .arg(Q(list_->path()), Q(DamagedFavouritesPathIn(app_->DataFolder(), name_))));
  if (!st.ok()) {
    app_->Tell(Text(kFavouritesNotSaved).arg(Q(list_->path()), Q(st.message())));
    return false;
  }
  return true;
}

void CFavouritesKeeper::SaveNow() {
  if (list_ && list_->dirty()) Save();
}

void CFavouritesKeeper::Toggle() {
  // Worked out afresh instead of read from has_current_, which is out of date while a refresh is
  // pending.
  const std::u16string headword = CurrentHeadword();
  if (!list_ || headword.empty() || app_->ReadOnly()) return;
  const Favourites::Change change = list_->Toggle(headword, QDateTime::currentSecsSinceEpoch());
  if (change == Favourites::Change::kFull) {
    app_->Tell(Text(kFavouritesFull).arg(Q(name_)).arg(kMaxFavourites));
  } else if (change == Favourites::Change::kAdded || change == Favourites::Change::kRemoved) {
    Save();
  }
  Refresh();
}

QString CFavouritesKeeper::ExportTo(const QString& path) {
  CWordString* ws = app_->WordBase();
  if (!list_ || !ws || !ws->has_working_index()) return {};
  std::vector<std::pair<std::u16string, std::u16string>> cards;
  size_t missing = 0;
  for (const Favourite& f : list_->items()) {
    std::u16string text;
    bool exact = false;
    const uint64_t at = ws->FindWord(ws->MapCase(f.headword), &text, &exact);
    // A near match is not taken: the card would carry another word's text. With three favourites,
    // one of them deleted from the dictionary, two cards are written and the note adds that one
    // was left out.
    if (!exact || at >= ws->GetWordCount()) {
      ++missing;
      continue;
    }
    cards.emplace_back(f.headword, ws->GetEntryTextAt(at));
  }
  const Status st =
      WriteFlashcards(Env::Default(), QDir::toNativeSeparators(path).toStdString(), cards);
  if (!st.ok()) {
    app_->Tell(Text(kFavouritesExportFailed).arg(path, Q(st.message())));
    return tr("Nothing was exported.");
  }
  QString note = (cards.size() == 1 ? tr("1 card written to %1.") : tr("%1 cards written to %2."));
  // The path is filled in last, so a "%1" within a file name is not taken for a place marker.
  note = cards.size() == 1 ? note.arg(path) : note.arg(cards.size()).arg(path);
  if (missing == 1)
    note += QLatin1Char(' ') + tr("1 favourite without an entry left out.");
  else if (missing > 1)
    note += QLatin1Char(' ') + tr("%1 favourites without an entry left out.").arg(missing);
  return note;
}

QString CFavouritesKeeper::Export() {
  const QString suggested =
      QDir::homePath() + QLatin1Char('/') + Q(name_) + QStringLiteral(" favourites.tsv");
  const QString caption = Text(kFavouritesExportCaption);
  const QString path =
      chooser_ ? chooser_(caption, suggested)
               : QFileDialog::getSaveFileName(QApplication::activeModalWidget(), caption, suggested,
                                              Text(kFavouritesExportFilter));
  if (path.isEmpty()) return {};
  return ExportTo(path);
}

void CFavouritesKeeper::ShowList() {
  if (!list_) return;
  std::function<bool(const QString&)> remove;
  // In a read-only folder the callback stays empty, and the dialog gets no way to remove.
  if (!app_->ReadOnly()) {
    remove = [this](const QString& headword) {
      if (!list_->Remove(headword.toStdU16String())) return false;
      Save();
      // True says that the word left the list, even if Save could not write it.
      return true;
    };
  }
  QString chosen;
  {
    CFavouritesDialog dlg(
        list_->items(), remove, [this] { return Export(); }, app_->MainFrame());
    if (dlg.exec() == QDialog::Accepted) chosen = dlg.Chosen();
  }
  // The dialog may have removed the very word that is shown, so its star is worked out again.
  Refresh();
  if (!chosen.isEmpty() && app_->m_pInputView)
    app_->m_pInputView->LookupChosen(chosen.toStdU16String());
}

}  // namespace lexara
