// The favourites of the current dictionary on the window's side: the list
// read when a dictionary opens and written after every change, the star of
// the word shown in the status bar and on View, Add to Favourites, and the
// View, Favourites dialog with its export.
#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "wordbase/favourites.h"

namespace lexara {

class CCorvaneApp;

// What the status bar's star pane shows before the headword of a favourite.
inline constexpr char16_t kFavouriteStar[] = u"\u2605";
inline constexpr char kFavouritesFull[] =
    "The favourites of \"%1\" hold %2 words already; delete some before adding more.";
inline constexpr char kFavouritesSetAside[] =
    "The favourites file %1 could not be read; it is kept as %2, and a new list has been begun.";
inline constexpr char kFavouritesNotSaved[] = "The favourites cannot be written to %1:\n%2";
inline constexpr char kFavouritesExportCaption[] = "Export Favourites";
inline constexpr char kFavouritesExportFilter[] = "Tab-separated flashcards (*.tsv *.txt)";
inline constexpr char kFavouritesExportFailed[] = "Can't write \"%1\":\n%2";

class CFavouritesKeeper : public QObject {
  Q_OBJECT

 public:
  explicit CFavouritesKeeper(CCorvaneApp* app);
  ~CFavouritesKeeper() override;

  // Adds the star pane to the status bar.
  void AttachStatusBar();
  // A dictionary has been opened: its list is read (the one before it was
  // written at its last change).
  void DictionaryOpened();
  // The entry shown changed: the star follows once the panes have settled.
  void ShownChanged();
  // The headword of the entry shown, as the entry writes it (empty when no
  // entry is shown).
  std::u16string CurrentHeadword() const;
  // Whether an entry is shown, and whether its word has a star (as of the
  // last refresh, which follows every entry shown).
  bool HasCurrent() const { return has_current_; }
  bool Starred() const { return starred_; }
  // Ctrl+D: stars the word shown, or takes its star away.
  void Toggle();
  // View, Favourites.
  void ShowList();
  // Writes the list when a write is still due (at exit).
  void SaveNow();

  Favourites* List() { return list_.get(); }
  QLabel* StarPane() const { return pane_; }
  // The export's file dialog: given the caption and a suggested path, the
  // chosen path (empty: cancelled). A test answers it itself.
  using FileChooser = std::function<QString(const QString& caption, const QString& suggested)>;
  void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
  // Writes every favourite that has an entry as a flashcard to path; the
  // line the dialog shows.
  QString ExportTo(const QString& path);

 private:
  void Refresh();
  bool Save();
  QString Export();

  CCorvaneApp* app_;
  std::unique_ptr<Favourites> list_;
  std::u16string name_;  // the dictionary list_ belongs to
  QPointer<QLabel> pane_;
  QTimer refresh_;
  bool has_current_ = false;
  bool starred_ = false;
  FileChooser chooser_;
};

}  // namespace lexara
