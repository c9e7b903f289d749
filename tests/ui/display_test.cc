// What the entry pane and the word list show of the dictionary's own
// writing: headwords as the entries write them, and a miss that says so and
// offers to add the word.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <memory>

#include "editor/add_edit_dialog.h"
#include "editor/editor_ids.h"
#include "tests/ui/ui_support.h"
#include "ui/forgiving.h"
#include "ui/input_pane.h"
#include "ui/url_guard.h"
#include "ui/web_view.h"
#include "wordbase/word_string.h"

namespace lexara::test {
namespace {

// Entries as an import writes them: the key, then the source's headword in
// bold before the article.
const QStringList kImported = {
    "a@a",
    "catalogueraisonn\u00e9@<b>catalogue raisonn\u00e9</b> a list of works",
    "haus@<b>Haus</b> house",
    "quonsethut@<b>quonset hut</b> a hut of corrugated iron",
    "walk@walk v. идти",
    "z@z"};

QString BodyText(Lexara& lx) { return ReadBody(lx.View()).text; }

}  // namespace

class DisplayTest : public QObject {
  Q_OBJECT

 private slots:
  void listShowsTheWrittenHeadwords();
  void suggestionsShowTheWrittenHeadwords();
  void missSaysSoAndOffersToAdd();
  void missEscapesTheWord();
};

void DisplayTest::listShowsTheWrittenHeadwords() {
  DataFolder data;
  QVERIFY(data.ok());
  data.SetEntries(kImported);
  Lexara lx(data);
  QVERIFY(lx.Start());
  QCOMPARE(lx.ListLines().mid(0, 6),
           (QStringList{"a", "catalogue raisonn\u00e9", "Haus", "quonset hut", "walk", "z"}));
  // A pick from the list puts the written form into the box; the key stays
  // what the word base holds.
  CLXList* list = lx.List();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(3)).center());
  QCOMPARE(lx.SelectedLine(), 3);
  QCOMPARE(lx.MainEdit()->text(), QStringLiteral("quonset hut"));
  QCOMPARE(lx.CurrentHeadword(), QStringLiteral("quonsethut"));
  QTRY_COMPARE(BodyText(lx), QStringLiteral("quonset hut a hut of corrugated iron"));
  lx.List()->setFocus();
  QTest::keyClick(lx.List(), Qt::Key_Up);
  QCOMPARE(lx.MainEdit()->text(), QStringLiteral("Haus"));
  QTRY_COMPARE(BodyText(lx), QStringLiteral("Haus house"));
  // The file is as it was.
  QCOMPARE(data.EntryLines(), kImported);
}

void DisplayTest::suggestionsShowTheWrittenHeadwords() {
  DataFolder data;
  QVERIFY(data.ok());
  data.SetEntries(kImported);
  Lexara lx(data);
  QVERIFY(lx.Start());
  lx.app().Forgiving()->WaitForIndex();
  lx.MainEdit()->setText(QStringLiteral("hxus"));
  QTRY_VERIFY(BodyText(lx).contains(QString::fromUtf8(kDidYouMeanText)));
  bool live = false;
  const QStringList words =
      LinkTextsInDisplay(lx.View(), QStringLiteral("p.did-you-mean a"), &live);
  QVERIFY(live);
  QVERIFY2(words.contains(QStringLiteral("Haus")), qPrintable(words.join(u'|')));
  QVERIFY(!words.contains(QStringLiteral("haus")));
  const int i = static_cast<int>(words.indexOf(QStringLiteral("Haus")));
  QVERIFY(ClickInDisplay(lx.View(), QStringLiteral("p.did-you-mean a:nth-of-type(%1)").arg(i + 1)));
  QTRY_COMPARE(BodyText(lx), QStringLiteral("Haus house"));
  QCOMPARE(lx.CurrentHeadword(), QStringLiteral("haus"));
}

void DisplayTest::missSaysSoAndOffersToAdd() {
  DataFolder data;
  QVERIFY(data.ok());
  data.SetEntries(kImported);
  Lexara lx(data);
  QVERIFY(lx.Start());
  lx.MainEdit()->setText(QStringLiteral("serendipity"));
  QTRY_VERIFY(BodyText(lx).startsWith(QStringLiteral("No entry for “serendipity” in Demo.")));
  bool live = false;
  QCOMPARE(LinkTextsInDisplay(lx.View(), QStringLiteral("p.add-word a"), &live),
           QStringList{QStringLiteral("Add “serendipity” to Demo…")});
  QVERIFY(live);
  // In the entry pane's own style: inside the output font's element, as
  // an entry is.
  QVERIFY(ReadBody(lx.View()).html.contains(QStringLiteral("<font")));

  auto reached = std::make_shared<bool>(false);
  QString mode, headword;
  lx.answer = [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Yes; };
  OnModal<CDialogAddEditWord>(
      [&](CDialogAddEditWord* dlg) {
        mode = dlg->Mode();
        headword = dlg->HeadwordBox()->text();
        dlg->reject();
      },
      reached);
  QVERIFY(ClickInDisplay(lx.View(), QStringLiteral("p.add-word a")));
  QTRY_VERIFY(*reached);
  QCOMPARE(mode, QString::fromUtf8(editor_text::kModeAdd));
  QCOMPARE(headword, QStringLiteral("serendipity"));
  QTRY_VERIFY(!QApplication::activeModalWidget());
  QCOMPARE(data.EntryLines(), kImported);

  // An entry found shows only the entry.
  lx.MainEdit()->setText(QStringLiteral("walk"));
  QTRY_COMPARE(BodyText(lx), QStringLiteral("walk v. идти"));
}

// The typed word is text of the page, never markup.
void DisplayTest::missEscapesTheWord() {
  DataFolder data;
  QVERIFY(data.ok());
  data.SetEntries(kImported);
  Lexara lx(data);
  QVERIFY(lx.Start());
  lx.MainEdit()->setText(QStringLiteral("qq<i>x</i>&amp;"));
  QTRY_VERIFY(BodyText(lx).startsWith(QStringLiteral("No entry for “qq<i>x</i>&amp;” in Demo.")));
  QCOMPARE(
      EvalInDisplay(lx.View(), QStringLiteral("document.querySelectorAll('i').length")).toInt(), 0);
  bool live = false;
  QCOMPARE(LinkTextsInDisplay(lx.View(), QStringLiteral("p.add-word a"), &live),
           QStringList{QStringLiteral("Add “qq<i>x</i>&amp;” to Demo…")});
}

}  // namespace lexara::test

LEXARA_UI_TEST_MAIN(lexara::test::DisplayTest)
#include "display_test.moc"
