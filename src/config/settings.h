// "Lexara.json": the settings that "Lexara.cfg" has no room for, as a JSON
// document in the data folder (doc/config-format.md describes its layout).
//
// Reading is tolerant and never writes: a missing file, a file that is not
// JSON, or a member of the wrong type gives the default of what could not
// be read. Members this program does not know are kept and written back as
// they were, so that a newer program's settings survive an older one.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.h"

namespace lexara {

inline constexpr char kSettingsFileName[] = "Lexara.json";
// The Hunspell dictionary of a dictionary that is not to be stemmed.
inline constexpr char kNoHunspell[] = "none";
// The words read that the history keeps, newest first.
inline constexpr size_t kMaxHistoryWords = 50;
// The entry pane's zoom factors that a file may hold; 1 is the actual size.
inline constexpr double kMinZoom = 0.25;
inline constexpr double kMaxZoom = 5.0;

struct Settings {
  // View, Follow Input Language: the script of a typed word may make
  // another dictionary current.
  bool follow_input_language = true;
  // By dictionary name: the Hunspell dictionary ("ru_RU", "de_DE", ...) its
  // words are stemmed with, or kNoHunspell. A name without a value has none
  // chosen yet.
  std::map<std::u16string, std::string> hunspell;
  // The history of the words read, newest first, at most kMaxHistoryWords;
  // no word is empty.
  std::vector<std::u16string> history;
  // By dictionary name: the zoom factor of the entry pane, within kMinZoom
  // and kMaxZoom. A name without a value shows at the actual size (1).
  std::map<std::u16string, double> zoom;
  // By dictionary name: the dictionary it was made from (a reversed one's
  // source), where the links of its entries lead.
  std::map<std::u16string, std::u16string> source;

  // The Hunspell dictionary set for a dictionary: empty when none is set or
  // it is kNoHunspell.
  std::string HunspellFor(std::u16string_view dict) const;
  // The zoom factor kept for a dictionary: 1 when none is kept.
  double ZoomFor(std::u16string_view dict) const;

  // Members of the file that the fields above do not cover, as the JSON
  // text of an object (top level) and by dictionary name (the members of
  // its object other than "hunspell" and "source"). Empty when there are
  // none.
  std::string other_members;
  std::map<std::u16string, std::string> other_dict_members;

  bool operator==(const Settings&) const = default;
};

// The settings of a JSON text; whatever cannot be read keeps its default.
// A text that is not a JSON object, or nests deeper than kMaxJsonDepth, is
// damaged: the defaults, with *damage (when given) saying why.
Settings ParseSettings(std::string_view json_text, std::string* damage = nullptr);
// The JSON text of the settings (indented, with a final line feed).
// ParseSettings of it gives the same settings back.
std::string SerializeSettings(const Settings& settings);

// folder ends with '/' (or is empty for the working folder). Reads
// folder + "Lexara.json"; nothing is ever written by a read. A damaged file
// (over 4 MiB, not a JSON object, nested too deep) gives the defaults and,
// in *damage when given, a Corruption naming the file; a missing one gives
// the defaults and OK.
Settings ReadSettings(Env* env, const std::string& folder, Status* damage = nullptr);
// Writes folder + "Lexara.json" through a temporary file that is synced and
// renamed over it, so that a stop in between leaves the old file or the new
// one, never a part. The old file stays when the write fails.
Status WriteSettings(Env* env, const std::string& folder, const Settings& settings);

}  // namespace lexara
