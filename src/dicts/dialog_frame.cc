/*
 * Builds the common parts of the small dialogs. BuildLineForm gives its widgets the dialog as
 * parent, so Qt deletes them with it, and fixes the size only once the layout is filled, because
 * FixDialogSize reads the layout's minimum.
 */
#include "dicts/dialog_frame.h"

#include <QGridLayout>
#include <QLabel>
#include <QLayout>

#include "res/dict_ids.h"

namespace lexara {

void FixDialogSize(QDialog* dialog, int du_x, int du_y) {
  QSize size = DialogUnitsToPixels(dialog, du_x, du_y);
  // Width and height grow separately: 200x60 against a minimum of 180x75 gives 200x75.
  if (dialog->layout()) size = size.expandedTo(dialog->layout()->minimumSize());
  dialog->setFixedSize(size);
}

QPushButton* MakeButton(QWidget* parent, int id, const char* text, bool is_default) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::number(id));
  b->setDefault(is_default);
  return b;
}

QLineEdit* BuildLineForm(QDialog* dialog, const char* label_text, int edit_id, int du_x, int du_y) {
  auto* label = new QLabel(QString::fromUtf8(label_text), dialog);
  auto* edit = new QLineEdit(dialog);
  edit->setObjectName(QString::number(edit_id));
  label->setBuddy(edit);
  QPushButton* ok = MakeButton(dialog, ids::kOk, text::kOkText, true);
  QPushButton* cancel = MakeButton(dialog, ids::kCancel, text::kCancelText);
  // accept() is virtual, so OK runs the override of a derived dialog, such as the one in CInfo
  // that stores the text.
  QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->accept(); });
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  auto* grid = new QGridLayout(dialog);
  grid->addWidget(label, 0, 0);
  grid->addWidget(edit, 1, 0);
  grid->addWidget(ok, 0, 1);
  grid->addWidget(cancel, 1, 1);
  grid->setColumnStretch(0, 1);
  FixDialogSize(dialog, du_x, du_y);
  edit->setFocus();
  return edit;
}

}  // namespace lexara
