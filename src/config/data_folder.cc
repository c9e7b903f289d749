/*
 * Chooses the folder for the user's files and guards it with a flock on a file inside it.
 * ProgramDir supplies one candidate to ResolveDataFolder, which only picks a path; MakeDataFolder
 * has to come before Acquire when that folder may be missing, since opening the lock file creates
 * the file but not its parents. Folder strings end in '/', so file names are appended directly. An
 * InstanceLock owns one descriptor, and its lock lasts while that stays open.
 */
#include "config/data_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace lexara {
namespace {

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  return dir;
}

std::string EnvValue(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string HomeDir() {
  std::string home = EnvValue("HOME");
  if (home.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
      home = pw->pw_dir;
    }
  }
  return home;
}

// mkdir -p; true when the folder exists afterwards.
bool MakeFolders(const std::string& dir) {
  // Each prefix that ends before a '/' is made in turn: "/a/bc" gives "/a", then "/a/bc". Starting
  // at 1 keeps a leading '/' from yielding an empty prefix.
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    const std::string part = dir.substr(0, i);
    // EEXIST also comes back for a plain file, so the stat below decides whether the result is a
    // folder.
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string ProgramDir() {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return std::string();
    // readlink cuts a long path without an error and adds no terminator, so a completely filled
    // buffer may be incomplete and is doubled for another try.
    if (static_cast<size_t>(n) < buf.size()) {
      const std::string path(buf.data(), static_cast<size_t>(n));
      const size_t slash = path.rfind('/');
      return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }
    buf.resize(buf.size() * 2);
  }
}

namespace {

// The folders every installed program shares: writable to root only, and
// never a place for anyone's words, whoever runs the program.
bool IsSharedProgramFolder(const std::string& dir) {
  static const char* const kShared[] = {"/bin/",           "/sbin/",      "/usr/bin/",
                                        "/usr/sbin/",      "/usr/games/", "/usr/local/bin/",
                                        "/usr/local/sbin/"};
  const std::string d = WithSlash(dir);
  for (const char* shared : kShared)
    if (d == shared) return true;
  return false;
}

}  // namespace

std::string ResolveDataFolder(const std::string& cli_dir, const std::string& program_dir) {
  if (!cli_dir.empty()) return WithSlash(cli_dir);
  const std::string from_env = EnvValue("LEXARA_DATA_DIR");
  if (!from_env.empty()) return WithSlash(from_env);
  if (!program_dir.empty() && !IsSharedProgramFolder(program_dir) &&
      ::access(program_dir.c_str(), W_OK) == 0) {
    return WithSlash(program_dir);
  }
  std::string base = EnvValue("XDG_DATA_HOME");
  // A relative value would make the folder depend on the working directory.
  if (base.empty() || base[0] != '/') base = HomeDir() + "/.local/share";
  return WithSlash(base) + "lexara/";
}

bool MakeDataFolder(const std::string& folder) {
  std::string dir = folder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return !dir.empty() && MakeFolders(dir);
}

InstanceLock::~InstanceLock() { Release(); }

bool InstanceLock::Acquire(const std::string& folder) { return Take(folder, true); }

bool InstanceLock::AcquireForReading(const std::string& folder) { return Take(folder, false); }

bool InstanceLock::Take(const std::string& folder, bool writer) {
  Release();
  error_ = 0;
  const std::string path = folder + kInstanceLockFileName;
  // O_NOFOLLOW: a link in the lock file's place never makes or locks a file
  // elsewhere. O_NONBLOCK: a pipe there holds nothing up.
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (writer ? O_RDWR | O_CREAT : O_RDONLY);
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error_ = errno;
    // With no file there is nothing to lock: the call succeeds, yet fd_ stays -1 and held()
    // reports false.
    if (!writer && error_ == ENOENT) {
      error_ = 0;
      return true;
    }
    return false;
  }
  int r;
  do {
    r = ::flock(fd, (writer ? LOCK_EX : LOCK_SH) | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    // Saved before close, which may change errno.
    error_ = errno;
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void InstanceLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor of the open file drops the lock
  fd_ = -1;
}

}  // namespace lexara
