// The window without a dictionary it can open: the entry pane says why and
// offers, as links, the dictionaries installed on the machine and an empty
// one; the File, Import menu lists the same. The installed dictionaries are
// dictd pairs written here into a folder of the test's own.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "base/progress.h"
#include "base/prompts.h"
#include "config/config_file.h"
#include "dicts/new_dictionary.h"
#include "formats/import.h"
#include "res/dict_ids.h"
#include "res/ids.h"
#include "tests/ui/ui_support.h"
#include "ui/main_frame.h"
#include "ui/progress_dlg.h"
#include "ui/url_guard.h"
#include "ui/web_view.h"
#include "wordbase/word_string.h"

namespace lexara::test {
namespace {

// Writes a number as dictd index files carry it: base 64, most significant digit first, no
// padding. 75 is 1 * 64 + 11 and gives "BL". The loop tests at its end, so 0 gives "A" and not an
// empty field. The value must not be negative, or the remainder would index before the alphabet.
QString DictdNumber(qint64 v) {
  static const QString digits =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
  QString s;
  do {
    s.prepend(digits[v % 64]);
    v /= 64;
  } while (v != 0);
  return s;
}

// A dictd pair stem.index and stem.dict: a short name (when not empty) and
// the articles, "headword\ttext". `cut` leaves the data short of its last
// article's end.
bool WriteDictd(const QString& stem, const QString& title, const QStringList& articles,
                bool cut = false) {
  QByteArray data, index;
  // Index lines keep the order the articles are given in; nothing here sorts them, so callers pass
  // headwords already in order.
  QStringList all = articles;
  if (!title.isEmpty()) all.prepend(QStringLiteral("00-database-short\t") + title);
  for (const QString& a : all) {
    // The headword is repeated as the article's first line, and the text is everything after the
    // first tab. Conversion to UTF-8 comes before any size is taken, because the index counts
    // bytes: "cat" with its Russian word is 3 + 1 + 10 + 1 = 15 bytes, "P".
    const QByteArray article =
        (a.section(u'\t', 0, 0) + u'\n' + a.section(u'\t', 1) + u'\n').toUtf8();
    // The offset is the size of the data so far, so the index line has to be built before the
    // article is appended. After the 38 bytes of the "Animals <Test> & Co" title article, "cat"
    // gets offset "m" and length "P".
    index += (a.section(u'\t', 0, 0) + u'\t' + DictdNumber(data.size()) + u'\t' +
              DictdNumber(article.size()) + u'\n')
                 .toUtf8();
    data += article;
  }
  // Only the data is shortened; the index still has the full lengths. For "broken" the last
  // article is promised 11 bytes and 7 are left, which ends it inside a letter.
  if (cut) data.chop(4);
  QFile i(stem + QStringLiteral(".index")), d(stem + QStringLiteral(".dict"));
  // False as soon as one file does not open or takes fewer bytes than given. Both files are closed
  // by their destructors on return.
  return i.open(QIODevice::WriteOnly) && i.write(index) == index.size() &&
         d.open(QIODevice::WriteOnly) && d.write(data) == data.size();
}

// The names keep the order of the records, so the comparisons in the tests also check where a new
// record was put.
QStringList RecordNames(const AppConfig& cfg) {
  QStringList names;
  for (const CDictInfo& d : cfg.m_arrDicts) names << QString::fromStdU16String(d.m_strName);
  return names;
}

}  // namespace

class OfferTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();

  void offerSaysWhyAndNamesTheInstalled_data();
  void offerSaysWhyAndNamesTheInstalled();
  void anInstalledOneImportsAndBecomesCurrent();
  void aDictionaryOfTheFolderOpens();
  void anImportIntoANewFolderIsCurrentAtTheNextStart();
  void theEmptyOneIsTheNewDictionaryDialog_data();
  void theEmptyOneIsTheNewDictionaryDialog();
  void aFailedImportIsTold();
  void onlyTheOffersOwnLinksRun();
  void importMenu_data();
  void importMenu();
  void aFileOfAnyFormatImports();
  void aReversedDictionaryFromTheMenu();

 private:
  // A window on a data folder whose current dictionary is "Missing", with
  // the test's installed dictionaries (or none).
  std::unique_ptr<Lexara> Start(const DataFolder& data, bool installed = true);
  // Adds the records "Own", whose entry file is a copy of the demo's, and
  // "Gone", which has none.
  static void AddOwnRecords(const DataFolder& data);

  // Lives as long as the test object, so the dictd pairs are there for every window the tests
  // open, and the folder is removed at the end.
  QTemporaryDir installed_;
};

void OfferTest::initTestCase() {
  QVERIFY(installed_.isValid());
  // Three kinds of pair: a title with characters that mean something in HTML and in menu texts, no
  // title at all, and a title over data that is cut short.
  QVERIFY(WriteDictd(
      installed_.filePath(QStringLiteral("animals")), QStringLiteral("Animals <Test> & Co"),
      {QStringLiteral("cat\tкошка"), QStringLiteral("dog\tсобака"), QStringLiteral("Emu\tэму")}));
  QVERIFY(WriteDictd(installed_.filePath(QStringLiteral("birds")), QString(),
                     {QStringLiteral("owl\tсова"), QStringLiteral("tit\tсиница")}));
  QVERIFY(WriteDictd(installed_.filePath(QStringLiteral("broken")), QStringLiteral("Broken"),
                     {QStringLiteral("one\tодин"), QStringLiteral("two\tдва")}, true));
}

// Returns null when the window does not start, and callers check for that: QVERIFY returns without
// a value, so it cannot be used in a function with this return type.
std::unique_ptr<Lexara> OfferTest::Start(const DataFolder& data, bool installed) {
  // The record is renamed before the window is made, since the window reads the configuration at
  // its start. Only the record changes its name, so no entry file goes with it.
  data.EditConfig([](AppConfig& cfg) { cfg.m_arrDicts[0].m_strName = u"Missing"; });
  const QString root = installed_.path();
  // The lambda holds root and installed by reference, so it may run only while this function does.
  auto lx = std::make_unique<Lexara>(data, [&](CCorvaneApp::Options& o) {
    InstalledRoots roots;
    if (installed) roots.dictd.push_back(root.toStdString());
    // The whole set of roots is replaced, not added to, so dictionaries installed on the machine
    // running the test cannot get into the expected lists.
    o.installed_roots = roots;
  });
  if (!lx->Start()) return nullptr;
  return lx;
}

void OfferTest::AddOwnRecords(const DataFolder& data) {
  data.Write(QStringLiteral("Own.DIC"), data.Read(QStringLiteral("Demo.DIC")));
  data.EditConfig([](AppConfig& cfg) {
    cfg.m_arrDicts.emplace_back(u"Gone", u"");
    cfg.m_arrDicts.emplace_back(u"Own", u"");
  });
}

void OfferTest::offerSaysWhyAndNamesTheInstalled_data() {
  QTest::addColumn<bool>("entry_file");  // a Missing.DIC that does not open
  QTest::addColumn<bool>("own");         // AddOwnRecords
  QTest::addColumn<bool>("installed");
  QTest::addColumn<QString>("why");
  QTest::addColumn<QStringList>("links");
  const QString animals = QStringLiteral("Animals <Test> & Co");
  const QStringList all = {animals, QStringLiteral("birds"), QStringLiteral("Broken"),
                           QString::fromUtf8(text::kOfferEmpty)};
  const QString welcome = QString::fromUtf8(text::kOfferWelcome) + u' ';
  QTest::newRow("a new data folder")
      << false << false << true << welcome + QString::fromUtf8(text::kOfferWelcomeChoose) << all;
  QTest::newRow("no entry file")
      << false << true << true
      << QString::fromUtf8(text::kOfferNoEntryFile).arg("Missing", "Missing.DIC") + u' ' +
             QString::fromUtf8(text::kOfferChooseOwn)
      << QStringList{QStringLiteral("Own")} + all;
  QTest::newRow("an entry file that does not open")
      << true << false << true
      << QString::fromUtf8(text::kOfferCannotOpen).arg("Missing") + u' ' +
             QString::fromUtf8(text::kOfferChoose)
      << all;
  QTest::newRow("a new data folder, nothing installed")
      << false << false << false << welcome + QString::fromUtf8(text::kOfferNoneInstalled)
      << QStringList{QString::fromUtf8(text::kOfferEmpty)};
  QTest::newRow("nothing installed") << true << false << false
                                     << QString::fromUtf8(text::kOfferCannotOpen).arg("Missing") +
                                            u' ' + QString::fromUtf8(text::kOfferNoneInstalled)
                                     << QStringList{QString::fromUtf8(text::kOfferEmpty)};
  // The folder's own dictionaries that have their files come first; the
  // current one, which does not open, is not among them.
  QTest::newRow("the folder's own first")
      << true << true << true
      << QString::fromUtf8(text::kOfferCannotOpen).arg("Missing") + u' ' +
             QString::fromUtf8(text::kOfferChooseOwn)
      << QStringList{QStringLiteral("Own")} + all;
  QTest::newRow("the folder's own, nothing installed")
      << false << true << false
      << QString::fromUtf8(text::kOfferNoEntryFile).arg("Missing", "Missing.DIC") + u' ' +
             QString::fromUtf8(text::kOfferChooseOwn)
      << QStringList{QStringLiteral("Own"), QString::fromUtf8(text::kOfferEmpty)};
}

void OfferTest::offerSaysWhyAndNamesTheInstalled() {
  QFETCH(bool, entry_file);
  QFETCH(bool, own);
  QFETCH(bool, installed);
  QFETCH(QString, why);
  QFETCH(QStringList, links);
  DataFolder data;
  QVERIFY(data.ok());
  // An entry file whose offset index cannot be read (a folder stands in its
  // place).
  if (entry_file) {
    data.Write(QStringLiteral("Missing.DIC"), data.Read(QStringLiteral("Demo.DIC")));
    QVERIFY(QDir(data.path()).mkdir(QStringLiteral("Missing.DAT")));
  }
  if (own) AddOwnRecords(data);
  std::unique_ptr<Lexara> lx = Start(data, installed);
  QVERIFY(lx);
  QVERIFY(lx->app().OfferShown());
  QTRY_VERIFY(ReadBody(lx->View()).text.startsWith(why));

  const QVariantList shown =
      EvalInDisplay(lx->View(),
                    QStringLiteral("Array.prototype.map.call(document.querySelectorAll('a'),"
                                   "function(a){return [a.textContent, a.href];})"))
          .toList();
  QStringList texts;
  for (const QVariant& a : shown) {
    texts << a.toList().value(0).toString();
    const QUrl href(a.toList().value(1).toString());
    QVERIFY2(CommandLinks::IsLive(href), qPrintable(href.toString()));
  }
  QCOMPARE(texts, links);  // the titles as the files give them, markup and all
  // One short paragraph: nothing of the entry pane's besides.
  QCOMPARE(
      EvalInDisplay(lx->View(), QStringLiteral("document.querySelectorAll('p').length")).toInt(),
      1);

  // Typing into the empty window keeps the offer in the entry pane.
  QTest::keyClicks(lx->MainEdit(), QStringLiteral("cat"));
  QTest::qWait(100);
  QTRY_VERIFY(ReadBody(lx->View()).text.startsWith(why));
  QVERIFY(lx->app().OfferShown());
}

void OfferTest::anInstalledOneImportsAndBecomesCurrent() {
  DataFolder data;
  QVERIFY(data.ok());
  std::unique_ptr<Lexara> lx = Start(data);
  QVERIFY(lx);
  QTRY_VERIFY(ReadBody(lx->View()).text.contains(QStringLiteral("Animals")));
  struct Shows : QObject {
    QWidget* frame = nullptr;
    int shown = 0;
    bool frame_disabled = false;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show && qobject_cast<CProgressDlg*>(o)) {
        ++shown;
        frame_disabled = frame_disabled || !frame->isEnabled();
      }
      return false;
    }
  } shows;
  shows.frame = lx->Frame();
  qApp->installEventFilter(&shows);
  QVERIFY(ClickInDisplay(lx->View(), QStringLiteral("li:nth-child(1) a")));
  QTRY_COMPARE(QString::fromStdU16String(lx->ws().m_strName), QStringLiteral("animals"));
  qApp->removeEventFilter(&shows);

  QVERIFY(shows.shown > 0);
  QVERIFY(shows.frame_disabled);
  QVERIFY(lx->Frame()->isEnabled());
  const AppConfig& cfg = lx->app().Config();
  QCOMPARE(RecordNames(cfg), (QStringList{"Missing", "animals"}));
  QCOMPARE(cfg.m_nCurDict, 1);
  QVERIFY(!lx->app().OfferShown());
  QTRY_VERIFY(IsCleared(ReadBody(lx->View())));
  QCOMPARE(lx->ListLines(), (QStringList{"cat", "dog", "Emu"}));  // as the source writes it
  auto* pane = lx->Frame()->findChild<QLabel*>(QString::number(ids::kDictPane));
  QVERIFY(pane->text().startsWith(QStringLiteral(" animals:  ")));
  QVERIFY(QFile::exists(data.File(QStringLiteral("animals.DIC"))));
  // Stored at once, current.
  QCOMPARE(RecordNames(data.Config()), (QStringList{"Missing", "animals"}));
  QCOMPARE(data.Config().m_nCurDict, 1);

  QTest::keyClicks(lx->MainEdit(), QStringLiteral("Emu"));
  // The article's first line, its headword, is left out: the bold one stands for it.
  QTRY_COMPARE(ReadBody(lx->View()).text, QStringLiteral("Emu эму"));
  QCOMPARE(lx->SelectedText(), QStringLiteral("Emu"));
  QVERIFY(lx->told.isEmpty());
}

void OfferTest::aDictionaryOfTheFolderOpens() {
  DataFolder data;
  QVERIFY(data.ok());
  AddOwnRecords(data);
  std::unique_ptr<Lexara> lx = Start(data);
  QVERIFY(lx);
  QTRY_VERIFY(ReadBody(lx->View()).text.contains(QStringLiteral("Own")));
  QVERIFY(ClickInDisplay(lx->View(), QStringLiteral("li:nth-child(1) a")));
  QTRY_COMPARE(QString::fromStdU16String(lx->ws().m_strName), QStringLiteral("Own"));
  QCOMPARE(lx->app().Config().m_nCurDict, 2);
  QCOMPARE(RecordNames(lx->app().Config()), (QStringList{"Missing", "Gone", "Own"}));
  QVERIFY(!lx->app().OfferShown());
  QVERIFY(!lx->ListLines().isEmpty());
  QVERIFY(lx->told.isEmpty());
}

// An import into a new folder (lexara-cli's, or any other) makes the
// imported dictionary current: the next start opens it, not the offer.
void OfferTest::anImportIntoANewFolderIsCurrentAtTheNextStart() {
  DataFolder data(false);
  QVERIFY(data.ok());
  AppConfig cfg;
  QVERIFY(CreateDefaultConfig(Env::Default(), data.folder(), &cfg));
  ImportCounts counts;
  const Status imported =
      ImportDictionary(Env::Default(), data.folder(), &cfg, SourceFormat::kDictd,
                       installed_.filePath(QStringLiteral("animals.index")).toStdString(),
                       u"animals", CaseMode::kAuto, NullProgress(), SilentPrompts(), &counts);
  QVERIFY2(imported.ok(), imported.message().c_str());
  const QString root = installed_.path();
  Lexara lx(data, [&](CCorvaneApp::Options& o) {
    InstalledRoots roots;
    roots.dictd.push_back(root.toStdString());
    o.installed_roots = roots;
  });
  QVERIFY(lx.Start());
  QCOMPARE(QString::fromStdU16String(lx.ws().m_strName), QStringLiteral("animals"));
  QVERIFY(!lx.app().OfferShown());
  // The list shows each headword as its entry writes it.
  QCOMPARE(lx.ListLines(), (QStringList{"cat", "dog", "Emu"}));
}

void OfferTest::theEmptyOneIsTheNewDictionaryDialog_data() {
  QTest::addColumn<QString>("name");  // empty: Cancel
  QTest::addColumn<QString>("told");
  QTest::newRow("a new name") << "Fresh"
                              << "";
  QTest::newRow("Cancel") << ""
                          << "";
  // The name is taken by a record alone: there is no entry file called Missing, and the dialog's
  // name is refused all the same.
  QTest::newRow("a name that is a record") << "Missing"
                                           << "Dictionary already exists!";
}

void OfferTest::theEmptyOneIsTheNewDictionaryDialog() {
  QFETCH(QString, name);
  QFETCH(QString, told);
  DataFolder data;
  QVERIFY(data.ok());
  std::unique_ptr<Lexara> lx = Start(data);
  QVERIFY(lx);
  QTRY_VERIFY(ReadBody(lx->View()).text.contains(QString::fromUtf8(text::kOfferEmpty)));
  // The link runs from the event loop, after the click has returned.
  QVERIFY(ClickInDisplay(lx->View(), QStringLiteral("li:last-child a")));
  // Tells that the dialog did come up. In the Cancel row a link that did nothing would otherwise
  // pass, as no message and no new record are expected there.
  auto reached = std::make_shared<bool>(false);
  OnModal<CNewDictionary>(
      [name](CNewDictionary* dlg) {
        if (name.isEmpty()) {
          dlg->reject();
          return;
        }
        dlg->NameEdit()->setText(name);
        dlg->findChild<QPushButton*>(QString::number(ids::kOk))->click();
      },
      reached);
  QTRY_VERIFY(*reached);
  // The flag can be set while the dialog is still open, so its end is waited for before the
  // results are read.
  QTRY_VERIFY(!QApplication::activeModalWidget());
  QCOMPARE(lx->told, told.isEmpty() ? QStringList{} : QStringList{told});
  // Cancel and a refused name end alike: no record is added and the offer stays.
  if (name != u"Fresh") {
    QCOMPARE(RecordNames(lx->app().Config()), QStringList{"Missing"});
    QVERIFY(lx->app().OfferShown());
    return;
  }
  QCOMPARE(RecordNames(lx->app().Config()), (QStringList{"Missing", "Fresh"}));
  QCOMPARE(lx->app().Config().m_nCurDict, 1);
  QCOMPARE(QString::fromStdU16String(lx->ws().m_strName), name);
  // A dictionary made by the dialog is not without lines: it opens with "a" and "z".
  QCOMPARE(lx->ListLines(), (QStringList{"a", "z"}));
  QVERIFY(!lx->app().OfferShown());
}

void OfferTest::aFailedImportIsTold() {
  DataFolder data;
  QVERIFY(data.ok());
  std::unique_ptr<Lexara> lx = Start(data);
  QVERIFY(lx);
  QTRY_VERIFY(ReadBody(lx->View()).text.contains(QStringLiteral("Broken")));
  // The third link is "Broken", whose index promises more bytes than its data file has.
  QVERIFY(ClickInDisplay(lx->View(), QStringLiteral("li:nth-child(3) a")));
  // The wait for one message comes first, so that told[0] exists when it is read.
  QTRY_COMPARE(lx->told.size(), 1);
  QVERIFY2(lx->told[0].startsWith(QStringLiteral("Can't import \"Broken\":\n")),
           qPrintable(lx->told[0]));
  QCOMPARE(RecordNames(lx->app().Config()), QStringList{"Missing"});
  // A failed import leaves no entry file behind, nor a record, and the window goes on showing the
  // offer.
  QVERIFY(!QFile::exists(data.File(QStringLiteral("broken.DIC"))));
  QVERIFY(lx->app().OfferShown());
  QTRY_VERIFY(ReadBody(lx->View()).text.contains(QStringLiteral("Broken")));
}

// A link to the same place with another key, or one of a window that has
// gone, runs nothing.
void OfferTest::onlyTheOffersOwnLinksRun() {
  // Declared outside the block so that the link outlives its window and can be tried again after
  // it.
  QUrl live;
  {
    DataFolder data;
    QVERIFY(data.ok());
    std::unique_ptr<Lexara> lx = Start(data);
    QVERIFY(lx);
    const QVariant href =
        EvalInDisplay(lx->View(), QStringLiteral("document.querySelector('li a').href"));
    live = QUrl(href.toString());
    QVERIFY(CommandLinks::IsLive(live));
    // A live link counts as external, the kind that is handed to the desktop services; with a
    // wrong or absent key the same address counts as nothing.
    QCOMPARE(ClassifyLink(live).kind, EntryLink::Kind::kExternal);

    QUrl forged = live;
    // setQuery replaces the whole query and leaves the rest of the address as it was, so only the
    // key differs.
    forged.setQuery(QStringLiteral("key=guessed"));
    QVERIFY(!CommandLinks::IsLive(forged));
    QCOMPARE(ClassifyLink(forged).kind, EntryLink::Kind::kNothing);
    QVERIFY(!CommandLinks::Run(forged));
    // Through the desktop services, as the display hands links over.
    QDesktopServices::openUrl(forged);
    QUrl keyless = live;
    keyless.setQuery(QString());
    QCOMPARE(ClassifyLink(keyless).kind, EntryLink::Kind::kNothing);
    // Links run from the event loop, so an import wrongly started by the forged one would need
    // this time to show up in the records.
    QTest::qWait(200);
    QCOMPARE(RecordNames(lx->app().Config()), QStringList{"Missing"});
    lx->CloseConfirmed();
  }
  QVERIFY(!CommandLinks::IsLive(live));
  QCOMPARE(ClassifyLink(live).kind, EntryLink::Kind::kNothing);
  QVERIFY(!CommandLinks::Run(live));
}

void OfferTest::importMenu_data() {
  QTest::addColumn<bool>("modified");  // unsaved changes in the open dictionary
  // Held as an int in the table and cast back where the window asks. The first row's NoButton is
  // never given as an answer, since no question is expected there.
  QTest::addColumn<int>("answer");     // to the save question
  QTest::addColumn<bool>("imported");
  QTest::newRow("nothing to save") << false << int(QMessageBox::NoButton) << true;
  QTest::newRow("changes, No: discarded, imported") << true << int(QMessageBox::No) << true;
  QTest::newRow("changes, Cancel: nothing imported") << true << int(QMessageBox::Cancel) << false;
}

// The menu lists the same dictionaries as the offer, whether or not the
// current dictionary opens.
void OfferTest::importMenu() {
  QFETCH(bool, modified);
  QFETCH(int, answer);
  QFETCH(bool, imported);
  DataFolder data;
  QVERIFY(data.ok());
  const QString root = installed_.path();
  Lexara lx(data, [&](CCorvaneApp::Options& o) {
    InstalledRoots roots;
    roots.dictd.push_back(root.toStdString());
    o.installed_roots = roots;
  });
  lx.answer = [&](const QString&, QMessageBox::StandardButtons) {
    return static_cast<QMessageBox::StandardButton>(answer);
  };
  QVERIFY(lx.Start());
  QVERIFY(!lx.app().OfferShown());
  QMenu* menu = lx.Frame()->ImportMenu();
  QVERIFY(menu);
  emit menu->aboutToShow();
  QStringList texts;
  for (QAction* a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
  QCOMPARE(texts, (QStringList{"Animals <Test> && Co (dictd)", "birds (dictd)", "Broken (dictd)",
                               "-", QString::fromUtf8(text::kImportFileItem),
                               QString::fromUtf8(text::kImportEmptyItem),
                               QString::fromUtf8(text::kImportReversedItem)}));
  if (modified) {
    uint64_t index = 0;
    QCOMPARE(lx.ws().StoreEntry(false, u"gnu", u"антилопа", &index),
             CWordString::StoreResult::kStored);
    lx.ws().m_bModified = true;
  }
  lx.asked.clear();
  menu->actions().value(1)->trigger();
  QCOMPARE(lx.asked,
           modified ? QStringList{QString::fromUtf8(text::kSaveQuestion)} : QStringList{});
  if (!imported) {
    QTest::qWait(100);
    QCOMPARE(RecordNames(lx.app().Config()), QStringList{"Demo"});
    QVERIFY(lx.ws().m_bModified);
    return;
  }
  QCOMPARE(RecordNames(lx.app().Config()), (QStringList{"Demo", "birds"}));
  QCOMPARE(QString::fromStdU16String(lx.ws().m_strName), QStringLiteral("birds"));
  QCOMPARE(lx.ListLines(), (QStringList{"owl", "tit"}));
  QVERIFY(!lx.ws().m_bModified);
  // Discarded: the demo's entry file lost the appended line.
  QVERIFY(!data.EntryLines().join(u'\n').contains(QStringLiteral("gnu@")));

  // The empty one of the menu is the New Dictionary dialog.
  auto reached = std::make_shared<bool>(false);
  OnModal<CNewDictionary>([](CNewDictionary* dlg) { dlg->reject(); }, reached);
  menu->findChild<QAction*>(QString::number(ids::kImportEmpty))->trigger();
  QVERIFY(*reached);
}

// File, Import, New Reversed Dictionary: the current dictionary the other
// way round under the name asked for, current at once; its entries link
// the headwords they came from.
void OfferTest::aReversedDictionaryFromTheMenu() {
  DataFolder data;
  QVERIFY(data.ok());
  data.SetEntries({
      QStringLiteral("cat@<b>Cat</b> <div><b>1)</b> кошка; кот</div>"),
      QStringLiteral("kitten@<b>kitten</b> котёнок; кошка"),
      QStringLiteral("walk@<b>walk</b> <div><b>1)</b> ходьба</div>"),
  });
  const QString root = installed_.path();
  Lexara lx(data, [&](CCorvaneApp::Options& o) {
    InstalledRoots roots;
    roots.dictd.push_back(root.toStdString());
    o.installed_roots = roots;
  });
  QVERIFY(lx.Start());
  QMenu* menu = lx.Frame()->ImportMenu();
  QVERIFY(menu);
  emit menu->aboutToShow();
  QAction* reverse = menu->findChild<QAction*>(QString::number(ids::kImportReversed));
  QVERIFY(reverse);
  QVERIFY(reverse->isEnabled());
  auto reached = std::make_shared<bool>(false);
  auto offered = std::make_shared<QString>();
  OnModal<QInputDialog>(
      [offered](QInputDialog* dlg) {
        *offered = dlg->textValue();
        dlg->setTextValue(QStringLiteral("RusDemo"));
        dlg->accept();
      },
      reached);
  reverse->trigger();
  QVERIFY(*reached);
  QCOMPARE(*offered, QStringLiteral("DemoRev"));
  QCOMPARE(RecordNames(lx.app().Config()), (QStringList{"Demo", "RusDemo"}));
  QCOMPARE(QString::fromStdU16String(lx.ws().m_strName), QStringLiteral("RusDemo"));
  QCOMPARE(lx.ListLines(), (QStringList{"кот", "котёнок", "кошка", "ходьба"}));
  QVERIFY(lx.told.isEmpty());

  lx.MainEdit()->setText(QStringLiteral("Кошка"));
  QTRY_VERIFY(ReadBody(lx.View()).html.contains(QStringLiteral("href=\"#kitten\"")));
  const QString html = ReadBody(lx.View()).html;
  QVERIFY2(html.indexOf(QStringLiteral("href=\"#Cat\"")) <
               html.indexOf(QStringLiteral("href=\"#kitten\"")),
           qPrintable(html));

  // A link names a headword of the source, which the reversed dictionary
  // does not have: it leads to that entry in the source.
  QVERIFY(ClickInDisplay(lx.View(), QStringLiteral("a[href='#kitten']")));
  QTRY_COMPARE(QString::fromStdU16String(lx.ws().m_strName), QStringLiteral("Demo"));
  QTRY_COMPARE(ReadBody(lx.View()).text, QStringLiteral("kitten котёнок; кошка"));
  QCOMPARE(lx.CurrentHeadword(), QStringLiteral("kitten"));
  QVERIFY(lx.asked.isEmpty());
}

// File, Import, From a File: the format is found from the file, the name
// from the file's name; a file that cannot be read is told and leaves
// nothing.
void OfferTest::aFileOfAnyFormatImports() {
  DataFolder data;
  QVERIFY(data.ok());
  QTemporaryDir files;
  QVERIFY(files.isValid());
  const QString good = files.filePath(QStringLiteral("fr-de.xdxf"));
  const QString broken = files.filePath(QStringLiteral("junk.xdxf"));
  {
    // The block closes both files before the import reads them; until then their last bytes may
    // still be in a buffer.
    QFile f(good);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The full title "Petit" must not become the name: the checks below expect "fr-de", from the
    // file's name.
    f.write(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
        "<xdxf lang_from=\"fr\" lang_to=\"de\" format=\"logical\">\n"
        "<meta_info><full_title>Petit</full_title></meta_info><lexicon>\n"
        "<ar><k>chat</k><def>die Katze</def></ar>\n"
        "<ar><k>chien</k><def>der Hund</def></ar>\n"
        "</lexicon></xdxf>\n");
    QFile b(broken);
    QVERIFY(b.open(QIODevice::WriteOnly));
    // Ends in the middle of an article, with its elements left open.
    b.write("<xdxf format=\"logical\"><lexicon><ar><k>chat</k><def>die");
  }
  Lexara lx(data);
  QVERIFY(lx.Start());

  // The broken file goes first, while the demo is the only record, so anything it left behind
  // would show in the list.
  QVERIFY(!lx.app().ImportFile(broken));
  QCOMPARE(lx.told.size(), 1);
  // For a file the message quotes the full file name with its extension, where the offer's message
  // quotes the title.
  QVERIFY2(lx.told[0].startsWith(QStringLiteral("Can't import \"junk.xdxf\":\n")),
           qPrintable(lx.told[0]));
  QCOMPARE(RecordNames(lx.app().Config()), QStringList{"Demo"});
  QVERIFY(!QFile::exists(data.File(QStringLiteral("junk.DIC"))));

  // Emptied so that the next check can tell whether the good import said anything.
  lx.told.clear();
  QVERIFY(lx.app().ImportFile(good));
  QVERIFY(lx.told.isEmpty());
  QCOMPARE(RecordNames(lx.app().Config()), (QStringList{"Demo", "fr-de"}));
  // Read again from the data folder: the new record is already stored while the window is still
  // open.
  QCOMPARE(RecordNames(data.Config()), (QStringList{"Demo", "fr-de"}));
  QCOMPARE(QString::fromStdU16String(lx.ws().m_strName), QStringLiteral("fr-de"));
  QCOMPARE(lx.ListLines(), (QStringList{"chat", "chien"}));
  QTest::keyClicks(lx.MainEdit(), QStringLiteral("chien"));
  QTRY_VERIFY(ReadBody(lx.View()).text.contains(QStringLiteral("der Hund")));
  // A second import of the same file takes the next free name.
  QVERIFY(lx.app().ImportFile(good));
  QCOMPARE(RecordNames(lx.app().Config()), (QStringList{"Demo", "fr-de", "fr-de-2"}));
}

}  // namespace lexara::test

// OfferTest is declared in a .cc file with Q_OBJECT, so the moc output has to be included here,
// after the class.
LEXARA_UI_TEST_MAIN(lexara::test::OfferTest)
#include "offer_test.moc"
