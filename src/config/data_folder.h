// Where the configuration and the word base files live, and the lock that
// keeps a second running instance away from them.
#pragma once

#include <string>

namespace lexara {

inline constexpr char kInstanceLockFileName[] = "LEXARA.lock";

// The folder that holds the running program file, with a trailing '/';
// empty when it cannot be found.
std::string ProgramDir();

// The data folder, with a trailing '/': cli_dir when it is not empty, else
// $LEXARA_DATA_DIR when set and not empty, else program_dir when the process
// may write there and it is not a folder every installed program shares
// (/usr/bin and its kind: root may write there, but nobody's words belong
// there), else $XDG_DATA_HOME/lexara (~/.local/share/lexara when
// XDG_DATA_HOME is unset, empty or relative). Nothing is created: a program
// that only reads finds a missing folder empty.
std::string ResolveDataFolder(const std::string& cli_dir, const std::string& program_dir);

// Creates folder with its parents when missing, for a program that writes
// there; true when it is a folder afterwards.
bool MakeDataFolder(const std::string& folder);

// An advisory lock on folder + "LEXARA.lock", held from a successful
// Acquire until Release or destruction. The lock belongs to the open file,
// so it is released when the process ends, however it ends.
class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // The writer's lock: exclusive. Creates the lock file when missing and
  // takes the lock without waiting. False when another holder has it (a
  // reader or a writer) or the file cannot be opened; error() says which.
  // A lock already held by this object is released first.
  bool Acquire(const std::string& folder);
  // The reader's lock: shared, so readers never keep each other out, only a
  // writer. A missing lock file is left missing (no writer can hold it
  // then), and true.
  bool AcquireForReading(const std::string& folder);
  void Release();
  bool held() const { return fd_ >= 0; }
  // Why the last Acquire failed: EWOULDBLOCK when another holder has the
  // lock, ELOOP when the lock file is a symbolic link (which is never
  // followed: the lock is taken on no file outside the folder), else the
  // error of opening it. 0 after a success.
  int error() const { return error_; }

 private:
  bool Take(const std::string& folder, bool writer);
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace lexara
