// File, Open: the Select Dictionary dialog.
#include "app/app.h"

namespace lexara {

// The Select Dictionary dialog is not part of the program yet; the command
// does nothing until it is.
void CCorvaneApp::OnFileOpen() {}

}  // namespace lexara
