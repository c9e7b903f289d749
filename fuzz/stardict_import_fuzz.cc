// The StarDict reader of the import on an arbitrary dictionary: the input is
// the .ifo, the .idx (plain or gzip), the .dict (plain, dictzip or gzip) and
// the .syn (left out when empty), split as import_fuzz_util.h describes, and
// goes through OpenSource, every body's read and a whole import into a
// scratch data folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "import_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lexara::fuzz;
  const auto [src, dst] = FreshImportFolders();

  const auto files = SplitFiles(data, size, 4);
  WriteBytes(src + "sd.ifo", files[0]);
  WriteBytes(src + (IsGzip(files[1]) ? "sd.idx.gz" : "sd.idx"), files[1]);
  WriteBytes(src + (IsGzip(files[2]) ? "sd.dict.dz" : "sd.dict"), files[2]);
  if (!files[3].empty()) WriteBytes(src + "sd.syn", files[3]);
  RunImport(lexara::SourceFormat::kStarDict, src, src + "sd.ifo", dst);
  return 0;
}
