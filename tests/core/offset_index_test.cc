// The one pass that builds an offset index, over the mapping of the entry
// file and over blocks read forward (a file layer without mappings, or one
// that hands out a few bytes per read).
#include "wordbase/offset_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "test_util.h"

namespace lexara {
namespace {

using test::ScratchDir;
using test::Utf16Bytes;
using test::WriteFile;

// Refuses mappings; with a cap, no read returns more than cap bytes.
class BlockFile : public FileWrapper {
 public:
  BlockFile(std::unique_ptr<File> file, size_t cap) : FileWrapper(std::move(file)), cap_(cap) {}
  Status Map(const char**, uint64_t*) override { return Status::IOError("not mapped here"); }
  Status Read(void* buf, size_t n, size_t* got) override {
    return FileWrapper::Read(buf, cap_ ? std::min(n, cap_) : n, got);
  }

 private:
  size_t cap_;
};

struct Scan {
  std::vector<uint64_t> records;
  uint64_t first_unordered = 0;
};

enum class Reading { kMapped, kBlocks, kShortReads };

Scan ScanBytes(const std::string& bytes, Reading reading) {
  ScratchDir dir;
  WriteFile(dir.File("X.DIC"), bytes);
  std::unique_ptr<File> file;
  EXPECT_TRUE(Env::Default()->Open(dir.File("X.DIC"), OpenMode::kRead, &file).ok());
  if (reading != Reading::kMapped)
    file = std::make_unique<BlockFile>(std::move(file), reading == Reading::kShortReads ? 7 : 0);
  Scan scan;
  const Status s = ScanEntryLines(file.get(), NullProgress(), &scan.records, &scan.first_unordered);
  EXPECT_TRUE(s.ok()) << s.ToString();
  return scan;
}

TEST(OffsetIndexTest, MappedAndBlockReadsMakeTheSameRecords) {
  const std::u16string big(600000, u'z');  // 1.2 MB: longer than one block
  const struct {
    const char* what;
    std::string bytes;
    std::vector<uint64_t> records;
    uint64_t first_unordered;
  } cases[] = {
      {"empty file", "", {0}, kNoPosition},
      {"byte-order mark", "\xFF\xFE" + Utf16Bytes(u"b@1\r\na@2\r\n"), {2, 12, 22}, 1},
      {"no final line feed, a lone last byte",
       Utf16Bytes(u"a@1\nb@") + "x",
       {0, 8, 12},
       kNoPosition},
      {"indexing stops at an empty line", Utf16Bytes(u"a@1\n\nb@2\n"), {0, 8}, kNoPosition},
      {"U+0001 separates when there is no @", Utf16Bytes(u"b\u0001x\na\u0001y\n"), {0, 8, 16}, 1},
      {"no separator: an empty headword", Utf16Bytes(u"b@1\nnone\na@2\n"), {0, 8, 18, 26}, 1},
      {"a long article", Utf16Bytes(u"m@" + big + u"\na@b\n"), {0, 1200006, 1200014}, 1},
      // The "@" of the first line lies beyond the first block read.
      {"a long headword", Utf16Bytes(big + u"b@1\n" + big + u"a@2\n"), {0, 1200008, 2400016}, 1},
      {"in order", Utf16Bytes(u"a@1\r\nb@2\r\nb@3\r\n"), {0, 10, 20, 30}, kNoPosition},
  };
  for (const auto& c : cases) {
    for (Reading reading : {Reading::kMapped, Reading::kBlocks, Reading::kShortReads}) {
      SCOPED_TRACE(std::string(c.what) + ", reading " + std::to_string(static_cast<int>(reading)));
      const Scan scan = ScanBytes(c.bytes, reading);
      EXPECT_EQ(scan.records, c.records);
      EXPECT_EQ(scan.first_unordered, c.first_unordered);
    }
  }
}

// A read that fails part way is the pass's failure, not the end of the file.
TEST(OffsetIndexTest, AFailedReadFailsThePass) {
  class FailingFile : public BlockFile {
   public:
    using BlockFile::BlockFile;
    Status Read(void* buf, size_t n, size_t* got) override {
      if (reads_++ > 0) return Status::IOError("X.DIC: Input/output error");
      return BlockFile::Read(buf, n, got);
    }

   private:
    int reads_ = 0;
  };
  ScratchDir dir;
  WriteFile(dir.File("X.DIC"), Utf16Bytes(u"a@1\nb@2\nc@3\n"));
  std::unique_ptr<File> file;
  ASSERT_TRUE(Env::Default()->Open(dir.File("X.DIC"), OpenMode::kRead, &file).ok());
  FailingFile failing(std::move(file), 10);
  std::vector<uint64_t> records;
  uint64_t first_unordered = 0;
  const Status s = ScanEntryLines(&failing, NullProgress(), &records, &first_unordered);
  EXPECT_TRUE(s.IsIOError()) << s.ToString();
}

}  // namespace
}  // namespace lexara
