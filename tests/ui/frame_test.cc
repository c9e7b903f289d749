// The main window as a whole: the status pane, the history box's layout
// and commands, Delete Current Word, closing (the configuration it writes
// and the next start restores, the save question), the single instance and
// the first placement. One window on the demo dictionary runs for the
// whole test case; the tests that change a word base or close the window
// start their own.
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <memory>

#include "base/progress.h"
#include "dicts/select_dictionary.h"
#include "editor/add_edit_dialog.h"
#include "editor/editor_view.h"
#include "res/dict_ids.h"
#include "res/ids.h"
#include "tests/ui/ui_support.h"
#include "ui/help_window.h"
#include "ui/input_pane.h"
#include "ui/main_frame.h"
#include "ui/output_pane.h"
#include "ui/progress_dlg.h"
#include "ui/web_view.h"
#include "wordbase/word_string.h"

// Drives whole main windows through Qt Test: slots trigger actions, click, type or close, then
// compare the widgets, the questions recorded in `asked` and the files in the window's DataFolder.
// Slots run in the order of their declaration, and a slot with a `_data` partner runs once per
// row, which QFETCH reads. Those on `shared_` use one running window, so they put back the
// geometry, history visibility and dictionary information they change. The others build a
// DataFolder and a Lexara of their own, which leaves the shared word base unmodified for the final
// close. The metatype declaration lets a WindowRect be a column value in
// startWithoutRectangle_data.
Q_DECLARE_METATYPE(lexara::WindowRect)

namespace lexara::test {
namespace {

// Compared as whole strings with the entries of `asked` and with the text an `answer` callback
// receives, so a question matches only when its text is exactly the program's constant.
const QString kClose = QString::fromUtf8(text::kCloseQuestion);
const QString kSave = QString::fromUtf8(text::kSaveQuestion);
const QString kDelete = QString::fromUtf8(text::kDeleteQuestion);
const QString kCfg = QString::fromLatin1(kConfigFileName);
const QString kDic = QStringLiteral("Demo.DIC");

// Gives null when the action has no button on the main toolbar or its widget is of another class.
// Callers use the result unchecked, so pass only ids that the toolbar carries.
QToolButton* ToolButton(Lexara& lx, int id) {
  return qobject_cast<QToolButton*>(lx.Frame()->MainToolBar()->widgetForAction(lx.Action(id)));
}

// Looks a word up as if typed at once; true when its line is selected.
bool LookUp(Lexara& lx, const QString& word) {
  // Emptied first because QLineEdit emits no textChanged when it is given the text it already
  // holds; looking the same word up twice in a row would otherwise do nothing the second time.
  lx.MainEdit()->setText(QString());
  lx.MainEdit()->setText(word);
  return lx.SelectedText() == word;
}

// Looked up, and read: Enter puts it into the history at once.
bool Read(Lexara& lx, const QString& word) {
  // Enter is pressed only after the word was found and selected, so a false result means that
  // nothing was entered by this call.
  if (!LookUp(lx, word)) return false;
  QTest::keyClick(lx.MainEdit(), Qt::Key_Return);
  return true;
}

// Answers the given question with `button` and every other one with No.
void Answer(Lexara& lx, const QString& question, QMessageBox::StandardButton button) {
  // Question and button are captured by value: the callback stays in the window after this
  // function has returned and runs when a question is asked.
  lx.answer = [question, button](const QString& text, QMessageBox::StandardButtons) {
    return text == question ? button : QMessageBox::No;
  };
}

// An entry line is the headword, an '@' and the body. Section 0 ends at the first '@', so
// "z@<b>z</b> last" gives "z"; a line without '@' comes back whole.
QString HeadwordOfLine(const QString& line) { return line.section(u'@', 0, 0); }

// Forwards to the window's progress dialog and notes whether the main
// window could be used at each step.
class WatchedProgress : public ProgressSink {
 public:
  // Owns neither pointer. Both must outlive the watcher, and whoever installs it as a sink must
  // put another one back before it goes out of scope.
  WatchedProgress(ProgressSink* dialog, QWidget* window) : dialog_(dialog), window_(window) {}
  void Begin() override { dialog_->Begin(); }
  void SetRange(int lo, int hi) override { dialog_->SetRange(lo, hi); }
  void SetStep(int step) override { dialog_->SetStep(step); }
  void SetStatusText(const std::u16string& text) override { dialog_->SetStatusText(text); }
  void StepIt() override {
    // Noted before the step is forwarded, so the value is the window's state as the running job
    // left it, not as the dialog's handling of this step may change it.
    enabled_at_steps << window_->isEnabled();
    dialog_->StepIt();
  }
  void End() override {
    // Forwarded first here, the other way round from StepIt: what counts is whether the window is
    // usable once the dialog has finished its own End.
    dialog_->End();
    enabled_after_end = window_->isEnabled();
    ended = true;
  }

  QList<bool> enabled_at_steps;
  bool enabled_after_end = false;
  bool ended = false;

 private:
  ProgressSink* dialog_;
  QWidget* window_;
};

}  // namespace

// Qt Test finds the private slots through the meta-object and takes them in this order, pairing
// each `name_data` with `name`. A new slot placed among those on the shared window inherits what
// the earlier ones left, such as the words in its history.
class FrameTest : public QObject {
  Q_OBJECT

 public:
  // The desktop's handler of the URLs that the guide's links hand over.
  Q_INVOKABLE void OpenUrl(const QUrl& url) { opened_ << url; }

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void startShowsAFullPage();
  void statusPane_data();
  void statusPane();
  void historyLayout();
  void clearHistoryEnabling_data();
  void clearHistoryEnabling();
  void closeAnsweredNo_data();
  void closeAnsweredNo();
  void secondInstanceRefused();
  void helpTopicsShowsTheGuide();
  void guideLinks_data();
  void guideLinks();
  void helpOfTheSelectDictionaryDialog();
  void guideShowsTheUserSections_data();
  void guideShowsTheUserSections();
  void guideMissing();

  void deleteEnabling_data();
  void deleteEnabling();
  void deleteCurrentWord_data();
  void deleteCurrentWord();
  void savingDisablesTheWindow();
  void editorSaveSelectsTheStoredEntry();

  void closeStoresWhatTheNextStartRestores_data();
  void closeStoresWhatTheNextStartRestores();
  void saveQuestionAtClose_data();
  void saveQuestionAtClose();
  void startWithoutRectangle_data();
  void startWithoutRectangle();
  void startWithAMissingDictionary();
  void minimizeFromTheKeyboard();
  void storedRectangleFitsTheScreen_data();
  void storedRectangleFitsTheScreen();

 private:
  // Declared before `shared_`, which is built on this folder: members are destroyed in reverse
  // order, so the window goes before the folder it uses.
  std::unique_ptr<DataFolder> data_;
  std::unique_ptr<Lexara> shared_;
  // Filled by OpenUrl and emptied by guideLinks before each link, so that a row sees only its own
  // URLs.
  QList<QUrl> opened_;
};

// A failed check here keeps the test slots from running, so they may use `shared_` without testing
// it for null.
void FrameTest::initTestCase() {
  data_ = std::make_unique<DataFolder>();
  QVERIFY(data_->ok());
  shared_ = std::make_unique<Lexara>(*data_);
  QVERIFY(shared_->Start());
}

void FrameTest::cleanupTestCase() {
  // cleanupTestCase also runs after a failed initTestCase, which may have stopped before the
  // window was made.
  if (!shared_) return;
  shared_->asked.clear();
  shared_->CloseConfirmed();
  // The exact list also shows that no save question came, so a slot that modifies the word base of
  // the shared window makes this check fail. `asked` is emptied first because earlier slots may
  // have left questions in it.
  QCOMPARE(shared_->asked, QStringList{kClose});
  shared_.reset();
}

// --- the shared window ---------------------------------------------------------------

void FrameTest::startShowsAFullPage() {
  Lexara& lx = *shared_;
  QStringList headwords;
  // The expected page comes from the entry file itself, in file order, so it follows the demo
  // dictionary when entries are added.
  for (const QString& line : data_->EntryLines()) headwords << HeadwordOfLine(line);
  // The list shows the headword as its entry writes it.
  QVERIFY(headwords.contains(QStringLiteral("icecream")));
  headwords.replaceInStrings(QStringLiteral("icecream"), QStringLiteral("ice-cream"));
  const int line = lx.MainEdit()->fontMetrics().height();
  // Whole lines only: with 18 pixel lines a viewport of 200 pixels holds 200 / 18 = 11. The check
  // below wants fewer lines than there are headwords, since otherwise the end of the dictionary
  // and not the height would limit the page.
  const int lines = lx.List()->viewport()->height() / line;
  QVERIFY2(lines >= 3 && lines < headwords.size(), qPrintable(QString::number(lines)));
  QCOMPARE(lx.ListLines(), headwords.mid(0, lines));
  QCOMPARE(lx.SelectedLine(), -1);
  QCOMPARE(lx.MainEdit()->text(), QString());

  // A taller window holds a longer page.
  const QRect geometry = lx.Frame()->geometry();
  lx.Frame()->resize(geometry.width(), geometry.height() + 5 * line);
  QTRY_COMPARE(lx.Frame()->height(), geometry.height() + 5 * line);
  // Measured again instead of adding five: the list need not receive all of the window's extra
  // height. The wait above is needed because a window system may apply a resize later.
  const int more = lx.List()->viewport()->height() / line;
  QVERIFY(more > lines);
  QCOMPARE(lx.ListLines(), headwords.mid(0, more));
  lx.Frame()->setGeometry(geometry);
  QTRY_COMPARE(lx.Frame()->geometry(), geometry);
}

void FrameTest::statusPane_data() {
  QTest::addColumn<QString>("info");
  QTest::addColumn<QString>("text");
  // The text is a space, the name and a colon, two spaces, the information and a closing space.
  // With no information the two inner spaces and the closing one meet, which gives the three
  // spaces of the second row.
  QTest::newRow("the demo's information") << "English-Russian demo dictionary"
                                          << " Demo:  English-Russian demo dictionary ";
  QTest::newRow("no information text") << ""
                                       << " Demo:   ";
}

void FrameTest::statusPane() {
  QFETCH(QString, info);
  QFETCH(QString, text);
  Lexara& lx = *shared_;
  // The pane is found by its object name, which is its numeric id written in decimal.
  auto* pane = lx.Frame()->findChild<QLabel*>(QString::number(ids::kDictPane));
  QVERIFY(pane);
  const std::u16string kept = lx.app().Config().CurrentDict().m_strInfo;
  lx.app().Config().CurrentDict().m_strInfo = info.toStdU16String();
  lx.app().UpdateStatusPane();
  // Put back before the first check: a failing QCOMPARE returns from the slot at once, and the
  // later slots would then run with the changed information. The pane keeps the row's text until
  // the next update.
  lx.app().Config().CurrentDict().m_strInfo = kept;

  QCOMPARE(pane->text(), text);
  QTRY_COMPARE(pane->width(), pane->fontMetrics().horizontalAdvance(text));
  QVERIFY(pane->isVisible());
  QVERIFY(lx.Frame()->statusBar()->isAncestorOf(pane));
  // Shows the restored information again, as the pane still holds the row's text.
  lx.app().UpdateStatusPane();
}

void FrameTest::historyLayout() {
  Lexara& lx = *shared_;
  COutput* out = lx.Frame()->OutputPane();
  QComboBox* box = lx.History();
  CLexaraViewWeb* view = lx.View();
  QAction* history = lx.Action(ids::kViewHistory);
  QCOMPARE(lx.app().Config().m_bHideHistory, 0);
  QVERIFY(Read(lx, QStringLiteral("cat")));
  QVERIFY(Read(lx, QStringLiteral("dog")));
  // The newest word comes first: "cat" is read before "dog", and the list begins with "dog".
  const QStringList items = lx.HistoryItems();
  QCOMPARE(items.mid(0, 2), (QStringList{"dog", "cat"}));

  // The checks inside this lambda return only from the lambda when they fail. Each call is
  // therefore followed by a test of currentTestFailed, without which the slot would go on after a
  // wrong layout.
  const auto expect_shown = [&] {
    const int w = out->width(), h = out->height(), hh = box->height();
    QVERIFY(hh > 0);
    // The box keeps 4 pixels at the sides and 8 below, and 4 pixels lie between it and the view.
    // In a pane 400 high with a box of 24, the box starts at 400 - 24 - 8 = 368 and ends at 392;
    // the view starts at 4 and is 400 - 24 - 16 = 360 high, so it ends at 364.
    QCOMPARE(box->geometry(), QRect(4, h - hh - 8, w - 8, hh));
    QCOMPARE(view->geometry(), QRect(4, 4, w - 8, h - hh - 16));
    QVERIFY(box->isVisible());
  };
  const auto expect_hidden = [&] {
    const int w = out->width(), h = out->height();
    // Without the box the view fills the pane up to a margin of 4 on all sides. The box is moved
    // out of the pane, not only hidden. It may be wider than 110 pixels and still lie outside,
    // because an intersection needs an overlap in height as well; that is why the rectangles are
    // compared too.
    QCOMPARE(view->geometry(), QRect(4, 4, w - 8, h - 8));
    QCOMPARE(box->pos(), QPoint(-110, -110));
    QVERIFY(!out->rect().intersects(box->geometry()));
  };

  expect_shown();
  if (QTest::currentTestFailed()) return;
  // Brings the actions' checked and enabled states up to date at once, so that they can be read
  // here without waiting for the window to do it.
  lx.Frame()->UpdateCommandUI();
  QVERIFY(history->isChecked());

  history->trigger();
  // The setting is the inverse of the menu item: m_bHideHistory is 1 while the item is unchecked.
  QCOMPARE(lx.app().Config().m_bHideHistory, 1);
  expect_hidden();
  if (QTest::currentTestFailed()) return;
  lx.Frame()->UpdateCommandUI();
  QVERIFY(!history->isChecked());
  // A resize lays the pane out the same way.
  const QRect geometry = lx.Frame()->geometry();
  const QSize larger = geometry.size() + QSize(60, 40);
  lx.Frame()->resize(larger);
  QTRY_COMPARE(lx.Frame()->size(), larger);
  expect_hidden();
  if (QTest::currentTestFailed()) return;

  history->trigger();
  QCOMPARE(lx.app().Config().m_bHideHistory, 0);
  expect_shown();
  if (QTest::currentTestFailed()) return;
  // Hiding and showing the box keeps its words and their order.
  QCOMPARE(lx.HistoryItems(), items);
  lx.Frame()->UpdateCommandUI();
  QVERIFY(history->isChecked());
  lx.Frame()->setGeometry(geometry);
  QTRY_COMPARE(lx.Frame()->geometry(), geometry);
}

void FrameTest::clearHistoryEnabling_data() {
  QTest::addColumn<bool>("items");
  QTest::addColumn<bool>("hidden");
  QTest::addColumn<bool>("enabled");
  QTest::newRow("empty history") << false << false << false;
  QTest::newRow("items, shown") << true << false << true;
  // Having words is not enough: the command is off while the box is hidden.
  QTest::newRow("items, hidden") << true << true << false;
}

void FrameTest::clearHistoryEnabling() {
  QFETCH(bool, items);
  QFETCH(bool, hidden);
  QFETCH(bool, enabled);
  Lexara& lx = *shared_;
  QAction* clear = lx.Action(ids::kClearHistory);
  QAction* history = lx.Action(ids::kViewHistory);
  lx.Frame()->UpdateCommandUI();
  // Removes what earlier slots read, such as the "cat" and "dog" of historyLayout, so that each
  // row starts from an empty history.
  if (clear->isEnabled()) clear->trigger();
  QCOMPARE(lx.History()->count(), 0);
  if (items) QVERIFY(Read(lx, QStringLiteral("bat")));
  if (hidden) history->trigger();

  lx.Frame()->UpdateCommandUI();
  QCOMPARE(clear->isEnabled(), enabled);
  QCOMPARE(history->isChecked(), !hidden);
  // Triggered in every row, because a disabled action must ignore it. The history ends empty when
  // the command was enabled or there was nothing in it; in the hidden row "bat" stays, so the
  // count is 1.
  clear->trigger();
  QCOMPARE(lx.History()->count(), enabled || !items ? 0 : 1);

  // Triggers the toggle a second time, so the next row and the later slots find the box shown
  // again.
  if (hidden) history->trigger();
  QCOMPARE(lx.app().Config().m_bHideHistory, 0);
}

void FrameTest::closeAnsweredNo_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("File, Exit") << "exit";
  QTest::newRow("the X item") << "x";
  QTest::newRow("the window closed") << "close";
}

void FrameTest::closeAnsweredNo() {
  QFETCH(QString, how);
  Lexara& lx = *shared_;
  const QByteArray cfg = data_->Read(kCfg);
  // Moved, so that a written configuration would differ.
  const QRect geometry = lx.Frame()->geometry();
  lx.Frame()->move(geometry.topLeft() + QPoint(13, 7));
  QTRY_COMPARE(lx.Frame()->pos(), geometry.topLeft() + QPoint(13, 7));
  lx.asked.clear();
  lx.answer = nullptr;  // No

  if (how == u"exit") {
    lx.Action(ids::kAppExit)->trigger();
  } else if (how == u"x") {
    // The item is clicked through the widget its toolbar made for it, not triggered, so the row
    // also covers that the item can be reached with the mouse.
    auto* corner = lx.Frame()->findChild<QToolBar*>(QStringLiteral("corner"));
    QVERIFY(corner);
    auto* x = corner->findChild<QAction*>(QStringLiteral("close"));
    QVERIFY(x);
    QTest::mouseClick(corner->widgetForAction(x), Qt::LeftButton);
  } else {
    QVERIFY(!lx.Frame()->close());
  }

  QCOMPARE(lx.asked, QStringList{kClose});
  QVERIFY(lx.Frame()->isVisible());
  QCOMPARE(data_->Read(kCfg), cfg);
  // A lookup and a shown entry prove that the refused close left a working window and not merely a
  // visible one.
  QVERIFY(LookUp(lx, QStringLiteral("dog")));
  QTRY_COMPARE(ReadBody(lx.View()).text, QStringLiteral("dog n. собака"));
  lx.Frame()->setGeometry(geometry);
  QTRY_COMPARE(lx.Frame()->geometry(), geometry);
  lx.asked.clear();
}

void FrameTest::secondInstanceRefused() {
  Lexara& first = *shared_;
  const QByteArray cfg = data_->Read(kCfg);
  // Tried twice because the refused instance is destroyed in between: the second round shows that
  // its end did not give up the running window's hold on the data folder.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Lexara second(*data_);
    QVERIFY(!second.app().InitInstance());
    QCOMPARE(second.told, QStringList{QString::fromUtf8(text::kAlreadyRunning)});
    QVERIFY(second.asked.isEmpty());
    QVERIFY(!second.Frame());
  }
  QCOMPARE(data_->Read(kCfg), cfg);
  QVERIFY(first.Frame()->isVisible());
  QVERIFY(LookUp(first, QStringLiteral("window")));
  QTRY_COMPARE(ReadBody(first.View()).text, QStringLiteral("window n. окно"));
  // `told` is not emptied anywhere in these slots, so this also covers the earlier ones: the
  // shared window has shown no message since it was made.
  QVERIFY(first.told.isEmpty());
}

// --- Delete Current Word ------------------------------------------------------------------

void FrameTest::deleteEnabling_data() {
  // With two entries the command stays off even though a line is selected; with three it is on.
  QTest::addColumn<QStringList>("entries");
  QTest::addColumn<bool>("enabled");  // with a line selected
  QTest::newRow("two entries") << QStringList{"a@<b>a</b> first", "z@<b>z</b> last"} << false;
  QTest::newRow("three entries") << QStringList{"a@<b>a</b> first", "m@<b>m</b> middle",
                                                "z@<b>z</b> last"}
                                 << true;
}

void FrameTest::deleteEnabling() {
  QFETCH(QStringList, entries);
  QFETCH(bool, enabled);
  DataFolder data;
  QVERIFY(data.ok());
  data.SetEntries(entries);
  Lexara lx(data);
  QVERIFY(lx.Start());
  QAction* del = lx.Action(ids::kDeleteCurrentWord);
  QToolButton* button = ToolButton(lx, ids::kDeleteCurrentWord);
  QCOMPARE(lx.ListLines().size(), entries.size());

  // Nothing selected after the start.
  QCOMPARE(lx.SelectedLine(), -1);
  lx.Frame()->UpdateCommandUI();
  QVERIFY(!del->isEnabled());
  QVERIFY(!button->isEnabled());

  CLXList* list = lx.List();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(1)).center());
  QCOMPARE(lx.SelectedLine(), 1);
  lx.Frame()->UpdateCommandUI();
  QCOMPARE(del->isEnabled(), enabled);
  QCOMPARE(button->isEnabled(), enabled);
  // Clicked in both rows: a disabled button must lead to no question. With three entries the
  // question comes and, as no answer is set, gets No, so the entries are still there for the next
  // step.
  QTest::mouseClick(button, Qt::LeftButton);
  QCOMPARE(lx.asked, enabled ? QStringList{kDelete} : QStringList{});
  lx.asked.clear();

  // A miss leaves nothing selected.
  lx.MainEdit()->setText(QStringLiteral("b"));
  QCOMPARE(lx.SelectedLine(), -1);
  lx.Frame()->UpdateCommandUI();
  QVERIFY(!del->isEnabled());
}

void FrameTest::deleteCurrentWord_data() {
  QTest::addColumn<QString>("word");
  QTest::addColumn<bool>("yes");
  QTest::addColumn<QString>("current");  // afterwards
  // After a deletion the following entry becomes current ("cat" gives way to "class"). The last
  // entry has none after it, so there the one before it takes over.
  QTest::newRow("cat, Yes") << "cat" << true << "class";
  QTest::newRow("z, the last entry, Yes: the new last entry is current") << "z" << true << "yellow";
  QTest::newRow("cat, No: nothing changes") << "cat" << false << "cat";
}

void FrameTest::deleteCurrentWord() {
  QFETCH(QString, word);
  QFETCH(bool, yes);
  QFETCH(QString, current);
  DataFolder data;
  QVERIFY(data.ok());
  const QStringList lines = data.EntryLines();
  // The size of the demo dictionary. The counts 38 and 37 here and in savingDisablesTheWindow rest
  // on it and must change together with the demo entries.
  QCOMPARE(lines.size(), 38);
  // Declared before the window, whose answer callback holds a reference to it: the window is
  // destroyed first, so the reference stays valid as long as the callback can run.
  QMessageBox::StandardButtons offered;
  Lexara lx(data);
  QVERIFY(lx.Start());
  lx.answer = [&](const QString&, QMessageBox::StandardButtons buttons) {
    offered = buttons;
    return yes ? QMessageBox::Yes : QMessageBox::No;
  };
  QAction* save = lx.Action(ids::kFileSave);
  QVERIFY(LookUp(lx, word));
  const QStringList page = lx.ListLines();
  lx.Frame()->UpdateCommandUI();
  // Taken before the deletion, so that Save being enabled afterwards is due to the deletion alone.
  QVERIFY(!save->isEnabled());

  QTest::mouseClick(ToolButton(lx, ids::kDeleteCurrentWord), Qt::LeftButton);

  QCOMPARE(lx.asked, QStringList{kDelete});
  QCOMPARE(offered, QMessageBox::Yes | QMessageBox::No);
  QCOMPARE(lx.CurrentHeadword(), current);
  lx.Frame()->UpdateCommandUI();
  // After No every trace must be as before: the count, the page noted above, the selection, the
  // disabled Save and the entry file.
  if (!yes) {
    QCOMPARE(lx.ws().GetWordCount(), uint64_t{38});
    QCOMPARE(lx.ListLines(), page);
    QCOMPARE(lx.SelectedText(), word);
    QVERIFY(!save->isEnabled());
    QCOMPARE(data.EntryLines(), lines);
    return;
  }
  QCOMPARE(lx.ws().GetWordCount(), uint64_t{37});
  QVERIFY(!lx.app().WordExists(word.toStdU16String()));
  QVERIFY(!lx.ListLines().contains(word));
  QVERIFY(lx.ListLines().contains(current));
  QVERIFY(save->isEnabled());
  // The panes follow: the entry now current is selected, in box 1000 and
  // shown, and the word commands work on it.
  QCOMPARE(lx.SelectedText(), current);
  QCOMPARE(lx.MainEdit()->text(), current);
  QTRY_VERIFY(ReadBody(lx.View()).text.startsWith(current + u' '));
  QVERIFY(lx.Action(ids::kEditCurrentWord)->isEnabled());
  QVERIFY(lx.Action(ids::kDeleteCurrentWord)->isEnabled());

  // Saved: the entry file loses the line, and Save is disabled again.
  QTest::mouseClick(ToolButton(lx, ids::kFileSave), Qt::LeftButton);
  lx.Frame()->UpdateCommandUI();
  QVERIFY(!save->isEnabled());
  // Only the deleted word's line may be missing; the other lines keep their text and order.
  QStringList expected = lines;
  expected.removeIf([&](const QString& l) { return HeadwordOfLine(l) == word; });
  QCOMPARE(data.EntryLines(), expected);
  lx.asked.clear();
}

void FrameTest::savingDisablesTheWindow() {
  // The window is the program's only one, as outside the tests.
  shared_->Frame()->hide();
  // The guard shows the shared window again on every way out, including the early return of a
  // failed check, so the later slots do not find it hidden.
  const auto show_shared = qScopeGuard([this] { shared_->Frame()->show(); });
  DataFolder data;
  QVERIFY(data.ok());
  Lexara lx(data);
  QVERIFY(lx.Start());
  lx.Frame()->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(lx.Frame()));
  Answer(lx, kDelete, QMessageBox::Yes);
  QVERIFY(LookUp(lx, QStringLiteral("cat")));
  // Waits for the window to enable the button by itself, without a call to UpdateCommandUI. A
  // click on a button that is still disabled would be lost, and the count below would stay at 38.
  QTRY_VERIFY(ToolButton(lx, ids::kDeleteCurrentWord)->isEnabled());
  QTest::mouseClick(ToolButton(lx, ids::kDeleteCurrentWord), Qt::LeftButton);
  QCOMPARE(lx.ws().GetWordCount(), uint64_t{37});
  QTRY_VERIFY(ToolButton(lx, ids::kFileSave)->isEnabled());

  // Placed between the word base and the real dialog for the saving only; the calls still reach
  // the dialog, so the window behaves as it would without the watcher.
  WatchedProgress watch(lx.app().progress(), lx.Frame());
  lx.ws().SetProgress(&watch);
  QTest::mouseClick(ToolButton(lx, ids::kFileSave), Qt::LeftButton);
  // Put back before the checks: a failed one returns at once and destroys `watch`, and the word
  // base would then keep a pointer to a dead object.
  lx.ws().SetProgress(lx.app().progress());

  QVERIFY(watch.ended);
  // Needed beside the next check, as an empty list contains no `true` either and a save without
  // steps would pass unnoticed.
  QVERIFY(!watch.enabled_at_steps.isEmpty());
  QVERIFY(!watch.enabled_at_steps.contains(true));
  QVERIFY(watch.enabled_after_end);
  QVERIFY(lx.Frame()->isEnabled());
}

// Edit Current Word, the headword changed and saved: the stored entry is
// the current one, selected, in box 1000 and shown.
void FrameTest::editorSaveSelectsTheStoredEntry() {
  DataFolder data;
  QVERIFY(data.ok());
  Lexara lx(data);
  QVERIFY(lx.Start());
  QVERIFY(LookUp(lx, QStringLiteral("cat")));
  lx.Frame()->UpdateCommandUI();
  QVERIFY(lx.Action(ids::kEditCurrentWord)->isEnabled());
  auto reached = std::make_shared<bool>(false);
  // Must be set up before the command is triggered: the dialog is modal, so trigger() returns only
  // when it has closed. `reached` tells afterwards whether the dialog came up at all.
  OnModal<CDialogAddEditWord>(
      [](CDialogAddEditWord* dlg) {
        // The editor becomes ready some time after the dialog opens. When that takes longer than
        // 15 seconds the dialog is rejected, so trigger() returns and the checks below fail
        // instead of the test hanging.
        if (!QTest::qWaitFor([dlg] { return dlg->Editor()->IsReady(); }, 15000)) {
          dlg->done(QDialog::Rejected);
          return;
        }
        // Only the headword is changed. The body still belongs to "cat", which is why the view is
        // expected to contain "кошка" under the new headword.
        dlg->HeadwordBox()->setText(QStringLiteral("gnu"));
        dlg->OnSave();
      },
      reached);
  lx.Action(ids::kEditCurrentWord)->trigger();
  QVERIFY(*reached);
  QVERIFY(lx.ws().m_bModified);
  QCOMPARE(lx.CurrentHeadword(), QStringLiteral("gnu"));
  QCOMPARE(lx.SelectedText(), QStringLiteral("gnu"));
  QCOMPARE(lx.MainEdit()->text(), QStringLiteral("gnu"));
  QTRY_VERIFY(ReadBody(lx.View()).text.contains(QStringLiteral("кошка")));
  lx.Frame()->UpdateCommandUI();
  QVERIFY(lx.Action(ids::kEditCurrentWord)->isEnabled());
  QVERIFY(lx.Action(ids::kDeleteCurrentWord)->isEnabled());
  lx.answer = [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::No; };
}

// --- the user guide -------------------------------------------------------------------------

// Help Topics without a help file: the README in the program's own window
// (in a build tree the source tree's).
void FrameTest::helpTopicsShowsTheGuide() {
  Lexara& lx = *shared_;
  // A precondition: with a help file in the data folder this would not be the case under test.
  QVERIFY(!QFile::exists(data_->File(QString::fromUtf8(text::kHelpFile))));
  lx.Action(ids::kHelpTopics)->trigger();
  CHelpWindow* help = lx.app().HelpWindow();
  QVERIFY(help);
  QTRY_VERIFY(help->isVisible());
  QCOMPARE(QFileInfo(help->GuidePath()).fileName(), QStringLiteral("README.md"));
  const QString text = help->Browser()->toPlainText();
  QVERIFY(text.startsWith(QStringLiteral("Using Lexara")));
  QVERIFY(!text.contains(QStringLiteral("## ")));  // rendered, not the Markdown source
  // The users' sections, not how to build or package the program.
  QVERIFY(text.contains(QStringLiteral("lexara-cli")));
  for (const char* developers : {"Set-up", "make test", "cpack -G DEB", "src/wordbase/"})
    QVERIFY2(!text.contains(QString::fromUtf8(developers)), developers);
  QCOMPARE(help->windowTitle(), QString::fromUtf8(text::kHelpCaption));
  // Asked for again, the same window.
  help->hide();
  lx.Action(ids::kHelpTopics)->trigger();
  QCOMPARE(lx.app().HelpWindow(), help);
  QTRY_VERIFY(help->isVisible());
  help->hide();
}

void FrameTest::guideLinks_data() {
  QTest::addColumn<QString>("link");
  QTest::addColumn<bool>("opened");    // handed to the desktop
  QTest::addColumn<QString>("moved");  // the heading it moves to; empty: stays
  // The rows fall into three groups: web and mail links go to the desktop, a fragment of the guide
  // moves the text cursor, and everything else, local files and scripts included, does nothing.
  QTest::newRow("a web page") << "https://example.invalid/page" << true << "";
  QTest::newRow("mail") << "mailto:someone@example.invalid" << true << "";
  // The fragment is the heading in lower case with a hyphen for the space: "#using-lexara" leads
  // to "Using Lexara".
  QTest::newRow("a heading of the guide") << "#using-lexara" << false << "Using Lexara";
  // The guide's own file name before the '#' still means this document; the same fragment behind
  // another file's name, as in a later row, does not.
  QTest::newRow("a heading, with the guide's own name") << "README.md#files" << false << "Files";
  QTest::newRow("no such heading") << "#nowhere" << false << "";
  QTest::newRow("another file of the tree") << "doc/architecture.md" << false << "";
  QTest::newRow("another file with a fragment") << "doc/architecture.md#files" << false << "";
  QTest::newRow("a local file") << "file:///etc/hostname" << false << "";
  QTest::newRow("a script") << "javascript:alert(1)" << false << "";
}

// A link may move within the guide; the window never shows anything else.
void FrameTest::guideLinks() {
  QFETCH(QString, link);
  QFETCH(bool, opened);
  QFETCH(QString, moved);
  Lexara& lx = *shared_;
  lx.app().OnHelpTopics();
  CHelpWindow* help = lx.app().HelpWindow();
  QVERIFY(help);
  QTextBrowser* browser = help->Browser();
  // Source and text are noted before the click, so that loading another document is caught even
  // when the link leads to no heading.
  const QUrl source = browser->source();
  const QString text = browser->toPlainText();
  // All four schemes are routed to OpenUrl, also the two that must not get out: a link handed over
  // by mistake is then recorded in `opened_` instead of being opened on the machine that runs the
  // tests. The handler is called by its name, which is why OpenUrl is invokable.
  opened_.clear();
  for (const char* scheme : {"https", "mailto", "file", "javascript"})
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "OpenUrl");
  const auto unset = qScopeGuard([] {
    for (const char* scheme : {"https", "mailto", "file", "javascript"})
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  });
  browser->setTextCursor(QTextCursor(browser->document()));  // at the top

  // The browser's signal is emitted directly, so a row can use a link that does not occur in the
  // guide.
  emit browser->anchorClicked(QUrl(link));
  QApplication::processEvents();

  QCOMPARE(browser->source(), source);
  QCOMPARE(browser->toPlainText(), text);
  QCOMPARE(opened_, opened ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
  // The cursor was set to position 0 above, so 0 means that the link moved nothing; otherwise the
  // text of the cursor's block must be the heading itself.
  if (moved.isEmpty())
    QCOMPARE(browser->textCursor().position(), 0);
  else
    QCOMPARE(browser->textCursor().block().text(), moved);
  help->hide();
}

// The dialog's Help opens the same guide, in a window the dialog does not
// block; it stays when the dialog closes.
void FrameTest::helpOfTheSelectDictionaryDialog() {
  Lexara& lx = *shared_;
  if (lx.app().HelpWindow()) lx.app().HelpWindow()->hide();
  auto reached = std::make_shared<bool>(false);
  // Recorded in the handler and checked after the command has returned. A QVERIFY inside the
  // handler would leave only the handler, before reject(), and the modal dialog would stay open.
  bool shown = false, owned_by_dialog = false;
  OnModal<CSelectDictionary>(
      [&](CSelectDictionary* dlg) {
        dlg->findChild<QPushButton*>(QString::number(ids::kHelpButton))->click();
        CHelpWindow* help = lx.app().HelpWindow();
        shown = help && help->isVisible() &&
                help->Browser()->toPlainText().contains(QStringLiteral("Using Lexara"));
        // As a child of the dialog the guide stays usable, since a modal dialog blocks the other
        // windows but not its own children.
        owned_by_dialog = help && help->parentWidget() == dlg;
        dlg->reject();
      },
      reached);
  lx.Action(ids::kFileOpen)->trigger();
  QVERIFY(*reached);
  QVERIFY(shown);
  QVERIFY(owned_by_dialog);
  CHelpWindow* help = lx.app().HelpWindow();
  QVERIFY(help);
  QVERIFY(help->isVisible());
  // The guide belongs to the main window again. Had it kept the dialog as its parent, it would
  // have been destroyed along with it.
  QCOMPARE(help->parentWidget(), lx.Frame());
  help->hide();
}

void FrameTest::guideShowsTheUserSections_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("guide");
  QTest::addColumn<QString>("shown");
  // The guide begins at "Using Lexara" and ends before "Layout": the title, the build section and
  // the source layout go, while "Files" between them stays.
  QTest::newRow("build sections before, the source layout after")
      << "README.md"
      << "# Lexara\n\nA dictionary.\n\n## Set-up\n\nmake run\n\n## Using Lexara\n\n"
         "Type a word.\n\n## Files\n\nNAME.DIC\n\n## Layout\n\nsrc/\n"
      << "Using Lexara\nType a word.\nFiles\nNAME.DIC";
  // The level decides, not the name alone: the third-level "Layout" is kept as part of its
  // section, and the second-level one ends the guide.
  QTest::newRow("a smaller heading of that name stays")
      << "README.md"
      << "## Using Lexara\n\n### Layout\n\nthe panes\n\n## Layout\n\nsrc/\n"
      << "Using Lexara\nLayout\nthe panes";
  // The same cut in HTML, where the title and its paragraph before the heading are dropped.
  QTest::newRow("HTML") << "README.html"
                        << "<h1>Lexara</h1><p>cmake</p><h2>Using Lexara</h2><p>Type.</p>"
                        << "Using Lexara\nType.";
  QTest::newRow("a guide without the heading is shown whole") << "guide.md"
                                                              << "# Guide\n\nType a word.\n"
                                                              << "Guide\nType a word.";
}

void FrameTest::guideShowsTheUserSections() {
  QFETCH(QString, name);
  QFETCH(QString, guide);
  QFETCH(QString, shown);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QFile f(dir.filePath(name));
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(guide.toUtf8());
  // Closed before the window reads it, so that no part of the text is still in the QFile's buffer.
  f.close();
  CHelpWindow help;
  QVERIFY(help.ShowGuide(f.fileName()));
  QCOMPARE(help.Browser()->toPlainText(), shown);
  // The first line is still a heading.
  QVERIFY(help.Browser()->document()->begin().blockFormat().headingLevel() > 0);
}

// An empty path and a path without a file both make ShowGuide return false and leave the
// missing-guide text in the browser, not an empty window.
void FrameTest::guideMissing() {
  CHelpWindow help;
  QVERIFY(!help.ShowGuide(QString()));
  QVERIFY(help.Browser()->toPlainText().contains(QString::fromUtf8(text::kHelpMissing)));
  QVERIFY(!help.ShowGuide(data_->File(QStringLiteral("no-README.md"))));
  QVERIFY(help.Browser()->toPlainText().contains(QString::fromUtf8(text::kHelpMissing)));
  // The first candidate that exists wins: "none.html" is passed over, the configuration file is
  // taken, and the entry file after it no longer counts although it exists. The result is an
  // absolute path.
  QCOMPARE(CHelpWindow::FindGuide(
               {data_->File(QStringLiteral("none.html")), data_->File(kCfg), data_->File(kDic)}),
           QFileInfo(data_->File(kCfg)).absoluteFilePath());
  // An empty name and a directory are not taken as guides, and with no other candidate the result
  // is empty.
  QCOMPARE(CHelpWindow::FindGuide({QString(), data_->path()}), QString());
}

// --- closing and the next start ------------------------------------------------------------

void FrameTest::closeStoresWhatTheNextStartRestores_data() {
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<int>("left");  // the input pane's width
  QTest::addColumn<bool>("toolbar");
  QTest::addColumn<bool>("status");
  QTest::addColumn<bool>("history");
  // In every row the geometry and the pane width are given together with a different set of hidden
  // parts, so a setting stored in place of another shows up.
  QTest::newRow("moved and resized, toolbar hidden")
      << QRect(100, 80, 700, 460) << 180 << false << true << true;
  QTest::newRow("status bar and history hidden")
      << QRect(40, 30, 760, 540) << 300 << true << false << false;
  QTest::newRow("everything hidden, a narrow input pane")
      << QRect(10, 20, 660, 420) << 60 << false << false << false;
}

void FrameTest::closeStoresWhatTheNextStartRestores() {
  QFETCH(QRect, geometry);
  QFETCH(int, left);
  QFETCH(bool, toolbar);
  QFETCH(bool, status);
  QFETCH(bool, history);
  DataFolder data;
  QVERIFY(data.ok());
  {
    // In a block of its own, so that this window is gone before the next one starts: two instances
    // on one data folder refuse each other.
    Lexara lx(data);
    QVERIFY(lx.Start());
    CMainFrame* frame = lx.Frame();
    frame->setGeometry(geometry);
    QTRY_COMPARE(frame->geometry(), geometry);
    QSplitter* splitter = frame->Splitter();
    splitter->setSizes({left, geometry.width() - left});
    // Waited for before closing, because the width the splitter really has is the one that must be
    // found in the configuration.
    QTRY_COMPARE(splitter->sizes().value(0), left);
    // Through the View menu's commands.
    if (!toolbar) lx.Action(ids::kViewToolbar)->trigger();
    if (!status) lx.Action(ids::kViewStatusBar)->trigger();
    if (!history) lx.Action(ids::kViewHistory)->trigger();
    QCOMPARE(frame->MainToolBar()->isVisible(), toolbar);
    QCOMPARE(frame->statusBar()->isVisible(), status);

    lx.CloseConfirmed();
    QCOMPARE(lx.asked, QStringList{kClose});
    QVERIFY(!frame->isVisible());
    const AppConfig cfg = data.Config();
    // WindowRect holds the edges just past the window, while QRect::right() is the last column
    // inside. For the first row, x 100 and width 700 give right() = 799 and a stored 800, and y 80
    // and height 460 give a stored 540.
    QCOMPARE(cfg.m_rcWindow, (WindowRect{geometry.left(), geometry.top(), geometry.right() + 1,
                                         geometry.bottom() + 1}));
    QCOMPARE(cfg.m_nLeftPaneWidth, left);
    QCOMPARE(cfg.m_bShowToolBar, toolbar ? 1 : 0);
    QCOMPARE(cfg.m_bShowStatusBar, status ? 1 : 0);
    QCOMPARE(cfg.m_bHideHistory, history ? 0 : 1);
  }

  Lexara next(data);
  QVERIFY(next.Start());
  CMainFrame* frame = next.Frame();
  QTRY_COMPARE(frame->geometry(), geometry);
  QCOMPARE(frame->Splitter()->sizes().value(0), left);
  QCOMPARE(frame->MainToolBar()->isVisible(), toolbar);
  QCOMPARE(frame->statusBar()->isVisible(), status);
  COutput* out = frame->OutputPane();
  // A hidden history box lies outside the pane, so whether the pane contains it must agree with
  // the row.
  QCOMPARE(out->rect().contains(next.History()->geometry()), history);
  // The same arithmetic as in historyLayout: 16 pixels and the box's height go when the history is
  // shown, 8 when it is not.
  QCOMPARE(next.View()->height(),
           history ? out->height() - next.History()->height() - 16 : out->height() - 8);
  frame->UpdateCommandUI();
  QCOMPARE(next.Action(ids::kViewToolbar)->isChecked(), toolbar);
  QCOMPARE(next.Action(ids::kViewStatusBar)->isChecked(), status);
  QCOMPARE(next.Action(ids::kViewHistory)->isChecked(), history);
  // The restored window works.
  QVERIFY(LookUp(next, QStringLiteral("cat")));
  QTRY_COMPARE(ReadBody(next.View()).text, QStringLiteral("cat n. кошка, кот"));
}

void FrameTest::saveQuestionAtClose_data() {
  QTest::addColumn<bool>("add");  // else delete
  QTest::addColumn<bool>("yes");
  QTest::newRow("an added entry, Yes: saved") << true << true;
  QTest::newRow("an added entry, No: the appended line goes") << true << false;
  QTest::newRow("a deleted entry, Yes: saved") << false << true;
  QTest::newRow("a deleted entry, No: the entry file stays") << false << false;
}

void FrameTest::saveQuestionAtClose() {
  QFETCH(bool, add);
  QFETCH(bool, yes);
  DataFolder data;
  QVERIFY(data.ok());
  // The raw bytes, not the parsed lines: after No the file must be exactly what it was.
  const QByteArray dic = data.Read(kDic);
  const QStringList lines = data.EntryLines();
  const QString gnu = QStringLiteral("gnu@<b>gnu</b> <i>n.</i> антилопа гну");

  // These three are filled or read around the answer callback, which refers to them, so they are
  // declared before the window that keeps it.
  QRect moved;
  WindowRect stored_at_question;
  QMessageBox::StandardButtons save_buttons;
  Lexara lx(data);
  QVERIFY(lx.Start());
  lx.answer = [&](const QString& text, QMessageBox::StandardButtons buttons) {
    if (text == kClose) return QMessageBox::Yes;
    if (text == kDelete) return QMessageBox::Yes;
    if (text == kSave) {
      save_buttons = buttons;
      // The configuration file is read while the save question is still open. This is how the
      // order is checked; after the close the file would look the same either way.
      stored_at_question = data.Config().m_rcWindow;
      return yes ? QMessageBox::Yes : QMessageBox::No;
    }
    return QMessageBox::No;
  };
  if (add) {
    // What the Add New Word dialog stores, and the command's refresh.
    uint64_t index = 0;
    // Everything after the first '@', that is the body without the headword, which is passed on
    // its own.
    const std::u16string entry = gnu.section(u'@', 1).toStdU16String();
    QCOMPARE(lx.ws().StoreEntry(false, u"gnu", entry, &index), CWordString::StoreResult::kStored);
    lx.ws().m_nCurrent = index;
    QVERIFY(lx.app().RefreshDictionary());
    lx.app().RelayoutInput();
    // An added entry reaches the file at once, before any save. The answer No therefore has to
    // take the line away again, which the byte comparison below proves.
    QVERIFY(data.Read(kDic).size() > dic.size());  // appended
  } else {
    QVERIFY(LookUp(lx, QStringLiteral("cat")));
    QTRY_VERIFY(ToolButton(lx, ids::kDeleteCurrentWord)->isEnabled());
    QTest::mouseClick(ToolButton(lx, ids::kDeleteCurrentWord), Qt::LeftButton);
  }
  lx.Frame()->UpdateCommandUI();
  QVERIFY(lx.Action(ids::kFileSave)->isEnabled());
  // Shifted from the place the window has had since the start, so that the rectangle read at the
  // question can be told from an older one.
  moved = lx.Frame()->geometry().translated(20, 10);
  lx.Frame()->setGeometry(moved);
  QTRY_COMPARE(lx.Frame()->geometry(), moved);

  lx.Frame()->close();

  // Deleting asks its own question before the window is closed, so that case has one more at the
  // front.
  const QStringList questions =
      add ? QStringList{kClose, kSave} : QStringList{kDelete, kClose, kSave};
  QCOMPARE(lx.asked, questions);
  QCOMPARE(save_buttons, QMessageBox::Yes | QMessageBox::No);
  // The configuration is written before the save question.
  QCOMPARE(stored_at_question,
           (WindowRect{moved.left(), moved.top(), moved.right() + 1, moved.bottom() + 1}));
  if (!yes) {
    QCOMPARE(data.Read(kDic), dic);
    return;
  }
  QStringList expected = lines;
  if (add) {
    // The place of the new line is before the first headword that sorts after "gnu" in QString's
    // plain comparison. If there were none, find_if would give the end and the line would be
    // appended.
    const auto after = std::find_if(expected.begin(), expected.end(), [&](const QString& l) {
      return HeadwordOfLine(l) > QStringLiteral("gnu");
    });
    expected.insert(after, gnu);
  } else {
    expected.removeIf([](const QString& l) { return HeadwordOfLine(l) == u"cat"; });
  }
  QCOMPARE(data.EntryLines(), expected);  // compact: every entry once, in order
}

void FrameTest::startWithoutRectangle_data() {
  QTest::addColumn<bool>("no_config");
  QTest::addColumn<WindowRect>("rect");
  QTest::addColumn<bool>("first");  // the first start: no rectangle was ever stored
  // Only the rectangle of four zeros counts as a first start. The next two rows are just as
  // unusable as rectangles, with no width or with the edges swapped, but they keep the stored bars
  // and pane width.
  QTest::newRow("an empty rectangle: the first start") << false << WindowRect{0, 0, 0, 0} << true;
  QTest::newRow("no width, placed") << false << WindowRect{300, 200, 300, 500} << false;
  QTest::newRow("right of left and above top") << false << WindowRect{500, 400, 100, 100} << false;
  QTest::newRow("no configuration file: the default records, the first start")
      << true << WindowRect{} << true;
}

void FrameTest::startWithoutRectangle() {
  QFETCH(bool, no_config);
  QFETCH(WindowRect, rect);
  QFETCH(bool, first);
  DataFolder data;
  QVERIFY(data.ok());
  // The bars and the left pane as a first start must not take them.
  if (no_config)
    QVERIFY(QFile::remove(data.File(kCfg)));
  else
    data.EditConfig([&](AppConfig& cfg) {
      cfg.m_rcWindow = rect;
      // Chosen to differ from what a first start shows: 50 is far from a third of 640 and both
      // bars are off, so the checks below can tell stored values from defaults.
      cfg.m_nLeftPaneWidth = 50;
      cfg.m_bShowToolBar = 0;
      cfg.m_bShowStatusBar = 0;
    });

  Lexara lx(data);
  QVERIFY(lx.Start());
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Whichever way the rectangle is unusable, the window gets this size and the middle of the
  // available area.
  QTRY_COMPARE(lx.Frame()->size(), QSize(640, 400));
  QCOMPARE(lx.Frame()->geometry().center(), screen.center());
  QVERIFY(lx.Frame()->isVisible());
  // The first start shows both bars and a third of the window for the
  // input pane, whatever else is stored; a later one what was stored.
  QCOMPARE(lx.Frame()->MainToolBar()->isVisible(), first);
  QCOMPARE(lx.Frame()->statusBar()->isVisible(), first);
  const int left = lx.Frame()->Splitter()->sizes().value(0);
  // 640 / 3 is 213 in whole numbers, so a first start passes with 205 to 221 pixels; a later start
  // must give the stored 50 exactly.
  if (first)
    QVERIFY2(qAbs(left - 640 / 3) <= 8, qPrintable(QString::number(left)));
  else
    QCOMPARE(left, 50);
}

// A current dictionary without files cannot be opened; every layout tries
// again. None of those tries may show the progress dialog (which lets events
// through) while the window is in the middle of showing its panes.
void FrameTest::startWithAMissingDictionary() {
  DataFolder data;
  QVERIFY(data.ok());
  data.EditConfig([](AppConfig& cfg) { cfg.m_arrDicts[0].m_strName = u"Missing"; });
  Lexara lx(data);
  // Installed on the application, so it sees the events of all its objects. A show of the progress
  // dialog is bad while the frame is already visible and its input pane is not, which is the time
  // in which the window is still showing its children. It returns false so that no event is held
  // back.
  struct Shows : QObject {
    Lexara* lx;
    QStringList bad;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show && qobject_cast<CProgressDlg*>(o) && lx->Frame() &&
          lx->Frame()->isVisible() && lx->Frame()->InputPane() &&
          !lx->Frame()->InputPane()->isVisible())
        bad << QStringLiteral("progress shown during the window's show");
      return false;
    }
  } shows;
  // Set before the filter is installed, because eventFilter uses the pointer from the first
  // matching event on.
  shows.lx = &lx;
  qApp->installEventFilter(&shows);
  // Kept in a variable so that the filter is removed before the result is checked, also when the
  // start failed.
  const bool started = lx.Start();
  qApp->removeEventFilter(&shows);
  QVERIFY(started);
  QCOMPARE(shows.bad, QStringList{});
  QVERIFY(lx.Frame()->isVisible());
  QCOMPARE(lx.ListLines(), QStringList{});
  // Typing into the empty window looks nothing up and breaks nothing.
  QTest::keyClicks(lx.MainEdit(), QStringLiteral("cat"));
  QCOMPARE(lx.MainEdit()->text(), QStringLiteral("cat"));
  QCOMPARE(lx.SelectedLine(), -1);
}

// The "_" of the menu bar has a keyboard path: View, Minimize and Ctrl+M.
void FrameTest::minimizeFromTheKeyboard() {
  DataFolder data;
  QVERIFY(data.ok());
  Lexara lx(data);
  QVERIFY(lx.Start());
  CMainFrame* frame = lx.Frame();
  frame->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(frame));
  QMenu* view = nullptr;
  // An entry of the menu bar may have no menu, so menu() is tested first. The text is compared
  // with its mnemonic '&', as the action stores it.
  for (QAction* a : frame->menuBar()->actions())
    if (a->menu() && a->text() == QStringLiteral("&View")) view = a->menu();
  QVERIFY(view);
  QAction* minimize = lx.Action(ids::kViewMinimize);
  QVERIFY(minimize && view->actions().contains(minimize));
  QCOMPARE(minimize->text(), QStringLiteral("&Minimize"));
  QVERIFY(!frame->isMinimized());
  // The key goes to the box in which words are typed, so the shortcut is shown to work from there
  // and not to be swallowed by the line edit.
  lx.MainEdit()->setFocus();
  QTest::keyClick(lx.MainEdit(), Qt::Key_M, Qt::ControlModifier);
  QTRY_VERIFY(frame->isMinimized());
  frame->showNormal();
  lx.CloseConfirmed();
}

// A rectangle stored on a larger screen: moved into the available area,
// shrunk only when it is larger than that; the whole window, and so its
// menu bar, is on the screen. Rows in terms of that area (x, y, w, h).
void FrameTest::storedRectangleFitsTheScreen_data() {
  // Taken from the screen the test runs on, so the rows hold for other sizes and for an area that
  // does not start at 0, 0. It must be large enough for the windows of about 500 by 300 pixels
  // used below.
  const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
  QTest::addColumn<QRect>("stored");
  QTest::addColumn<QRect>("shown");
  QTest::newRow("inside: kept") << QRect(a.x() + 10, a.y() + 20, 500, 300)
                                << QRect(a.x() + 10, a.y() + 20, 500, 300);
  // right() is the last column inside the area, hence the + 1. On an area from 0 to 1919, x
  // becomes 1920 - 520 = 1400, and the window ends exactly at the area's edge.
  QTest::newRow("far right and below: moved, not shrunk")
      << QRect(a.right() + 3000, a.bottom() + 2000, 520, 340)
      << QRect(a.right() + 1 - 520, a.bottom() + 1 - 340, 520, 340);
  QTest::newRow("far left and above: moved")
      << QRect(a.x() - 4000, a.y() - 3000, 480, 320) << QRect(a.x(), a.y(), 480, 320);
  // Only y is corrected; x was inside the area and stays.
  QTest::newRow("menu bar above the screen")
      << QRect(a.x() + 50, a.y() - 10, 480, 320) << QRect(a.x() + 50, a.y(), 480, 320);
  // Too large both ways, so position and size both become those of the area.
  QTest::newRow("larger than the screen: shrunk to it")
      << QRect(a.x() + 2000, a.y() - 500, a.width() + 900, a.height() + 700) << a;
}

void FrameTest::storedRectangleFitsTheScreen() {
  QFETCH(QRect, stored);
  QFETCH(QRect, shown);
  DataFolder data;
  QVERIFY(data.ok());
  data.EditConfig([&](AppConfig& cfg) {
    // Converted to the exclusive right and bottom edges that the configuration stores.
    cfg.m_rcWindow = {stored.left(), stored.top(), stored.right() + 1, stored.bottom() + 1};
  });
  Lexara lx(data);
  QVERIFY(lx.Start());
  CMainFrame* frame = lx.Frame();
  QTRY_COMPARE(frame->geometry(), shown);
  // The bar's corner is mapped to screen coordinates, as the available area is given in those and
  // the bar's own position is relative to its parent.
  const QRect bar(frame->menuBar()->mapToGlobal(QPoint(0, 0)), frame->menuBar()->size());
  QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(bar));
  lx.CloseConfirmed();
}

}  // namespace lexara::test

// The generated moc code is included after this because FrameTest is a Q_OBJECT class defined in a
// .cc file and not in a header.
LEXARA_UI_TEST_MAIN(lexara::test::FrameTest)
#include "frame_test.moc"
