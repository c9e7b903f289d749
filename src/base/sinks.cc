/*
 * Hands out one shared do-nothing object per interface, built on first call and never to be
 * deleted by callers.
 */
#include "base/progress.h"
#include "base/prompts.h"

namespace lexara {
namespace {

class SilentPromptsImpl final : public Prompts {
 public:
  void ShowMessage(const std::u16string&) override {}
};

}  // namespace

ProgressSink* NullProgress() {
  static ProgressSink sink;
  return &sink;
}

Prompts* SilentPrompts() {
  static SilentPromptsImpl prompts;
  return &prompts;
}

}  // namespace lexara
