/*
 * Keeps the starred headwords of one dictionary in memory, stores them as a JSON file, and turns
 * entries into tab-separated flashcard lines. Load replaces the list with the file's, Toggle and
 * Remove change it and set dirty_, and Save writes only while dirty_ is set. items_ and keys_ run
 * in parallel, so an index from Find serves both, and each insert or erase has to touch both. When
 * Load cannot make sense of an existing file, damaged_ makes the next writing Save rename that
 * file first.
 */
#include "wordbase/favourites.h"

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "base/text.h"
#include "config/json_text.h"
#include "wordbase/keys.h"

namespace lexara {
namespace {

using nlohmann::json;

// These names are the file format: with another list key, Load would take existing files for
// damaged, and with another item key it would skip their items.
constexpr char kListKey[] = "favourites";
constexpr char kHeadwordKey[] = "headword";
constexpr char kTimeKey[] = "time";

bool IsLineBreakOrTab(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r'; }

}  // namespace

std::string FavouritesPathIn(const std::string& folder, std::u16string_view name) {
  return folder + Utf16ToUtf8(name) + ".FAVOURITES";
}

std::string DamagedFavouritesPathIn(const std::string& folder, std::u16string_view name) {
  return FavouritesPathIn(folder, name) + ".bad";
}

Favourites::Favourites(Env* env, std::string folder, const CDictInfo& dict)
    : env_(env),
      path_(FavouritesPathIn(folder, dict.m_strName)),
      damaged_path_(DamagedFavouritesPathIn(folder, dict.m_strName)),
      upcase_(dict.m_strUpCase),
      locase_(dict.m_strLoCase) {}

// Two spellings with the same search key count as one favourite; the stored headword keeps the
// spelling it was starred with.
std::u16string Favourites::Key(std::u16string_view headword) const {
  return SearchKey(headword, upcase_, locase_);
}

int Favourites::Find(std::u16string_view key) const {
  auto it = std::find(keys_.begin(), keys_.end(), key);
  return it == keys_.end() ? -1 : static_cast<int>(it - keys_.begin());
}

Status Favourites::Load() {
  items_.clear();
  keys_.clear();
  dirty_ = false;
  damaged_ = false;
  std::unique_ptr<File> f;
  Status st = env_->Open(path_, OpenMode::kRead, &f);
  if (!st.ok()) {
    // A missing file leaves damaged_ false, so an empty list is the normal start and Save can
    // simply create the file.
    if (!env_->Exists(path_)) return Status::NotFound(path_);
    // There is a file, and what it holds is not known: it is not written over.
    damaged_ = true;
    return st;
  }
  const auto damaged = [&](const std::string& why) {
    damaged_ = true;
    return Status::Corruption(path_ + ": " + why);
  };
  uint64_t size = 0;
  if (!(st = f->Size(&size)).ok()) return damaged(st.message());
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (size > kMaxFavouritesFileBytes) return damaged("too large for a list");
  std::string text(static_cast<size_t>(size), '\0');
  size_t got = 0;
  if (!(st = f->ReadAt(0, text.data(), text.size(), &got)).ok()) return damaged(st.message());
  // A read may give fewer bytes than Size reported; without the cut the parser would meet trailing
  // zero bytes.
  text.resize(got);
  json doc;
  std::string why;
  if (!ParseBoundedJson(text, &doc, &why)) return damaged(why);
  auto list = doc.is_object() ? doc.find(kListKey) : doc.end();
  if (!doc.is_object() || list == doc.end() || !list->is_array())
    return damaged("not a list of favourites");
  // An unusable item is skipped and does not make the file damaged. A time of 1.5 is not an
  // integer, so its item is dropped; of two items with the same key the first stays. dirty_
  // remains false, so loading alone never rewrites the file.
  for (const json& item : *list) {
    if (items_.size() >= kMaxFavourites) break;
    if (!item.is_object()) continue;
    auto h = item.find(kHeadwordKey);
    auto t = item.find(kTimeKey);
    if (h == item.end() || !h->is_string() || t == item.end() || !t->is_number_integer()) continue;
    Favourite fav{Trim(Utf8ToUtf16(h->get<std::string>())), t->get<int64_t>()};
    std::u16string key = Key(fav.headword);
    if (key.empty() || fav.headword.size() > kMaxFavouriteLength || Find(key) >= 0) continue;
    keys_.push_back(std::move(key));
    items_.push_back(std::move(fav));
  }
  return Status::OK();
}

Favourites::Change Favourites::Toggle(std::u16string_view headword, int64_t time) {
  std::u16string h = Trim(headword);
  std::u16string key = Key(h);
  if (key.empty() || h.size() > kMaxFavouriteLength) return Change::kNotAWord;
  // Looked up before the limit is tested, so a favourite can still be removed from a full list.
  if (const int at = Find(key); at >= 0) {
    items_.erase(items_.begin() + at);
    keys_.erase(keys_.begin() + at);
    dirty_ = true;
    return Change::kRemoved;
  }
  if (items_.size() >= kMaxFavourites) return Change::kFull;
  items_.insert(items_.begin(), Favourite{std::move(h), time});
  keys_.insert(keys_.begin(), std::move(key));
  dirty_ = true;
  return Change::kAdded;
}

bool Favourites::Remove(std::u16string_view headword) {
  // An empty key finds nothing, because Load and Toggle never store one.
  const int at = Find(Key(Trim(headword)));
  if (at < 0) return false;
  items_.erase(items_.begin() + at);
  keys_.erase(keys_.begin() + at);
  dirty_ = true;
  return true;
}

bool Favourites::Contains(std::u16string_view headword) const {
  const std::u16string key = Key(Trim(headword));
  return !key.empty() && Find(key) >= 0;
}

Status Favourites::Save(bool* set_aside) {
  if (set_aside) *set_aside = false;
  if (!dirty_) return Status::OK();
  if (damaged_ && env_->Exists(path_)) {
    // What the user starred before must not go with the damaged file.
    if (Status st = env_->Rename(path_, damaged_path_); !st.ok()) return st;
    if (set_aside) *set_aside = true;
  }
  // Cleared once the old file is out of the way. If the write below fails, dirty_ is still set and
  // the next Save writes without renaming again; a failed rename returns earlier with both flags
  // kept.
  damaged_ = false;
  json list = json::array();
  for (const Favourite& f : items_)
    list.push_back(json{{kHeadwordKey, Utf16ToUtf8(f.headword)}, {kTimeKey, f.time}});
  // With the replace handler, invalid UTF-8 becomes U+FFFD; the default handler would throw.
  const std::string bytes =
      json{{kListKey, std::move(list)}}.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
  if (Status st = ReplaceFileAtomically(env_, path_, bytes); !st.ok()) return st;
  dirty_ = false;
  return Status::OK();
}

// The headword is plain text and gets escaped, while the entry is markup and keeps its tags.
// Headword a<b with an entry of x, line feed, y gives a&lt;b, a tab, x&#10;y and the closing line
// feed, so a card always has one tab and one line.
std::string FlashcardLine(std::u16string_view headword, std::u16string_view entry_markup) {
  std::u16string out;
  out.reserve(headword.size() + entry_markup.size() + 16);
  for (char16_t c : headword) {
    switch (c) {
      case u'&':
        out += u"&amp;";
        break;
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      case u'"':
        out += u"&quot;";
        break;
      default:
        out += IsLineBreakOrTab(c) ? u' ' : c;
    }
  }
  out += u'\t';
  // Inside a tag (from '<' to its '>', a quoted attribute may hold '>') a
  // break is white space between attributes, where a reference would not
  // be read; in the text a reference keeps it as it was.
  bool in_tag = false;
  char16_t quote = 0;
  for (size_t i = 0; i < entry_markup.size(); ++i) {
    const char16_t c = entry_markup[i];
    if (IsLineBreakOrTab(c)) {
      if (in_tag)
        out += u' ';
      else
        out += c == u'\t' ? u"&#9;" : c == u'\n' ? u"&#10;" : u"&#13;";
      continue;
    }
    // A field that begins with a double quote is commonly read as a quoted field by importers of
    // tab-separated text. Only the first character matters for that, and it is never inside a tag.
    if (i == 0 && c == u'"') {
      out += u"&quot;";
      continue;
    }
    out += c;
    if (in_tag) {
      // In <a title="x>y"> the first > comes while quote is set and leaves in_tag alone; the
      // second quote clears it, and the last > ends the tag.
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == u'"' || c == u'\'') {
        quote = c;
      } else if (c == u'>') {
        in_tag = false;
      }
    } else if (c == u'<' && i + 1 < entry_markup.size()) {
      // A < opens a tag only before a letter, /, ! or ?. In "a < b" a space follows, so it counts
      // as text and later breaks still become references.
      const char16_t n = entry_markup[i + 1];
      in_tag = (n >= u'a' && n <= u'z') || (n >= u'A' && n <= u'Z') || n == u'/' || n == u'!' ||
               n == u'?';
    }
  }
  out += u'\n';
  return Utf16ToUtf8(out);
}

Status WriteFlashcards(Env* env, const std::string& path,
                       const std::vector<std::pair<std::u16string, std::u16string>>& cards) {
  std::string bytes;
  for (const auto& [headword, markup] : cards) bytes += FlashcardLine(headword, markup);
  return ReplaceFileAtomically(env, path, bytes);
}

}  // namespace lexara
