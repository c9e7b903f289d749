// The lookup side of the main window, driven through its real controls:
// typing into box 1000, the list keys, the scroll thumb, pasting, dropping,
// copying and the history box. Two windows run for the whole test case,
// one on the demo dictionary and one on 200 generated entries; every test
// first puts its window into a known state.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <memory>

#include "app/writing.h"
#include "res/ids.h"
#include "tests/ui/ui_support.h"
#include "ui/input_pane.h"
#include "ui/main_frame.h"
#include "ui/web_view.h"
#include "wordbase/word_string.h"

namespace lexara::test {
namespace {

// The entry pane after a miss in Demo: it says so, then the lines there are
// (more), then the offer to add the word.
QString MissText(const QString& word, const QString& more = {}) {
  // The parts are parted by one blank line each, and tests compare the page text exactly.
  // MissText("went") gives the first sentence, a blank line and the offer to add; with a second
  // argument, its line stands between the two with a blank line on either side.
  return QStringLiteral("No entry for “%1” in Demo.\n\n").arg(word) +
         (more.isEmpty() ? QString() : more + QStringLiteral("\n\n")) +
         QStringLiteral("Add “%1” to Demo…").arg(word);
}

// The display text of some demo entries.
const QString kCat = QStringLiteral("cat n. кошка, кот");
const QString kDog = QStringLiteral("dog n. собака");
const QString kZ = QStringLiteral("z последняя буква английского алфавита");
// ResetDemo() waits for exactly this text, so each demo test depends on it, as do the rows that
// expect an action to change nothing.
const QString kHouse = QStringLiteral("house n. дом");
const QString kYellow = QStringLiteral("yellow adj. жёлтый");

// Entries are counted from 0, so the last one is 199. Some rows below use 195, 190 and 199 as
// plain numbers and must change together with this count.
constexpr int kGenerated = 200;
// The time an entry must stay shown to count as read, shortened for these
// windows (the program's is a second).
constexpr int kHoldMs = 100;

// The page text expected for entry i, its index included, so that a page left over from a
// neighbouring entry cannot pass for the right one.
QString GeneratedText(int i) {
  return QStringLiteral("%1 entry %2").arg(GeneratedHeadword(i)).arg(i);
}

// A count written in terms of the page size v and the entry count n:
// "2v-1", "n-v", "v", "50".
int Eval(const QString& expression, int v, int n) {
  // Each part of a term may be absent: a sign, a number, a unit. With v = 20, "2v-1" splits into
  // "2v" and "-1", which add up to 40 - 1 = 39.
  static const QRegularExpression term(QStringLiteral("([+-]?)(\\d*)([vn]?)"));
  int value = 0;
  for (auto it = term.globalMatch(expression); it.hasNext();) {
    const auto m = it.next();
    // As every part is optional, the pattern also matches the empty string at the end. Counted as
    // a term, that match would have factor 1 and unit 1 and add 1 to every result.
    if (m.capturedLength() == 0) continue;
    // A missing number counts as 1, so with v = 20 and n = 200 "n-v" is 200 - 20 = 180. A number
    // without a letter has unit 1, so "50" stays 50.
    const int factor = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
    const int unit = m.captured(3) == u"v" ? v : m.captured(3) == u"n" ? n : 1;
    value += (m.captured(1) == u"-" ? -1 : 1) * factor * unit;
  }
  return value;
}

// A press of a key combination on a widget of the (active) main window.
void Press(QWidget* w, const QKeySequence& keys) {
  // One key combination is sent; further ones in a longer sequence are ignored. The window has to
  // be active for its shortcuts to fire, which ResetDemo() sees to before a test presses anything.
  const QKeyCombination c = keys[0];
  QTest::keyClick(w, c.key(), c.keyboardModifiers());
}

// Finds the button the toolbar made for a command, so that a test can click it like a user. The
// result is null when the command is not on the main toolbar or its widget is no QToolButton, so
// pass only ids that have a button there.
QToolButton* ToolButton(Lexara& lx, int id) {
  return qobject_cast<QToolButton*>(lx.Frame()->MainToolBar()->widgetForAction(lx.Action(id)));
}

}  // namespace

// Qt Test runs the private slots in the order of their declaration, between initTestCase() and
// cleanupTestCase(), and calls each test once per row of the slot with the same name and "_data".
// The two windows live through all of them, so state that ResetDemo() and ShowGenerated() leave
// alone, above all the history, carries over from test to test; the history tests clear it
// themselves.
class LookupTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void typing_data();
  void typing();
  void caretStaysWhereTyped_data();
  void caretStaysWhereTyped();

  void clickOnALine_data();
  void clickOnALine();
  void deselectingALine();
  void listKeys_data();
  void listKeys();
  void thumbTracking_data();
  void thumbTracking();
  void thumbDragWithTheMouse();

  void paste_data();
  void paste();
  void pasteOfTheSameTextLooksUpAgain();
  void pastedLinesEnterTheHistoryAsOneLine_data();
  void pastedLinesEnterTheHistoryAsOneLine();

  void drop_data();
  void drop();

  void copy_data();
  void copy();

  void history_data();
  void history();
  void historyKeepsFiftyItems();

  void entryScrollKeys_data();
  void entryScrollKeys();

 private:
  // The demo window with 'house' looked up and shown, box 1000 focused.
  bool ResetDemo();
  // The generated window with entry `index` looked up and shown.
  bool ShowGenerated(int index);
  // Both windows are open but one at most is active, so each reset has to bring its own window to
  // the front before keys and focus mean anything there.
  bool Activate(Lexara& lx);

  // The folders are declared before the windows built on them. Members are destroyed in reverse
  // order, so a folder outlives its window.
  std::unique_ptr<DataFolder> demo_data_, big_data_;
  std::unique_ptr<Lexara> demo_, big_;
};

void LookupTest::initTestCase() {
  demo_data_ = std::make_unique<DataFolder>();
  big_data_ = std::make_unique<DataFolder>();
  QVERIFY(demo_data_->ok() && big_data_->ok());
  // The entries go into the folder before the window is built from it and started; the demo folder
  // gets none and keeps the demo dictionary.
  big_data_->SetEntries(GeneratedEntries(kGenerated));
  demo_ = std::make_unique<Lexara>(*demo_data_);
  big_ = std::make_unique<Lexara>(*big_data_);
  QVERIFY(demo_->Start());
  QVERIFY(big_->Start());
  for (Lexara* lx : {demo_.get(), big_.get()}) lx->app().MissedKeeper()->SetHoldInterval(kHoldMs);
  // All entries must have arrived, since the tests use the index of a generated headword as its
  // position in the word base and compare it with m_nCurrent and m_nTop.
  QCOMPARE(big_->ws().GetWordCount(), uint64_t{kGenerated});
}

void LookupTest::cleanupTestCase() {
  for (Lexara* lx : {demo_.get(), big_.get()}) {
    // Cleanup also runs when initTestCase() failed, and a failed QVERIFY there returns early,
    // possibly before the windows were made.
    if (!lx) continue;
    // Nothing in these tests changes a word base, so nothing asks to save.
    lx->CloseConfirmed();
    // The closing question must be the one question on record, and no message may have been shown.
    // A stray question or message from a test therefore fails here, at the end, and not in the
    // test that caused it.
    QCOMPARE(lx->asked, QStringList{QString::fromUtf8(text::kCloseQuestion)});
    QVERIFY2(lx->told.isEmpty(), qPrintable(lx->told.join(u'|')));
  }
  // The windows go first, while their data folders still exist.
  demo_.reset();
  big_.reset();
}

bool LookupTest::Activate(Lexara& lx) {
  // This merely asks the window system for activation, which comes later, so the result is that of
  // the wait; false means the window did not become active in time.
  lx.Frame()->activateWindow();
  return QTest::qWaitForWindowActive(lx.Frame());
}

bool LookupTest::ResetDemo() {
  Lexara& lx = *demo_;
  if (!Activate(lx)) return false;
  // QLineEdit reports a change only when the text differs. Emptying the box first makes the next
  // line a change, and so a lookup, even if the box already held "house".
  lx.MainEdit()->setText(QString());
  lx.MainEdit()->setText(QStringLiteral("house"));
  lx.MainEdit()->setFocus();
  // Text left by an earlier test must not be pasted by accident. Tests that need the clipboard
  // therefore fill it after this call.
  QApplication::clipboard()->clear();
  // The page is rendered some time after the lookup, so it is waited for. The list is ready by
  // then and is checked once.
  return QTest::qWaitFor([&] { return ReadBody(lx.View()).text == kHouse; }) &&
         lx.SelectedText() == u"house";
}

bool LookupTest::ShowGenerated(int index) {
  Lexara& lx = *big_;
  if (!Activate(lx)) return false;
  // As in ResetDemo(), the box is emptied so that looking up the entry it already shows is still a
  // change.
  lx.MainEdit()->setText(QString());
  lx.MainEdit()->setText(GeneratedHeadword(index));
  return QTest::qWaitFor([&] { return ReadBody(lx.View()).text == GeneratedText(index); }) &&
         lx.SelectedText() == GeneratedHeadword(index);
}

// --- typing into box 1000 -------------------------------------------------------------

void LookupTest::typing_data() {
  QTest::addColumn<QString>("typed");     // letter by letter over the selected text
  QTest::addColumn<QString>("box");       // box 1000 afterwards
  QTest::addColumn<QString>("selected");  // the selected list line; empty: none
  QTest::addColumn<QString>("current");   // the current entry's headword
  QTest::addColumn<QString>("shown");     // the page text; empty: a cleared page

  // The box keeps what the user typed; the list and the page show what
  // was found.
  QTest::newRow("cats: the entry of the base form cat") << "cats"
                                                        << "cats"
                                                        << "cat"
                                                        << "cat" << kCat;
  QTest::newRow("cat: exact") << "cat"
                              << "cat"
                              << "cat"
                              << "cat" << kCat;
  QTest::newRow("Dog: the capital stays in the box") << "Dog"
                                                     << "Dog"
                                                     << "dog"
                                                     << "dog" << kDog;
  QTest::newRow("a blank after the word stays, the search ignores it") << "dog "
                                                                       << "dog "
                                                                       << "dog"
                                                                       << "dog" << kDog;
  // A miss still has a current entry, though no line is selected. "went" sorts before "window",
  // since e comes before i, and the list stands on that following entry.
  QTest::newRow("went: a miss says so, the list stands on window") << "went"
                                                                   << "went"
                                                                   << ""
                                                                   << "window" << MissText("went");
  // The selected and the current entry are those left by ResetDemo(). The empty last column makes
  // the test ask for a cleared page instead of comparing text.
  QTest::newRow("blanks only: the page is cleared, the list stays") << "  "
                                                                    << "  "
                                                                    << "house"
                                                                    << "house"
                                                                    << "";
  // Although nothing matches "7", this is treated as a find: the last entry is selected and its
  // page shown, with no miss text.
  QTest::newRow("no letters: the last entry") << "7"
                                              << "7"
                                              << "z"
                                              << "z" << kZ;
}

void LookupTest::typing() {
  QFETCH(QString, typed);
  QFETCH(QString, box);
  QFETCH(QString, selected);
  QFETCH(QString, current);
  QFETCH(QString, shown);
  QVERIFY(ResetDemo());
  Lexara& lx = *demo_;

  // The first letter replaces the selected "house". Each letter is a change of its own, so "cats"
  // passes through lookups of "c", "ca" and "cat", and the checks below see the state after the
  // last one.
  lx.MainEdit()->selectAll();
  QTest::keyClicks(lx.MainEdit(), typed);

  // The box, the list and the scroll bar are compared without waiting, because the lookup is
  // finished when the key event returns. The page alone needs the QTRY macros.
  QCOMPARE(lx.MainEdit()->text(), box);
  QCOMPARE(lx.SelectedText(), selected);
  QCOMPARE(lx.CurrentHeadword(), current);
  const CWordString& ws = lx.ws();
  // The current entry's place on the page is its index less that of the top line. value() gives an
  // empty string for a line outside the page, so a wrong top line shows up as a failed comparison.
  QCOMPARE(lx.ListLines().value(static_cast<int>(ws.m_nCurrent - ws.m_nTop)), current);
  // After a lookup the scroll bar stands at the current entry, not at the top line of the page.
  QCOMPARE(uint64_t(lx.Scroll()->value()), ws.m_nCurrent);
  if (shown.isEmpty())
    QTRY_VERIFY(IsCleared(ReadBody(lx.View())));
  else
    QTRY_COMPARE(ReadBody(lx.View()).text, shown);
}

void LookupTest::caretStaysWhereTyped_data() {
  QTest::addColumn<QString>("before");  // box 1000 before the key
  QTest::addColumn<int>("caret");       // where the key is typed
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("box");
  QTest::addColumn<int>("after");         // the caret afterwards
  QTest::addColumn<QString>("selected");  // the list line found

  // The caret ends up just behind the typed letter: C at 0 in "at" gives "Cat" with the caret at
  // 1. If the program wrote its own text into the box, the caret would jump to the end.
  QTest::newRow("C in front of at") << "at" << 0 << "C"
                                    << "Cat" << 1 << "cat";
  QTest::newRow("D in front of og") << "og" << 0 << "D"
                                    << "Dog" << 1 << "dog";
  // The headword found, "cat", is shorter than the text in the box, so the row also shows that the
  // base form does not replace what was typed.
  QTest::newRow("a into cts: the base form") << "cts" << 1 << "a"
                                             << "cats" << 2 << "cat";
  QTest::newRow("s behind cat: the base form") << "cat" << 3 << "s"
                                               << "cats" << 4 << "cat";
}

void LookupTest::caretStaysWhereTyped() {
  QFETCH(QString, before);
  QFETCH(int, caret);
  QFETCH(QString, key);
  QFETCH(QString, box);
  QFETCH(int, after);
  QFETCH(QString, selected);
  QVERIFY(ResetDemo());
  Lexara& lx = *demo_;

  lx.MainEdit()->setText(before);
  // setText() moves the caret to the end, so it has to be placed afterwards.
  lx.MainEdit()->setCursorPosition(caret);
  QTest::keyClicks(lx.MainEdit(), key);

  QCOMPARE(lx.MainEdit()->text(), box);
  QCOMPARE(lx.MainEdit()->cursorPosition(), after);
  QCOMPARE(lx.SelectedText(), selected);
}

// --- the list keys and the scroll bar ----------------------------------------------------

void LookupTest::clickOnALine_data() {
  QTest::addColumn<int>("line");  // -1: the last line of the page
  QTest::newRow("the first line") << 0;
  QTest::newRow("a line inside") << 5;
  QTest::newRow("the last line") << -1;
}

void LookupTest::clickOnALine() {
  QFETCH(int, line);
  Lexara& lx = *big_;
  const int v = lx.ws().LinesPerPage();
  if (line < 0) line = v - 1;
  QVERIFY(ShowGenerated(40));
  lx.List()->setFocus();
  QTest::keyClick(lx.List(), Qt::Key_Down);
  QTest::keyClick(lx.List(), Qt::Key_Down);
  QCOMPARE(lx.SelectedLine(), 2);
  CLXList* list = lx.List();
  const int index = 40 + line;

  // Item rectangles are in the coordinates of the viewport, so the click is sent there and not to
  // the list widget.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(line)).center());

  QCOMPARE(lx.SelectedLine(), line);
  QCOMPARE(static_cast<int>(lx.ws().m_nCurrent), index);
  QCOMPARE(static_cast<int>(lx.ws().m_nTop), 40);  // no new page
  QCOMPARE(lx.MainEdit()->text(), GeneratedHeadword(index));
  // Compared without a wait: a click on a line puts its word into the history at once, without the
  // hold that a typed word needs.
  QCOMPARE(lx.HistoryItems().value(0), GeneratedHeadword(index));
  QTRY_COMPARE(ReadBody(lx.View()).text, GeneratedText(index));
  // The program's write of box 1000 is over: the user's next change looks up.
  lx.MainEdit()->setText(GeneratedHeadword(20));
  QCOMPARE(lx.SelectedText(), GeneratedHeadword(20));
  QTRY_COMPARE(ReadBody(lx.View()).text, GeneratedText(20));
}

void LookupTest::deselectingALine() {
  Lexara& lx = *big_;
  QVERIFY(ShowGenerated(40));
  CLXList* list = lx.List();
  // Ctrl+click on the selected line takes the selection away, which reaches the program as a
  // selection change with no line to look up.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    list->visualItemRect(list->item(0)).center());
  QCOMPARE(lx.SelectedLine(), -1);
  QCOMPARE(lx.MainEdit()->text(), GeneratedHeadword(40));
  // Nothing was written into box 1000, so the next change is the user's.
  lx.MainEdit()->setText(GeneratedHeadword(60));
  QCOMPARE(lx.SelectedText(), GeneratedHeadword(60));
  QTRY_COMPARE(ReadBody(lx.View()).text, GeneratedText(60));
}

void LookupTest::listKeys_data() {
  // Counts in terms of the page size v and the entry count n.
  QTest::addColumn<int>("start");  // the entry looked up first
  // The keys are pressed one after another on the list, and the other columns describe the state
  // after the last of them.
  QTest::addColumn<QList<int>>("keys");
  QTest::addColumn<QString>("current");
  QTest::addColumn<QString>("top");
  QTest::addColumn<QString>("line");   // the selected line
  QTest::addColumn<QString>("thumb");  // the scroll bar's position

  using K = QList<int>;
  QTest::newRow("Page Down from the first entry: the last line of the next page")
      << 0 << K{Qt::Key_PageDown} << "2v-1"
      << "v"
      << "v-1"
      << "v";
  QTest::newRow("Page Down near the end: the last page, its last line")
      << 195 << K{Qt::Key_PageDown} << "n-1"
      << "n-v"
      << "v-1"
      << "n-v";
  // Page Up selects the first line of the new page where Page Down selects the last, so here the
  // current entry, the top and the thumb agree: 80 for v = 20.
  QTest::newRow("Page Up") << 100 << K{Qt::Key_PageUp} << "100-v"
                           << "100-v"
                           << "0"
                           << "100-v";
  QTest::newRow("Page Up near the start stops at the first entry") << 3 << K{Qt::Key_PageUp} << "0"
                                                                   << "0"
                                                                   << "0"
                                                                   << "0";
  QTest::newRow("Down inside the page") << 50 << K{Qt::Key_Down} << "51"
                                        << "50"
                                        << "1"
                                        << "51";
  QTest::newRow("Up above the page scrolls by one") << 50 << K{Qt::Key_Up} << "49"
                                                    << "49"
                                                    << "0"
                                                    << "49";
  QTest::newRow("Up on the first entry") << 0 << K{Qt::Key_Up} << "0"
                                         << "0"
                                         << "0"
                                         << "0";
  // Nothing follows entry 199. The page stays the last one, with its last line selected, and the
  // thumb at the current entry, n - 1.
  QTest::newRow("Down on the last entry") << 199 << K{Qt::Key_Down} << "n-1"
                                          << "n-v"
                                          << "v-1"
                                          << "n-1";
  QTest::newRow("End (the list's own), then Down scrolls by one")
      << 50 << K{Qt::Key_End, Qt::Key_Down} << "50+v"
      << "51"
      << "v-1"
      << "50+v";
  QTest::newRow("Home is the list's own: the first line shown")
      << 0 << K{Qt::Key_PageDown, Qt::Key_Home} << "v"
      << "v"
      << "0"
      << "v";
}

void LookupTest::listKeys() {
  QFETCH(int, start);
  QFETCH(QList<int>, keys);
  QFETCH(QString, current);
  QFETCH(QString, top);
  QFETCH(QString, line);
  QFETCH(QString, thumb);
  Lexara& lx = *big_;
  const int v = lx.ws().LinesPerPage();
  // The rows hold for a range of page sizes only. At least 4 lines make Page Up from entry 3 run
  // into the start; fewer than 50 keep results such as 2v-1, 100-v and 50+v well inside the 200
  // entries.
  QVERIFY2(v >= 4 && 2 * v < 100, qPrintable(QString::number(v)));
  QVERIFY(ShowGenerated(start));

  lx.List()->setFocus();
  for (int key : keys) QTest::keyClick(lx.List(), static_cast<Qt::Key>(key));

  const int n = kGenerated;
  const int c = Eval(current, v, n), t = Eval(top, v, n);
  QCOMPARE(static_cast<int>(lx.ws().m_nCurrent), c);
  QCOMPARE(static_cast<int>(lx.ws().m_nTop), t);
  QCOMPARE(lx.SelectedLine(), Eval(line, v, n));
  QCOMPARE(lx.Scroll()->value(), Eval(thumb, v, n));
  QStringList page;
  // The page must hold exactly v headwords that follow on from the top entry, so a missing,
  // repeated or extra line fails here.
  for (int i = t; i < t + v; ++i) page << GeneratedHeadword(i);
  QCOMPARE(lx.ListLines(), page);
  QCOMPARE(lx.MainEdit()->text(), GeneratedHeadword(c));
  QTRY_COMPARE(ReadBody(lx.View()).text, GeneratedText(c));
}

void LookupTest::thumbTracking_data() {
  QTest::addColumn<int>("start");
  QTest::addColumn<int>("thumb");
  QTest::newRow("to the first entry") << 100 << 0;
  QTest::newRow("inside") << 0 << 37;
  QTest::newRow("on the last page") << 0 << 190;
  QTest::newRow("to the last entry") << 0 << 199;
}

void LookupTest::thumbTracking() {
  QFETCH(int, start);
  QFETCH(int, thumb);
  Lexara& lx = *big_;
  const int v = lx.ws().LinesPerPage();
  QVERIFY(ShowGenerated(start));
  // The range ends at the last entry and not at the last top line, n - v. The thumb can thus name
  // every entry, those on the last page included.
  QCOMPARE(lx.Scroll()->maximum(), kGenerated - 1);

  // The thumb dragged with tracking: every position is a move.
  QScrollBar* sb = lx.Scroll();
  // Without tracking, a scroll bar reports a new value only when the thumb is released, and the
  // check while it is held would fail.
  QVERIFY(sb->hasTracking());
  // Marking the slider as held makes the next position change behave like a drag and not like a
  // jump.
  sb->setSliderDown(true);
  sb->setSliderPosition(thumb);
  QCOMPARE(static_cast<int>(lx.ws().m_nCurrent), thumb);  // already while the thumb is held
  sb->setSliderDown(false);

  const int top = std::min(thumb, kGenerated - v);
  QCOMPARE(static_cast<int>(lx.ws().m_nCurrent), thumb);
  QCOMPARE(static_cast<int>(lx.ws().m_nTop), top);
  QCOMPARE(lx.SelectedLine(), thumb - top);
  QCOMPARE(lx.SelectedText(), GeneratedHeadword(thumb));
  QCOMPARE(lx.MainEdit()->text(), GeneratedHeadword(thumb));
  // The bar keeps the position the user chose, even when the page starts earlier than that.
  QCOMPARE(sb->value(), thumb);
  QTRY_COMPARE(ReadBody(lx.View()).text, GeneratedText(thumb));
}

void LookupTest::thumbDragWithTheMouse() {
  Lexara& lx = *big_;
  QVERIFY(ShowGenerated(0));
  QScrollBar* sb = lx.Scroll();
  // The style computes where the handle lies from the range, the page step and the position, so
  // all of them are copied from the bar. QScrollBar's own function for filling this option is
  // protected and cannot be called from here.
  QStyleOptionSlider opt;
  opt.initFrom(sb);
  opt.subControls = QStyle::SC_All;
  opt.orientation = Qt::Vertical;
  opt.minimum = sb->minimum();
  opt.maximum = sb->maximum();
  opt.sliderPosition = sb->sliderPosition();
  opt.sliderValue = sb->value();
  opt.singleStep = sb->singleStep();
  opt.pageStep = sb->pageStep();
  const QRect handle =
      sb->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, sb);
  QVERIFY(handle.isValid());

  QTest::mousePress(sb, Qt::LeftButton, {}, handle.center());
  // A third of the bar's height is a long way in a range of 0 to 199, which the check for more
  // than 10 entries confirms.
  QTest::mouseMove(sb, handle.center() + QPoint(0, sb->height() / 3));
  QVERIFY(sb->isSliderDown());
  // Read while the button is down. The checks after the release use this value again, so letting
  // go must not move the list any further.
  const int held = sb->sliderPosition();
  QVERIFY2(held > 10, qPrintable(QString::number(held)));
  // Thumb tracking: the list follows before the button is released.
  QCOMPARE(static_cast<int>(lx.ws().m_nCurrent), held);
  QCOMPARE(lx.SelectedText(), GeneratedHeadword(held));
  QTest::mouseRelease(sb, Qt::LeftButton, {}, handle.center() + QPoint(0, sb->height() / 3));

  QCOMPARE(static_cast<int>(lx.ws().m_nCurrent), held);
  QCOMPARE(lx.MainEdit()->text(), GeneratedHeadword(held));
  QTRY_COMPARE(ReadBody(lx.View()).text, GeneratedText(held));
}

// --- pasting ----------------------------------------------------------------------------

void LookupTest::paste_data() {
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<QString>("how");
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("selected");
  QTest::addColumn<QString>("current");
  QTest::addColumn<QString>("shown");

  const QString sentence = QStringLiteral("a sentence, with; all: marks.");
  // A miss shows no entry; "yellow" is within two letters of "hello".
  QTest::newRow("hello, Ctrl+V in box 1000: looked up, a miss")
      << "hello"
      << "ctrl+v"
      << "hello"
      << ""
      << "hope" << MissText("hello", "Did you mean: yellow");
  // A comma alone does not stop the lookup, and the text is not split at it. It is one miss, with
  // the list on "play", the next entry in order.
  QTest::newRow("one, two, the Paste button: looked up as a whole")
      << "one, two"
      << "button"
      << "one, two"
      << ""
      << "play" << MissText("one, two");
  // All expected values are those that ResetDemo() set up, so this row and the next pass only if
  // the paste leaves the box, the list and the page alone.
  QTest::newRow("a sentence with all five marks, Ctrl+V: nothing happens") << sentence << "ctrl+v"
                                                                           << "house"
                                                                           << "house"
                                                                           << "house" << kHouse;
  QTest::newRow("a sentence with all five marks, the Paste button: nothing happens")
      << sentence << "button"
      << "house"
      << "house"
      << "house" << kHouse;
  // Pasted text found through its base form is replaced by the headword in the box, unlike typed
  // text: "cats" stays in typing_data(). A pasted "Dog", which differs by its capital alone, stays
  // as well, as a row of history_data() shows.
  QTest::newRow("Dogs, Shift+Insert: the base form") << "Dogs"
                                                     << "shift+insert"
                                                     << "dog"
                                                     << "dog"
                                                     << "dog" << kDog;
  QTest::newRow("cat, Ctrl+V in the word list") << "cat"
                                                << "list"
                                                << "cat"
                                                << "cat"
                                                << "cat" << kCat;
  QTest::newRow("yellow, Ctrl+V in the history box") << "yellow"
                                                     << "history"
                                                     << "yellow"
                                                     << "yellow"
                                                     << "yellow" << kYellow;
}

void LookupTest::paste() {
  QFETCH(QString, clipboard);
  QFETCH(QString, how);
  QFETCH(QString, box);
  QFETCH(QString, selected);
  QFETCH(QString, current);
  QFETCH(QString, shown);
  QVERIFY(ResetDemo());
  Lexara& lx = *demo_;
  // Set after ResetDemo(), which clears the clipboard.
  QApplication::clipboard()->setText(clipboard);

  if (how == u"ctrl+v") {
    Press(lx.MainEdit(), QKeySequence(Qt::CTRL | Qt::Key_V));
  } else if (how == u"shift+insert") {
    Press(lx.MainEdit(), QKeySequence(Qt::SHIFT | Qt::Key_Insert));
  } else if (how == u"button") {
    QTest::mouseClick(ToolButton(lx, ids::kEditPaste), Qt::LeftButton);
  } else if (how == u"list") {
    lx.List()->setFocus();
    Press(lx.List(), QKeySequence(Qt::CTRL | Qt::Key_V));
  } else if (how == u"history") {
    lx.History()->setFocus();
    // Makes sure that the history box really took the focus, or the row would not show that a
    // paste from there reaches box 1000.
    QCOMPARE(QApplication::focusWidget(), lx.History());
    Press(lx.History(), QKeySequence(Qt::CTRL | Qt::Key_V));
  }

  QCOMPARE(lx.MainEdit()->text(), box);
  QCOMPARE(lx.SelectedText(), selected);
  QCOMPARE(lx.CurrentHeadword(), current);
  if (shown.isEmpty())
    QTRY_VERIFY(IsCleared(ReadBody(lx.View())));
  else
    QTRY_COMPARE(ReadBody(lx.View()).text, shown);
}

void LookupTest::pasteOfTheSameTextLooksUpAgain() {
  QVERIFY(ResetDemo());
  Lexara& lx = *demo_;
  QApplication::clipboard()->setText(QStringLiteral("dog"));
  QAction* paste = lx.Action(ids::kEditPaste);
  paste->trigger();
  QTRY_COMPARE(ReadBody(lx.View()).text, kDog);
  // Typing moves box 1000 and the page to another word, while the clipboard and the last pasted
  // text stay "dog".
  lx.MainEdit()->selectAll();
  QTest::keyClicks(lx.MainEdit(), QStringLiteral("cat"));
  QTRY_COMPARE(ReadBody(lx.View()).text, kCat);

  // The second paste brings the same text as the first, so a lookup tied to a change of the pasted
  // text would not start. The checks require the list and the page to come back to "dog" all the
  // same.
  paste->trigger();  // box 1023 already holds "dog"
  QCOMPARE(lx.MainEdit()->text(), QStringLiteral("dog"));
  QCOMPARE(lx.SelectedText(), QStringLiteral("dog"));
  QTRY_COMPARE(ReadBody(lx.View()).text, kDog);
}

void LookupTest::pastedLinesEnterTheHistoryAsOneLine_data() {
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<QString>("item");  // the history's newest item
  QTest::newRow("two lines") << "ice\ncream"
                             << "ice cream";
  // CR and LF become one blank each, hence two blanks inside. The tab at the end is cut off and
  // the capitals become small letters.
  QTest::newRow("CR LF, a capital, a tab at the end") << "Ice\r\nCream\t"
                                                      << "ice  cream";
  // Line breaks at the ends leave no blanks behind.
  QTest::newRow("lines around a word") << "\n\ndog\n"
                                       << "dog";
  // A tab inside the text is kept as it is; only line breaks turn into blanks.
  QTest::newRow("a tab inside") << "ice\tcream"
                                << "ice\tcream";
}

// The history holds what box 1000 shows: a line, the pasted text's line
// breaks as the spaces the box draws for them; a paste enters it once its
// entry has stayed shown.
void LookupTest::pastedLinesEnterTheHistoryAsOneLine() {
  QFETCH(QString, clipboard);
  QFETCH(QString, item);
  QVERIFY(ResetDemo());
  Lexara& lx = *demo_;
  QApplication::clipboard()->setText(clipboard);
  Press(lx.MainEdit(), QKeySequence(Qt::CTRL | Qt::Key_V));
  // The item appears when the hold has passed, so it is waited for.
  QTRY_COMPARE(lx.HistoryItems().value(0), item);
  for (const QString& i : lx.HistoryItems())
    QVERIFY2(!i.contains(u'\n') && !i.contains(u'\r'), qPrintable(i));
  // Chosen again, the item looks up what the pasted text looked up.
  const QString current = lx.CurrentHeadword();
  // Going back to "house" first makes sure that the lookup below comes from choosing the item and
  // not from the paste.
  QVERIFY(ResetDemo());
  // Searched by its text, because "house" may have entered the history in the meantime and moved
  // the item down.
  const int k = lx.HistoryItems().indexOf(item);
  QVERIFY(k >= 0);
  // QComboBox emits activated() for a user's choice but not for an index set in code, so the
  // signal is sent by hand after pending events have run.
  lx.History()->setCurrentIndex(k);
  QTest::qWait(0);
  emit lx.History()->activated(k);
  QCOMPARE(lx.CurrentHeadword(), current);
}

// --- dropping text on the window -----------------------------------------------------------

void LookupTest::drop_data() {
  QTest::addColumn<QString>("text");  // empty: the data offers no text, only a file
  QTest::addColumn<bool>("move");     // Shift held: the source proposes a move
  QTest::addColumn<bool>("accepted");
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("current");
  QTest::addColumn<QString>("shown");

  QTest::newRow("a word") << "dog" << false << true << "dog"
                          << "dog" << kDog;
  // Shift makes the source propose a move, yet the window has to answer with a copy.
  QTest::newRow("a word offered as a move is still copied") << "yellow" << true << true << "yellow"
                                                            << "yellow" << kYellow;
  QTest::newRow("several words, looked up as typed") << "one two" << false << true << "one two"
                                                     << "play" << MissText("one two");
  QTest::newRow("a file, no text: refused") << "" << false << false << "house"
                                            << "house" << kHouse;
}

void LookupTest::drop() {
  QFETCH(QString, text);
  QFETCH(bool, move);
  QFETCH(bool, accepted);
  QFETCH(QString, box);
  QFETCH(QString, current);
  QFETCH(QString, shown);
  QVERIFY(ResetDemo());
  Lexara& lx = *demo_;
  // The events keep a pointer to this object, so it is declared before them and lives until the
  // last one has been handled.
  QMimeData mime;
  if (text.isEmpty())
    mime.setUrls({QUrl::fromLocalFile(demo_data_->File(QStringLiteral("Demo.DIC")))});
  else
    mime.setText(text);
  const QPoint at = lx.Frame()->rect().center();
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
  const Qt::KeyboardModifiers keys = move ? Qt::ShiftModifier : Qt::NoModifier;

  QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, keys);
  // Checks that the event proposes what the row is about. If the keys had no effect, the move row
  // would test a plain copy.
  QCOMPARE(enter.proposedAction(), move ? Qt::MoveAction : Qt::CopyAction);
  // The window gets the events in the order of a real drag: enter, move, drop. Each one is
  // answered for itself, so acceptance is checked three times.
  QApplication::sendEvent(lx.Frame(), &enter);
  QCOMPARE(enter.isAccepted(), accepted);
  QDragMoveEvent over(at, actions, &mime, Qt::LeftButton, keys);
  QApplication::sendEvent(lx.Frame(), &over);
  QCOMPARE(over.isAccepted(), accepted);
  QDropEvent drop(at, actions, &mime, Qt::LeftButton, keys);
  QApplication::sendEvent(lx.Frame(), &drop);
  QCOMPARE(drop.isAccepted(), accepted);
  if (accepted) {
    // The source deletes its text after a move, so at no stage may the answer be a move, even when
    // one was proposed.
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QCOMPARE(over.dropAction(), Qt::CopyAction);
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
  }

  QCOMPARE(lx.MainEdit()->text(), box);
  // Also filled for a miss: "one two" has the current entry "play". That is why the selection is
  // checked separately below.
  QCOMPARE(lx.CurrentHeadword(), current);
  // Nothing found (a miss says so): no line is selected.
  if (shown.isEmpty() || shown.startsWith(QStringLiteral("No entry for")))
    QCOMPARE(lx.SelectedLine(), -1);
  else
    QCOMPARE(lx.SelectedText(), current);
  if (shown.isEmpty())
    QTRY_VERIFY(IsCleared(ReadBody(lx.View())));
  else
    QTRY_COMPARE(ReadBody(lx.View()).text, shown);
}

// --- copying the entry ------------------------------------------------------------------------

void LookupTest::copy_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<bool>("part_selected");  // part of the page selected first

  QTest::newRow("Ctrl+C in box 1000, its text selected") << "ctrl+c" << false;
  QTest::newRow("Ctrl+Insert in box 1000") << "ctrl+insert" << false;
  QTest::newRow("the Copy button") << "button" << false;
  // Selecting part of the page makes no difference: as in the other rows, the whole entry is
  // expected on the clipboard.
  QTest::newRow("the Copy button, part of the page selected") << "button" << true;
}

void LookupTest::copy() {
  QFETCH(QString, how);
  QFETCH(bool, part_selected);
  QVERIFY(ResetDemo());
  Lexara& lx = *demo_;
  lx.MainEdit()->selectAll();
  QTest::keyClicks(lx.MainEdit(), QStringLiteral("cat"));
  QTRY_COMPARE(ReadBody(lx.View()).text, kCat);
  if (part_selected) {
    bool done = false;
    // Selects the first two letters of the headword on the page, "ca" of "cat". The script answers
    // later through the callback, and the flag is set only if the selection really reads "ca".
    lx.View()->page()->runJavaScript(
        QStringLiteral(
            "var r = document.createRange(); var t = document.querySelector('b').firstChild;"
            "r.setStart(t, 0); r.setEnd(t, 2); getSelection().removeAllRanges();"
            "getSelection().addRange(r); getSelection().toString();"),
        QWebEngineScript::ApplicationWorld,
        [&done](const QVariant& v) { done = v.toString() == u"ca"; });
    QTRY_VERIFY(done);
  }
  // Known text on the clipboard keeps an entry copied by an earlier row from passing for the
  // result of this one.
  QApplication::clipboard()->setText(QStringLiteral("before"));
  // Two letters are selected in the box as well. An edit box left to itself would copy "ca" on
  // Ctrl+C, but the entry is expected.
  lx.MainEdit()->setSelection(0, 2);

  if (how == u"ctrl+c")
    Press(lx.MainEdit(), QKeySequence(Qt::CTRL | Qt::Key_C));
  else if (how == u"ctrl+insert")
    Press(lx.MainEdit(), QKeySequence(Qt::CTRL | Qt::Key_Insert));
  else
    QTest::mouseClick(ToolButton(lx, ids::kEditCopy), Qt::LeftButton);

  // The copied entry may reach the clipboard after the key or click has returned, so it is waited
  // for.
  QTRY_COMPARE(QApplication::clipboard()->mimeData()->text(), kCat);
  const QString html = QApplication::clipboard()->mimeData()->html();
  QVERIFY2(html.contains(QStringLiteral("<b>cat</b> <i>n.</i> кошка, кот")), qPrintable(html));
  QCOMPARE(lx.MainEdit()->text(), QStringLiteral("cat"));
}

// --- the history box -----------------------------------------------------------------------------

void LookupTest::history_data() {
  // Steps: "type W" (letter by letter into box 1000), "read W" (typed, then
  // its entry stays shown for the hold), "enter W" (typed, then Enter),
  // "paste W" (the Paste button, then the hold), "choose K" (item K of the
  // history box, picked from its list), "back" and "forward" (Alt+Left and
  // Alt+Right), "mouse back" and "mouse forward" (the mouse's buttons over
  // the word list), "hold" (a pause as long as the hold).
  QTest::addColumn<QStringList>("steps");
  // Newest first, written as in the dictionary: "Dog" typed or pasted is listed as "dog".
  QTest::addColumn<QStringList>("items");
  // An index into the items, or -1 if none is selected.
  QTest::addColumn<int>("chosen");  // the history box's selected item
  QTest::addColumn<QString>("box");

  QTest::newRow("newest first, no prefix on the way (do before dog)")
      << QStringList{"read dog", "read window"} << QStringList{"window", "dog"} << 0 << "window";
  // "cat" is replaced long before the 100 ms are over, so its hold never completes; only "dog"
  // stays long enough.
  QTest::newRow("a word left before the hold was not read")
      << QStringList{"type cat", "type dog", "hold"} << QStringList{"dog"} << 0 << "dog";
  QTest::newRow("Enter reads at once")
      << QStringList{"enter cat"} << QStringList{"cat"} << 0 << "cat";
  // All four steps find the entry "cat", by the hold or by Enter, and each later one equals the
  // newest item. The box still shows the last text typed, with its blank.
  QTest::newRow("never the same word twice in a row")
      << QStringList{"read cat", "read Cat", "enter cat", "read cat "} << QStringList{"cat"} << 0
      << "cat ";
  // Only the newest item is compared: "window" lies between, so "cat" is added a second time.
  QTest::newRow("an older item comes again") << QStringList{"read cat", "read window", "read cat"}
                                             << QStringList{"cat", "window", "cat"} << 0 << "cat";
  // The hold, a paste and Enter each end in a miss here, and none of them adds an item.
  QTest::newRow("a miss is not read")
      << QStringList{"read went", "paste hello", "enter went"} << QStringList{} << -1 << "went";
  QTest::newRow("a paste, once shown for the hold; the box keeps the pasted text")
      << QStringList{"paste Dog"} << QStringList{"dog"} << 0 << "Dog";
  // The items are cat, bat, a, so item 2 is "a". The pause shows that its hold neither adds it
  // again nor moves it to the front.
  QTest::newRow("a choice adds nothing and stays selected")
      << QStringList{"read a", "read bat", "read cat", "choose 2", "hold"}
      << QStringList{"cat", "bat", "a"} << 2 << "a";
  QTest::newRow("after a choice the next word is added again")
      << QStringList{"read a", "read bat", "choose 1", "hold", "read window"}
      << QStringList{"window", "bat", "a"} << 0 << "window";
  // With window, dog, cat in the list, the steps go from 0 to 1, to 2 and forward to 1. The pause
  // after the first Back shows that a word reached this way is not added again.
  QTest::newRow("Back and Forward walk the words read")
      << QStringList{"read cat", "read dog", "read window", "back", "hold", "back", "forward"}
      << QStringList{"window", "dog", "cat"} << 1 << "dog";
  QTest::newRow("Back stops at the oldest, Forward at the newest")
      << QStringList{"read cat", "read dog", "back", "back", "forward", "forward"}
      << QStringList{"dog", "cat"} << 0 << "dog";
  // "dog" was typed but not yet held. Back first enters it, giving dog, cat, and then goes one
  // further to "cat" at 1.
  QTest::newRow("Back from a word typed since reads it first")
      << QStringList{"read cat", "type dog", "back"} << QStringList{"dog", "cat"} << 1 << "cat";
  // The miss is not in the history, so Back leads to the newest item, 0, and does not skip to an
  // older one.
  QTest::newRow("Back from a miss shows the last word read")
      << QStringList{"read cat", "read went", "back"} << QStringList{"cat"} << 0 << "cat";
  // Back leaves "cat" selected at 1. The new word still goes to the front, and the items ahead of
  // "cat" are kept.
  QTest::newRow("a word read after Back goes first")
      << QStringList{"read cat", "read dog", "back", "read window"}
      << QStringList{"window", "dog", "cat"} << 0 << "window";
  QTest::newRow("the mouse's buttons")
      << QStringList{"read cat", "read dog", "mouse back", "mouse back", "mouse forward"}
      << QStringList{"dog", "cat"} << 0 << "dog";
}

void LookupTest::history() {
  QFETCH(QStringList, steps);
  QFETCH(QStringList, items);
  QFETCH(int, chosen);
  QFETCH(QString, box);
  QVERIFY(ResetDemo());
  Lexara& lx = *demo_;
  QComboBox* history = lx.History();
  // Twice the hold, 200 ms, lets the hold of "house" run out before the history is cleared, so
  // that it cannot add an item during the steps.
  QTest::qWait(2 * kHoldMs);  // "house" has been read
  lx.Frame()->UpdateCommandUI();
  // A disabled action ignores trigger(), which is why the command states are brought up to date
  // just before; the count of 0 proves that the clearing ran.
  lx.Action(ids::kClearHistory)->trigger();
  QCOMPARE(history->count(), 0);

  // Waits until the list and the page agree on a word. The page text starts with the headword, as
  // in "dog n. собака", so its part before the first blank is compared; this suits headwords of
  // one word.
  const auto shows = [&lx](const QString& word) {
    return QTest::qWaitFor([&] {
      return lx.SelectedText() == word && ReadBody(lx.View()).text.section(u' ', 0, 0) == word;
    });
  };
  for (const QString& step : steps) {
    // Everything behind the first blank, with a blank at the end kept: "read cat " types "cat ". A
    // step without an argument gives an empty string.
    const QString arg = step.section(u' ', 1);
    if (step.startsWith(u"type") || step.startsWith(u"read") || step.startsWith(u"enter")) {
      lx.MainEdit()->selectAll();
      QTest::keyClicks(lx.MainEdit(), arg);
      if (step.startsWith(u"enter")) QTest::keyClick(lx.MainEdit(), Qt::Key_Return);
      if (step.startsWith(u"read")) QTest::qWait(2 * kHoldMs);
    } else if (step.startsWith(u"paste")) {
      QApplication::clipboard()->setText(arg);
      QTest::mouseClick(ToolButton(lx, ids::kEditPaste), Qt::LeftButton);
      QTest::qWait(2 * kHoldMs);
    } else if (step == u"hold") {
      QTest::qWait(2 * kHoldMs);
    } else if (step.startsWith(u"choose")) {
      const int k = arg.toInt();
      // The text is read before the popup opens, to have the expected word whatever the choice
      // does to the box.
      const QString word = history->itemText(k);
      history->showPopup();
      QAbstractItemView* list = history->view();
      QTRY_VERIFY(list->isVisible());
      const QRect r = list->visualRect(list->model()->index(k, 0));
      // A click in the open list makes the box report a choice by the user, which setting the
      // index in code would not do.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
      QTRY_VERIFY(!list->isVisible());
      QVERIFY(shows(word));
    } else if (step == u"back" || step == u"forward") {
      lx.MainEdit()->setFocus();
      Press(lx.MainEdit(),
            QKeySequence(step == u"back" ? Qt::ALT | Qt::Key_Left : Qt::ALT | Qt::Key_Right));
    } else if (step.startsWith(u"mouse")) {
      QTest::mouseClick(lx.List()->viewport(), arg == u"back" ? Qt::BackButton : Qt::ForwardButton);
    }
  }

  QCOMPARE(lx.HistoryItems(), items);
  QCOMPARE(history->currentIndex(), chosen);
  QCOMPARE(lx.MainEdit()->text(), box);
  // The text in the box may have capitals or a blank at the end, as "Dog" or "cat ", so it is
  // brought to the form of the headword. With nothing chosen the last word was a miss and there is
  // no entry to wait for.
  if (chosen >= 0) QVERIFY(shows(box.trimmed().toLower()));
}

void LookupTest::historyKeepsFiftyItems() {
  Lexara& lx = *big_;
  // Starts from an entry outside the 55 used below, so that the first word set is a change of the
  // box.
  QVERIFY(ShowGenerated(kGenerated - 1));
  lx.Frame()->UpdateCommandUI();
  lx.Action(ids::kClearHistory)->trigger();
  QCOMPARE(lx.History()->count(), 0);

  for (int i = 0; i < 55; ++i) {
    lx.MainEdit()->setText(GeneratedHeadword(i));
    // Enter puts the word into the history at once, so the loop needs no pause for the hold.
    QTest::keyClick(lx.MainEdit(), Qt::Key_Return);
    QCOMPARE(lx.History()->itemText(0), GeneratedHeadword(i));
    QVERIFY(lx.History()->count() <= 50);
  }
  QStringList newest_first;
  // Of entries 0 to 54 the oldest five, 0 to 4, have dropped out; 54 down to 5 are the 50 that
  // remain.
  for (int i = 54; i >= 5; --i) newest_first << GeneratedHeadword(i);
  QCOMPARE(lx.HistoryItems(), newest_first);
  QCOMPARE(lx.History()->currentIndex(), 0);
}

// --- reading a long entry from the keyboard -----------------------------------------------

void LookupTest::entryScrollKeys_data() {
  QTest::addColumn<bool>("fromList");
  QTest::addColumn<QString>("start");  // "top" or "bottom"
  QTest::addColumn<int>("key");
  QTest::addColumn<QString>("moved");  // "page down", "line down", "page up", "line up", ...
  QTest::newRow("edit box, Shift+Page Down")
      << false << "top" << int(Qt::Key_PageDown) << "page down";
  QTest::newRow("edit box, Shift+Down") << false << "top" << int(Qt::Key_Down) << "line down";
  QTest::newRow("edit box, Shift+End") << false << "top" << int(Qt::Key_End) << "bottom";
  QTest::newRow("edit box, Shift+Home") << false << "bottom" << int(Qt::Key_Home) << "top";
  QTest::newRow("list, Shift+Page Down") << true << "top" << int(Qt::Key_PageDown) << "page down";
  QTest::newRow("list, Shift+Page Up") << true << "bottom" << int(Qt::Key_PageUp) << "page up";
  QTest::newRow("list, Shift+Up") << true << "bottom" << int(Qt::Key_Up) << "line up";
}

void LookupTest::entryScrollKeys() {
  QFETCH(bool, fromList);
  QFETCH(QString, start);
  QFETCH(int, key);
  QFETCH(QString, moved);
  QVERIFY(ResetDemo());
  Lexara& lx = *demo_;
  CLexaraViewWeb* view = lx.View();
  // A long entry: far more lines than the display shows.
  QString html;
  for (int i = 0; i < 300; ++i) html += QStringLiteral("<p>line %1</p>").arg(i);
  // Puts the text straight onto the page without a lookup, so the box and the list stay on "house"
  // and can be compared at the end.
  view->RenderHtml(html);
  // The last paragraph shows that the whole text has arrived; the heights measured below would be
  // too small before that.
  QTRY_VERIFY(ReadBody(view).text.contains(QStringLiteral("line 299")));
  auto number = [view](const char* js) {
    return EvalInDisplay(view, QString::fromLatin1(js)).toInt();
  };
  const int page = number("window.innerHeight");
  // The greatest scroll position: the height of the text less that of the display. A text 6000
  // high in a display of 400 ends at 5600.
  const int bottom = number("document.documentElement.scrollHeight - window.innerHeight");
  // Room for more than three pages, so that a page step from either end is not cut short by the
  // other.
  QVERIFY2(bottom > 3 * page, "the entry is longer than a few pages");
  // The browser stops at the last position, so a huge value means the bottom.
  EvalInDisplay(view, start == QLatin1String("top")
                          ? QStringLiteral("window.scrollTo(0, 0); true")
                          : QStringLiteral("window.scrollTo(0, 1e9); true"));
  QTRY_COMPARE(number("window.scrollY"), start == QLatin1String("top") ? 0 : bottom);
  const int before = number("window.scrollY");
  QWidget* from = fromList ? static_cast<QWidget*>(lx.List()) : lx.MainEdit();
  from->setFocus();
  // Taken before the key, for the comparison at the end: without Shift, these keys would move the
  // list or the caret.
  const QString edit_text = lx.MainEdit()->text();
  const int line = lx.SelectedLine();
  QTest::keyClick(from, Qt::Key(key), Qt::ShiftModifier);
  if (moved == QLatin1String("top") || moved == QLatin1String("bottom")) {
    QTRY_COMPARE(number("window.scrollY"), moved == QLatin1String("top") ? 0 : bottom);
  } else {
    const bool down = moved.endsWith(QLatin1String("down"));
    QTRY_VERIFY(number("window.scrollY") != before);
    // For a display 400 high, a page step may be 201 to 400 and a line step 1 to 99, so the two
    // ranges cannot be confused.
    const int step = std::abs(number("window.scrollY") - before);
    QCOMPARE(number("window.scrollY") > before, down);
    // A page is most of the display; a line is far less.
    if (moved.startsWith(QLatin1String("page")))
      QVERIFY2(step > page / 2 && step <= page, qPrintable(QString::number(step)));
    else
      QVERIFY2(step > 0 && step < page / 4, qPrintable(QString::number(step)));
  }
  // The keys scroll only: the focus, the box and the list stay as they were.
  QCOMPARE(QApplication::focusWidget(), from);
  QCOMPARE(lx.MainEdit()->text(), edit_text);
  QCOMPARE(lx.SelectedLine(), line);
}

}  // namespace lexara::test

// LookupTest has Q_OBJECT but is defined in a .cc file, so the code that moc generates for it has
// to be included here, below the class.
LEXARA_UI_TEST_MAIN(lexara::test::LookupTest)
#include "lookup_test.moc"
