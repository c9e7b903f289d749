// Reversing a dictionary: from a dictionary of the data folder, a new one
// whose headwords are the words its entries hold in the other script (the
// script its headwords do not use: for an English-Russian dictionary, the
// Russian words of its entries).
//
// Each new entry lists, as links that look the word up ("#word"), the
// headwords whose entries hold the word, each with the sense where the word
// first stands in that entry and the phrase around it:
//
//     кошка@<b>кошка</b> <div><a href="#cat">cat</a> <i>1)</i> <b>кошка</b>; кот</div>...
//
// The headwords are ranked by how early in their entries the word stands
// (the first word of the other script first), then by how few words of
// that script its phrase holds ("1) кошка" before "кошка, киска"), then in
// the source's order.
// Inflected forms go under their stem when a Hunspell dictionary of the
// other script's language is installed; else each form is a headword of
// its own (forms that differ only in case are one).
//
// The new dictionary is written as an import writes one (formats/import.h):
// the same record, the same entry file, the same checks of the name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.h"
#include "base/progress.h"
#include "base/prompts.h"
#include "base/status.h"
#include "config/config_file.h"
#include "wordbase/stems.h"

namespace lexara {

struct ReverseOptions {
  // Where the Hunspell dictionary of the other language is looked for;
  // empty for none.
  std::string hunspell_folder = kHunspellFolder;
  // The most headwords an entry lists; the rest are counted in a last line.
  size_t max_links = 100;
};

struct ReverseCounts {
  uint64_t source_entries = 0;
  uint64_t words = 0;    // words of the other script read
  uint64_t forms = 0;    // distinct forms among them (case folded)
  uint64_t entries = 0;  // entries written
  uint64_t links = 0;    // links written
  std::string stemmer;   // the Hunspell dictionary that grouped the forms; empty for none
};

// Creates the dictionary `name` as the reversal of the dictionary `from`
// (a record of *cfg, read in place and never changed). The name is checked
// and refused as an import refuses it (InvalidArgument, the message shown
// through prompts); NotFound when `from` is no record; Corruption when its
// entries hold no word of another script than its headwords. On success
// the record is appended to *cfg, "Lexara.cfg" is written, and
// "Lexara.json" names `from` as the new dictionary's source (unless that
// file is damaged).
//
// Memory: the distinct forms and one small record for each word's first
// place in each entry, whatever the length of the entries; the entries
// are read again, one at a time, as the new ones are written.
Status ReverseDictionary(Env* env, const std::string& folder, AppConfig* cfg,
                         std::u16string_view from, std::u16string_view name,
                         const ReverseOptions& options, ProgressSink* progress, Prompts* prompts,
                         ReverseCounts* counts);

// The name offered for the reversal of `from`: its two halves swapped when
// it is made of two capitalised words ("EngRus" -> "RusEng"), else `from` +
// "Rev"; a digit is appended while the name is a record or has files.
std::u16string ReversedName(Env* env, const std::string& folder, const AppConfig& cfg,
                            std::u16string_view from);

}  // namespace lexara
