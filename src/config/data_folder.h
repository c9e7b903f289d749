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
// XDG_DATA_HOME is unset, empty or relative), created with its parents when
// missing. Only the last choice is created.
std::string ResolveDataFolder(const std::string& cli_dir, const std::string& program_dir);

// An advisory lock on folder + "LEXARA.lock", held from a successful
// Acquire until Release or destruction. The lock belongs to the open file,
// so it is released when the process ends, however it ends.
class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Creates the lock file when missing and takes the lock without waiting.
  // False when another holder has it or the file cannot be opened. A lock
  // already held by this object is released first.
  bool Acquire(const std::string& folder);
  // The same for a program that only reads: a missing lock file is left
  // missing (no holder can have it then), and true.
  bool AcquireForReading(const std::string& folder);
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  bool Take(const std::string& folder, bool create);
  int fd_ = -1;
};

}  // namespace lexara
