/*
 * Shows the favourites as rows of headword and time added, and lets the user pick one to look up,
 * delete one or export. Deleting and exporting are done by the two callbacks given to the
 * constructor; the dialog itself only keeps its rows and button states in step. Buttons, item
 * activation and the Delete key all end in Choose or RemoveSelected, which act on the list's
 * current item.
 */
#include "ui/favourites_dialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lexara {

CFavouritesDialog::CFavouritesDialog(const std::vector<Favourite>& items,
                                     std::function<bool(const QString&)> remove,
                                     std::function<QString()> exporter, QWidget* parent)
    : QDialog(parent), remove_(std::move(remove)), exporter_(std::move(exporter)) {
  setWindowTitle(QString::fromUtf8(kFavouritesCaption));
  setObjectName(QStringLiteral("favourites"));
  auto* layout = new QVBoxLayout(this);
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("favouriteWords"));
  list_->setAccessibleName(tr("Favourites"));
  list_->setHeaderLabels({tr("Headword"), tr("Added")});
  list_->setRootIsDecorated(false);
  for (const Favourite& f : items) {
    list_->addTopLevelItem(new QTreeWidgetItem(
        {QString::fromStdU16String(f.headword),
         QDateTime::fromSecsSinceEpoch(f.time).toString(QStringLiteral("yyyy-MM-dd hh:mm"))}));
  }
  // Both handlers need a current item, so the first row is made current at the start.
  if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
  list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  list_->installEventFilter(this);
  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("favouritesNote"));
  // Whatever text the exporter returns is shown literally, even if it contains markup characters.
  note_->setTextFormat(Qt::PlainText);
  note_->setWordWrap(true);
  note_->setText(items.empty() ? tr("No favourites yet: Ctrl+D stars the word shown.") : QString());
  auto* buttons = new QDialogButtonBox(this);
  look_up_ = buttons->addButton(tr("&Look Up"), QDialogButtonBox::AcceptRole);
  delete_ = buttons->addButton(tr("&Delete"), QDialogButtonBox::ActionRole);
  export_ = buttons->addButton(tr("&Export..."), QDialogButtonBox::ActionRole);
  buttons->addButton(QDialogButtonBox::Close);
  layout->addWidget(list_, 1);
  layout->addWidget(note_);
  layout->addWidget(buttons);
  resize(380, 400);

  connect(look_up_, &QPushButton::clicked, this, [this] { Choose(); });
  connect(delete_, &QPushButton::clicked, this, [this] { RemoveSelected(); });
  connect(export_, &QPushButton::clicked, this, [this] {
    if (exporter_) note_->setText(exporter_());
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QTreeWidget::itemActivated, this, [this] { Choose(); });
  UpdateButtons();
}

void CFavouritesDialog::UpdateButtons() {
  const bool any = list_->topLevelItemCount() > 0;
  look_up_->setEnabled(any);
  // An empty callback counts as false, so its button stays disabled even when there are rows.
  delete_->setEnabled(any && remove_);
  export_->setEnabled(any && exporter_);
}

void CFavouritesDialog::Choose() {
  QTreeWidgetItem* item = list_->currentItem();
  if (!item) return;
  // Column 0 is the headword; it is stored before accept() so that it is already set when the
  // dialog reports its result.
  chosen_ = item->text(0);
  accept();
}

void CFavouritesDialog::RemoveSelected() {
  QTreeWidgetItem* item = list_->currentItem();
  if (!item || !remove_) return;
  // The row goes only once the callback returns true; on false the list stays as it was.
  if (!remove_(item->text(0))) return;
  // Deleting the item also takes it out of the tree, so after the last row UpdateButtons counts 0
  // and disables all three buttons.
  delete item;
  UpdateButtons();
}

bool CFavouritesDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    RemoveSelected();
    // The key is consumed even when nothing was removed, so the list never handles it.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace lexara
