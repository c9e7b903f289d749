/*
 * Asks for a name and, on OK, hands it to CreateDictionary with the host's environment, data
 * folder and configuration; Cancel creates nothing.
 */
#include "dicts/new_dictionary.h"

#include <QLineEdit>

#include "config/config_file.h"
#include "dicts/dialog_frame.h"
#include "dicts/dictionary_host.h"
#include "res/dict_ids.h"
#include "wordbase/dict_files.h"
#include "wordbase/word_string.h"

namespace lexara {

CNewDictionary::CNewDictionary(DictionaryHost* host, QWidget* parent)
    : QDialog(parent, kFixedDialogFlags), host_(host) {
  setObjectName(QString::number(ids::kNewDictionaryDialog));
  setWindowTitle(QString::fromUtf8(text::kNewDictionaryCaption));
  name_edit_ = BuildLineForm(this, text::kNewNameLabel, ids::kNewNameEdit, 163, 48);
}

void CNewDictionary::accept() {
  m_strName = name_edit_->text().toStdU16String();
  // Runs before the dialog ends, because CSelectDictionary refills its list from the configuration
  // once exec() returns.
  CreateDictionary(host_->WordBase()->env(), host_->DataFolder(), &host_->Config(), m_strName,
                   host_->WordBase()->prompts());
  QDialog::accept();
}

}  // namespace lexara
