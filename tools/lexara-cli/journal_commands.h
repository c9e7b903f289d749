// lexara-cli journal and restore: the entries earlier saves dropped, and
// bringing one back.
#pragma once

#include "cli.h"

namespace lexara::cli {

// Prints the journal of the current dictionary, newest first, one JSON
// object a line; reads nothing else and writes nothing.
int RunJournal(Session& s, const Args& a);
// Brings record N of that listing back into the dictionary and saves.
int RunRestore(Session& s, const Args& a);

}  // namespace lexara::cli
