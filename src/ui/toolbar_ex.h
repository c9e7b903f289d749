// A toolbar with tooltips of its own, taken from its commands' strings, and
// button states polled on a timer of its own (500 ms) from an update target.
// The timer keeps the states live inside a modal dialog, whose loop never
// reaches the main window's idle updates.
#pragma once

#include <QBasicTimer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QToolBar>
#include <vector>

class QAction;

namespace lexara {

// One command's state as an update handler sets it.
class CCmdUI {
 public:
  CCmdUI(int id, QAction* action) : id_(id), action_(action) {}
  int id() const { return id_; }
  void Enable(bool on);
  // Shows the button pushed in (on) or released.
  void SetCheck(bool on);

 private:
  int id_;
  QAction* action_;
};

// The window that decides a toolbar's button states.
class CCmdUITarget {
 public:
  virtual ~CCmdUITarget() = default;
  // Sets the state of ui's command; false when there is no handler for it.
  virtual bool OnUpdateCmdUI(CCmdUI& ui) = 0;
  // Called after each pass over the buttons.
  virtual void OnUpdateUI() {}
};

// The buttons of a toolbar: command ids left to right, 0 for a separator,
// with the freedesktop name of the button's icon (ui/icons.h).
struct ToolBarResource {
  struct Button {
    int id;
    const char* icon;
  };
  int id;
  QSize button_size;
  std::vector<Button> buttons;
  // The string of a command: "tip\nshort name".
  QString (*string_of)(int id);
};

class CToolBarEx : public QToolBar {
  Q_OBJECT

 public:
  struct Tip {
    int id;
    QRect rect;  // in toolbar coordinates
    QString text;
  };

  explicit CToolBarEx(QWidget* parent = nullptr);
  ~CToolBarEx() override;

  // Borrowed; null means the parent window (when it is a CCmdUITarget).
  void SetUpdateTarget(CCmdUITarget* target) { target_ = target; }
  CCmdUITarget* UpdateTarget() const { return target_; }

  // Creates the buttons of a resource, builds the tips and starts the state
  // timer. False (and nothing done) without a resource.
  bool LoadButtons(const ToolBarResource* resource);
  // Rebuilds the tips from the items as they are now. The toolbar also
  // moves them along by itself whenever its items are laid out anew.
  void BuildToolTips();

  // Items, separators included, as the resource lists them.
  int ItemCount() const;
  QAction* ItemAction(int index) const;
  int ItemId(int index) const;
  QRect ItemRect(int index) const;
  // The button of a command, or null.
  QAction* CommandAction(int id) const;
  // Turns item `index` into a separator `width` pixels wide with the id
  // `id`, holding `widget` at `left` pixels from its left edge.
  QWidget* SetItemWidget(int index, int id, int width, int left, QWidget* widget);

  // The state update of every button against the update target (or the
  // parent), followed by the target's hook. Nothing while hidden. Buttons
  // without handler are disabled only when asked to.
  void UpdateCmdUI(bool disable_if_no_handler);
  // The button states alone, without the hook: for a target whose answers
  // come later than the pass that asked for them.
  void UpdateButtons(bool disable_if_no_handler);

  const std::vector<Tip>& ToolTips() const { return tips_; }
  // The tip under a point in toolbar coordinates; empty when none.
  QString TipAt(const QPoint& pos) const;
  bool TimerActive() const { return timer_.isActive(); }

 signals:
  // A button was clicked.
  void CommandTriggered(int id);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  CCmdUITarget* Target() const;
  bool ShowTip(QWidget* from, const QPoint& pos);
  // The tips' rectangles where the items are now.
  void MoveTips();
  // The tip requests and the moves of an item's widgets come here.
  void Watch(QWidget* widget);

  std::vector<Tip> tips_;
  CCmdUITarget* target_ = nullptr;
  const ToolBarResource* resource_ = nullptr;
  QBasicTimer timer_;
};

}  // namespace lexara
