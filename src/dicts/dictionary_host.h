// What the dictionary dialogs (Select Dictionary and the dialogs it opens)
// ask of the application.
#pragma once

#include <QMessageBox>
#include <QString>
#include <string>

namespace lexara {

struct AppConfig;
class CWordString;

class DictionaryHost {
 public:
  virtual ~DictionaryHost() = default;

  // The dictionary records and the current one; live as long as the host.
  virtual AppConfig& Config() = 0;
  virtual CWordString* WordBase() = 0;
  // The data folder, with a trailing '/'.
  virtual const std::string& DataFolder() const = 0;

  // Opens the current record's dictionary afresh: the panes cleared, the
  // word base opened at its first entry, the panes laid out. False when it
  // could not be opened.
  virtual bool ReopenCurrentDictionary() = 0;
  // The input font applied again, and the input pane (and with
  // `output_too` the output pane) laid out.
  virtual void ApplyFonts(bool output_too) = 0;
  virtual void OnHelpTopics() = 0;

  virtual QMessageBox::StandardButton Ask(const QString& text, QMessageBox::StandardButtons buttons,
                                          QMessageBox::Icon icon) = 0;
  // A Yes/No question with the question icon whose default button (what
  // Enter, and Space on the focused button, answer) is No: for a Yes that
  // removes what the user cannot get back from the window.
  virtual QMessageBox::StandardButton AskDefaultNo(const QString& text) = 0;
  // The data folder cannot be written: every button that would change a
  // dictionary or its record is disabled, with ReadOnlyTip as its tip.
  virtual bool ReadOnly() const = 0;
  virtual QString ReadOnlyTip() const = 0;
  virtual void Tell(const QString& text) = 0;
};

}  // namespace lexara
