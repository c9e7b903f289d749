// lexara-cli: the command-line front end of the core.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/progress.h"
#include "base/prompts.h"
#include "base/text.h"
#include "config/config_file.h"
#include "config/settings.h"
#include "wordbase/word_string.h"

namespace lexara::cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;  // another instance runs, or the command said no
inline constexpr int kExitError = 2;    // bad usage, unknown dictionary, unreadable files
// The change was made and kept where the next open takes it from, but the
// dictionary could not be rewritten (a full disk, say).
inline constexpr int kExitKept = 3;

// Draws progress as a bar on standard error when that is a terminal.
class TerminalProgress : public ProgressSink {
 public:
  TerminalProgress();
  void Begin() override;
  void SetRange(int lower, int upper) override;
  void SetStep(int step) override { step_ = step; }
  void SetStatusText(const std::u16string& text) override;
  void StepIt() override;
  void End() override;

 private:
  void Draw();
  bool enabled_;
  int lower_ = 0, upper_ = 100, step_ = 10, pos_ = 0;
  std::string text_;
};

// Writes the core's messages to standard error.
class StderrPrompts : public Prompts {
 public:
  void ShowMessage(const std::u16string& text) override;
};

// Everything a command works on: the data folder, the configuration state
// and the word base object.
struct Session {
  std::string folder;
  AppConfig config;
  TerminalProgress progress;
  StderrPrompts prompts;
  std::unique_ptr<CWordString> ws;

  // Opens the current dictionary as start-up does; prints the reason and
  // returns false when it cannot be opened.
  bool OpenDictionary();
  // For the commands that only read: opens it in place when its files allow
  // (nothing is written and the cost does not grow with its size), else as
  // OpenDictionary does, in memory.
  bool OpenForReading();
  // Runs a read; should it have met a damaged offset index in place, opens
  // the dictionary fully (in memory) and runs it again.
  template <class Read>
  auto Reading(Read read) -> decltype(read()) {
    auto result = read();
    if (ws->opened_in_place() && ws->index_mismatch()) {
      ws->SetReadOnly(true);
      if (OpenDictionary()) result = read();
    }
    return result;
  }
};

// "Lexara.json" of folder; a damaged file gives the defaults, and its
// first reading in a run says so on standard error.
Settings ReadSettingsOrWarn(const std::string& folder);
// That warning, for a damage found elsewhere; said once a run.
void WarnSettingsDamage(const Status& damage);

struct Args {
  std::vector<std::string> positional;
  // Option values by name ("--from" -> "3"); flags map to "".
  std::vector<std::pair<std::string, std::string>> options;

  bool Has(const std::string& name) const;
  std::string Get(const std::string& name, const std::string& fallback) const;
};

// Saves the changes of the command (done: what it did, "added"). Should the
// save fail, the changes are either kept for the next open, made durable
// there (kExitKept), or taken back (kExitError); the message says which.
int SaveOrKeep(Session& s, const char* done);

int RunLookup(Session& s, const Args& a);
int RunList(Session& s, const Args& a);
int RunCount(Session& s, const Args& a);
int RunReindex(Session& s, const Args& a);
int RunRender(Session& s, const Args& a);
int RunConfig(Session& s, const Args& a);
int RunAdd(Session& s, const Args& a);
int RunEdit(Session& s, const Args& a);
int RunDelete(Session& s, const Args& a);
// add, edit and delete lines from standard input, saved once at the end.
int RunBatch(Session& s, const Args& a);
int RunUpdate(Session& s, const Args& a);
int RunNew(Session& s, const Args& a);
int RunUse(Session& s, const Args& a);
int RunClean(Session& s, const Args& a);
int RunDrop(Session& s, const Args& a);
int RunImport(Session& s, const Args& a);
int RunExport(Session& s, const Args& a);
int RunReverse(Session& s, const Args& a);

// Prints to standard output as UTF-8.
void PrintLine(const std::u16string& text);
void PrintLine(const std::string& utf8);

// ParseU64 (base/text.h) with an optional leading '-', within int's range.
bool ParseInt(const std::string& s, int* v);

}  // namespace lexara::cli
