// The favourites of the current dictionary, newest first: choosing one
// (double click, Enter, "Look Up") ends the dialog with OK and Chosen() set;
// Delete (the key or the button) takes the selected one off the list at
// once; "Export..." writes them all as flashcards.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

#include "wordbase/favourites.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace lexara {

inline constexpr char kFavouritesCaption[] = "Favourites";

class CFavouritesDialog : public QDialog {
  Q_OBJECT

 public:
  // remove(headword): takes the star away (true when it did); null when the
  // list cannot be changed (a folder that cannot be written). exporter()
  // writes the file and gives the line to show under the list.
  CFavouritesDialog(const std::vector<Favourite>& items, std::function<bool(const QString&)> remove,
                    std::function<QString()> exporter, QWidget* parent);

  QString Chosen() const { return chosen_; }
  QTreeWidget* List() const { return list_; }
  QPushButton* LookUpButton() const { return look_up_; }
  QPushButton* DeleteButton() const { return delete_; }
  QPushButton* ExportButton() const { return export_; }
  QLabel* Note() const { return note_; }
  // Takes the selected favourite off the list.
  void RemoveSelected();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Choose();
  void UpdateButtons();

  std::function<bool(const QString&)> remove_;
  std::function<QString()> exporter_;
  QTreeWidget* list_ = nullptr;
  QPushButton* look_up_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* export_ = nullptr;
  QLabel* note_ = nullptr;
  QString chosen_;
};

}  // namespace lexara
