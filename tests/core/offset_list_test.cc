// The working index's blocks: every change and read agrees with a plain
// array, across block splits and blocks that empty.
#include "wordbase/offset_list.h"

#include <gtest/gtest.h>

#include <random>

namespace lexara {
namespace {

TEST(OffsetListTest, AgreesWithAnArrayThroughRandomChanges) {
  for (size_t start : {size_t{0}, size_t{1}, size_t{4095}, size_t{4096}, size_t{20000}}) {
    SCOPED_TRACE(start);
    // The start size doubles as the seed, so a failing size repeats the same run of changes each
    // time.
    std::mt19937_64 rng(start);
    std::vector<uint64_t> model(start);
    for (size_t k = 0; k < start; ++k) model[k] = k * 10;
    OffsetList list(model);
    // Inserts crowded into one place split its block again and again;
    // erases crowded into another empty theirs.
    for (int step = 0; step < 30000; ++step) {
      // Ten equally likely draws: 0 to 3 insert, 4 to 7 erase, 8 appends and 9 overwrites.
      // Additions outnumber erasures five to four, so the list tends to grow. An empty model
      // always takes the insert branch, because the size() - 1 bound used further down would wrap
      // around at zero.
      const int what = std::uniform_int_distribution<int>(0, 9)(rng);
      if (what < 4 || model.empty()) {
        // The upper bound is size() itself, so an insert may also land just behind the last
        // element.
        const uint64_t i = what == 0 || model.empty()
                               ? model.size() / 3
                               : std::uniform_int_distribution<uint64_t>(0, model.size())(rng);
        model.insert(model.begin() + static_cast<ptrdiff_t>(i), step);
        list.insert(i, step);
      } else if (what < 8) {
        const uint64_t i = what == 4
                               ? model.size() * 2 / 3
                               : std::uniform_int_distribution<uint64_t>(0, model.size() - 1)(rng);
        model.erase(model.begin() + static_cast<ptrdiff_t>(i));
        list.erase(i);
      } else if (what == 8) {
        model.push_back(step);
        list.push_back(step);
      } else {
        const uint64_t i = std::uniform_int_distribution<uint64_t>(0, model.size() - 1)(rng);
        // Values counted down from the 64-bit maximum would show up a block that kept fewer than
        // 64 bits of an offset.
        model[i] = ~uint64_t{0} - step;
        list.set(i, model[i]);
      }
      ASSERT_EQ(list.size(), model.size());
      if (!model.empty()) {
        // One random read per step catches a wrong position close to the change that caused it;
        // the full comparison waits until the end.
        const uint64_t i = std::uniform_int_distribution<uint64_t>(0, model.size() - 1)(rng);
        ASSERT_EQ(list[i], model[i]) << "step " << step;
      }
    }
    EXPECT_EQ(list.ToVector(), model);
    std::vector<uint64_t> blocks;
    list.ForEachBlock([&](const uint64_t* p, size_t n) { blocks.insert(blocks.end(), p, p + n); });
    EXPECT_EQ(blocks, model);
    for (uint64_t i = 0; i < model.size(); ++i) ASSERT_EQ(list[i], model[i]);
  }
}

}  // namespace
}  // namespace lexara
