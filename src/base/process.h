// Running a helper program: no shell, the arguments as they are, an
// environment of the caller's choosing, a time limit, and its output read
// as it comes. The platform part of converting a dictionary through an
// outside converter (formats/converter.h).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace lexara {

// The executable file `name` in the folders of path (a PATH value, ':'
// apart); "" when none holds one. A name with a '/' is taken as it is when
// it is executable.
std::string FindProgram(std::string_view name, std::string_view path);

struct ProcessRun {
  // The program (an absolute path, as FindProgram gives it) and its
  // arguments; argv[0] is what the program is told its name is.
  std::string program;
  std::vector<std::string> argv;
  // The whole environment of the program ("NAME=value"); nothing of the
  // caller's is passed on besides.
  std::vector<std::string> environment;
  // The folder it runs in; "" for the caller's.
  std::string folder;
  std::chrono::milliseconds time_limit{std::chrono::minutes(10)};
  // Called with each piece of its standard output and standard error, as
  // they are read (on the calling thread).
  std::function<void(std::string_view)> on_output;
  std::function<void(std::string_view)> on_error;
};

struct ProcessOutcome {
  int exit_status = -1;    // when it exited
  int signal = 0;          // the signal that ended it, 0 when it exited
  bool timed_out = false;  // killed at the time limit
  bool ok() const { return !timed_out && signal == 0 && exit_status == 0; }
};

// Runs the program in a process group of its own, standard input from
// /dev/null, and waits for it: both output pipes are read as they fill
// (neither can block it). At the time limit the whole group is killed;
// once the program has exited, whatever it left running in its group is
// killed too. Not ok only when it could not be started.
Status RunProcess(const ProcessRun& run, ProcessOutcome* outcome);

}  // namespace lexara
