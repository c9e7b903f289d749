// The right pane: the entry display and, below it, the history of words
// looked up during this run (combo box 1042).
#pragma once

#include <QComboBox>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace lexara {

class PaneHost;
class CFindBar;
class CLexaraViewWeb;

// The caption of the entry menu's look-up: the selection with its white
// space trimmed and each run of it made one space, shortened with "…" past
// kLookUpCaptionChars characters.
inline constexpr int kLookUpCaptionChars = 30;
QString LookUpCaption(const QString& selection);
// The text that the look-up looks up: the selection trimmed, each run of
// white space one space.
QString LookUpText(const QString& selection);

class COutput : public QWidget {
  Q_OBJECT

 public:
  // host must outlive the pane.
  explicit COutput(PaneHost* host, QWidget* parent = nullptr);
  ~COutput() override;

  void InitialUpdate();
  void LayoutOutput();
  // Paste while this pane is the active one: into the paste box, whose
  // change looks the text up.
  void Paste();

  CLexaraViewWeb* DisplayView() const { return view_; }
  // What stands where the display will be until the engine is ready; null
  // once the display shows.
  QWidget* Placeholder() const { return placeholder_; }

  // The entry is read from the keyboard without the display taking the
  // focus: in `controls`, Shift+Page Down and Shift+Page Up scroll it by a
  // page, Shift+Down and Shift+Up by a line, Shift+Home and Shift+End to
  // its ends.
  void TakeScrollKeys(const QList<QWidget*>& controls);
  enum class Scroll { kLineUp, kLineDown, kPageUp, kPageDown, kTop, kBottom };
  void ScrollEntry(Scroll how);
  QComboBox* HistoryBox() const { return history_; }

  // The entry menu (the display's context menu): Copy (the selection, or
  // the whole entry without one) and Look Up “SELECTION”, which are the
  // pane's own, then `actions`, the window's commands on the entry (null
  // for a separator).
  void SetMenuActions(const QList<QAction*>& actions);
  // Opens the entry menu at `pos` of the display, as its right click does;
  // it stays open without blocking (EntryMenu while it is open).
  void ShowEntryMenu(const QPoint& pos);
  QMenu* EntryMenu() const { return menu_; }
  // Find in Entry: the bar above the display.
  void OpenFindBar();
  CFindBar* FindBar() const { return find_bar_; }

  // Looks item `index` of the history box up, as choosing it there does.
  void ChooseHistory(int index);

 signals:
  // The entry menu is about to open: the window's actions in it are to be
  // enabled as their rules say now.
  void EntryMenuOpening();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnHistoryChosen(int index);
  void OnHeadwordLink(const QString& word);
  // A word of the entry the user pointed at: looked up as chosen.
  void LookUpWord(const QString& word);
  // A double click: the compound when the dictionary has it (or its base
  // form), else the word.
  void OnWordDoubleClicked(const QStringList& words);
  // The display in the place of the placeholder, once both the page is
  // ready and the window has been drawn.
  void ShowDisplayWhenDrawn();
  void ShowDisplay();

  PaneHost* host_;
  QComboBox* history_;
  CLexaraViewWeb* view_ = nullptr;
  QWidget* placeholder_ = nullptr;
  bool placeholder_drawn_ = false;
  QList<QObject*> scroll_key_sources_;
  CFindBar* find_bar_ = nullptr;
  QList<QAction*> menu_actions_;
  QPointer<QMenu> menu_;
};

}  // namespace lexara
