// What the window adds to a lookup: the "Found in" and "Did you mean" lines
// of a miss with their links, the rule pane of a base form, following the
// input language by script, and the Hunspell box of Select Dictionary.
// Three small dictionaries: Demo (English, current), Extra (English) and
// RusEng (Cyrillic case strings).
#include "ui/forgiving.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <memory>

#include "base/env.h"
#include "config/settings.h"
#include "dicts/select_dictionary.h"
#include "res/ids.h"
#include "tests/ui/ui_support.h"
#include "ui/main_frame.h"
#include "ui/url_guard.h"
#include "ui/web_view.h"
#include "wordbase/stems.h"
#include "wordbase/suggest.h"
#include "wordbase/word_string.h"

namespace lexara::test {
namespace {

const char16_t kRusUp[] = u"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
const char16_t kRusLo[] = u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя";

// Adds a dictionary record with its entry file and builds its offset index,
// as its first open as the current dictionary would.
void AddDictionary(const DataFolder& data, const std::u16string& name, const QStringList& lines,
                   const std::u16string& up = {}, const std::u16string& lo = {}) {
  data.Write(QString::fromStdU16String(name) + QStringLiteral(".DIC"), EntryFileBytes(lines));
  data.EditConfig([&](AppConfig& cfg) {
    CDictInfo d = cfg.m_arrDicts[0];
    d.m_strName = name;
    d.m_strInfo = name;
    if (!up.empty()) {
      d.m_strUpCase = up;
      d.m_strLoCase = lo;
    }
    cfg.m_arrDicts.push_back(d);
  });
  AppConfig one = data.Config();
  one.m_nCurDict = static_cast<int32_t>(one.m_arrDicts.size()) - 1;
  CWordString ws(Env::Default(), data.folder(), &one);
  ws.OpenWordBase();
}

// Demo, Extra and RusEng; Demo current. The headword "colou<i>" must come
// out as text, not as markup.
void MakeThree(const DataFolder& data) {
  data.SetEntries({"a@a", "cat@cat n. кошка", "color@color n. цвет", "colou<i>@odd one",
                   "dog@dog n. собака", "walk@walk v. идти", "z@z"});
  AddDictionary(data, u"Extra", {"a@a", "colour@colour n. British", "z@z"});
  AddDictionary(data, u"RusEng", {"а@а", "кошка@cat, puss", "собака@dog", "я@я"}, kRusUp, kRusLo);
}

// Typed letter by letter at the caret, each a change of the box.
void Type(QLineEdit* edit, const QString& text) {
  for (QChar c : text) edit->insert(QString(c));
}

QString BodyText(Lexara& lx) { return ReadBody(lx.View()).text; }

QString CurrentName(Lexara& lx) {
  return QString::fromStdU16String(lx.app().Config().CurrentDict().m_strName);
}

QLabel* RulePane(Lexara& lx) {
  return lx.Frame()->statusBar()->findChild<QLabel*>(QString::number(ids::kRulePane));
}

}  // namespace

class ForgivingTest : public QObject {
  Q_OBJECT

 private slots:
  void missShowsFoundInAndDidYouMean();
  void foundInLinkOpensThatDictionary();
  void didYouMeanLinkLooksTheWordUp();
  void linksOfAnOlderMissDoNothing();
  void entryMarkupCannotUseTheLinks();
  void headwordLinkToOtherDictionaries_data();
  void headwordLinkToOtherDictionaries();
  void rulePaneNamesTheRule_data();
  void rulePaneNamesTheRule();
  void hunspellStemIsShown();
  void scriptSwitchesBothWays();
  void followInputLanguageOff();
  void settingsNestedTooDeepGiveTheDefaults();
  void unsavedChangesKeepTheDictionary();
  void hunspellBoxStoresItsChoice();
  void suggestionIndexIsMadeAfterAMissAndAPause();
};

void ForgivingTest::missShowsFoundInAndDidYouMean() {
  DataFolder data;
  QVERIFY(data.ok());
  MakeThree(data);
  Lexara lx(data);
  QVERIFY(lx.Start());
  QCOMPARE(CurrentName(lx), QStringLiteral("Demo"));
  lx.app().Forgiving()->WaitForIndex();
  QTest::keyClicks(lx.MainEdit(), QStringLiteral("colour"));
  QTRY_VERIFY(BodyText(lx).contains(QStringLiteral("Did you mean:")));
  const QString text = BodyText(lx);
  QVERIFY2(text.contains(QStringLiteral("Found in: Extra")), qPrintable(text));
  bool live = false;
  QCOMPARE(LinkTextsInDisplay(lx.View(), QStringLiteral("p.found-in a"), &live),
           QStringList{"Extra"});
  QVERIFY(live);
  const QStringList suggested =
      LinkTextsInDisplay(lx.View(), QStringLiteral("p.did-you-mean a"), &live);
  QVERIFY(live);
  QVERIFY2(suggested.contains(QStringLiteral("color")), qPrintable(suggested.join(u'|')));
  QVERIFY(suggested.contains(QStringLiteral("colou<i>")));
  QVERIFY(!suggested.contains(QStringLiteral("colour")));  // not in Demo
  // The headword's "<i>" as characters of the page, not as an element.
  QCOMPARE(
      EvalInDisplay(lx.View(), QStringLiteral("document.querySelectorAll('i').length")).toInt(), 0);
  // The current dictionary and the word list stay as the miss left them.
  QCOMPARE(CurrentName(lx), QStringLiteral("Demo"));
  QCOMPARE(lx.SelectedLine(), -1);

  // A word that no dictionary and no suggestion fits says only that it is
  // not there, with the offer to add it.
  lx.MainEdit()->setText(QStringLiteral("qqqqqqqqq"));
  QTRY_VERIFY(BodyText(lx).startsWith(QString::fromUtf8(kNoEntryText).arg("qqqqqqqqq", "Demo")));
  QVERIFY(BodyText(lx).contains(QString::fromUtf8(kAddWordText).arg("qqqqqqqqq", "Demo")));
  QVERIFY(!BodyText(lx).contains(QString::fromUtf8(kFoundInText)));
  QVERIFY(!BodyText(lx).contains(QString::fromUtf8(kDidYouMeanText)));
  QVERIFY(!lx.app().Forgiving()->MissMarkup().empty());
  // An exact match shows only its entry.
  lx.MainEdit()->setText(QStringLiteral("dog"));
  QTRY_COMPARE(BodyText(lx), QStringLiteral("dog n. собака"));
}

void ForgivingTest::foundInLinkOpensThatDictionary() {
  DataFolder data;
  QVERIFY(data.ok());
  MakeThree(data);
  Lexara lx(data);
  QVERIFY(lx.Start());
  lx.MainEdit()->setText(QStringLiteral("colour"));
  QTRY_VERIFY(BodyText(lx).contains(QStringLiteral("Found in: Extra")));
  QVERIFY(ClickInDisplay(lx.View(), QStringLiteral("p.found-in a")));
  QTRY_COMPARE(CurrentName(lx), QStringLiteral("Extra"));
  QTRY_COMPARE(BodyText(lx), QStringLiteral("colour n. British"));
  QCOMPARE(lx.MainEdit()->text(), QStringLiteral("colour"));
  QCOMPARE(lx.SelectedText(), QStringLiteral("colour"));
}

void ForgivingTest::didYouMeanLinkLooksTheWordUp() {
  DataFolder data;
  QVERIFY(data.ok());
  MakeThree(data);
  Lexara lx(data);
  QVERIFY(lx.Start());
  lx.app().Forgiving()->WaitForIndex();
  lx.MainEdit()->setText(QStringLiteral("colr"));
  QTRY_VERIFY(BodyText(lx).contains(QStringLiteral("Did you mean:")));
  bool live = false;
  const QStringList words =
      LinkTextsInDisplay(lx.View(), QStringLiteral("p.did-you-mean a"), &live);
  const int i = static_cast<int>(words.indexOf(QStringLiteral("color")));
  QVERIFY2(i >= 0, qPrintable(words.join(u'|')));
  QVERIFY(ClickInDisplay(lx.View(), QStringLiteral("p.did-you-mean a:nth-of-type(%1)").arg(i + 1)));
  QTRY_COMPARE(BodyText(lx), QStringLiteral("color n. цвет"));
  QCOMPARE(lx.MainEdit()->text(), QStringLiteral("color"));
  QCOMPARE(CurrentName(lx), QStringLiteral("Demo"));
}

// A link kept from the page of an earlier miss names a word of that miss;
// after another miss it does nothing.
void ForgivingTest::linksOfAnOlderMissDoNothing() {
  DataFolder data;
  QVERIFY(data.ok());
  MakeThree(data);
  Lexara lx(data);
  QVERIFY(lx.Start());
  lx.MainEdit()->setText(QStringLiteral("colour"));
  QTRY_VERIFY(BodyText(lx).contains(QStringLiteral("Found in: Extra")));
  const QString old_href =
      EvalInDisplay(lx.View(), QStringLiteral("document.querySelector('p.found-in a').href"))
          .toString();
  lx.MainEdit()->setText(QStringLiteral("colr"));
  QTRY_VERIFY(!BodyText(lx).contains(QStringLiteral("Found in")));
  QVERIFY(CommandLinks::Run(QUrl(old_href)));  // the key is live, the miss is not
  QTest::qWait(200);
  QCOMPARE(CurrentName(lx), QStringLiteral("Demo"));
}

// An entry that copies the links' shape cannot know their key.
void ForgivingTest::entryMarkupCannotUseTheLinks() {
  DataFolder data;
  QVERIFY(data.ok());
  data.SetEntries({"a@a", "trap@<a href=\"lexara://command/found-in/1-0?key=x\">go</a>", "z@z"});
  AddDictionary(data, u"Extra", {"a@a", "colour@colour n.", "z@z"});
  Lexara lx(data);
  QVERIFY(lx.Start());
  lx.MainEdit()->setText(QStringLiteral("colour"));
  QTRY_VERIFY(BodyText(lx).contains(QStringLiteral("Found in: Extra")));
  lx.MainEdit()->setText(QStringLiteral("trap"));
  QTRY_COMPARE(BodyText(lx), QStringLiteral("go"));
  QVERIFY(ClickInDisplay(lx.View(), QStringLiteral("a")));
  QTest::qWait(300);
  QCOMPARE(CurrentName(lx), QStringLiteral("Demo"));
}

// An entry's link to a word that the current dictionary does not have (a
// reversed dictionary links the headwords of its source) is taken to the
// dictionaries that have it.
void ForgivingTest::headwordLinkToOtherDictionaries_data() {
  QTest::addColumn<QString>("link");
  QTest::addColumn<bool>("modified");    // unsaved changes in Demo
  QTest::addColumn<QString>("answer");   // to the save question: "", "Yes", "Cancel"
  QTest::addColumn<QString>("current");  // afterwards
  QTest::addColumn<QString>("shown");    // the entry pane's text, or the start of it
  QTest::addColumn<QString>("source");   // the dictionary Demo was made from, as "Lexara.json" says
  QTest::newRow("in one other dictionary") << "colour" << false << ""
                                           << "Extra"
                                           << "colour n. British"
                                           << "";
  QTest::newRow("in one other, another script") << "собака" << false << ""
                                                << "RusEng"
                                                << "dog"
                                                << "";
  QTest::newRow("in one other, unsaved changes saved") << "colour" << true << "Yes"
                                                       << "Extra"
                                                       << "colour n. British"
                                                       << "";
  QTest::newRow("in one other, switch cancelled") << "colour" << true << "Cancel"
                                                  << "Demo"
                                                  << "see colour"
                                                  << "";
  QTest::newRow("in two others: the miss page")
      << "кошка" << false << ""
      << "Demo"
      << QString::fromUtf8(kNoEntryText).arg(QStringLiteral("кошка"), QStringLiteral("Demo")) << "";
  QTest::newRow("in two others, one of them its source: there") << "кошка" << false << ""
                                                                << "RusEng"
                                                                << "cat, puss"
                                                                << "RusEng";
  QTest::newRow("in none: nothing") << "nosuchword" << false << ""
                                    << "Demo"
                                    << "see colour"
                                    << "";
}

void ForgivingTest::headwordLinkToOtherDictionaries() {
  QFETCH(QString, link);
  QFETCH(bool, modified);
  QFETCH(QString, answer);
  QFETCH(QString, current);
  QFETCH(QString, shown);
  QFETCH(QString, source);
  DataFolder data;
  QVERIFY(data.ok());
  if (!source.isEmpty())
    data.Write(QStringLiteral("Lexara.json"),
               QStringLiteral("{\"dictionaries\": {\"Demo\": {\"source\": \"%1\"}}}")
                   .arg(source)
                   .toUtf8());
  // The link as the reversal writes one.
  data.SetEntries({"a@a", "cat@cat n. кошка",
                   QStringLiteral("links@see <a id=\"t\" href=\"#%1\">colour</a>").arg(link),
                   "z@z"});
  AddDictionary(data, u"Extra", {"a@a", "colour@colour n. British", "z@z", "кошка@cat"});
  AddDictionary(data, u"RusEng", {"а@а", "кошка@cat, puss", "собака@dog", "я@я"}, kRusUp, kRusLo);
  Lexara lx(data);
  lx.answer = [&](const QString&, QMessageBox::StandardButtons) {
    return answer == u"Yes" ? QMessageBox::Yes : QMessageBox::Cancel;
  };
  QVERIFY(lx.Start());
  lx.MainEdit()->setText(QStringLiteral("links"));
  QTRY_COMPARE(BodyText(lx), QStringLiteral("see colour"));
  if (modified) {
    QVERIFY(lx.ws().AddEntry(u"mouse", u"mouse n. мышь"));
    lx.ws().m_bModified = true;
  }
  QVERIFY(ClickInDisplay(lx.View(), QStringLiteral("#t")));
  QTRY_VERIFY2(BodyText(lx).trimmed().startsWith(shown), qPrintable(BodyText(lx)));
  QCOMPARE(CurrentName(lx), current);
  QCOMPARE(lx.asked,
           answer.isEmpty() ? QStringList{} : QStringList{QString::fromUtf8(text::kSaveQuestion)});
  if (answer == u"Yes") QVERIFY(data.EntryLines().join(u'\n').contains(QStringLiteral("mouse@")));
  if (current != u"Demo") {
    QCOMPARE(lx.MainEdit()->text(), link);
    QCOMPARE(lx.SelectedText(), link);
  }
  if (link == u"кошка" && source.isEmpty()) {
    const QString text = BodyText(lx);
    QVERIFY2(text.contains(QStringLiteral("Found in: Extra, RusEng")), qPrintable(text));
    bool live = false;
    QCOMPARE(LinkTextsInDisplay(lx.View(), QStringLiteral("p.found-in a"), &live),
             (QStringList{"Extra", "RusEng"}));
    QVERIFY(live);
  }
  if (link == u"nosuchword") {
    // Nothing happened: the word was not looked up.
    QTest::qWait(300);
    QCOMPARE(lx.MainEdit()->text(), QStringLiteral("links"));
  }
}

void ForgivingTest::rulePaneNamesTheRule_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("pane");  // empty: hidden
  QTest::addColumn<QString>("shown");
  QTest::newRow("base form") << "walked" << QStringLiteral("walked → walk (-ed)") << "walk v. идти";
  QTest::newRow("plural") << "dogs" << QStringLiteral("dogs → dog (-s)") << "dog n. собака";
  QTest::newRow("exact") << "cat" << QString() << "cat n. кошка";
  QTest::newRow("miss") << "qqqqqqq" << QString()
                        << QString::fromUtf8(kNoEntryText).arg("qqqqqqq", "Demo") + "\n\n" +
                               QString::fromUtf8(kAddWordText).arg("qqqqqqq", "Demo");
}

void ForgivingTest::rulePaneNamesTheRule() {
  QFETCH(QString, typed);
  QFETCH(QString, pane);
  QFETCH(QString, shown);
  DataFolder data;
  QVERIFY(data.ok());
  MakeThree(data);
  Lexara lx(data);
  QVERIFY(lx.Start());
  QLabel* rule = RulePane(lx);
  QVERIFY(rule);
  // Right of the dictionary pane, which keeps its text.
  QVERIFY(rule->parentWidget() == lx.Frame()->DictPane()->parentWidget());
  const QString dict_text = lx.Frame()->DictPane()->text();
  // A base form first, so that every row starts from a shown pane.
  lx.MainEdit()->setText(QStringLiteral("dogs"));  // the box then holds "dog"
  QTRY_VERIFY(!rule->isHidden());
  lx.MainEdit()->setText(typed);
  QTRY_COMPARE(BodyText(lx), shown);
  QCOMPARE(rule->isHidden(), pane.isEmpty());
  if (!pane.isEmpty()) {
    QCOMPARE(rule->text(), pane);
    QVERIFY(rule->x() > lx.Frame()->DictPane()->x());
  }
  QCOMPARE(lx.Frame()->DictPane()->text(), dict_text);
}

void ForgivingTest::hunspellStemIsShown() {
  if (!StemmerPool().Get("ru_RU")) QSKIP("the ru_RU Hunspell dictionary is not installed");
  DataFolder data;
  QVERIFY(data.ok());
  MakeThree(data);
  Settings s;
  s.hunspell[u"RusEng"] = "ru_RU";
  QVERIFY(WriteSettings(Env::Default(), data.folder(), s).ok());
  data.EditConfig([](AppConfig& cfg) { cfg.m_nCurDict = 2; });
  Lexara lx(data);
  QVERIFY(lx.Start());
  QCOMPARE(CurrentName(lx), QStringLiteral("RusEng"));
  lx.MainEdit()->setText(QStringLiteral("кошки"));
  QTRY_COMPARE(BodyText(lx), QStringLiteral("cat, puss"));
  QCOMPARE(RulePane(lx)->text(), QStringLiteral("кошки → кошка (Hunspell ru_RU)"));
  QCOMPARE(lx.SelectedText(), QStringLiteral("кошка"));
}

void ForgivingTest::scriptSwitchesBothWays() {
  DataFolder data;
  QVERIFY(data.ok());
  MakeThree(data);
  Lexara lx(data);
  QVERIFY(lx.Start());
  QVERIFY(lx.Action(ids::kViewFollowInputLanguage)->isCheckable());
  lx.Frame()->UpdateCommandUI();
  QVERIFY(lx.Action(ids::kViewFollowInputLanguage)->isChecked());  // on by default
  Type(lx.MainEdit(), QStringLiteral("кошка"));
  QTRY_COMPARE(CurrentName(lx), QStringLiteral("RusEng"));
  QTRY_COMPARE(BodyText(lx), QStringLiteral("cat, puss"));
  QCOMPARE(lx.MainEdit()->text(), QStringLiteral("кошка"));
  // Latin goes back to the dictionary it came from, although Extra is
  // Latin too.
  lx.MainEdit()->clear();
  QTest::keyClicks(lx.MainEdit(), QStringLiteral("dog"));
  QTRY_COMPARE(CurrentName(lx), QStringLiteral("Demo"));
  QTRY_COMPARE(BodyText(lx), QStringLiteral("dog n. собака"));
  QCOMPARE(lx.MainEdit()->text(), QStringLiteral("dog"));
  // A word of the current script stays.
  lx.MainEdit()->setText(QStringLiteral("cat"));
  QTRY_COMPARE(BodyText(lx), QStringLiteral("cat n. кошка"));
  QCOMPARE(CurrentName(lx), QStringLiteral("Demo"));
}

void ForgivingTest::followInputLanguageOff() {
  DataFolder data;
  QVERIFY(data.ok());
  MakeThree(data);
  {
    Lexara lx(data);
    QVERIFY(lx.Start());
    lx.Action(ids::kViewFollowInputLanguage)->trigger();
    lx.Frame()->UpdateCommandUI();
    QVERIFY(!lx.Action(ids::kViewFollowInputLanguage)->isChecked());
    QVERIFY(!ReadSettings(Env::Default(), data.folder()).follow_input_language);
    Type(lx.MainEdit(), QStringLiteral("кошка"));
    QTRY_VERIFY(BodyText(lx).contains(QStringLiteral("Found in: RusEng")));
    QCOMPARE(CurrentName(lx), QStringLiteral("Demo"));
    lx.CloseConfirmed();
  }
  // The next start keeps it off.
  Lexara again(data);
  QVERIFY(again.Start());
  again.Frame()->UpdateCommandUI();
  QVERIFY(!again.Action(ids::kViewFollowInputLanguage)->isChecked());
  again.MainEdit()->setText(QStringLiteral("собака"));
  QTRY_VERIFY(BodyText(again).contains(QStringLiteral("Found in: RusEng")));
  QCOMPARE(CurrentName(again), QStringLiteral("Demo"));
}

// A Lexara.json nested far too deep for any recursion is damaged: the
// window starts with the defaults (Follow Input Language on), says so once,
// and leaves the file as it was.
void ForgivingTest::settingsNestedTooDeepGiveTheDefaults() {
  DataFolder data;
  QVERIFY(data.ok());
  MakeThree(data);
  const QByteArray deep = "{\"follow_input_language\": false, \"x\": " + QByteArray(100000, '[') +
                          QByteArray(100000, ']') + "}";
  data.Write(QString::fromLatin1(kSettingsFileName), deep);
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Lexara\\.json: nested deeper than 64"));
  Lexara lx(data);
  QVERIFY(lx.Start());
  Type(lx.MainEdit(), QStringLiteral("кошка"));
  QTRY_COMPARE(CurrentName(lx), QStringLiteral("RusEng"));
  QFile file(QString::fromStdString(data.folder()) + QString::fromLatin1(kSettingsFileName));
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), deep);
}

// Switching would have to ask about the changes at a keystroke: the
// dictionary stays, and the other one is offered as a link.
void ForgivingTest::unsavedChangesKeepTheDictionary() {
  DataFolder data;
  QVERIFY(data.ok());
  MakeThree(data);
  Lexara lx(data);
  QVERIFY(lx.Start());
  QVERIFY(lx.ws().AddEntry(u"mouse", u"mouse n. мышь"));
  lx.ws().m_bModified = true;  // as the word editor's store leaves it
  Type(lx.MainEdit(), QStringLiteral("кошка"));
  QTRY_VERIFY(BodyText(lx).contains(QStringLiteral("Found in: RusEng")));
  QCOMPARE(CurrentName(lx), QStringLiteral("Demo"));
  QVERIFY(lx.asked.isEmpty());
}

void ForgivingTest::hunspellBoxStoresItsChoice() {
  DataFolder data;
  QVERIFY(data.ok());
  MakeThree(data);
  // A member of another program's making survives the write.
  data.Write(QString::fromLatin1(kSettingsFileName),
             QByteArray(R"({"newer": 7, "dictionaries": {"Extra": {"hunspell": "de_DE"}}})"));
  QTemporaryDir hunspell;
  for (const char* f : {"xx_XX.aff", "xx_XX.dic", "yy.aff", "yy.dic"}) {
    QFile file(hunspell.filePath(QString::fromLatin1(f)));
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  Lexara lx(data);
  QVERIFY(lx.Start());
  auto reached = std::make_shared<bool>(false);
  QStringList items;
  QString shown_for_extra;
  OnModal<CSelectDictionary>(
      [&](CSelectDictionary* dlg) {
        dlg->SetHunspellFolder((hunspell.path() + u'/').toStdString());
        QComboBox* box = dlg->HunspellBox();
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        // The user's choice for Demo.
        box->setCurrentIndex(box->findText(QStringLiteral("xx_XX")));
        emit box->activated(box->currentIndex());
        // Selecting Extra shows Extra's choice.
        dlg->DictList()->setCurrentRow(1);
        shown_for_extra = box->currentText();
        dlg->accept();
      },
      reached);
  lx.app().RunCommand(ids::kFileOpen);
  QVERIFY(*reached);
  QCOMPARE(items, (QStringList{"none", "xx_XX", "yy"}));
  QCOMPARE(shown_for_extra, QStringLiteral("de_DE"));
  const Settings s = ReadSettings(Env::Default(), data.folder());
  QCOMPARE(QString::fromStdString(s.HunspellFor(u"Demo")), QStringLiteral("xx_XX"));
  QCOMPARE(QString::fromStdString(s.HunspellFor(u"Extra")), QStringLiteral("de_DE"));
  QVERIFY(QString::fromStdString(s.other_members).contains(QStringLiteral("newer")));
}

// The index is derived data: made only when a miss needed it, once the user
// stopped typing, off the user-interface thread, and then used.
void ForgivingTest::suggestionIndexIsMadeAfterAMissAndAPause() {
  DataFolder data;
  QVERIFY(data.ok());
  MakeThree(data);
  const QString sug = data.File(QStringLiteral("Demo.SUG"));
  Lexara lx(data);
  QVERIFY(lx.Start());
  lx.MainEdit()->setText(QStringLiteral("cat"));
  QTest::qWait(kIndexIdleMs + 500);
  QVERIFY(!QFile::exists(sug));  // no miss, no index
  lx.MainEdit()->setText(QStringLiteral("colr"));
  QTRY_VERIFY(BodyText(lx).contains(QStringLiteral("Did you mean:")));
  QVERIFY(!QFile::exists(sug));  // not while typing
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sug), 4 * kIndexIdleMs);
  lx.app().Forgiving()->WaitForIndex();
  QCOMPARE(CheckSuggestIndex(lx.ws()), SuggestIndexState::kCurrent);
  QVERIFY(!QFile::exists(data.File(QString::fromLatin1(kSuggestScratchName))));
  lx.MainEdit()->setText(QStringLiteral("colour"));
  QTRY_VERIFY(BodyText(lx).contains(QStringLiteral("Did you mean: colou<i>")) ||
              BodyText(lx).contains(QStringLiteral("Did you mean: color")));
}

}  // namespace lexara::test

LEXARA_UI_TEST_MAIN(lexara::test::ForgivingTest)
#include "forgiving_test.moc"
