// Add New Word and Edit Current Word: the word editor dialog.
#include "app/app.h"

namespace lexara {

// The word editor dialog is not part of the program yet; the commands do
// nothing until it is.
void CCorvaneApp::OnAddNewWord() {}
void CCorvaneApp::OnEditCurrentWord() {}

}  // namespace lexara
