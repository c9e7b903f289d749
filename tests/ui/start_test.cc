// How the window starts: the first start in a data folder that lexara-cli
// made, the splash window's lines, the word of --lookup, and the entry file
// named on the command line (the desktop's "lexara FILE.DIC").
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSplashScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <memory>

#include "app/favourites.h"
#include "app/writing.h"
#include "base/env.h"
#include "config/data_folder.h"
#include "config/font_record.h"
#include "dicts/select_dictionary.h"
#include "res/dict_ids.h"
#include "res/ids.h"
#include "tests/ui/ui_support.h"
#include "ui/input_pane.h"
#include "ui/main_frame.h"
#include "ui/output_pane.h"
#include "ui/web_view.h"
#include "wordbase/word_string.h"

Q_DECLARE_METATYPE(lexara::WindowRect)

namespace lexara::test {
namespace {

const QString kCfg = QString::fromLatin1(kConfigFileName);

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The files of a data folder that are not the working files or the lock.
QStringList DataFiles(const QString& folder) {
  QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
  files.removeIf([](const QString& f) {
    return f.startsWith(QStringLiteral("TEMP")) || f == QLatin1String(kInstanceLockFileName);
  });
  return files;
}

// Every file of a folder with its bytes and modification time.
QStringList Snapshot(const QString& folder) {
  QStringList files;
  for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
    files << f.fileName() + QStringLiteral(" ") +
                 QString::fromLatin1(ReadAll(f.filePath()).toHex()) + QStringLiteral(" ") +
                 QString::number(f.lastModified().toMSecsSinceEpoch());
  return files;
}

// A data folder this user may not write, as a system-wide one is (root may
// write anywhere, so the folder itself cannot say no): every write is
// refused, and recorded.
class ReadOnlyFolderEnv : public EnvWrapper {
 public:
  ReadOnlyFolderEnv() : EnvWrapper(Env::Default()) {}
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    if (mode == OpenMode::kRead) return EnvWrapper::Open(path, mode, file);
    return Refused("open", path);
  }
  Status Remove(const std::string& path) override { return Refused("remove", path); }
  Status Rename(const std::string& from, const std::string&) override {
    return Refused("rename", from);
  }
  Status SetModTime(const std::string& path, int64_t) override { return Refused("touch", path); }
  bool CanWrite(const std::string&) override { return false; }

  QStringList tried;

 private:
  Status Refused(const char* what, const std::string& path) {
    tried << QStringLiteral("%1 %2").arg(QLatin1String(what), QString::fromStdString(path));
    return Status::IOError(path + ": Permission denied");
  }
};

QStringList RecordNames(const AppConfig& cfg) {
  QStringList names;
  for (const CDictInfo& d : cfg.m_arrDicts) names << QString::fromStdU16String(d.m_strName);
  return names;
}

}  // namespace

class StartTest : public QObject {
  Q_OBJECT

 private slots:
  void firstStartOfAFolderTheCliMade();
  void splashShowsEveryLineUnderTheTitle();
  void windowComesBeforeTheEngine();
  void lookupOption_data();
  void lookupOption();
  void fileArgument_data();
  void fileArgument();
  void readOnlyFolderOpensForReading();
};

// lexara-cli writes the defaults: no window rectangle, no left pane, no
// bars. The window opens with both panes and both bars all the same, and
// what it stores at the end is what it showed.
void StartTest::firstStartOfAFolderTheCliMade() {
  DataFolder data(false);
  QVERIFY(data.ok());
  QProcess cli;
  cli.start(QStringLiteral(LEXARA_CLI_PATH),
            {QStringLiteral("--data-dir"), data.path(), QStringLiteral("config")});
  QVERIFY(cli.waitForFinished(20000));
  QCOMPARE(cli.exitCode(), 0);
  const AppConfig made = data.Config();
  QCOMPARE(made.m_rcWindow, WindowRect{});
  QCOMPARE(made.m_nLeftPaneWidth, 0);
  QCOMPARE(made.m_bShowToolBar, 0);
  QCOMPARE(made.m_bShowStatusBar, 0);

  const QRect moved(50, 60, 720, 480);
  {
    Lexara lx(data);
    QVERIFY(lx.Start());
    CMainFrame* frame = lx.Frame();
    QTRY_COMPARE(frame->size(), QSize(640, 400));
    const QList<int> sizes = frame->Splitter()->sizes();
    QVERIFY2(qAbs(sizes.value(0) - 640 / 3) <= 8, qPrintable(QString::number(sizes.value(0))));
    QVERIFY(frame->InputPane()->isVisible());
    QVERIFY(frame->MainToolBar()->isVisible());
    QVERIFY(frame->statusBar()->isVisible());
    QVERIFY(lx.History()->isVisible());
    frame->UpdateCommandUI();
    QVERIFY(lx.Action(ids::kViewToolbar)->isChecked());
    QVERIFY(lx.Action(ids::kViewStatusBar)->isChecked());
    // The defaults name dictionaries without files: a new folder, which the
    // entry pane welcomes with the offer.
    QVERIFY(lx.app().OfferShown());
    QTRY_VERIFY(
        ReadBody(lx.View()).text.startsWith(QStringLiteral("Lexara has no dictionary yet.")));
    QVERIFY(!ReadBody(lx.View()).text.contains(QStringLiteral("is missing")));

    frame->setGeometry(moved);
    QTRY_COMPARE(frame->geometry(), moved);
    frame->Splitter()->setSizes({150, moved.width() - 150});
    QTRY_COMPARE(frame->Splitter()->sizes().value(0), 150);
    lx.Action(ids::kViewStatusBar)->trigger();
    lx.CloseConfirmed();
  }
  const AppConfig stored = data.Config();
  QCOMPARE(stored.m_rcWindow,
           (WindowRect{moved.left(), moved.top(), moved.right() + 1, moved.bottom() + 1}));
  QCOMPARE(stored.m_nLeftPaneWidth, 150);
  QCOMPARE(stored.m_bShowToolBar, 1);
  QCOMPARE(stored.m_bShowStatusBar, 0);

  // Not the first start any more: the stored values hold.
  Lexara next(data);
  QVERIFY(next.Start());
  QTRY_COMPARE(next.Frame()->geometry(), moved);
  QCOMPARE(next.Frame()->Splitter()->sizes().value(0), 150);
  QVERIFY(next.Frame()->MainToolBar()->isVisible());
  QVERIFY(!next.Frame()->statusBar()->isVisible());
}

// The title stays; each status line comes under it, and each of the three
// texts is shown at least as long as start-up waits for it.
void StartTest::splashShowsEveryLineUnderTheTitle() {
  DataFolder data;
  QVERIFY(data.ok());
  struct Watch : QObject {
    QElapsedTimer clock;
    QStringList messages;
    QList<qint64> at;
    qint64 hidden = -1;
    QPointer<QSplashScreen> splash;
    bool eventFilter(QObject* o, QEvent* e) override {
      auto* s = qobject_cast<QSplashScreen*>(o);
      if (s && e->type() == QEvent::Show && !splash) {
        splash = s;
        connect(s, &QSplashScreen::messageChanged, this, [this](const QString& m) {
          messages << m;
          at << clock.elapsed();
        });
      }
      if (s && s == splash && e->type() == QEvent::Hide && hidden < 0) hidden = clock.elapsed();
      return false;
    }
  } watch;
  watch.clock.start();
  qApp->installEventFilter(&watch);
  Lexara lx(data, [](CCorvaneApp::Options& o) { o.splash = true; });
  const bool started = lx.Start();
  QTRY_VERIFY(watch.hidden >= 0);
  qApp->removeEventFilter(&watch);
  QVERIFY(started);

  const QString title = QString::fromUtf8(text::kSplashTitle);
  const QString line1 = QString::fromUtf8(text::kSplashLine1);
  const QString line2 = QString::fromUtf8(text::kSplashLine2);
  QCOMPARE(watch.messages,
           (QStringList{title, title + u'\n' + line1, title + u'\n' + line1 + u'\n' + line2}));
  const QList<qint64> shown = {watch.at[1] - watch.at[0], watch.at[2] - watch.at[1],
                               watch.hidden - watch.at[2]};
  const QList<qint64> least = {500, 100, 100};
  for (int i = 0; i < 3; ++i)
    QVERIFY2(shown[i] >= least[i],
             qPrintable(QStringLiteral("text %1 shown %2 ms").arg(i).arg(shown[i])));
  QVERIFY(!watch.splash);  // gone, not only hidden
  QVERIFY(lx.Frame()->isVisible());
}

// The window does not wait for the web engine: it shows its list with a
// plain pane where the entry will be, and a word typed before the engine
// is ready has its entry shown as soon as it is.
void StartTest::windowComesBeforeTheEngine() {
  DataFolder data;
  QVERIFY(data.ok());
  Lexara lx(data);
  QVERIFY(lx.app().InitInstance());
  CMainFrame* frame = lx.Frame();
  QVERIFY(frame->isVisible());
  // The layouts of the first show, and nothing more.
  QCoreApplication::sendPostedEvents();
  CLexaraViewWeb* view = lx.View();
  QVERIFY(view);
  QVERIFY(!view->IsReady());
  QVERIFY(!view->isVisible());
  QPointer<QWidget> placeholder = frame->OutputPane()->Placeholder();
  QVERIFY(placeholder && placeholder->isVisible());
  QVERIFY(!lx.ListLines().isEmpty());

  QTest::keyClicks(lx.MainEdit(), QStringLiteral("cat"));
  QVERIFY(!view->IsReady());
  QCOMPARE(lx.SelectedText(), QStringLiteral("cat"));

  QTRY_VERIFY_WITH_TIMEOUT(view->IsReady() && view->isVisible(), 15000);
  QTRY_VERIFY(!placeholder);
  QCOMPARE(view->width(), frame->OutputPane()->width() - 8);
  QTRY_COMPARE(ReadBody(view).text, QStringLiteral("cat n. кошка, кот"));
  QCOMPARE(lx.SelectedText(), QStringLiteral("cat"));
}

void StartTest::lookupOption_data() {
  QTest::addColumn<QString>("word");
  QTest::addColumn<QString>("selected");  // empty: no line
  QTest::addColumn<QString>("shown");
  QTest::newRow("a headword") << "cat"
                              << "cat"
                              << "cat n. кошка, кот";
  QTest::newRow("an inflected form: its base form") << "Dogs"
                                                    << "dog"
                                                    << "dog n. собака";
  QTest::newRow("a miss: the next headword, unselected") << "went"
                                                         << ""
                                                         << "";
}

// The word of --lookup is looked up as typing looks it up: its line is
// selected, and the commands on the current word can be used at once.
void StartTest::lookupOption() {
  QFETCH(QString, word);
  QFETCH(QString, selected);
  QFETCH(QString, shown);
  DataFolder data;
  QVERIFY(data.ok());
  Lexara lx(data, [&](CCorvaneApp::Options& o) { o.lookup = word; });
  QVERIFY(lx.Start());
  if (shown.isEmpty()) {
    QTRY_COMPARE(lx.MainEdit()->text(), word);
  } else {
    QTRY_COMPARE(ReadBody(lx.View()).text, shown);
    QCOMPARE(lx.MainEdit()->text(), selected);
  }
  // The window has settled: nothing takes the selection away afterwards.
  QTest::qWait(300);
  QCOMPARE(lx.SelectedText(), selected);
  lx.Frame()->UpdateCommandUI();
  QCOMPARE(lx.Action(ids::kEditCurrentWord)->isEnabled(), !selected.isEmpty());
  QCOMPARE(lx.Action(ids::kDeleteCurrentWord)->isEnabled(), !selected.isEmpty());
  if (!selected.isEmpty()) QCOMPARE(lx.HistoryItems().value(0), selected);
}

void StartTest::fileArgument_data() {
  QTest::addColumn<QString>("file");       // in a folder of its own; "@" stands for the data folder
  QTest::addColumn<QString>("in_folder");  // a file already in the data folder
  QTest::addColumn<bool>("yes");
  QTest::addColumn<QString>("told");   // the message, "%1" the name; empty: none
  QTest::addColumn<QString>("added");  // the new record; empty: none

  const QString taken = QString::fromUtf8(text::kNameTaken);
  const QString incorrect = QString::fromUtf8(text::kIncorrectName);
  const QString not_dic = QString::fromUtf8(text::kNotAnEntryFile);
  QTest::newRow("a new name, Yes") << "Gloss.DIC"
                                   << "" << true << ""
                                   << "Gloss";
  QTest::newRow("a small .dic, Yes") << "Gloss.dic"
                                     << "" << true << ""
                                     << "Gloss";
  QTest::newRow("a new name, No") << "Gloss.DIC"
                                  << "" << false << ""
                                  << "";
  QTest::newRow("the name of a record") << "Demo.DIC"
                                        << "" << true << taken.arg("Demo") << "";
  QTest::newRow("the folder's own entry file") << "@Demo.DIC"
                                               << "" << true << taken.arg("Demo") << "";
  QTest::newRow("an entry file of that name in the folder")
      << "Other.DIC"
      << "Other.DIC" << true << taken.arg("Other") << "";
  QTest::newRow("an offset index of that name in the folder")
      << "Other.DIC"
      << "Other.DAT" << true << taken.arg("Other") << "";
  QTest::newRow("a dot in the name") << "two.parts.DIC"
                                     << "" << true << incorrect.arg("two.parts") << "";
  QTest::newRow("the save file's name") << "TEMP.DIC"
                                        << "" << true << incorrect.arg("TEMP") << "";
  QTest::newRow("no name") << ".DIC"
                           << "" << true << incorrect.arg(".DIC") << "";
  QTest::newRow("not an entry file") << "notes.txt"
                                     << "" << true << not_dic << "";
  QTest::newRow("a file that is not there") << "-Missing.DIC"
                                            << "" << true << not_dic << "";
}

// Added only after the question, only under a name that is free, and only
// inside the data folder; never over a file that is there.
void StartTest::fileArgument() {
  QFETCH(QString, file);
  QFETCH(QString, in_folder);
  QFETCH(bool, yes);
  QFETCH(QString, told);
  QFETCH(QString, added);
  DataFolder data;
  QVERIFY(data.ok());
  QTemporaryDir elsewhere;
  QVERIFY(elsewhere.isValid());
  const QByteArray gloss = EntryFileBytes({QStringLiteral("gloss@<b>gloss</b> a word list"),
                                           QStringLiteral("term@<b>term</b> a word")});
  QString path;
  if (file.startsWith(u'@')) {
    path = data.File(file.mid(1));
  } else if (file.startsWith(u'-')) {
    path = elsewhere.filePath(file.mid(1));
  } else {
    path = elsewhere.filePath(file);
    QVERIFY(WriteAll(path, gloss));
  }
  const QByteArray there = "not to be overwritten";
  if (!in_folder.isEmpty()) QVERIFY(WriteAll(data.File(in_folder), there));
  const QByteArray demo_dic = data.Read(QStringLiteral("Demo.DIC"));
  // What the folder holds once the demo has been opened (which builds its
  // offset index).
  QStringList files_before = DataFiles(data.path());
  if (!files_before.contains(QStringLiteral("Demo.DAT")))
    files_before << QStringLiteral("Demo.DAT");
  files_before.sort();
  if (told.contains(u"%1")) told = told.arg(path);  // the message that names the file itself

  QStringList questions;
  Lexara lx(data, [&](CCorvaneApp::Options& o) { o.open_file = path; });
  lx.answer = [&](const QString& text, QMessageBox::StandardButtons) {
    questions << text;
    return yes ? QMessageBox::Yes : QMessageBox::No;
  };
  QVERIFY(lx.Start());

  QCOMPARE(lx.told, told.isEmpty() ? QStringList{} : QStringList{told});
  // Asked only when the file could be added.
  const bool askable = told.isEmpty();
  QCOMPARE(questions.size(), askable ? 1 : 0);
  if (askable) {
    QVERIFY(questions[0].contains(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
    QVERIFY(questions[0].contains(u'"' + QFileInfo(path).completeBaseName() + u'"'));
  }
  const AppConfig& cfg = lx.app().Config();
  if (added.isEmpty()) {
    QCOMPARE(RecordNames(cfg), QStringList{QStringLiteral("Demo")});
    QCOMPARE(DataFiles(data.path()).join(u' '), files_before.join(u' '));
    if (!in_folder.isEmpty()) QCOMPARE(data.Read(in_folder), there);
    QCOMPARE(data.Read(QStringLiteral("Demo.DIC")), demo_dic);
    QCOMPARE(lx.ws().m_strName, std::u16string(u"Demo"));
    return;
  }
  // A record as New Dictionary makes it, current, with the file's entries.
  QCOMPARE(RecordNames(cfg), (QStringList{QStringLiteral("Demo"), added}));
  const CDictInfo& record = cfg.m_arrDicts.back();
  QCOMPARE(QString::fromStdU16String(record.m_lfInput.FaceName()), QStringLiteral("Aria_T("));
  QCOMPARE(record.m_strInfo, std::u16string());
  QCOMPARE(cfg.m_nCurDict, 1);
  // Stored at once: a run that ends without closing keeps the record.
  QCOMPARE(RecordNames(data.Config()), (QStringList{QStringLiteral("Demo"), added}));
  QCOMPARE(data.Config().m_nCurDict, 1);
  QCOMPARE(data.Read(added + QStringLiteral(".DIC")), gloss);
  QCOMPARE(ReadAll(path), gloss);  // the source stays as it was
  QCOMPARE(lx.ListLines(), (QStringList{QStringLiteral("gloss"), QStringLiteral("term")}));
  QTest::keyClicks(lx.MainEdit(), QStringLiteral("term"));
  QTRY_COMPARE(ReadBody(lx.View()).text, QStringLiteral("term a word"));
  // No scratch copy is left behind.
  QStringList expected = files_before;
  expected << added + QStringLiteral(".DAT") << added + QStringLiteral(".DIC");
  expected.sort();
  QCOMPARE(DataFiles(data.path()), expected);
}

// A folder that cannot be written is no second instance: the window says
// so, naming the folder, and opens the dictionary for reading. Lookups
// work; every command that would write is off with a tip that says why;
// nothing in the folder changes, not even at the end.
void StartTest::readOnlyFolderOpensForReading() {
  DataFolder data;
  QVERIFY(data.ok());
  // An offset index to build, and a working index that is not there: both
  // would be written by a start in a folder that can be written.
  QFile::remove(data.File(QStringLiteral("Demo.DAT")));
  QFile::remove(data.File(QStringLiteral("TEMP.DAT")));
  const QStringList before = Snapshot(data.path());
  ReadOnlyFolderEnv env;
  {
    Lexara lx(data, [&env](CCorvaneApp::Options& o) { o.env = &env; });
    QVERIFY(lx.Start());
    QVERIFY(lx.app().ReadOnly());
    QCOMPARE(
        lx.told,
        QStringList{
            QString::fromUtf8(text::kReadOnlyFolder).arg(QString::fromStdString(data.folder()))});
    QVERIFY(!lx.app().OfferShown());

    lx.MainEdit()->setText(QStringLiteral("apple"));
    QTRY_VERIFY(ReadBody(lx.View()).text.contains(QStringLiteral("яблоня")));
    QCOMPARE(lx.SelectedText(), QStringLiteral("apple"));
    // Ctrl+D reaches the command past its enabling: no star, nothing written.
    lx.app().RunCommand(ids::kAddToFavourites);
    QVERIFY(lx.app().FavouritesKeeper()->List()->items().empty());
    // A word not found is not kept as missed: the list could not be written.
    lx.MainEdit()->setText(QStringLiteral("zzqx"));
    QTest::qWait(kMissedHoldMs + 300);
    QVERIFY(lx.app().MissedKeeper()->List()->words().empty());

    const QString tip = lx.app().ReadOnlyTip();
    QVERIFY(tip.contains(QString::fromStdString(data.folder())));
    lx.Frame()->UpdateCommandUI();
    for (int id : {ids::kFileSave, ids::kAddNewWord, ids::kEditCurrentWord, ids::kDeleteCurrentWord,
                   ids::kEditUndo, ids::kEditRedo, ids::kViewMissedWords, ids::kRestoreDeleted,
                   ids::kAddToFavourites}) {
      QAction* a = lx.Action(id);
      QVERIFY2(a && !a->isEnabled(), qPrintable(QString::number(id)));
      QCOMPARE(a->toolTip(), tip);
    }
    QVERIFY(lx.Action(ids::kFileOpen)->isEnabled());
    QVERIFY(lx.Action(ids::kFindInEntries)->isEnabled());
    QVERIFY(!lx.Frame()->ImportMenu()->menuAction()->isEnabled());
    auto* note = lx.Frame()->statusBar()->findChild<QLabel*>(QStringLiteral("readOnlyNote"));
    QVERIFY(note && note->isVisible());

    // A shortcut runs the command without looking at the enabling: still
    // no word editor.
    auto editor_opened = std::make_shared<bool>(false);
    OnModal<QDialog>([](QDialog* d) { d->reject(); }, editor_opened);
    lx.app().RunCommand(ids::kEditCurrentWord);
    lx.app().RunCommand(ids::kAddNewWord);
    QVERIFY(!*editor_opened);

    // Select Dictionary: dictionaries can be chosen, not changed.
    {
      CSelectDictionary dlg(&lx.app(), lx.Frame());
      for (int id : {ids::kNewDictionaryButton, ids::kCleanDictionaryButton,
                     ids::kDeleteDictionaryButton, ids::kInfoButton, ids::kUpCaseButton,
                     ids::kInputFontButton, ids::kOutputFontButton, ids::kUpdateFromFileButton}) {
        auto* b = dlg.findChild<QPushButton*>(QString::number(id));
        QVERIFY2(b && !b->isEnabled(), qPrintable(QString::number(id)));
        QCOMPARE(b->toolTip(), tip);
      }
      QVERIFY(dlg.findChild<QPushButton*>(QString::number(ids::kOk))->isEnabled());
    }
    lx.CloseConfirmed();
    QCOMPARE(lx.told.size(), 1);  // no "cannot change the configuration" at the end
  }
  QCOMPARE(env.tried, QStringList{});
  QCOMPARE(Snapshot(data.path()), before);
}

}  // namespace lexara::test

LEXARA_UI_TEST_MAIN(lexara::test::StartTest)
#include "start_test.moc"
