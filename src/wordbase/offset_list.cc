/*
 * Splits a long sequence into blocks and keeps, beside them, the position at which each block
 * starts. Find turns a position into a block, trying the one it returned last before it bisects
 * the starts. A change of length edits one block and then has Renumber bring the later starts up
 * to date, which the next Find relies on.
 */
#include "wordbase/offset_list.h"

#include <algorithm>

namespace lexara {

void OffsetList::clear() {
  blocks_.clear();
  starts_.clear();
  size_ = 0;
  last_ = 0;
}

void OffsetList::assign(const uint64_t* offsets, size_t n) {
  clear();
  // 10000 offsets become blocks of 4096, 4096 and 1808, starting at 0, 4096 and 8192.
  for (size_t at = 0; at < n; at += kBlock) {
    const size_t k = std::min(kBlock, n - at);
    starts_.push_back(at);
    blocks_.emplace_back(offsets + at, offsets + at + k);
  }
  size_ = n;
}

std::vector<uint64_t> OffsetList::ToVector() const {
  std::vector<uint64_t> out;
  out.reserve(size_);
  for (const auto& b : blocks_) out.insert(out.end(), b.begin(), b.end());
  return out;
}

size_t OffsetList::Find(uint64_t i, uint64_t* first) const {
  size_t k = last_;
  if (!(k < blocks_.size() && starts_[k] <= i && i < starts_[k] + blocks_[k].size())) {
    // The block is the last one whose start is not above i: with starts 0, 4096 and 8192, i = 5000
    // gives 2 here and block 1 below.
    k = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), i) - starts_.begin());
    k = k == 0 ? 0 : k - 1;
    last_ = k;
  }
  *first = starts_[k];
  return k;
}

void OffsetList::Renumber(size_t from) {
  for (size_t k = from; k < blocks_.size(); ++k)
    starts_[k] = k == 0 ? 0 : starts_[k - 1] + blocks_[k - 1].size();
}

uint64_t OffsetList::operator[](uint64_t i) const {
  uint64_t first = 0;
  const size_t k = Find(i, &first);
  return blocks_[k][static_cast<size_t>(i - first)];
}

void OffsetList::set(uint64_t i, uint64_t offset) {
  uint64_t first = 0;
  const size_t k = Find(i, &first);
  blocks_[k][static_cast<size_t>(i - first)] = offset;
}

void OffsetList::insert(uint64_t i, uint64_t offset) {
  if (blocks_.empty()) {
    blocks_.push_back({offset});
    starts_.push_back(0);
    size_ = 1;
    return;
  }
  size_t k;
  uint64_t first = 0;
  if (i == size_) {
    k = blocks_.size() - 1;  // behind the last offset
    first = starts_[k];
  } else {
    k = Find(i, &first);
  }
  std::vector<uint64_t>& b = blocks_[k];
  b.insert(b.begin() + static_cast<ptrdiff_t>(i - first), offset);
  ++size_;
  if (b.size() >= 2 * kBlock) {
    // Split in halves; the second becomes a block of its own.
    std::vector<uint64_t> tail(b.begin() + kBlock, b.end());
    b.resize(kBlock);
    // This insert may move the blocks and leave b dangling, so b is cut to its half first.
    blocks_.insert(blocks_.begin() + static_cast<ptrdiff_t>(k + 1), std::move(tail));
    starts_.insert(starts_.begin() + static_cast<ptrdiff_t>(k + 1), 0);
  }
  Renumber(k + 1);
}

void OffsetList::erase(uint64_t i) {
  uint64_t first = 0;
  const size_t k = Find(i, &first);
  std::vector<uint64_t>& b = blocks_[k];
  b.erase(b.begin() + static_cast<ptrdiff_t>(i - first));
  --size_;
  if (b.empty()) {
    blocks_.erase(blocks_.begin() + static_cast<ptrdiff_t>(k));
    starts_.erase(starts_.begin() + static_cast<ptrdiff_t>(k));
    last_ = 0;
  }
  // Starts at k, not behind it, because the next block may have moved into this place.
  Renumber(k);
}

}  // namespace lexara
