// Ids, captions and texts of the dictionary management dialogs: the Select
// Dictionary dialog, its sub-dialogs and the update from pasted text.
#pragma once

namespace lexara::ids {

// Dialog templates.
inline constexpr int kSelectDictionaryDialog = 140;
inline constexpr int kUpCaseDialog = 146;
inline constexpr int kNewDictionaryDialog = 147;
inline constexpr int kInfoDialog = 148;
inline constexpr int kUpdateFromFileDialog = 157;

// Buttons every dialog shares.
inline constexpr int kOk = 1;
// 1 and 2 are also the values of IDOK and IDCANCEL on Windows. Since these two are shared by the
// dialogs, a dialog's own controls must keep clear of both numbers.
inline constexpr int kCancel = 2;

// The Select Dictionary dialog.
inline constexpr int kHelpButton = 3;
inline constexpr int kNewDictionaryButton = 5;
inline constexpr int kDeleteDictionaryButton = 6;
inline constexpr int kCleanDictionaryButton = 7;
// res/ids.h gives 1001 to kWordList in this same namespace. Equal values are fine in separate
// windows, but a name defined in both headers would not compile where both are included.
inline constexpr int kDictList = 1001;
inline constexpr int kUpCaseButton = 1030;
inline constexpr int kInfoButton = 1031;
inline constexpr int kInputFontButton = 1036;
inline constexpr int kOutputFontButton = 1038;
inline constexpr int kUpdateFromFileButton = 1039;
inline constexpr int kDictInfoText = 1044;

// The sub-dialogs.
inline constexpr int kUpCaseEdit = 1030;
// Control ids are distinct only within one dialog: 1031 is also kInfoButton and kInfoEdit, and
// 1030 is both kUpCaseButton and kUpCaseEdit. Look a control up through its own dialog, and don't
// use two equal ids as cases of one switch, which does not compile.
inline constexpr int kLoCaseEdit = 1031;
inline constexpr int kInfoEdit = 1031;
inline constexpr int kNewNameEdit = 1032;

// The Update from file dialog.
inline constexpr int kUpdateText = 1000;

}  // namespace lexara::ids

namespace lexara::text {

inline constexpr char kSelectDictionaryCaption[] = "Select Dictionary";
inline constexpr char kNewDictionaryCaption[] = "New Dictionary";
inline constexpr char kInfoCaption[] = "Information";
inline constexpr char kUpCaseCaption[] = "UpCase/LoCase";
inline constexpr char kUpdateFromFileCaption[] = "Update from file";
// What the empty text box of that dialog shows: the form of its lines.
inline constexpr char kUpdateTextPlaceholder[] = "headword@entry, one a line";

// In a Qt button text, & is not shown and makes the next character the Alt mnemonic, here Alt+N. A
// literal ampersand is written &&.
inline constexpr char kNewDictionaryButtonText[] = "Create &new dictionary...";
inline constexpr char kCleanDictionaryButtonText[] = "&Clean Dictionary...";
inline constexpr char kDeleteDictionaryButtonText[] = "&Delete dictionary...";
inline constexpr char kInfoButtonText[] = "&Info...";
inline constexpr char kUpCaseButtonText[] = "&Up/Lo cases ...";
inline constexpr char kInputFontButtonText[] = "&Input font...";
inline constexpr char kOutputFontButtonText[] = "&Output font...";
inline constexpr char kUpdateFromFileButtonText[] = "Update from &file...";
inline constexpr char kSelectOkText[] = "&OK";
inline constexpr char kSelectCancelText[] = "&Cancel";
inline constexpr char kHelpButtonText[] = "&Help";
// The same words as kSelectOkText and kSelectCancelText but without the &, so this pair carries no
// mnemonic.
inline constexpr char kOkText[] = "OK";
inline constexpr char kCancelText[] = "Cancel";

inline constexpr char kNewNameLabel[] = "Dictionary Name:";
inline constexpr char kInfoLabel[] = "Input Inormation:";
inline constexpr char kUpCaseLabel[] = "UpCase:";
inline constexpr char kLoCaseLabel[] = "LoCase:";

}  // namespace lexara::text
