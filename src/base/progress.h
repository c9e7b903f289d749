// What the long word base operations report while they run. The window
// shows it as the progress dialog, the command-line tool as a bar on
// standard error, tests record the calls.
#pragma once

#include <string>

namespace lexara {

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;

  // An operation begins: the dialog is created (and its owner disabled).
  virtual void Begin() {}
  virtual void SetRange(int lower, int upper) { (void)lower, (void)upper; }
  virtual void SetStep(int step) { (void)step; }
  virtual void SetStatusText(const std::u16string& text) { (void)text; }
  // Advances by one step; a sink may let pending events through here.
  virtual void StepIt() {}
  // The operation ended: the dialog is destroyed (and its owner enabled).
  virtual void End() {}
};

// The sink that shows nothing.
ProgressSink* NullProgress();

// Begin() on construction and End() on destruction, so every return path of
// an operation closes its progress display.
class ProgressScope {
 public:
  explicit ProgressScope(ProgressSink* sink) : sink_(sink) { sink_->Begin(); }
  ~ProgressScope() { sink_->End(); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  ProgressSink* operator->() const { return sink_; }

 private:
  ProgressSink* sink_;
};

}  // namespace lexara
