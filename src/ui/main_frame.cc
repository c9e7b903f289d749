/*
 * Builds the frameless main window, routes its commands to the FrameHost and writes its geometry
 * back to the config when it goes. Each command is a QAction filed under its numeric id; menus,
 * bars and shortcuts share that one object, and UpdateCommandUI copies enabled and checked states
 * from the host into it. The constructor makes a bare window and Create fills it: actions before
 * the menus and bars that look them up, panes after those. Closing asks the user, then runs
 * Destroy, which also serves a frame deleted unclosed. Having no caption, the frame lets the
 * window system move and resize it from mouse presses.
 */
#include "ui/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include "config/config_file.h"
#include "res/ids.h"
#include "ui/edit_toolbar.h"
#include "ui/input_pane.h"
#include "ui/output_pane.h"
#include "ui/pane_host.h"
#include "ui/web_view.h"

namespace lexara {

namespace {
constexpr int kBorder = 4;  // the resizing border of the captionless frame
// The size of a window that has no usable stored rectangle. The minimum enforced by the
// constructor is a quarter of each, 160 by 100.
constexpr int kMinWidth = 640, kMinHeight = 400;
}  // namespace

namespace {

// Back and Forward from the mouse's buttons, wherever in the frame they are
// pressed (the display's engine would take them for its own page history).
class MouseHistoryButtons : public QObject {
 public:
  // The frame is the QObject parent, so the filter is destroyed with it; Qt drops a destroyed
  // filter from the application by itself.
  MouseHistoryButtons(QWidget* frame, FrameHost* host)
      : QObject(frame), frame_(frame), host_(host) {}

 protected:
  // Installed on the application, this sees the events of every object in the GUI thread, so the
  // cheap type test comes first and everything but a button press passes on untouched.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress) return false;
    const auto* me = static_cast<QMouseEvent*>(event);
    const int id = me->button() == Qt::BackButton      ? ids::kHistoryBack
                   : me->button() == Qt::ForwardButton ? ids::kHistoryForward
                                                       : 0;
    // Qt delivers a press to the native window object first and then to the widget. Only the
    // widget's delivery counts here, so one press runs one command; presses in other top-level
    // windows, such as dialogs, are left alone.
    const auto* w = qobject_cast<QWidget*>(watched);
    if (id == 0 || !w || w->window() != frame_) return false;
    if (host_->IsCommandEnabled(id)) host_->RunCommand(id);
    // Swallowed even when the command is disabled, or the press would reach the display's engine
    // and move through its page history instead.
    return true;
  }

 private:
  QWidget* frame_;
  FrameHost* host_;
};

}  // namespace

// The host has to outlive the frame: the destructor may still call Destroy, which writes to the
// host's config.
CMainFrame::CMainFrame(FrameHost* host)
    : QMainWindow(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      host_(host) {
  setObjectName(QStringLiteral("LEXARACLASS"));
  setAcceptDrops(true);
  // Without tracking, move events come only while a button is held, and the resize cursor would
  // not appear when the pointer merely crosses the border.
  setMouseTracking(true);
  // Keeps the children off the outer 4 pixels, so that presses there reach the frame itself and
  // can start a resize.
  setContentsMargins(kBorder, kBorder, kBorder, kBorder);
  setMinimumSize(kMinWidth / 4, kMinHeight / 4);
  // The mouse's back and forward buttons over any part of the window.
  qApp->installEventFilter(new MouseHistoryButtons(this, host_));
}

// A frame deleted without having been closed still stores its rectangle and tells the host; after
// a close, destroyed_ prevents a second round.
CMainFrame::~CMainFrame() {
  if (!destroyed_) Destroy();
}

// Makes one command and files it in actions_ under its id. The id in decimal is also the object
// name, by which the action can be found from outside.
QAction* CMainFrame::AddAction(int id, const QString& text, const QString& tip,
                               const QList<QKeySequence>& keys, std::function<void()> run) {
  auto* a = new QAction(text, this);
  a->setData(id);
  a->setObjectName(QString::number(id));
  if (!tip.isEmpty()) a->setToolTip(tip);
  if (!keys.isEmpty()) {
    a->setShortcuts(keys);
    a->setShortcutContext(Qt::WindowShortcut);
  }
  // No function given means the command belongs to the host. Those with one act on the window
  // itself, as Exit and the two bar toggles do.
  if (!run) run = [this, id] { host_->RunCommand(id); };
  connect(a, &QAction::triggered, this, [run] { run(); });
  actions_.insert(id, a);
  // Ties the shortcut to this window whether or not a menu or bar shows the action.
  addAction(a);
  return a;
}

// Has to run before BuildMenus and BuildBars: they read actions_ with operator[], which for an id
// not yet filed would insert a null action and hand that on.
void CMainFrame::BuildActions() {
  AddAction(ids::kFileOpen, tr("&Open..."), tr("Open"), {QKeySequence(Qt::CTRL | Qt::Key_O)});
  AddAction(ids::kFileSave, tr("&Save..."), tr("Save Dictionary"), {});
  // Through close(), so that leaving by the menu asks the same question as any other way of
  // closing.
  AddAction(ids::kAppExit, tr("E&xit"), {}, {}, [this] { close(); });
  AddAction(ids::kEditPaste, tr("&Paste"), tr("Paste"),
            {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
  AddAction(ids::kEditCopy, tr("&Copy"), tr("Copy"),
            {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
  AddAction(ids::kAddNewWord, tr("&Add New Word"), tr("Add New Word"), {});
  AddAction(ids::kEditCurrentWord, tr("&Edit Current Word"), tr("Edit Current Selection"), {});
  AddAction(ids::kDeleteCurrentWord, tr("&Delete Current Word"), tr("Delete Current Selection"),
            {});
  // toolbar_ does not exist yet at this point; the function reads the member when triggered, by
  // which time BuildBars has set it.
  QAction* toolbar = AddAction(ids::kViewToolbar, tr("&Toolbar"), {}, {},
                               [this] { toolbar_->setVisible(!toolbar_->isVisible()); });
  toolbar->setCheckable(true);
  QAction* status = AddAction(ids::kViewStatusBar, tr("&Status Bar"), {}, {},
                              [this] { statusBar()->setVisible(!statusBar()->isVisible()); });
  status->setCheckable(true);
  // A checkable action flips its own mark when triggered. The mark is only provisional: the next
  // UpdateCommandUI sets it to what the host reports.
  AddAction(ids::kViewHistory, tr("&History"), {}, {})->setCheckable(true);
  AddAction(ids::kClearHistory, tr("&Clear History"), {}, {});
  AddAction(ids::kHistoryBack, tr("&Back"), tr("Back"), {QKeySequence(Qt::ALT | Qt::Key_Left)});
  AddAction(ids::kHistoryForward, tr("&Forward"), tr("Forward"),
            {QKeySequence(Qt::ALT | Qt::Key_Right)});
  AddAction(ids::kViewFollowInputLanguage, tr("&Follow Input Language"), {}, {})
      ->setCheckable(true);
  AddAction(ids::kHelpTopics, tr("Help &Topics"), {}, {});
  AddAction(ids::kAppAbout, tr("&About Lexara"), {}, {});
  AddAction(ids::kMinimize, QStringLiteral("_"), {}, {}, [this] { showMinimized(); });
  AddAction(ids::kViewMinimize, tr("&Minimize"), {}, {QKeySequence(Qt::CTRL | Qt::Key_M)},
            [this] { showMinimized(); });
  // The writing tools. Ctrl+Z in the main edit box undoes its own typing
  // while it has some; the application lets the keys through otherwise.
  AddAction(ids::kEditUndo, tr("&Undo"), {}, {QKeySequence(Qt::CTRL | Qt::Key_Z)});
  AddAction(ids::kEditRedo, tr("&Redo"), {},
            {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
  AddAction(ids::kFindInEntries, tr("&Find in Entries..."), {},
            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)});
  AddAction(ids::kViewMissedWords, tr("&Missed Words..."), {}, {});
  AddAction(ids::kAddToFavourites, tr("&Add to Favourites"), {},
            {QKeySequence(Qt::CTRL | Qt::Key_D)})
      ->setCheckable(true);
  AddAction(ids::kViewFavourites, tr("Fa&vourites..."), {}, {});
  AddAction(ids::kRestoreDeleted, tr("&Restore Deleted Entries..."), {}, {});
  // The reading aids. The display never has the keyboard, so their keys
  // are the window's. Ctrl+Shift+F stays Find in Entries (of the word base).
  AddAction(ids::kFindInEntry, tr("&Find in Entry\u2026"), {},
            {QKeySequence(Qt::CTRL | Qt::Key_F)});
  // Ctrl with the equals key as well, since on many keyboards plus shares that key and would need
  // Shift.
  AddAction(ids::kZoomIn, tr("Zoom &In"), {},
            {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  AddAction(ids::kZoomOut, tr("Zoom &Out"), {}, {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
  AddAction(ids::kZoomActualSize, tr("&Actual Size"), {}, {QKeySequence(Qt::CTRL | Qt::Key_0)});
  AddAction(ids::kPrintEntry, tr("&Print\u2026"), {}, {});
  AddAction(ids::kSaveEntryAs, tr("Save &Entry As\u2026"), {}, {});
  actions_[ids::kZoomIn]->setIcon(QIcon::fromTheme(QStringLiteral("zoom-in")));
  actions_[ids::kZoomOut]->setIcon(QIcon::fromTheme(QStringLiteral("zoom-out")));
  actions_[ids::kZoomActualSize]->setIcon(QIcon::fromTheme(QStringLiteral("zoom-original")));
  actions_[ids::kPrintEntry]->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
  actions_[ids::kSaveEntryAs]->setIcon(QIcon::fromTheme(QStringLiteral("document-save-as")));
  actions_[ids::kFindInEntry]->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
}

void CMainFrame::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("menubar"));
  bar->setAutoFillBackground(true);
  // The same light blue stands twice in this palette and once more in the style sheet below; a
  // change of colour has to be made in all three places.
  QPalette pal = bar->palette();
  pal.setColor(QPalette::Window, QColor(192, 192, 255));
  pal.setColor(QPalette::Button, QColor(192, 192, 255));
  pal.setColor(QPalette::ButtonText, Qt::black);
  pal.setColor(QPalette::WindowText, Qt::black);
  bar->setPalette(pal);
  bar->setStyleSheet(QStringLiteral("QMenuBar { background: rgb(192,192,255); color: black; }"));
  QMenu* file = bar->addMenu(tr("&File"));
  file->addAction(actions_[ids::kFileOpen]);
  file->addAction(actions_[ids::kFileSave]);
  file->addAction(actions_[ids::kRestoreDeleted]);
  // Filled by the application each time it opens.
  import_menu_ = file->addMenu(QString::fromUtf8(text::kImportMenu));
  import_menu_->setObjectName(QString::number(ids::kFileImport));
  file->addSeparator();
  file->addAction(actions_[ids::kSaveEntryAs]);
  file->addAction(actions_[ids::kPrintEntry]);
  file->addSeparator();
  file->addAction(actions_[ids::kAppExit]);
  QMenu* edit = bar->addMenu(tr("&Edit"));
  edit->addAction(actions_[ids::kEditUndo]);
  edit->addAction(actions_[ids::kEditRedo]);
  edit->addSeparator();
  edit->addAction(actions_[ids::kEditPaste]);
  edit->addAction(actions_[ids::kEditCopy]);
  edit->addSeparator();
  edit->addAction(actions_[ids::kAddNewWord]);
  edit->addAction(actions_[ids::kEditCurrentWord]);
  edit->addAction(actions_[ids::kDeleteCurrentWord]);
  edit->addSeparator();
  edit->addAction(actions_[ids::kFindInEntries]);
  edit->addAction(actions_[ids::kFindInEntry]);
  QMenu* view = bar->addMenu(tr("&View"));
  view->addAction(actions_[ids::kViewToolbar]);
  view->addAction(actions_[ids::kViewStatusBar]);
  view->addAction(actions_[ids::kViewHistory]);
  view->addAction(actions_[ids::kClearHistory]);
  view->addAction(actions_[ids::kHistoryBack]);
  view->addAction(actions_[ids::kHistoryForward]);
  view->addAction(actions_[ids::kViewMissedWords]);
  view->addAction(actions_[ids::kAddToFavourites]);
  view->addAction(actions_[ids::kViewFavourites]);
  view->addAction(actions_[ids::kViewFollowInputLanguage]);
  view->addSeparator();
  view->addAction(actions_[ids::kZoomIn]);
  view->addAction(actions_[ids::kZoomOut]);
  view->addAction(actions_[ids::kZoomActualSize]);
  view->addSeparator();
  view->addAction(actions_[ids::kViewMinimize]);
  QMenu* help = bar->addMenu(tr("&Help"));
  help->addAction(actions_[ids::kHelpTopics]);
  help->addSeparator();
  help->addAction(actions_[ids::kAppAbout]);
  // Refreshes the states as a menu opens, so that it does not show marks left from the last timer
  // tick.
  for (QMenu* m : {file, edit, view, help})
    connect(m, &QMenu::aboutToShow, this, [this] { UpdateCommandUI(); });

  // The right-aligned "_" and "X".
  auto* corner = new QToolBar(bar);
  corner->setObjectName(QStringLiteral("corner"));
  corner->setIconSize(QSize(12, 12));
  corner->setStyleSheet(QStringLiteral("QToolBar { border: 0; background: transparent; }"));
  corner->addAction(actions_[ids::kMinimize]);
  // The button exists only once its action has been added, hence the order. The name is for screen
  // readers, to which a bare underscore says nothing.
  corner->widgetForAction(actions_[ids::kMinimize])->setAccessibleName(tr("Minimize"));
  // Belongs to the corner bar and has no id, so it is not in actions_ and UpdateCommandUI never
  // touches it.
  auto* close_item = new QAction(QStringLiteral("X"), corner);
  close_item->setObjectName(QStringLiteral("close"));
  connect(close_item, &QAction::triggered, this, [this] { close(); });
  corner->addAction(close_item);
  corner->widgetForAction(close_item)->setAccessibleName(tr("Close"));
  bar->setCornerWidget(corner, Qt::TopRightCorner);
  // Lets the frame see presses on the bar before the bar does; its empty part stands in for a
  // title bar.
  bar->installEventFilter(this);
}

void CMainFrame::BuildBars() {
  toolbar_ = new QToolBar(tr("Toolbar"), this);
  toolbar_->setObjectName(QString::number(ids::kViewToolbar));
  toolbar_->setMovable(true);
  toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The same action objects as in the menus: disabling one greys out its button and its menu entry
  // together.
  toolbar_->addAction(actions_[ids::kFileOpen]);
  toolbar_->addAction(actions_[ids::kFileSave]);
  toolbar_->addSeparator();
  toolbar_->addAction(actions_[ids::kEditPaste]);
  toolbar_->addAction(actions_[ids::kEditCopy]);
  toolbar_->addSeparator();
  toolbar_->addAction(actions_[ids::kEditCurrentWord]);
  toolbar_->addAction(actions_[ids::kAddNewWord]);
  toolbar_->addAction(actions_[ids::kDeleteCurrentWord]);
  toolbar_->addSeparator();
  toolbar_->addAction(actions_[ids::kHistoryBack]);
  toolbar_->addAction(actions_[ids::kHistoryForward]);
  // The desktop theme's icons by their freedesktop names; the bundled theme
  // (ui/icons.h) has every one.
  actions_[ids::kFileOpen]->setIcon(QIcon::fromTheme(QStringLiteral("document-open")));
  actions_[ids::kFileSave]->setIcon(QIcon::fromTheme(QStringLiteral("document-save")));
  actions_[ids::kEditPaste]->setIcon(QIcon::fromTheme(QStringLiteral("edit-paste")));
  actions_[ids::kEditCopy]->setIcon(QIcon::fromTheme(QStringLiteral("edit-copy")));
  actions_[ids::kEditCurrentWord]->setIcon(QIcon::fromTheme(QStringLiteral("document-edit")));
  actions_[ids::kAddNewWord]->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
  actions_[ids::kDeleteCurrentWord]->setIcon(QIcon::fromTheme(QStringLiteral("edit-delete")));
  actions_[ids::kHistoryBack]->setIcon(QIcon::fromTheme(QStringLiteral("go-previous")));
  actions_[ids::kHistoryForward]->setIcon(QIcon::fromTheme(QStringLiteral("go-next")));
  toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  addToolBar(Qt::TopToolBarArea, toolbar_);

  format_bar_ = new CEditToolbar(this);
  addToolBar(Qt::TopToolBarArea, format_bar_);

  caps_pane_ = new QLabel(QString::fromUtf8(text::kCapsIndicator), this);
  caps_pane_->setObjectName(QString::number(ids::kIndicatorCaps));
  caps_pane_->setEnabled(false);
  dict_pane_ = new QLabel(QString::fromUtf8(text::kDictPaneInitial), this);
  dict_pane_->setObjectName(QString::number(ids::kDictPane));
  statusBar()->addWidget(caps_pane_);
  statusBar()->addWidget(dict_pane_);
  // Resizing is done from the frame's own border, so the status bar needs no grip.
  statusBar()->setSizeGripEnabled(false);
}

void CMainFrame::BuildSplitter() {
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName(QStringLiteral("59648"));
  splitter_->setChildrenCollapsible(false);
  output_ = new COutput(host_, splitter_);
  input_ = new CInput(host_, splitter_);
  // A widget created with the splitter as its parent joins it at the end, which puts the output
  // pane first. Inserting the input pane at 0 moves it to the left; the stretch factors here and
  // the sizes in Create and Destroy rely on index 0 being the input pane.
  splitter_->insertWidget(0, input_);
  // When the window widens, the extra width goes to the output pane and the word list keeps its
  // own.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  input_->setMinimumWidth(3);
  setCentralWidget(splitter_);
}

QRect CMainFrame::FitToScreen(const QRect& rect) {
  // The screen the window is on: under its centre, else the one it overlaps
  // most, else the primary one.
  QScreen* on = QGuiApplication::screenAt(rect.center());
  // The centre can lie on no screen, for example in a gap between two monitors or on one since
  // unplugged.
  if (!on) {
    qint64 best = 0;
    for (QScreen* s : QGuiApplication::screens()) {
      const QRect common = s->availableGeometry().intersected(rect);
      // Widened to 64 bits before multiplying. A rectangle that misses the screen has an empty
      // intersection with area 0, which never beats the initial best, so one that misses all
      // screens goes on to the primary one.
      const qint64 area = qint64(common.width()) * common.height();
      if (area > best) best = area, on = s;
    }
  }
  if (!on) on = QGuiApplication::primaryScreen();
  if (!on) return rect;
  // A rectangle stored on a larger screen (or another arrangement of
  // screens) is moved in first and shrunk only when it is larger than the
  // screen; the menu bar at its top is then always on the screen.
  const QRect avail = on->availableGeometry();
  QRect fit = rect;
  // Sizes are cut before positions are changed: once the rectangle fits, pulling its right edge in
  // cannot push its left edge out. On an available area of 1920 by 1040 at 0,0, a 640 by 400
  // window stored at 1800,900 has right edge 2439 and bottom 1299; they move to 1919 and 1039,
  // which puts its corner at 1280,640.
  fit.setWidth(std::min(fit.width(), avail.width()));
  fit.setHeight(std::min(fit.height(), avail.height()));
  if (fit.right() > avail.right()) fit.moveRight(avail.right());
  if (fit.bottom() > avail.bottom()) fit.moveBottom(avail.bottom());
  if (fit.left() < avail.left()) fit.moveLeft(avail.left());
  if (fit.top() < avail.top()) fit.moveTop(avail.top());
  return fit;
}

bool CMainFrame::Create() {
  BuildActions();
  BuildMenus();
  // The rectangle of the last run; an empty one gives the smallest useful
  // window, centred. All zeros is the first start (no window has been
  // stored yet): then both panes and both bars show, whatever the other
  // stored values say.
  const WindowRect& r = host_->Config().m_rcWindow;
  // Tests all four values, not just the size: an empty rectangle elsewhere also gets the default
  // size, but still obeys the stored bar and pane settings.
  const bool first_start = r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
  // The stored right and bottom lie one past the last pixel, so plain subtraction gives the size;
  // Destroy adds the 1 that this expects.
  QRect rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  if (rect.width() <= 0 || rect.height() <= 0) {
    QRect screen = QGuiApplication::primaryScreen()
                       ? QGuiApplication::primaryScreen()->availableGeometry()
                       : QRect(0, 0, kMinWidth, kMinHeight);
    rect = QRect(0, 0, kMinWidth, kMinHeight);
    rect.moveCenter(screen.center());
  }
  // Applied to the default rectangle too, which may be larger than a small screen.
  rect = FitToScreen(rect);
  setGeometry(rect);
  BuildBars();
  // Asking for winId creates the native window at once, though nothing has been shown yet.
  host_->InstallHook(static_cast<int32_t>(winId()));
  timer_.start(ids::kFrameTimerMs, this);
  BuildSplitter();
  // On a first start the list gets a third: of 640 pixels, 213, leaving 427 for the entry. A
  // stored width below 3 is raised to the pane's minimum.
  const int left = first_start ? rect.width() / 3 : std::max(3, host_->Config().m_nLeftPaneWidth);
  // The lower bound of 1 matters when the stored left width is as wide as the window or wider: the
  // right pane is never given zero or a negative size.
  splitter_->setSizes({left, std::max(1, rect.width() - left)});

  // The output pane first, then the input pane, which opens the dictionary.
  output_->InitialUpdate();
  // The entry menu carries the window's commands on the entry after its own.
  output_->SetMenuActions({actions_[ids::kFindInEntry], nullptr, actions_[ids::kZoomIn],
                           actions_[ids::kZoomOut], actions_[ids::kZoomActualSize], nullptr,
                           actions_[ids::kPrintEntry], actions_[ids::kSaveEntryAs]});
  connect(output_, &COutput::EntryMenuOpening, this, [this] { UpdateCommandUI(); });
  // The view may be absent, and then there is no wheel zoom to connect.
  if (CLexaraViewWeb* view = output_->DisplayView())
    connect(view, &CLexaraViewWeb::ZoomWheel, this, [this](int steps) {
      // One command for each wheel step: -3 asks for Zoom Out three times. Whether it is enabled
      // is asked anew before each, as one step may disable the next.
      const int id = steps > 0 ? ids::kZoomIn : ids::kZoomOut;
      for (int i = 0; i < std::abs(steps); ++i)
        if (host_->IsCommandEnabled(id)) host_->RunCommand(id);
    });
  format_bar_->hide();
  toolbar_->show();
  // This lays out the pane and opens the dictionary, which can let events through while it runs;
  // the bars, both panes and all actions therefore exist by now.
  input_->InitialUpdate();
  output_->TakeScrollKeys({input_->MainEdit(), input_->WordList()});
  if (!first_start && host_->Config().m_bShowToolBar == 0) toolbar_->hide();
  if (!first_start && host_->Config().m_bShowStatusBar == 0) statusBar()->hide();
  // Back and Forward follow the word box at once instead of waiting for the next timer tick.
  connect(input_->MainEdit(), &QLineEdit::textChanged, this, [this] { UpdateHistoryCommands(); });
  connect(&idle_, &QTimer::timeout, this, [this] { UpdateCommandUI(); });
  // Polls the host ten times a second, because its states can change without any signal to the
  // frame.
  idle_.start(100);
  UpdateCommandUI();
  return true;
}

void CMainFrame::UpdateStatusPane(const QString& text) {
  dict_pane_->setText(text);
  // The pane is exactly as wide as its text, so it has to be measured again with every new text.
  dict_pane_->setFixedWidth(dict_pane_->fontMetrics().horizontalAdvance(text));
}

// The short form of UpdateCommandUI, run at each change of the word box. It looks up with value(),
// which yields null for a missing id and inserts nothing.
void CMainFrame::UpdateHistoryCommands() {
  for (int id : {ids::kHistoryBack, ids::kHistoryForward})
    if (QAction* a = actions_.value(id)) a->setEnabled(host_->IsCommandEnabled(id));
}

// Every id listed must have been made by BuildActions, since the pointers are used untested.
// Setting a check mark here does not run the command: the functions hang on triggered, which
// setChecked does not emit.
void CMainFrame::UpdateCommandUI() {
  for (int id : {ids::kFileSave, ids::kEditCurrentWord, ids::kDeleteCurrentWord, ids::kEditUndo,
                 ids::kEditRedo, ids::kFindInEntries, ids::kHistoryBack, ids::kHistoryForward,
                 ids::kAddToFavourites, ids::kFindInEntry, ids::kZoomIn, ids::kZoomOut,
                 ids::kZoomActualSize, ids::kPrintEntry, ids::kSaveEntryAs})
    actions_[id]->setEnabled(host_->IsCommandEnabled(id));
  actions_[ids::kAddToFavourites]->setChecked(host_->IsCommandChecked(ids::kAddToFavourites));
  actions_[ids::kViewToolbar]->setChecked(toolbar_ && toolbar_->isVisible());
  actions_[ids::kViewStatusBar]->setChecked(statusBar()->isVisible());
  actions_[ids::kViewHistory]->setChecked(host_->IsCommandChecked(ids::kViewHistory));
  actions_[ids::kViewFollowInputLanguage]->setChecked(
      host_->IsCommandChecked(ids::kViewFollowInputLanguage));
  actions_[ids::kClearHistory]->setEnabled(host_->IsCommandEnabled(ids::kClearHistory));
  caps_pane_->setEnabled(false);
}

// Does nothing until BuildSplitter has made the input pane.
void CMainFrame::OnPasteMessage() {
  if (input_) input_->PasteToInput();
}

// --- closing ------------------------------------------------------------------------

void CMainFrame::closeEvent(QCloseEvent* event) {
  // The state has been stored already; a further close event, such as one that quitting may send,
  // is accepted without asking again.
  if (destroyed_) {
    event->accept();
    return;
  }
  // Anything but Yes, including a dismissed question, keeps the window open and stores nothing.
  if (host_->Ask(QString::fromUtf8(text::kCloseQuestion), QMessageBox::Yes | QMessageBox::No,
                 QMessageBox::NoIcon) != QMessageBox::Yes) {
    event->ignore();
    return;
  }
  // Read while the window is still on screen, since isVisible is false for the bars of a hidden
  // window. Destroy does not store these two, so a frame deleted without a close leaves them as
  // they were.
  host_->Config().m_bShowStatusBar = statusBar()->isVisible() ? 1 : 0;
  host_->Config().m_bShowToolBar = toolbar_->isVisible() ? 1 : 0;
  Destroy();
  event->accept();
  // Ends the event loop explicitly; another top-level window still open would otherwise keep the
  // program running.
  QApplication::quit();
}

void CMainFrame::Destroy() {
  // Set before anything else, so that a close event or the destructor arriving later does not
  // store and report a second time.
  destroyed_ = true;
  // A maximized or minimized window stores the rectangle it would return to, not the one it has
  // now.
  const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
  // QRect's right and bottom are the last pixels inside. A window at left 100 and 640 wide has
  // right 739 and is stored as 740, from which Create gets 740 - 100 = 640 again.
  host_->Config().m_rcWindow = {normal.left(), normal.top(), normal.right() + 1,
                                normal.bottom() + 1};
  if (splitter_) {
    host_->Config().m_nLeftPaneWidth = splitter_->sizes().value(0);
    host_->Config().m_nLeftPaneMin = input_ ? input_->minimumWidth() : 3;
  }
  // Both timers stop before the host is told, so that no later tick asks it for command states.
  timer_.stop();
  idle_.stop();
  host_->FrameClosing();
}

// --- dropping text ----------------------------------------------------------------------

namespace {
// Text itself, not only file names (which QMimeData::hasText counts too).
bool OffersText(const QMimeData* data) {
  // Compared by prefix, because the type may carry parameters, as in "text/plain;charset=utf-8".
  for (const QString& format : data->formats())
    if (format.startsWith(QLatin1String("text/plain"))) return true;
  return false;
}

// A drop always copies: the source keeps its text.
bool AcceptCopy(QDropEvent* event) {
  // The source must also permit copying; one that offers only a move is refused.
  if (!OffersText(event->mimeData()) || !(event->possibleActions() & Qt::CopyAction)) {
    event->ignore();
    return false;
  }
  // Accepting the proposed action instead could accept a move, after which the source would delete
  // its text.
  event->setDropAction(Qt::CopyAction);
  event->accept();
  return true;
}
}  // namespace

// Qt sends the moves and the drop only to a widget that accepted the enter event.
void CMainFrame::dragEnterEvent(QDragEnterEvent* event) { AcceptCopy(event); }

void CMainFrame::dragMoveEvent(QDragMoveEvent* event) { AcceptCopy(event); }

void CMainFrame::dropEvent(QDropEvent* event) {
  // AcceptCopy ignores the event itself when it refuses; the ignore here is for a drop that comes
  // before the input pane exists.
  if (!input_ || !AcceptCopy(event)) {
    event->ignore();
    return;
  }
  // DropText runs the lookup even if the box already holds the same text.
  input_->DropText(event->mimeData()->text().toStdU16String());
}

// --- moving and resizing the captionless frame -------------------------------------------

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == menuBar() && event->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(event);
    // Only the empty stretch of the bar drags the window; a press on a menu title goes on and
    // opens the menu. The native window is tested because windowHandle is null until it exists.
    if (me->button() == Qt::LeftButton && !menuBar()->actionAt(me->position().toPoint()) &&
        windowHandle()) {
      windowHandle()->startSystemMove();
      // The window system has taken over the drag, so the bar must not handle the press as well.
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// Gives the borders a point lies on, two of them in a corner and none inside. In a frame 640 wide,
// x from 0 to 3 is the left edge and from 636 to 639 the right; the point 2,1 is both left and
// top. The width equals the contents margin set in the constructor, and the two have to stay
// equal.
Qt::Edges CMainFrame::EdgesAt(const QPoint& p) const {
  Qt::Edges e;
  if (p.x() < kBorder) e |= Qt::LeftEdge;
  if (p.x() >= width() - kBorder) e |= Qt::RightEdge;
  if (p.y() < kBorder) e |= Qt::TopEdge;
  if (p.y() >= height() - kBorder) e |= Qt::BottomEdge;
  return e;
}

void CMainFrame::mousePressEvent(QMouseEvent* event) {
  const Qt::Edges edges = EdgesAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && edges && windowHandle()) {
    // From here the window system follows the pointer and resizes; the corner case passes both
    // edges, so width and height change together.
    windowHandle()->startSystemResize(edges);
    return;
  }
  QMainWindow::mousePressEvent(event);
}

void CMainFrame::mouseMoveEvent(QMouseEvent* event) {
  const Qt::Edges e = EdgesAt(event->position().toPoint());
  // A horizontal and a vertical edge together make a corner. Top left and bottom right share one
  // diagonal cursor, the other two corners share the opposite one; away from the border the cursor
  // is given back.
  if ((e & (Qt::LeftEdge | Qt::RightEdge)) && (e & (Qt::TopEdge | Qt::BottomEdge)))
    setCursor(((e & Qt::LeftEdge) && (e & Qt::TopEdge)) ||
                      ((e & Qt::RightEdge) && (e & Qt::BottomEdge))
                  ? Qt::SizeFDiagCursor
                  : Qt::SizeBDiagCursor);
  else if (e & (Qt::LeftEdge | Qt::RightEdge))
    setCursor(Qt::SizeHorCursor);
  else if (e)
    setCursor(Qt::SizeVerCursor);
  else
    unsetCursor();
  QMainWindow::mouseMoveEvent(event);
}

void CMainFrame::timerEvent(QTimerEvent* event) {
  // Only the frame's basic timer is swallowed; timers of the base class have to reach it. idle_ is
  // a QTimer with a signal of its own and does not come through here.
  if (event->timerId() == timer_.timerId()) return;  // nothing of its own to do
  QMainWindow::timerEvent(event);
}

}  // namespace lexara
