// The left pane: the main edit box (1000) where a word is typed, the word
// list (1001) with its scroll bar (1002) standing for the whole word base,
// and the hidden paste box (1023). It turns typing, pasting, list keys and
// scrolling into the word base's lookup and list moves, and is the view
// through which those moves show their results.
#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QWidget>
#include <functional>

#include "wordbase/word_string.h"

namespace lexara {

class PaneHost;

class CLXList : public QListWidget {
  Q_OBJECT

 public:
  // host must outlive the list.
  explicit CLXList(PaneHost* host, QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  PaneHost* host_;
};

// The main edit box (1000). It knows when the user is typing into it: while
// one of its keys or input-method events is handled, the lookup it starts
// leaves the box's text, caret and selection as the user made them.
class CMainEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit CMainEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
  bool Typing() const { return typing_ > 0; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  int typing_ = 0;
};

class CInput : public QWidget, public WordListView {
  Q_OBJECT

 public:
  // host must outlive the pane.
  explicit CInput(PaneHost* host, QWidget* parent = nullptr);
  ~CInput() override;

  // Lends the controls to the host, hides the bars the last run
  // hid, and lays out (which opens the dictionary).
  void InitialUpdate();
  void LayoutInput();
  void PasteToInput();
  // Dropped text goes into the main edit box as if typed.
  void DropText(const std::u16string& text);
  // The lookup of a text as the main edit box's change runs it, with the
  // hooks around it (the history's choice).
  void LookupTyped(const std::u16string& text);
  // A word the user chose (a link, a suggestion): looked up as dropped text
  // is, and its entry, when one is shown, counts as read.
  void LookupChosen(const std::u16string& text);
  // Whether the user is typing into the main edit box at this moment.
  bool Typing() const { return main_edit_->Typing(); }
  // Around each lookup of the user's text (not the nested lookups that the
  // flow runs itself): `before` may take the text over (true: it did, and
  // the flow does not run); `after` follows the flow.
  using BeforeLookupFn = std::function<bool(const std::u16string&)>;
  using AfterLookupFn = std::function<void(const std::u16string&)>;
  void SetLookupHooks(BeforeLookupFn before, AfterLookupFn after);

  QLineEdit* MainEdit() const { return main_edit_; }
  QLineEdit* PasteEdit() const { return paste_edit_; }
  CLXList* WordList() const { return list_; }
  QScrollBar* ScrollBar() const { return scroll_; }

  // WordListView.
  void SetScrollRange(uint64_t max) override;
  void SetScrollPos(uint64_t pos) override;
  bool HasList() const override { return list_ != nullptr; }
  int ListClientHeight() const override;
  int LineHeight() const override;
  void ClearList() override;
  void AppendLine(const std::u16string& headword) override;
  void SelectLine(int line) override;
  int SelectedLine() const override;
  void SetMainText(const std::u16string& text) override;
  std::u16string PasteText() const override;
  void SetPasteText(const std::u16string& text) override;
  void ShowEntry(const std::u16string& entry_text) override;
  void SuppressNextChange() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnMainChanged();
  void OnPasteChanged();
  void OnListSelectionChanged();
  void OnScrollAction(int action);
  // Runs `lookup` for the text, with the hooks when it is the outermost.
  void HookedLookup(const std::u16string& text, const std::function<void()>& lookup);

  PaneHost* host_;
  QLineEdit* paste_edit_;
  CLXList* list_;
  CMainEdit* main_edit_;
  QScrollBar* scroll_;
  int m_nSelStart = 0;
  int m_nSelEnd = 0;
  bool selecting_ = false;  // the program moves the list's selection
  BeforeLookupFn before_lookup_;
  AfterLookupFn after_lookup_;
  int lookup_depth_ = 0;  // lookups running (the flow nests them)
};

}  // namespace lexara
