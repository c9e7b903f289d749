// Typing a word and reading its entry: box 1000 keeps what the user types
// while the list and the page follow the search, and the words read make a
// history that the next start finds again in "Lexara.json".
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <memory>

#include "app/writing.h"
#include "res/ids.h"
#include "tests/ui/ui_support.h"
#include "ui/input_pane.h"
#include "ui/main_frame.h"

namespace lexara::test {
namespace {

// The time an entry must stay shown to count as read, shortened here (the
// program's is a second).
constexpr int kHoldMs = 100;

const QStringList kEntries = {
    "boat@<b>boat</b> лодка",
    "boatswain@<b>boatswain</b> боцман",
    "cat@<b>cat</b> кошка",
    "catsup@<b>catsup</b> кетчуп",
    "ice@<b>ice</b> лёд",
    "ice cream@<b>ice cream</b> мороженое",
    "together@<b>together</b> вместе",
    "window@<b>window</b> окно",
};

QJsonObject SettingsFile(const DataFolder& data) {
  return QJsonDocument::fromJson(data.Read(QStringLiteral("Lexara.json"))).object();
}

QStringList Strings(const QJsonValue& v) {
  QStringList out;
  for (const QJsonValue& s : v.toArray()) out << s.toString();
  return out;
}

}  // namespace

class TypingTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    data_ = std::make_unique<DataFolder>();
    QVERIFY(data_->ok());
    data_->SetEntries(kEntries);
  }
  void cleanup() {
    if (lx_) Close();
    data_.reset();
  }

  void typingKeepsTheBox_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");  // the selected headword at the end
    QTest::newRow("boatswain passes boats, whose base form is boat") << "boatswain"
                                                                     << "boatswain";
    QTest::newRow("catsup passes cats") << "catsup"
                                        << "catsup";
    QTest::newRow("ice cream passes ice and ice-blank") << "ice cream"
                                                        << "ice cream";
    QTest::newRow("a blank after a found word stays") << "ice "
                                                      << "ice";
    QTest::newRow("a hyphen after a found word stays") << "ice-"
                                                       << "ice";
    QTest::newRow("capitals stay") << "CatSup"
                                   << "catsup";
  }
  // Letter by letter: after every key the box holds what was typed so far,
  // with the caret behind it; at the end the list and the page show the
  // entry found.
  void typingKeepsTheBox() {
    QFETCH(QString, typed);
    QFETCH(QString, found);
    QVERIFY(StartLexara());
    QLineEdit* box = lx_->MainEdit();
    box->setFocus();
    for (int i = 0; i < typed.size(); ++i) {
      QTest::keyClick(box, typed[i].toLatin1());
      QCOMPARE(box->text(), typed.left(i + 1));
      QCOMPARE(box->cursorPosition(), i + 1);
    }
    QCOMPARE(lx_->SelectedText(), found);
    QCOMPARE(lx_->CurrentHeadword(), found);
    QTRY_COMPARE(ReadBody(lx_->View()).text.section(u' ', 0, found.count(u' ')), found);
    // A deletion is typing too: back to "ice" from "ice cream" leaves "ice".
    if (typed == u"ice cream") {
      for (int i = 0; i < 6; ++i) QTest::keyClick(box, Qt::Key_Backspace);
      QCOMPARE(box->text(), QStringLiteral("ice"));
      QCOMPARE(lx_->SelectedText(), QStringLiteral("ice"));
    }
  }

  // The words of other sources still show as the dictionary writes them.
  void otherSourcesShowTheHeadword() {
    QVERIFY(StartLexara());
    lx_->MainEdit()->setText(QStringLiteral("BOATS"));  // --lookup, a link, a drop
    QCOMPARE(lx_->MainEdit()->text(), QStringLiteral("boat"));
    lx_->List()->setFocus();
    QTest::keyClick(lx_->List(), Qt::Key_Down);
    QCOMPARE(lx_->MainEdit()->text(), QStringLiteral("boatswain"));
  }

  // Two words typed, each read for the hold: the history holds the two
  // words, no prefix of them, is in "Lexara.json" at once, and comes back
  // at the next start.
  void historySurvivesARestart() {
    QVERIFY(StartLexara());
    Read(QStringLiteral("window"));
    QCOMPARE(lx_->HistoryItems(), QStringList{"window"});
    QCOMPARE(Strings(SettingsFile(*data_)[u"history"]), QStringList{"window"});
    Read(QStringLiteral("together"));
    const QStringList both{"together", "window"};
    QCOMPARE(lx_->HistoryItems(), both);
    Close();
    QCOMPARE(Strings(SettingsFile(*data_)[u"history"]), both);

    QVERIFY(StartLexara());
    QCOMPARE(lx_->HistoryItems(), both);
    // Back from nothing shown yet: the last word read.
    lx_->MainEdit()->setFocus();
    QTest::keyClick(lx_->MainEdit(), Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(lx_->SelectedText(), QStringLiteral("together"));
    QTest::keyClick(lx_->MainEdit(), Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(lx_->SelectedText(), QStringLiteral("window"));
    QCOMPARE(lx_->HistoryItems(), both);
  }

  // Restored at start; Clear History empties the file's history at once,
  // and only that.
  void clearHistoryOnDisk() {
    data_->Write(QStringLiteral("Lexara.json"),
                 R"({"follow_input_language": false, "history": ["cat", "boat"], "zoom": 2})");
    QVERIFY(StartLexara());
    QCOMPARE(lx_->HistoryItems(), (QStringList{"cat", "boat"}));
    // A word read just before: the clear does not wait for the next write.
    Read(QStringLiteral("window"));
    QCOMPARE(Strings(SettingsFile(*data_)[u"history"]), (QStringList{"window", "cat", "boat"}));
    lx_->Frame()->UpdateCommandUI();
    lx_->Action(ids::kClearHistory)->trigger();
    QCOMPARE(lx_->History()->count(), 0);
    const QJsonObject after = SettingsFile(*data_);
    QVERIFY(!after.contains(u"history"));
    QCOMPARE(after[u"follow_input_language"].toBool(true), false);
    QCOMPARE(after[u"zoom"].toInt(), 2);
    Close();
    QVERIFY(StartLexara());
    QCOMPARE(lx_->History()->count(), 0);
  }

  // The toolbar's two buttons, with the theme's pictures and their tips,
  // and the View menu's items.
  void backAndForwardButtons() {
    QVERIFY(StartLexara());
    const struct {
      int id;
      const char* icon;
      const char* tip;
    } buttons[] = {{ids::kHistoryBack, "go-previous", "Back"},
                   {ids::kHistoryForward, "go-next", "Forward"}};
    QMenu* view = nullptr;
    for (QAction* a : lx_->Frame()->menuBar()->actions())
      if (a->text() == QStringLiteral("&View")) view = a->menu();
    QVERIFY(view);
    for (const auto& b : buttons) {
      QAction* a = lx_->Action(b.id);
      QVERIFY(a);
      QVERIFY(lx_->Frame()->MainToolBar()->actions().contains(a));
      QCOMPARE(a->icon().name(), QString::fromLatin1(b.icon));
      QCOMPARE(a->toolTip(), QString::fromLatin1(b.tip));
      QVERIFY(view->actions().contains(a));
    }
    QCOMPARE(lx_->Action(ids::kHistoryBack)->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Left));
    QCOMPARE(lx_->Action(ids::kHistoryForward)->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Right));
    // Nothing to walk yet.
    lx_->Frame()->UpdateCommandUI();
    QVERIFY(!lx_->Action(ids::kHistoryBack)->isEnabled());
    QVERIFY(!lx_->Action(ids::kHistoryForward)->isEnabled());
    Read(QStringLiteral("cat"));
    Read(QStringLiteral("boat"));
    QVERIFY(lx_->Action(ids::kHistoryBack)->isEnabled());
    QVERIFY(!lx_->Action(ids::kHistoryForward)->isEnabled());
    QTest::mouseClick(lx_->Frame()->MainToolBar()->widgetForAction(lx_->Action(ids::kHistoryBack)),
                      Qt::LeftButton);
    QCOMPARE(lx_->SelectedText(), QStringLiteral("cat"));
    QVERIFY(!lx_->Action(ids::kHistoryBack)->isEnabled());
    QVERIFY(lx_->Action(ids::kHistoryForward)->isEnabled());
  }

 private:
  bool StartLexara() {
    lx_ = std::make_unique<Lexara>(*data_);
    if (!lx_->Start()) return false;
    lx_->app().MissedKeeper()->SetHoldInterval(kHoldMs);
    lx_->Frame()->activateWindow();
    return QTest::qWaitForWindowActive(lx_->Frame());
  }
  void Close() {
    lx_->CloseConfirmed();
    lx_.reset();
  }
  // Typed letter by letter over the box's text, then left shown for the hold.
  void Read(const QString& word) {
    lx_->MainEdit()->setFocus();
    lx_->MainEdit()->selectAll();
    QTest::keyClicks(lx_->MainEdit(), word);
    QTest::qWait(2 * kHoldMs);
  }

  std::unique_ptr<DataFolder> data_;
  std::unique_ptr<Lexara> lx_;
};

}  // namespace lexara::test

LEXARA_UI_TEST_MAIN(lexara::test::TypingTest)
#include "typing_test.moc"
