#include "wordbase/journal.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>

#include "base/text.h"
#include "wordbase/paths.h"

namespace lexara {
namespace {

// A record's first line: U+0001, "LXJ", the operation, the time in seconds,
// the same time in words, and the number of code units of the line that
// follows (so that a line cut short and ended later is not taken for whole).
constexpr char16_t kHeaderStart[] = u"\u0001LXJ ";

std::string Utf16Bytes(std::u16string_view s) {
  std::string out(s.size() * 2, '\0');
  std::memcpy(out.data(), s.data(), out.size());
  return out;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  size_t from = 0;
  while (from < s.size()) {
    size_t end = s.find(' ', from);
    if (end == std::string::npos) end = s.size();
    if (end > from) out.push_back(s.substr(from, end - from));
    from = end + 1;
  }
  return out;
}

bool KnownOp(const std::string& op) {
  for (EditKind k : {EditKind::kAdd, EditKind::kEdit, EditKind::kDelete, EditKind::kUpdate,
                     EditKind::kRestore, EditKind::kRecover})
    if (op == EditKindName(k)) return true;
  return false;
}

// The header line's fields; false when the line is none.
bool ParseHeader(std::u16string_view line, std::string* op, int64_t* time, uint64_t* units) {
  const std::u16string_view start(kHeaderStart);
  if (!line.starts_with(start)) return false;
  std::u16string_view rest = line.substr(start.size());
  while (!rest.empty() && rest.back() == u'\r') rest.remove_suffix(1);
  for (char16_t c : rest)
    if (c > 0x7E) return false;
  const std::vector<std::string> w = Words(Utf16ToUtf8(rest));
  uint64_t seconds = 0;
  if (w.size() != 4 || !KnownOp(w[0]) || !ParseU64(w[1], &seconds) || !ParseU64(w[3], units))
    return false;
  *op = w[0];
  *time = static_cast<int64_t>(seconds);
  return true;
}

}  // namespace

std::string JournalPathIn(const std::string& folder, std::u16string_view name) {
  return folder + Utf16ToUtf8(name) + kJournalExtension;
}

std::string DeletedJournalPathIn(const std::string& folder, std::u16string_view name) {
  return JournalPathIn(folder, name) + kDeletedJournalSuffix;
}

std::string EditLogPathIn(const std::string& folder, std::u16string_view name) {
  return folder + Utf16ToUtf8(name) + kEditLogExtension;
}

const char* EditKindName(EditKind kind) {
  switch (kind) {
    case EditKind::kAdd:
      return "add";
    case EditKind::kEdit:
      return "edit";
    case EditKind::kDelete:
      return "delete";
    case EditKind::kUpdate:
      return "update";
    case EditKind::kRestore:
      return "restore";
    case EditKind::kRecover:
      return "recover";
  }
  return "edit";
}

std::string IsoTime(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

Status AppendJournal(Env* env, const std::string& path, const std::vector<JournalRecord>& records,
                     uint64_t* old_size) {
  *old_size = 0;
  if (records.empty()) return Status::OK();
  std::string bytes;
  for (const JournalRecord& r : records) {
    const uint64_t seconds = r.time < 0 ? 0 : static_cast<uint64_t>(r.time);
    const std::string header = "LXJ " + r.op + " " + std::to_string(seconds) + " " +
                               IsoTime(r.time) + " " + std::to_string(r.line.size());
    bytes += Utf16Bytes(u"\u0001" + Utf8ToUtf16(header) + u"\r\n" + r.line + u"\r\n");
  }
  const bool existed = env->Exists(path);
  std::unique_ptr<File> f;
  Status s = env->Open(path, existed ? OpenMode::kReadWrite : OpenMode::kCreateTruncate, &f);
  if (!s.ok()) return s;
  uint64_t end = 0;
  if (!(s = f->SeekEnd(&end)).ok()) return s;
  *old_size = end;
  // A last record cut short is ended, on a whole code unit, so that the new
  // records start lines of their own.
  std::string lead;
  if (end % 2 != 0) lead.push_back('\0');
  const uint64_t whole = end + lead.size();
  if (whole >= 2) {
    unsigned char last[2] = {'\n', 0};
    const size_t tail = static_cast<size_t>(end - (whole - 2));
    size_t got = 0;
    if (!(s = f->ReadAt(whole - 2, last, tail, &got)).ok()) return s;
    if (got != tail) return Status::IOError(path + ": short read");
    if (last[0] != '\n' || last[1] != 0) lead += Utf16Bytes(u"\r\n");
  }
  bytes.insert(0, lead);
  if (!(s = f->Write(bytes.data(), bytes.size())).ok() || !(s = f->Sync()).ok()) {
    f->SetLength(end);
    f.reset();
    if (!existed) env->Remove(path);
    return s;
  }
  f.reset();
  if (!existed && !(s = env->SyncDir(FolderOf(path))).ok()) return s;
  return Status::OK();
}

void CutJournal(Env* env, const std::string& path, uint64_t old_size) {
  if (old_size == 0) {
    env->Remove(path);
    return;
  }
  std::unique_ptr<File> f;
  if (env->Open(path, OpenMode::kWriteExisting, &f).ok()) f->SetLength(old_size);
}

namespace {

// The lines of a journal from its end, each without its line feed: a
// block of the file in memory at a time, and a line only when it is short
// enough to be one a record holds. Whatever follows the last line feed (a
// record cut short) is no line.
class LinesFromTheEnd {
 public:
  LinesFromTheEnd(File* file, uint64_t size) : file_(file) {
    cursor_ = size & ~uint64_t{1};  // a last byte on its own is half a unit
    const uint64_t lf = LineFeedBefore(cursor_);
    cursor_ = lf == kNone ? 0 : lf + 2;
  }

  // The line before the last one given (its bytes in *units, or *too_long
  // set and nothing read); false at the start of the file or on a failed
  // read (then failed() says so).
  bool Previous(std::u16string* units, bool* too_long) {
    if (cursor_ == 0 || failed_) return false;
    const uint64_t end = cursor_ - 2;  // at its line feed
    const uint64_t lf = LineFeedBefore(end);
    const uint64_t start = lf == kNone ? 0 : lf + 2;
    if (failed_) return false;
    cursor_ = start;
    *too_long = end - start > kMaxJournalLineBytes;
    units->clear();
    if (*too_long) return true;
    units->resize(static_cast<size_t>((end - start) / 2));
    size_t got = 0;
    if (!file_->ReadAt(start, units->data(), units->size() * 2, &got).ok() ||
        got != units->size() * 2) {
      failed_ = true;
      return false;
    }
    return true;
  }
  bool failed() const { return failed_; }

 private:
  static constexpr uint64_t kNone = ~uint64_t{0};
  static constexpr uint64_t kBlock = 1 << 20;

  // The offset of the last U+000A that starts before `before` (even), or
  // kNone.
  uint64_t LineFeedBefore(uint64_t before) {
    while (before >= 2) {
      const uint64_t from = before > kBlock ? before - kBlock : 0;
      const size_t n = static_cast<size_t>(before - from);
      block_.resize(n);
      size_t got = 0;
      if (!file_->ReadAt(from, block_.data(), n, &got).ok() || got != n) {
        failed_ = true;
        return kNone;
      }
      // The byte 0x0A searched for as the library does it, fast over long
      // runs without one; a unit is one at an even offset with a zero after.
      for (size_t end = n; end > 0;) {
        const void* hit = ::memrchr(block_.data(), '\n', end);
        if (!hit) break;
        const size_t k = static_cast<size_t>(static_cast<const char*>(hit) - block_.data());
        if (k % 2 == 0 && k + 1 < n && block_[k + 1] == 0) return from + k;
        end = k;
      }
      before = from;
    }
    return kNone;
  }

  File* file_;
  uint64_t cursor_ = 0;  // where the lines not given yet end
  std::string block_;
  bool failed_ = false;
};

}  // namespace

Status ScanJournal(Env* env, const std::string& path,
                   const std::function<bool(JournalRecord&&)>& visit) {
  if (!env->Exists(path)) return Status::OK();
  std::unique_ptr<File> f;
  Status s = env->Open(path, OpenMode::kRead, &f);
  uint64_t size = 0;
  if (s.ok()) s = f->Size(&size);
  if (!s.ok()) return s;
  LinesFromTheEnd lines(f.get(), size);
  // Read from the end, a record is a line and the header before it that
  // gives its length; a line that no header claims is passed over.
  std::u16string line, before;
  bool line_too_long = false, before_too_long = false, have_line = false;
  while (lines.Previous(&before, &before_too_long)) {
    JournalRecord r;
    uint64_t units = 0;
    if (have_line && !line_too_long && !before_too_long &&
        ParseHeader(before, &r.op, &r.time, &units)) {
      std::u16string_view text(line);
      if (!text.empty() && text.back() == u'\r') text.remove_suffix(1);
      if (text.size() == units) {
        r.line.assign(text);
        if (!visit(std::move(r))) return Status::OK();
        have_line = false;
        continue;
      }
    }
    std::swap(line, before);
    line_too_long = before_too_long;
    have_line = true;
  }
  if (lines.failed()) return Status::IOError(path + ": cannot be read");
  return Status::OK();
}

Status ReadJournal(Env* env, const std::string& path, std::vector<JournalRecord>* newest_first) {
  newest_first->clear();
  return ScanJournal(env, path, [&](JournalRecord&& r) {
    newest_first->push_back(std::move(r));
    return true;
  });
}

}  // namespace lexara
