/*
 * Keeps a bounded list of missed words in memory and mirrors it to a JSON file. Two spellings
 * count as one word when their search keys agree, and loading, recording and storing an entry all
 * compare by that key. Changes only mark the list dirty; Flush or FlushNow then writes it whole,
 * and a successful write clears the mark. Load throws away unsaved changes, so it belongs before
 * the first Record.
 */
#include "wordbase/missed_words.h"

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "base/text.h"
#include "config/json_text.h"
#include "wordbase/keys.h"
#include "wordbase/lookup.h"
#include "wordbase/stems.h"

namespace lexara {
namespace {

using nlohmann::json;

// Load and Write share these names: the file is an object whose "words" array holds objects with
// "word" and "time". With a name changed, Load refuses older lists or skips their items.
constexpr char kWordsKey[] = "words";
constexpr char kWordKey[] = "word";
constexpr char kTimeKey[] = "time";

}  // namespace

std::string MissedWordsPathIn(const std::string& folder, std::u16string_view name) {
  return folder + Utf16ToUtf8(name) + ".MISSED";
}

MissedWords::MissedWords(Env* env, std::string folder, const CDictInfo& dict)
    : env_(env),
      path_(MissedWordsPathIn(folder, dict.m_strName)),
      upcase_(dict.m_strUpCase),
      locase_(dict.m_strLoCase) {}

std::u16string MissedWords::Key(std::u16string_view word) const {
  return SearchKey(word, upcase_, locase_);
}

Status MissedWords::Load() {
  // Emptied before anything can fail, so no error return leaves words of an earlier load behind.
  words_.clear();
  dirty_ = false;
  std::unique_ptr<File> f;
  Status st = env_->Open(path_, OpenMode::kRead, &f);
  if (!st.ok()) return env_->Exists(path_) ? st : Status::NotFound(path_);
  uint64_t size = 0;
  if (!(st = f->Size(&size)).ok()) return st;
  // Checked before the buffer is allocated, so the file's size cannot demand unbounded memory.
  if (size > kMaxMissedFileBytes) return Status::Corruption(path_ + ": too large for a list");
  std::string text(static_cast<size_t>(size), '\0');
  size_t got = 0;
  if (!(st = f->ReadAt(0, text.data(), text.size(), &got)).ok()) return st;
  // Cut to the bytes really read, or the parser would meet the buffer's zero filling.
  text.resize(got);
  json doc;
  std::string why;
  if (!ParseBoundedJson(text, &doc, &why)) return Status::Corruption(path_ + ": " + why);
  auto list = doc.is_object() ? doc.find(kWordsKey) : doc.end();
  if (!doc.is_object() || list == doc.end() || !list->is_array())
    return Status::Corruption(path_ + ": not a list of words");
  std::vector<std::u16string> keys;
  for (const json& item : *list) {
    if (words_.size() >= kMaxMissedWords) break;
    // A malformed item is skipped by itself and the rest of the list is kept.
    if (!item.is_object()) continue;
    auto w = item.find(kWordKey);
    auto t = item.find(kTimeKey);
    if (w == item.end() || !w->is_string() || t == item.end() || !t->is_number_integer()) continue;
    MissedWord m{Trim(Utf8ToUtf16(w->get<std::string>())), t->get<int64_t>()};
    // The file is newest first, so of two items with the same key the first, newer one stays.
    std::u16string key = Key(m.word);
    if (key.empty() || m.word.size() > kMaxMissedWordLength ||
        std::find(keys.begin(), keys.end(), key) != keys.end())
      continue;
    keys.push_back(std::move(key));
    words_.push_back(std::move(m));
  }
  return Status::OK();
}

void MissedWords::Record(std::u16string_view word, int64_t time) {
  std::u16string w = Trim(word);
  const std::u16string key = Key(w);
  if (key.empty() || w.size() > kMaxMissedWordLength) return;
  auto same = std::find_if(words_.begin(), words_.end(),
                           [&](const MissedWord& m) { return Key(m.word) == key; });
  if (same != words_.end()) words_.erase(same);
  words_.insert(words_.begin(), MissedWord{std::move(w), time});
  // The insert adds one word at most: a new key in a full list makes 1001, and the last word goes.
  if (words_.size() > kMaxMissedWords) words_.resize(kMaxMissedWords);
  dirty_ = true;
}

bool MissedWords::EntryStored(std::u16string_view headword) {
  const std::u16string key = Key(headword);
  if (key.empty()) return false;
  const size_t before = words_.size();
  std::erase_if(words_, [&](const MissedWord& m) { return Key(m.word) == key; });
  if (words_.size() == before) return false;
  dirty_ = true;
  return true;
}

void MissedWords::DropFound(const std::function<bool(std::u16string_view)>& found) {
  const size_t before = words_.size();
  std::erase_if(words_, [&](const MissedWord& m) { return found(m.word); });
  if (words_.size() != before) dirty_ = true;
}

void MissedWords::Clear() {
  // An empty list can still have a file, as after a Load that refused it; marking it dirty lets
  // the next write replace that file.
  if (words_.empty() && !env_->Exists(path_)) return;
  words_.clear();
  dirty_ = true;
}

Status MissedWords::Flush(int64_t now) {
  if (!dirty_ || !pace_.Due(now)) return Status::OK();
  Status st = Write();
  // Only a successful write starts a new interval, so a failed one does not delay the retry.
  if (st.ok()) pace_.Written(now);
  return st;
}

Status MissedWords::FlushNow() { return dirty_ ? Write() : Status::OK(); }

Status MissedWords::Write() {
  json list = json::array();
  for (const MissedWord& m : words_)
    list.push_back(json{{kWordKey, Utf16ToUtf8(m.word)}, {kTimeKey, m.time}});
  // By default dump throws on invalid UTF-8; the replace handler substitutes U+FFFD, so one bad
  // word cannot stop the write.
  const std::string bytes =
      json{{kWordsKey, std::move(list)}}.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
  if (Status st = ReplaceFileAtomically(env_, path_, bytes); !st.ok()) return st;
  dirty_ = false;
  return Status::OK();
}

bool HasEntryFor(CWordString& ws, std::u16string_view word, const Stemmer* stemmer) {
  if (KeepLetters(Trim(word)).empty()) return false;
  const LookupOutcome out = LookupWordWithStems(ws, word, stemmer);
  // A miss can carry an index too, the place the word list moves to, so the match kind is tested
  // and not the index.
  return out.match == LookupOutcome::Match::kExact || out.match == LookupOutcome::Match::kBase;
}

}  // namespace lexara
