// The word editor: a resizable modal dialog with the headword box, the
// format toolbar, the HTML editing view and Save and Cancel. "add" starts
// empty; "edit" loads the current entry. Save stores headword@text at its
// sorted place through the core's store sequence and ends the dialog with
// the OK result; nothing reaches the word base before that.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QToolButton>
#include <cstdint>
#include <vector>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lexara {

class CLexaraViewEditor;
class EditorHost;
class CToolBarEx;

class CDialogAddEditWord : public QDialog {
  Q_OBJECT

 public:
  // mode is "add" or "edit"; host must outlive the dialog.
  CDialogAddEditWord(EditorHost* host, QWidget* parent, const QString& mode);
  ~CDialogAddEditWord() override;

  // The entry index that Save stored; valid after the OK result.
  uint64_t GetSavedIndex() const { return m_nSavedIndex; }
  const QString& Mode() const { return m_strMode; }

  // The two views of the same document.
  void SwitchToTextView();
  void SwitchToHtmlView();
  void RecalcLayout();
  // Save: the markup or the plain text by the current view; the dialog
  // ends with OK once the entry is stored.
  void OnSave();
  bool SaveInProgress() const { return saving_; }
  // Cancel, Escape and the close box. When the headword or the document
  // differs from what the dialog opened with, "Discard the changes to this
  // entry?" is asked first, and No keeps the dialog open with the edits.
  // The document is read from the engine, so the dialog closes once that
  // answer has come.
  void reject() override;

  CToolBarEx* FormatBar() const { return format_bar_; }
  CLexaraViewEditor* Editor() const { return m_pEditor; }
  QLineEdit* HeadwordBox() const { return headword_edit_; }
  QComboBox* FontNameBox() const { return font_name_box_; }
  QComboBox* FontSizeBox() const { return font_size_box_; }
  QPushButton* Button(int id) const;

  // The toolbar's and the boxes' commands, passed on to the view.
  void OnFormatCommand(int id);
  // The font-name box holds only the families that the view can show.
  bool FontNamesAreChecked() const { return font_names_checked_; }

 signals:
  // Save has finished without storing (empty key, existing word, failure).
  void SaveRefused();
  // The font-name box has been cut to the families that the view shows.
  void FontNamesChecked();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // A new font or style lays the dialog out anew, its smallest size too.
  void changeEvent(QEvent* event) override;
  // Keeps the dialog's own keys (Escape, Ctrl+Tab, Ctrl+Shift+Tab and the
  // buttons' access keys) from the document.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Where the controls go in a client area of w x h: the layout's pixel
  // sizes in the units of the dialog's font, each control at least as
  // large as its text needs.
  struct Placement {
    QRect label, headword, text_view, html_view, format_bar, editor_html, editor_text, save, cancel;
  };
  Placement Arrange(int w, int h) const;
  // The smallest size that keeps the headword box, the format bar and a
  // few lines of the entry, in the current font.
  QSize SmallestSize() const;
  static bool IsDialogKey(const QKeyEvent* key);
  // The format bar's buttons in their order.
  std::vector<QToolButton*> FormatButtons() const;
  // Tab follows the layout; the format bar is entered at its boxes, its
  // buttons are walked with the arrow keys as on any toolbar.
  void SetTabOrder();
  bool FormatBarKey(QToolButton* button, QKeyEvent* key);
  bool CreateFormatBar();
  void CreateEditorView();
  // Asks the view which of the listed families it can show, and takes the
  // others out of the font-name box (the toolkit knows some names, its
  // aliases and families without the common letters, that the view does not
  // draw with). The answer is kept for the dialogs that follow.
  void CheckFontNames();
  // Stores headword@text; false when nothing was stored.
  bool SaveEntry(const QString& text);

  EditorHost* host_;
  CToolBarEx* format_bar_ = nullptr;
  uint64_t m_nSavedIndex = 0;
  QString m_strMode;
  CLexaraViewEditor* m_pEditor = nullptr;
  QLineEdit* headword_edit_ = nullptr;
  QComboBox* font_name_box_ = nullptr;
  QComboBox* font_size_box_ = nullptr;
  QLabel* input_label_ = nullptr;
  QPushButton* save_button_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
  QPushButton* text_view_button_ = nullptr;
  QPushButton* html_view_button_ = nullptr;
  bool saving_ = false;
  bool font_names_checked_ = false;
  // What the dialog opened with, to tell whether Cancel loses anything.
  QString opened_headword_;
  QString opened_html_;
  bool closing_ = false;               // a Cancel waits for the document
  QPointer<QToolButton> bar_current_;  // the format button last used
};

}  // namespace lexara
