// Helpers shared by the fuzz targets: a scratch data folder per process,
// whole-file writes that do not go through the core's file layer, and a
// check that aborts (so libFuzzer keeps the input) with a readable reason.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/env.h"

namespace lexara::fuzz {

[[noreturn]] inline void Fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}

#define FUZZ_CHECK(cond)                                          \
  do {                                                            \
    if (!(cond)) ::lexara::fuzz::Fail(__FILE__, __LINE__, #cond); \
  } while (0)

// A folder made once per process under the temporary folder and removed
// when the process exits normally; with a trailing '/'.
inline const std::string& ScratchFolder() {
  // Never destroyed, so that the exit handler can still use it.
  static const std::string* const path = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "lexara-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    return new std::string(tmpl + "/");
  }();
  static const bool cleanup = [] {
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(*path, ec);
    });
    return true;
  }();
  (void)cleanup;
  return *path;
}

// Removes every file of the scratch folder, so that nothing of the previous
// input (an offset index, a working index) takes part in the next one.
inline void ClearFolder(const std::string& folder) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    std::filesystem::remove_all(e.path(), ec);
}

inline void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  f.close();
  if (!f) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

// The bytes as UTF-16LE code units; an odd last byte is dropped.
inline std::u16string Utf16Units(const uint8_t* data, size_t size) {
  std::u16string out(size / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  return out;
}

// A line of UTF-16LE units as the entry file holds it.
struct UnitLine {
  uint64_t start;       // byte position of the line
  std::u16string text;  // without its line feed
  bool ended;           // a line feed follows (false only for the last line)
};

// The lines of the units, each ended by a line feed unit; the units after the
// last line feed form one more line when there are any.
inline std::vector<UnitLine> SplitUnitLines(const std::u16string& units) {
  std::vector<UnitLine> lines;
  size_t start = 0;
  for (size_t i = 0; i < units.size(); ++i) {
    if (units[i] == u'\n') {
      lines.push_back({start * 2, units.substr(start, i - start), true});
      start = i + 1;
    }
  }
  if (start < units.size()) lines.push_back({start * 2, units.substr(start), false});
  return lines;
}

inline std::string Utf16Bytes(std::u16string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (char16_t c : s) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// The process's file layer without flushes to the disk: durability is not
// what the targets look at, and a flush per input costs most of the time.
// Every other call goes to the disk as it does for the user, mappings
// included; a target that wants the core's paths for a file layer without
// mappings refuses them here. maps() counts the mappings handed out, so
// that a target can show that its inputs reach the mapped paths.
class NoSyncEnv : public EnvWrapper {
 public:
  enum class Mapping { kPassed, kRefused };
  explicit NoSyncEnv(Mapping mapping = Mapping::kPassed)
      : EnvWrapper(Env::Default()), mapping_(mapping) {}

  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    Status s = target()->Open(path, mode, file);
    if (s.ok()) *file = std::make_unique<NoSyncFile>(std::move(*file), this);
    return s;
  }
  Status SyncDir(const std::string&) override { return Status::OK(); }

  uint64_t maps() const { return maps_; }

 private:
  class NoSyncFile final : public FileWrapper {
   public:
    NoSyncFile(std::unique_ptr<File> f, NoSyncEnv* env) : FileWrapper(std::move(f)), env_(env) {}
    Status Sync() override { return Status::OK(); }
    Status Map(const char** data, uint64_t* size) override {
      if (env_->mapping_ == Mapping::kRefused) return Status::IOError("mappings refused");
      Status s = FileWrapper::Map(data, size);
      if (s.ok()) ++env_->maps_;
      return s;
    }

   private:
    NoSyncEnv* env_;
  };

  Mapping mapping_;
  uint64_t maps_ = 0;
};

// Prints a line of the target's own statistics when the process ends (after
// a fuzzing run, or after replaying inputs). Call once per line, from
// static initialisation or the first input.
inline void ReportAtExit(std::function<std::string()> report) {
  static std::vector<std::function<std::string()>>* const reports = [] {
    auto* r = new std::vector<std::function<std::string()>>;
    std::atexit([] {
      for (const auto& f : *reports) std::fprintf(stderr, "%s\n", f().c_str());
    });
    return r;
  }();
  reports->push_back(std::move(report));
}

}  // namespace lexara::fuzz
