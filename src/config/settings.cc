/*
 * Turns the settings document into a Settings value and back. ReadSettings loads the file under a
 * size limit and hands its text to ParseSettings, which picks out the members it knows and stores
 * the rest as JSON text. SerializeSettings starts from that text and lays the known members over
 * it, and WriteSettings puts the result in place of the file. A write replaces the whole document,
 * so a caller changing one setting reads the settings first and edits only that field.
 */
#include "config/settings.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "base/text.h"
#include "config/json_text.h"

namespace lexara {
namespace {

using nlohmann::json;

constexpr char kFollowKey[] = "follow_input_language";
constexpr char kDictsKey[] = "dictionaries";
constexpr char kHunspellKey[] = "hunspell";
constexpr char kHistoryKey[] = "history";
constexpr char kZoomKey[] = "zoom";
constexpr char kSourceKey[] = "source";
// A settings file is a few hundred bytes; a larger one than this is not ours.
constexpr uint64_t kMaxSettingsBytes = 4 << 20;

// A Hunspell dictionary name forms the paths NAME.aff and NAME.dic in the
// Hunspell folder: no separator, no leading dot.
bool IsHunspellName(const std::string& name) {
  // Dots after the first character pass, and so does kNoHunspell itself, so "none" is read and
  // written like a dictionary name.
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '@' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// Both ends belong to the range: 0.25 and 5.0 pass, 5.01 does not. Parsing and serializing both
// ask it, so a factor out of range in memory is not written.
bool IsZoomFactor(double z) { return z >= kMinZoom && z <= kMaxZoom; }

// Invalid UTF-8 in a string becomes the replacement character, where the library's default handler
// would throw. The indent of -1 keeps the text on one line.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// The members of an object other than the named ones; empty when none.
std::string OtherMembers(const json& object, std::initializer_list<const char*> known) {
  json rest = json::object();
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool is_known = false;
    for (const char* k : known) is_known |= it.key() == k;
    if (!is_known) rest[it.key()] = it.value();
  }
  return rest.empty() ? std::string() : Dump(rest);
}

// Gives an object whatever the text is, so the caller can set members by key, which the library
// refuses on an array or a string.
json ObjectOf(const std::string& text) {
  json j;
  std::string why;
  if (text.empty() || !ParseBoundedJson(text, &j, &why)) return json::object();
  return j.is_object() ? j : json::object();
}

}  // namespace

std::string Settings::HunspellFor(std::u16string_view dict) const {
  auto it = hunspell.find(std::u16string(dict));
  if (it == hunspell.end() || it->second == kNoHunspell) return {};
  return it->second;
}

double Settings::ZoomFor(std::u16string_view dict) const {
  auto it = zoom.find(std::u16string(dict));
  return it == zoom.end() ? 1.0 : it->second;
}

Settings ParseSettings(std::string_view json_text, std::string* damage) {
  Settings s;
  json doc;
  std::string why;
  if (!ParseBoundedJson(json_text, &doc, &why) || !doc.is_object()) {
    // ParseBoundedJson leaves why empty when the text parses, so a document such as [1] gets its
    // message here.
    if (damage) *damage = why.empty() ? "not a JSON object" : why;
    return s;
  }
  if (auto it = doc.find(kFollowKey); it != doc.end() && it->is_boolean())
    s.follow_input_language = it->get<bool>();
  if (auto it = doc.find(kDictsKey); it != doc.end() && it->is_object()) {
    for (auto d = it->begin(); d != it->end(); ++d) {
      if (!d->is_object()) continue;
      const std::u16string name = Utf8ToUtf16(d.key());
      if (auto h = d->find(kHunspellKey); h != d->end() && h->is_string()) {
        const std::string value = h->get<std::string>();
        if (IsHunspellName(value)) s.hunspell[name] = value;
      }
      if (auto f = d->find(kSourceKey); f != d->end() && f->is_string()) {
        std::u16string from = Utf8ToUtf16(f->get<std::string>());
        if (!from.empty()) s.source[name] = std::move(from);
      }
      std::string rest = OtherMembers(*d, {kHunspellKey, kSourceKey});
      if (!rest.empty()) s.other_dict_members[name] = std::move(rest);
    }
  }
  if (auto it = doc.find(kHistoryKey); it != doc.end() && it->is_array()) {
    for (const json& w : *it) {
      // The limit counts words kept, so elements skipped below take no place: 3 numbers followed
      // by 50 words still give 50 words.
      if (s.history.size() == kMaxHistoryWords) break;
      if (!w.is_string()) continue;
      std::u16string word = Utf8ToUtf16(w.get<std::string>());
      if (!word.empty()) s.history.push_back(std::move(word));
    }
  }
  if (auto it = doc.find(kZoomKey); it != doc.end() && it->is_object()) {
    for (auto z = it->begin(); z != it->end(); ++z) {
      if (!z->is_number()) continue;
      const double factor = z->get<double>();
      // NaN fails both comparisons.
      if (IsZoomFactor(factor) && factor != 1.0) s.zoom[Utf8ToUtf16(z.key())] = factor;
    }
  }
  // A "zoom" that is no object is not ours to read: it is kept as it is.
  const auto zoom = doc.find(kZoomKey);
  if (zoom != doc.end() && zoom->is_object())
    s.other_members = OtherMembers(doc, {kFollowKey, kDictsKey, kHistoryKey, kZoomKey});
  else
    s.other_members = OtherMembers(doc, {kFollowKey, kDictsKey, kHistoryKey});
  return s;
}

std::string SerializeSettings(const Settings& settings) {
  json doc = ObjectOf(settings.other_members);
  doc[kFollowKey] = settings.follow_input_language;
  json dicts = json::object();
  // These go in before the two loops below because each assignment replaces the whole object of
  // its dictionary; done later, it would wipe out the members those loops set.
  for (const auto& [name, members] : settings.other_dict_members)
    dicts[Utf16ToUtf8(name)] = ObjectOf(members);
  for (const auto& [name, value] : settings.hunspell) {
    if (!IsHunspellName(value)) continue;
    json& d = dicts[Utf16ToUtf8(name)];
    if (!d.is_object()) d = json::object();
    d[kHunspellKey] = value;
  }
  for (const auto& [name, from] : settings.source) {
    if (from.empty()) continue;
    json& d = dicts[Utf16ToUtf8(name)];
    if (!d.is_object()) d = json::object();
    d[kSourceKey] = Utf16ToUtf8(from);
  }
  doc[kDictsKey] = std::move(dicts);
  // An empty history leaves no member behind.
  json history = json::array();
  for (const std::u16string& w : settings.history) {
    if (history.size() == kMaxHistoryWords) break;
    if (!w.empty()) history.push_back(Utf16ToUtf8(w));
  }
  if (!history.empty()) doc[kHistoryKey] = std::move(history);
  // Only the dictionaries shown larger or smaller than the actual size.
  json zoom = json::object();
  for (const auto& [name, factor] : settings.zoom)
    if (IsZoomFactor(factor) && factor != 1.0) zoom[Utf16ToUtf8(name)] = factor;
  // With no factor to write, a "zoom" that came in through other_members stays as it was;
  // otherwise the new object takes its place.
  if (!zoom.empty()) doc[kZoomKey] = std::move(zoom);
  return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

Settings ReadSettings(Env* env, const std::string& folder, Status* damage) {
  const std::string path = folder + kSettingsFileName;
  const auto damaged = [&](const std::string& why) {
    if (damage) *damage = Status::Corruption(path + ": " + why + "; the defaults are used");
    return Settings{};
  };
  // Set first because the plain returns below, for a file that can't be opened, sized or read,
  // give the defaults and leave this OK.
  if (damage) *damage = Status::OK();
  std::unique_ptr<File> f;
  if (!env->Open(path, OpenMode::kRead, &f).ok()) return {};
  uint64_t size = 0;
  if (!f->Size(&size).ok()) return {};
  // Checked before the buffer is allocated, so that a huge file can't claim its size in memory;
  // exactly 4194304 bytes still pass.
  if (size > kMaxSettingsBytes) return damaged("larger than 4 MiB");
  std::string text(static_cast<size_t>(size), '\0');
  size_t got = 0;
  if (!f->ReadAt(0, text.data(), text.size(), &got).ok()) return {};
  // Cuts off the zero fill when the read got fewer bytes than Size gave, so that only bytes from
  // the file are parsed.
  text.resize(got);
  std::string why;
  Settings s = ParseSettings(text, &why);
  if (!why.empty()) return damaged(why);
  return s;
}

Status WriteSettings(Env* env, const std::string& folder, const Settings& settings) {
  return ReplaceFileAtomically(env, folder + kSettingsFileName, SerializeSettings(settings));
}

}  // namespace lexara
