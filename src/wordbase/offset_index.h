// The offset index of an entry file (doc/wordbase-format.md): the byte
// position of each line in file order, then the end record. Built by one
// pass over the entry file, checked against it before it is trusted, and
// turned into the working index that the search bisects. The CWordString
// members of this job (the checks, the writes, the working index and its
// kept copy) are defined in offset_index.cc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/progress.h"
#include "base/status.h"

namespace lexara {

// All 64 bits set: the search has no position.
inline constexpr uint64_t kNoPosition = ~uint64_t{0};

// The records of the entry file dic, as the offset index holds them: where
// each line starts (the first behind a UTF-16LE byte-order mark), then
// where indexing stops: the end of the file, or an empty line. A lone last
// byte is no code unit. *first_unordered is the first line (0-based) whose
// headword is smaller than the one before it, kNoPosition when there is
// none. The file is read through its mapping when the file layer gives one,
// else forward from the first line in blocks; progress shows the pass.
// *one_crlf (when given): every indexed line ends in exactly one CR before
// its line feed, so that a save would write it as it stands.
Status ScanEntryLines(File* dic, ProgressSink* progress, std::vector<uint64_t>* records,
                      uint64_t* first_unordered, bool* one_crlf = nullptr);

// ScanEntryLines of the entry file at path, run ahead of the open that
// needs it (on another thread, while the program waits for something
// else), with the file's stamp before and after the pass. It only reads.
// The open takes the results when the file still has that stamp.
struct EntryScan {
  std::string path;
  FileStamp before, after;
  Status status;
  std::vector<uint64_t> records;
  uint64_t first_unordered = kNoPosition;
  bool one_crlf = true;
};
EntryScan ScanEntryFileAhead(Env* env, const std::string& path);

}  // namespace lexara
