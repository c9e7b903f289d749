/*
 * Runs the command line: a static table describes the commands, and Main takes one run from
 * argument parsing to the exit status. Parsing is finished before the data folder is touched, so a
 * usage error or a help request leaves the disk alone. After that the order is fixed: folder,
 * instance lock, config, leftovers of killed writes, choice of dictionary, word base, and last the
 * command's own function. Each step fills or uses the Session that the command then receives.
 * Whether the command reads or writes decides how the folder, lock, config and dictionary are
 * opened.
 */
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

#include "base/text.h"
#include "cli.h"
#include "config/data_folder.h"
#include "journal_commands.h"
#include "wordbase/leftovers.h"

namespace lexara::cli {

// grep_commands.cc
int RunGrep(Session& s, const Args& a);
int RunMisses(Session& s, const Args& a);

namespace {

// One row of the command table. Parsing, both help texts and the dispatch read it, so a new
// command needs a row here; one that only reads must also be named in kReadingCommands in Main, or
// it is treated as a writer.
struct Command {
  // Compared whole and with case, so an abbreviation such as "look" is an unknown command.
  const char* name;
  // What it returns becomes the exit status of the process, unchanged.
  int (*run)(Session&, const Args&);
  // When true, Main opens the dictionary first and gives up if that fails. When false, the
  // function still gets a constructed s.ws, but one that Main has not opened.
  bool needs_dictionary;
  // Options that take a value.
  std::vector<std::string> value_options;
  // Printed after the global options in the command's help and after two spaces in the command
  // list; a row of several lines brings its own indentation.
  const char* usage;
  // Printed as the last thing in the command's help with nothing added, so it has to end with a
  // newline itself.
  const char* help;
};

// The table is built at the first call and lives until the program ends. Main relies on this when
// it keeps a pointer to a row past the search loop.
const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"lookup",
       RunLookup,
       true,
       {},
       "lookup [WORD...] [--all]",
       "Looks each WORD up as the input pane does (trim, case strings, search, then the\n"
       "English base forms) and prints one JSON object per line:\n"
       "  {\"query\": WORD, \"match\": \"exact\"|\"base\"|\"none\"|\"empty\", \"index\": I,\n"
       "   \"headword\": H, \"entry\": E}\n"
       "A \"base\" result adds \"rule\": the ending the word lost and what took its place\n"
       "(\"-ed\", \"-ves \u2192 -fe\"). A \"none\" result adds \"suggestions\": up to 8\n"
       "headwords within two edits of WORD or equal to it without accents.\n"
       "A WORD without letters finds no word: \"none\", with the index the list moves to.\n"
       "With no WORD, reads one word per line from standard input.\n"
       "When the dictionary has a Hunspell dictionary in \"Lexara.json\", the stems of a\n"
       "WORD that is not found are tried as base forms (\"match\": \"base\").\n"
       "--all looks each WORD up in every dictionary of \"Lexara.cfg\" and prints the\n"
       "object of each one with a hit, with a \"dict\" member naming it: the current\n"
       "dictionary first, then the others in their order; the current one's alone when\n"
       "none has a hit. The others are read through their offset indexes; one whose\n"
       "index is missing or older than its entry file is not searched (a warning says so).\n"},
      {"list",
       RunList,
       true,
       {"--from", "--count"},
       "list [--from I] [--count K]",
       "Prints the headwords of entries I .. I+K-1 (default 0 and 20) as\n"
       "'index<TAB>headword', one per line.\n"},
      {"count", RunCount, true, {}, "count", "Prints the number of entries.\n"},
      {"reindex",
       RunReindex,
       true,
       {},
       "reindex",
       "Rebuilds the offset index file and the working index, whatever their file times.\n"},
      {"render",
       RunRender,
       true,
       {"--font-height"},
       "render WORD [--font-height H]",
       "Prints the display HTML that the entry pane shows for the lookup of WORD\n"
       "(the empty entry for a miss), with the measured font height H (default 3).\n"},
      {"config", RunConfig, false, {}, "config", "Prints \"Lexara.cfg\" as JSON.\n"},
      {"grep",
       RunGrep,
       true,
       {"--limit"},
       "grep PHRASE [--limit N]",
       "Prints every entry whose text contains PHRASE (the words of PHRASE joined by\n"
       "spaces) as one JSON object per line, in headword order:\n"
       "  {\"index\": I, \"headword\": H, \"snippet\": S}\n"
       "Case does not count (full Unicode case folding), nor does markup: tags are left\n"
       "out, and character references read as the characters they stand for.\n"
       "The snippet is HTML: the text around the first match, the match in <b>.\n"
       "--limit N stops after the first N entries.\n"},
      {"misses",
       RunMisses,
       false,
       {"--dict"},
       "misses [--dict NAME] [--clear]",
       "Prints the words looked up in the dictionary (NAME, or the current one) and not\n"
       "found, newest first, one JSON object per line: {\"word\": W, \"time\": T}, T in\n"
       "seconds since 1970. A word that has an entry by now is left out. --clear empties\n"
       "the list.\n"},
      {"add",
       RunAdd,
       true,
       {},
       "add HEADWORD ENTRY",
       "Adds an entry as the word editor does: the key is the letters of HEADWORD, with\n"
       "the case strings applied. An existing key is refused (exit status 1). Saves and\n"
       "prints the index of the new entry.\n"},
      {"edit",
       RunEdit,
       true,
       {},
       "edit INDEX HEADWORD ENTRY",
       "Replaces entry INDEX as the word editor does, saves and prints its new index.\n"},
      {"delete",
       RunDelete,
       true,
       {},
       "delete INDEX",
       "Deletes entry INDEX and saves; refused while the dictionary holds fewer than\n"
       "three entries.\n"},
      {"batch",
       RunBatch,
       true,
       {},
       "batch",
       "Runs the add, edit and delete lines of standard input in order, and saves once.\n"
       "Each line is a command and its arguments, separated by TABs (UTF-8; empty lines\n"
       "and a CR at the end are ignored):\n"
       "  add<TAB>HEADWORD<TAB>ENTRY\n"
       "  edit<TAB>INDEX<TAB>HEADWORD<TAB>ENTRY\n"
       "  delete<TAB>INDEX\n"
       "  undo    (takes back the last line that changed the dictionary)\n"
       "  redo    (does the last line undone again; a new change ends the redos)\n"
       "An INDEX counts the entries as the lines before have left them. Prints one line\n"
       "for each line that is not empty: what the command alone prints (the index of the\n"
       "stored entry; for undo and redo the entry to show; an empty line for a delete and\n"
       "for a line that fails). Refusals and\n"
       "errors go to standard error as 'lexara-cli: line N: ...'; such a line (also an\n"
       "unknown command or a wrong number of fields) changes nothing and the batch goes\n"
       "on. The lines that worked are saved, and the exit status is the worst of the\n"
       "lines: 1 refused, 2 error. A save that fails exits with status 2.\n"},
      {"journal",
       RunJournal,
       false,
       {},
       "journal",
       "Prints the entries that earlier saves replaced or deleted, newest first, one\n"
       "JSON object a line: n (for restore), headword, text, time, seconds, op. Writes\n"
       "nothing.\n"},
      {"restore",
       RunRestore,
       true,
       {},
       "restore N",
       "Brings record N of the journal back (an edit of the entry with its headword,\n"
       "or an add), saves and prints its index; refused (status 1) when the entry\n"
       "holds that text already.\n"},
      {"update",
       RunUpdate,
       true,
       {},
       "update FILE",
       "Merges the entry lines of FILE (UTF-8, or UTF-16 with a byte-order mark):\n"
       "lines whose headword is new are added, the others skipped. Prints the counts\n"
       "and saves.\n"},
      {"new",
       RunNew,
       false,
       {},
       "new NAME",
       "Creates the dictionary NAME with the two entries 'a' and 'z' and adds it to\n"
       "\"Lexara.cfg\". When the current dictionary has no entry file (a fresh folder's\n"
       "defaults), NAME becomes the current one.\n"},
      {"use",
       RunUse,
       false,
       {},
       "use NAME",
       "Makes the dictionary NAME the current one in \"Lexara.cfg\", as the Select\n"
       "Dictionary dialog's OK does: the window starts on it. Refused (exit status 1)\n"
       "when there is no dictionary NAME.\n"},
      {"clean",
       RunClean,
       false,
       {},
       "clean",
       "Empties the dictionary down to the two entries 'a' and 'z'.\n"},
      {"drop",
       RunDrop,
       false,
       {},
       "drop",
       "Deletes the dictionary with its files and removes it from \"Lexara.cfg\";\n"
       "refused for the last one.\n"},
      {"import",
       RunImport,
       false,
       {"--cases", "--time-limit", "--max-growth"},
       "import FORMAT SOURCE NAME [--cases auto|latin] [--time-limit SECONDS] [--max-growth N]\n"
       "       | import --formats",
       "Creates the dictionary NAME from SOURCE and adds it to \"Lexara.cfg\". FORMAT is\n"
       "  dictd     SOURCE is the .index file, with its .dict.dz or .dict beside it\n"
       "  stardict  SOURCE is the .ifo file, with its .idx (.idx.gz), .dict (.dict.dz)\n"
       "            and .syn beside it\n"
       "  tab       SOURCE holds 'headword<TAB>entry text' lines, UTF-8\n"
       "  xdxf      SOURCE is the .xdxf file (plain, gzip or dictzip: .xdxf.dz)\n"
       "  dsl       SOURCE is the .dsl file (UTF-16 or UTF-8; plain, gzip or dictzip:\n"
       "            .dsl.dz), with its .ann and _abrv.dsl beside it when there are any\n"
       "  auto      the format told by SOURCE's name and contents; one without a reader\n"
       "            of its own is converted by pyglossary (python3-pyglossary), which\n"
       "            is stopped after --time-limit seconds (1800 unless told)\n"
       "import --formats lists the formats read, and how.\n"
       "An entry may take 64 MiB, and the new entry file N times the bytes of the\n"
       "source's text plus 16 MiB (--max-growth N, 16 unless told); a source that\n"
       "would write more is refused.\n"
       "Each entry starts with the source's headword in bold; headwords with the same\n"
       "key are merged. --cases auto (the default) adds to the 26 Latin case pairs the\n"
       "capital of every small letter of the source's headwords, and every capital found\n"
       "there; --cases latin keeps the 26. The source's own description becomes the\n"
       "dictionary's information text. Refused (exit\n"
       "status 1) when NAME is taken; a damaged source leaves nothing behind.\n"},
      {"reverse",
       RunReverse,
       false,
       {"--hunspell"},
       "reverse NAME NEWNAME [--hunspell DIR]",
       "Creates the dictionary NEWNAME from the dictionary NAME, the other way round:\n"
       "its headwords are the words of NAME's entries in the script that NAME's\n"
       "headwords do not use, and each entry lists, as links, the headwords of NAME\n"
       "whose entries hold the word, with the sense and the phrase where it first\n"
       "stands; the entries where it stands earliest come first (at most 100).\n"
       "Inflected forms are listed under their stem when a Hunspell dictionary of\n"
       "their language is in DIR (/usr/share/hunspell unless told; an empty DIR uses\n"
       "none). NAME is only read. Refused (exit status 1) when NEWNAME is taken.\n"},
      {"export",
       RunExport,
       false,
       {},
       "export stardict NAME DIR | export tab NAME FILE",
       "Writes the dictionary NAME as a StarDict dictionary (DIR/NAME.ifo, .idx, .dict;\n"
       "HTML articles; a .syn for the headwords merged into another's article) or as "
       "'headword<TAB>entry text' lines. Importing the result gives\n"
       "the same entries back.\n"},
  };
  return commands;
}

// The stream is a parameter because the same text answers --help on standard output and follows an
// error message on standard error.
void PrintUsage(FILE* out) {
  // This text is itself the format string: a percent sign added to it would have to be doubled.
  std::fprintf(out,
               "Usage: lexara-cli [--data-dir DIR] [--dict NAME] COMMAND [ARGS...]\n"
               "\n"
               "Works on the current dictionary of \"Lexara.cfg\" in the data folder, or on the\n"
               "dictionary NAME. The data folder is DIR, else $LEXARA_DATA_DIR, else the\n"
               "program's folder when it is writable and not a shared one such as /usr/bin,\n"
               "else $XDG_DATA_HOME/lexara.\n"
               "\n"
               "Commands:\n");
  // The usage lines pass through %s, so unlike the text above they may hold any character.
  for (const auto& c : Commands()) std::fprintf(out, "  %s\n", c.usage);
  std::fprintf(out, "\n'lexara-cli COMMAND --help' describes a command.\n");
}

void PrintCommandHelp(const Command& c) {
  std::printf("Usage: lexara-cli [--data-dir DIR] [--dict NAME] %s\n\n%s", c.usage, c.help);
}

// Returns the exit status as well as printing, so that a parse step can report and leave in one
// return statement.
int Usage(const std::string& why) {
  std::fprintf(stderr, "lexara-cli: %s\n", why.c_str());
  PrintUsage(stderr);
  return kExitError;
}

// Parses in two passes that share the index i: global options up to the command name, then the
// command's own arguments. The same option can mean different things on either side: "--dict X
// misses" switches the current dictionary here, while "misses --dict X" only hands the pair to
// RunMisses.
int Main(int argc, char** argv) {
  std::string data_dir, dict_name;
  // Kept apart from dict_name so that an empty NAME given with --dict is searched for like
  // another, instead of passing for no option at all.
  bool has_dict = false;
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      return kExitOk;
    } else if (arg == "--data-dir" || arg == "--dict") {
      // Only the presence of a next argument is checked, not its look: "--dict --help" takes
      // "--help" as the dictionary's name.
      if (i + 1 >= argc) return Usage(arg + " needs a value");
      (arg == "--data-dir" ? data_dir : dict_name) = argv[++i];
      if (arg == "--dict") has_dict = true;
    } else if (arg.rfind("--", 0) == 0) {
      // A bare "--" ends up here too; before the command it is no separator.
      return Usage("unknown option " + arg);
    } else {
      // Leaves i on the command name, which the code after the loop picks up.
      break;
    }
  }
  if (i >= argc) return Usage("no command given");
  const std::string name = argv[i++];
  const Command* command = nullptr;
  // The loop runs on after a hit, so the last of two rows with one name would win; the names in
  // the table are all different.
  for (const auto& c : Commands())
    if (name == c.name) command = &c;
  if (!command) return Usage("unknown command " + name);

  Args args;
  // Options and positional arguments may come in any order; the positional ones keep theirs. "list
  // --from 5 --count 3" gives the options (--from, 5) and (--count, 3) and no positional argument.
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    // Tested before anything else, so "add --help" prints the help and adds nothing, whatever
    // arguments came before it.
    if (arg == "--help" || arg == "-h") {
      PrintCommandHelp(*command);
      return kExitOk;
    }
    bool takes_value = false;
    for (const auto& o : command->value_options) takes_value |= (arg == o);
    if (takes_value) {
      if (i + 1 >= argc) return Usage(arg + " needs a value");
      // Values stay strings here; numbers are not checked at this point. An option given twice is
      // stored twice, in the order given.
      args.options.emplace_back(arg, argv[++i]);
    } else if ((arg == "--all" && name == "lookup") || (arg == "--clear" && name == "misses") ||
               (arg == "--formats" && name == "import")) {
      // Flags without a value are tied to their one command by name, not by the table, and are
      // stored with an empty value so that Has finds them. A new flag needs its own test in this
      // condition.
      args.options.emplace_back(arg, "");
    } else if (arg.rfind("--", 0) == 0 && arg.size() > 2) {
      // The size test lets a bare "--" through as a positional argument, and so does a single
      // dash: "-5" is positional as well.
      return Usage("unknown option " + arg + " for " + name);
    } else {
      args.positional.push_back(arg);
    }
  }

  // Declared before the lock and filled step by step below. The word base will hold addresses of
  // its members, so it must stay where it is until the command has returned.
  Session s;
  s.folder = ResolveDataFolder(data_dir, ProgramDir());
  // The commands that only read (misses --clear writes, import --formats
  // tells what the program reads) create nothing: not the data folder, not
  // "Lexara.cfg", not the lock file. A missing folder or file gives the
  // defaults in memory. In a folder that cannot be written (a system-wide
  // one) they run without the lock.
  static const std::vector<std::string> kReadingCommands = {"lookup", "list", "count",  "render",
                                                            "config", "grep", "misses", "journal"};
  // Two commands change sides with their flag: "misses" reads but "misses --clear" writes, and
  // "import" writes but "import --formats" reads. Has("--clear") needs no check of the name, since
  // the parser refuses that flag for the other commands.
  const bool reading = (std::find(kReadingCommands.begin(), kReadingCommands.end(), name) !=
                            kReadingCommands.end() &&
                        !args.Has("--clear")) ||
                       (name == "import" && args.Has("--formats"));
  // Has to come before the lock, whose file lies in this folder.
  if (!reading) MakeDataFolder(s.folder);  // one that cannot be made shows at the lock
  // True only for a reading command in a folder without write access. It skips the lock here and
  // is passed on to the word base below; a writing command never gets it and fails at the lock
  // instead.
  const bool read_only = reading && !Env::Default()->CanWrite(s.folder);
  // Stands at function level so that it lives until the command has run; in an inner block it
  // would be destroyed before the dictionary is used.
  InstanceLock lock;
  // Three cases: read_only takes no lock, another reading command asks with AcquireForReading, and
  // a writing one with Acquire.
  if (!read_only && !(reading ? lock.AcquireForReading(s.folder) : lock.Acquire(s.folder))) {
    // The causes are told apart from the most specific to the least: a symbolic link first, then a
    // folder without write access, and what remains is reported as a running instance.
    if (lock.error() == ELOOP) {
      std::fprintf(stderr, "lexara-cli: %s%s is a symbolic link, which is not followed\n",
                   s.folder.c_str(), kInstanceLockFileName);
      return kExitError;
    }
    if (!Env::Default()->CanWrite(s.folder)) {
      std::fprintf(stderr, "lexara-cli: the data folder %s cannot be written\n", s.folder.c_str());
      return kExitError;
    }
    // This case alone returns kExitRefused, so a script can tell a busy folder from a broken one.
    std::fprintf(stderr, "Lexara already running!!!\n");
    return kExitRefused;
  }
  // A reader takes a missing or damaged file's defaults without writing
  // them; so does a writer, which makes only a missing file at once.
  if (reading) {
    // The result is not looked at, because a reading command goes on with whatever config it got;
    // the writing branch below stops when ReadConfig fails.
    LoadConfig(Env::Default(), s.folder, &s.config);
  } else if (!ReadConfig(Env::Default(), s.folder, &s.config)) {
    std::fprintf(stderr, "lexara-cli: cannot read or create %s%s\n", s.folder.c_str(),
                 kConfigFileName);
    return kExitError;
  }
  // What a killed import or save left goes before a command writes.
  if (!reading) ClearKilledWrites(Env::Default(), s.folder, s.config);
  // Done before the word base is built, which gets the config with the chosen dictionary already
  // current.
  if (has_dict) {
    // The config keeps its names in UTF-16, so the argument is converted once and then compared
    // whole, with case.
    const std::u16string wanted = Utf8ToUtf16(dict_name);
    int found = -1;
    // Goes through the full list, so with equal names the last one is taken. An empty list leaves
    // found at -1 and ends in the error below.
    for (size_t k = 0; k < s.config.m_arrDicts.size(); ++k)
      if (s.config.m_arrDicts[k].m_strName == wanted) found = static_cast<int>(k);
    if (found < 0) {
      std::fprintf(stderr, "no dictionary %s\n", dict_name.c_str());
      return kExitError;
    }
    // Changes the loaded config only; nothing is written to the config file at this point.
    s.config.m_nCurDict = found;
  }
  s.ws =
      std::make_unique<CWordString>(Env::Default(), s.folder, &s.config, &s.progress, &s.prompts);
  // Set before the first open below, so that the open already knows that it must not write.
  s.ws->SetReadOnly(read_only);
  // Commands without this flag skip the open and so can run when the current dictionary cannot be
  // opened.
  if (command->needs_dictionary) {
    // The reindex needs no open of its own when the files are whole; else it
    // opens first, so that lines appended before a stop are recovered.
    const bool whole = name == "reindex" && s.ws->OpenForReading();
    // For reindex, a successful s.ws->OpenForReading() makes whole true and the second open is
    // skipped. For the others whole is false, and the session opens the dictionary in the way that
    // fits reading or writing. Failure ends the run before the command starts.
    if (!whole && !(reading ? s.OpenForReading() : s.OpenDictionary())) return kExitError;
  }
  return command->run(s, args);
}

}  // namespace
}  // namespace lexara::cli

// Turns an exception from any step into a message and the error status instead of an abort. By the
// time the handler runs, Main's locals, among them the session and the lock, have been destroyed.
int main(int argc, char** argv) {
  try {
    return lexara::cli::Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lexara-cli: %s\n", e.what());
    return lexara::cli::kExitError;
  }
}
