// Information: edits the information text of the current dictionary.
#pragma once

#include <QDialog>

class QLineEdit;

namespace lexara {

class DictionaryHost;

class CInfo : public QDialog {
  Q_OBJECT

 public:
  explicit CInfo(DictionaryHost* host, QWidget* parent = nullptr);

  QLineEdit* InfoEdit() const { return info_edit_; }

 protected:
  // Stores the text as typed (no trimming, no check).
  void accept() override;

 private:
  DictionaryHost* host_;
  QLineEdit* info_edit_;
};

}  // namespace lexara
