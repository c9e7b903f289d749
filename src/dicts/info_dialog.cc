#include "dicts/info_dialog.h"

#include <QLineEdit>

#include "app/app.h"
#include "dicts/dialog_frame.h"
#include "res/dict_ids.h"

namespace lexara {

CInfo::CInfo(CCorvaneApp* app, QWidget* parent) : QDialog(parent, kFixedDialogFlags), app_(app) {
  setObjectName(QString::number(ids::kInfoDialog));
  setWindowTitle(QString::fromUtf8(text::kInfoCaption));
  info_edit_ = BuildLineForm(this, text::kInfoLabel, ids::kInfoEdit, 163, 48);
  info_edit_->setText(QString::fromStdU16String(app_->m_config.CurrentDict().m_strInfo));
}

void CInfo::accept() {
  app_->m_config.CurrentDict().m_strInfo = info_edit_->text().toStdU16String();
  QDialog::accept();
}

}  // namespace lexara
