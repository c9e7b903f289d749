// Find in Entry: the bar above the entry display with a text box, Next and
// Previous, the count of matches ("2 of 3") and a close button. The search
// is the engine's own, in the page as shown; Esc or the close button takes
// the bar and the highlighting away and gives the keyboard back to the
// control that had it before the bar opened.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

namespace lexara {

class CLexaraViewWeb;

class CFindBar : public QWidget {
  Q_OBJECT

 public:
  // view must outlive the bar.
  CFindBar(CLexaraViewWeb* view, QWidget* parent);

  // Shows the bar with the keyboard in its box, the box's text selected.
  void Open();
  void Close();
  // The next or the previous match of the box's text.
  void FindNext();
  void FindPrevious();
  // The entry shown changed: the matches are counted again.
  void Refind();

  QLineEdit* Box() const { return box_; }
  QLabel* Count() const { return count_; }
  QToolButton* NextButton() const { return next_; }
  QToolButton* PreviousButton() const { return previous_; }

 signals:
  void Closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Find(bool backward);

  CLexaraViewWeb* view_;
  QLineEdit* box_;
  QToolButton* previous_;
  QToolButton* next_;
  QLabel* count_;
  QToolButton* close_;
  QPointer<QWidget> return_focus_;
};

}  // namespace lexara
