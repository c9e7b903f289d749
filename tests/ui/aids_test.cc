// The reading aids of the entry pane: a double click and the entry menu
// look words up, Find in Entry counts, the zoom is kept by dictionary
// across a restart, Save Entry As writes a file that reaches nothing
// outside, and Print asks for the printer and prints.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "res/ids.h"
#include "tests/ui/ui_support.h"
#include "ui/find_bar.h"
#include "ui/main_frame.h"
#include "ui/output_pane.h"
#include "ui/web_view.h"

namespace lexara::test {
namespace {

const QStringList kEntries = {"a@a",
                              "cat@a small animal that purrs; not a dog; likes ice-cream",
                              "dog@dog n. the animal that barks",
                              "ice-cream@ice-cream n. a frozen sweet",
                              "purr@purr v. to make the sound-of-a-cat noise",
                              "z@z"};

QString BodyText(Lexara& lx) { return ReadBody(lx.View()).text; }

// The centre of the first occurrence of `word` in the page's text, in the
// view's coordinates; (-1, -1) when it is not there.
QPoint WordCentre(Lexara& lx, const QString& word) {
  const QVariantList at =
      EvalInDisplay(
          lx.View(),
          QStringLiteral("(function(w){var it=document.createTreeWalker(document.body,"
                         "NodeFilter.SHOW_TEXT),n;while((n=it.nextNode())){var i=n.data.indexOf(w);"
                         "if(i<0)continue;var r=document.createRange();r.setStart(n,i);"
                         "r.setEnd(n,i+w.length);var b=r.getBoundingClientRect();"
                         "return [b.left+b.width/2,b.top+b.height/2];}return null;})('%1')")
              .arg(word))
          .toList();
  if (at.size() != 2) return {-1, -1};
  const double zoom = lx.View()->zoomFactor();
  return QPoint(static_cast<int>(at[0].toDouble() * zoom),
                static_cast<int>(at[1].toDouble() * zoom));
}

// Selects the first occurrence of `word` in the page, as a drag would.
bool SelectInDisplay(Lexara& lx, const QString& word) {
  return EvalInDisplay(
             lx.View(),
             QStringLiteral(
                 "(function(w){var it=document.createTreeWalker(document.body,"
                 "NodeFilter.SHOW_TEXT),n;while((n=it.nextNode())){var i=n.data.indexOf(w);"
                 "if(i<0)continue;var r=document.createRange();r.setStart(n,i);"
                 "r.setEnd(n,i+w.length);var s=getSelection();s.removeAllRanges();"
                 "s.addRange(r);return true;}return false;})('%1')")
                 .arg(word))
      .toBool();
}

QWidget* EngineWidget(Lexara& lx) {
  return lx.View()->focusProxy() ? lx.View()->focusProxy() : lx.View();
}

bool ShowEntry(Lexara& lx, const QString& word, const QString& starts) {
  lx.MainEdit()->setText(word);
  return QTest::qWaitFor([&] { return BodyText(lx).startsWith(starts); }, 5000);
}

QStringList MenuTexts(const QMenu* menu) {
  QStringList texts;
  for (const QAction* a : menu->actions()) texts << QString(a->text()).remove(u'&');
  return texts;
}

// The window active and the keyboard in the main edit box, as for typing:
// the window's keys reach their commands.
bool Activate(Lexara& lx) {
  lx.Frame()->activateWindow();
  if (!QTest::qWaitForWindowActive(lx.Frame())) return false;
  lx.MainEdit()->setFocus();
  return QTest::qWaitFor([&lx] { return lx.MainEdit()->hasFocus(); }, 5000);
}

}  // namespace

class AidsTest : public QObject {
  Q_OBJECT

 private slots:
  void doubleClickLooksTheWordUp();
  void lookUpCaption_data();
  void lookUpCaption();
  void entryMenuOffersAndLooksUp();
  void findBarCountsAndEscapeCloses();
  void zoomIsKeptByDictionaryAcrossARestart();
  void saveEntryAsWritesNothingRemote();
  void printAsksForThePrinterAndPrints();
};

void AidsTest::doubleClickLooksTheWordUp() {
  DataFolder data;
  QVERIFY(data.ok());
  data.SetEntries(kEntries);
  Lexara lx(data);
  QVERIFY(lx.Start());
  QVERIFY(ShowEntry(lx, "cat", "a small animal"));
  // "purrs" is no headword: the forgiving flow finds its base form.
  const QPoint purrs = WordCentre(lx, "purrs");
  QVERIFY(purrs.x() >= 0);
  QTest::mouseDClick(EngineWidget(lx), Qt::LeftButton, {}, purrs);
  QTRY_VERIFY(BodyText(lx).startsWith(QStringLiteral("purr v.")));
  QCOMPARE(lx.CurrentHeadword(), QStringLiteral("purr"));
  // A chosen word: the box shows the headword, and it has been read.
  QTRY_COMPARE(lx.MainEdit()->text(), QStringLiteral("purr"));
  QCOMPARE(lx.HistoryItems().value(0), QStringLiteral("purr"));
  // Part of a hyphenated headword: the headword.
  QVERIFY(ShowEntry(lx, "cat", "a small animal"));
  QTest::mouseDClick(EngineWidget(lx), Qt::LeftButton, {}, WordCentre(lx, "cream"));
  QTRY_VERIFY(BodyText(lx).startsWith(QStringLiteral("ice-cream n.")));
  // A word of no entry gets the miss message; of a compound that is no
  // headword either, the word itself.
  QVERIFY(ShowEntry(lx, "purr", "purr v."));
  const QPoint sound = WordCentre(lx, "sound");
  QTest::mouseDClick(EngineWidget(lx), Qt::LeftButton, {}, sound);
  QTRY_VERIFY(BodyText(lx).startsWith(QStringLiteral("No entry for \u201csound\u201d in Demo.")));
  // Beside the text, on no word, nothing is looked up: the word of a later
  // double click is the first one that comes (the answers keep their order).
  QVERIFY(ShowEntry(lx, "dog", "dog n."));
  QSignalSpy words(lx.View(), &CLexaraViewWeb::WordDoubleClicked);
  const QPoint barks = WordCentre(lx, "barks");
  QTest::mouseDClick(EngineWidget(lx), Qt::LeftButton, {},
                     QPoint(lx.View()->width() - 20, barks.y()));
  QTest::mouseDClick(EngineWidget(lx), Qt::LeftButton, {}, WordCentre(lx, "animal"));
  QTRY_VERIFY(!words.isEmpty());
  QCOMPARE(words.at(0).at(0).toStringList(), QStringList{"animal"});
}

void AidsTest::lookUpCaption_data() {
  QTest::addColumn<QString>("selection");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("looked_up");
  QTest::newRow("trimmed") << " dog \n"
                           << "Look Up \u201cdog\u201d"
                           << "dog";
  QTest::newRow("runs of white space") << "ice\n\t cream"
                                       << "Look Up \u201cice cream\u201d"
                                       << "ice cream";
  QTest::newRow("none") << "  "
                        << "Look Up \u201c\u201d"
                        << "";
  const QString long_text = QStringLiteral("the quick brown fox jumps over the lazy dog");
  QTest::newRow("shortened") << long_text
                             << "Look Up \u201cthe quick brown fox jumps over\u2026\u201d"
                             << long_text;
  // 29 letters, then a letter of two code units at the cut.
  const QString astral = QString(29, u'a') + QString::fromUcs4(U"\U0001D400") + "bc";
  QTest::newRow("no half character")
      << astral << "Look Up \u201c" + QString(29, u'a') + "\u2026\u201d" << astral;
}

void AidsTest::lookUpCaption() {
  QFETCH(QString, selection);
  QFETCH(QString, caption);
  QFETCH(QString, looked_up);
  QCOMPARE(LookUpCaption(selection), caption);
  QCOMPARE(LookUpText(selection), looked_up);
}

void AidsTest::entryMenuOffersAndLooksUp() {
  DataFolder data;
  QVERIFY(data.ok());
  data.SetEntries(kEntries);
  Lexara lx(data);
  QVERIFY(lx.Start());
  QVERIFY(ShowEntry(lx, "cat", "a small animal"));
  COutput* pane = lx.Frame()->OutputPane();

  // Without a selection the look-up is there, but off.
  const QPoint small = WordCentre(lx, "small");
  QTest::mouseClick(EngineWidget(lx), Qt::RightButton, {}, small);
  QTRY_VERIFY(pane->EntryMenu() && pane->EntryMenu()->isVisible());
  QCOMPARE(MenuTexts(pane->EntryMenu()),
           (QStringList{"Copy", "Look Up \u201c\u201d", "", "Find in Entry\u2026", "", "Zoom In",
                        "Zoom Out", "Actual Size", "", "Print\u2026", "Save Entry As\u2026"}));
  QVERIFY(!pane->EntryMenu()->actions().at(1)->isEnabled());
  // The window's commands, with their keys.
  QCOMPARE(pane->EntryMenu()->actions().at(3), lx.Action(ids::kFindInEntry));
  QCOMPARE(lx.Action(ids::kFindInEntry)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
  QVERIFY(lx.Action(ids::kFindInEntry)->isEnabled());
  QVERIFY(!lx.Action(ids::kZoomActualSize)->isEnabled());  // at the actual size already
  pane->EntryMenu()->close();

  // With one: Copy copies the selection, not the whole entry.
  QVERIFY(SelectInDisplay(lx, "dog"));
  QTRY_COMPARE(lx.View()->selectedText(), QStringLiteral("dog"));
  QTest::mouseClick(EngineWidget(lx), Qt::RightButton, {}, WordCentre(lx, "dog"));
  QTRY_VERIFY(pane->EntryMenu() && pane->EntryMenu()->isVisible());
  QAction* look_up = pane->EntryMenu()->actions().at(1);
  QCOMPARE(QString(look_up->text()), QStringLiteral("Look Up \u201cdog\u201d"));
  QVERIFY(look_up->isEnabled());
  QApplication::clipboard()->clear();
  pane->EntryMenu()->actions().at(0)->trigger();
  QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("dog"));

  QTest::mouseClick(EngineWidget(lx), Qt::RightButton, {}, WordCentre(lx, "dog"));
  QTRY_VERIFY(pane->EntryMenu() && pane->EntryMenu()->isVisible());
  pane->EntryMenu()->actions().at(1)->trigger();
  QTRY_VERIFY(BodyText(lx).startsWith(QStringLiteral("dog n.")));
  QCOMPARE(lx.MainEdit()->text(), QStringLiteral("dog"));
  QCOMPARE(lx.HistoryItems().value(0), QStringLiteral("dog"));
}

void AidsTest::findBarCountsAndEscapeCloses() {
  DataFolder data;
  QVERIFY(data.ok());
  data.SetEntries({"a@a", "cat@the cat sat; a Cat ran; cat food", "dog@no such word here", "z@z"});
  Lexara lx(data);
  QVERIFY(lx.Start());
  QVERIFY(ShowEntry(lx, "cat", "the cat"));
  COutput* pane = lx.Frame()->OutputPane();
  CFindBar* bar = pane->FindBar();
  const QRect closed = lx.View()->geometry();
  QVERIFY(Activate(lx));
  QTest::keyClick(lx.MainEdit(), Qt::Key_F, Qt::ControlModifier);
  QTRY_VERIFY(bar->isVisible());
  QVERIFY(bar->Box()->hasFocus());
  // Above the display, which gives it the room.
  QVERIFY(bar->geometry().bottom() < lx.View()->geometry().top());
  QCOMPARE(lx.View()->geometry().bottom(), closed.bottom());
  QTest::keyClicks(bar->Box(), "cat");
  QTRY_COMPARE(bar->Count()->text(), QStringLiteral("1 of 3"));
  bar->NextButton()->click();
  QTRY_COMPARE(bar->Count()->text(), QStringLiteral("2 of 3"));
  QTest::keyClick(bar->Box(), Qt::Key_Return);
  QTRY_COMPARE(bar->Count()->text(), QStringLiteral("3 of 3"));
  bar->PreviousButton()->click();
  QTRY_COMPARE(bar->Count()->text(), QStringLiteral("2 of 3"));
  // Another entry under the open bar is counted anew.
  QVERIFY(ShowEntry(lx, "dog", "no such"));
  QTRY_COMPARE(bar->Count()->text(), QStringLiteral("0 of 0"));
  QTest::keyClick(bar->Box(), Qt::Key_Escape);
  QTRY_VERIFY(!bar->isVisible());
  QCOMPARE(lx.View()->geometry(), closed);
  QTRY_VERIFY(lx.MainEdit()->hasFocus());
}

void AidsTest::zoomIsKeptByDictionaryAcrossARestart() {
  DataFolder data;
  QVERIFY(data.ok());
  data.SetEntries(kEntries);
  data.Write("Extra.DIC", EntryFileBytes({"a@a", "colour@colour n.", "z@z"}));
  data.EditConfig([](AppConfig& cfg) {
    CDictInfo d = cfg.m_arrDicts[0];
    d.m_strName = u"Extra";
    cfg.m_arrDicts.push_back(d);
  });
  {
    Lexara lx(data);
    QVERIFY(lx.Start());
    QVERIFY(Activate(lx));
    QVERIFY(ShowEntry(lx, "cat", "a small"));
    QTest::keyClick(lx.MainEdit(), Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(lx.MainEdit(), Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(lx.app().Zoom(), 1.25);
    QTRY_COMPARE(lx.View()->zoomFactor(), 1.25);
    // Ctrl and the wheel, one notch towards the user: a step back.
    const QPoint at = EngineWidget(lx)->rect().center();
    QWheelEvent wheel(at, EngineWidget(lx)->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(EngineWidget(lx), &wheel);
    QCOMPARE(lx.app().Zoom(), 1.1);

    QVERIFY(lx.app().MakeCurrent(1));
    QVERIFY(Activate(lx));  // after the first open's progress dialog
    QCOMPARE(lx.app().Zoom(), 1.0);
    QTRY_COMPARE(lx.View()->zoomFactor(), 1.0);
    QTest::keyClick(lx.MainEdit(), Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(lx.app().Zoom(), 0.9);
    QVERIFY(lx.app().MakeCurrent(0));
    QCOMPARE(lx.app().Zoom(), 1.1);
    QTRY_COMPARE(lx.View()->zoomFactor(), 1.1);
    lx.CloseConfirmed();
  }
  const auto zoom = [&data] {
    return QJsonDocument::fromJson(data.Read("Lexara.json")).object().value("zoom").toObject();
  };
  QCOMPARE(zoom(), (QJsonObject{{"Demo", 1.1}, {"Extra", 0.9}}));
  {
    Lexara lx(data);
    QVERIFY(lx.Start());
    QVERIFY(Activate(lx));
    QCOMPARE(lx.app().Zoom(), 1.1);
    QTRY_COMPARE(lx.View()->zoomFactor(), 1.1);
    // The window's idle update enables the command once the display is up.
    QTRY_VERIFY(lx.Action(ids::kZoomActualSize)->isEnabled());
    QTest::keyClick(lx.MainEdit(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(lx.app().Zoom(), 1.0);
    QVERIFY(!lx.app().IsCommandEnabled(ids::kZoomActualSize));
    lx.CloseConfirmed();
  }
  QCOMPARE(zoom(), (QJsonObject{{"Extra", 0.9}}));
}

void AidsTest::saveEntryAsWritesNothingRemote() {
  DataFolder data;
  QVERIFY(data.ok());
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QVERIFY(picture.save(data.File("dot.png")));
  const QString dot = QUrl::fromLocalFile(data.File("dot.png")).toString();
  data.SetEntries(
      {"a@a",
       "cat@<b>cat</b> a small animal <script>document.title='x'</script>"
       "<img src=\"http://example.com/track.png\"><img src=\"" +
           dot +
           "\"><a href=\"https://example.com/cat\" onclick=\"steal()\">more</a> "
           "<a href=\"#dog\">dog</a> <span style=\"background: url(http://example.com/bg)\">"
           "purrs</span><iframe src=\"https://example.com/frame\"></iframe>",
       "dog@dog", "z@z"});
  Lexara lx(data);
  QVERIFY(lx.Start());
  QVERIFY(!lx.app().IsCommandEnabled(ids::kSaveEntryAs));  // no entry shown yet
  QVERIFY(ShowEntry(lx, "cat", "cat a small animal"));
  QString suggested;
  const QString path = data.File("saved.html");
  lx.app().SetSaveChooser([&](const QString& s) {
    suggested = s;
    return path;
  });
  QVERIFY(lx.app().IsCommandEnabled(ids::kSaveEntryAs));
  lx.Action(ids::kSaveEntryAs)->trigger();
  QVERIFY(suggested.endsWith(QStringLiteral("/cat.html")));
  QTRY_VERIFY(QFile::exists(path));
  const QString html = QString::fromUtf8(data.Read("saved.html"));
  QVERIFY2(html.startsWith(QStringLiteral("<!DOCTYPE html>")), qPrintable(html));
  QVERIFY(html.contains(QStringLiteral("<b>cat</b> a small animal")));
  QVERIFY(html.contains(QStringLiteral(">purrs</span>")));
  QVERIFY(html.contains(QStringLiteral("<a href=\"#dog\">dog</a>")));
  QVERIFY(html.contains(QStringLiteral(">more</a>")));
  // The fonts as shown, inline.
  QVERIFY(html.contains(QStringLiteral("<body style=\"font-family: ")));
  QVERIFY(html.contains(QStringLiteral("<font size=")));
  // The local picture inside the file.
  QVERIFY(html.contains(QStringLiteral("src=\"data:image/png;base64,")));
  for (const char* gone : {"<script", "example.com", "onclick", "file:", "<iframe", "url("})
    QVERIFY2(!html.contains(QLatin1String(gone), Qt::CaseInsensitive), gone);
  QVERIFY(lx.told.isEmpty());
  // Cancelled: nothing is written (a save after it is done after it).
  QFile::remove(path);
  lx.app().SetSaveChooser([](const QString&) { return QString(); });
  lx.Action(ids::kSaveEntryAs)->trigger();
  const QString later = data.File("later.html");
  lx.app().SetSaveChooser([&](const QString&) { return later; });
  lx.Action(ids::kSaveEntryAs)->trigger();
  QTRY_VERIFY(QFile::exists(later));
  QVERIFY(!QFile::exists(path));
}

void AidsTest::printAsksForThePrinterAndPrints() {
  DataFolder data;
  QVERIFY(data.ok());
  data.SetEntries(kEntries);
  Lexara lx(data);
  QVERIFY(lx.Start());
  int asked = 0;
  const QString pdf = data.File("entry.pdf");
  bool go = false;
  lx.app().SetPrintAsker([&](QPrinter* printer) {
    ++asked;
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    return go;
  });
  QVERIFY(!lx.app().IsCommandEnabled(ids::kPrintEntry));  // no entry shown yet
  QVERIFY(ShowEntry(lx, "cat", "a small"));
  QVERIFY(lx.app().IsCommandEnabled(ids::kPrintEntry));
  // Cancelled in the dialog: nothing printed, Print stays on.
  lx.Action(ids::kPrintEntry)->trigger();
  QCOMPARE(asked, 1);
  QVERIFY(lx.app().IsCommandEnabled(ids::kPrintEntry));
  go = true;
  lx.Action(ids::kPrintEntry)->trigger();
  QCOMPARE(asked, 2);
  QVERIFY(!lx.app().IsCommandEnabled(ids::kPrintEntry));  // one print at a time
  QTRY_VERIFY_WITH_TIMEOUT(lx.app().IsCommandEnabled(ids::kPrintEntry), 20000);
  QVERIFY(data.Read("entry.pdf").startsWith("%PDF"));
  QVERIFY(lx.told.isEmpty());
}

}  // namespace lexara::test

LEXARA_UI_TEST_MAIN(lexara::test::AidsTest)
#include "aids_test.moc"
