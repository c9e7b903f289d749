// The format toolbar of the word editor: the font-name box (114) and the
// font-size box (113) in front of the formatting buttons. The main window
// keeps one, hidden; the word editor uses the boxes.
#pragma once

#include <QComboBox>
#include <QToolBar>

namespace lexara {

class CEditToolbar : public QToolBar {
  Q_OBJECT

 public:
  explicit CEditToolbar(QWidget* parent = nullptr);

  QComboBox* FontNameBox() const { return font_name_; }
  QComboBox* FontSizeBox() const { return font_size_; }

 private:
  QComboBox* font_name_;
  QComboBox* font_size_;
};

}  // namespace lexara
