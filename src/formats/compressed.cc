#include "formats/compressed.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

namespace lexara::source_data {
namespace {

// Blocks in which files are read and streams inflated.
constexpr size_t kBlock = 1 << 16;
// Inflated dictzip chunks kept for the next reads: articles are read in
// key order, which is near the order of the data but not the same. The
// cache starts with kCachedChunks and grows, when chunks are needed again
// after they were dropped, to at most kChunkCacheBytes.
constexpr size_t kCachedChunks = 32;
constexpr size_t kChunkCacheBytes = size_t{64} << 20;
// A file whose named chunks fit the cache has them inflated ahead (see
// DictzipData) on at most kInflaters threads, when it has kMinChunksAhead
// of them or more.
constexpr size_t kInflaters = 4;
constexpr size_t kMinChunksAhead = 8;

// offset + length, or the largest number when that does not fit.
uint64_t EndOf(uint64_t offset, uint64_t length) {
  return offset > std::numeric_limits<uint64_t>::max() - length
             ? std::numeric_limits<uint64_t>::max()
             : offset + length;
}

// Reads n bytes at offset; false when the file holds fewer.
bool ReadBytes(File* f, uint64_t offset, size_t n, std::string* out) {
  out->assign(n, '\0');
  size_t got = 0;
  return f->ReadAt(offset, out->data(), n, &got).ok() && got == n;
}

bool ReadFileAt(File* f, const std::string& path, uint64_t offset, size_t n, char* out,
                SourceError* error) {
  size_t got = 0;
  Status st = f->ReadAt(offset, out, n, &got);
  if (!st.ok() || got != n) {
    *error = Fault(path, offset + got, st.ok() ? "the file ends early" : st.message());
    return false;
  }
  return true;
}

// --- streams ---------------------------------------------------------------

class PlainStream final : public ByteStream {
 public:
  PlainStream(std::string path, std::unique_ptr<File> file, uint64_t size)
      : path_(std::move(path)), file_(std::move(file)), size_(size) {}
  bool Read(char* buf, size_t n, size_t* got, SourceError* error) override {
    *got = 0;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(n, size_ - at_));
    if (want == 0) return true;
    if (!ReadFileAt(file_.get(), path_, at_, want, buf, error)) return false;
    at_ += want;
    *got = want;
    return true;
  }
  uint64_t KnownSize() const override { return size_; }
  const char* Where() const override { return ""; }

 private:
  std::string path_;
  std::unique_ptr<File> file_;
  uint64_t size_;
  uint64_t at_ = 0;
};

// A gzip file inflated as it is read, through one block of input.
class GzipStream final : public ByteStream {
 public:
  GzipStream(std::string path, std::unique_ptr<File> file, uint64_t size)
      : path_(std::move(path)), file_(std::move(file)), size_(size), in_(kBlock, '\0') {
    std::memset(&z_, 0, sizeof z_);
    ready_ = inflateInit2(&z_, MAX_WBITS + 16) == Z_OK;
  }
  ~GzipStream() override {
    if (ready_) inflateEnd(&z_);
  }

  bool Read(char* buf, size_t n, size_t* got, SourceError* error) override {
    *got = 0;
    if (ended_ || n == 0) return true;
    if (!ready_) {
      *error = Fault(path_, kNoPlace, "zlib cannot be started");
      return false;
    }
    while (*got < n) {
      if (z_.avail_in == 0 && read_ < size_) {
        const size_t k = static_cast<size_t>(std::min<uint64_t>(in_.size(), size_ - read_));
        if (!ReadFileAt(file_.get(), path_, read_, k, in_.data(), error)) return false;
        read_ += k;
        z_.next_in = reinterpret_cast<Bytef*>(in_.data());
        z_.avail_in = static_cast<uInt>(k);
      }
      z_.next_out = reinterpret_cast<Bytef*>(buf + *got);
      z_.avail_out = static_cast<uInt>(std::min<size_t>(n - *got, kBlock));
      const uInt room = z_.avail_out;
      const int rc = inflate(&z_, Z_NO_FLUSH);
      *got += room - z_.avail_out;
      if (rc == Z_STREAM_END) {
        ended_ = true;
        break;
      }
      const uint64_t at = read_ - z_.avail_in;
      if (rc == Z_OK || rc == Z_BUF_ERROR) {
        if (z_.avail_in == 0 && read_ == size_ && room == z_.avail_out) {
          *error = Fault(path_, at, "the compressed data is cut short");
          return false;
        }
        continue;
      }
      *error = Fault(path_, at,
                     std::string("the compressed data is damaged") +
                         (z_.msg ? std::string(" (") + z_.msg + ")" : ""));
      return false;
    }
    return true;
  }
  uint64_t KnownSize() const override { return kUnknownSize; }
  const char* Where() const override { return " of the uncompressed data"; }

 private:
  std::string path_;
  std::unique_ptr<File> file_;
  uint64_t size_;
  uint64_t read_ = 0;  // compressed bytes taken from the file
  std::string in_;
  z_stream z_;
  bool ready_ = false;
  bool ended_ = false;
};

// --- random access -----------------------------------------------------------

class PlainData final : public ArticleData {
 public:
  PlainData(std::string path, std::unique_ptr<File> file, uint64_t size)
      : path_(std::move(path)), file_(std::move(file)) {
    size_ = size;
  }
  bool Read(uint64_t offset, uint64_t length, std::string* out, SourceError* error) override {
    out->resize(length);
    return ReadFileAt(file_.get(), path_, offset, length, out->data(), error);
  }

 private:
  std::string path_;
  std::unique_ptr<File> file_;
};

// Inflates one dictzip chunk of n bytes at in into out, which has room for
// one byte more than the chunk may give (so that a chunk that gives too
// much is seen), through a raw-deflate stream that is reset first. Whether
// the chunk is whole: *produced its bytes, *rc what zlib said.
bool InflateChunk(z_stream* z, const char* in, size_t n, char* out, size_t room, uint64_t expected,
                  bool last, size_t* produced, int* rc) {
  inflateReset(z);
  z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
  z->avail_in = static_cast<uInt>(n);
  z->next_out = reinterpret_cast<Bytef*>(out);
  z->avail_out = static_cast<uInt>(room);
  *rc = inflate(z, Z_SYNC_FLUSH);
  *produced = room - z->avail_out;
  // The stream may end in the last chunk or in the bytes behind it.
  return (*rc == Z_OK || *rc == Z_STREAM_END || *rc == Z_BUF_ERROR) && z->avail_in == 0 &&
         *produced == expected && !(*rc == Z_STREAM_END && !last);
}

// A dictzip file: a gzip file whose deflate stream is flushed every CHLEN
// uncompressed bytes, with the compressed size of every chunk in an "RA"
// field of the gzip header. A chunk is inflated on its own when a read
// needs it, into a slot of the chunk cache.
//
// The cache starts with kCachedChunks slots, which is all that a source
// read near the order of its data needs. Articles are read in key order,
// though, and some sources (GCIDE is one) keep their articles in an order
// far from it: there a chunk that was dropped is needed again and again.
// Each time a chunk has to be inflated a second time, the cache doubles,
// up to kChunkCacheBytes; so it grows only where it saves work, and never
// past a fixed size whatever the file.
//
// When the chunks that the index names fit in kChunkCacheBytes (compressed
// and inflated), Prepare reads them and has them inflated ahead, on a few
// threads, each chunk into a slot of its own; a read then waits for its
// chunk at most. The threads touch nothing but the compressed bytes, their
// slots and the slots' states; a chunk they cannot inflate is inflated
// again where it is read, which says what is wrong with it.
class DictzipData final : public ArticleData {
 public:
  DictzipData(std::string path, std::unique_ptr<File> file, uint32_t chunk_length,
              std::vector<uint64_t> starts, std::vector<uint32_t> sizes, uint64_t total)
      : path_(std::move(path)),
        file_(std::move(file)),
        chunk_length_(chunk_length),
        starts_(std::move(starts)),
        sizes_(std::move(sizes)),
        slot_of_(sizes_.size(), kNoSlot),
        inflated_(sizes_.size(), false) {
    size_ = total;
    // One byte of room more than a chunk may give, so that a chunk that
    // gives too much is seen.
    stride_ = size_t{chunk_length_} + 1;
    max_slots_ = std::min<size_t>(std::max<size_t>(kChunkCacheBytes / stride_, kCachedChunks),
                                  sizes_.size());
    slots_ = std::min(kCachedChunks, max_slots_);
    std::memset(&z_, 0, sizeof z_);
    ready_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK;
  }
  ~DictzipData() override {
    stop_ = true;
    for (std::thread& t : inflaters_) t.join();
    if (ready_) inflateEnd(&z_);
  }

  bool Prepare(const std::vector<Range>& ranges, size_t* past_end, SourceError* error) override {
    (void)error;
    *past_end = ranges.size();  // the ranges were checked against the size
    InflateAhead(ranges);
    return true;
  }

  bool View(uint64_t offset, uint64_t length, std::string* scratch, std::string_view* view,
            SourceError* error) override {
    if (length != 0 && offset / chunk_length_ == (offset + length - 1) / chunk_length_) {
      // The usual case: one piece of one chunk, seen where it is.
      const uint64_t k = offset / chunk_length_;
      const std::string_view chunk = Chunk(k, error);
      if (!chunk.data()) return false;
      const uint64_t from = offset - k * chunk_length_;
      *view = chunk.substr(from, std::min<uint64_t>(length, chunk.size() - from));
      return true;
    }
    return ArticleData::View(offset, length, scratch, view, error);
  }

  bool Read(uint64_t offset, uint64_t length, std::string* out, SourceError* error) override {
    out->clear();
    if (length == 0) return true;
    const uint64_t first = offset / chunk_length_, last = (offset + length - 1) / chunk_length_;
    for (uint64_t k = first; k <= last; ++k) {
      const std::string_view chunk = Chunk(k, error);
      if (!chunk.data()) return false;
      const uint64_t chunk_start = k * chunk_length_;
      const uint64_t from = std::max(offset, chunk_start) - chunk_start;
      const uint64_t to = std::min(offset + length, chunk_start + chunk.size()) - chunk_start;
      out->append(chunk.substr(from, to - from));
    }
    return true;
  }
  std::string Where() const override { return " of the uncompressed data"; }

 private:
  static constexpr uint32_t kNoSlot = ~uint32_t{0};
  struct Slot {
    uint64_t chunk = kNoPlace;
    uint64_t used = 0;
    size_t size = 0;  // bytes the chunk gave
  };
  // Of a slot that a chunk is inflated into ahead.
  enum State : uint8_t {
    kAhead,  // a thread has it, or will
    kReady,
    kHere,  // to be inflated where it is read
  };

  // The bytes of chunk k, or a view without data (*error set).
  std::string_view Chunk(uint64_t k, SourceError* error) {
    if (k >= sizes_.size()) {  // the callers keep within Size(); this is a guard
      *error =
          Fault(path_, kNoPlace, "chunk " + std::to_string(k + 1) + " is not in the chunk table");
      return {};
    }
    if (ahead_ && finished_.load(std::memory_order_acquire) == jobs_.size()) EndAhead();
    if (const uint32_t s = slot_of_[k]; s != kNoSlot) {
      if (ahead_ && !WaitAhead(s)) {
        if (!Inflate(k, arena_.get() + s * stride_, &cache_[s].size, error)) return {};
        state_[s].store(kReady, std::memory_order_relaxed);
      }
      cache_[s].used = ++clock_;
      return {arena_.get() + s * stride_, cache_[s].size};
    }
    if (ahead_) EndAhead();  // a chunk the index did not name: the cache is the reader's again
    if (inflated_[k] && slots_ < max_slots_) slots_ = std::min(slots_ * 2, max_slots_);
    if (!arena_ || arena_slots_ < slots_) Grow();
    size_t s;
    if (cache_.size() < slots_) {
      s = cache_.size();
      cache_.emplace_back();
    } else {
      s = static_cast<size_t>(
          std::min_element(cache_.begin(), cache_.end(),
                           [](const Slot& a, const Slot& b) { return a.used < b.used; }) -
          cache_.begin());
      if (cache_[s].chunk != kNoPlace) slot_of_[cache_[s].chunk] = kNoSlot;
    }
    Slot& slot = cache_[s];
    slot.chunk = kNoPlace;
    char* bytes = arena_.get() + s * stride_;
    if (!Inflate(k, bytes, &slot.size, error)) return {};
    slot.chunk = k;
    slot.used = ++clock_;
    slot_of_[k] = static_cast<uint32_t>(s);
    inflated_[k] = true;
    return {bytes, slot.size};
  }

  // Makes room in the arena for slots_ slots, keeping the chunks held. The
  // arena is one allocation, so that it goes back to the system whole when
  // the source is closed (before the entry file is mapped).
  void Grow() {
    std::unique_ptr<char[]> bigger(new char[slots_ * stride_]);
    if (arena_) std::memcpy(bigger.get(), arena_.get(), cache_.size() * stride_);
    arena_ = std::move(bigger);
    arena_slots_ = slots_;
  }

  uint64_t Expected(uint64_t k) const {
    return k + 1 == sizes_.size() ? size_ - k * chunk_length_ : chunk_length_;
  }

  bool Inflate(uint64_t k, char* chunk, size_t* produced, SourceError* error) {
    if (!ready_) {
      *error = Fault(path_, kNoPlace, "zlib cannot be started");
      return false;
    }
    in_.resize(sizes_[k]);
    if (!ReadFileAt(file_.get(), path_, starts_[k], in_.size(), in_.data(), error)) return false;
    int rc = Z_OK;
    if (!InflateChunk(&z_, in_.data(), in_.size(), chunk, stride_, Expected(k),
                      k + 1 == sizes_.size(), produced, &rc)) {
      std::string what =
          "chunk " + std::to_string(k + 1) + " of " + std::to_string(sizes_.size()) + " is damaged";
      if (rc != Z_OK && rc != Z_STREAM_END && z_.msg) what += std::string(" (") + z_.msg + ")";
      *error = Fault(path_, starts_[k], what);
      return false;
    }
    return true;
  }

  // --- inflating ahead ---

  // Starts the threads for the chunks the ranges name, when it pays and
  // they fit; else the chunks are inflated as they are read.
  void InflateAhead(const std::vector<Range>& ranges) {
    const unsigned cpus = std::thread::hardware_concurrency();
    const size_t count = sizes_.size();
    if (cpus < 2 || ahead_ || !cache_.empty() || count < kMinChunksAhead) return;
    // The chunks named: +1 where a range starts, -1 behind where it ends.
    std::vector<int64_t> edges(count + 1, 0);
    for (const Range& r : ranges) {
      if (r.length == 0) continue;
      const uint64_t first = r.offset / chunk_length_;
      const uint64_t last =
          std::min<uint64_t>(EndOf(r.offset, r.length) - 1, size_ - 1) / chunk_length_;
      if (first >= count || last < first) continue;
      ++edges[first];
      --edges[std::min<uint64_t>(last, count - 1) + 1];
    }
    std::vector<uint64_t> jobs;
    int64_t open = 0;
    for (size_t k = 0; k < count; ++k)
      if ((open += edges[k]) > 0) jobs.push_back(k);
    if (jobs.size() < kMinChunksAhead || jobs.size() > kChunkCacheBytes / stride_) return;
    const uint64_t from = starts_[jobs.front()];
    const uint64_t to = starts_[jobs.back()] + sizes_[jobs.back()];
    if (to - from > kChunkCacheBytes) return;
    ahead_in_.resize(static_cast<size_t>(to - from));
    size_t got = 0;
    if (!file_->ReadAt(from, ahead_in_.data(), ahead_in_.size(), &got).ok() ||
        got != ahead_in_.size()) {
      ahead_in_ = {};
      return;  // the reads say what is wrong
    }
    ahead_from_ = from;

    // One slot per chunk named, in their order.
    slots_ = jobs.size();
    Grow();
    cache_.resize(jobs.size());
    state_ = std::make_unique<std::atomic<uint8_t>[]>(jobs.size());
    for (size_t j = 0; j < jobs.size(); ++j) {
      cache_[j].chunk = jobs[j];
      slot_of_[jobs[j]] = static_cast<uint32_t>(j);
      inflated_[jobs[j]] = true;
      state_[j].store(kAhead, std::memory_order_relaxed);
    }
    jobs_ = std::move(jobs);
    ahead_ = true;
    const size_t threads = std::min<size_t>({cpus - 1, kInflaters, jobs_.size() / kMinChunksAhead});
    try {
      for (size_t t = 0; t < threads; ++t) inflaters_.emplace_back([this] { InflateJobs(); });
    } catch (const std::system_error&) {
      // Fewer threads, or none: what no thread takes is inflated here.
    }
    if (inflaters_.empty()) {
      for (size_t j = 0; j < jobs_.size(); ++j) state_[j].store(kHere, std::memory_order_relaxed);
      finished_.store(jobs_.size(), std::memory_order_release);
    }
  }

  // A thread's work: the next chunk no thread has taken, until none is left.
  void InflateJobs() {
    z_stream z;
    std::memset(&z, 0, sizeof z);
    const bool started = inflateInit2(&z, -MAX_WBITS) == Z_OK;
    for (;;) {
      if (stop_.load(std::memory_order_relaxed)) break;
      const size_t j = next_job_.fetch_add(1, std::memory_order_relaxed);
      if (j >= jobs_.size()) break;
      const uint64_t k = jobs_[j];
      size_t produced = 0;
      int rc = Z_OK;
      const bool whole =
          started && InflateChunk(&z, ahead_in_.data() + (starts_[k] - ahead_from_), sizes_[k],
                                  arena_.get() + j * stride_, stride_, Expected(k),
                                  k + 1 == sizes_.size(), &produced, &rc);
      if (whole) cache_[j].size = produced;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        state_[j].store(whole ? kReady : kHere, std::memory_order_release);
      }
      finished_.fetch_add(1, std::memory_order_release);
      done_.notify_all();
    }
    if (started) inflateEnd(&z);
  }

  // Waits until slot s is no longer being inflated ahead; whether it is
  // ready (else it is to be inflated here).
  bool WaitAhead(size_t s) {
    if (state_[s].load(std::memory_order_acquire) == kAhead) {
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, [&] { return state_[s].load(std::memory_order_acquire) != kAhead; });
    }
    return state_[s].load(std::memory_order_acquire) == kReady;
  }

  // The threads are done (or are waited for): their compressed bytes go,
  // and a chunk that they could not inflate leaves its slot.
  void EndAhead() {
    for (std::thread& t : inflaters_) t.join();
    inflaters_.clear();
    for (size_t j = 0; j < jobs_.size(); ++j) {
      if (state_[j].load(std::memory_order_acquire) == kReady) continue;
      slot_of_[jobs_[j]] = kNoSlot;
      cache_[j].chunk = kNoPlace;
    }
    ahead_ = false;
    ahead_in_ = {};
    jobs_ = {};
    state_.reset();
  }

  std::string path_;
  std::unique_ptr<File> file_;
  uint32_t chunk_length_;
  std::vector<uint64_t> starts_;
  std::vector<uint32_t> sizes_;
  z_stream z_;
  bool ready_ = false;
  std::string in_;
  size_t stride_ = 0;     // bytes of a slot
  size_t slots_ = 0;      // slots the cache may use now
  size_t max_slots_ = 0;  // and at most
  std::unique_ptr<char[]> arena_;
  size_t arena_slots_ = 0;
  std::vector<Slot> cache_;        // the slots in use
  std::vector<uint32_t> slot_of_;  // per chunk: its slot, or kNoSlot
  std::vector<bool> inflated_;     // per chunk: inflated before
  uint64_t clock_ = 0;

  // Inflating ahead: job j is chunk jobs_[j] into slot j.
  bool ahead_ = false;
  std::vector<uint64_t> jobs_;
  std::string ahead_in_;  // the compressed bytes from ahead_from_ on
  uint64_t ahead_from_ = 0;
  std::unique_ptr<std::atomic<uint8_t>[]> state_;  // per job
  std::atomic<size_t> next_job_{0}, finished_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::thread> inflaters_;
};

// A gzip file without a chunk table: inflated once, in Prepare, from its
// start to the end of the last range named, keeping the named bytes.
class GzipRangesData final : public ArticleData {
 public:
  GzipRangesData(std::string path, std::unique_ptr<ByteStream> stream)
      : path_(std::move(path)), stream_(std::move(stream)) {
    size_ = kUnknownSize;
  }

  bool Prepare(const std::vector<Range>& ranges, size_t* past_end, SourceError* error) override {
    *past_end = ranges.size();
    // The named bytes as spans that do not overlap, in offset order.
    std::vector<Range> sorted;
    uint64_t reach = 0;
    for (const Range& r : ranges) {
      reach = std::max(reach, EndOf(r.offset, r.length));
      if (r.length != 0) sorted.push_back(r);
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const Range& a, const Range& b) { return a.offset < b.offset; });
    std::vector<Range> spans;
    for (const Range& r : sorted) {
      const uint64_t end = EndOf(r.offset, r.length);
      if (!spans.empty() && r.offset <= spans.back().offset + spans.back().length) {
        Range& s = spans.back();
        s.length = std::max(s.offset + s.length, end) - s.offset;
      } else {
        spans.push_back({r.offset, end - r.offset});
      }
    }

    std::string block(kBlock, '\0');
    uint64_t at = 0;
    bool ended = false;
    // Takes the stream on to `to`, keeping the bytes in *keep when given.
    const auto advance = [&](uint64_t to, std::string* keep) {
      while (at < to && !ended) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kBlock, to - at));
        size_t got = 0;
        if (!stream_->Read(block.data(), n, &got, error)) return false;
        if (keep) keep->append(block, 0, got);
        at += got;
        ended = got < n;
      }
      return true;
    };
    for (const Range& s : spans) {
      if (!advance(s.offset, nullptr)) return false;
      if (ended) break;
      kept_.push_back({s.offset, {}});
      if (!advance(s.offset + s.length, &kept_.back().bytes)) return false;
    }
    // A range of no bytes still has to start within the data.
    if (!advance(reach, nullptr)) return false;
    if (ended) {
      size_ = at;
      for (size_t k = 0; k < ranges.size(); ++k) {
        if (EndOf(ranges[k].offset, ranges[k].length) > size_) {
          *past_end = k;
          break;
        }
      }
    }
    stream_.reset();  // nothing more is inflated
    return true;
  }

  bool Read(uint64_t offset, uint64_t length, std::string* out, SourceError* error) override {
    std::string_view view;
    if (!Find(offset, length, &view, error)) return false;
    out->assign(view);
    return true;
  }
  bool View(uint64_t offset, uint64_t length, std::string* scratch, std::string_view* view,
            SourceError* error) override {
    (void)scratch;
    return Find(offset, length, view, error);
  }
  std::string Where() const override { return " of the uncompressed data"; }

 private:
  // The kept bytes of a range.
  bool Find(uint64_t offset, uint64_t length, std::string_view* view, SourceError* error) const {
    if (length == 0) {
      *view = {};
      return true;
    }
    auto it = std::upper_bound(kept_.begin(), kept_.end(), offset,
                               [](uint64_t o, const Kept& k) { return o < k.offset; });
    if (it != kept_.begin()) {
      --it;
      const uint64_t from = offset - it->offset;
      if (from <= it->bytes.size() && length <= it->bytes.size() - from) {
        *view = std::string_view(it->bytes).substr(from, length);
        return true;
      }
    }
    *error = Fault(path_, offset, "the bytes asked for were not named by the index");
    return false;
  }

  struct Kept {
    uint64_t offset;
    std::string bytes;
  };
  std::string path_;
  std::unique_ptr<ByteStream> stream_;
  std::vector<Kept> kept_;  // in offset order
};

// --- the gzip header ---------------------------------------------------------

struct GzipHeader {
  bool gzip = false;
  bool chunked = false;
  uint32_t chunk_length = 0;
  std::vector<uint32_t> sizes;
  uint64_t end = 0;  // where the deflate data starts
};

// Reads the gzip header of f, when the file has the gzip magic.
bool ReadGzipHeader(File* f, const std::string& path, uint64_t size, GzipHeader* h,
                    SourceError* error) {
  std::string head;
  if (size < 2 || !ReadBytes(f, 0, 2, &head) || head != "\x1f\x8b") return true;
  h->gzip = true;
  const auto cut = [&](uint64_t at) {
    *error = Fault(path, at, "the gzip header is cut short");
    return false;
  };
  if (!ReadBytes(f, 0, 10, &head)) return cut(size);
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(head[k]); };
  if (byte(2) != 8) {
    *error = Fault(path, 2, "compression method " + std::to_string(byte(2)) + " is not deflate");
    return false;
  }
  const unsigned flags = byte(3);
  uint64_t pos = 10;
  if (flags & 4) {  // FEXTRA
    std::string x;
    if (!ReadBytes(f, pos, 2, &x)) return cut(size);
    const size_t xlen = static_cast<unsigned char>(x[0]) | static_cast<unsigned char>(x[1]) << 8;
    const uint64_t extra_at = pos + 2;
    if (!ReadBytes(f, extra_at, xlen, &x)) return cut(size);
    const auto u16 = [&](size_t k) {
      return static_cast<unsigned>(static_cast<unsigned char>(x[k]) |
                                   static_cast<unsigned char>(x[k + 1]) << 8);
    };
    for (size_t k = 0; k + 4 <= xlen;) {
      const size_t len = u16(k + 2);
      if (k + 4 + len > xlen) {
        *error = Fault(path, extra_at + k, "a gzip header field runs past the header");
        return false;
      }
      if (x[k] == 'R' && x[k + 1] == 'A') {
        if (len < 6 || u16(k + 4) != 1) {
          *error = Fault(path, extra_at + k, "the dictzip chunk table has an unknown form");
          return false;
        }
        h->chunk_length = u16(k + 6);
        const size_t count = u16(k + 8);
        if (h->chunk_length == 0 || 6 + 2 * count > len) {
          *error = Fault(path, extra_at + k, "the dictzip chunk table is damaged");
          return false;
        }
        h->sizes.resize(count);
        for (size_t c = 0; c < count; ++c) h->sizes[c] = u16(k + 10 + 2 * c);
        h->chunked = true;
      }
      k += 4 + len;
    }
    pos = extra_at + xlen;
  }
  for (unsigned flag : {8u, 16u}) {  // FNAME, FCOMMENT: zero-terminated
    if (!(flags & flag)) continue;
    std::string block;
    for (;;) {
      if (pos >= size) return cut(size);
      const size_t n = static_cast<size_t>(std::min<uint64_t>(4096, size - pos));
      if (!ReadBytes(f, pos, n, &block)) return cut(size);
      const size_t zero = block.find('\0');
      if (zero != std::string::npos) {
        pos += zero + 1;
        break;
      }
      pos += n;
    }
  }
  if (flags & 2) pos += 2;  // FHCRC
  h->end = pos;
  return true;
}

bool OpenFile(Env* env, const std::string& path, std::unique_ptr<File>* f, uint64_t* size,
              SourceError* error) {
  Status st = env->Open(path, OpenMode::kRead, f);
  if (st.ok()) st = (*f)->Size(size);
  if (!st.ok()) {
    *error = Fault(path, kNoPlace, "cannot be read: " + st.message());
    return false;
  }
  return true;
}

}  // namespace

bool OpenStream(Env* env, const std::string& path, bool inflate,
                std::unique_ptr<ByteStream>* stream, SourceError* error) {
  std::unique_ptr<File> f;
  uint64_t size = 0;
  if (!OpenFile(env, path, &f, &size, error)) return false;
  GzipHeader h;
  if (inflate && !ReadGzipHeader(f.get(), path, size, &h, error)) return false;
  if (h.gzip)
    *stream = std::make_unique<GzipStream>(path, std::move(f), size);
  else
    *stream = std::make_unique<PlainStream>(path, std::move(f), size);
  return true;
}

StreamReader::StreamReader(std::unique_ptr<ByteStream> stream) : stream_(std::move(stream)) {}

bool StreamReader::Fill(SourceError* error) {
  block_.resize(kBlock);
  size_t got = 0;
  if (!stream_->Read(block_.data(), block_.size(), &got, error)) return false;
  block_.resize(got);
  at_ = 0;
  ended_ = got == 0;
  return true;
}

StreamReader::Got StreamReader::ReadUntil(char delim, size_t limit, std::string* out,
                                          SourceError* error) {
  out->clear();
  bool any = false;
  for (;;) {
    if (at_ == block_.size()) {
      if (!ended_ && !Fill(error)) return Got::kError;
      if (ended_) return any ? Got::kCutShort : Got::kEnd;
    }
    any = true;
    const char* start = block_.data() + at_;
    const size_t left = block_.size() - at_;
    const void* hit = std::memchr(start, delim, left);
    const size_t n = hit ? static_cast<size_t>(static_cast<const char*>(hit) - start) : left;
    if (out->size() + n > limit) return Got::kTooLong;
    out->append(start, n);
    at_ += n;
    consumed_ += n;
    if (hit) {
      ++at_;
      ++consumed_;
      return Got::kPiece;
    }
  }
}

StreamReader::Got StreamReader::ReadExact(size_t n, std::string* out, SourceError* error) {
  out->clear();
  while (out->size() < n) {
    if (at_ == block_.size()) {
      if (!ended_ && !Fill(error)) return Got::kError;
      if (ended_) return out->empty() ? Got::kEnd : Got::kCutShort;
    }
    const size_t k = std::min(n - out->size(), block_.size() - at_);
    out->append(block_, at_, k);
    at_ += k;
    consumed_ += k;
  }
  return Got::kPiece;
}

bool OpenArticleData(Env* env, const std::string& path, std::unique_ptr<ArticleData>* data,
                     SourceError* error) {
  std::unique_ptr<File> f;
  uint64_t size = 0;
  if (!OpenFile(env, path, &f, &size, error)) return false;
  GzipHeader h;
  if (!ReadGzipHeader(f.get(), path, size, &h, error)) return false;
  if (!h.gzip) {
    *data = std::make_unique<PlainData>(path, std::move(f), size);
    return true;
  }
  if (!h.chunked) {
    *data = std::make_unique<GzipRangesData>(
        path, std::make_unique<GzipStream>(path, std::move(f), size));
    return true;
  }
  std::vector<uint64_t> starts(h.sizes.size());
  uint64_t end = h.end;
  for (size_t c = 0; c < h.sizes.size(); ++c) {
    starts[c] = end;
    end += h.sizes[c];
  }
  // The gzip trailer, CRC-32 and uncompressed size, ends the file. dictzip
  // ends the stream after the last chunk, in bytes the table does not count.
  std::string trailer;
  if (end + 8 > size || !ReadBytes(f.get(), size - 8, 8, &trailer)) {
    *error = Fault(
        path, size,
        "the file is cut short: its chunks and trailer need " + std::to_string(end + 8) + " bytes");
    return false;
  }
  const uint64_t total = static_cast<unsigned char>(trailer[4]) |
                         uint64_t{static_cast<unsigned char>(trailer[5])} << 8 |
                         uint64_t{static_cast<unsigned char>(trailer[6])} << 16 |
                         uint64_t{static_cast<unsigned char>(trailer[7])} << 24;
  const uint64_t capacity = uint64_t{h.chunk_length} * h.sizes.size();
  if (total > capacity || (!h.sizes.empty() && total <= capacity - h.chunk_length) ||
      (h.sizes.empty() && total != 0)) {
    *error =
        Fault(path, size - 4,
              "the uncompressed size " + std::to_string(total) + " does not match the chunk table");
    return false;
  }
  *data = std::make_unique<DictzipData>(path, std::move(f), h.chunk_length, std::move(starts),
                                        std::move(h.sizes), total);
  return true;
}

std::unique_ptr<ArticleData> PlainArticleData(std::string path, std::unique_ptr<File> file,
                                              uint64_t size) {
  return std::make_unique<PlainData>(std::move(path), std::move(file), size);
}

}  // namespace lexara::source_data
