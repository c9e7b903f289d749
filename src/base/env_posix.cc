/*
 * Carries out the file layer on POSIX system calls: the environment turns a path and mode into an
 * open descriptor, and the file object it hands back owns that descriptor until destroyed.
 * Failures become a Status that carries the path and the system's reason, while calls cut short by
 * a signal or done only in part are carried on in loops. Apart from positioned reads and mappings,
 * access goes through the descriptor's current position, so the order of seeks and writes matters.
 * The whole-file helpers at the end use only the abstract interface and so work over any Env.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "base/env.h"

namespace lexara {
namespace {

// Only ENOENT becomes kNotFound, so a caller can tell a missing file from one that cannot be used.
// The reason is also handed over alone, without the context. Callers pass errno at once, before
// another call can change it.
Status PosixError(const std::string& context, int err) {
  const std::string reason = std::strerror(err);
  return Status::FromSystem(err == ENOENT ? Status::Code::kNotFound : Status::Code::kIOError,
                            context + ": " + reason, reason);
}

class PosixFile final : public File {
 public:
  PosixFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~PosixFile() override {
    // A mapping outlives the closing of its descriptor, so it has to be undone here. Pointers
    // given out by Map end with this object.
    if (map_ != nullptr) ::munmap(map_, map_size_);
    ::close(fd_);
  }

  // The first call decides: its mapping or its failure is kept and given again, so a file that
  // grows later still shows the first size. An empty file succeeds with null data and size 0,
  // because mmap refuses a length of zero.
  Status Map(const char** data, uint64_t* size) override {
    if (!map_tried_) {
      map_tried_ = true;
      struct stat st;
      if (::fstat(fd_, &st) != 0) {
        map_status_ = PosixError(path_, errno);
      } else if (st.st_size > 0) {
        void* m = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ,
                         MAP_SHARED | MAP_POPULATE, fd_, 0);
        if (m == MAP_FAILED) {
          map_status_ = PosixError(path_, errno);
        } else {
          map_ = m;
          map_size_ = static_cast<size_t>(st.st_size);
        }
      }
    }
    if (!map_status_.ok()) return map_status_;
    *data = static_cast<const char*>(map_);
    *size = map_size_;
    return Status::OK();
  }

  // The system may return less than was asked, so reading goes on until n bytes are there or the
  // file ends. A count below n with an OK status therefore means the end was reached.
  Status Read(void* buf, size_t n, size_t* got) override {
    *got = 0;
    auto* p = static_cast<char*>(buf);
    while (*got < n) {
      ssize_t r = ::read(fd_, p + *got, n - *got);
      if (r < 0) {
        if (errno == EINTR) continue;
        return PosixError(path_, errno);
      }
      if (r == 0) break;
      *got += static_cast<size_t>(r);
    }
    return Status::OK();
  }

  Status ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    *got = 0;
    auto* p = static_cast<char*>(buf);
    while (*got < n) {
      // The place is worked out anew on each round, since pread leaves the descriptor's position
      // alone: with offset 100 and 30 bytes already read, the next read starts at 130.
      ssize_t r = ::pread(fd_, p + *got, n - *got, static_cast<off_t>(offset + *got));
      if (r < 0) {
        if (errno == EINTR) continue;
        return PosixError(path_, errno);
      }
      if (r == 0) break;
      *got += static_cast<size_t>(r);
    }
    return Status::OK();
  }

  int NativeHandle() const override { return fd_; }
  void StartWriteBack(uint64_t offset, uint64_t n) override {
    ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(n),
                      SYNC_FILE_RANGE_WRITE);
  }

  // The system advances from and this file's position together, while the source's own position
  // stays put. So the fallback can take over midway: if 4 of 10 blocks were copied before the
  // refusal, from stands after the fourth and n covers the other six.
  Status CopyFrom(File* source, uint64_t offset, uint64_t n) override {
    const int in = source->NativeHandle();
    // A wrapped source reports no handle, so its bytes pass through its own ReadAt and whatever
    // that changes still applies.
    if (in < 0) return File::CopyFrom(source, offset, n);
    auto from = static_cast<off_t>(offset);
    while (n > 0) {
      const ssize_t w = ::copy_file_range(in, &from, fd_, nullptr, static_cast<size_t>(n), 0);
      if (w < 0) {
        if (errno == EINTR) continue;
        // Not between these two files (another file system, an old
        // kernel): the bytes go through the process.
        if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)
          return File::CopyFrom(source, static_cast<uint64_t>(from), n);
        return PosixError(path_, errno);
      }
      if (w == 0) return Status::IOError(path_ + ": the source ended early");
      n -= static_cast<uint64_t>(w);
    }
    return Status::OK();
  }

  // May take several system writes; on an error the part already written stays in the file and the
  // position stands after it.
  Status Write(const void* buf, size_t n) override {
    const auto* p = static_cast<const char*>(buf);
    while (n > 0) {
      ssize_t w = ::write(fd_, p, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        return PosixError(path_, errno);
      }
      p += w;
      n -= static_cast<size_t>(w);
    }
    return Status::OK();
  }

  Status Seek(uint64_t offset) override {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return PosixError(path_, errno);
    return Status::OK();
  }

  // Moves the position as well as reporting it, so a Write that follows appends.
  Status SeekEnd(uint64_t* offset) override {
    off_t r = ::lseek(fd_, 0, SEEK_END);
    if (r < 0) return PosixError(path_, errno);
    *offset = static_cast<uint64_t>(r);
    return Status::OK();
  }

  Status Tell(uint64_t* offset) override {
    off_t r = ::lseek(fd_, 0, SEEK_CUR);
    if (r < 0) return PosixError(path_, errno);
    *offset = static_cast<uint64_t>(r);
    return Status::OK();
  }

  Status Size(uint64_t* size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return PosixError(path_, errno);
    *size = static_cast<uint64_t>(st.st_size);
    return Status::OK();
  }

  Status SetLength(uint64_t length) override {
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) return PosixError(path_, errno);
    return Status::OK();
  }

  // Flushes the data and what is needed to read it back, such as the size. A new or changed name
  // needs SyncDir on its folder.
  Status Sync() override {
    if (::fdatasync(fd_) != 0) return PosixError(path_, errno);
    return Status::OK();
  }

 private:
  std::string path_;
  int fd_;
  void* map_ = nullptr;
  size_t map_size_ = 0;
  // Kept apart from map_, which is also null after mapping an empty file or failing to map.
  bool map_tried_ = false;
  Status map_status_;
};

class PosixEnv final : public Env {
 public:
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::kRead:
        // Never waits: a pipe in a file's place is opened and reads as
        // empty, instead of holding the program until a writer comes.
        flags |= O_RDONLY | O_NONBLOCK;
        break;
      // A file opened for writing is never reached through a symbolic link
      // (the link is refused, a dangling one makes nothing where it leads):
      // what is written stays in the file that the path names.
      case OpenMode::kReadWrite:
        flags |= O_RDWR | O_NOFOLLOW;
        break;
      case OpenMode::kWriteExisting:
        flags |= O_WRONLY | O_NOFOLLOW;
        break;
      case OpenMode::kCreateTruncate:
        flags |= O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW;
        break;
      case OpenMode::kCreateFresh:
        // O_EXCL makes the open fail if something appears at the path after the removal below,
        // instead of writing into it.
        flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
        break;
    }
    if (mode == OpenMode::kCreateFresh) {
      // Whatever stands at path (an old file, a symbolic link) goes; nothing
      // is ever written through a link.
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) return PosixError(path, errno);
    }
    int fd;
    do {
      fd = ::open(path.c_str(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ELOOP && (flags & O_NOFOLLOW) != 0) {
      // Said in these words: the system's own ("Too many levels of symbolic
      // links") would not tell the user what stands in the way.
      const std::string name = path.substr(path.rfind('/') + 1);
      return Status::FromSystem(Status::Code::kIOError,
                                path + ": is a symbolic link, which is not written through",
                                name + " is a symbolic link, which is not written through");
    }
    if (fd < 0) return PosixError(path, errno);
    // The system lets a folder be opened for reading, so that case is caught here and not at the
    // first read.
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      return Status::IOError(path + ": is a folder");
    }
    file->reset(new PosixFile(path, fd));
    return Status::OK();
  }

  Status Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return PosixError(path, errno);
    return Status::OK();
  }

  Status Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return PosixError(from + " -> " + to, errno);
    return Status::OK();
  }

  Status ModTime(const std::string& path, int64_t* seconds) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return PosixError(path, errno);
    *seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    return Status::OK();
  }

  Status SetModTime(const std::string& path, int64_t seconds) override {
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return PosixError(path, errno);
    return Status::OK();
  }

  Status Stamp(const std::string& path, FileStamp* stamp) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return PosixError(path, errno);
    stamp->device = static_cast<uint64_t>(st.st_dev);
    stamp->inode = static_cast<uint64_t>(st.st_ino);
    stamp->size = static_cast<uint64_t>(st.st_size);
    // Seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005.
    stamp->mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return Status::OK();
  }

  Status SyncDir(const std::string& dir) override {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return PosixError(dir, errno);
    int r = ::fsync(fd);
    // Saved before close, which may change errno.
    int err = errno;
    ::close(fd);
    // EINVAL comes from file systems that cannot sync a folder, and counts as success.
    if (r != 0 && err != EINVAL) return PosixError(dir, err);
    return Status::OK();
  }

  // Follows links, so a dangling one gives false, as does any other failure of stat.
  bool Exists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }

  Status LinkTarget(const std::string& path, std::string* target) override {
    target->clear();
    struct stat st;
    // Looks at the link itself, where stat would look at what it leads to. A dangling link passes
    // this step and then fails in realpath, leaving target empty.
    if (::lstat(path.c_str(), &st) != 0) return PosixError(path, errno);
    if (!S_ISLNK(st.st_mode)) return Status::OK();
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return PosixError(path, errno);
    *target = real;
    std::free(real);
    return Status::OK();
  }

  bool CanWrite(const std::string& dir) override {
    return ::access(dir.empty() ? "." : dir.c_str(), W_OK) == 0;
  }
};

}  // namespace

Env* Env::Default() {
  // Never deleted, so it can still be used by destructors that run at exit.
  static PosixEnv* env = new PosixEnv();
  return env;
}

// Reads until a call gives nothing: 70000 bytes arrive as 65536, 4464 and 0. On a read error, data
// keeps what came before it.
Status ReadWholeFile(Env* env, const std::string& path, std::string* data) {
  data->clear();
  std::unique_ptr<File> f;
  Status s = env->Open(path, OpenMode::kRead, &f);
  if (!s.ok()) return s;
  char buf[65536];
  for (;;) {
    size_t got = 0;
    s = f->Read(buf, sizeof buf, &got);
    if (!s.ok()) return s;
    if (got == 0) break;
    data->append(buf, got);
  }
  return Status::OK();
}

Status File::CopyFrom(File* source, uint64_t offset, uint64_t n) {
  constexpr size_t kBlock = 1 << 20;
  std::string buf(static_cast<size_t>(std::min<uint64_t>(n, kBlock)), '\0');
  while (n > 0) {
    size_t got = 0;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(n, kBlock));
    Status s = source->ReadAt(offset, buf.data(), want, &got);
    if (!s.ok()) return s;
    if (got == 0) return Status::IOError("the source ended early");
    if (!(s = Write(buf.data(), got)).ok()) return s;
    // Advances by what was read, not by what was wanted, since ReadAt may give less.
    offset += got;
    n -= got;
  }
  return Status::OK();
}

// The old content is gone once the file is open, so a failed write leaves it empty or partial;
// nothing is synced either.
Status WriteWholeFile(Env* env, const std::string& path, const std::string& data) {
  std::unique_ptr<File> f;
  Status s = env->Open(path, OpenMode::kCreateTruncate, &f);
  if (!s.ok()) return s;
  return f->Write(data.data(), data.size());
}

Status ReplaceFileAtomically(Env* env, const std::string& path, const std::string& data) {
  const std::string part = path + ".part";
  std::unique_ptr<File> f;
  Status st = env->Open(part, OpenMode::kCreateFresh, &f);
  if (st.ok()) st = f->Write(data.data(), data.size());
  // Must come before the rename; otherwise a crash could leave the new name on a file whose data
  // never reached the disk.
  if (st.ok()) st = f->Sync();
  f.reset();
  if (st.ok()) st = env->Rename(part, path);
  if (!st.ok()) {
    // Its result is dropped so that the caller gets the first error.
    env->Remove(part);
    return st;
  }
  // The slash is kept so that "/x" gives "/"; "a/x" gives "a/", and a bare "x" gives an empty
  // string, which SyncDir takes as the current folder. The sync's result is not passed on, as the
  // new file already stands at path.
  const size_t slash = path.rfind('/');
  env->SyncDir(slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
  return Status::OK();
}

}  // namespace lexara
