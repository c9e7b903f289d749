// ParseConfig on arbitrary bytes. What it reads must fit in the input and
// agree with the record count of the file; whatever state it reads must survive
// SerializeConfig and ParseConfig unchanged, and a second serialisation must
// give the same bytes. The input also goes into a state that already holds
// values and records: the fields reached must come out as in a fresh state,
// the others must keep what they had.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "config/config_file.h"
#include "fuzz_util.h"

using lexara::AppConfig;
using lexara::CDictInfo;
using lexara::ConfigParse;
using lexara::ParseConfig;
using lexara::SerializeConfig;

namespace {

constexpr int32_t kMark = 0x5A5A5A5A;

AppConfig MarkedState() {
  AppConfig cfg;
  cfg.m_arrDicts.emplace_back(u"Kept", u"already here");
  cfg.m_nCurDict = kMark;
  cfg.m_rcWindow = {kMark, kMark, kMark, kMark};
  cfg.m_nLeftPaneWidth = kMark;
  cfg.m_nLeftPaneMin = kMark;
  cfg.m_bHideHistory = kMark;
  cfg.m_bShowToolBar = kMark;
  cfg.m_bShowStatusBar = kMark;
  cfg.m_bTextView = kMark;
  return cfg;
}

// Fields are read in file order and reading stops at the first error. A
// field that was read holds the same value in both states; one that was not
// holds the mark in one and 0 in the other. So the fields that agree must
// come first, and the rectangle (one field of four numbers) is read whole or
// not at all.
void CheckKeptFields(const AppConfig& fresh, const AppConfig& marked) {
  const int32_t got[] = {marked.m_nCurDict,       marked.m_rcWindow.left,   marked.m_rcWindow.top,
                         marked.m_rcWindow.right, marked.m_rcWindow.bottom, marked.m_nLeftPaneWidth,
                         marked.m_nLeftPaneMin,   marked.m_bHideHistory,    marked.m_bShowToolBar,
                         marked.m_bShowStatusBar, marked.m_bTextView};
  const int32_t want[] = {fresh.m_nCurDict,       fresh.m_rcWindow.left,   fresh.m_rcWindow.top,
                          fresh.m_rcWindow.right, fresh.m_rcWindow.bottom, fresh.m_nLeftPaneWidth,
                          fresh.m_nLeftPaneMin,   fresh.m_bHideHistory,    fresh.m_bShowToolBar,
                          fresh.m_bShowStatusBar, fresh.m_bTextView};
  bool read[std::size(got)];
  bool stopped = false;
  for (size_t i = 0; i < std::size(got); ++i) {
    read[i] = got[i] == want[i];
    if (read[i]) {
      FUZZ_CHECK(!stopped);
    } else {
      FUZZ_CHECK(got[i] == kMark);
      FUZZ_CHECK(want[i] == 0);
      stopped = true;
    }
  }
  FUZZ_CHECK(read[1] == read[2] && read[2] == read[3] && read[3] == read[4]);

  // Records are only appended, and only whole ones.
  FUZZ_CHECK(marked.m_arrDicts.size() == fresh.m_arrDicts.size() + 1);
  FUZZ_CHECK(marked.m_arrDicts[0] == CDictInfo(u"Kept", u"already here"));
  for (size_t i = 0; i < fresh.m_arrDicts.size(); ++i)
    FUZZ_CHECK(marked.m_arrDicts[i + 1] == fresh.m_arrDicts[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  AppConfig first;
  const ConfigParse result = ParseConfig(input, &first);

  // Records are read whole from the input, so they fit in it: the header
  // takes at least 56 bytes, a record its two fonts (184 bytes) and at least
  // one byte per length prefix and per character. And the count in the file
  // says how many a complete read yields.
  uint64_t least = 56;
  for (const CDictInfo& d : first.m_arrDicts)
    least += 2 * 92 + 4 + d.m_strName.size() + d.m_strInfo.size() + d.m_strUpCase.size() +
             d.m_strLoCase.size();
  FUZZ_CHECK(first.m_arrDicts.empty() || least <= size);
  int32_t n = -1;
  if (size >= 4) std::memcpy(&n, data, 4);
  if (result == ConfigParse::kComplete)
    FUZZ_CHECK(n >= 0 && first.m_arrDicts.size() == static_cast<size_t>(n));
  else
    FUZZ_CHECK(first.m_arrDicts.empty() || first.m_arrDicts.size() < static_cast<size_t>(n));

  const std::string bytes = SerializeConfig(first);
  AppConfig second;
  FUZZ_CHECK(ParseConfig(bytes, &second) == ConfigParse::kComplete);
  FUZZ_CHECK(second == first);
  FUZZ_CHECK(SerializeConfig(second) == bytes);

  AppConfig marked = MarkedState();
  FUZZ_CHECK(ParseConfig(input, &marked) == result);
  CheckKeptFields(first, marked);
  return 0;
}
