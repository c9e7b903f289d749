// What the word editor (the Add/Edit Word dialog and its HTML view) asks
// of the application that runs it.
#pragma once

#include <QMessageBox>
#include <QString>

class QMenu;

namespace lexara {

class CEditToolbar;
class CWordString;
struct FontRecord;

class EditorHost {
 public:
  virtual ~EditorHost() = default;

  // The word base the dialog stores into; lives as long as the host.
  virtual CWordString* WordBase() = 0;
  // The current dictionary's output font and its measured height, for the
  // editing HTML.
  virtual const FontRecord& OutputFont() = 0;
  virtual int OutputFontHeight() const = 0;
  // The view the editor opens in (m_bTextView): true for the text view.
  virtual bool TextView() = 0;
  virtual void SetTextView(bool text_view) = 0;

  // The main window's hidden format toolbar, whose font boxes follow the
  // caret, and its Edit menu, which the view's context menu copies; null
  // without a main window.
  virtual CEditToolbar* MainFormatBar() const = 0;
  virtual QMenu* MainEditMenu() const = 0;

  virtual QMessageBox::StandardButton Ask(const QString& text, QMessageBox::StandardButtons buttons,
                                          QMessageBox::Icon icon) = 0;
  virtual void Tell(const QString& text) = 0;
};

}  // namespace lexara
