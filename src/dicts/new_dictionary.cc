#include "dicts/new_dictionary.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/app.h"
#include "dicts/dialog_frame.h"
#include "res/dict_ids.h"
#include "wordbase/dict_files.h"

namespace lexara {

CNewDictionary::CNewDictionary(CCorvaneApp* app, QWidget* parent)
    : QDialog(parent, kFixedDialogFlags), app_(app) {
  setObjectName(QString::number(ids::kNewDictionaryDialog));
  setWindowTitle(QString::fromUtf8(text::kNewDictionaryCaption));
  auto* label = new QLabel(QString::fromUtf8(text::kNewNameLabel), this);
  name_edit_ = new QLineEdit(this);
  name_edit_->setObjectName(QString::number(ids::kNewNameEdit));
  label->setBuddy(name_edit_);
  QPushButton* ok = MakeButton(this, ids::kOk, text::kOkText, true);
  QPushButton* cancel = MakeButton(this, ids::kCancel, text::kCancelText);
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

  auto* grid = new QGridLayout(this);
  grid->addWidget(label, 0, 0);
  grid->addWidget(name_edit_, 1, 0);
  grid->addWidget(ok, 0, 1);
  grid->addWidget(cancel, 1, 1);
  grid->setColumnStretch(0, 1);
  FixDialogSize(this, 163, 48);
  name_edit_->setFocus();
}

void CNewDictionary::accept() {
  m_strName = name_edit_->text().toStdU16String();
  CreateDictionary(app_->m_ws->env(), app_->m_strFolder, &app_->m_config, m_strName,
                   app_->m_ws->prompts());
  QDialog::accept();
}

}  // namespace lexara
