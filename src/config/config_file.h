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
// SaveConfig: writes the whole state to folder + "Lexara.cfg", atomically (a
// fresh file beside it, synced and renamed over it): a stop or a failure at
// any point leaves the old file whole. The status says why a write failed.
// WriteConfig is the same as a bool.
Status SaveConfig(Env* env, const std::string& folder, const AppConfig& cfg);
bool WriteConfig(Env* env, const std::string& folder, const AppConfig& cfg);

// CreateDefaultConfig: appends "EngRus", "RusEng", "EngArm", "ArmEng", then
// WriteConfig.
bool CreateDefaultConfig(Env* env, const std::string& folder, AppConfig* cfg);

enum class ConfigLoad {
  kRead,     // the file was read whole and holds at least one record
  kMissing,  // it cannot be opened
  kDamaged,  // it ends early, a field is out of bounds, or it holds no record
};
// LoadConfig: reads folder + "Lexara.cfg" into cfg and writes nothing. A
// missing or damaged file keeps what was read and gets the defaults appended
// in memory, each one whose name no record has already. Afterwards
// m_nCurDict always indexes a record (a value outside 0..N-1 is clamped).
// The file is read field by field, never more of it than the fields take;
// bytes after the last record are not read and are no damage. Memory is
// bounded by the fields, not by the file.
ConfigLoad LoadConfig(Env* env, const std::string& folder, AppConfig* cfg);

// ReadConfig: LoadConfig, and a missing file is written with the defaults at
// once: false when that write fails. A damaged file is not rewritten here;
// the next write of the configuration replaces it. True otherwise.
bool ReadConfig(Env* env, const std::string& folder, AppConfig* cfg);

// PeekConfig: reads folder + "Lexara.cfg" as LoadConfig does, but appends
// nothing: false when the file is missing, damaged or holds no record, where
// LoadConfig would add the defaults.
bool PeekConfig(Env* env, const std::string& folder, AppConfig* cfg);

}  // namespace lexara
