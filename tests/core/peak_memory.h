// The peak memory of work done in a process of its own: a function run in
// a forked child, or a program. The peak is the child's (wait4), which
// includes what this process held when it forked (not its earlier peak):
// free large buffers before measuring.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace lexara::test {

struct ChildRun {
  int status = -1;    // the exit status; -1 when it did not exit
  long peak_kib = 0;  // the largest resident size it had
};

inline ChildRun Reap(pid_t pid) {
  ChildRun run;
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peak_kib = usage.ru_maxrss;
  return run;
}

// fn in a child: status 0 when it returned true, 1 when false.
inline ChildRun RunInChild(const std::function<bool()>& fn) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(fn() ? 0 : 1);
  return Reap(pid);
}

// argv[0] with its arguments, standard output and error to the two files.
inline ChildRun RunProgram(const std::vector<std::string>& argv, const std::string& out,
                           const std::string& err) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || o < 0 || e < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return Reap(pid);
}

}  // namespace lexara::test
