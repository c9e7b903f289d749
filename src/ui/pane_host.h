// What the main frame and its two panes ask of the application that owns
// them. The application implements these; the panes never see it whole.
#pragma once

#include <QMessageBox>
#include <QString>
#include <cstdint>
#include <string>

class QLineEdit;

namespace lexara {

struct AppConfig;
class CInput;
class CLXList;
class COutput;
class CWordString;

// The input pane (box 1000, the word list, the paste box) and the output
// pane (the display and the history box).
class PaneHost {
 public:
  virtual ~PaneHost() = default;

  // The configuration state; lives as long as the host.
  virtual AppConfig& Config() = 0;
  // The word base object; null only before start-up has made it.
  virtual CWordString* WordBase() = 0;

  // Applies the input font, opens the current dictionary when it is due,
  // repositions the list; false when it could not be opened.
  virtual bool RefreshDictionary() = 0;
  // The main edit box's word into the history, when its entry is shown and
  // it did not come from there.
  virtual void AddToHistory() = 0;
  // An entry text into the display (empty: a cleared display).
  virtual void ShowEntry(const std::u16string& entry_text) = 0;

  // The next change of the main edit box is the program's own.
  virtual void SuppressNextChange() = 0;
  // Whether the change being handled is the program's own; clears the mark.
  virtual bool TakeSuppressedChange() = 0;
  // The lookup that just ran came from the history box's selected item.
  virtual void MarkLookupFromHistory() = 0;
  // A headword link to a word the current dictionary does not have: taken
  // to the other dictionaries (CForgiving::FollowLink); false when nothing
  // was done.
  virtual bool FollowLinkElsewhere(const std::u16string& word) {
    (void)word;
    return false;
  }

  // The panes lend their controls: the input pane before its first layout
  // (AttachInputControls) and itself after it (AttachInputView); the output
  // pane once its display exists. The host forgets them when they go.
  virtual void AttachInputControls(CInput* input) = 0;
  virtual void AttachInputView(CInput* input) = 0;
  virtual void AttachOutput(COutput* output) = 0;
  // What was lent, or null.
  virtual CInput* InputView() const = 0;
  virtual CLXList* WordList() const = 0;
  virtual QLineEdit* PasteEdit() const = 0;
};

// The main frame: the above for its panes, and the commands, the closing
// sequence and the questions.
class FrameHost : public PaneHost {
 public:
  // The window's commands by their ids (res/ids.h): run, enabled, checked.
  virtual void RunCommand(int id) = 0;
  virtual bool IsCommandEnabled(int id) const = 0;
  virtual bool IsCommandChecked(int id) const = 0;

  // The hook library, installed with the frame's window id.
  virtual void InstallHook(int32_t window) = 0;
  // After the frame has put its bar and window state into Config(): writes
  // the configuration, removes the hook, gives up the data folder and asks
  // the save question.
  virtual void FrameClosing() = 0;

  // Questions and messages in message boxes (tests answer them).
  virtual QMessageBox::StandardButton Ask(const QString& text, QMessageBox::StandardButtons buttons,
                                          QMessageBox::Icon icon) = 0;
  virtual void Tell(const QString& text) = 0;
};

}  // namespace lexara
