// Command, control and string ids of the window. The numbers are the ones
// the commands and controls are known by throughout the program.
#pragma once

namespace lexara::ids {

// Commands.
inline constexpr int kFileOpen = 57601;
inline constexpr int kFileSave = 32799;
inline constexpr int kAppExit = 57665;
inline constexpr int kEditPaste = 57637;
inline constexpr int kEditCopy = 57634;
inline constexpr int kAddNewWord = 32777;
inline constexpr int kEditCurrentWord = 32782;
inline constexpr int kDeleteCurrentWord = 32800;
inline constexpr int kViewToolbar = 59392;
inline constexpr int kViewStatusBar = 59393;
inline constexpr int kViewHistory = 32837;
inline constexpr int kClearHistory = 32838;
// View, Follow Input Language (checkable).
inline constexpr int kViewFollowInputLanguage = 32960;
inline constexpr int kHelpTopics = 32779;
inline constexpr int kAppAbout = 57664;
inline constexpr int kMinimize = 32876;
// View, Minimize (Ctrl+M): the "_" of the menu bar from the keyboard.
inline constexpr int kViewMinimize = 32877;
// File, Import: the installed dictionaries, then an empty one.
inline constexpr int kFileImport = 32890;
inline constexpr int kImportEmpty = 32891;
inline constexpr int kImportFromFile = 32895;
// File, Import, New Reversed Dictionary: the current one the other way round.
inline constexpr int kImportReversed = 32896;
// The writing tools: Edit, Undo and Redo; Edit, Find in Entries; View,
// Missed Words; File, Restore Deleted Entries.
inline constexpr int kEditUndo = 57643;
inline constexpr int kEditRedo = 57644;
inline constexpr int kFindInEntries = 57636;
inline constexpr int kViewMissedWords = 32950;
inline constexpr int kRestoreDeleted = 32951;
// View, Back and Forward: the older and the newer word of the history.
inline constexpr int kHistoryBack = 32970;
inline constexpr int kHistoryForward = 32971;
// View, Add to Favourites (Ctrl+D; checked while the word shown has a star)
// and View, Favourites.
inline constexpr int kAddToFavourites = 32980;
inline constexpr int kViewFavourites = 32981;
// The reading aids of the entry pane: Edit, Find in Entry; View, Zoom In,
// Zoom Out, Actual Size; File, Print and Save Entry As.
inline constexpr int kFindInEntry = 32990;
inline constexpr int kZoomIn = 32991;
inline constexpr int kZoomOut = 32992;
inline constexpr int kZoomActualSize = 32993;
inline constexpr int kPrintEntry = 32994;
inline constexpr int kSaveEntryAs = 32995;

// Controls.
inline constexpr int kMainEdit = 1000;
inline constexpr int kWordList = 1001;
inline constexpr int kScrollBar = 1002;
inline constexpr int kPasteEdit = 1023;
inline constexpr int kHistoryBox = 1042;
inline constexpr int kDisplayView = 1234;
inline constexpr int kProgressBar = 1003;
inline constexpr int kProgressText = 1005;
inline constexpr int kFontNameBox = 114;
inline constexpr int kFontSizeBox = 113;
// Select Dictionary: the Hunspell dictionary of the selected dictionary.
inline constexpr int kHunspellBox = 1046;

// Status bar panes.
inline constexpr int kIndicatorCaps = 59137;
inline constexpr int kDictPane = 103;
// Right of the dictionary pane: the rule that reduced the typed word.
inline constexpr int kRulePane = 104;
// The star of the word shown, when it is a favourite.
inline constexpr int kFavouritePane = 105;

// Timers.
inline constexpr int kFrameTimer = 1111;
inline constexpr int kFrameTimerMs = 200;

// Hook library calls.
inline constexpr int kHookInstall = 2;
inline constexpr int kHookRemove = 3;
inline constexpr int kHookSwitch = 4;

}  // namespace lexara::ids

namespace lexara::text {

inline constexpr char kAppTitle[] = "Lexara";
inline constexpr char kSplashTitle[] = "Lexara 2010";
inline constexpr char kSplashLine1[] = "Lexara Dictionary for Windows";
inline constexpr char kSplashLine2[] = "Init Application";
inline constexpr char kAlreadyRunning[] = "Lexara already running!!!";
// A data folder this user cannot write ("%1" the folder): the dictionaries
// open for reading only.
inline constexpr char kReadOnlyFolder[] =
    "The data folder %1 cannot be written.\nLexara opens its dictionaries for reading only: "
    "words can be looked up, but nothing can be added, edited, deleted, saved or imported.";
// The status bar's note and the disabled commands' tip then.
inline constexpr char kReadOnlyNote[] = "Read only";
inline constexpr char kReadOnlyTip[] = "The data folder %1 cannot be written";
inline constexpr char kCloseQuestion[] = "Close Lexara?";
inline constexpr char kSaveQuestion[] = "This Dictionary have any changes!\nSave changes?";
inline constexpr char kConfigDenied[] =
    "Access  is Denied!\nCan't change configuration file: \"Lexara.cfg\"!";
inline constexpr char kDeleteQuestion[] = "Delete Current Word?";
inline constexpr char kAboutText[] = "Lexara 2010.06";
inline constexpr char kDictPaneInitial[] = "Date";
inline constexpr char kCapsIndicator[] = "CAP";
inline constexpr char kHelpFile[] = "LX.CHM";

// Save Entry As: the file dialog's caption and filter, and its failure
// ("%1" the file, "%2" the reason).
inline constexpr char kSaveEntryCaption[] = "Save Entry As";
inline constexpr char kSaveEntryFilter[] = "HTML files (*.html *.htm)";
inline constexpr char kSaveEntryFailed[] = "Can't save the entry as \"%1\":\n%2";
inline constexpr char kPrintFailed[] = "The entry could not be printed.";

// The user guide's window.
inline constexpr char kHelpCaption[] = "Lexara Help";
// The guide's sections for users: from the heading kGuideFirstSection up to
// the heading kGuideEndSection (the source layout) or the end; the build and
// package sections before them are for developers.
inline constexpr char kGuideFirstSection[] = "Using Lexara";
inline constexpr char kGuideEndSection[] = "Layout";
inline constexpr char kHelpMissing[] =
    "The user guide (README) is not installed with this copy of Lexara.";

// The entry pane while the current dictionary cannot be opened ("%1" its
// name, "%2" its entry file), and the File, Import menu.
inline constexpr char kOfferNoEntryFile[] =
    "The dictionary \"%1\" cannot be opened: its entry file %2 is missing.";
inline constexpr char kOfferCannotOpen[] = "The dictionary \"%1\" cannot be opened.";
inline constexpr char kOfferChoose[] =
    "Import a dictionary installed on this computer, or create an empty one:";
inline constexpr char kOfferChooseOwn[] =
    "Open a dictionary of this folder, import one installed on this computer, or create an "
    "empty one:";
inline constexpr char kOfferNoneInstalled[] =
    "No dictd or StarDict dictionary is installed on this computer; create an empty one:";
// The same offer in a new data folder, where no record has an entry file.
inline constexpr char kOfferWelcome[] = "Lexara has no dictionary yet.";
inline constexpr char kOfferWelcomeChoose[] =
    "Choose one of the dictionaries on this computer to import, or start an empty one:";
inline constexpr char kOfferEmpty[] = "An empty dictionary";
inline constexpr char kImportMenu[] = "&Import";
inline constexpr char kImportEmptyItem[] = "&Empty Dictionary...";
inline constexpr char kImportNoneItem[] = "No dictd or StarDict dictionary installed";
inline constexpr char kImportFileItem[] = "From a &File...";
inline constexpr char kImportFileCaption[] = "Import a Dictionary";
inline constexpr char kImportAllFiles[] = "All files (*)";
inline constexpr char kImportFailed[] = "Can't import \"%1\":\n%2";
inline constexpr char kImportReversedItem[] = "New &Reversed Dictionary...";
inline constexpr char kReverseCaption[] = "New Reversed Dictionary";
// "%1": the current dictionary.
inline constexpr char kReverseLabel[] =
    "A new dictionary of the words of \"%1\" the other way round, named:";
inline constexpr char kReverseFailed[] = "Can't reverse \"%1\":\n%2";

// The entry file named on the command line ("%1" the name, "%2" the file).
inline constexpr char kAddFileQuestion[] = "Add the dictionary \"%1\" from\n%2\nto Lexara?";
inline constexpr char kNotAnEntryFile[] = "\"%1\"\nis not a dictionary entry file (*.DIC)!";
inline constexpr char kIncorrectName[] = "\"%1\"\nIncorrect name!";
inline constexpr char kNameTaken[] = "\"%1\"\nDictionary already exists!";
inline constexpr char kCopyFailed[] = "Can't copy \"%1\"\nto \"%2\"!";

}  // namespace lexara::text
