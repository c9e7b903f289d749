// The configuration state of the application and its file "Lexara.cfg".
// The byte layout is described in doc/config-format.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.h"
#include "config/dict_info.h"

namespace lexara {

inline constexpr char kConfigFileName[] = "Lexara.cfg";

struct WindowRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const WindowRect&) const = default;
};

struct AppConfig {
  std::vector<CDictInfo> m_arrDicts;
  int32_t m_nCurDict = 0;
  WindowRect m_rcWindow;
  int32_t m_nLeftPaneWidth = 0;
  int32_t m_nLeftPaneMin = 0;
  int32_t m_bHideHistory = 0;
  int32_t m_bShowToolBar = 0;
  int32_t m_bShowStatusBar = 0;
  int32_t m_bTextView = 0;

  // The current record. Throws std::invalid_argument when m_nCurDict does
  // not index a record.
  CDictInfo& CurrentDict();
  const CDictInfo& CurrentDict() const;

  bool operator==(const AppConfig&) const = default;
};

// The bytes of the file for a state, and the state read from bytes.
// SerializeConfig writes N = m_arrDicts.size() and both reserved strings
// empty, so ParseConfig of its output into a fresh state and SerializeConfig
// again gives the same bytes.
std::string SerializeConfig(const AppConfig& cfg);

enum class ConfigParse {
  kComplete,  // every field and record was read
  kDamaged,   // reading stopped at a read error; fields read before it are set
};
// ParseConfig assigns each field as it is read and appends each record to
// m_arrDicts once the whole record has been read; a field not reached keeps
// its value and a record cut short is dropped. A negative record count is a
// read error of the first field; so, after the records that are present, is
// a count larger than the bytes left could hold. Bytes after the last record
// are not looked at. m_nCurDict is taken as it stands.
ConfigParse ParseConfig(std::string_view data, AppConfig* cfg);

// folder ends with '/' (or is empty for the working folder).
//
// WriteConfig: creates or empties folder + "Lexara.cfg" and writes the whole
// state; false when the file cannot be written.
bool WriteConfig(Env* env, const std::string& folder, const AppConfig& cfg);

// CreateDefaultConfig: appends "EngRus", "RusEng", "EngArm", "ArmEng", then
// WriteConfig.
bool CreateDefaultConfig(Env* env, const std::string& folder, AppConfig* cfg);

// ReadConfig: reads folder + "Lexara.cfg" into cfg. A missing file gives the
// defaults (and the result of writing them). A damaged file keeps what was
// read, appends the defaults, rewrites the file and returns true. Afterwards
// m_nCurDict always indexes a record: a value outside 0..N-1 is clamped and a
// state with no records gets the four defaults (and is written; the result is
// still true). A file that cannot be read in full counts as damaged, and so
// does one that is longer than its records: it is read field by field, never
// more of it than the fields take, and bytes after the last record are
// damage. Memory is bounded by the fields, not by the file.
bool ReadConfig(Env* env, const std::string& folder, AppConfig* cfg);

// PeekConfig: reads folder + "Lexara.cfg" as ReadConfig does, but writes
// nothing and changes nothing: false when the file is missing, damaged or
// holds no record, which ReadConfig would mend.
bool PeekConfig(Env* env, const std::string& folder, AppConfig* cfg);

}  // namespace lexara
