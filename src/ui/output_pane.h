// The right pane: the entry display and, below it, the history of words
// looked up during this run (combo box 1042).
#pragma once

#include <QComboBox>
#include <QList>
#include <QWidget>

namespace lexara {

class PaneHost;
class CLexaraViewWeb;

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
  // Looks item `index` of the history box up, as choosing it there does.
  void ChooseHistory(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnHistoryChosen(int index);
  void OnHeadwordLink(const QString& word);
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
};

}  // namespace lexara
