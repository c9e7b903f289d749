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
inline constexpr int kHelpTopics = 32779;
inline constexpr int kAppAbout = 57664;
inline constexpr int kMinimize = 32876;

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

// Status bar panes.
inline constexpr int kIndicatorCaps = 59137;
inline constexpr int kDictPane = 103;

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
inline constexpr char kCloseQuestion[] = "Close Lexara?";
inline constexpr char kSaveQuestion[] = "This Dictionary have any changes!\nSave changes?";
inline constexpr char kConfigDenied[] =
    "Access  is Denied!\nCan't change configuration file: \"Lexara.cfg\"!";
inline constexpr char kDeleteQuestion[] = "Delete Current Word?";
inline constexpr char kAboutText[] = "Lexara 2010.06";
inline constexpr char kDictPaneInitial[] = "Date";
inline constexpr char kCapsIndicator[] = "CAP";
inline constexpr char kHelpFile[] = "LX.CHM";

}  // namespace lexara::text
