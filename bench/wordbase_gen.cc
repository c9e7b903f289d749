#include "wordbase_gen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/env.h"
#include "base/text.h"
#include "config/config_file.h"
#include "wordbase/word_string.h"

namespace lexara::bench {
namespace {

// splitmix64: the same numbers on every platform and standard library,
// which std::uniform_int_distribution does not promise.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1; the bias of the modulo is far below anything measured here.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }

 private:
  uint64_t state_;
};

// Headword lengths 3 .. 14, weighted roughly like an English word list.
constexpr std::array<uint32_t, 12> kLengthWeights = {4, 7, 10, 12, 13, 12, 11, 9, 7, 5, 3, 2};

size_t DrawLength(Rng& rng) {
  uint32_t total = 0;
  for (uint32_t w : kLengthWeights) total += w;
  uint32_t r = rng.Below(total);
  for (size_t k = 0; k < kLengthWeights.size(); ++k) {
    if (r < kLengthWeights[k]) return 3 + k;
    r -= kLengthWeights[k];
  }
  return 14;
}

std::string RandomLatinWord(Rng& rng) {
  std::string w(DrawLength(rng), 'a');
  for (char& c : w) c = static_cast<char>('a' + rng.Below(26));
  return w;
}

// Small Cyrillic letters U+0430 .. U+044F: none of their bytes is 0x0A, so
// the only line feed code units of the file are the line ends.
std::u16string RandomCyrillicWord(Rng& rng) {
  std::u16string w(3 + rng.Below(8), u'\u0430');
  for (char16_t& c : w) c = static_cast<char16_t>(0x0430 + rng.Below(32));
  return w;
}

std::u16string Ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// The headwords: unique, in code unit order. A word is kept when it is new,
// so the list depends only on the seed.
std::vector<std::string> MakeHeadwords(Rng& rng, uint64_t count) {
  std::unordered_set<std::string> seen;
  seen.reserve(count * 2);
  std::vector<std::string> words;
  words.reserve(count);
  while (words.size() < count) {
    std::string w = RandomLatinWord(rng);
    if (seen.insert(w).second) words.push_back(std::move(w));
  }
  std::sort(words.begin(), words.end());
  return words;
}

// An entry text in the markup the dictionaries use: part of speech, numbered
// senses of Cyrillic translations, now and then an English example. Most
// entries are short, a few run to several hundred code units.
void AppendEntry(Rng& rng, const std::vector<std::u16string>& cyrillic,
                 const std::vector<std::string>& headwords, std::u16string* out) {
  static const char* const kParts[] = {"n.", "v.", "adj.", "adv.", "prep.", "pl."};
  const size_t start = out->size();
  const size_t target = rng.Below(100) < 97 ? rng.Below(16) : 60 + rng.Below(200);
  *out += u"<i>";
  *out += Ascii(kParts[rng.Below(6)]);
  *out += u"</i> ";
  for (int sense = 1; sense == 1 || out->size() - start < target; ++sense) {
    if (sense > 1) *out += u" ";
    if (sense > 1 || rng.Below(3) == 0) {
      *out += u"<b>";
      *out += Ascii(std::to_string(sense));
      *out += u".</b> ";
    }
    const uint32_t k = 1 + rng.Below(3);
    for (uint32_t j = 0; j < k; ++j) {
      if (j > 0) *out += u", ";
      *out += cyrillic[rng.Below(static_cast<uint32_t>(cyrillic.size()))];
    }
    if (rng.Below(6) == 0) {
      *out += u"<br><i>";
      *out += Ascii(headwords[rng.Below(static_cast<uint32_t>(headwords.size()))]);
      *out += u" ";
      *out += Ascii(headwords[rng.Below(static_cast<uint32_t>(headwords.size()))]);
      *out += u"</i> \u2014 ";
      *out += cyrillic[rng.Below(static_cast<uint32_t>(cyrillic.size()))];
    }
    *out += u";";
  }
}

void AppendUtf16Le(const std::u16string& text, std::string* bytes) {
  const size_t old = bytes->size();
  bytes->resize(old + text.size() * 2);
  char* p = bytes->data() + old;
  for (char16_t c : text) {
    *p++ = static_cast<char>(c & 0xFF);
    *p++ = static_cast<char>(c >> 8);
  }
}

std::string MarkerHeader(uint64_t entries) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "lexara bench word base 5\nseed %llu\nentries %llu\n",
                static_cast<unsigned long long>(kBenchSeed),
                static_cast<unsigned long long>(entries));
  return buf;
}

// The word list of the command-line run: exact headwords (some typed with a
// capital), inflected forms of headwords and words that are not there.
std::string MakeWordList(Rng& rng, const std::vector<std::string>& headwords) {
  static const char* const kEndings[] = {"s", "ed", "ing", "ly", "er", "est", "'s"};
  std::string list;
  for (int i = 0; i < kWordsInList; ++i) {
    const std::string& h = headwords[rng.Below(static_cast<uint32_t>(headwords.size()))];
    std::string w;
    const uint32_t kind = rng.Below(100);
    if (kind < 40) {
      w = h;
    } else if (kind < 50) {
      w = h;
      w[0] = static_cast<char>(w[0] - 'a' + 'A');
    } else if (kind < 75) {
      w = h + kEndings[rng.Below(7)];
    } else {
      do w = RandomLatinWord(rng);
      while (std::binary_search(headwords.begin(), headwords.end(), w));
    }
    list += w;
    list += '\n';
  }
  return list;
}

bool Fail(std::string* error, std::string what) {
  *error = std::move(what);
  return false;
}

bool Reusable(Env* env, const std::string& folder, uint64_t entries, BenchBase* base) {
  std::string marker;
  if (!ReadWholeFile(env, folder + kMarkerFileName, &marker).ok()) return false;
  const std::string header = MarkerHeader(entries);
  if (marker.compare(0, header.size(), header) != 0) return false;
  unsigned long long dic_bytes = 0;
  if (std::sscanf(marker.c_str() + header.size(), "dic_bytes %llu", &dic_bytes) != 1) return false;
  std::error_code ec;
  const auto size = std::filesystem::file_size(folder + kBenchDictName + ".DIC", ec);
  if (ec || size != dic_bytes) return false;
  if (!env->Exists(folder + kConfigFileName) || !env->Exists(folder + kWordsFileName)) return false;
  base->entries = entries;
  base->dic_bytes = dic_bytes;
  return true;
}

}  // namespace

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool EnsureBenchBase(const std::string& folder_in, BenchBase* base, std::string* error,
                     uint64_t entries) {
  Env* env = Env::Default();
  const std::string folder = WithSlash(folder_in);
  base->folder = folder;
  base->generated = false;
  if (Reusable(env, folder, entries, base)) return true;

  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return Fail(error, "cannot create " + folder + ": " + ec.message());
  env->Remove(folder + kMarkerFileName);

  Rng rng(kBenchSeed);
  const std::vector<std::string> headwords = MakeHeadwords(rng, entries);
  std::vector<std::u16string> cyrillic;
  for (int k = 0; k < 4000; ++k) cyrillic.push_back(RandomCyrillicWord(rng));

  const std::string dic_path = folder + kBenchDictName + ".DIC";
  std::unique_ptr<File> dic;
  if (!env->Open(dic_path, OpenMode::kCreateTruncate, &dic).ok())
    return Fail(error, "cannot create " + dic_path);
  std::u16string text;
  std::string bytes;
  uint64_t total = 0;
  for (size_t i = 0; i < headwords.size(); ++i) {
    text += Ascii(headwords[i]);
    text += u'@';
    AppendEntry(rng, cyrillic, headwords, &text);
    text += u"\r\n";
    if (text.size() >= (1u << 20) || i + 1 == headwords.size()) {
      bytes.clear();
      AppendUtf16Le(text, &bytes);
      text.clear();
      if (!dic->Write(bytes.data(), bytes.size()).ok())
        return Fail(error, "cannot write " + dic_path);
      total += bytes.size();
    }
  }
  dic.reset();

  AppConfig cfg;
  cfg.m_arrDicts.emplace_back(Ascii(kBenchDictName), u"Benchmark word base");
  cfg.m_nCurDict = 0;
  if (!WriteConfig(env, folder, cfg))
    return Fail(error, "cannot write " + folder + kConfigFileName);
  if (!WriteWholeFile(env, folder + kWordsFileName, MakeWordList(rng, headwords)).ok())
    return Fail(error, "cannot write " + folder + kWordsFileName);

  // Opening builds the offset index and the working index, so that neither
  // the benchmarks nor lexara-cli pay for it on their first open.
  CWordString ws(env, folder, &cfg);
  if (!ws.OpenWordBase()) return Fail(error, "cannot open the generated word base");
  if (ws.GetWordCount() != entries) return Fail(error, "the generated index is short");

  char tail[64];
  std::snprintf(tail, sizeof tail, "dic_bytes %llu\n", static_cast<unsigned long long>(total));
  if (!WriteWholeFile(env, folder + kMarkerFileName, MarkerHeader(entries) + tail).ok())
    return Fail(error, "cannot write " + folder + kMarkerFileName);
  base->entries = entries;
  base->dic_bytes = total;
  base->generated = true;
  return true;
}

}  // namespace lexara::bench
