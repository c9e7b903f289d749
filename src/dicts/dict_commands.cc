// File, Open: the Select Dictionary dialog, after the question about
// unsaved changes.
#include "app/app.h"
#include "dicts/select_dictionary.h"
#include "res/ids.h"
#include "ui/input_pane.h"
#include "ui/main_frame.h"

namespace lexara {

void CCorvaneApp::OnFileOpen() {
  if (m_ws->m_bModified) {
    const QMessageBox::StandardButton answer =
        Ask(QString::fromUtf8(text::kSaveQuestion),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question);
    if (answer == QMessageBox::Yes) {
      m_ws->SaveChanges();
    } else if (answer == QMessageBox::No) {
      m_ws->DiscardChanges(true);
      RelayoutInput();
    } else {
      return;  // Cancel: nothing changes
    }
  }
  hook()->Call(ids::kHookSwitch, 0);
  {
    // The dialog switches the dictionary itself; its result is not needed.
    CSelectDictionary dlg(this, m_pMainFrame);
    dlg.exec();
  }
  hook()->Call(ids::kHookSwitch, 1);
  UpdateStatusPane();
  if (m_pInputView) m_pInputView->SetMainText(u"");
  ShowEntry(u"");
}

}  // namespace lexara
