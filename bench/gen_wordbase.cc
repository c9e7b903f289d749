// lexara-bench-gen DIR: makes the bench word base in DIR, or reuses it.
#include <cstdio>
#include <string>

#include "wordbase_gen.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lexara-bench-gen DATA_DIR\n");
    return 2;
  }
  lexara::bench::BenchBase base;
  std::string error;
  if (!lexara::bench::EnsureBenchBase(argv[1], &base, &error)) {
    std::fprintf(stderr, "lexara-bench-gen: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s word base: %llu entries, %.1f MB in %s\n",
              base.generated ? "generated" : "reused",
              static_cast<unsigned long long>(base.entries), base.dic_bytes / 1e6,
              base.folder.c_str());
  return 0;
}
