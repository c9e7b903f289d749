// New Dictionary: asks for a name and creates the dictionary record and its
// entry file with the two sentinel lines.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;

namespace lexara {

class DictionaryHost;

class CNewDictionary : public QDialog {
  Q_OBJECT

 public:
  explicit CNewDictionary(DictionaryHost* host, QWidget* parent = nullptr);

  QLineEdit* NameEdit() const { return name_edit_; }

  // The name as read from edit 1032 on OK.
  std::u16string m_strName;

 protected:
  // Creates the dictionary, then ends with OK whether it was created or not
  // (the refusals have shown their message).
  void accept() override;

 private:
  DictionaryHost* host_;
  QLineEdit* name_edit_;
};

}  // namespace lexara
