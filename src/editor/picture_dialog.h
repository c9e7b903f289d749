// Insert Image's question: the picture's address, typed, or a local picture
// chosen with the file chooser beside the box. The chooser offers only the
// files the entry display may show by name (LocalImageFilter).
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLineEdit;
class QPushButton;

namespace lexara {

class CPictureDialog : public QDialog {
  Q_OBJECT

 public:
  // Runs a file chooser: the file chosen, or empty when none was.
  using Chooser = std::function<QString(QWidget* parent, const QString& caption,
                                        const QString& folder, const QString& filter)>;

  explicit CPictureDialog(QWidget* parent);

  QString textValue() const;
  void setTextValue(const QString& text);
  QLineEdit* AddressBox() const { return address_; }
  QPushButton* BrowseButton() const { return browse_; }

  // The desktop's open-file dialog unless another is set.
  void SetChooser(Chooser chooser) { chooser_ = std::move(chooser); }
  // Runs the chooser in the folder of the path typed; a chosen file
  // replaces the box's text.
  void Browse();

 private:
  QLineEdit* address_ = nullptr;
  QPushButton* browse_ = nullptr;
  Chooser chooser_;
};

}  // namespace lexara
