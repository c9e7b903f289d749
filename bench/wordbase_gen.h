// The large word base the benchmarks run on: one million entries of about
// 100 MB, made from a fixed seed so that every machine measures the same
// files. It lives in a scratch data folder under the build folder and is
// made once; a marker file records what was made, so a later run reuses it.
#pragma once

#include <cstdint>
#include <string>

namespace lexara::bench {

inline constexpr char kBenchDictName[] = "Big";
inline constexpr char kWordsFileName[] = "1000words.txt";
inline constexpr char kMarkerFileName[] = "bench-wordbase.txt";
inline constexpr uint64_t kBenchEntries = 1000000;
inline constexpr uint64_t kBenchSeed = 0x1E8A7A5EEDull;
inline constexpr int kWordsInList = 1000;

struct BenchBase {
  std::string folder;  // with a trailing '/'
  uint64_t entries = 0;
  uint64_t dic_bytes = 0;
  bool generated = false;  // made by this call rather than reused
};

// folder with a trailing '/'.
std::string WithSlash(std::string folder);

// Makes sure `folder` holds the bench word base "Big" (Big.DIC, its offset
// index and working index, Lexara.cfg with Big as the current dictionary)
// and the lookup word list "1000words.txt"; generates them when the marker
// is missing or does not match the files. False with *error set when the
// files cannot be written. `entries` other than kBenchEntries make a word base
// of that size from the same seed (for the measurements across sizes).
bool EnsureBenchBase(const std::string& folder, BenchBase* base, std::string* error,
                     uint64_t entries = kBenchEntries);

}  // namespace lexara::bench
