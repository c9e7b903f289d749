// The working index in memory: a sequence of entry offsets that is read by
// position and changed one entry at a time. It is kept in blocks of a few
// thousand offsets, so that an insert or an erase moves one block's worth,
// not the whole index, at any size of the dictionary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lexara {

class OffsetList {
 public:
  OffsetList() = default;
  explicit OffsetList(const std::vector<uint64_t>& offsets) { assign(offsets); }

  uint64_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear();
  void assign(const std::vector<uint64_t>& offsets) { assign(offsets.data(), offsets.size()); }
  void assign(const uint64_t* offsets, size_t n);
  std::vector<uint64_t> ToVector() const;

  // i < size().
  uint64_t operator[](uint64_t i) const;
  void set(uint64_t i, uint64_t offset);
  // i <= size(): before the offset now at i.
  void insert(uint64_t i, uint64_t offset);
  void erase(uint64_t i);
  void push_back(uint64_t offset) { insert(size_, offset); }

  // The offsets in order, a block at a time: f(const uint64_t* data, size_t n).
  template <class F>
  void ForEachBlock(F f) const {
    for (const auto& b : blocks_) f(b.data(), b.size());
  }

 private:
  static constexpr size_t kBlock = 4096;

  // The block holding position i and the position of its first offset.
  size_t Find(uint64_t i, uint64_t* first) const;
  void Renumber(size_t from);

  std::vector<std::vector<uint64_t>> blocks_;
  std::vector<uint64_t> starts_;  // position of each block's first offset
  uint64_t size_ = 0;
  // The block of the last Find, for reads that go through in order.
  mutable size_t last_ = 0;
};

}  // namespace lexara
