// Update from file: the user pastes the text of an entry file into a large
// edit box; OK adds every line whose headword is new, reports the counts
// and saves. The dialog reads no file itself.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;

namespace lexara {

class DictionaryHost;

class CDialogUpdateFromFile : public QDialog {
  Q_OBJECT

 public:
  explicit CDialogUpdateFromFile(DictionaryHost* host, QWidget* parent = nullptr);

  QPlainTextEdit* TextEdit() const { return edit_; }
  // The lines of the edit box as it breaks them, each without its break; an
  // empty box is one empty line.
  std::vector<std::u16string> Lines() const;

 protected:
  // The update, the counts message and the save; then the dialog ends with
  // OK.
  void accept() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayoutControls();

  DictionaryHost* host_;
  QPlainTextEdit* edit_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace lexara
