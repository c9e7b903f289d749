// A file layer for tests that counts the calls of each kind and injects
// faults into them: an error from the k-th call of a kind, an error from the
// k-th call on (a full disk, a failing drive), or a crash at the k-th call.
// It keeps track of what has been synced, so that a test can also drop the
// data a power failure would lose.
//
// Calls are counted from 1 per kind. The files it opens are wrapped, so the
// calls on them are counted and failed as well:
//   open      Env::Open
//   read      File::Read, File::ReadAt, File::Map
//   write     File::Write
//   seek      File::Seek, File::SeekEnd, File::Tell
//   set length File::SetLength
//   rename    Env::Rename
//   remove    Env::Remove
//   sync      File::Sync, Env::SyncDir
// File::Size, Env::ModTime, Env::SetModTime, Env::Stamp and Env::Exists are
// passed on uncounted.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "base/env.h"

namespace lexara::test {

enum class Call { kOpen, kRead, kWrite, kSeek, kSetLength, kRename, kRemove, kSync };
inline constexpr int kCallKinds = 8;
inline constexpr Call kAllCalls[kCallKinds] = {Call::kOpen,   Call::kRead,      Call::kWrite,
                                               Call::kSeek,   Call::kSetLength, Call::kRename,
                                               Call::kRemove, Call::kSync};

inline const char* CallName(Call c) {
  static const char* const kNames[kCallKinds] = {"open",       "read",   "write",  "seek",
                                                 "set length", "rename", "remove", "sync"};
  return kNames[static_cast<int>(c)];
}

using CallCounts = std::array<int, kCallKinds>;

// Thrown by a FaultEnv at the call where a crash was planned, and at every
// call after it. The test catches it where the process would have died; the
// files are then as a killed process leaves them.
struct SimulatedCrash {
  Call call;
  int index;
};

class FaultEnv : public EnvWrapper {
 public:
  explicit FaultEnv(Env* target = Env::Default()) : EnvWrapper(target) {}

  // The k-th call of the kind returns an I/O error; the calls after it work.
  void FailCall(Call kind, int k) { Plan(Mode::kFailOnce, kind, k); }
  // The k-th call of the kind and every later one return an I/O error.
  void FailFrom(Call kind, int k) { Plan(Mode::kFailFrom, kind, k); }
  // The k-th call of the kind throws SimulatedCrash, and so does every call
  // of any kind after it.
  void CrashAt(Call kind, int k) { Plan(Mode::kCrash, kind, k); }
  // No more faults; the counts go on.
  void ClearFaults() { mode_ = Mode::kNone; }
  void ResetCounts() { counts_.fill(0); }

  // How much of its data a write that fails or crashes writes first, as a
  // write cut short by a full disk or a kill does.
  enum class Tear { kNothing, kHalf, kAllButOne };
  void set_tear(Tear tear) { tear_ = tear; }

  // Whether File::Sync and Env::SyncDir go on to the disk. What a power
  // failure keeps is modelled here either way (DropUnsyncedData); the disk's
  // own flushes only cost time.
  void set_pass_syncs(bool on) { pass_syncs_ = on; }

  int count(Call kind) const { return counts_[static_cast<int>(kind)]; }
  const CallCounts& counts() const { return counts_; }
  // How many calls were failed (or crashed).
  int faults_injected() const { return injected_; }

  // What a power failure leaves: every file written since its last sync is
  // cut back to the length it had then (0 for a file created or emptied
  // since). Folder entries (creations, renames, removals) are taken to be
  // durable. Works on the target, so also after a crash.
  void DropUnsyncedData() {
    for (const auto& [path, state] : files_) {
      if (!state.dirty || !target()->Exists(path)) continue;
      std::unique_ptr<File> f;
      uint64_t size = 0;
      if (target()->Open(path, OpenMode::kWriteExisting, &f).ok() && f->Size(&size).ok() &&
          size > state.synced)
        f->SetLength(state.synced);
    }
    files_.clear();
  }

  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    if (Status s = Enter(Call::kOpen, path); !s.ok()) return s;
    std::unique_ptr<File> inner;
    Status s = target()->Open(path, mode, &inner);
    if (!s.ok()) return s;
    if (mode == OpenMode::kCreateTruncate || mode == OpenMode::kCreateFresh) {
      files_[path] = {0, true};
    } else if (mode != OpenMode::kRead && !files_.contains(path)) {
      uint64_t size = 0;
      inner->Size(&size);
      files_[path] = {size, false};
    }
    file->reset(new FaultFile(this, path, std::move(inner)));
    return Status::OK();
  }

  Status Remove(const std::string& path) override {
    if (Status s = Enter(Call::kRemove, path); !s.ok()) return s;
    Status s = target()->Remove(path);
    if (s.ok()) files_.erase(path);
    return s;
  }

  Status Rename(const std::string& from, const std::string& to) override {
    if (Status s = Enter(Call::kRename, from + " -> " + to); !s.ok()) return s;
    Status s = target()->Rename(from, to);
    if (s.ok()) {
      auto it = files_.find(from);
      if (it != files_.end()) {
        files_[to] = it->second;
        files_.erase(from);
      } else {
        files_.erase(to);
      }
    }
    return s;
  }

  Status SyncDir(const std::string& dir) override {
    if (Status s = Enter(Call::kSync, dir); !s.ok()) return s;
    return pass_syncs_ ? target()->SyncDir(dir) : Status::OK();
  }

 private:
  enum class Mode { kNone, kFailOnce, kFailFrom, kCrash };

  struct FileState {
    uint64_t synced = 0;  // length at the last sync
    bool dirty = false;   // written or cut since
  };

  class FaultFile final : public FileWrapper {
   public:
    FaultFile(FaultEnv* env, std::string path, std::unique_ptr<File> inner)
        : FileWrapper(std::move(inner)), env_(env), path_(std::move(path)) {}

    Status Read(void* buf, size_t n, size_t* got) override {
      *got = 0;
      if (Status s = env_->Enter(Call::kRead, path_); !s.ok()) return s;
      return FileWrapper::Read(buf, n, got);
    }
    Status ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
      *got = 0;
      if (Status s = env_->Enter(Call::kRead, path_); !s.ok()) return s;
      return FileWrapper::ReadAt(offset, buf, n, got);
    }
    Status Map(const char** data, uint64_t* size) override {
      if (Status s = env_->Enter(Call::kRead, path_); !s.ok()) return s;
      return FileWrapper::Map(data, size);
    }
    Status Write(const void* buf, size_t n) override {
      Status s = env_->Enter(Call::kWrite, path_, [&] {
        const size_t part = env_->tear_ == Tear::kHalf        ? n / 2
                            : env_->tear_ == Tear::kAllButOne ? (n > 0 ? n - 1 : 0)
                                                              : 0;
        if (part > 0) {
          FileWrapper::Write(buf, part);
          env_->Touched(path_);
        }
      });
      if (!s.ok()) return s;
      env_->Touched(path_);
      return FileWrapper::Write(buf, n);
    }
    Status Seek(uint64_t offset) override {
      if (Status s = env_->Enter(Call::kSeek, path_); !s.ok()) return s;
      return FileWrapper::Seek(offset);
    }
    Status SeekEnd(uint64_t* offset) override {
      if (Status s = env_->Enter(Call::kSeek, path_); !s.ok()) return s;
      return FileWrapper::SeekEnd(offset);
    }
    Status Tell(uint64_t* offset) override {
      if (Status s = env_->Enter(Call::kSeek, path_); !s.ok()) return s;
      return FileWrapper::Tell(offset);
    }
    Status SetLength(uint64_t length) override {
      if (Status s = env_->Enter(Call::kSetLength, path_); !s.ok()) return s;
      Status s = FileWrapper::SetLength(length);
      if (s.ok()) {
        FileState& state = env_->files_[path_];
        state.dirty = true;
        if (length < state.synced) state.synced = length;
      }
      return s;
    }
    Status Sync() override {
      if (Status s = env_->Enter(Call::kSync, path_); !s.ok()) return s;
      Status s = env_->pass_syncs_ ? FileWrapper::Sync() : Status::OK();
      uint64_t size = 0;
      if (s.ok() && Size(&size).ok()) env_->files_[path_] = {size, false};
      return s;
    }

   private:
    FaultEnv* env_;
    std::string path_;
  };

  void Plan(Mode mode, Call kind, int k) {
    mode_ = mode;
    kind_ = kind;
    k_ = k;
  }

  void Touched(const std::string& path) { files_[path].dirty = true; }

  // Counts the call. Returns the injected error, or throws the crash; before
  // either, `before_fault` runs (a torn write writes its part there).
  template <typename BeforeFault>
  Status Enter(Call kind, const std::string& what, BeforeFault before_fault) {
    if (crashed_) throw SimulatedCrash{kind, count(kind) + 1};
    const int n = ++counts_[static_cast<int>(kind)];
    const bool hit =
        mode_ != Mode::kNone && kind == kind_ && (mode_ == Mode::kFailFrom ? n >= k_ : n == k_);
    if (!hit) return Status::OK();
    ++injected_;
    before_fault();
    if (mode_ == Mode::kCrash) {
      crashed_ = true;
      throw SimulatedCrash{kind, n};
    }
    return Status::IOError(std::string("injected fault: ") + CallName(kind) + " #" +
                           std::to_string(n) + " (" + what + ")");
  }
  Status Enter(Call kind, const std::string& what) {
    return Enter(kind, what, [] {});
  }

  Mode mode_ = Mode::kNone;
  Call kind_ = Call::kOpen;
  int k_ = 0;
  Tear tear_ = Tear::kNothing;
  bool pass_syncs_ = true;
  bool crashed_ = false;
  int injected_ = 0;
  CallCounts counts_{};
  std::map<std::string, FileState> files_;
};

}  // namespace lexara::test
