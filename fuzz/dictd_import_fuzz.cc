// The dictd reader of the import on an arbitrary database: the input is the
// .index and the data file (plain, dictzip or gzip), split as
// import_fuzz_util.h describes, and goes through OpenSource, every body's
// read and a whole import into a scratch data folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "import_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lexara::fuzz;
  const auto [src, dst] = FreshImportFolders();

  const auto files = SplitFiles(data, size, 2);
  WriteBytes(src + "db.index", files[0]);
  WriteBytes(src + (IsGzip(files[1]) ? "db.dict.dz" : "db.dict"), files[1]);
  RunImport(lexara::SourceFormat::kDictd, src, src + "db.index", dst);
  return 0;
}
