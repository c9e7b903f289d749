// The main window: menus, the main toolbar, the hidden format toolbar, the
// status bar with the current dictionary, and the splitter with the input
// pane (left) and the output pane (right). Captionless, always on top,
// dragged by its menu bar and resized by its border.
#pragma once

#include <QBasicTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QSplitter>
#include <QTimer>

class QAction;
class QMenu;
class QToolBar;

namespace lexara {

class CEditToolbar;
class FrameHost;
class CInput;
class COutput;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  // host must outlive the frame.
  explicit CMainFrame(FrameHost* host);
  ~CMainFrame() override;

  // Builds the bars and the panes and opens the dictionary (the panes'
  // initial updates).
  bool Create();
  // A stored window rectangle fitted into the available area of the screen
  // it is on: moved in, and shrunk only where it is larger.
  static QRect FitToScreen(const QRect& rect);
  void UpdateStatusPane(const QString& text);
  // The commands' enabling and check marks, asked for as the platform does
  // before menus show and while the bars are idle.
  void UpdateCommandUI();
  // Back and Forward only, at once after the history or the word shown
  // changed: their keys must not wait for the next idle update.
  void UpdateHistoryCommands();
  // A request to paste the clipboard and look it up (also from outside).
  void OnPasteMessage();

  CInput* InputPane() const { return input_; }
  COutput* OutputPane() const { return output_; }
  QSplitter* Splitter() const { return splitter_; }
  QToolBar* MainToolBar() const { return toolbar_; }
  CEditToolbar* FormatToolBar() const { return format_bar_; }
  QLabel* DictPane() const { return dict_pane_; }
  QAction* Action(int id) const { return actions_.value(id); }
  // File, Import: empty until the application fills it.
  QMenu* ImportMenu() const { return import_menu_; }
  bool TimerActive() const { return timer_.isActive(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  // An action of the window; without `run` it runs the host's command `id`.
  QAction* AddAction(int id, const QString& text, const QString& tip,
                     const QList<QKeySequence>& keys, std::function<void()> run = {});
  void BuildActions();
  void BuildMenus();
  void BuildBars();
  void BuildSplitter();
  // The closing sequence after "Close Lexara?" was answered Yes.
  void Destroy();
  Qt::Edges EdgesAt(const QPoint& p) const;

  FrameHost* host_;
  QMap<int, QAction*> actions_;
  QMenu* import_menu_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  CEditToolbar* format_bar_ = nullptr;
  QLabel* caps_pane_ = nullptr;
  QLabel* dict_pane_ = nullptr;
  QSplitter* splitter_ = nullptr;
  CInput* input_ = nullptr;
  COutput* output_ = nullptr;
  QBasicTimer timer_;  // the frame's timer; its ticks do no work
  QTimer idle_;
  bool destroyed_ = false;
};

}  // namespace lexara
