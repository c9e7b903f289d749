/*
 * Builds the two format boxes, filled but with nothing selected, and adds them to the toolbar,
 * name before size.
 */
#include "ui/edit_toolbar.h"

#include "res/ids.h"
#include "ui/font_map.h"

namespace lexara {

CEditToolbar::CEditToolbar(QWidget* parent) : QToolBar(parent) {
  setObjectName(QStringLiteral("format"));
  font_name_ = new QComboBox(this);
  // The object name is the id in decimal, "114", so findChild can locate the box by number.
  font_name_->setObjectName(QString::number(ids::kFontNameBox));
  font_name_->setAccessibleName(tr("Font name"));
  font_name_->setEditable(true);
  font_name_->setFixedWidth(150);
  font_name_->setMaxVisibleItems(12);
  font_name_->addItems(PlainFontFamilies());
  // Filling an empty combo box selects its first item; -1 undoes that.
  font_name_->setCurrentIndex(-1);
  font_size_ = new QComboBox(this);
  font_size_->setObjectName(QString::number(ids::kFontSizeBox));
  font_size_->setAccessibleName(tr("Font size"));
  font_size_->setEditable(false);
  font_size_->setFixedWidth(50);
  // HTML font sizes run from 1 to 7.
  for (int i = 1; i <= 7; ++i) font_size_->addItem(QString::number(i));
  font_size_->setCurrentIndex(-1);
  addWidget(font_name_);
  addWidget(font_size_);
}

}  // namespace lexara
