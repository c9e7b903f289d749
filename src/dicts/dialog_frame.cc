#include "dicts/dialog_frame.h"

#include <QFontMetrics>
#include <QLayout>

namespace lexara {

QSize DialogUnitsToPixels(const QWidget* dialog, int du_x, int du_y) {
  const QFontMetrics fm(dialog->font());
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const int avg = (fm.horizontalAdvance(letters) / 26 + 1) / 2;
  return QSize(du_x * avg / 4, du_y * fm.height() / 8);
}

void FixDialogSize(QDialog* dialog, int du_x, int du_y) {
  QSize size = DialogUnitsToPixels(dialog, du_x, du_y);
  if (dialog->layout()) size = size.expandedTo(dialog->layout()->minimumSize());
  dialog->setFixedSize(size);
}

QPushButton* MakeButton(QWidget* parent, int id, const char* text, bool is_default) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::number(id));
  b->setDefault(is_default);
  return b;
}

}  // namespace lexara
