// The DSL reader of the import on an arbitrary source: the input is the
// .dsl file (plain, gzip or dictzip), its _abrv.dsl and its .ann, split as
// import_fuzz_util.h describes, and goes through OpenSource, every body's
// read and a whole import into a scratch data folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "import_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lexara::fuzz;
  const auto [src, dst] = FreshImportFolders();

  const auto files = SplitFiles(data, size, 3);
  const std::string dsl = src + (IsGzip(files[0]) ? "db.dsl.dz" : "db.dsl");
  WriteBytes(dsl, files[0]);
  if (!files[1].empty())
    WriteBytes(src + (IsGzip(files[1]) ? "db_abrv.dsl.dz" : "db_abrv.dsl"), files[1]);
  if (!files[2].empty()) WriteBytes(src + "db.ann", files[2]);
  RunImport(lexara::SourceFormat::kDsl, src, dsl, dst);
  return 0;
}
