// The favourites in the main window: Ctrl+D stars the word shown (the
// status bar and the menu item say so), View, Favourites lists them newest
// first, looks one up, deletes one and exports them as flashcards; the
// stars outlive an edit of the entry and a restart, and a damaged list is
// kept aside, not written over.
#include "app/favourites.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <memory>

#include "editor/add_edit_dialog.h"
#include "editor/editor_view.h"
#include "res/ids.h"
#include "tests/ui/ui_support.h"
#include "ui/favourites_dialog.h"
#include "ui/main_frame.h"
#include "ui/web_view.h"
#include "wordbase/dict_files.h"

namespace lexara::test {
namespace {

const QStringList kEntries = {
    QStringLiteral("a@a"),
    QStringLiteral("cat@cat n. кошка"),
    QStringLiteral("dog@<b>dog</b> n. собака"),
    QStringLiteral("haus@<b>Haus</b> n.\thouse"),
    QStringLiteral("z@z"),
};
const QString kCatText = QStringLiteral("cat n. кошка");
const QString kDogText = QStringLiteral("dog n. собака");
const QString kHausText = QStringLiteral("Haus n. house");

const QString kStar = QString::fromStdU16String(kFavouriteStar);

// A window on data (kEntries unless the test wrote its own), shown and active.
struct Window {
  explicit Window(DataFolder& data) : lx(std::make_unique<Lexara>(data)) {}
  bool Start() {
    if (!lx->Start()) return false;
    lx->Frame()->activateWindow();
    return QTest::qWaitForWindowActive(lx->Frame());
  }
  ~Window() {
    if (lx && lx->Frame()) lx->CloseConfirmed();
  }
  CFavouritesKeeper* Keeper() const { return lx->app().FavouritesKeeper(); }
  QString Pane() const {
    auto* pane = lx->Frame()->statusBar()->findChild<QLabel*>(QString::number(ids::kFavouritePane));
    return pane ? pane->text() : QStringLiteral("<no pane>");
  }
  bool Checked() const { return lx->Action(ids::kAddToFavourites)->isChecked(); }
  void CtrlD() { QTest::keyClick(lx->MainEdit(), Qt::Key_D, Qt::ControlModifier); }
  std::unique_ptr<Lexara> lx;
};

bool LookUp(Lexara& lx, const QString& word, const QString& shown) {
  lx.MainEdit()->setText(QString());
  lx.MainEdit()->setText(word);
  return QTest::qWaitFor([&] { return ReadBody(lx.View()).text == shown; }) &&
         lx.SelectedLine() >= 0;
}

// Runs act on the Favourites dialog that View, Favourites opens.
bool WithList(Lexara& lx, const std::function<void(CFavouritesDialog*)>& act) {
  auto reached = std::make_shared<bool>(false);
  OnModal<CFavouritesDialog>(act, reached);
  lx.Action(ids::kViewFavourites)->trigger();
  return *reached;
}

QStringList Listed(const CFavouritesDialog* dlg) {
  QStringList out;
  for (int i = 0; i < dlg->List()->topLevelItemCount(); ++i)
    out << dlg->List()->topLevelItem(i)->text(0);
  return out;
}

}  // namespace

class FavouritesTest : public QObject {
  Q_OBJECT

 private slots:
  void ctrlDStarsTheWordShown();
  void theListIsNewestFirstLooksUpAndDeletes();
  void exportWritesOneCardALine();
  void starsOutliveAnEditAndARestart();
  void aDamagedListIsKeptAside();
  void eachDictionaryKeepsItsOwn();
};

// Ctrl+D toggles the star of the entry shown, by its headword as written;
// the status bar shows it beside the word and the menu item is checked
// while the word shown has one. With no entry shown there is nothing to star.
void FavouritesTest::ctrlDStarsTheWordShown() {
  DataFolder data;
  data.SetEntries(kEntries);
  Window w(data);
  QVERIFY(w.Start());
  Lexara& lx = *w.lx;
  QVERIFY(LookUp(lx, QStringLiteral("haus"), kHausText));
  QTRY_VERIFY(lx.Action(ids::kAddToFavourites)->isEnabled());
  QCOMPARE(w.Pane(), QString());
  QVERIFY(!w.Checked());
  lx.MainEdit()->setFocus();
  w.CtrlD();
  QTRY_COMPARE(w.Pane(), kStar + QStringLiteral(" Haus"));
  QVERIFY(w.Checked());
  QVERIFY(data.Read(QStringLiteral("Demo.FAVOURITES")).contains("\"Haus\""));

  QVERIFY(LookUp(lx, QStringLiteral("cat"), kCatText));
  QTRY_COMPARE(w.Pane(), QString());
  QVERIFY(!w.Checked());
  QVERIFY(LookUp(lx, QStringLiteral("HAUS"), kHausText));
  QTRY_COMPARE(w.Pane(), kStar + QStringLiteral(" Haus"));
  QVERIFY(w.Checked());
  w.CtrlD();
  QTRY_COMPARE(w.Pane(), QString());
  QVERIFY(!w.Checked());
  QVERIFY(!data.Read(QStringLiteral("Demo.FAVOURITES")).contains("Haus"));
  // The key is the window's, in the entry pane as in the box.
  QWidget* display = lx.View()->focusProxy() ? lx.View()->focusProxy() : lx.View();
  display->setFocus();
  QTest::keyClick(display, Qt::Key_D, Qt::ControlModifier);
  QTRY_COMPARE(w.Pane(), kStar + QStringLiteral(" Haus"));
  QTest::keyClick(display, Qt::Key_D, Qt::ControlModifier);
  QTRY_COMPARE(w.Pane(), QString());

  // A miss shows no entry: the command is off, and its key does nothing.
  lx.MainEdit()->setText(QStringLiteral("xyzzy"));
  QTRY_VERIFY(lx.SelectedLine() < 0);
  QTRY_VERIFY(!lx.Action(ids::kAddToFavourites)->isEnabled());
  lx.app().RunCommand(ids::kAddToFavourites);
  QVERIFY(w.Keeper()->List()->items().empty());
}

// Newest first; Delete takes the selected one off at once (and off the
// file); Enter on one looks it up as a chosen word.
void FavouritesTest::theListIsNewestFirstLooksUpAndDeletes() {
  DataFolder data;
  data.SetEntries(kEntries);
  Window w(data);
  QVERIFY(w.Start());
  Lexara& lx = *w.lx;
  for (const auto& [word, text] :
       {std::pair{QStringLiteral("cat"), kCatText}, std::pair{QStringLiteral("dog"), kDogText},
        std::pair{QStringLiteral("haus"), kHausText}}) {
    QVERIFY(LookUp(lx, word, text));
    QTRY_VERIFY(lx.Action(ids::kAddToFavourites)->isEnabled());
    w.CtrlD();
    QTRY_VERIFY(w.Checked());
  }
  QVERIFY(LookUp(lx, QStringLiteral("cat"), kCatText));
  QStringList listed, after_delete;
  QVERIFY(WithList(lx, [&](CFavouritesDialog* dlg) {
    listed = Listed(dlg);
    dlg->List()->setCurrentItem(dlg->List()->topLevelItem(2));  // cat
    QTest::keyClick(dlg->List(), Qt::Key_Delete);
    after_delete = Listed(dlg);
    dlg->List()->setCurrentItem(dlg->List()->topLevelItem(1));  // dog
    QTest::keyClick(dlg->List(), Qt::Key_Return);
  }));
  QCOMPARE(listed,
           (QStringList{QStringLiteral("Haus"), QStringLiteral("dog"), QStringLiteral("cat")}));
  QCOMPARE(after_delete, (QStringList{QStringLiteral("Haus"), QStringLiteral("dog")}));
  const QByteArray file = data.Read(QStringLiteral("Demo.FAVOURITES"));
  QVERIFY2(file.contains("dog") && !file.contains("cat"), file.constData());
  // The chosen word looked up: its entry shown and selected, and read.
  QTRY_COMPARE(ReadBody(lx.View()).text, kDogText);
  QCOMPARE(lx.SelectedText(), QStringLiteral("dog"));
  QCOMPARE(lx.HistoryItems().value(0), QStringLiteral("dog"));
  // The cat shown before lost its star with the delete.
  QVERIFY(LookUp(lx, QStringLiteral("cat"), kCatText));
  QTRY_COMPARE(w.Pane(), QString());
}

// Export writes headword TAB entry markup, one card a line, newest first;
// the tab inside an entry stays one line's text; a favourite whose entry is
// gone is left out and the dialog says so.
void FavouritesTest::exportWritesOneCardALine() {
  DataFolder data;
  data.SetEntries(kEntries);
  data.Write(QStringLiteral("Demo.FAVOURITES"),
             R"({"favourites": [{"headword": "Haus", "time": 3}, {"headword": "gone", "time": 2},
                                {"headword": "cat", "time": 1}]})");
  Window w(data);
  QVERIFY(w.Start());
  Lexara& lx = *w.lx;
  const QString path = data.File(QStringLiteral("out/cards.tsv"));
  QVERIFY(QDir().mkpath(data.File(QStringLiteral("out"))));
  QString asked_caption;
  w.Keeper()->SetFileChooser([&](const QString& caption, const QString& suggested) {
    asked_caption = caption + QLatin1Char('|') + suggested;
    return path;
  });
  QString note;
  QVERIFY(WithList(lx, [&](CFavouritesDialog* dlg) {
    dlg->ExportButton()->click();
    note = dlg->Note()->text();
    dlg->reject();
  }));
  QVERIFY2(asked_caption.startsWith(QString::fromUtf8(kFavouritesExportCaption)) &&
               asked_caption.endsWith(QStringLiteral("Demo favourites.tsv")),
           qPrintable(asked_caption));
  QVERIFY2(note.contains(QStringLiteral("2 cards")) && note.contains(path) &&
               note.contains(QStringLiteral("1 favourite without an entry")),
           qPrintable(note));
  QFile f(path);
  QVERIFY(f.open(QIODevice::ReadOnly));
  QCOMPARE(QString::fromUtf8(f.readAll()),
           QStringLiteral("Haus\t<b>Haus</b> n.&#9;house\ncat\tcat n. кошка\n"));
  // Cancelled, nothing is written and the note stays empty.
  w.Keeper()->SetFileChooser([](const QString&, const QString&) { return QString(); });
  QFile::remove(path);
  QVERIFY(WithList(lx, [&](CFavouritesDialog* dlg) {
    dlg->ExportButton()->click();
    note = dlg->Note()->text();
    dlg->reject();
  }));
  QVERIFY(!QFile::exists(path));
  QCOMPARE(note, QString());
}

// A star names the headword: an edit of the entry keeps it, and so does a
// restart, which reads the list back.
void FavouritesTest::starsOutliveAnEditAndARestart() {
  DataFolder data;
  data.SetEntries(kEntries);
  {
    Window w(data);
    QVERIFY(w.Start());
    Lexara& lx = *w.lx;
    QVERIFY(LookUp(lx, QStringLiteral("dog"), kDogText));
    QTRY_VERIFY(lx.Action(ids::kAddToFavourites)->isEnabled());
    w.CtrlD();
    QTRY_COMPARE(w.Pane(), kStar + QStringLiteral(" dog"));
    auto edited = std::make_shared<bool>(false);
    OnModal<CDialogAddEditWord>(
        [](CDialogAddEditWord* dlg) {
          if (!QTest::qWaitFor([dlg] { return dlg->Editor()->IsReady(); }, 15000)) {
            dlg->done(QDialog::Rejected);
            return;
          }
          auto set = std::make_shared<bool>(false);
          dlg->Editor()->page()->runJavaScript(
              QStringLiteral("document.body.innerText = 'dog n. пёс'; true"),
              QWebEngineScript::ApplicationWorld, [set](const QVariant&) { *set = true; });
          if (!QTest::qWaitFor([set] { return *set; }, 5000)) {
            dlg->done(QDialog::Rejected);
            return;
          }
          dlg->OnSave();
        },
        edited);
    lx.Action(ids::kEditCurrentWord)->trigger();
    QVERIFY(*edited);
    QTRY_VERIFY(ReadBody(lx.View()).text.contains(QStringLiteral("пёс")));
    QTRY_COMPARE(w.Pane(), kStar + QStringLiteral(" dog"));
    QVERIFY(w.Checked());
    lx.answer = [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Yes; };
  }
  Window again(data);
  QVERIFY(again.Start());
  QVERIFY(LookUp(*again.lx, QStringLiteral("dog"), QStringLiteral("dog n. пёс")));
  QTRY_COMPARE(again.Pane(), kStar + QStringLiteral(" dog"));
  QStringList listed;
  QVERIFY(WithList(*again.lx, [&](CFavouritesDialog* dlg) {
    listed = Listed(dlg);
    dlg->reject();
  }));
  QCOMPARE(listed, QStringList{QStringLiteral("dog")});
}

// A list that cannot be read is an empty one; the first star moves the
// file aside as NAME.FAVOURITES.bad, and the user is told.
void FavouritesTest::aDamagedListIsKeptAside() {
  DataFolder data;
  data.SetEntries(kEntries);
  data.Write(QStringLiteral("Demo.FAVOURITES"), "{\"favourites\": [truncated");
  Window w(data);
  QVERIFY(w.Start());
  Lexara& lx = *w.lx;
  QVERIFY(LookUp(lx, QStringLiteral("cat"), kCatText));
  QCOMPARE(data.Read(QStringLiteral("Demo.FAVOURITES")), QByteArray("{\"favourites\": [truncated"));
  QTRY_VERIFY(lx.Action(ids::kAddToFavourites)->isEnabled());
  w.CtrlD();
  QTRY_VERIFY(w.Checked());
  QCOMPARE(data.Read(QStringLiteral("Demo.FAVOURITES.bad")),
           QByteArray("{\"favourites\": [truncated"));
  QVERIFY(data.Read(QStringLiteral("Demo.FAVOURITES")).contains("\"cat\""));
  QCOMPARE(lx.told.size(), 1);
  QVERIFY2(lx.told[0].contains(QStringLiteral("Demo.FAVOURITES.bad")), qPrintable(lx.told[0]));
}

// A switch reads the other dictionary's list; a dictionary deleted while
// current takes its list with it, and none is written back for it.
void FavouritesTest::eachDictionaryKeepsItsOwn() {
  DataFolder data;
  data.SetEntries(kEntries);
  data.Write(QStringLiteral("Other.DIC"),
             EntryFileBytes(
                 {QStringLiteral("a@a"), QStringLiteral("zebra@zebra"), QStringLiteral("z@z")}));
  data.EditConfig([](AppConfig& cfg) { cfg.m_arrDicts.emplace_back(u"Other", u""); });
  Window w(data);
  QVERIFY(w.Start());
  Lexara& lx = *w.lx;
  QVERIFY(LookUp(lx, QStringLiteral("cat"), kCatText));
  QTRY_VERIFY(lx.Action(ids::kAddToFavourites)->isEnabled());
  w.CtrlD();
  QTRY_VERIFY(w.Checked());
  QVERIFY(lx.app().MakeCurrent(1));
  QVERIFY(w.Keeper()->List()->items().empty());
  // Opening it (its offset index is built first) can leave no window
  // active here.
  lx.Frame()->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(lx.Frame()));
  QVERIFY(LookUp(lx, QStringLiteral("zebra"), QStringLiteral("zebra")));
  QTRY_VERIFY(lx.Action(ids::kAddToFavourites)->isEnabled());
  QVERIFY(!w.Checked());
  w.CtrlD();
  QTRY_VERIFY(w.Checked());
  QVERIFY(data.Read(QStringLiteral("Other.FAVOURITES")).contains("zebra"));
  QVERIFY(!data.Read(QStringLiteral("Demo.FAVOURITES")).contains("zebra"));
  // Deleted as File, Open does it: the files and the record, then the one
  // now current is opened.
  QVERIFY(DeleteDictionary(Env::Default(), lx.app().DataFolder(), &lx.app().Config()).ok());
  QVERIFY(lx.app().ReopenCurrentDictionary());
  QVERIFY(!QFile::exists(data.File(QStringLiteral("Other.FAVOURITES"))));
  QCOMPARE(w.Keeper()->List()->items().size(), size_t{1});
  QCOMPARE(w.Keeper()->List()->items()[0].headword, std::u16string(u"cat"));
  lx.CloseConfirmed();
  QVERIFY(!QFile::exists(data.File(QStringLiteral("Other.FAVOURITES"))));
}

}  // namespace lexara::test

LEXARA_UI_TEST_MAIN(lexara::test::FavouritesTest)
#include "favourites_test.moc"
