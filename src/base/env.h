// The file layer under the core. Every file access of the word base and the
// configuration goes through an Env, so that tests can count calls, fail the
// k-th call of a kind, or run on a scratch folder.
//
// Files are opened for one operation and closed (by destroying the File)
// before the operation returns; nothing is shared between operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "base/status.h"

namespace lexara {

// No mode that writes follows a symbolic link at the path: a link there is
// refused (the status says so), a dangling one makes nothing where it
// leads, or, for kCreateFresh, the link is removed. A caller that means to
// write through a link resolves it first (LinkTarget).
enum class OpenMode {
  kRead,            // existing file, reading only
  kReadWrite,       // existing file, reading and writing, never created
  kWriteExisting,   // existing file, writing only, never created or emptied
  kCreateTruncate,  // created if missing, emptied if present, writing only
  kCreateFresh,     // a new file: whatever stands at the path (a file, a symbolic link)
                    // is removed first
};

class File {
 public:
  virtual ~File() = default;

  // Reads up to n bytes at the current position; *got is the number read,
  // 0 at the end of the file.
  virtual Status Read(void* buf, size_t n, size_t* got) = 0;
  // Reads up to n bytes at offset without moving the current position.
  virtual Status ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) = 0;
  virtual Status Write(const void* buf, size_t n) = 0;
  virtual Status Seek(uint64_t offset) = 0;
  virtual Status SeekEnd(uint64_t* offset) = 0;
  virtual Status Tell(uint64_t* offset) = 0;
  virtual Status Size(uint64_t* size) = 0;
  virtual Status SetLength(uint64_t length) = 0;
  virtual Status Sync() = 0;
  // The whole file, read-only, as it is now, for as long as this File lives.
  // Optional: a file layer without mappings says no, and readers fall back
  // to ReadAt. The file must not shrink while it is mapped.
  virtual Status Map(const char** data, uint64_t* size) {
    (void)data, (void)size;
    return Status::IOError("mapping not supported");
  }
  // Writes n bytes of source, from offset on, where this file stands. The
  // file layer may copy them inside the system, without passing them
  // through the process; by default they are read and written in blocks
  // through ReadAt and Write.
  virtual Status CopyFrom(File* source, uint64_t offset, uint64_t n);
  // The system's handle of the open file, for CopyFrom; -1 when there is
  // none (a file that another one wraps keeps its own to itself).
  virtual int NativeHandle() const { return -1; }
  // A hint: bytes [offset, offset + n) written so far may start on their
  // way to the disk now, so that a later Sync has less left to wait for.
  virtual void StartWriteBack(uint64_t offset, uint64_t n) { (void)offset, (void)n; }
};

// Forwards every call to another File, which it owns; a file layer that
// changes some calls (counts them, fails them, drops flushes) derives from
// it and overrides only those, so that the others, Map included, keep
// working as the wrapped file does.
class FileWrapper : public File {
 public:
  explicit FileWrapper(std::unique_ptr<File> target) : target_(std::move(target)) {}
  File* target() const { return target_.get(); }

  Status Read(void* buf, size_t n, size_t* got) override { return target_->Read(buf, n, got); }
  Status ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    return target_->ReadAt(offset, buf, n, got);
  }
  Status Write(const void* buf, size_t n) override { return target_->Write(buf, n); }
  Status Seek(uint64_t offset) override { return target_->Seek(offset); }
  Status SeekEnd(uint64_t* offset) override { return target_->SeekEnd(offset); }
  Status Tell(uint64_t* offset) override { return target_->Tell(offset); }
  Status Size(uint64_t* size) override { return target_->Size(size); }
  Status SetLength(uint64_t length) override { return target_->SetLength(length); }
  Status Sync() override { return target_->Sync(); }
  Status Map(const char** data, uint64_t* size) override { return target_->Map(data, size); }
  void StartWriteBack(uint64_t offset, uint64_t n) override { target_->StartWriteBack(offset, n); }

 private:
  std::unique_ptr<File> target_;
};

// What tells one version of a file from another: a file replaced by a
// rename has another inode, one written in place another size or time.
struct FileStamp {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t mtime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

class Env {
 public:
  virtual ~Env() = default;

  // The process-wide POSIX implementation; never deleted.
  static Env* Default();

  virtual Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) = 0;
  virtual Status Remove(const std::string& path) = 0;
  // Replaces `to` atomically when it exists.
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  // Last-modification time in whole seconds.
  virtual Status ModTime(const std::string& path, int64_t* seconds) = 0;
  virtual Status SetModTime(const std::string& path, int64_t seconds) = 0;
  // Optional; a file layer without it says no, and nothing is cached.
  virtual Status Stamp(const std::string& path, FileStamp* stamp) {
    (void)path, (void)stamp;
    return Status::IOError("stamps not supported");
  }
  // Makes the entries of a folder (creations, renames, removals) durable.
  virtual Status SyncDir(const std::string& dir) = 0;
  virtual bool Exists(const std::string& path) = 0;
  // *target: where path leads when it is a symbolic link (the whole path,
  // links resolved); empty when it is none.
  virtual Status LinkTarget(const std::string& path, std::string* target) {
    (void)path;
    target->clear();
    return Status::OK();
  }
  // Whether files can be created in the folder.
  virtual bool CanWrite(const std::string& dir) {
    (void)dir;
    return true;
  }
};

// Forwards every call to another Env; a test derives from it and overrides
// only the calls it wants to change.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}
  Env* target() const { return target_; }

  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    return target_->Open(path, mode, file);
  }
  Status Remove(const std::string& path) override { return target_->Remove(path); }
  Status Rename(const std::string& from, const std::string& to) override {
    return target_->Rename(from, to);
  }
  Status ModTime(const std::string& path, int64_t* seconds) override {
    return target_->ModTime(path, seconds);
  }
  Status SetModTime(const std::string& path, int64_t seconds) override {
    return target_->SetModTime(path, seconds);
  }
  Status Stamp(const std::string& path, FileStamp* stamp) override {
    return target_->Stamp(path, stamp);
  }
  Status SyncDir(const std::string& dir) override { return target_->SyncDir(dir); }
  bool Exists(const std::string& path) override { return target_->Exists(path); }
  Status LinkTarget(const std::string& path, std::string* target) override {
    return target_->LinkTarget(path, target);
  }
  bool CanWrite(const std::string& dir) override { return target_->CanWrite(dir); }

 private:
  Env* target_;
};

// Whole-file helpers used by small files (configuration, tests).
Status ReadWholeFile(Env* env, const std::string& path, std::string* data);
Status WriteWholeFile(Env* env, const std::string& path, const std::string& data);

// Replaces path with data so that a stop at any point leaves the old file or
// the new one whole: data goes to path + ".part", made afresh (a part left by
// an earlier stop, or a link standing there, is removed first), which is
// synced and renamed over path; then the folder is synced. On a failure the
// part is removed, path is as it was, and the status names the file and the
// system's reason. A link at path is replaced by the rename, never followed.
Status ReplaceFileAtomically(Env* env, const std::string& path, const std::string& data);

}  // namespace lexara
