// Shared fixtures of the core tests: a scratch data folder with word base
// files written from plain lines.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/progress.h"
#include "base/prompts.h"
#include "config/config_file.h"

namespace lexara::test {

// A fresh folder under the system temporary folder, removed on destruction.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // With a trailing '/'.
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// The bytes of UTF-16LE lines, each followed by `ending` ("\r\n" or "\n").
std::string Utf16Lines(const std::vector<std::u16string>& lines, const std::u16string& ending);
std::string Utf16Bytes(const std::u16string& s);

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
std::vector<uint64_t> ReadOffsets(const std::string& path);

// A configuration with one record of the given name and the default case
// strings.
AppConfig OneDictConfig(const std::u16string& name);

// Records every call of the progress interface as a line of text.
class RecordingProgress : public ProgressSink {
 public:
  void Begin() override { calls.push_back("Begin"); }
  void SetRange(int lo, int hi) override {
    calls.push_back("SetRange " + std::to_string(lo) + " " + std::to_string(hi));
  }
  void SetStep(int step) override { calls.push_back("SetStep " + std::to_string(step)); }
  void SetStatusText(const std::u16string& text) override;
  void StepIt() override { ++steps; }
  void End() override { calls.push_back("End"); }

  std::vector<std::string> calls;
  int steps = 0;
};

class RecordingPrompts : public Prompts {
 public:
  void ShowMessage(const std::u16string& text) override { messages.push_back(text); }
  std::vector<std::u16string> messages;
};

}  // namespace lexara::test
