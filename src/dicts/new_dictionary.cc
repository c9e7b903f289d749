#include "dicts/new_dictionary.h"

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
  name_edit_ = BuildLineForm(this, text::kNewNameLabel, ids::kNewNameEdit, 163, 48);
}

void CNewDictionary::accept() {
  m_strName = name_edit_->text().toStdU16String();
  CreateDictionary(app_->m_ws->env(), app_->m_strFolder, &app_->m_config, m_strName,
                   app_->m_ws->prompts());
  QDialog::accept();
}

}  // namespace lexara
