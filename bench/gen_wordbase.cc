// lexara-bench-gen DIR [ENTRIES]: makes the bench word base in DIR (one
// million entries, or ENTRIES), or reuses it.
#include <cstdio>
#include <string>

#include "wordbase_gen.h"

int main(int argc, char** argv) {
  unsigned long long entries = lexara::bench::kBenchEntries;
  if ((argc != 2 && argc != 3) ||
      (argc == 3 && (std::sscanf(argv[2], "%llu", &entries) != 1 || entries < 2))) {
    std::fprintf(stderr, "usage: lexara-bench-gen DATA_DIR [ENTRIES]\n");
    return 2;
  }
  lexara::bench::BenchBase base;
  std::string error;
  if (!lexara::bench::EnsureBenchBase(argv[1], &base, &error, entries)) {
    std::fprintf(stderr, "lexara-bench-gen: %s\n", error.c_str());
    return 1;
  }
  std::printf(
      "%s word base: %llu entries, %.1f MB in %s\n", base.generated ? "generated" : "reused",
      static_cast<unsigned long long>(base.entries), base.dic_bytes / 1e6, base.folder.c_str());
  return 0;
}
