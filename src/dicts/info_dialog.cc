#include "dicts/info_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/app.h"
#include "dicts/dialog_frame.h"
#include "res/dict_ids.h"

namespace lexara {

CInfo::CInfo(CCorvaneApp* app, QWidget* parent) : QDialog(parent, kFixedDialogFlags), app_(app) {
  setObjectName(QString::number(ids::kInfoDialog));
  setWindowTitle(QString::fromUtf8(text::kInfoCaption));
  auto* label = new QLabel(QString::fromUtf8(text::kInfoLabel), this);
  info_edit_ = new QLineEdit(this);
  info_edit_->setObjectName(QString::number(ids::kInfoEdit));
  info_edit_->setText(QString::fromStdU16String(app_->m_config.CurrentDict().m_strInfo));
  label->setBuddy(info_edit_);
  QPushButton* ok = MakeButton(this, ids::kOk, text::kOkText, true);
  QPushButton* cancel = MakeButton(this, ids::kCancel, text::kCancelText);
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

  auto* grid = new QGridLayout(this);
  grid->addWidget(label, 0, 0);
  grid->addWidget(info_edit_, 1, 0);
  grid->addWidget(ok, 0, 1);
  grid->addWidget(cancel, 1, 1);
  grid->setColumnStretch(0, 1);
  FixDialogSize(this, 163, 48);
  info_edit_->setFocus();
}

void CInfo::accept() {
  app_->m_config.CurrentDict().m_strInfo = info_edit_->text().toStdU16String();
  QDialog::accept();
}

}  // namespace lexara
