/*
 * Edits the current dictionary's information text: the constructor copies it into the edit box and
 * accept() copies it back, while Cancel leaves the configuration untouched.
 */
#include "dicts/info_dialog.h"

#include <QLineEdit>

#include "config/config_file.h"
#include "dicts/dialog_frame.h"
#include "dicts/dictionary_host.h"
#include "res/dict_ids.h"

namespace lexara {

CInfo::CInfo(DictionaryHost* host, QWidget* parent)
    : QDialog(parent, kFixedDialogFlags), host_(host) {
  setObjectName(QString::number(ids::kInfoDialog));
  setWindowTitle(QString::fromUtf8(text::kInfoCaption));
  info_edit_ = BuildLineForm(this, text::kInfoLabel, ids::kInfoEdit, 163, 48);
  info_edit_->setText(QString::fromStdU16String(host_->Config().CurrentDict().m_strInfo));
}

void CInfo::accept() {
  // Changes the record in memory only; nothing is written to a file here.
  host_->Config().CurrentDict().m_strInfo = info_edit_->text().toStdU16String();
  QDialog::accept();
}

}  // namespace lexara
