// What a process killed while it wrote leaves in the data folder, and how
// the next writer clears it.
#pragma once

#include <string>

#include "base/env.h"
#include "config/config_file.h"

namespace lexara {

// Run by a program that holds the folder for writing, before it writes
// (nothing else can be writing then):
// - "TEMP.DIC" goes: a save or clean that was stopped before its rename
//   left it, and the entry file it was to replace is still there.
// - The scratch files of an import (NAME.DIC.import, NAME.DAT.import) are
//   put in place when cfg holds the record NAME and NAME.DIC is missing:
//   the import was stopped between writing its record and renaming its
//   files, which were complete and synced before the record was written.
//   NAME.DAT.import is put in place beside a NAME.DIC that has no NAME.DAT
//   (the next open checks it against the entry file as any other). Every
//   other scratch file of an import goes.
// Failures are left for the next writer: nothing here stops a command.
void ClearKilledWrites(Env* env, const std::string& folder, const AppConfig& cfg);

}  // namespace lexara
