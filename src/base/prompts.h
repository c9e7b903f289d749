// The messages the core shows the user. The window shows them in message
// boxes, the command-line tool writes them to standard error, tests record
// them.
#pragma once

#include <string>

namespace lexara {

class Prompts {
 public:
  virtual ~Prompts() = default;
  // A message box with an OK button.
  virtual void ShowMessage(const std::u16string& text) = 0;
};

// Prompts that show nothing.
Prompts* SilentPrompts();

}  // namespace lexara
