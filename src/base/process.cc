#include "base/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lexara {

std::string FindProgram(std::string_view name, std::string_view path) {
  const auto runnable = [](const std::string& p) {
    struct stat st {};
    // Folders usually pass the X_OK test too, so a regular file is asked for first.
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
  };
  if (name.empty()) return "";
  if (name.find('/') != std::string_view::npos)
    return runnable(std::string(name)) ? std::string(name) : "";
  // For "/bin:/usr/bin" (13 characters) start goes 0, 5, 14, and 14 ends the loop. The first
  // folder with a match wins.
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find(':', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view folder = path.substr(start, end - start);
    start = end + 1;
    if (folder.empty() || folder[0] != '/') continue;  // relative folders are not searched
    std::string candidate(folder);
    if (candidate.back() != '/') candidate += '/';
    candidate += name;
    if (runnable(candidate)) return candidate;
  }
  return "";
}

namespace {

// How long the pipes are read once the program has ended, at most.
constexpr std::chrono::milliseconds kAfterExit{1000};

// The pipes and file actions of a spawn, closed whatever happens.
struct Pipe {
  int fd[2] = {-1, -1};
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  void CloseRead() {
    if (fd[0] >= 0) ::close(fd[0]);
    // Marked as closed so that the destructor does not close the number again, which may belong to
    // another file by then.
    fd[0] = -1;
  }
  void CloseWrite() {
    if (fd[1] >= 0) ::close(fd[1]);
    fd[1] = -1;
  }
};

// The pointers lead into strings, which must stay alive and unchanged while they are used. The
// closing null is how the spawned program's lists end.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (const std::string& s : strings) p.push_back(const_cast<char*>(s.c_str()));
  p.push_back(nullptr);
  return p;
}

}  // namespace

Status RunProcess(const ProcessRun& run, ProcessOutcome* outcome) {
  *outcome = {};
  Pipe out, err;
  if (::pipe2(out.fd, O_CLOEXEC) != 0 || ::pipe2(err.fd, O_CLOEXEC) != 0)
    return Status::IOError(std::string("cannot make a pipe: ") + std::strerror(errno));

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
  if (!run.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, run.folder.c_str());
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);  // a group of its own, killed as one
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<char*> argv = Pointers(run.argv);
  std::vector<char*> envp = Pointers(run.environment);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, run.program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (spawned != 0)
    return Status::IOError("cannot run " + run.program + ": " + std::strerror(spawned));
  out.CloseWrite();
  err.CloseWrite();

  auto deadline = std::chrono::steady_clock::now() + run.time_limit;
  bool exited = false;
  int status = 0;
  char buf[16384];
  for (;;) {
    if (!exited) {
      const pid_t w = ::waitpid(pid, &status, WNOHANG);
      if (w == pid) {
        exited = true;
        ::kill(-pid, SIGKILL);  // what it left running would hold the pipes open
        // What it wrote before it ended is in the pipes; a process it left
        // outside its group (a session of its own) may hold them open for
        // ever, so they are read for a moment more, not to their end.
        deadline = std::min(deadline, std::chrono::steady_clock::now() + kAfterExit);
      }
    }
    if (out.fd[0] < 0 && err.fd[0] < 0 && exited) break;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      outcome->timed_out = !exited;
      ::kill(-pid, SIGKILL);
      if (!exited) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        exited = true;
      }
      break;
    }
    pollfd fds[2];
    nfds_t n = 0;
    for (int f : {out.fd[0], err.fd[0]})
      if (f >= 0) fds[n++] = {f, POLLIN, 0};
    // A short wait while the program runs without its pipes open.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    const int wait_ms = static_cast<int>(std::min<int64_t>(left.count() + 1, n == 0 ? 20 : 100));
    const int ready = ::poll(fds, n, wait_ms);
    if (ready < 0 && errno != EINTR) break;
    if (ready == 0 && exited) break;  // the pipes are quiet: all it wrote is read
    for (nfds_t k = 0; k < n && ready > 0; ++k) {
      if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t got = ::read(fds[k].fd, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      const bool is_out = fds[k].fd == out.fd[0];
      if (got <= 0) {
        is_out ? out.CloseRead() : err.CloseRead();
        continue;
      }
      const auto& sink = is_out ? run.on_output : run.on_error;
      if (sink) sink(std::string_view(buf, static_cast<size_t>(got)));
    }
  }
  if (!exited) {
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (outcome->timed_out) return Status::OK();
  if (WIFEXITED(status)) outcome->exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome->signal = WTERMSIG(status);
  return Status::OK();
}

}  // namespace lexara
