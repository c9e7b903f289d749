// UpCase/LoCase: edits the two case strings of the current dictionary, shown
// in the dictionary's input font so that its letters can be read.
#pragma once

#include <QDialog>
#include <QFont>

class QLineEdit;

namespace lexara {

class DictionaryHost;

class CUpCase : public QDialog {
  Q_OBJECT

 public:
  explicit CUpCase(DictionaryHost* host, QWidget* parent = nullptr);

  QLineEdit* UpCaseEdit() const { return up_edit_; }
  QLineEdit* LoCaseEdit() const { return lo_edit_; }

 protected:
  // Stores both strings as typed; unequal lengths are kept too.
  void accept() override;

 private:
  DictionaryHost* host_;
  QFont font_;  // the input font of the record, for both edits
  QLineEdit* up_edit_;
  QLineEdit* lo_edit_;
};

}  // namespace lexara
