// The keyboard-driver hook that the main window installs, switches off
// around the modal dictionary and word dialogs, and removes at the end. The
// default does nothing; a desktop integration may plug in its own.
#pragma once

#include <cstdint>

namespace lexara {

class HookLibrary {
 public:
  virtual ~HookLibrary() = default;
  // ordinal 2: install with the main window's id; 3: remove; 4: 0 off, 1 on.
  virtual void Call(int ordinal, int32_t argument) { (void)ordinal, (void)argument; }
};

}  // namespace lexara
