// The word editor driven as a user drives it: the Add and Edit commands of
// the main window open the real dialog, the test types into the editing
// view, uses the format toolbar, the colour chooser, the block format menu
// and the context menu, and checks what reaches the word base.
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QImage>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/app.h"
#include "base/env.h"
#include "config/config_file.h"
#include "config/dict_info.h"
#include "editor/add_edit_dialog.h"
#include "editor/editor_ids.h"
#include "editor/editor_view.h"
#include "editor/format_bar.h"
#include "editor/format_menu.h"
#include "editor/picture_dialog.h"
#include "res/ids.h"
#include "text_fit.h"
#include "ui/edit_toolbar.h"
#include "ui/font_map.h"
#include "ui/icons.h"
#include "ui/input_pane.h"
#include "ui/main_frame.h"
#include "ui/toolbar_ex.h"
#include "ui/web_view.h"

namespace lexara {
namespace {

namespace e = editor_ids;

// Names the dictionary file: Folder writes "Test.DIC" under this name and EntryLines reads it
// back. The configuration entry spells the same name separately as u"Test", so the two must change
// together or the program would look for another dictionary.
constexpr char kDictName[] = "Test";

// The dictionary of most tests, in key order; entry 5 is "elephant".
const QStringList kEntries = {
    QStringLiteral("apple@a fruit"),
    QStringLiteral("banana@a long fruit"),
    QStringLiteral("cat@a"),
    QStringLiteral("dog@an animal"),
    QStringLiteral("duck@a bird"),
    QStringLiteral("elephant@a big animal"),
    QStringLiteral("fig@a small fruit"),
    QStringLiteral("grape@a berry"),
    QStringLiteral("house@a building"),
    QStringLiteral("igloo@a snow house"),
};

// Runs the event loop until `done` holds or `ms` have passed. QTest's own
// waits sleep between their rounds of events; the web engine's browser side
// runs on this thread's loop, so every sleep stalls each step of a page load
// or a script answer. This wait never sleeps.
bool Until(const std::function<bool()>& done, int ms = 5000) {
  // A condition that already holds returns before any loop or timer exists. Otherwise `done` runs
  // once per tick and once more at the end, so it must bear being called repeatedly and must not
  // have effects that add up.
  if (done()) return true;
  QElapsedTimer clock;
  clock.start();
  QEventLoop loop;
  QTimer tick;
  // The condition is tested from a timer callback every 2 ms, between which the loop delivers the
  // engine's events. `done` may itself wait: Click passes a condition that calls Eval, which runs
  // another Until inside this one.
  tick.setInterval(2);
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    // The time limit is looked at only here, after `done` has returned, so a condition that waits
    // itself can stretch the total beyond `ms`.
    if (done() || clock.elapsed() > ms) loop.quit();
  });
  tick.start();
  loop.exec();
  // Asked once more after the loop, so the result tells whether the condition holds now, not why
  // the loop ended. A condition that stays false gives false after the limit, which is how
  // Until([] { return false; }, 300) serves as a plain pause of 300 ms with events running.
  return done();
}

// A data folder with one dictionary and its configuration.
class Folder {
 public:
  // Writes the configuration first and the dictionary second, and sets ok_ only when both
  // succeeded. Tests check ok() before they start a Program on the folder, as a half-written
  // folder would show up later as a puzzling failure of the program itself.
  explicit Folder(const QStringList& lines = kEntries) {
    AppConfig cfg;
    cfg.m_arrDicts.push_back(CDictInfo(u"Test", u"editor tests"));
    ok_ = dir_.isValid() && WriteConfig(Env::Default(), folder(), cfg);
    QByteArray bytes;
    for (const QString& line : lines)
      for (QChar c : line + QStringLiteral("\r\n")) {
        // Each UTF-16 unit goes out low byte first, then high byte, with no byte order mark in
        // front. "a" (U+0061) becomes the bytes 61 00. A character above U+FFFF is two QChars and
        // so four bytes, which EntryLines joins again unit by unit.
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
      }
    QFile f(File(QStringLiteral("%1.DIC").arg(QLatin1String(kDictName))));
    // The file is opened only if the configuration was written, and a short write counts as
    // failure. The QFile is local, so it is closed and its data flushed when the constructor ends,
    // before any Program can open the dictionary.
    ok_ = ok_ && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
  }

  bool ok() const { return ok_; }
  QString path() const { return dir_.path(); }
  // With a trailing slash, as WriteConfig is given it. path() has none and is what goes into the
  // program's data_dir option, so the two are not interchangeable.
  std::string folder() const { return (dir_.path() + QStringLiteral("/")).toStdString(); }
  QString File(const QString& name) const { return dir_.filePath(name); }

  // Reads the dictionary from disk, past the running program, so a test sees what has really been
  // written and not what the word base holds in memory. The lines come in file order, which need
  // not be key order. A file that cannot be opened gives an empty list.
  QStringList EntryLines() const {
    QFile f(File(QStringLiteral("%1.DIC").arg(QLatin1String(kDictName))));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    QString text;
    // Puts each pair of bytes together again, low byte first: 61 00 gives 0x61 | 0x00 << 8, "a".
    // The casts to unsigned char matter, since a byte such as E9 in a signed char would be
    // extended to FFE9 and spoil the high half. An odd last byte is left out.
    for (qsizetype i = 0; i + 1 < b.size(); i += 2)
      text.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(b[i]) |
                                              static_cast<unsigned char>(b[i + 1]) << 8)));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // The closing line end makes split() return an empty string after the last entry. Without
    // dropping it the ten lines of kEntries would count as eleven. Empty lines elsewhere are kept.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
  }

  // Parses the configuration from disk into a fresh AppConfig, so fields of an unreadable file
  // keep their defaults. viewChoiceIsRemembered calls it after the program has been destroyed, to
  // see what outlives a run.
  AppConfig Config() const {
    QFile f(File(QString::fromLatin1(kConfigFileName)));
    AppConfig cfg;
    if (f.open(QIODevice::ReadOnly)) ParseConfig(f.readAll().toStdString(), &cfg);
    return cfg;
  }

 private:
  // Deletes the folder with all its files when the Folder goes, so a Program working on it has to
  // be destroyed before.
  QTemporaryDir dir_;
  bool ok_ = false;
};

// Takes the place of the hook library and notes each call as a pair of ordinal and argument, in
// call order. The list belongs to the caller and is held by a bare pointer, so it has to outlive
// the hook. Program ensures that by destroying its application first.
class RecordingHook : public HookLibrary {
 public:
  explicit RecordingHook(QList<QPair<int, int>>* calls) : calls_(calls) {}
  void Call(int ordinal, int32_t argument) override { calls_->push_back({ordinal, argument}); }

 private:
  QList<QPair<int, int>>* calls_;
};

// One running program on a folder; questions are answered No, messages
// are recorded.
class Program {
 public:
  // Builds the application without splash screen or listening, and installs the hook and both
  // overrides before Start() runs InitInstance. Whatever is asked or told during the start is thus
  // already recorded, and no message box can block an unattended run.
  explicit Program(const Folder& folder) {
    CCorvaneApp::Options o;
    o.data_dir = folder.path();
    o.splash = false;
    o.listen = false;
    app_ = std::make_unique<CCorvaneApp>(o);
    app_->SetHook(std::make_unique<RecordingHook>(&hook_calls));
    // `answer` is read when the question comes, so a test can set it any time before. Each
    // question adds one element to both `asked` and `asked_buttons`, which keeps the two lists
    // parallel: the buttons at index 0 belong to the text at index 0.
    app_->SetAnswerOverride([this](const QString& text, QMessageBox::StandardButtons buttons) {
      asked << text;
      asked_buttons << buttons;
      return answer;
    });
    app_->SetTellOverride([this](const QString& text) { told << text; });
  }
  // The application goes first, while the lists that its hook and overrides write into still
  // exist. Calls made during its shutdown therefore land in live objects.
  ~Program() { app_.reset(); }

  // True once the program is initialised and its display view reports ready. The view pointer is
  // tested before use, as it may still be null in the first rounds. The 15 seconds allow for the
  // web engine's start, which takes far longer than a later page step.
  bool Start() {
    return app_->InitInstance() &&
           Until([this] { return app_->m_pDisplayView && app_->m_pDisplayView->IsReady(); }, 15000);
  }
  CCorvaneApp& app() { return *app_; }
  // Dereferences the word base without a test, so it is for use after Start() has succeeded.
  // init() verifies that before each test function runs.
  CWordString& ws() { return *app_->WordBase(); }
  QAction* Action(int id) { return app_->MainFrame()->Action(id); }

  // Looks a word up as if typed, which selects its line.
  void Find(const QString& word) { app_->m_pMainEdit->setText(word); }

  // The headwords as the list widget shows them, from top to bottom, which may differ from the
  // order of the lines in the dictionary file.
  QStringList ListLines() const {
    QStringList lines;
    for (int i = 0; i < app_->m_pWordList->count(); ++i)
      lines << app_->m_pWordList->item(i)->text();
    return lines;
  }

  // Makes the view's asynchronous answer look synchronous. The shared pointer keeps the result
  // slot alive should the answer come after Until has given up, when this frame is gone. The
  // optional tells an empty page from no answer yet; after a timeout the result is an empty
  // string.
  QString DisplayText() const {
    auto text = std::make_shared<std::optional<QString>>();
    app_->m_pDisplayView->ReadBody([text](const QString&, const QString& t) { *text = t; });
    (void)Until([text] { return text->has_value(); });
    return text->value_or(QString());
  }

  // Texts of the messages the program told the user, in order. Tests compare the whole list, so an
  // unexpected extra message fails too.
  QStringList told;
  QStringList asked;
  QList<QMessageBox::StandardButtons> asked_buttons;
  // Used for all questions of a test unless it sets another value. No is the default, so a
  // question nobody expected tends to stop the action and be noticed.
  QMessageBox::StandardButton answer = QMessageBox::No;
  // The calls of the RecordingHook as (ordinal, argument). Tests look at the last one to see
  // whether the hook is switched off (0) or on (1).
  QList<QPair<int, int>> hook_calls;

 private:
  // Declared after the lists above, so member order alone would also destroy the application
  // before them.
  std::unique_ptr<CCorvaneApp> app_;
};

// Finds the word editor by class among the visible top-level windows, since the commands that open
// it hand out no pointer. A dialog that was saved or cancelled is hidden and no longer counts, so
// the result is then null.
CDialogAddEditWord* OpenDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<CDialogAddEditWord*>(w); d && d->isVisible()) return d;
  return nullptr;
}

// Runs a command that opens the word editor modally and hands the dialog to
// `drive` once its document is editable. Whatever `drive` leaves open is
// cancelled, so the command always returns. False when no dialog came.
bool Drive(const std::function<void()>& command,
           const std::function<void(CDialogAddEditWord*)>& drive) {
  // Set only when the dialog came up with an editable document. Callers wrap Drive in QVERIFY, so
  // that checks inside `drive` cannot be skipped unnoticed.
  bool reached = false;
  // Armed before the command, because the command blocks in the dialog's modal loop. The timer
  // fires from within that loop, so all of `drive` runs while command() is still on the stack, and
  // the locals captured here by reference are alive.
  QTimer::singleShot(0, qApp, [&] {
    CDialogAddEditWord* dlg = nullptr;
    // The dialog is looked up again at each poll, and the view has to be ready too, since scripts
    // and keys sent before the page is loaded would be lost.
    if (Until([&] { return (dlg = OpenDialog()) && dlg->Editor()->IsReady(); }, 15000)) {
      reached = true;
      // A QVERIFY or QCOMPARE that fails inside `drive` returns from that lambda only, not from
      // the test function. The dialog it leaves open is closed below, and the test goes on with
      // the checks after Drive.
      drive(dlg);
    }
    // Closed without the question that Cancel may ask.
    if (CDialogAddEditWord* left = OpenDialog()) left->done(QDialog::Rejected);
  });
  // Returns once the dialog has ended, by the test's own action or by the done() above. Results
  // that tests copy into outer variables are complete from here on.
  command();
  return reached;
}

// Runs a script in the view and waits for its value. The application world has its own globals but
// shares the document with the page, so selections and DOM changes made here are the real ones.
// Without an answer in time the QVariant is invalid, which callers read as false, an empty string
// or an empty list.
QVariant Eval(QWebEngineView* view, const QString& js) {
  auto result = std::make_shared<std::optional<QVariant>>();
  // The callback holds its own reference to the slot, so an answer arriving after the timeout
  // writes into live memory.
  view->page()->runJavaScript(js, QWebEngineScript::ApplicationWorld,
                              [result](const QVariant& v) { *result = v; });
  (void)Until([result] { return result->has_value(); });
  return result->value_or(QVariant());
}

// The markup of the document as the engine serialises it now. It can differ from what gets stored:
// typedLineBreakInPre sees a line feed here and "<br>" in the saved entry.
QString BodyHtml(CLexaraViewEditor* view) {
  return Eval(view, QStringLiteral("document.body.innerHTML")).toString();
}

// innerText follows the layout: a line break element or a block boundary turns into line feeds and
// tags vanish. Use it for what the user reads and BodyHtml for formatting.
QString BodyText(CLexaraViewEditor* view) {
  return Eval(view, QStringLiteral("document.body.innerText")).toString();
}

// The keyboard focus in the document, where its selection is.
QWidget* Focus(CLexaraViewEditor* view) {
  // Activates the window before setting the focus, since a widget in an inactive window gets no
  // effective keyboard focus.
  view->window()->activateWindow();
  view->setFocus();
  // The web view hands its focus to an inner widget that receives the input events. Keys have to
  // be sent to that widget, so it is what Focus returns. Until it exists the view itself stands
  // in.
  QWidget* target = view->focusProxy() ? view->focusProxy() : view;
  target->setFocus();
  return target;
}

// A click into the document, answered once the caret is there.
QWidget* Click(CLexaraViewEditor* view) {
  QWidget* target = Focus(view);
  // The point lies near the top left corner of the document. The caret goes where the click lands,
  // so a test that needs a certain place calls Select after Click, not before.
  QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(20, 20));
  (void)Until([view] {
    // Both parts are needed: the page must have the focus and a selection must exist. The engine
    // handles the click asynchronously, and keys sent before would have no place to go.
    return Eval(view, QStringLiteral("document.hasFocus() && getSelection().rangeCount > 0"))
        .toBool();
  });
  return target;
}

// Clicks into the document and types, as the user does.
bool Type(CLexaraViewEditor* view, const QString& text) {
  QWidget* target = Click(view);
  const QString before = BodyText(view);
  QTest::keyClicks(target, text);
  // The typed text has to appear and must not have been there before, as otherwise finding it
  // would prove nothing. Typing "text" into a document that already holds "text" therefore returns
  // false.
  return Until([&] { return BodyText(view).contains(text); }) && !before.contains(text);
}

// Selects the first occurrence of `word` in the body; with `caret` set, only
// puts the caret in its middle.
bool Select(CLexaraViewEditor* view, const QString& word, bool caret = false) {
  // Searches text nodes one by one, so `word` has to lie within a single node; a word partly in
  // bold is not found and gives false. The caret goes behind the first letter: for "big" it stands
  // at b|ig, so typing XY yields "bXYig". The word is placed in a script string as it is and must
  // hold no quotes or backslashes.
  return Eval(view, QStringLiteral(R"((function(word, caret) {
      var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), n;
      while ((n = w.nextNode())) {
        var i = n.data.indexOf(word);
        if (i < 0) continue;
        var r = document.createRange();
        if (caret) { r.setStart(n, i + 1); r.collapse(true); }
        else { r.setStart(n, i); r.setEnd(n, i + word.length); }
        var s = getSelection(); s.removeAllRanges(); s.addRange(r);
        return true;
      }
      return false;
    })(%1, %2))")
                        .arg(QStringLiteral("\"%1\"").arg(word),
                             caret ? QStringLiteral("true") : QStringLiteral("false")))
      .toBool();
}

// Covers the contents of the body, not the body element itself, so that formatting commands apply
// to the text and whatever elements surround it.
bool SelectAll(CLexaraViewEditor* view) {
  return Eval(view, QStringLiteral("(function(){var r=document.createRange();"
                                   "r.selectNodeContents(document.body);var s=getSelection();"
                                   "s.removeAllRanges();s.addRange(r);return true;})()"))
      .toBool();
}

// Selects from the start of the first `from` to the end of the first `to`
// after it; with `caret`, puts the caret at the start of `from`.
bool SelectSpan(CLexaraViewEditor* view, const QString& from, const QString& to, bool caret) {
  // While `r` is null the walk looks for `from`, afterwards for `to`, first in the same node and
  // then in later ones. For "beta" to "gam" in <p>alpha beta</p><p>gamma</p> the range runs from
  // offset 6 of "alpha beta" to offset 3 of "gamma". With `from` equal to `to` it covers just that
  // word.
  return Eval(view, QStringLiteral(R"((function(from, to, caret) {
      var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), n, r = null;
      while ((n = w.nextNode())) {
        var i = n.data.indexOf(r ? to : from);
        if (i < 0) continue;
        if (!r) {
          r = document.createRange();
          r.setStart(n, i);
          if (caret) break;
          var j = n.data.indexOf(to, i);
          if (j < 0) continue;
          i = j;
        }
        r.setEnd(n, i + to.length);
        break;
      }
      if (!r) return false;
      if (caret) r.collapse(true);
      var s = getSelection(); s.removeAllRanges(); s.addRange(r);
      return true;
    })(%1, %2, %3))")
                        .arg(QStringLiteral("\"%1\"").arg(from), QStringLiteral("\"%1\"").arg(to),
                             caret ? QStringLiteral("true") : QStringLiteral("false")))
      .toBool();
}

// The families of `names` that the page draws a line of several scripts in,
// told by the width of the line with each of two generic families behind.
QStringList DrawnFamilies(CLexaraViewEditor* view, const QStringList& names) {
  // A family the page cannot draw with falls back to the generic one behind it, so both measured
  // widths equal the plain generic widths. Two generics are compared because a real font might
  // match one of them by chance. The spans hang on the document element and not on the body, which
  // leaves the entry's markup alone. The filter keeps the order of `names`, so callers can compare
  // the lists directly.
  return Eval(view, QStringLiteral(R"((function(names) {
      var line = 'AaBbGgMmWwQqYy 0123 \u0416\u0436\u042f\u044f \u0531\u0561 \u03a9\u03c9';
      function width(family) {
        var s = document.createElement('span');
        s.style.cssText = 'position:absolute;white-space:nowrap;font-size:24px';
        s.style.fontFamily = family;
        s.textContent = line;
        document.documentElement.appendChild(s);
        var w = s.getBoundingClientRect().width;
        s.remove();
        return w;
      }
      var mono = width('monospace'), serif = width('serif');
      return names.filter(function(n) {
        var q = JSON.stringify(n);
        return width(q + ', monospace') !== mono || width(q + ', serif') !== serif;
      });
    })(%1))")
                        .arg(QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names))
                                                   .toJson(QJsonDocument::Compact))))
      .toStringList();
}

QToolButton* ToolButton(CDialogAddEditWord* dlg, int id) {
  // The result is null both when the bar has no action of this id and when the action's widget is
  // not a tool button.
  QAction* a = dlg->FormatBar()->CommandAction(id);
  return a ? qobject_cast<QToolButton*>(dlg->FormatBar()->widgetForAction(a)) : nullptr;
}

// Clicks a toolbar button once the view says the command may run.
bool Press(CDialogAddEditWord* dlg, int id) {
  QToolButton* b = ToolButton(dlg, id);
  // Buttons are enabled by the bar's periodic status pass, not at the moment the selection
  // changes, hence the wait. A click on a disabled button would do nothing, so a missing or still
  // disabled button gives false.
  if (!b || !Until([b] { return b->isEnabled(); }, 3000)) return false;
  QTest::mouseClick(b, Qt::LeftButton);
  return true;
}

// Only presses the button. The save may need an answer from the web engine, so callers wait
// afterwards for the dialog to vanish or for the SaveRefused signal.
void Save(CDialogAddEditWord* dlg) {
  QTest::mouseClick(dlg->Button(e::kSaveButton), Qt::LeftButton);
}

// The modal dialog of a given class that a command opened, handled by `act`
// as soon as it shows. The command runs after the handler is armed.
template <class Dialog>
void WhenModal(std::function<void(Dialog*)> act) {
  // Polls for the dialog every 20 ms, because the command that opens it usually blocks in a modal
  // loop of its own. Call this before the command. The timer keeps polling until a visible modal
  // dialog of the class appears.
  auto timer = new QTimer(qApp);
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, qApp, [timer, act] {
    if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget()); d && d->isVisible()) {
      // Stopped before `act` runs: `act` may spin the event loop, and a running timer would then
      // call it again for the same dialog.
      timer->stop();
      timer->deleteLater();
      act(d);
    }
  });
  timer->start();
}

}  // namespace

// Each test function, and each row of a data-driven one, gets a new data folder and a newly
// started program from init() and loses both in cleanup(). No test depends on what another stored.
// A typical test drives the dialog inside Drive, copies results to outer variables and checks the
// word base and the file once the command has returned.
class EditorTest : public QObject {
  Q_OBJECT

 private slots:
  // A QVERIFY that fails here makes QTest skip the test function, so the tests can use program_
  // and folder_ without checking them.
  void init() {
    folder_ = std::make_unique<Folder>();
    QVERIFY(folder_->ok());
    program_ = std::make_unique<Program>(*folder_);
    QVERIFY(program_->Start());
  }

  void cleanup() {
    // The program goes first, since it still works on files in the folder that the second line
    // deletes.
    program_.reset();
    folder_.reset();
  }

  // --- adding and editing through the main window's commands ------------------------

  void addStoresKeyAndShowsEntry() {
    Program& p = *program_;
    const int lines_before = static_cast<int>(folder_->EntryLines().size());
    // A copy taken while the dialog is open. The list itself goes on growing, and by the time the
    // outer checks run it also holds the call that switches the hook on again.
    QList<QPair<int, int>> hook_at_open;
    QVERIFY(Drive([&] { p.Action(ids::kAddNewWord)->trigger(); },
                  [&](CDialogAddEditWord* dlg) {
                    hook_at_open = p.hook_calls;
                    QCOMPARE(dlg->Mode(), QStringLiteral("add"));
                    QVERIFY(dlg->HeadwordBox()->text().isEmpty());
                    QVERIFY(Type(dlg->Editor(), QStringLiteral("frozen dessert")));
                    // The stored key shows the rule for headwords: letters are kept and lowered,
                    // everything else goes. "Ice-cream 2" loses the hyphen, the space and the
                    // digit and becomes "icecream".
                    QTest::keyClicks(dlg->HeadwordBox(), QStringLiteral("Ice-cream 2"));
                    // Enter in the headword box saves and ends the dialog.
                    QTest::keyClick(dlg->HeadwordBox(), Qt::Key_Return);
                    QTRY_VERIFY(!dlg->isVisible());
                    QCOMPARE(dlg->result(), int(QDialog::Accepted));
                  }));
    // The hook was off while the dialog was open and is on again.
    QVERIFY(!hook_at_open.isEmpty());
    QCOMPARE(hook_at_open.last(), qMakePair(ids::kHookSwitch, 0));
    QCOMPARE(p.hook_calls.last(), qMakePair(ids::kHookSwitch, 1));

    const QStringList lines = folder_->EntryLines();
    QCOMPARE(lines.size(), lines_before + 1);
    // The new line stands at the end of the file although "icecream" sorts between "house" and
    // "igloo". Order by key is a matter of the word base, which placement checks through
    // ReadEntryLine.
    QCOMPARE(lines.last(), QStringLiteral("icecream@frozen dessert"));
    QCOMPARE(QString::fromStdU16String(p.ws().GetHeadwordAt(p.ws().m_nCurrent)),
             QStringLiteral("icecream"));
    QVERIFY(p.ListLines().contains(QStringLiteral("icecream")));
    QVERIFY(p.ws().m_bModified);
    // The stored entry is the current one afterwards: in the edit box,
    // selected in the list, shown.
    QCOMPARE(p.app().m_pMainEdit->text(), QStringLiteral("icecream"));
    // Looking the word up shows the new entry.
    p.Find(QStringLiteral("icecream"));
    QTRY_COMPARE(p.DisplayText(), QStringLiteral("frozen dessert"));
  }

  void saveRefused_data() {
    QTest::addColumn<QString>("headword");
    QTest::addColumn<QString>("message");
    // "Apple" is lowered to the existing key "apple", so the collision is found on the key and not
    // on the typed spelling. The message quotes the key.
    QTest::newRow("existing word") << "Apple"
                                   << "\"apple\"\nThis word already exist!";
    // No letter remains of this input, so there is no key to store. An empty message in a row
    // means that the save is refused without telling the user anything.
    QTest::newRow("no letters") << "12-34 !"
                                << "";
  }
  void saveRefused() {
    QFETCH(QString, headword);
    QFETCH(QString, message);
    Program& p = *program_;
    const QStringList before = folder_->EntryLines();
    bool stayed_open = false;
    QVERIFY(Drive([&] { p.app().OnAddNewWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    QVERIFY(Type(dlg->Editor(), QStringLiteral("text")));
                    QTest::keyClicks(dlg->HeadwordBox(), headword);
                    // Created before the click, so a refusal signalled while the click is still
                    // being handled is counted as well.
                    QSignalSpy refused(dlg, &CDialogAddEditWord::SaveRefused);
                    Save(dlg);
                    QTRY_COMPARE(refused.size(), 1);
                    // The box has to hold the text as typed, "Apple" and not "apple": a refusal
                    // must not rewrite the user's input. The outer variable stays false if an
                    // earlier check ended the lambda.
                    stayed_open = dlg->isVisible() && dlg->HeadwordBox()->text() == headword;
                  }));
    QVERIFY(stayed_open);
    QCOMPARE(p.told, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(folder_->EntryLines(), before);
    QVERIFY(!p.ws().m_bModified);
  }

  void cancelLeavesWordBase_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "close";
  }
  void cancelLeavesWordBase() {
    QFETCH(QString, way);
    Program& p = *program_;
    // The edits are given up when asked.
    p.answer = QMessageBox::Yes;
    const QStringList before = folder_->EntryLines();
    // Neither Rejected (0) nor Accepted (1), so a lambda that ended early cannot pass for a
    // cancelled dialog.
    int result = -1;
    QVERIFY(Drive([&] { p.app().OnAddNewWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    // Both the document and the headword are changed, yet the check below expects
                    // one question, not one for each.
                    QVERIFY(Type(dlg->Editor(), QStringLiteral("text")));
                    QTest::keyClicks(dlg->HeadwordBox(), QStringLiteral("newword"));
                    if (way == QLatin1String("cancel"))
                      QTest::mouseClick(dlg->Button(e::kCancelButton), Qt::LeftButton);
                    else if (way == QLatin1String("escape"))
                      QTest::keyClick(dlg->HeadwordBox(), Qt::Key_Escape);
                    else
                      dlg->close();
                    // The question is answered by the override, so no box appears; the dialog just
                    // needs some rounds of events to close.
                    QTRY_VERIFY(!dlg->isVisible());
                    result = dlg->result();
                  }));
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(p.asked, QStringList{QString::fromUtf8(editor_text::kDiscardChanges)});
    QCOMPARE(folder_->EntryLines(), before);
    QVERIFY(!p.ws().m_bModified);
    QCOMPARE(p.hook_calls.last(), qMakePair(ids::kHookSwitch, 1));
  }

  // Cancel asks before edits are lost; without edits it closes at once.
  void cancelAsksAboutChanges_data() {
    QTest::addColumn<QString>("mode");    // "add" or "edit" (the entry "elephant")
    QTest::addColumn<QString>("change");  // "", "headword", "text", "format"
    QTest::addColumn<QString>("way");     // "cancel", "escape", "escape in text", "close"
    QTest::addColumn<int>("answer");      // to "Discard the changes to this entry?"
    // The rows without a change use No on purpose. Should the question be asked there by mistake,
    // the answer would keep the dialog open and the row would fail in two places.
    const int yes = QMessageBox::Yes, no = QMessageBox::No;
    QTest::newRow("add, nothing changed") << "add"
                                          << ""
                                          << "escape" << no;
    QTest::newRow("add, nothing changed, Escape in the document") << "add"
                                                                  << ""
                                                                  << "escape in text" << no;
    QTest::newRow("edit, nothing changed") << "edit"
                                           << ""
                                           << "cancel" << no;
    QTest::newRow("edit, nothing changed, close box") << "edit"
                                                      << ""
                                                      << "close" << no;
    // The letter "s" is added and deleted again. What counts is whether the headword differs from
    // the one at opening, not whether keys were pressed.
    QTest::newRow("edit, headword typed and typed back") << "edit"
                                                         << "same headword"
                                                         << "escape" << no;
    QTest::newRow("add, headword, No") << "add"
                                       << "headword"
                                       << "escape" << no;
    QTest::newRow("add, headword, Yes") << "add"
                                        << "headword"
                                        << "cancel" << yes;
    QTest::newRow("add, text, No") << "add"
                                   << "text"
                                   << "cancel" << no;
    QTest::newRow("edit, text, No") << "edit"
                                    << "text"
                                    << "escape in text" << no;
    QTest::newRow("edit, text, Yes") << "edit"
                                     << "text"
                                     << "escape" << yes;
    // The words stay the same and only the markup changes, so this row fails if the check for
    // changes compares the plain text.
    QTest::newRow("edit, bold only, No") << "edit"
                                         << "format"
                                         << "close" << no;
  }
  void cancelAsksAboutChanges() {
    QFETCH(QString, mode);
    QFETCH(QString, change);
    QFETCH(QString, way);
    QFETCH(int, answer);
    Program& p = *program_;
    p.answer = static_cast<QMessageBox::StandardButton>(answer);
    const bool edit = mode == QLatin1String("edit");
    if (edit) {
      p.Find(QStringLiteral("elephant"));
      // Looking a word up enables the Edit command with some delay, as the command states are
      // updated in passes. Opening the editor before that would not test what a user can do.
      QTRY_VERIFY(p.Action(ids::kEditCurrentWord)->isEnabled());
    }
    const QStringList before = folder_->EntryLines();
    bool open_after = false;
    QString headword_after, text_after;
    QVERIFY(Drive([&] { edit ? p.app().OnEditCurrentWord() : p.app().OnAddNewWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    CLexaraViewEditor* view = dlg->Editor();
                    // The stored entry reaches the document after the dialog is up. Typing or
                    // reading before that would mix the test's change with the loading of the
                    // entry.
                    if (edit) QTRY_VERIFY(BodyText(view).contains(QStringLiteral("big animal")));
                    if (change == QLatin1String("headword")) {
                      QTest::keyClicks(dlg->HeadwordBox(), QStringLiteral("newword"));
                    } else if (change == QLatin1String("same headword")) {
                      QTest::keyClick(dlg->HeadwordBox(), Qt::Key_End);
                      QTest::keyClicks(dlg->HeadwordBox(), QStringLiteral("s"));
                      QTest::keyClick(dlg->HeadwordBox(), Qt::Key_Backspace);
                    } else if (change == QLatin1String("text")) {
                      QVERIFY(Type(view, QStringLiteral("typed")));
                    } else if (change == QLatin1String("format")) {
                      QVERIFY(Select(view, QStringLiteral("big")));
                      QVERIFY(Press(dlg, e::kBold));
                      QTRY_VERIFY(BodyHtml(view).contains(QStringLiteral("<b>big</b>")));
                    }
                    // Headword and markup are noted just before the attempt to close, so that
                    // after No the dialog can be shown to be exactly as the user left it, edits
                    // included.
                    const QString headword = dlg->HeadwordBox()->text();
                    const QString html = BodyHtml(view);
                    if (way == QLatin1String("cancel")) {
                      QTest::mouseClick(dlg->Button(e::kCancelButton), Qt::LeftButton);
                    } else if (way == QLatin1String("escape")) {
                      QTest::keyClick(dlg->HeadwordBox(), Qt::Key_Escape);
                    } else if (way == QLatin1String("escape in text")) {
                      // The key reaches the document only once its page is there.
                      QTRY_VERIFY(view->IsReady());
                      QTest::keyClick(Focus(view), Qt::Key_Escape);
                    } else {
                      dlg->close();
                    }
                    // The expectation is worked out here and again after Drive, as this one is
                    // local to the lambda. "same headword" counts as no change although keys were
                    // sent.
                    const bool changed =
                        !change.isEmpty() && change != QLatin1String("same headword");
                    // Waits for the question first. The dialog may need the engine's answer to
                    // know whether the document changed, so the question can come later than the
                    // key or click.
                    if (changed) QTRY_COMPARE(p.asked.size(), 1);
                    if (!changed || answer == QMessageBox::Yes) {
                      QTRY_VERIFY(!dlg->isVisible());
                      QCOMPARE(dlg->result(), int(QDialog::Rejected));
                    }
                    // Give a wrong close the time to happen.
                    (void)Until([] { return false; }, 300);
                    // Read after the pause, so a dialog that closes late is caught. For No after a
                    // change this has to be true, in all other rows false.
                    open_after = dlg->isVisible();
                    if (open_after) {
                      QCOMPARE(dlg->HeadwordBox()->text(), headword);
                      QCOMPARE(BodyHtml(view), html);
                    }
                  }));
    const bool changed = !change.isEmpty() && change != QLatin1String("same headword");
    // The whole list is compared, so a question asked twice fails as well as one that is missing.
    QCOMPARE(p.asked, changed ? QStringList{QString::fromUtf8(editor_text::kDiscardChanges)}
                              : QStringList());
    if (changed) QCOMPARE(p.asked_buttons.first(), QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(open_after, changed && answer == QMessageBox::No);
    QCOMPARE(folder_->EntryLines(), before);
    QVERIFY(!p.ws().m_bModified);
  }

  // The question is a message box with a question icon, Yes and No.
  void discardQuestionBox() {
    Program& p = *program_;
    // Takes the override away, so the program shows its real message box. The other tests see only
    // the text and the buttons, never the box itself.
    p.app().SetAnswerOverride(nullptr);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QList<QMessageBox::StandardButton> buttons;
    bool stayed_open = false;
    QVERIFY(Drive([&] { p.app().OnAddNewWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    QTest::keyClicks(dlg->HeadwordBox(), QStringLiteral("newword"));
                    bool answered = false;
                    // Armed before Escape is sent. The box is read in full before No is pressed,
                    // since it closes with the click and its contents are then no longer to be
                    // had.
                    WhenModal<QMessageBox>([&](QMessageBox* box) {
                      icon = box->icon();
                      text = box->text();
                      for (QAbstractButton* b : box->buttons()) buttons << box->standardButton(b);
                      box->button(QMessageBox::No)->click();
                      answered = true;
                    });
                    QTest::keyClick(dlg->HeadwordBox(), Qt::Key_Escape);
                    QTRY_VERIFY(answered);
                    (void)Until([] { return false; }, 300);
                    stayed_open = dlg->isVisible();
                  }));
    QCOMPARE(text, QStringLiteral("Discard the changes to this entry?"));
    QCOMPARE(icon, QMessageBox::Question);
    // The order of a message box's buttons depends on the desktop's style. Sorted by value, Yes
    // (0x4000) comes before No (0x10000) everywhere.
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(buttons, (QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No}));
    QVERIFY(stayed_open);
  }

  // The dialog's keys work from inside the document and never reach it:
  // Ctrl+Tab and Ctrl+Shift+Tab leave it, the buttons' access keys press
  // them, Escape cancels (asking first, as the document was changed).
  void documentKeysReachDialog_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expect");  // "left", "cancel", "saved", "text view"
    const int ctrl = Qt::ControlModifier, alt = Qt::AltModifier, shift = Qt::ShiftModifier;
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << ctrl << "left";
    // Qt delivers Tab with Shift as Key_Backtab, with the Shift modifier still set, so the row
    // names that key and not Key_Tab.
    QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << (ctrl | shift) << "left";
    QTest::newRow("Alt+C") << int(Qt::Key_C) << alt << "cancel";
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << "cancel";
    QTest::newRow("Alt+S") << int(Qt::Key_S) << alt << "saved";
    QTest::newRow("Alt+T") << int(Qt::Key_T) << alt << "text view";
  }
  void documentKeysReachDialog() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expect);
    Program& p = *program_;
    p.answer = QMessageBox::Yes;
    // The test starts in HTML view whatever the configuration says, so that Alt+T has a view to
    // change from.
    p.app().SetTextView(false);
    const QStringList before = folder_->EntryLines();
    int result = -1;
    bool text_view = false;
    bool left_document = false;
    QString body_before, body_after;
    QVERIFY(Drive([&] { p.app().OnAddNewWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    CLexaraViewEditor* view = dlg->Editor();
                    QTest::keyClicks(dlg->HeadwordBox(), QStringLiteral("keyword"));
                    QVERIFY(Type(view, QStringLiteral("typed")));
                    // Taken after the typing and before the key under test. Any character that
                    // slips through to the document, such as the c of Alt+C, makes body_after
                    // differ.
                    body_before = BodyText(view);
                    QWidget* target = Focus(view);
                    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
                    if (expect == QLatin1String("cancel") || expect == QLatin1String("saved")) {
                      QTRY_VERIFY(!dlg->isVisible());
                      result = dlg->result();
                    } else if (expect == QLatin1String("text view")) {
                      QTRY_VERIFY(dlg->FormatBar()->isHidden());
                      text_view = true;
                    } else {
                      QTRY_VERIFY(QApplication::focusWidget() != target);
                      // The web view's focus sits on an inner widget, so the new focus must be
                      // neither the view nor a child of it. It must also be inside the dialog, as
                      // losing the focus altogether is not the same as moving on.
                      QWidget* now = QApplication::focusWidget();
                      left_document = now && now != view && now->parentWidget() != view &&
                                      dlg->isAncestorOf(now);
                    }
                    // Give a key that wrongly reached the document the time to show.
                    (void)Until([] { return false; }, 300);
                    // Works for a closed dialog too: it is hidden by then, but the object and its
                    // view live on until the command returns.
                    body_after = BodyText(view);
                  }));
    QCOMPARE(body_after, body_before);
    if (expect == QLatin1String("left")) QVERIFY(left_document);
    if (expect == QLatin1String("cancel")) {
      QCOMPARE(result, int(QDialog::Rejected));
      QCOMPARE(p.asked, QStringList{QString::fromUtf8(editor_text::kDiscardChanges)});
      QCOMPARE(folder_->EntryLines(), before);
    }
    if (expect == QLatin1String("saved")) {
      QCOMPARE(result, int(QDialog::Accepted));
      QCOMPARE(folder_->EntryLines().last(), QStringLiteral("keyword@typed"));
    }
    if (expect == QLatin1String("text view")) QVERIFY(text_view && p.app().TextView());
  }

  // Tab walks the dialog as it is laid out; the format bar is one stop
  // whose buttons the arrow keys walk; in text view the bar is left out.
  void tabOrderFollowsLayout_data() {
    QTest::addColumn<bool>("textView");
    QTest::newRow("HTML view") << false;
    QTest::newRow("text view") << true;
  }
  void tabOrderFollowsLayout() {
    QFETCH(bool, textView);
    Program& p = *program_;
    p.app().SetTextView(textView);
    QStringList walked, expected;
    QVERIFY(Drive([&] { p.app().OnAddNewWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    CLexaraViewEditor* view = dlg->Editor();
                    // The inner widget of the web view takes part in the tab order, so the walk
                    // starts only when it exists.
                    QTRY_VERIFY(view->focusProxy());
                    // Every button of the bar takes part once the view has
                    // answered the status pass.
                    QTRY_VERIFY(ToolButton(dlg, e::kBold)->isEnabled());
                    // Turns a focused widget into a short name, so the whole walk can be compared
                    // as one list. The web view and the editable font box hold the focus on an
                    // inner widget, which is why the parent is looked at as well. A widget nobody
                    // expected shows up by its class name.
                    auto name = [&](QWidget* w) -> QString {
                      if (!w) return QStringLiteral("none");
                      if (w == view || w->parentWidget() == view) return QStringLiteral("editor");
                      if (w == dlg->FontNameBox() || w->parentWidget() == dlg->FontNameBox())
                        return QStringLiteral("font name");
                      if (w == dlg->FontSizeBox()) return QStringLiteral("font size");
                      if (w == ToolButton(dlg, e::kSelectFormat)) return QStringLiteral("format");
                      if (w == ToolButton(dlg, e::kBold)) return QStringLiteral("bold");
                      if (w == ToolButton(dlg, e::kItalic)) return QStringLiteral("italic");
                      for (int id : {e::kHeadwordBox, e::kTextViewButton, e::kHtmlViewButton,
                                     e::kSaveButton, e::kCancelButton})
                        if (w == dlg->Button(id) ||
                            (id == e::kHeadwordBox && w == dlg->HeadwordBox()))
                          return QString::number(id);
                      return w->metaObject()->className();
                    };
                    // Sends the key to whatever has the focus now and notes where the focus went.
                    // Each step starts from the previous one, so the first wrong entry in the list
                    // marks the key that failed.
                    auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = {}) {
                      QWidget* at = QApplication::focusWidget();
                      QTest::keyClick(at, key, mods);
                      walked << name(QApplication::focusWidget());
                    };
                    dlg->activateWindow();
                    dlg->HeadwordBox()->setFocus();
                    QTRY_COMPARE(QApplication::focusWidget(), dlg->HeadwordBox());
                    walked << name(QApplication::focusWidget());
                    press(Qt::Key_Tab);  // Text View
                    press(Qt::Key_Tab);  // HTML View
                    press(Qt::Key_Tab);  // the bar or the editor
                    // In HTML view the bar adds six stops to the list: font name, font size, the
                    // format button, then bold and italic by the right arrow and bold again by the
                    // left one. The next Tab leaves the bar from there, without visiting its other
                    // buttons.
                    if (!textView) {
                      press(Qt::Key_Tab);    // font size
                      press(Qt::Key_Tab);    // the first button
                      press(Qt::Key_Right);  // along the bar
                      press(Qt::Key_Right);
                      press(Qt::Key_Left);
                      press(Qt::Key_Tab);  // out of the bar into the document
                    }
                    press(Qt::Key_Tab, Qt::ControlModifier);  // out of the document
                    press(Qt::Key_Tab);                       // Cancel
                    press(Qt::Key_Backtab, Qt::ShiftModifier);
                    press(Qt::Key_Backtab, Qt::ShiftModifier);  // back into the document
                    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
                  }));
    const QString head = QString::number(e::kHeadwordBox),
                  text = QString::number(e::kTextViewButton),
                  html = QString::number(e::kHtmlViewButton),
                  save = QString::number(e::kSaveButton),
                  cancel = QString::number(e::kCancelButton);
    // The lists have 15 names in HTML view and 9 in text view. The six names of the bar are the
    // whole difference up to the last step, which ends at the bar's bold button or, without a bar,
    // at the HTML View button.
    expected << head << text << html;
    if (!textView)
      expected << "font name"
               << "font size"
               << "format"
               << "bold"
               << "italic"
               << "bold";
    expected << "editor" << save << cancel << save << "editor";
    // Back out of the document: to the bar's button last used, or the views.
    expected << (textView ? html : QStringLiteral("bold"));
    QCOMPARE(walked, expected);
  }

  void editReplacesEntryAtItsIndex() {
    Program& p = *program_;
    p.Find(QStringLiteral("elephant"));
    // Indexes count from 0 in key order: apple 0, banana 1, cat 2, dog 3, duck 4, elephant 5.
    QCOMPARE(p.ws().m_nCurrent, uint64_t{5});
    QAction* edit = p.Action(ids::kEditCurrentWord);
    QTRY_VERIFY(edit->isEnabled());
    const int lines_before = static_cast<int>(folder_->EntryLines().size());
    const uint64_t count = p.ws().GetWordCount();
    QVERIFY(Drive([&] { edit->trigger(); },
                  [&](CDialogAddEditWord* dlg) {
                    QCOMPARE(dlg->HeadwordBox()->text(), QStringLiteral("elephant"));
                    // The stored text arrives inside the output font's element.
                    QTRY_VERIFY(BodyHtml(dlg->Editor()).contains(QStringLiteral("a big animal")));
                    QVERIFY(BodyHtml(dlg->Editor()).startsWith(QStringLiteral("<font")));
                    // The click comes first to give the document the focus. It also moves the
                    // caret, so the selection that sets the caret inside "big" has to follow it.
                    QWidget* keys = Click(dlg->Editor());
                    QVERIFY(Select(dlg->Editor(), QStringLiteral("big"), true));
                    QTest::keyClicks(keys, QStringLiteral("XY"));
                    QTRY_VERIFY2(BodyText(dlg->Editor()).contains(QStringLiteral("bXYig")),
                                 qPrintable(BodyHtml(dlg->Editor())));
                    Save(dlg);
                    QTRY_VERIFY(!dlg->isVisible());
                    QCOMPARE(dlg->GetSavedIndex(), uint64_t{5});
                  }));
    // The file gains a line while the number of words stays the same: an edited entry is written
    // as a further line of the file, yet the word base still counts one entry for it.
    QCOMPARE(folder_->EntryLines().size(), lines_before + 1);
    QCOMPARE(p.ws().GetWordCount(), count);
    QCOMPARE(p.ws().m_nCurrent, uint64_t{5});
    const QString entry = QString::fromStdU16String(p.ws().GetEntryTextAt(5));
    QVERIFY2(entry.contains(QStringLiteral("a bXYig animal")), qPrintable(entry));
    // Entries are stored as lines ending in CR and LF, so a line feed inside the text would cut
    // the entry in two.
    QVERIFY(!entry.contains(QChar(0x000A)));
    // The neighbours on both sides keep their places, which shows that the edit neither shifted
    // the index nor inserted a second "elephant".
    QCOMPARE(QString::fromStdU16String(p.ws().GetHeadwordAt(4)), QStringLiteral("duck"));
    QCOMPARE(QString::fromStdU16String(p.ws().GetHeadwordAt(6)), QStringLiteral("fig"));
  }

  void placement_data() {
    QTest::addColumn<QString>("stored");  // a line stored before, as the update stores it
    QTest::addColumn<QString>("edit");    // the entry to edit; empty: add
    QTest::addColumn<QString>("headword");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("before");  // the line in front of the new one
    QTest::addColumn<QString>("after");   // the line behind it; empty: none
    // Another entry's headword is refused in edit mode, so an edit moves an
    // entry only between other headwords.
    QTest::newRow("renamed between its new neighbours") << ""
                                                        << "dog"
                                                        << "Cow"
                                                        << "b"
                                                        << "cat@a"
                                                        << "duck@a bird";
    QTest::newRow("after every line") << ""
                                      << ""
                                      << "zebra"
                                      << "z"
                                      << "igloo@a snow house"
                                      << "";
  }
  void placement() {
    QFETCH(QString, stored);
    QFETCH(QString, edit);
    QFETCH(QString, headword);
    QFETCH(QString, text);
    QFETCH(QString, before);
    QFETCH(QString, after);
    Program& p = *program_;
    // Text view, so that the stored text is exactly what was typed.
    p.app().Config().m_bTextView = 1;
    if (!stored.isEmpty()) {
      // Splits at the first "@", so further ones would belong to the text.
      const qsizetype at = stored.indexOf(QLatin1Char('@'));
      QVERIFY(
          p.ws().AddEntry(stored.left(at).toStdU16String(), stored.mid(at + 1).toStdU16String()));
    }
    if (!edit.isEmpty()) {
      p.Find(edit);
      QTRY_VERIFY(p.Action(ids::kEditCurrentWord)->isEnabled());
    }
    uint64_t saved = 0;
    QVERIFY(Drive(
        [&] { edit.isEmpty() ? p.app().OnAddNewWord() : p.app().OnEditCurrentWord(); },
        [&](CDialogAddEditWord* dlg) {
          if (!edit.isEmpty()) {
            QTRY_VERIFY(!BodyText(dlg->Editor()).isEmpty());
            // Empties the loaded entry, so that the stored text is only what is typed next. The
            // wait before it matters: an entry that arrives after the emptying would put the old
            // text back.
            QVERIFY(
                Eval(dlg->Editor(), QStringLiteral("document.body.innerHTML = ''; true")).toBool());
          }
          QVERIFY(Type(dlg->Editor(), text));
          // In edit mode the box opens with the old headword, and typing without clearing it would
          // only add to that.
          dlg->HeadwordBox()->clear();
          QTest::keyClicks(dlg->HeadwordBox(), headword);
          Save(dlg);
          QTRY_VERIFY(!dlg->isVisible());
          // Index of the saved entry as the dialog reports it. The checks below compare it with
          // the word base's current entry and use it to find the two neighbours.
          saved = dlg->GetSavedIndex();
        }));
    // Entry lines as stored, without their line ends.
    auto line_at = [&p](uint64_t i) {
      QString l = QString::fromStdU16String(p.ws().ReadEntryLine(i));
      while (l.endsWith(QLatin1Char('\r'))) l.chop(1);
      return l;
    };
    QCOMPARE(p.ws().m_nCurrent, saved);
    QCOMPARE(line_at(saved), headword.toLower() + QLatin1Char('@') + text);
    // The index is unsigned, so saved - 1 on the next line would wrap to a huge number if the
    // entry were the first. Rows must therefore place the entry behind at least one other.
    QVERIFY(saved > 0);
    QCOMPARE(line_at(saved - 1), before);
    if (after.isEmpty())
      QCOMPARE(saved, p.ws().GetWordCount() - 1);
    else
      QCOMPARE(line_at(saved + 1), after);
  }

  // --- formatting ----------------------------------------------------------------------

  void boldButtonFollowsCaret() {
    Program& p = *program_;
    QString stored;
    QVERIFY(Drive([&] { p.app().OnAddNewWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    CLexaraViewEditor* view = dlg->Editor();
                    QVERIFY(Type(view, QStringLiteral("plain heavy")));
                    QVERIFY(Select(view, QStringLiteral("heavy")));
                    QVERIFY(Press(dlg, e::kBold));
                    QTRY_VERIFY(BodyHtml(view).contains(QStringLiteral("<b>heavy</b>")));
                    QAction* bold = dlg->FormatBar()->CommandAction(e::kBold);
                    QVERIFY(Select(view, QStringLiteral("heavy"), true));
                    // The button state comes from the periodic status pass, and one second is the
                    // longest the user should see an outdated button.
                    QTRY_VERIFY_WITH_TIMEOUT(bold->isChecked(), 1000);
                    QVERIFY(Select(view, QStringLiteral("plain"), true));
                    QTRY_VERIFY_WITH_TIMEOUT(!bold->isChecked(), 1000);
                    // Bold with the caret inside bold text takes it off again.
                    QVERIFY(Select(view, QStringLiteral("heavy")));
                    QTRY_VERIFY_WITH_TIMEOUT(bold->isChecked(), 1000);
                    QVERIFY(Press(dlg, e::kBold));
                    QTRY_VERIFY(!BodyHtml(view).contains(QStringLiteral("<b>")));
                    QVERIFY(Select(view, QStringLiteral("plain")));
                    QVERIFY(Press(dlg, e::kBold));
                    QTRY_VERIFY(BodyHtml(view).contains(QStringLiteral("<b>plain</b>")));
                    QTest::keyClicks(dlg->HeadwordBox(), QStringLiteral("boldword"));
                    Save(dlg);
                    QTRY_VERIFY(!dlg->isVisible());
                    stored = QString::fromStdU16String(p.ws().GetEntryTextAt(dlg->GetSavedIndex()));
                  }));
    // A newly added entry is stored without the font element that wraps an entry opened for
    // editing. The bold first put on "heavy" and taken off again leaves no trace either.
    QCOMPARE(stored, QStringLiteral("<b>plain</b> heavy"));
  }

  void foreColor_data() {
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("digits");
    QTest::newRow("pure red") << QColor(255, 0, 0) << "ff0000";
    // Components below 16 need a leading zero: 1, 2 and 10 give 01, 02 and 0a. Without the padding
    // the digits would run together as "12a", a different colour.
    QTest::newRow("small components") << QColor(1, 2, 10) << "01020a";
  }
  void foreColor() {
    QFETCH(QColor, color);
    QFETCH(QString, digits);
    Program& p = *program_;
    QString stored, title;
    QVERIFY(Drive([&] { p.app().OnAddNewWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    QVERIFY(Type(dlg->Editor(), QStringLiteral("tinted")));
                    QVERIFY(SelectAll(dlg->Editor()));
                    // The handler is armed before the button is pressed, as the colour dialog
                    // blocks until it is closed.
                    WhenModal<QColorDialog>([&](QColorDialog* c) {
                      title = c->windowTitle();
                      c->setCurrentColor(color);
                      c->accept();
                    });
                    QVERIFY(Press(dlg, e::kTextColor));
                    QTRY_VERIFY(BodyHtml(dlg->Editor()).contains(QStringLiteral("color")));
                    QTest::keyClicks(dlg->HeadwordBox(), QStringLiteral("tinted"));
                    Save(dlg);
                    QTRY_VERIFY(!dlg->isVisible());
                    stored = QString::fromStdU16String(p.ws().GetEntryTextAt(dlg->GetSavedIndex()));
                  }));
    QCOMPARE(title, QStringLiteral("Choose a Foreground Color"));
    // The colour is stored as an attribute of the font element, with "#" and lower-case digits,
    // and not as a style.
    QVERIFY2(stored.contains(QStringLiteral("color=\"#%1\"").arg(digits)), qPrintable(stored));
    QCOMPARE(CLexaraViewEditor::ColorText(color), digits);
  }

  void colorCancelSendsNothing() {
    Program& p = *program_;
    QVERIFY(Drive([&] { p.app().OnAddNewWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    QVERIFY(Type(dlg->Editor(), QStringLiteral("untinted")));
                    QVERIFY(SelectAll(dlg->Editor()));
                    bool shown = false;
                    WhenModal<QColorDialog>([&](QColorDialog* c) {
                      shown = true;
                      // A colour is picked before rejecting, so the test would notice if the
                      // dialog's current colour were applied in spite of Cancel.
                      c->setCurrentColor(Qt::red);
                      c->reject();
                    });
                    QVERIFY(Press(dlg, e::kTextColor));
                    QTRY_VERIFY(shown);
                    // A later command runs after anything the colour could have sent.
                    QVERIFY(Press(dlg, e::kItalic));
                    QTRY_VERIFY(BodyHtml(dlg->Editor()).contains(QStringLiteral("<i>")));
                    QVERIFY(!BodyHtml(dlg->Editor()).contains(QStringLiteral("color")));
                  }));
  }

  void fontBoxes() {
    Program& p = *program_;
    QString stored;
    QVERIFY(Drive([&] { p.app().OnAddNewWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    QComboBox* size = dlg->FontSizeBox();
                    QComboBox* name = dlg->FontNameBox();
                    QStringList sizes;
                    for (int i = 0; i < size->count(); ++i) sizes << size->itemText(i);
                    QCOMPARE(sizes, (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
                    // Both boxes start with nothing chosen. Index 0 would show a size and a face
                    // that the document does not have.
                    QCOMPARE(size->currentIndex(), -1);
                    QCOMPARE(name->currentIndex(), -1);
                    QVERIFY(name->isEditable());
                    // The families by their plain names (fontNamesApply has the rest).
                    QStringList names;
                    for (int i = 0; i < name->count(); ++i) names << name->itemText(i);
                    QVERIFY(!names.isEmpty());
                    const QStringList plain = PlainFontFamilies();
                    for (const QString& n : names) QVERIFY2(plain.contains(n), qPrintable(n));

                    QVERIFY(Type(dlg->Editor(), QStringLiteral("sized")));
                    QVERIFY(SelectAll(dlg->Editor()));
                    // A set kEnabled bit means the view has answered a status pass for a document
                    // in which commands can run. Choosing a size before that could meet a view
                    // that still refuses it.
                    QTRY_VERIFY(dlg->Editor()->CachedStatus(idm::kBold) & idm::kEnabled);
                    // Typing a family without choosing it sends nothing.
                    QTest::keyClicks(name->lineEdit(), QStringLiteral("Zz"));
                    size->setFocus();
                    QTest::keyClick(size, '5');  // choosing "5" from the list
                    QCOMPARE(size->currentText(), QStringLiteral("5"));
                    QTRY_VERIFY(BodyHtml(dlg->Editor()).contains(QStringLiteral("size=\"5\"")));
                    // The main window's hidden boxes follow the caret.
                    QComboBox* main_size = p.app().MainFrame()->FormatToolBar()->FontSizeBox();
                    QVERIFY(Select(dlg->Editor(), QStringLiteral("sized"), true));
                    QTRY_COMPARE(main_size->currentText(), QStringLiteral("5"));
                    QTest::keyClicks(dlg->HeadwordBox(), QStringLiteral("sized"));
                    Save(dlg);
                    QTRY_VERIFY(!dlg->isVisible());
                    stored = QString::fromStdU16String(p.ws().GetEntryTextAt(dlg->GetSavedIndex()));
                  }));
    // Only the size attribute is there. The "Zz" typed into the font-name box without a choice
    // would otherwise show up as a face.
    QCOMPARE(stored, QStringLiteral("<font size=\"5\">sized</font>"));
  }

  // The font-name box lists each family once, by its plain name, and only
  // those the editing view draws with; each chosen from the list goes into
  // the markup and is the font at the caret.
  void fontNamesApply() {
    Program& p = *program_;
    QVERIFY(Drive(
        [&] { p.app().OnAddNewWord(); },
        [&](CDialogAddEditWord* dlg) {
          CLexaraViewEditor* view = dlg->Editor();
          QComboBox* box = dlg->FontNameBox();
          // The list is first filled and later narrowed to what the page can draw with, after the
          // view has been asked. Reading it earlier would compare an unfinished list.
          QTRY_VERIFY(dlg->FontNamesAreChecked());
          QStringList names;
          for (int i = 0; i < box->count(); ++i) names << box->itemText(i);
          QVERIFY(names.size() > 1);
          QStringList folded;
          for (const QString& n : names) {
            // Qt adds the foundry in square brackets when several foundries offer a family. Such a
            // name means nothing to the page and must not get into the markup.
            QVERIFY2(!n.contains(QStringLiteral(" [")), qPrintable(n));
            // Compared without regard to case, since font names in CSS ignore case and two
            // spellings would be one family listed twice.
            folded << n.toCaseFolded();
          }
          folded.removeDuplicates();
          QCOMPARE(folded.size(), names.size());
          QStringList sorted = names;
          sorted.sort(Qt::CaseInsensitive);
          QCOMPARE(names, sorted);
          QVERIFY(names.contains(QStringLiteral("DejaVu Sans")));
          // Every listed family is drawn with, and every family left
          // out is not.
          QCOMPARE(DrawnFamilies(view, names), names);
          QStringList left_out;
          for (const QString& n : PlainFontFamilies())
            if (!names.contains(n)) left_out << n;
          // The other half of the check: a family that the page could draw with but the list lacks
          // would come back here and make the result non-empty.
          QCOMPARE(DrawnFamilies(view, left_out), QStringList());
          // The whole name shows in the list.
          const QFontMetrics metrics(box->view()->font());
          for (const QString& n : names)
            QVERIFY2(metrics.horizontalAdvance(n) < box->view()->minimumWidth(), qPrintable(n));

          QVERIFY(Type(view, QStringLiteral("faces")));
          // Tries the first name, the last one and seven spread between them, as going through all
          // would take too long on a desktop with many fonts. With 80 names the indexes are 0, 79
          // and 10, 20 up to 70.
          QList<int> picks{0, static_cast<int>(names.size()) - 1};
          for (int i = 1; i < 8; ++i) picks << static_cast<int>(names.size() * i / 8);
          for (int i : picks) {
            // Selected anew in each round, because the check at the end of the round leaves only a
            // caret in the word.
            QVERIFY(SelectAll(view));
            // Chosen as the user does: the list dropped, the name clicked.
            box->showPopup();
            QTRY_VERIFY(box->view()->isVisible());
            const QModelIndex index = box->model()->index(i, 0);
            // A name far down the list has no place on the screen until it is scrolled to, and the
            // click is aimed at its visual rectangle.
            box->view()->scrollTo(index);
            QTest::mouseClick(box->view()->viewport(), Qt::LeftButton, {},
                              box->view()->visualRect(index).center());
            QTRY_VERIFY(!box->view()->isVisible());
            const QString face = QStringLiteral("face=\"%1\"").arg(names[i]);
            QTRY_VERIFY2(BodyHtml(view).contains(face), qPrintable(BodyHtml(view)));
            QVERIFY(Select(view, QStringLiteral("faces"), true));
            QString value =
                Eval(view, QStringLiteral("document.queryCommandValue('fontName')")).toString();
            // The engine puts a family name in quotes when it holds spaces, as in "DejaVu Sans".
            // The box lists the plain name.
            value.remove(QLatin1Char('"'));
            QCOMPARE(value, names[i]);
          }
        }));
  }

  // A font size or face chosen for part of an entry changes that part: the
  // font element around the entry and every other block stay as they were.
  void fontCommandsChangeOnlySelection_data() {
    QTest::addColumn<bool>("size");  // else the face
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");  // empty: the caret at `from`, then "X" typed
    QTest::addColumn<QString>("inner");
    // The tail that the rows for words and paragraphs leave untouched. It is part of each expected
    // text so that a change spilling over into the list is noticed.
    const QString lists = QStringLiteral("<ul><li>delta</li><li>epsilon</li></ul>");
    QTest::newRow("size of one word")
        << true << "beta"
        << "beta"
        << "<p>alpha <font size=\"5\">beta</font></p><p>gamma</p>" + lists;
    // A font element cannot span two paragraphs in the expected markup: each block gets its own
    // around the selected part, leaving "alpha " and "ma" outside.
    QTest::newRow("size across two blocks")
        << true << "beta"
        << "gam"
        << "<p>alpha <font size=\"5\">beta</font></p><p><font size=\"5\">gam</font>ma</p>" + lists;
    QTest::newRow("size across list items")
        << true << "delta"
        << "eps"
        << QStringLiteral(
               "<p>alpha beta</p><p>gamma</p><ul><li><font size=\"5\">delta</font>"
               "</li><li><font size=\"5\">eps</font>ilon</li></ul>");
    // With an empty `to` there is only a caret in front of "beta". The size then applies to the
    // "X" typed next and to nothing that was there before.
    QTest::newRow("size at the caret, for what is typed")
        << true << "beta"
        << ""
        << "<p>alpha <font size=\"5\">X</font>beta</p><p>gamma</p>" + lists;
    QTest::newRow("face of one word")
        << false << "gamma"
        << "gamma"
        << "<p>alpha beta</p><p><font face=\"DejaVu Sans\">gamma</font></p>" + lists;
  }
  void fontCommandsChangeOnlySelection() {
    QFETCH(bool, size);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, inner);
    Program& p = *program_;
    const QString entry = QStringLiteral("<p>alpha beta</p><p>gamma</p>") +
                          QStringLiteral("<ul><li>delta</li><li>epsilon</li></ul>");
    QVERIFY(p.ws().AddEntry(u"blocks", entry.toStdU16String()));
    p.Find(QStringLiteral("blocks"));
    QTRY_VERIFY(p.Action(ids::kEditCurrentWord)->isEnabled());
    QString opened, stored;
    QVERIFY(Drive([&] { p.app().OnEditCurrentWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    CLexaraViewEditor* view = dlg->Editor();
                    // "epsilon" is the last word of the entry, so once it is there the whole entry
                    // has arrived and `opened` is complete.
                    QTRY_VERIFY(BodyText(view).contains(QStringLiteral("epsilon")));
                    opened = BodyHtml(view);
                    Click(view);
                    // An empty `to` turns into a caret at the start of `from`; the second argument
                    // is then a filler, as the script stops before looking for it.
                    QVERIFY(SelectSpan(view, from, to.isEmpty() ? from : to, to.isEmpty()));
                    QTRY_VERIFY(view->CachedStatus(idm::kBold) & idm::kSupported);
                    if (size) {
                      dlg->FontSizeBox()->setFocus();
                      QTest::keyClick(dlg->FontSizeBox(), '5');
                      QCOMPARE(dlg->FontSizeBox()->currentText(), QStringLiteral("5"));
                    } else {
                      const int i = dlg->FontNameBox()->findText(QStringLiteral("DejaVu Sans"));
                      QVERIFY(i >= 0);
                      dlg->FontNameBox()->setCurrentIndex(i);
                      // setCurrentIndex alone does not count as a user's choice: Qt emits
                      // activated only for choices made in the box. The signal is therefore sent
                      // by hand, as the command hangs on it.
                      emit dlg->FontNameBox()->activated(i);
                    }
                    if (to.isEmpty()) {
                      // The element for the new size has to exist before "X" is typed, or the
                      // letter would take the old size.
                      QTRY_VERIFY(BodyHtml(view).contains(QStringLiteral("size=\"5\"")));
                      QTest::keyClicks(Focus(view), QStringLiteral("X"));
                      QTRY_VERIFY(BodyText(view).contains(QStringLiteral("X")));
                    } else {
                      QTRY_VERIFY(BodyHtml(view) != opened);
                    }
                    QTest::keyClick(dlg->HeadwordBox(), Qt::Key_Return);
                    QTRY_VERIFY(!dlg->isVisible());
                    stored = QString::fromStdU16String(p.ws().GetEntryTextAt(dlg->GetSavedIndex()));
                  }));
    // The entry's font element as the editor opened it, around the blocks.
    QVERIFY2(opened.startsWith(QStringLiteral("<font size=")) && opened.endsWith(entry + "</font>"),
             qPrintable(opened));
    // `opened` is the opening font tag, the entry and "</font>", whose 7 characters are subtracted
    // with the entry's length. What remains is the tag itself. Taking it from the document avoids
    // fixing the configured size and colour in the test.
    const QString wrapper = opened.left(opened.size() - entry.size() - 7);
    QVERIFY2(wrapper.contains(QStringLiteral("face=\"Arial Unicode\"")), qPrintable(wrapper));
    // The whole stored text is compared. The outer element must have survived unchanged around the
    // blocks, with new font elements only inside.
    QCOMPARE(stored, wrapper + inner + QStringLiteral("</font>"));
  }

  // The editor shows an entry of the default face "Arial Unicode", which the
  // desktop lacks, in its sans family; the saved markup keeps the face.
  void missingFaceShowsInSans() {
    Program& p = *program_;
    QVERIFY(p.ws().AddEntry(u"wordy", u"Hamburgefonstiv quick brown jumps"));
    p.Find(QStringLiteral("wordy"));
    QTRY_VERIFY(p.Action(ids::kEditCurrentWord)->isEnabled());
    QVariantList widths;
    QString stored;
    QVERIFY(Drive([&] { p.app().OnEditCurrentWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    CLexaraViewEditor* view = dlg->Editor();
                    QTRY_VERIFY(BodyText(view).contains(QStringLiteral("jumps")));
                    // Measures copies of the entry's font element: as shown, forced into the
                    // desktop's sans family, and forced into serif. The copies are attached
                    // outside the body and removed at once, so the styles set on them cannot reach
                    // the saved entry.
                    widths = Eval(view, QStringLiteral(R"((function(sans) {
                        var f = document.body.querySelector('font[face]');
                        function width(family) {
                          var c = f.cloneNode(true);
                          c.style.position = 'absolute';
                          c.style.whiteSpace = 'nowrap';
                          if (family) c.style.fontFamily = family;
                          document.documentElement.appendChild(c);
                          var w = c.getBoundingClientRect().width;
                          c.remove();
                          return w;
                        }
                        return [width(''), width('"' + sans + '"'), width('serif')];
                      })("%1"))")
                                            .arg(DesktopSansFamily()))
                                 .toList();
                    QTest::keyClick(dlg->HeadwordBox(), Qt::Key_Return);
                    QTRY_VERIFY(!dlg->isVisible());
                    stored = QString::fromStdU16String(p.ws().GetEntryTextAt(dlg->GetSavedIndex()));
                  }));
    QCOMPARE(widths.size(), 3);
    // Makes sure the two families can be told apart by width at all. If sans and serif measured
    // the same, the next comparison would pass whatever the editor showed.
    QVERIFY(qAbs(widths[1].toDouble() - widths[2].toDouble()) > 1);
    QVERIFY2(qAbs(widths[0].toDouble() - widths[1].toDouble()) < 0.5,
             qPrintable(QStringLiteral("shown %1, sans %2, serif %3")
                            .arg(widths[0].toDouble())
                            .arg(widths[1].toDouble())
                            .arg(widths[2].toDouble())));
    // The substitution is a matter of display only. The stored markup still names the missing
    // face, so the entry looks right on a desktop that has it, and no style from the measuring got
    // in.
    QVERIFY2(stored.startsWith(QStringLiteral("<font size=")) &&
                 stored.contains(QStringLiteral("face=\"Arial Unicode\">Hamburgefonstiv")) &&
                 !stored.contains(QStringLiteral("style")),
             qPrintable(stored));
  }

  void blockFormatMenu() {
    Program& p = *program_;
    QString stored;
    QVERIFY(Drive([&] { p.app().OnAddNewWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    CLexaraViewEditor* view = dlg->Editor();
                    QVERIFY(Type(view, QStringLiteral("title")));
                    QVERIFY(Press(dlg, e::kSelectFormat));
                    QTRY_VERIFY(view->BlockFormatMenu() && view->BlockFormatMenu()->isVisible());
                    CFormatMenu* menu = view->BlockFormatMenu();
                    QStringList expected;
                    for (const BlockFormat& f : BlockFormats())
                      expected << QString::fromLatin1(f.name);
                    QCOMPARE(menu->Names(), expected);
                    // As many actions as names, so the menu holds no separators or extra items.
                    // The waits below use this number to see that a later menu is complete.
                    QCOMPARE(menu->actions().size(), expected.size());
                    QCOMPARE(menu->CheckedName(), QStringLiteral("Normal"));
                    // Command 204 belongs to "Heading 2" here, 210 is used below for "Bulleted
                    // List", and positionCommands uses 215 for "Paragraph".
                    QCOMPARE(menu->ItemForCommand(204)->text(), QStringLiteral("Heading 2"));
                    menu->ItemForCommand(204)->trigger();
                    // Triggering an action from code does not close a popup menu as a click would,
                    // so it is hidden by hand.
                    menu->hide();
                    QTRY_VERIFY(BodyHtml(view).contains(QStringLiteral("<h2>title</h2>")));
                    // The check mark follows the format of the caret's paragraph.
                    QVERIFY(Press(dlg, e::kSelectFormat));
                    // The menu is fetched from the view again for each opening rather than kept
                    // from the first one, and it counts as ready when it is visible and holds all
                    // its items.
                    QTRY_VERIFY(view->BlockFormatMenu()->isVisible() &&
                                view->BlockFormatMenu()->actions().size() == expected.size());
                    QCOMPARE(view->BlockFormatMenu()->CheckedName(), QStringLiteral("Heading 2"));
                    view->BlockFormatMenu()->ItemForCommand(210)->trigger();  // Bulleted List
                    view->BlockFormatMenu()->hide();
                    QTRY_VERIFY(BodyHtml(view).contains(QStringLiteral("<ul>")));
                    QVERIFY(Press(dlg, e::kSelectFormat));
                    QTRY_VERIFY(view->BlockFormatMenu()->isVisible() &&
                                view->BlockFormatMenu()->actions().size() == expected.size());
                    QCOMPARE(view->BlockFormatMenu()->CheckedName(),
                             QStringLiteral("Bulleted List"));
                    view->BlockFormatMenu()->hide();
                    QTest::keyClicks(dlg->HeadwordBox(), QStringLiteral("heading"));
                    Save(dlg);
                    QTRY_VERIFY(!dlg->isVisible());
                    stored = QString::fromStdU16String(p.ws().GetEntryTextAt(dlg->GetSavedIndex()));
                  }));
    // Only the list item is checked, as the heading chosen before may leave its mark around or
    // inside the list.
    QVERIFY2(stored.contains(QStringLiteral("<li>title</li>")), qPrintable(stored));
  }

  void insertCommands_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("answer");  // typed into our question
    QTest::addColumn<QString>("markup");  // what the body then holds
    QTest::newRow("image, a file") << e::kInsertImage << "/tmp/picture.png"
                                   << "<img src=\"file:///tmp/picture.png\">";
    QTest::newRow("image, an address") << e::kInsertImage << "http://example.org/p.png"
                                       << "<img src=\"http://example.org/p.png\">";
    QTest::newRow("hyperlink") << e::kHyperlink << "http://example.org/"
                               << "<a href=\"http://example.org/\">linked</a>";
  }
  void insertCommands() {
    QFETCH(int, command);
    QFETCH(QString, answer);
    QFETCH(QString, markup);
    Program& p = *program_;
    QVERIFY(Drive([&] { p.app().OnAddNewWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    QVERIFY(Type(dlg->Editor(), QStringLiteral("linked")));
                    // The selected word becomes the content of the link, as the hyperlink row
                    // expects "linked" inside the anchor.
                    QVERIFY(Select(dlg->Editor(), QStringLiteral("linked")));
                    QString asked;
                    // The two commands ask with different dialog classes, and WhenModal looks for
                    // one class, so the handler has to fit the command. Both take the answer
                    // through setTextValue.
                    if (command == e::kInsertImage)
                      WhenModal<CPictureDialog>([&](CPictureDialog* d) {
                        asked = d->windowTitle();
                        d->setTextValue(answer);
                        d->accept();
                      });
                    else
                      WhenModal<QInputDialog>([&](QInputDialog* d) {
                        asked = d->windowTitle();
                        d->setTextValue(answer);
                        d->accept();
                      });
                    QVERIFY(Press(dlg, command));
                    QTRY_VERIFY2(BodyHtml(dlg->Editor()).contains(markup),
                                 qPrintable(BodyHtml(dlg->Editor())));
                    QCOMPARE(asked, QString::fromUtf8(command == e::kHyperlink
                                                          ? editor_text::kLinkTitle
                                                          : editor_text::kImageTitle));
                  }));
  }

  // Insert Image's file chooser offers pictures only, starts where the typed
  // path points, and puts the chosen file into the box.
  void pictureChooser_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("chosen");  // the chooser returns a file, or is cancelled
    QTest::addColumn<QString>("folder");
    // Without a typed path there is no folder to go by, and the chooser starts in the home folder.
    // A typed path gives its folder: /tmp/elsewhere.png leads to /tmp, whether or not the file
    // exists.
    QTest::newRow("nothing typed, a file chosen") << "" << true << QDir::homePath();
    QTest::newRow("a path typed, a file chosen") << "/tmp/elsewhere.png" << true << "/tmp";
    QTest::newRow("chooser cancelled") << "/tmp/elsewhere.png" << false << "/tmp";
  }
  void pictureChooser() {
    QFETCH(QString, typed);
    QFETCH(bool, chosen);
    QFETCH(QString, folder);
    // The name holds a space, so the row also covers such a name on its way into the image
    // address.
    const QString picture = folder_->File(QStringLiteral("red cat.png"));
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(picture));
    Program& p = *program_;
    QString filter, started_in, boxed;
    QVERIFY(Drive(
        [&] { p.app().OnAddNewWord(); },
        [&](CDialogAddEditWord* dlg) {
          QVERIFY(Type(dlg->Editor(), QStringLiteral("pictured")));
          WhenModal<CPictureDialog>([&](CPictureDialog* d) {
            d->setTextValue(typed);
            // Replaces the desktop's file chooser by a function that notes the start folder and
            // the filter and answers at once. An empty string stands for a cancelled chooser.
            d->SetChooser([&](QWidget*, const QString&, const QString& dir, const QString& f) {
              started_in = dir;
              filter = f;
              return chosen ? picture : QString();
            });
            QTest::mouseClick(d->BrowseButton(), Qt::LeftButton);
            // Read before the dialog is accepted. A chosen file replaces the typed path, while a
            // cancelled chooser must leave the typed text in the box.
            boxed = d->textValue();
            d->accept();
          });
          QVERIFY(Press(dlg, e::kInsertImage));
          const QString src = QUrl::fromLocalFile(chosen ? picture : typed).toString();
          QTRY_VERIFY2(BodyHtml(dlg->Editor()).contains(src), qPrintable(BodyHtml(dlg->Editor())));
        }));
    QCOMPARE(boxed, chosen ? picture : typed);
    QCOMPARE(started_in, folder);
    // Pictures as the display loads them, by name: no other files.
    for (const char* suffix :
         {"*.png", "*.jpg", "*.jpeg", "*.gif", "*.webp", "*.svg", "*.bmp", "*.ico", "*.PNG"})
      QVERIFY2(filter.contains(QLatin1String(suffix)), qPrintable(filter));
    // "*)" would match a filter that ends in a bare star, as "All files (*)" does, and "*.*" the
    // other common spelling. Either would offer files that are no pictures.
    QVERIFY2(!filter.contains(QLatin1String("*)")) && !filter.contains(QLatin1String("*.*")),
             qPrintable(filter));
  }

  void positionCommands() {
    Program& p = *program_;
    QVERIFY(Drive([&] { p.app().OnAddNewWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    CLexaraViewEditor* view = dlg->Editor();
                    QVERIFY(Type(view, QStringLiteral("placed")));
                    QVERIFY(Press(dlg, e::kSelectFormat));
                    QTRY_VERIFY(view->BlockFormatMenu() && view->BlockFormatMenu()->isVisible());
                    // The typed text needs a block element of its own to carry the position, so it
                    // is made a paragraph first.
                    view->BlockFormatMenu()->ItemForCommand(215)->trigger();  // Paragraph
                    view->BlockFormatMenu()->hide();
                    QTRY_VERIFY(BodyHtml(view).contains(QStringLiteral("<p>placed</p>")));
                    QVERIFY(Select(view, QStringLiteral("placed"), true));
                    QVERIFY(Press(dlg, e::kPositionAbsolute));
                    QTRY_VERIFY(BodyHtml(view).contains(QStringLiteral("position: absolute")));
                    QVERIFY(Press(dlg, e::kPositionStatic));
                    // The exact markup is compared: going back to static must remove the style
                    // attribute and not leave an empty one behind.
                    QTRY_COMPARE(BodyHtml(view), QStringLiteral("<p>placed</p>"));
                  }));
  }

  // --- the two views -------------------------------------------------------------------

  void views_data() {
    QTest::addColumn<QList<int>>("clicks");  // view buttons pressed in turn
    QTest::addColumn<bool>("text_view");     // also: the plain-text question, answered Yes
    QTest::addColumn<QString>("stored");
    QTest::newRow("HTML view") << QList<int>{} << false << "<b>strong</b> words";
    QTest::newRow("text view") << QList<int>{e::kTextViewButton} << true << "strong words";
    QTest::newRow("text view, then HTML view")
        << QList<int>{e::kTextViewButton, e::kHtmlViewButton} << false << "<b>strong</b> words";
    QTest::newRow("text view twice")
        << QList<int>{e::kTextViewButton, e::kTextViewButton} << true << "strong words";
  }
  void views() {
    QFETCH(QList<int>, clicks);
    QFETCH(bool, text_view);
    QFETCH(QString, stored);
    Program& p = *program_;
    // Saving in text view drops the bold and therefore asks. Yes lets the save go on; the HTML
    // rows expect no question at all.
    p.answer = QMessageBox::Yes;
    QString saved;
    QVERIFY(Drive([&] { p.app().OnAddNewWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    CLexaraViewEditor* view = dlg->Editor();
                    QVERIFY(Type(view, QStringLiteral("strong words")));
                    QVERIFY(Select(view, QStringLiteral("strong")));
                    QVERIFY(Press(dlg, e::kBold));
                    QTRY_VERIFY(BodyHtml(view).contains(QStringLiteral("<b>")));
                    for (int id : clicks) QTest::mouseClick(dlg->Button(id), Qt::LeftButton);
                    QCOMPARE(dlg->Button(e::kTextViewButton)->isChecked(), text_view);
                    QCOMPARE(dlg->Button(e::kHtmlViewButton)->isChecked(), !text_view);
                    // The bar belongs to the HTML view only. The last row presses Text View twice,
                    // so a button that toggled instead of choosing would fail here.
                    QCOMPARE(dlg->FormatBar()->isVisible(), !text_view);
                    QCOMPARE(p.app().Config().m_bTextView, text_view ? 1 : 0);
                    const int w = dlg->width(), h = dlg->height();
                    // Without the bar the editor starts 30 pixels higher, at 25 instead of 55. It
                    // ends at h - 30 in text view and at h - 32 in HTML view, above the buttons,
                    // which start at h - 25. For h = 400 that is 25 to 370 and 55 to 368.
                    QCOMPARE(view->geometry(),
                             text_view ? QRect(2, 25, w - 4, h - 55) : QRect(2, 55, w - 4, h - 87));
                    // The bar is far wider than the dialog and simply cut off at its edge, so a
                    // wider dialog needs no new width for it. Its place stays the same while it is
                    // hidden.
                    QCOMPARE(dlg->FormatBar()->geometry(), QRect(4, 24, 4000, 30));
                    QTest::keyClicks(dlg->HeadwordBox(), QStringLiteral("strong"));
                    Save(dlg);
                    QTRY_VERIFY(!dlg->isVisible());
                    saved = QString::fromStdU16String(p.ws().GetEntryTextAt(dlg->GetSavedIndex()));
                  }));
    QCOMPARE(saved, stored);
    QCOMPARE(p.asked, text_view ? QStringList{QString::fromUtf8(editor_text::kSaveAsPlainText)}
                                : QStringList{});
  }

  // Save in text view stores the plain text; when that loses more of the
  // entry than white space, the user is asked first.
  void textViewAsksBeforeFlattening_data() {
    QTest::addColumn<QString>("entry");  // the stored entry, opened for editing
    QTest::addColumn<bool>("yes");       // the answer, when asked
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("stored");  // empty: nothing stored, the dialog stays open
    QTest::addColumn<QString>("kept");    // then: what the document still holds
    // The flattened text keeps the words apart: the line breaks between the list items become
    // single spaces.
    QTest::newRow("bold and a list, Yes") << "<b>walk</b> <ol><li>to go</li><li>a path</li></ol>"
                                          << true << true << "walk to go a path"
                                          << "";
    QTest::newRow("bold and a list, No")
        << "<b>walk</b> <ol><li>to go</li><li>a path</li></ol>" << false << true << ""
        << "<b>walk</b> <ol><li>to go</li><li>a path</li></ol>";
    QTest::newRow("a picture, No")
        << "a cat <img src=\"file:///nowhere/cat.png\">" << false << true << ""
        << "<img src=\"file:///nowhere/cat.png\">";
    QTest::newRow("a link, No") << "see <a href=\"#cat\">cat</a>" << false << true << ""
                                << "<a href=\"#cat\">cat</a>";
    QTest::newRow("plain") << "to go on foot" << false << false << "to go on foot"
                           << "";
    // Entities are written out as characters and the double space shrinks to one. Neither counts
    // as a loss, so nothing is asked and "rock & roll, music > noise" is stored.
    QTest::newRow("plain, an ampersand and odd spaces")
        << "rock &amp; roll,  music &gt; noise" << false << false << "rock & roll, music > noise"
        << "";
  }
  void textViewAsksBeforeFlattening() {
    QFETCH(QString, entry);
    QFETCH(bool, yes);
    QFETCH(bool, asked);
    QFETCH(QString, stored);
    QFETCH(QString, kept);
    Program& p = *program_;
    QVERIFY(p.ws().AddEntry(u"walk", entry.toStdU16String()));
    p.app().Config().m_bTextView = 1;
    p.answer = yes ? QMessageBox::Yes : QMessageBox::No;
    p.Find(QStringLiteral("walk"));
    QTRY_VERIFY(p.Action(ids::kEditCurrentWord)->isEnabled());
    // Index of the entry before the editor opens, for reading the same entry again after a refused
    // save.
    const uint64_t at = p.ws().m_nCurrent;
    const int lines_before = static_cast<int>(folder_->EntryLines().size());
    bool open_after = false;
    QString html_after;
    QVERIFY(Drive([&] { p.app().OnEditCurrentWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    // Watches for the refusal that No leads to. It is the sign that the save has
                    // been decided, after which the dialog can be looked at without guessing a
                    // delay.
                    QSignalSpy refused(dlg, &CDialogAddEditWord::SaveRefused);
                    QTRY_VERIFY(!BodyText(dlg->Editor()).isEmpty());
                    Save(dlg);
                    if (!stored.isEmpty()) {
                      QTRY_VERIFY(!dlg->isVisible());
                      // Leaves the lambda only. The stored text is checked after Drive, where the
                      // command has finished.
                      return;
                    }
                    QTRY_COMPARE(refused.size(), 1);
                    open_after = dlg->isVisible();
                    html_after = BodyHtml(dlg->Editor());
                  }));
    QCOMPARE(p.asked,
             asked ? QStringList{QString::fromUtf8(editor_text::kSaveAsPlainText)} : QStringList{});
    if (asked) QCOMPARE(p.asked_buttons.value(0), QMessageBox::Yes | QMessageBox::No);
    if (stored.isEmpty()) {
      // No: back in the editor with the entry as it was, nothing written.
      QVERIFY(open_after);
      QVERIFY2(html_after.contains(kept), qPrintable(html_after));
      QCOMPARE(static_cast<int>(folder_->EntryLines().size()), lines_before);
      // The stored entry is the one given to AddEntry, without the font element that the editor
      // puts around it, so nothing at all was written.
      QCOMPARE(QString::fromStdU16String(p.ws().GetEntryTextAt(at)), entry);
      return;
    }
    // Plain text is stored without the font element around it. The row "plain" thus comes back
    // exactly as it was.
    QCOMPARE(QString::fromStdU16String(p.ws().GetEntryTextAt(p.ws().m_nCurrent)), stored);
  }

  // The comparison behind that question, on the markup the engine writes.
  void plainTextKeepsMarkup_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("markup");
    QTest::addColumn<bool>("keeps");
    QTest::newRow("same words") << "to go"
                                << "to go" << true;
    // Runs of spaces, line feeds and spaces at the end are treated alike, as a page shows them the
    // same way in ordinary text.
    QTest::newRow("white space only") << "to go, on foot"
                                      << "to  go,\non foot " << true;
    QTest::newRow("no-break space") << "a b"
                                    << "a&nbsp;b" << true;
    QTest::newRow("ampersand and greater-than") << "a & b > c"
                                                << "a &amp; b &gt; c" << true;
    // The words agree but the markup says more than they do, so storing the text would lose
    // something.
    QTest::newRow("bold") << "walk"
                          << "<b>walk</b>" << false;
    QTest::newRow("line break") << "one two"
                                << "one<br>two" << false;
    // The reader sees "<b>" here. Stored as plain text it would be read as a tag the next time and
    // vanish from the display, so it counts as a loss although no character is missing.
    QTest::newRow("a less-than would become markup") << "<b>"
                                                     << "&lt;b&gt;" << false;
    // The same trap with an entity: the visible "&lt;" would be shown as "<" once stored. An
    // ampersand followed by a space, as in the row with "a & b", stays what it is.
    QTest::newRow("an ampersand that would become an entity") << "&lt;"
                                                              << "&amp;lt;" << false;
    QTest::newRow("a word added") << "to go"
                                  << "to" << false;
  }
  void plainTextKeepsMarkup() {
    QFETCH(QString, text);
    QFETCH(QString, markup);
    QFETCH(bool, keeps);
    // A static function, called directly without opening a dialog, so the rows can use markup that
    // would be hard to type.
    QCOMPARE(CLexaraViewEditor::PlainTextKeepsMarkup(text, markup), keeps);
  }

  // Line breaks that the engine reports as U+000A: no entry line holds one,
  // and no two words run together.
  void lineBreaksStayWhiteSpace_data() {
    QTest::addColumn<bool>("text_view");
    QTest::addColumn<QString>("body");  // the document as the engine holds it
    QTest::addColumn<QString>("stored");
    QTest::newRow("pre") << false << "<pre>c\nde\nf</pre>"
                         << "<pre>c<br>de<br>f</pre>";
    // A parser drops a line feed that directly follows the opening pre tag. Of the two at the
    // start one is left, hence "<br>x<br>" and not two breaks in front.
    QTest::newRow("pre, blank line at its start") << false << "<pre>\n\nx\n</pre>"
                                                  << "<pre><br>x<br></pre>";
    QTest::newRow("pre, inside an element") << false << "<pre>a<b>\nb</b>\n</pre>"
                                            << "<pre>a<b><br>b</b><br></pre>";
    // The element is no pre block, but its style keeps lines, so the line feed is visible there as
    // well and has to become a break.
    QTest::newRow("white space that keeps lines")
        << false << "<span style=\"white-space: pre-line\">a\nb</span>"
        << "<span style=\"white-space: pre-line\">a<br>b</span>";
    // Here the line feed is shown as a space anyway, so it becomes one. A break would change how
    // the entry looks.
    QTest::newRow("ordinary text") << false << "first line\nsecond line"
                                   << "first line second line";
    // A tag inside an attribute value would be nonsense, so the line feed turns into a space.
    QTest::newRow("in an attribute") << false << "<p title=\"x\ny\">z</p>"
                                     << "<p title=\"x y\">z</p>";
    QTest::newRow("text view, line break") << true << "first line<br>second line"
                                           << "first line second line";
    // The engine separates two paragraphs by two line feeds in the plain text, and each becomes a
    // space: "one", two spaces, "two".
    QTest::newRow("text view, paragraphs") << true << "<p>one</p><p>two</p>"
                                           << "one  two";
    QTest::newRow("text view, pre") << true << "<pre>c\nde\nf</pre>"
                                    << "c de f";
  }
  void lineBreaksStayWhiteSpace() {
    QFETCH(bool, text_view);
    QFETCH(QString, body);
    QFETCH(QString, stored);
    Program& p = *program_;
    p.app().Config().m_bTextView = text_view ? 1 : 0;
    // The text view's line breaks go, and the user is asked first.
    p.answer = QMessageBox::Yes;
    QString saved;
    QVERIFY(Drive([&] { p.app().OnAddNewWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    // Sets the document by script, as such bodies cannot be typed. A QJsonDocument
                    // takes an array but no bare string, so the text travels as a one-element
                    // array and "[0]" picks it out; JSON escapes its quotes and line feeds.
                    QVERIFY(Eval(dlg->Editor(),
                                 QStringLiteral("document.body.innerHTML = %1; true")
                                     .arg(QString::fromUtf8(QJsonDocument(QJsonArray{body})
                                                                .toJson(QJsonDocument::Compact)) +
                                          QStringLiteral("[0]")))
                                .toBool());
                    QTest::keyClicks(dlg->HeadwordBox(), QStringLiteral("lines"));
                    Save(dlg);
                    QTRY_VERIFY(!dlg->isVisible());
                    saved = QString::fromStdU16String(p.ws().GetEntryTextAt(dlg->GetSavedIndex()));
                  }));
    QCOMPARE(saved, stored);
    // In HTML view the breaks are kept as markup, so there is nothing to ask about.
    QCOMPARE(p.asked.size(), text_view ? 1 : 0);
  }

  // The user's way to the line break of the text view: Enter in the document.
  void typedLineBreakInTextView() {
    Program& p = *program_;
    p.app().Config().m_bTextView = 1;
    p.answer = QMessageBox::Yes;
    QString saved;
    QVERIFY(Drive([&] { p.app().OnAddNewWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    CLexaraViewEditor* view = dlg->Editor();
                    QVERIFY(Type(view, QStringLiteral("first line")));
                    QTest::keyClick(Focus(view), Qt::Key_Return);
                    QTest::keyClicks(Focus(view), QStringLiteral("second line"));
                    // Checked before saving, so it is certain that the engine did hold a line feed
                    // and that the save turned it into the space expected below.
                    QTRY_COMPARE(BodyText(view), QStringLiteral("first line\nsecond line"));
                    QTest::keyClicks(dlg->HeadwordBox(), QStringLiteral("lines"));
                    Save(dlg);
                    QTRY_VERIFY(!dlg->isVisible());
                    saved = QString::fromStdU16String(p.ws().GetEntryTextAt(dlg->GetSavedIndex()));
                  }));
    QCOMPARE(saved, QStringLiteral("first line second line"));
  }

  // A line break typed inside a <pre> block (Shift+Enter), which the engine
  // writes as a line feed of the text.
  void typedLineBreakInPre() {
    Program& p = *program_;
    QString saved, html;
    QVERIFY(Drive([&] { p.app().OnAddNewWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    CLexaraViewEditor* view = dlg->Editor();
                    QVERIFY(Eval(view,
                                 QStringLiteral("document.body.innerHTML = '<pre>cd</pre>'; true"))
                                .toBool());
                    QWidget* keys = Click(view);
                    QVERIFY(Select(view, QStringLiteral("cd"), true));
                    // The caret stands between "c" and "d". The line feed goes there and "e"
                    // behind it, which gives "c", a line feed and "ed".
                    QTest::keyClick(keys, Qt::Key_Return, Qt::ShiftModifier);
                    QTest::keyClicks(keys, QStringLiteral("e"));
                    QTRY_VERIFY(BodyText(view).contains(QStringLiteral("e")));
                    html = BodyHtml(view);
                    QTest::keyClicks(dlg->HeadwordBox(), QStringLiteral("lines"));
                    Save(dlg);
                    QTRY_VERIFY(!dlg->isVisible());
                    saved = QString::fromStdU16String(p.ws().GetEntryTextAt(dlg->GetSavedIndex()));
                  }));
    // Both forms are compared: the engine's own text with the line feed, and the stored one with a
    // break in its place. If the first fails, the engine behaves differently and the second says
    // nothing.
    QCOMPARE(html, QStringLiteral("<pre>c\ned</pre>"));
    QCOMPARE(saved, QStringLiteral("<pre>c<br>ed</pre>"));
  }

  // Characters above U+FFFF survive the way into the editor and back.
  void charactersAboveFfffSurvive_data() {
    QTest::addColumn<bool>("text_view");
    QTest::newRow("HTML view") << false;
    QTest::newRow("text view") << true;
  }
  void charactersAboveFfffSurvive() {
    QFETCH(bool, text_view);
    // Both characters take two UTF-16 units: U+1F600 is D83D DE00 and U+1D538 is D835 DD38. Code
    // that handles single units on the way would break the pairs.
    const QString text = QStringLiteral("smile \U0001F600 and \U0001D538 math");
    Program& p = *program_;
    QVERIFY(p.ws().AddEntry(u"emoji", text.toStdU16String()));
    p.app().Config().m_bTextView = text_view ? 1 : 0;
    p.Find(QStringLiteral("emoji"));
    QTRY_COMPARE(p.DisplayText(), text);
    QTRY_VERIFY(p.Action(ids::kEditCurrentWord)->isEnabled());
    QString shown, saved;
    QVERIFY(Drive([&] { p.app().OnEditCurrentWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    QTRY_VERIFY(!BodyText(dlg->Editor()).isEmpty());
                    shown = BodyText(dlg->Editor());
                    // Enter in the headword box saves.
                    QTest::keyClick(dlg->HeadwordBox(), Qt::Key_Return);
                    QTRY_VERIFY(!dlg->isVisible());
                    saved = QString::fromStdU16String(p.ws().GetEntryTextAt(dlg->GetSavedIndex()));
                  }));
    QCOMPARE(shown, text);
    if (text_view) {
      QCOMPARE(saved, text);
    } else {
      // In HTML view an edited entry comes back wrapped in its font element, so only the start and
      // the contained text are checked; text view stores the bare text.
      QVERIFY2(saved.startsWith(QStringLiteral("<font")) && saved.contains(text),
               qPrintable(saved));
    }
    // U+FFFD is what a conversion puts in place of half a pair, so finding it would mean that a
    // character was cut.
    QVERIFY(!saved.contains(QChar(0xFFFD)));
    // Shown again as it was stored.
    p.Find(QStringLiteral("apple"));
    // "apple" was looked up in between because setting a line edit to the text it already holds
    // signals no change. The entry is thus really looked up and shown again.
    p.Find(QStringLiteral("emoji"));
    QTRY_COMPARE(p.DisplayText(), text);
  }

  // A headword keeps its letters above U+FFFF and loses the other characters.
  void headwordKeepsLettersAboveFfff() {
    Program& p = *program_;
    p.app().Config().m_bTextView = 1;
    uint64_t saved = 0;
    QVERIFY(Drive([&] { p.app().OnAddNewWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    QVERIFY(Type(dlg->Editor(), QStringLiteral("letter")));
                    // U+1D538 is a letter and has no lower-case form, so it stays as it is. The
                    // hyphen, the space and U+1F600, a symbol, are dropped, which leaves the
                    // letter followed by "math".
                    dlg->HeadwordBox()->setText(QStringLiteral("\U0001D538-math \U0001F600"));
                    Save(dlg);
                    QTRY_VERIFY(!dlg->isVisible());
                    saved = dlg->GetSavedIndex();
                  }));
    QCOMPARE(QString::fromStdU16String(p.ws().GetHeadwordAt(saved)),
             QStringLiteral("\U0001D538math"));
  }

  void layoutFollowsSize_data() {
    QTest::addColumn<QSize>("size");
    // A default QSize is invalid, which the test takes as a sign to leave the dialog at the size
    // it opened with.
    QTest::newRow("opening size") << QSize();
    QTest::newRow("larger") << QSize(900, 600);
    QTest::newRow("smaller") << QSize(500, 250);
  }
  void layoutFollowsSize() {
    QFETCH(QSize, size);
    Program& p = *program_;
    QVERIFY(Drive(
        [&] { p.app().OnAddNewWord(); },
        [&](CDialogAddEditWord* dlg) {
          if (size.isValid()) {
            dlg->resize(size);
            QTRY_COMPARE(dlg->size(), size);
          }
          // All expected places follow from these two numbers. At 900 x 600 the headword box is
          // 652 wide and ends at x = 708, the view buttons start at 714 and 804, and the editor
          // covers 55 to 568, with Save starting at 575.
          const int w = dlg->width(), h = dlg->height();
          auto at = [dlg](int id) {
            // The dialog's widgets carry their command ids as object names, so any of them can be
            // found by number, also those without an accessor.
            return dlg->findChild<QWidget*>(QString::number(id))->geometry();
          };
          QCOMPARE(at(e::kInputLabel), QRect(4, 4, 50, 15));
          QCOMPARE(at(e::kHeadwordBox), QRect(56, 2, w - 248, 20));
          QCOMPARE(at(e::kTextViewButton), QRect(w - 186, 2, 90, 20));
          QCOMPARE(at(e::kHtmlViewButton), QRect(w - 96, 2, 90, 20));
          QCOMPARE(at(e::kSaveButton), QRect(w - 190, h - 25, 90, 22));
          QCOMPARE(at(e::kCancelButton), QRect(w - 98, h - 25, 90, 22));
          QCOMPARE(at(e::kEditorView), QRect(2, 55, w - 4, h - 87));
          QCOMPARE(dlg->findChild<QLabel*>(QString::number(e::kInputLabel))->text(),
                   QStringLiteral("Input:"));
          QCOMPARE(dlg->windowTitle(), QStringLiteral("Dialog"));
          // No button may be the dialog's default. Otherwise Qt would send an Enter pressed in the
          // dialog to that button, next to the headword box's own handling of the key.
          for (int id : {e::kSaveButton, e::kCancelButton, e::kTextViewButton, e::kHtmlViewButton})
            QVERIFY(!dlg->Button(id)->isDefault() && !dlg->Button(id)->autoDefault());
        }));
  }

  // Shrunk as far as it goes, the dialog still shows the headword box, the
  // format bar and three lines of the entry.
  void shrinksNoFurtherThanItsParts() {
    Program& p = *program_;
    QVERIFY(Drive([&] { p.app().OnAddNewWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    // Smaller than the dialog allows. Qt limits the size to the minimum, which the
                    // next line waits for.
                    dlg->resize(250, 120);
                    QTRY_COMPARE(dlg->size(), dlg->minimumSize());
                    auto at = [dlg](int id) {
                      return dlg->findChild<QWidget*>(QString::number(id))->geometry();
                    };
                    QVERIFY(at(e::kHeadwordBox).width() >= 100);
                    QCOMPARE(at(e::kHeadwordBox).height(), 20);
                    const QRect bar = at(e::kFormatBar);
                    // With the places that views checks, the bar ends at 24 + 30 = 54 and the
                    // editor starts at 55, so the bar hides no line of the entry.
                    QVERIFY(bar.top() + bar.height() <= at(e::kEditorView).top() + 1);
                    // Measured with the dialog's own font, so the demand grows with the font and
                    // is not tied to a number of pixels.
                    QVERIFY(at(e::kEditorView).height() >=
                            3 * QFontMetrics(dlg->font()).lineSpacing());
                    QVERIFY(at(e::kEditorView).bottom() < at(e::kSaveButton).top());
                  }));
  }

  // With a large desktop font every label and button of the dialog shows
  // its whole text, in both views, at the opening size and shrunk as far
  // as it goes.
  void textsFitAtLargeFont_data() {
    QTest::addColumn<bool>("text_view");
    QTest::addColumn<bool>("smallest");
    QTest::addColumn<bool>("while_open");  // the font grows while the dialog shows
    QTest::newRow("HTML view, opening size") << false << false << false;
    QTest::newRow("HTML view, smallest") << false << true << false;
    QTest::newRow("text view, opening size") << true << false << false;
    QTest::newRow("text view, smallest") << true << true << false;
    QTest::newRow("HTML view, font grows while open") << false << false << true;
    QTest::newRow("HTML view, smallest, font grows while open") << false << true << true;
  }
  void textsFitAtLargeFont() {
    QFETCH(bool, text_view);
    QFETCH(bool, smallest);
    // Made before the dialog opens, so the dialog is laid out with the large font from the start.
    // It has to live as long as the dialog is looked at.
    const test::AppFontSize large(15);
    Program& p = *program_;
    QVERIFY(Drive(
        [&] { p.app().OnAddNewWord(); },
        [&](CDialogAddEditWord* dlg) {
          QVERIFY(QTest::qWaitForWindowExposed(dlg));
          QCOMPARE(dlg->font().pointSize(), 15);
          // Chooses the view by its button in both cases, so the row does not depend on the view
          // the configuration starts with.
          QTest::mouseClick(dlg->Button(text_view ? e::kTextViewButton : e::kHtmlViewButton),
                            Qt::LeftButton);
          if (smallest) {
            dlg->resize(100, 100);
            QTRY_COMPARE(dlg->size(), dlg->minimumSize());
          }
          // Lets pending layout and resize events run, as the texts are measured against the
          // widgets' final places.
          QCoreApplication::processEvents();
          const QStringList clipped = test::ClippedTexts(dlg);
          QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
          // Nothing overlaps, and everything is inside the dialog.
          auto at = [dlg](int id) {
            return dlg->findChild<QWidget*>(QString::number(id))->geometry();
          };
          const QRect label = at(e::kInputLabel), box = at(e::kHeadwordBox),
                      text = at(e::kTextViewButton), html = at(e::kHtmlViewButton),
                      save = at(e::kSaveButton), cancel = at(e::kCancelButton),
                      view = at(e::kEditorView);
          // QRect::right() is the last column inside the rectangle, left + width - 1. Being
          // smaller than the neighbour's left() therefore means that the two share no column.
          QVERIFY(label.right() < box.left());
          QVERIFY(box.right() < text.left() && text.right() < html.left() + 1);
          QVERIFY(box.width() >= 100);
          QVERIFY(save.right() < cancel.left());
          QVERIFY(html.bottom() < view.top() && view.bottom() < save.top());
          if (!text_view) {
            const QRect bar = at(e::kFormatBar);
            // The bar must fit between the row of buttons and the editor. At a large font its
            // height can no longer be the fixed 30 pixels that the other layout tests see.
            QVERIFY(html.bottom() < bar.top() && bar.bottom() < view.top());
            // Each of its buttons and boxes has its height in it.
            for (QAction* a : dlg->FormatBar()->actions())
              if (QWidget* item = dlg->FormatBar()->widgetForAction(a); item && item->isVisible())
                QVERIFY(item->height() >= item->sizeHint().height() &&
                        dlg->FormatBar()->rect().contains(item->geometry()));
          }
          QVERIFY(view.height() >= 3 * QFontMetrics(dlg->font()).lineSpacing());
          for (const QRect& r : {label, box, text, html, save, cancel, view})
            QVERIFY(dlg->rect().contains(r));
          // Nothing was typed, so Cancel closes without a question.
          QTest::mouseClick(dlg->Button(e::kCancelButton), Qt::LeftButton);
        }));
  }

  void viewChoiceIsRemembered() {
    // Opens the editor, notes which view it came up in, presses the button `click` if it is not 0,
    // and cancels. True when the view was the expected one.
    auto open_and_check = [](Program& p, bool expect_text, int click) {
      // Starts as the wrong answer, so a dialog that never came cannot be taken for the expected
      // view.
      bool text = !expect_text;
      const bool ok = Drive([&] { p.app().OnAddNewWord(); },
                            [&](CDialogAddEditWord* dlg) {
                              text = dlg->Button(e::kTextViewButton)->isChecked() &&
                                     !dlg->FormatBar()->isVisible();
                              if (click) QTest::mouseClick(dlg->Button(click), Qt::LeftButton);
                              // The dialog is cancelled each time: the choice of view is a setting
                              // of the program and has to last even if no entry is saved.
                              QTest::mouseClick(dlg->Button(e::kCancelButton), Qt::LeftButton);
                            });
      return ok && text == expect_text;
    };
    QVERIFY(open_and_check(*program_, false, e::kTextViewButton));
    QVERIFY(open_and_check(*program_, true, 0));
    // A restart reads the choice from "Lexara.cfg".
    program_.reset();
    // Read after the program has been destroyed, so that a configuration written only at shutdown
    // is seen too.
    QCOMPARE(folder_->Config().m_bTextView, 1);
    program_ = std::make_unique<Program>(*folder_);
    QVERIFY(program_->Start());
    QVERIFY(open_and_check(*program_, true, e::kHtmlViewButton));
    QVERIFY(open_and_check(*program_, false, 0));
    program_.reset();
    QCOMPARE(folder_->Config().m_bTextView, 0);
  }

  // --- the context menu ------------------------------------------------------------------

  void contextMenu() {
    Program& p = *program_;
    QVERIFY(Drive([&] { p.app().OnAddNewWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    CLexaraViewEditor* view = dlg->Editor();
                    QVERIFY(Type(view, QStringLiteral("copy me")));
                    // A right click on a word: the engine asks for the menu.
                    auto show = [view](const QString& word) {
                      // Finds the middle of the word in the coordinates of the visible page, which
                      // are used directly as widget coordinates for the click. Aiming at the word
                      // itself keeps the test independent of fonts and margins. An empty list
                      // means the word is not there.
                      const QVariantList c = Eval(view, QStringLiteral(R"((function(word) {
                              var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), n;
                              while ((n = w.nextNode())) {
                                var i = n.data.indexOf(word);
                                if (i < 0) continue;
                                var r = document.createRange();
                                r.setStart(n, i); r.setEnd(n, i + word.length);
                                var b = r.getBoundingClientRect();
                                return [b.left + b.width / 2, b.top + b.height / 2];
                              }
                              return [];
                            })("%1"))")
                                                            .arg(word))
                                                 .toList();
                      if (c.size() != 2) return false;
                      // A real right click, so the menu is built from what the engine reports
                      // about the spot and the selection, as it is for a user.
                      QTest::mouseClick(Focus(view), Qt::RightButton, {},
                                        QPoint(qRound(c[0].toDouble()), qRound(c[1].toDouble())));
                      return Until([view] {
                        return view->ContextMenu() && view->ContextMenu()->isVisible();
                      });
                    };
                    // 1 for enabled, 0 for greyed and -1 for no such item, so that a missing item
                    // is not mistaken for a greyed one.
                    auto state = [view](int id) {
                      QAction* a = view->ContextMenu()->findChild<QAction*>(QString::number(id));
                      return a ? (a->isEnabled() ? 1 : 0) : -1;
                    };
                    // Nothing selected: Copy is greyed.
                    QVERIFY(Select(view, QStringLiteral("copy"), true));
                    QVERIFY(show(QStringLiteral("me")));
                    QStringList texts;
                    for (QAction* a : view->ContextMenu()->actions())
                      texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
                    QCOMPARE(texts, (QStringList{"&Paste", "&Copy", "-", "&Add New Word",
                                                 "&Edit Current Word", "&Delete Current Word"}));
                    // The selection is only a caret, so there is nothing to copy. The three word
                    // commands are greyed because the main window's commands must not start while
                    // the modal editor is open.
                    QCOMPARE(state(e::kCopy), 0);
                    QCOMPARE(state(ids::kAddNewWord), 0);
                    QCOMPARE(state(ids::kEditCurrentWord), 0);
                    QCOMPARE(state(ids::kDeleteCurrentWord), 0);
                    // Closed before the next right click, as the wait in `show` would otherwise be
                    // satisfied by the old menu.
                    view->ContextMenu()->close();
                    // With a selection Copy works; the word commands stay greyed.
                    QVERIFY(Select(view, QStringLiteral("copy")));
                    QVERIFY(show(QStringLiteral("copy")));
                    QCOMPARE(state(e::kCopy), 1);
                    QCOMPARE(state(ids::kAddNewWord), 0);
                    QCOMPARE(state(ids::kEditCurrentWord), 0);
                    QCOMPARE(state(ids::kDeleteCurrentWord), 0);
                    view->ContextMenu()->findChild<QAction*>(QString::number(e::kCopy))->trigger();
                    view->ContextMenu()->close();
                    // The clipboard is filled by the engine in its own time, hence the retrying
                    // comparison.
                    QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("copy"));
                  }));
  }

  // --- the toolbar class ---------------------------------------------------------------------

  void toolbarTips() {
    // Three items, the middle one with id 0, which gets no tip; hence two tips below. The text for
    // id 1 holds no line feed, and id 2 has no text at all. Both end up with an empty tip.
    static const ToolBarResource kNoLineFeed = {
        1, QSize(16, 15), {{1, "a"}, {0, nullptr}, {2, "b"}}, [](int id) {
          return id == 1 ? QStringLiteral("only a tip") : QString();
        }};
    QWidget host;
    CToolBarEx bar(&host);
    QVERIFY(bar.LoadButtons(&kNoLineFeed));
    QCOMPARE(bar.ToolTips().size(), size_t{2});
    for (const CToolBarEx::Tip& t : bar.ToolTips()) QVERIFY(t.text.isEmpty());
    QVERIFY(!bar.LoadButtons(nullptr));

    // The format bar: every button and box holder has one tip, where it is now.
    CToolBarEx format(&host);
    host.resize(900, 60);
    QVERIFY(format.LoadButtons(FormatBarResource()));
    // The first two items of the bar are places for the font boxes. They get widths of 150 and 50,
    // which the checks below find again in their rectangles.
    format.SetItemWidget(0, e::kFontNameBox, 150, 0, new QComboBox);
    format.SetItemWidget(1, e::kFontSizeBox, 50, 5, new QComboBox);
    format.setGeometry(0, 0, 900, 30);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Called after the window is shown and laid out, because each tip keeps the rectangle that its
    // item has at this moment.
    format.BuildToolTips();
    QList<int> ids;
    for (int i = 0; i < format.ItemCount(); ++i)
      if (format.ItemId(i) != 0) ids << format.ItemId(i);
    QCOMPARE(static_cast<int>(format.ToolTips().size()), ids.size());
    for (size_t k = 0; k < format.ToolTips().size(); ++k) {
      const CToolBarEx::Tip& t = format.ToolTips()[k];
      QCOMPARE(t.id, ids[static_cast<int>(k)]);
      // Searches the item of the tip's id from the left. The loop ends because the comparison
      // above has just shown that the id is among the bar's items.
      int index = 0;
      while (format.ItemId(index) != t.id) ++index;
      QCOMPARE(t.rect, format.ItemRect(index));
      QVERIFY(!t.rect.isEmpty());
    }
    QCOMPARE(format.ItemRect(0).width(), 150);
    QCOMPARE(format.ItemRect(1).width(), 50);
    // Item 5 is the bold button, counting the two boxes and any items with id 0 in front of it.
    const QRect bold = format.ItemRect(5);
    QCOMPARE(format.ItemId(5), e::kBold);
    QCOMPARE(format.TipAt(bold.center()), QStringLiteral("Bold text"));
    QCOMPARE(format.TipAt(format.ItemRect(0).center()), QStringLiteral("Font Name"));
  }

  // Opened, shown and resized as the user does it, the format bar shows the
  // tip of each button and of both boxes wherever the pointer rests on it.
  void formatBarTips() {
    Program& p = *program_;
    QVERIFY(Drive([&] { p.app().OnAddNewWord(); },
                  [&](CDialogAddEditWord* dlg) {
                    QVERIFY(QTest::qWaitForWindowExposed(dlg));
                    // Resized after it was shown, as tips that kept their old rectangles would now
                    // sit in the wrong places.
                    dlg->resize(dlg->width() + 180, dlg->height() + 60);
                    QTRY_VERIFY(dlg->FormatBar()->isVisible());
                    QCoreApplication::processEvents();
                    CToolBarEx* bar = dlg->FormatBar();
                    // Failures are collected and reported together, so one run names all items and
                    // points without a proper tip.
                    QStringList faults;
                    int items = 0;
                    for (int i = 0; i < bar->ItemCount(); ++i) {
                      const int id = bar->ItemId(i);
                      if (id == 0) continue;
                      ++items;
                      QWidget* item = bar->widgetForAction(bar->ItemAction(i));
                      QVERIFY(item && item->isVisible());
                      const QString s = EditorCommandString(id);
                      // A command's string has the tip in front of the line feed; only this part
                      // may be shown.
                      const QString tip = s.left(s.indexOf(QLatin1Char('\n')));
                      // The middle is enough for a button. A box is also tried 8 pixels from its
                      // right end and 14 from its left end, since it is made of several parts and
                      // each has to answer for the whole.
                      QList<QPoint> points{item->rect().center()};
                      if (id == e::kFontNameBox || id == e::kFontSizeBox)
                        points << QPoint(item->width() - 8, item->height() / 2)
                               << QPoint(14, item->height() / 2);
                      for (const QPoint& at : points) {
                        // No tip from the point before.
                        QToolTip::hideText();
                        QTRY_VERIFY(!QToolTip::isVisible());
                        // The pointer's rest: the request goes to the widget under it.
                        QWidget* under = item->childAt(at) ? item->childAt(at) : item;
                        // The request goes to the innermost widget at the point, as with a real
                        // pointer, so the point is converted to that widget's coordinates. In an
                        // editable box that is its line edit.
                        const QPoint local = under->mapFrom(item, at);
                        QHelpEvent help(QEvent::ToolTip, local, under->mapToGlobal(local));
                        QApplication::sendEvent(under, &help);
                        if (!QToolTip::isVisible() || QToolTip::text() != tip)
                          faults << QStringLiteral("%1 at %2,%3: '%4'")
                                        .arg(tip)
                                        .arg(at.x())
                                        .arg(at.y())
                                        .arg(QToolTip::isVisible() ? QToolTip::text() : QString());
                      }
                    }
                    // The sixteen picture buttons that formatBarPicturesAtDpr2 counts and the two
                    // font boxes. The number guards against a loop that passes because it skipped
                    // items.
                    QCOMPARE(items, 18);
                    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
                    QToolTip::hideText();
                  }));
  }

  // At a device pixel ratio of 2 the format bar's pictures have twice the
  // pixels, drawn from their scalable sources, under a light and a dark
  // palette (whose bundled pictures are recoloured). Square pictures are
  // drawn 15 x 15 in the 16 x 15 buttons. Run once more on a screen of
  // ratio 2 (lexara_editor_hidpi), it also checks the buttons as drawn.
  void formatBarPicturesAtDpr2_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light palette") << false;
    QTest::newRow("dark palette") << true;
  }
  void formatBarPicturesAtDpr2() {
    QFETCH(bool, dark);
    const QPalette light = QApplication::palette();
    if (dark) {
      QPalette p = light;
      p.setColor(QPalette::Window, QColor(32, 32, 32));
      p.setColor(QPalette::WindowText, QColor(224, 224, 224));
      p.setColor(QPalette::Button, QColor(48, 48, 48));
      p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
      QApplication::setPalette(p);
    }
    const QString theme = QIcon::themeName();
    // The bundled pictures only.
    QIcon::setThemeName(QStringLiteral("hicolor"));
    // Palette and icon theme belong to the whole application. The guard puts them back even when a
    // failed check leaves the function early, so later tests are not drawn dark.
    const auto restore = qScopeGuard([&] {
      QApplication::setPalette(light);
      QIcon::setThemeName(theme);
    });
    QWidget host;
    CToolBarEx bar(&host);
    QVERIFY(bar.LoadButtons(FormatBarResource()));
    bar.setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar.setGeometry(0, 0, 700, 30);
    host.resize(700, 30);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const QSize size = bar.iconSize();
    QCOMPARE(size, QSize(16, 15));
    // Draws a widget into an image with dpr times its pixels per side. The ratio is set while
    // drawing, so the widget paints at that resolution, and set back to 1 afterwards, so that the
    // images are compared as plain pixels.
    auto render = [](QWidget* w, qreal dpr) {
      QImage image(w->size() * dpr, QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(dpr);
      image.fill(Qt::transparent);
      w->render(&image);
      image.setDevicePixelRatio(1);
      return image;
    };
    QStringList faults;
    int buttons = 0;
    for (QAction* a : bar.actions()) {
      auto* b = qobject_cast<QToolButton*>(bar.widgetForAction(a));
      // Leaves out separators, the boxes' places and actions without a picture. The count after
      // the loop makes sure that not too many are left out.
      if (!b || a->icon().isNull()) continue;
      ++buttons;
      // Twice the pixels of the picture at ratio 1, in the same place.
      const QPixmap one = a->icon().pixmap(size, 1.0);
      const QPixmap two = a->icon().pixmap(size, 2.0);
      // A picture of 15 x 15 at ratio 1 must come as 30 x 30 marked with ratio 2. An icon that has
      // only the small picture would return it in its old size and ratio.
      if (two.devicePixelRatio() != 2.0 || two.size() != one.size() * 2)
        faults << QStringLiteral("%1: %2x%3 at %4")
                      .arg(a->text())
                      .arg(two.width())
                      .arg(two.height())
                      .arg(two.devicePixelRatio());
      // On a screen of ratio 2 (the style takes the application's ratio),
      // the button is not what it would be with the picture of ratio 1
      // magnified.
      if (qApp->devicePixelRatio() < 2.0) continue;
      const QImage sharp = render(b, 2.0);
      const QIcon icon = a->icon();
      // Gives the button the small picture alone, so the style has to enlarge it. If that looks
      // the same as before, the sharp picture was not used either. The proper icon is put back
      // right after the drawing.
      a->setIcon(QIcon(one));
      const QImage coarse = render(b, 2.0);
      a->setIcon(icon);
      if (sharp == coarse) faults << QStringLiteral("%1: drawn magnified").arg(a->text());
    }
    QCOMPARE(buttons, 16);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
  }

  void toolbarStates() {
    // A target that knows only Bold.
    struct BoldOnly : CCmdUITarget {
      // Returning false says that the command has no handler here, which is what the bar's
      // treatment of Italic below depends on. For Bold the state is passed on through `ui`, and
      // the check mark follows the `bold` field.
      bool OnUpdateCmdUI(CCmdUI& ui) override {
        if (ui.id() != e::kBold) return false;
        ui.Enable(true);
        ui.SetCheck(bold);
        return true;
      }
      // Counts the calls, so the test can tell whether a pass took place at all, even when no
      // button changed.
      void OnUpdateUI() override { ++hooks; }
      bool bold = false;
      int hooks = 0;
    } target;
    QWidget host;
    CToolBarEx bar(&host);
    QVERIFY(bar.LoadButtons(FormatBarResource()));
    bar.SetUpdateTarget(&target);
    QVERIFY(bar.TimerActive());
    QAction* bold = bar.CommandAction(e::kBold);
    QAction* italic = bar.CommandAction(e::kItalic);
    // Enabled by hand beforehand, so that "left as it is" and "disabled by the update" can be told
    // apart later.
    italic->setEnabled(true);
    // Hidden: no pass, no hook.
    target.bold = true;
    bar.UpdateCmdUI(false);
    bar.UpdateButtons(false);
    // The bar's window has not been shown yet, so neither call may ask the target anything,
    // although the target already wants Bold checked.
    QCOMPARE(target.hooks, 0);
    QVERIFY(!bold->isChecked());
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Nothing is called here: the bar's own timer has to run the pass once the window is visible.
    QTRY_VERIFY_WITH_TIMEOUT(bold->isChecked(), 1000);
    QVERIFY(target.hooks > 0);
    QVERIFY(italic->isEnabled());  // no handler: left as it is
    target.bold = false;
    QTRY_VERIFY_WITH_TIMEOUT(!bold->isChecked(), 1000);
    // Asked to, the update disables buttons without handler.
    bar.UpdateCmdUI(true);
    // The argument true makes the update disable commands that the target does not handle. Bold
    // stays enabled because its handler says so.
    QVERIFY(!italic->isEnabled());
    QVERIFY(bold->isEnabled());
  }

 private:
  // Declared before program_, so that even without cleanup() the program would be destroyed before
  // its folder.
  std::unique_ptr<Folder> folder_;
  std::unique_ptr<Program> program_;
};

}  // namespace lexara

int main(int argc, char** argv) {
  // The web engine's sandbox cannot run as root.
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  // Qt demands this attribute before the application object exists. The web engine needs the
  // shared contexts to draw into its views.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  // The tests close the main window again and again. Without this the application would be told to
  // quit each time its last window goes, which would end the wait loops of later tests early.
  QApplication::setQuitOnLastWindowClosed(false);
  // What the program does at start.
  lexara::InstallFontSubstitutions();
  // Called after the application object exists and before any window is made, in the same
  // process-wide way for all tests. formatBarPicturesAtDpr2 puts back the theme name that is set
  // here.
  lexara::InstallIconTheme();
  lexara::EditorTest test;
  // Returns the number of failed checks as the exit status, so 0 means that all passed. The
  // arguments are passed on, which allows running single test functions by name.
  return QTest::qExec(&test, argc, argv);
}

#include "editor_test.moc"
