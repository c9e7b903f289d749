/*
 * Fills two edit boxes from the current dictionary's record when the dialog is built and writes
 * both back on OK. Cancel goes to the base class's reject, so it leaves the record as it was.
 * Until OK, typed text lives only in the boxes.
 */
#include "dicts/upcase_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "config/config_file.h"
#include "dicts/dialog_frame.h"
#include "dicts/dictionary_host.h"
#include "res/dict_ids.h"
#include "ui/font_map.h"

namespace lexara {

CUpCase::CUpCase(DictionaryHost* host, QWidget* parent)
    : QDialog(parent, kFixedDialogFlags), host_(host) {
  setObjectName(QString::number(ids::kUpCaseDialog));
  setWindowTitle(QString::fromUtf8(text::kUpCaseCaption));
  const CDictInfo& dict = host_->Config().CurrentDict();
  font_ = FontFromRecord(dict.m_lfInput);

  auto* up_label = new QLabel(QString::fromUtf8(text::kUpCaseLabel), this);
  up_edit_ = new QLineEdit(this);
  up_edit_->setObjectName(QString::number(ids::kUpCaseEdit));
  up_edit_->setFont(font_);
  up_edit_->setText(QString::fromStdU16String(dict.m_strUpCase));
  up_label->setBuddy(up_edit_);
  auto* lo_label = new QLabel(QString::fromUtf8(text::kLoCaseLabel), this);
  lo_edit_ = new QLineEdit(this);
  lo_edit_->setObjectName(QString::number(ids::kLoCaseEdit));
  lo_edit_->setFont(font_);
  lo_edit_->setText(QString::fromStdU16String(dict.m_strLoCase));
  lo_label->setBuddy(lo_edit_);
  QPushButton* ok = MakeButton(this, ids::kOk, text::kOkText, true);
  QPushButton* cancel = MakeButton(this, ids::kCancel, text::kCancelText);
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

  auto* grid = new QGridLayout(this);
  grid->addWidget(up_label, 0, 0);
  grid->addWidget(up_edit_, 1, 0);
  grid->addWidget(lo_label, 2, 0);
  grid->addWidget(lo_edit_, 3, 0);
  // Each button spans two of the four rows: OK stands beside the first label and box (rows 0 and
  // 1), Cancel beside the second pair (rows 2 and 3).
  grid->addWidget(ok, 0, 1, 2, 1, Qt::AlignTop);
  grid->addWidget(cancel, 2, 1, 2, 1, Qt::AlignTop);
  grid->setColumnStretch(0, 1);
  FixDialogSize(this, 275, 78);
  up_edit_->setFocus();
}

void CUpCase::accept() {
  // Looked up again, so the strings go to the record that is current when OK is pressed.
  CDictInfo& dict = host_->Config().CurrentDict();
  dict.m_strUpCase = up_edit_->text().toStdU16String();
  dict.m_strLoCase = lo_edit_->text().toStdU16String();
  // Comes last, so that handlers of the accepted signal find both new strings in the record.
  QDialog::accept();
}

}  // namespace lexara
