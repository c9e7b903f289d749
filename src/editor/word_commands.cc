// Add New Word and Edit Current Word: the word editor dialog, with the hook
// library switched off while it is open.
#include <QLineEdit>

#include "app/app.h"
#include "editor/add_edit_dialog.h"
#include "editor/editor_ids.h"
#include "res/ids.h"
#include "ui/main_frame.h"

namespace lexara {

namespace {

void RunWordEditor(CCorvaneApp* app, const char* mode) {
  app->hook()->Call(ids::kHookSwitch, 0);
  {
    CDialogAddEditWord dlg(app, app->m_pMainFrame, QString::fromUtf8(mode));
    if (dlg.exec() == QDialog::Accepted) {
      // The store set m_bModified; the list, the current entry and the
      // panes follow the new word base.
      app->m_ws->GetListCount();
      app->m_ws->m_nCurrent = dlg.GetSavedIndex();
      if (app->RefreshDictionary()) {
        app->RelayoutInput();
        if (app->m_pMainEdit) app->m_pMainEdit->setText(QString());
      }
    }
  }
  app->hook()->Call(ids::kHookSwitch, 1);
}

}  // namespace

void CCorvaneApp::OnAddNewWord() { RunWordEditor(this, editor_text::kModeAdd); }

void CCorvaneApp::OnEditCurrentWord() {
  if (!CanEditCurrentWord()) return;
  RunWordEditor(this, editor_text::kModeEdit);
}

}  // namespace lexara
