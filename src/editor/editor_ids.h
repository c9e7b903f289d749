// Command, control and resource ids of the word editor, and the numbers of
// the editing commands of the HTML view.
#pragma once

namespace lexara::editor_ids {

// Resources.
inline constexpr int kDialogResource = 152;
inline constexpr int kFormatBarResource = 144;

// Controls of the Add/Edit Word dialog.
inline constexpr int kHeadwordBox = 1000;
inline constexpr int kInputLabel = 1047;
inline constexpr int kCancelButton = 1049;
inline constexpr int kSaveButton = 1050;
inline constexpr int kTextViewButton = 1051;
inline constexpr int kHtmlViewButton = 1052;
inline constexpr int kEditorView = 1235;
inline constexpr int kFormatBar = 59392;  // the standard toolbar id
inline constexpr int kFontNameBox = 114;
inline constexpr int kFontSizeBox = 113;

// Commands of the format toolbar and of the view's context menu.
inline constexpr int kCut = 57635;
inline constexpr int kCopy = 57634;
inline constexpr int kPaste = 57637;
inline constexpr int kUndo = 57643;
inline constexpr int kSelectAll = 57642;
inline constexpr int kFontName = 32822;
inline constexpr int kFontSize = 32801;
inline constexpr int kSelectFormat = 32868;
inline constexpr int kBold = 32821;
inline constexpr int kItalic = 32825;
inline constexpr int kUnderline = 32826;
inline constexpr int kTextColor = 32864;
inline constexpr int kNumberedList = 32834;
inline constexpr int kBulletedList = 32831;
inline constexpr int kOutdent = 32832;
inline constexpr int kIndent = 32833;
inline constexpr int kJustifyLeft = 32828;
inline constexpr int kJustifyCenter = 32805;
inline constexpr int kJustifyRight = 32829;
inline constexpr int kInsertImage = 32791;
inline constexpr int kPositionAbsolute = 32808;
inline constexpr int kPositionStatic = 32809;
inline constexpr int kHyperlink = 32804;

// Block format commands: 200 + the index of the format in the menu.
inline constexpr int kFirstBlockFormat = 200;
inline constexpr int kLastBlockFormat = 300;

// The toolbar's state timer.
inline constexpr int kToolbarTimerMs = 500;

}  // namespace lexara::editor_ids

// The editing commands of the view, by the numbers the command map uses.
namespace lexara::idm {

inline constexpr int kCopy = 15;
inline constexpr int kCut = 16;
inline constexpr int kFontName = 18;
inline constexpr int kFontSize = 19;
inline constexpr int kPaste = 26;
inline constexpr int kSelectAll = 31;
inline constexpr int kUndo = 43;
inline constexpr int kBold = 52;
inline constexpr int kForeColor = 55;
inline constexpr int kItalic = 56;
inline constexpr int kJustifyCenter = 57;
inline constexpr int kJustifyLeft = 59;
inline constexpr int kJustifyRight = 60;
inline constexpr int kUnderline = 63;
inline constexpr int kHyperlink = 2124;
inline constexpr int kImage = 2168;
inline constexpr int kOrderList = 2184;
inline constexpr int kUnorderList = 2185;
inline constexpr int kIndent = 2186;
inline constexpr int kOutdent = 2187;
inline constexpr int kGetBlockFormats = 2233;
inline constexpr int kBlockFormat = 2234;
inline constexpr int kAbsolutePosition = 2397;

// Status flags of an editing command.
inline constexpr int kSupported = 1;
inline constexpr int kEnabled = 2;
inline constexpr int kLatched = 4;

}  // namespace lexara::idm

namespace lexara::editor_text {

inline constexpr char kError[] = "Error";
inline constexpr char kDialogCaption[] = "Dialog";
inline constexpr char kInputLabel[] = "Input:";
inline constexpr char kSave[] = "&Save";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kTextView[] = "Text View";
inline constexpr char kHtmlView[] = "HTML View";
inline constexpr char kColorTitle[] = "Choose a Foreground Color";
inline constexpr char kImageTitle[] = "Insert Image";
inline constexpr char kImagePrompt[] = "Picture address (a file or URL):";
inline constexpr char kImageBrowse[] = "&Browse\u2026";
inline constexpr char kImageChooserTitle[] = "Choose a Picture";
inline constexpr char kLinkTitle[] = "Hyperlink";
inline constexpr char kLinkPrompt[] = "Link address:";
inline constexpr char kDiscardChanges[] = "Discard the changes to this entry?";
inline constexpr char kSaveAsPlainText[] =
    "Save as plain text? The formatting, pictures and links of this entry will be lost.";
inline constexpr char kModeAdd[] = "add";
inline constexpr char kModeEdit[] = "edit";

}  // namespace lexara::editor_text
