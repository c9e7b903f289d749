// The right pane: the entry display and, below it, the history of words
// looked up during this run (combo box 1042).
#pragma once

#include <QComboBox>
#include <QWidget>

namespace lexara {

class PaneHost;
class CLexaraViewWeb;

class COutput : public QWidget {
  Q_OBJECT

 public:
  // host must outlive the pane.
  explicit COutput(PaneHost* host, QWidget* parent = nullptr);

  void InitialUpdate();
  void LayoutOutput();
  // Paste while this pane is the active one: into the paste box, whose
  // change looks the text up.
  void Paste();

  CLexaraViewWeb* DisplayView() const { return view_; }
  QComboBox* HistoryBox() const { return history_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnHistoryChosen(int index);
  void OnHeadwordLink(const QString& word);

  PaneHost* host_;
  QComboBox* history_;
  CLexaraViewWeb* view_ = nullptr;
};

}  // namespace lexara
