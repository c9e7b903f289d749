// The dictionary management dialogs, driven over a running main window on a
// scratch data folder with the three dictionaries A, B and C.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "app/app.h"
#include "base/env.h"
#include "config/config_file.h"
#include "dicts/font_dialog.h"
#include "dicts/info_dialog.h"
#include "dicts/new_dictionary.h"
#include "dicts/select_dictionary.h"
#include "dicts/upcase_dialog.h"
#include "dicts/update_dialog.h"
#include "res/dict_ids.h"
#include "res/ids.h"
#include "text_fit.h"
#include "ui/font_map.h"
#include "ui/input_pane.h"
#include "ui/main_frame.h"
#include "ui/output_pane.h"
#include "ui/progress_dlg.h"
#include "ui/web_view.h"

namespace lexara {
// Font records in failure messages.
char* toString(const FontRecord& r) {
  // The chained arg() calls fill the lowest-numbered marker left in the string, so their order
  // must follow the numbers %1 to %14. The face name goes in last because a percent marker inside
  // it would otherwise be filled by a later call. QCOMPARE finds this overload through the
  // namespace of FontRecord, and the char array from QTest::toString is freed by the test
  // framework.
  return QTest::toString(
      QStringLiteral("{h %1 w %2 esc %3 or %4 wt %5 it %6 ul %7 so %8 cs %9 op %10 "
                     "cp %11 q %12 pf %13 \"%14\"}")
          .arg(r.height)
          .arg(r.width)
          .arg(r.escapement)
          .arg(r.orientation)
          .arg(r.weight)
          .arg(r.italic)
          .arg(r.underline)
          .arg(r.strike_out)
          .arg(r.char_set)
          .arg(r.out_precision)
          .arg(r.clip_precision)
          .arg(r.quality)
          .arg(r.pitch_and_family)
          .arg(QString::fromStdU16String(r.FaceName())));
}
}  // namespace lexara

using namespace lexara;

namespace {

using Button = QMessageBox::StandardButton;

// UTF-16LE bytes of a text.
QByteArray Utf16Le(const QString& text) {
  // The bytes are split off by mask and shift instead of being copied from memory, so the result
  // does not depend on the byte order of the machine. The letter 'a' (0x0061) gives 61 00, and a
  // character outside the basic plane gives its two surrogates, four bytes in all.
  QByteArray bytes;
  for (QChar c : text) {
    bytes.append(static_cast<char>(c.unicode() & 0xFF));
    bytes.append(static_cast<char>(c.unicode() >> 8));
  }
  return bytes;
}

// The last line gets its CR LF as well, and no byte order mark is put in front. The single line
// "a@a" becomes five characters, ten bytes. The tests compare whole files with this result, so a
// change here changes what they expect of a saved dictionary.
QByteArray EntryFile(const QStringList& lines) {
  return Utf16Le(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

struct Dict {
  const char16_t* name;
  const char16_t* info;
  QStringList lines;
};

// The lines a@a and z@z frame each list, and they are what remains after a clean. The words alpha,
// beta and gamma occur in one dictionary each, so finding one in the word list proves which
// dictionary is open. A has four lines and the others three, which the "# items" checks rely on.
// An index here equals the record's index as long as nothing has been deleted.
const Dict kDicts[] = {
    {u"A", u"first", {"a@a", "alpha@first letter", "cab@taxi", "z@z"}},
    {u"B", u"second", {"a@a", "beta@second letter", "z@z"}},
    {u"C", u"third", {"a@a", "gamma@third letter", "z@z"}},
};

// The hook library's calls.
class RecordingHook : public HookLibrary {
 public:
  // The calls are kept in order, because fileOpen() compares the whole sequence and not just the
  // last state.
  void Call(int ordinal, int32_t argument) override { calls << QPair<int, int>(ordinal, argument); }
  QList<QPair<int, int>> calls;
};

// Whether a window was enabled each time an operation began its progress.
class EnabledProbe : public ProgressSink {
 public:
  // The widget is held through a QPointer, so a window that was destroyed meanwhile counts as not
  // enabled instead of being read after its end.
  explicit EnabledProbe(QWidget* watched) : watched_(watched) {}
  void Begin() override { seen << (watched_ && watched_->isEnabled()); }
  QList<bool> seen;

 private:
  QPointer<QWidget> watched_;
};

// A driver of a modal dialog: whether it found its dialog, and whether it
// is over (it ran, or gave up waiting).
struct Drive {
  // Set just before the driver's function is called, so it stays false when the dialog did not
  // appear in time. Tests check it to be sure that the checks inside the driver took place.
  bool ran = false;
  // Also set after a timeout. fileOpen() waits for this flag, since in its Cancel case the dialog
  // must not appear and `ran` stays false.
  bool over = false;
};

// The drivers still waiting; a test's leftovers are stopped before the next.
QList<QPointer<QTimer>>& Drivers() {
  // The pointers are guarded because a timer that has finished deletes itself. Its entry then
  // reads as null and cleanup() can pass it to delete without harm.
  static QList<QPointer<QTimer>> drivers;
  return drivers;
}

// Runs `drive` on the dialog of type T once it is the active modal window.
// `drive` is expected to end it; a dialog left open is closed, so that a
// failing check cannot hang the test.
template <class T>
std::shared_ptr<Drive> WhenModal(std::function<void(T*)> drive, int timeout_ms = 10000) {
  // The state is shared between the timer's lambda and the caller, so it survives whichever of
  // them ends first. WhenModal() must be called before the click that opens the dialog: that click
  // does not return until the dialog is closed, and the timer fires from the dialog's own event
  // loop.
  auto state = std::make_shared<Drive>();
  auto* timer = new QTimer;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  timer->setInterval(10);
  // The timer is the context object of the connection too, so deleting it in cleanup() also drops
  // the lambda together with the clock and the driver it holds.
  QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, drive, state, timeout_ms] {
    T* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
    // A modal window of another type counts as no dialog, and the polling goes on until the time
    // is up.
    if (!dlg && clock->elapsed() < timeout_ms) return;
    // Stopped before the driver runs, since a driver may spin the event loop itself, as the waits
    // in updateFromFile() do, and another tick would start it a second time on the same dialog.
    // The timer is still emitting its signal here, hence deleteLater() and not delete.
    timer->stop();
    timer->deleteLater();
    if (dlg) {
      state->ran = true;
      // The driver may end the dialog in a way that destroys it, so the pointer is looked at again
      // only through this guard.
      QPointer<T> guard(dlg);
      drive(dlg);
      // The cast reaches done() as QDialog declares it, public, whatever access T gives to its own
      // override. A check that fails inside the driver returns from the driver alone, and this
      // line then lets the blocked click in the test come back.
      if (guard && guard->isVisible()) static_cast<QDialog*>(guard.data())->done(QDialog::Rejected);
    }
    state->over = true;
  });
  Drivers() << timer;
  timer->start();
  return state;
}

// The dialogs give their buttons the decimal control number as object name. The search includes
// nested children and yields null if no button has that number.
QPushButton* ButtonOf(QWidget* dlg, int id) {
  return dlg->findChild<QPushButton*>(QString::number(id));
}

// The rectangle is in the coordinates of the viewport, so the event must go there and not to the
// list itself. A real click is sent, which makes the dialog react as it does for a user, including
// the switch of the main window to the clicked dictionary.
void ClickRow(QListWidget* list, int row) {
  const QRect r = list->visualItemRect(list->item(row));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

QStringList Rows(const QListWidget* list) {
  QStringList rows;
  for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
  return rows;
}

}  // namespace

class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  // The desktop services call this slot by its name, given as a string in help(), so renaming it
  // needs a change there that the compiler would not ask for.
  void open(const QUrl& url) { urls << url; }
};

// Qt Test runs init() and cleanup() around each data row, so a row gets its own folder, files and
// application and may delete or rewrite dictionaries freely. The helpers look at the state from
// several sides: the records in the configuration, the open word base, the widgets and the files
// on disk. A test compares them to show that they moved together.
class DictsTest : public QObject {
  Q_OBJECT

 public:
  // QTEST_MAIN calls this before it creates the application object. The attribute has to be set
  // that early for the web engine views to share their OpenGL contexts.
  static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void deleteDictionary_data();
  void deleteDictionary();
  void deleteKeepsTheLastOne();
  void questionsThatRemoveDefaultToNo_data();
  void questionsThatRemoveDefaultToNo();
  void cancelReturnsToTheStart_data();
  void cancelReturnsToTheStart();
  void okKeepsTheSelection_data();
  void okKeepsTheSelection();
  void dialogIsDisabledWhileOpening();
  void failedOpeningKeepsTheDialog();
  void cleanDictionary_data();
  void cleanDictionary();
  void newDictionary_data();
  void newDictionary();
  void recordsReachTheFileWithTheWindow();
  void information_data();
  void information();
  void caseStrings_data();
  void caseStrings();
  void fonts_data();
  void fonts();
  void updateFromFile_data();
  void updateFromFile();
  void help();
  void fileOpen_data();
  void fileOpen();
  void infoTextWraps_data();
  void infoTextWraps();
  void textsFitAtLargeFont_data();
  void textsFitAtLargeFont();
  void subDialogsFitAtLargeFont_data();
  void subDialogsFitAtLargeFont();

 private:
  QString Path(const QString& name) const { return dir_->filePath(name); }
  // A missing file reads as empty, just like an empty one, so tests that care about the difference
  // ask QFile::exists() as well.
  QByteArray Read(const QString& name) const {
    QFile f(Path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QStringList RecordNames() const {
    QStringList names;
    for (const CDictInfo& d : app_->Config().m_arrDicts)
      names << QString::fromStdU16String(d.m_strName);
    return names;
  }
  // The record that the configuration points to. It can change without the dictionary being
  // opened: in failedOpeningKeepsTheDialog() it becomes B although B's file is gone.
  QString Current() const {
    return QString::fromStdU16String(app_->Config().CurrentDict().m_strName);
  }
  // The name held by the open word base. Checked next to Current(), it shows that a change of
  // record was followed by an opening.
  QString OpenName() const { return QString::fromStdU16String(app_->WordBase()->m_strName); }
  QStringList WordList() const {
    QStringList rows;
    for (int i = 0; i < app_->m_pWordList->count(); ++i) rows << app_->m_pWordList->item(i)->text();
    return rows;
  }
  // Empty when no word is selected, which caseStrings() expects when the typed text matches
  // nothing.
  QString SelectedWord() const {
    const auto items = app_->m_pWordList->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
  }
  // Makes record k current and opens it, as a switch would.
  void OpenDict(int k) {
    // The index and the reopen flag must be set before RefreshDictionary(), which acts on them. A
    // failing QVERIFY leaves this helper alone, and the calling test goes on to its own checks.
    app_->Config().m_nCurDict = k;
    app_->m_bReopen = 1;
    app_->WordBase()->m_nCurrent = 0;
    QVERIFY(app_->RefreshDictionary());
  }
  // The Select Dictionary dialog over the main window, shown.
  std::unique_ptr<CSelectDictionary> Select() {
    // Shown with show() and not exec(), so the test keeps control and can click and compare in
    // turn. The caller owns the dialog although the main frame is its parent, so it must be
    // destroyed before the application. A null result means that the window did not appear, and
    // callers check for it first.
    auto dlg = std::make_unique<CSelectDictionary>(app_.get(), app_->MainFrame());
    dlg->show();
    if (!QTest::qWaitForWindowExposed(dlg.get())) return nullptr;
    return dlg;
  }

  // Every question is recorded and answered by answer_ (No without one).
  void AnswerInTest() {
    // The function reads answer_ at the moment of the question, so a test can set or change it
    // after this call. The questions pile up in asked_ over the whole row, which lets tests count
    // them.
    app_->SetAnswerOverride([this](const QString& text, QMessageBox::StandardButtons buttons) {
      asked_ << text;
      asked_buttons_ << buttons;
      return answer_ ? answer_(text, buttons) : Button::No;
    });
  }

  // Declared before app_ so that the folder outlives the application, which still writes its
  // configuration there when it ends.
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<CCorvaneApp> app_;
  // Not owned: init() moves the hook into the application and keeps this pointer to read the
  // calls, so it is valid only while app_ lives.
  RecordingHook* hook_ = nullptr;
  std::function<Button(const QString&, QMessageBox::StandardButtons)> answer_;
  QStringList asked_;
  QList<QMessageBox::StandardButtons> asked_buttons_;
  // The messages that the application would have shown, in order. Tests compare the whole list, so
  // an unexpected message fails them too.
  QStringList told_;
};

// The rows close their dialogs and main windows again and again, and without this the last window
// to close would make the application quit in the middle of the run.
void DictsTest::initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

void DictsTest::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  AppConfig cfg;
  // The record and its file are made together, the file under the record's name plus ".DIC". No
  // .DAT file is written, so a dictionary gets its offset index when it is first opened, a fact
  // that dialogIsDisabledWhileOpening() builds on.
  for (const Dict& d : kDicts) {
    cfg.m_arrDicts.emplace_back(d.name, d.info);
    QFile f(Path(QString::fromStdU16String(d.name) + QStringLiteral(".DIC")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(EntryFile(d.lines));
  }
  cfg.m_nCurDict = 0;
  cfg.m_bShowToolBar = 1;
  cfg.m_bShowStatusBar = 1;
  // The configuration must be on disk before InitInstance() runs, as the application learns of the
  // three dictionaries from it. WriteConfig() is given the folder with a final slash.
  QVERIFY(WriteConfig(Env::Default(), (dir_->path() + QStringLiteral("/")).toStdString(), cfg));

  CCorvaneApp::Options options;
  options.data_dir = dir_->path();
  options.splash = false;
  options.listen = false;
  app_ = std::make_unique<CCorvaneApp>(options);
  answer_ = nullptr;
  asked_.clear();
  asked_buttons_.clear();
  told_.clear();
  // Both overrides are in place before InitInstance(), so that a question or message during the
  // start is recorded instead of opening a box that nobody would close.
  AnswerInTest();
  app_->SetTellOverride([this](const QString& text) { told_ << text; });
  QVERIFY(app_->InitInstance());
  auto hook = std::make_unique<RecordingHook>();
  // The pointer is taken before the move, which empties `hook`. The hook is installed after the
  // start, so its list begins empty and holds just what the test itself causes.
  hook_ = hook.get();
  app_->SetHook(std::move(hook));
  // The display gets ready through the event loop some time after the start, and tests that use
  // its geometry or show entries need it. The view pointer is tested first because it may still be
  // null.
  QTRY_VERIFY_WITH_TIMEOUT(app_->m_pDisplayView && app_->m_pDisplayView->IsReady(), 15000);
  QCOMPARE(OpenName(), QStringLiteral("A"));
}

void DictsTest::cleanup() {
  // Done first, because a driver still waiting would otherwise seize a dialog of the next row.
  for (const QPointer<QTimer>& t : Drivers()) delete t.data();
  Drivers().clear();
  // The application may be gone already, since recordsReachTheFileWithTheWindow() ends it itself.
  if (app_) {
    answer_ = nullptr;  // no to every question, the save question at exit too
    app_.reset();
  }
  dir_.reset();
}

// --- Delete ----------------------------------------------------------------------------

void DictsTest::deleteDictionary_data() {
  QTest::addColumn<int>("row");  // clicked before Delete; -1: A as it opened
  QTest::addColumn<bool>("yes");
  QTest::addColumn<QStringList>("left");
  QTest::addColumn<QString>("current");
  QTest::addColumn<QString>("word");  // a headword of the current dictionary

  // After B at index 1 is deleted, C moves up to index 1, so the current index stays and its name
  // changes.
  QTest::newRow("B while current: C follows") << 1 << true << QStringList{"A", "C"} << "C"
                                              << "gamma";
  // With C gone the indices end at 1, so the current index is clamped from 2 to 1, which is B.
  QTest::newRow("C while current: B before it") << 2 << true << QStringList{"A", "B"} << "B"
                                                << "beta";
  // No row is clicked: index 0 stays current and now belongs to B.
  QTest::newRow("A as it opened: B follows") << -1 << true << QStringList{"B", "C"} << "B"
                                             << "beta";
  QTest::newRow("answered No") << 1 << false << QStringList{"A", "B", "C"} << "B"
                               << "beta";
}

void DictsTest::deleteDictionary() {
  QFETCH(int, row);
  QFETCH(bool, yes);
  QFETCH(QStringList, left);
  QFETCH(QString, current);
  QFETCH(QString, word);
  auto dlg = Select();
  QVERIFY(dlg);
  if (row >= 0) ClickRow(dlg->DictList(), row);
  // Read before the deletion, while record indices still match kDicts. Afterwards the same index
  // belongs to another dictionary.
  const int deleted = app_->Config().m_nCurDict;
  const QString name = RecordNames().at(deleted);
  const QString info = QString::fromStdU16String(kDicts[deleted].info);
  QVERIFY(QFile::exists(Path(name + ".DAT")));  // the switch built it
  {
    QFile journal(Path(name + ".JOURNAL"));
    QVERIFY(journal.open(QIODevice::WriteOnly));
    journal.write("dropped lines");
  }

  answer_ = [yes](const QString&, QMessageBox::StandardButtons) {
    return yes ? Button::Yes : Button::No;
  };
  ButtonOf(dlg.get(), ids::kDeleteDictionaryButton)->click();

  QCOMPARE(asked_,
           QStringList{QStringLiteral("Delete\n\"%1\"\r\n\"%2\"\r\nDictionary?").arg(name, info)});
  QCOMPARE(asked_buttons_.value(0), QMessageBox::Yes | QMessageBox::No);
  QCOMPARE(RecordNames(), left);
  QCOMPARE(Rows(dlg->DictList()), left);
  QCOMPARE(Current(), current);
  QCOMPARE(dlg->DictList()->currentRow(), app_->Config().m_nCurDict);
  QCOMPARE(OpenName(), current);
  QVERIFY(WordList().contains(word));
  QVERIFY(dlg->InfoText()->text().startsWith(" Name:\t\t" + current + "\r\n"));
  QCOMPARE(QFile::exists(Path(name + ".DIC")), !yes);
  QCOMPARE(QFile::exists(Path(name + ".DAT")), !yes);
  // The journal is moved aside, not lost.
  QCOMPARE(Read(name + (yes ? ".JOURNAL.deleted" : ".JOURNAL")), QByteArray("dropped lines"));
  // The other of the two names must be absent, which shows that the journal was renamed and not
  // copied, and that an answer of No leaves it where it was.
  QCOMPARE(QFile::exists(Path(name + (yes ? ".JOURNAL" : ".JOURNAL.deleted"))), false);
  QVERIFY(dlg->isEnabled());
}

// Delete and Clean cannot be taken back from the window: their question's
// default button is No, so that the key that ends the question by habit
// (Space on the focused button, Enter) keeps the dictionary.
void DictsTest::questionsThatRemoveDefaultToNo_data() {
  QTest::addColumn<int>("button");
  QTest::addColumn<int>("key");
  QTest::newRow("delete, Space") << int(ids::kDeleteDictionaryButton) << int(Qt::Key_Space);
  QTest::newRow("delete, Enter") << int(ids::kDeleteDictionaryButton) << int(Qt::Key_Return);
  QTest::newRow("clean, Space") << int(ids::kCleanDictionaryButton) << int(Qt::Key_Space);
  QTest::newRow("clean, Enter") << int(ids::kCleanDictionaryButton) << int(Qt::Key_Return);
}

void DictsTest::questionsThatRemoveDefaultToNo() {
  QFETCH(int, button);
  QFETCH(int, key);
  auto dlg = Select();
  QVERIFY(dlg);
  ClickRow(dlg->DictList(), 1);
  QCOMPARE(Current(), QStringLiteral("B"));
  const QByteArray entries = Read("B.DIC");

  // Without the override the question opens a message box, and the click below blocks until the
  // driver has answered it. The driver can therefore write to the locals here by reference.
  app_->SetAnswerOverride(nullptr);  // the real message box
  QMessageBox::StandardButton default_button = Button::NoButton;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QList<QMessageBox::StandardButton> buttons;
  auto drive = WhenModal<QMessageBox>([&](QMessageBox* box) {
    icon = box->icon();
    for (QAbstractButton* b : box->buttons()) buttons << box->standardButton(b);
    default_button = box->standardButton(box->defaultButton());
    QWidget* focus = box->focusWidget();
    // Space works on the widget that has the focus, so it is sent there. Enter goes to the box
    // itself, which hands it to the default button.
    QTest::keyClick(key == Qt::Key_Space && focus ? focus : box, Qt::Key(key));
  });
  ButtonOf(dlg.get(), button)->click();
  // Put back before the checks, since a check that fails leaves the test at once and a question at
  // exit would then open a real box.
  AnswerInTest();
  QVERIFY(drive->ran);

  QCOMPARE(default_button, Button::No);
  QCOMPARE(icon, QMessageBox::Question);
  // The order in which a message box lists its buttons follows the platform's layout, so they are
  // sorted by value, which puts Yes (0x4000) before No (0x10000).
  std::sort(buttons.begin(), buttons.end());
  QCOMPARE(buttons, (QList<QMessageBox::StandardButton>{Button::Yes, Button::No}));
  QCOMPARE(RecordNames(), (QStringList{"A", "B", "C"}));
  QCOMPARE(Read("B.DIC"), entries);
  QVERIFY(QFile::exists(Path("B.DAT")));
}

// The first click deletes A and B moves to index 0, the second deletes B and leaves C. The third
// click must do nothing, although the prepared answer would be Yes.
void DictsTest::deleteKeepsTheLastOne() {
  auto dlg = Select();
  QVERIFY(dlg);
  answer_ = [](const QString&, QMessageBox::StandardButtons) { return Button::Yes; };
  ButtonOf(dlg.get(), ids::kDeleteDictionaryButton)->click();
  ButtonOf(dlg.get(), ids::kDeleteDictionaryButton)->click();
  QCOMPARE(RecordNames(), QStringList{"C"});
  QCOMPARE(asked_.size(), 2);

  ButtonOf(dlg.get(), ids::kDeleteDictionaryButton)->click();
  QCOMPARE(asked_.size(), 2);  // not even asked
  QCOMPARE(RecordNames(), QStringList{"C"});
  QCOMPARE(Rows(dlg->DictList()), QStringList{"C"});
  QVERIFY(QFile::exists(Path("C.DIC")));
  QCOMPARE(OpenName(), QStringLiteral("C"));
}

// --- OK and Cancel -------------------------------------------------------------------

void DictsTest::cancelReturnsToTheStart_data() {
  QTest::addColumn<int>("start");
  QTest::addColumn<int>("deleted");   // row deleted in the dialog, -1: none
  QTest::addColumn<int>("selected");  // row selected before Cancel
  QTest::addColumn<bool>("escape");   // Esc instead of the button
  QTest::addColumn<QString>("after");
  QTest::addColumn<QString>("word");

  QTest::newRow("back to the start") << 0 << -1 << 1 << false << "A"
                                     << "alpha";
  QTest::newRow("Esc, back to the start") << 0 << -1 << 2 << true << "A"
                                          << "alpha";
  // The dialog started on index 2. With C deleted two records are left, so Cancel goes to index 1,
  // which is B.
  QTest::newRow("start was the last, deleted: clamped") << 2 << 2 << 0 << false << "B"
                                                        << "beta";
  // The start is remembered as an index, not as a name. It was 1 for B; once A is deleted, B has
  // index 0 and index 1 is C.
  QTest::newRow("an earlier one deleted: the one moved up") << 1 << 0 << 0 << false << "C"
                                                            << "gamma";
}

void DictsTest::cancelReturnsToTheStart() {
  QFETCH(int, start);
  QFETCH(int, deleted);
  QFETCH(int, selected);
  QFETCH(bool, escape);
  QFETCH(QString, after);
  QFETCH(QString, word);
  // Must come before Select(), since the dialog notes the current record as its start when it is
  // made.
  OpenDict(start);
  auto dlg = Select();
  QVERIFY(dlg);
  QCOMPARE(dlg->m_nStartDict, start);
  QCOMPARE(dlg->DictList()->currentRow(), start);
  if (deleted >= 0) {
    if (deleted != start) ClickRow(dlg->DictList(), deleted);
    answer_ = [](const QString&, QMessageBox::StandardButtons) { return Button::Yes; };
    ButtonOf(dlg.get(), ids::kDeleteDictionaryButton)->click();
    QCOMPARE(RecordNames().size(), 2);
  }
  // The row counts in the list as it is now, after a deletion. In the last case row 0 is B,
  // because A has gone.
  ClickRow(dlg->DictList(), selected);
  QCOMPARE(OpenName(), RecordNames().at(selected));  // the main window follows
  // Some text in the input box, so that the later check for an empty box shows that Cancel cleared
  // it.
  app_->m_pMainEdit->setText(QStringLiteral("zzz"));

  if (escape)
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
  else
    ButtonOf(dlg.get(), ids::kCancel)->click();

  QVERIFY(!dlg->isVisible());
  QCOMPARE(dlg->result(), int(QDialog::Rejected));
  QCOMPARE(Current(), after);
  QCOMPARE(OpenName(), after);  // opened again
  QCOMPARE(app_->m_bReopen, 0);
  QVERIFY(WordList().contains(word));
  QCOMPARE(app_->m_pMainEdit->text(), QString());
  // The length that the word base remembers must be that of the file just opened, not of the one
  // shown before Cancel.
  QCOMPARE(app_->WordBase()->m_nSavedDicLength, app_->WordBase()->GetEntryFileLength());
}

void DictsTest::okKeepsTheSelection_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<bool>("doubleClick");
  QTest::addColumn<QString>("word");
  QTest::newRow("OK") << 1 << false << "beta";
  QTest::newRow("double click") << 2 << true << "gamma";
}

void DictsTest::okKeepsTheSelection() {
  QFETCH(int, row);
  QFETCH(bool, doubleClick);
  QFETCH(QString, word);
  auto dlg = Select();
  QVERIFY(dlg);
  QListWidget* list = dlg->DictList();
  const QString name = RecordNames().at(row);
  ClickRow(list, row);
  // The records made in init() set no fonts, so this is the default face. Both rows use
  // dictionaries with three lines, hence the same count.
  QCOMPARE(dlg->InfoText()->text(),
           QStringLiteral(" Name:\t\t%1\r\n Info:\t\t%2\r\n Input Font:\tArial Unicode\r\n"
                          " Output Font:\tArial Unicode\r\n # items:\t3")
               .arg(name, QString::fromStdU16String(kDicts[row].info)));
  if (doubleClick)
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       list->visualItemRect(list->item(row)).center());
  else
    ButtonOf(dlg.get(), ids::kOk)->click();
  QVERIFY(!dlg->isVisible());
  QCOMPARE(dlg->result(), int(QDialog::Accepted));
  QCOMPARE(Current(), name);
  QCOMPARE(OpenName(), name);
  QVERIFY(WordList().contains(word));
  QCOMPARE(app_->WordBase()->m_nSavedDicLength, app_->WordBase()->GetEntryFileLength());
}

void DictsTest::dialogIsDisabledWhileOpening() {
  auto dlg = Select();
  QVERIFY(dlg);
  // B has no offset index yet: opening it builds one, with progress.
  QVERIFY(!QFile::exists(Path("B.DAT")));
  EnabledProbe probe(dlg.get());
  app_->WordBase()->SetProgress(&probe);
  ClickRow(dlg->DictList(), 1);
  // The probe is a local object, so the application's own sink is put back straight after the
  // click, before a failing check can leave the test.
  app_->WordBase()->SetProgress(app_->progress());
  QVERIFY(QFile::exists(Path("B.DAT")));
  // Needed beside the next check, which an empty list would pass without proving anything.
  QVERIFY(!probe.seen.isEmpty());
  QVERIFY(!probe.seen.contains(true));
  QVERIFY(dlg->isEnabled());
  QCOMPARE(OpenName(), QStringLiteral("B"));
}

void DictsTest::failedOpeningKeepsTheDialog() {
  auto dlg = Select();
  QVERIFY(dlg);
  const QString info_a = dlg->InfoText()->text();
  QVERIFY(QFile::remove(Path("B.DIC")));
  // The click moves the current record to B before the opening fails. The index therefore says B
  // while the info text still describes A, and the reopen flag stays set.
  ClickRow(dlg->DictList(), 1);
  QCOMPARE(Current(), QStringLiteral("B"));
  QCOMPARE(app_->m_bReopen, 1);  // the next refresh tries again
  QVERIFY(dlg->isEnabled());
  QCOMPARE(dlg->InfoText()->text(), info_a);

  // Cancel cannot open the start dictionary either: the dialog stays.
  QVERIFY(QFile::remove(Path("A.DIC")));
  // A was opened in init() and has an offset index, which is removed along with the entries so
  // that nothing of A is left to open. B was never opened and has no such file.
  QVERIFY(QFile::remove(Path("A.DAT")));
  ButtonOf(dlg.get(), ids::kCancel)->click();
  QVERIFY(dlg->isVisible());
  QCOMPARE(Current(), QStringLiteral("A"));
  QCOMPARE(app_->m_bReopen, 1);

  // Another line still opens.
  ClickRow(dlg->DictList(), 2);
  // The failures before must leave nothing behind that blocks a later switch: C opens although the
  // reopen flag was still set from two failed attempts.
  QCOMPARE(OpenName(), QStringLiteral("C"));
  QVERIFY(dlg->InfoText()->text().startsWith(" Name:\t\tC\r\n"));
}

// --- Clean -------------------------------------------------------------------------------

void DictsTest::cleanDictionary_data() {
  QTest::addColumn<bool>("yes");
  QTest::newRow("Yes") << true;
  QTest::newRow("No") << false;
}

void DictsTest::cleanDictionary() {
  QFETCH(bool, yes);
  auto dlg = Select();
  QVERIFY(dlg);
  ClickRow(dlg->DictList(), 1);
  const QByteArray before = Read("B.DIC");
  answer_ = [yes](const QString&, QMessageBox::StandardButtons) {
    return yes ? Button::Yes : Button::No;
  };
  ButtonOf(dlg.get(), ids::kCleanDictionaryButton)->click();
  // The question separates its parts with plain line feeds, unlike the question of Delete, which
  // has CR LF in the middle. Both texts are compared exactly.
  QCOMPARE(asked_, QStringList{"Clean\n\"B\"\n\"second\"\nDictionary?"});
  QCOMPARE(asked_buttons_.value(0), QMessageBox::Yes | QMessageBox::No);
  if (!yes) {
    QCOMPARE(Read("B.DIC"), before);
    QVERIFY(WordList().contains("beta"));
    return;
  }
  // A cleaned file ends its lines with LF alone: "a@a\nz@z\n" has eight characters, so 16 bytes. A
  // new dictionary has the same two lines with CR LF, ten characters and 20 bytes.
  const QByteArray cleaned = Utf16Le(QStringLiteral("a@a\nz@z\n"));
  QCOMPARE(cleaned.size(), 16);
  QCOMPARE(Read("B.DIC"), cleaned);
  QCOMPARE(WordList(), (QStringList{"a", "z"}));
  QVERIFY(dlg->InfoText()->text().endsWith(" # items:\t2"));
  QCOMPARE(OpenName(), QStringLiteral("B"));
  QVERIFY(told_.isEmpty());
}

// --- New Dictionary --------------------------------------------------------------------

void DictsTest::newDictionary_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<bool>("confirm");
  QTest::addColumn<QString>("created");  // empty: nothing created
  QTest::addColumn<QString>("message");

  // Blanks at the ends are dropped before the name is checked and used, while a blank inside the
  // name is refused, as the "space" row shows.
  QTest::newRow("trimmed") << "  Fr  " << true << "Fr"
                           << "";
  QTest::newRow("digits") << "EngRus2" << true << "EngRus2"
                          << "";
  QTest::newRow("Cyrillic") << QString::fromUtf8("РусАнг") << true << QString::fromUtf8("РусАнг")
                            << "";
  QTest::newRow("Armenian") << QString::fromUtf8("Հայերեն") << true << QString::fromUtf8("Հայերեն")
                            << "";
  QTest::newRow("space") << "Eng Rus" << true << ""
                         << "Incorrect name!";
  QTest::newRow("full stop") << "Eng.Rus" << true << ""
                             << "Incorrect name!";
  QTest::newRow("comma") << "Eng,Rus" << true << ""
                         << "Incorrect name!";
  QTest::newRow("semicolon") << "Eng;Rus" << true << ""
                             << "Incorrect name!";
  // Trimming leaves an empty name, which is refused like one with a wrong character.
  QTest::newRow("blank") << "   " << true << ""
                         << "Incorrect name!";
  QTest::newRow("installed name") << "B" << true << ""
                                  << "Dictionary already exists!";
  QTest::newRow("cancelled") << "Fr" << false << ""
                             << "";
}

void DictsTest::newDictionary() {
  QFETCH(QString, typed);
  QFETCH(bool, confirm);
  QFETCH(QString, created);
  QFETCH(QString, message);
  auto dlg = Select();
  QVERIFY(dlg);
  const QByteArray b_before = Read("B.DIC");
  int result = -1;
  auto drive = WhenModal<CNewDictionary>([&](CNewDictionary* nd) {
    QCOMPARE(nd->windowTitle(), QStringLiteral("New Dictionary"));
    QCOMPARE(nd->NameEdit()->text(), QString());
    QCOMPARE(nd->NameEdit()->objectName(), QStringLiteral("1032"));
    nd->NameEdit()->setText(typed);
    ButtonOf(nd, confirm ? ids::kOk : ids::kCancel)->click();
    // Taken inside the driver, while the dialog is sure to exist. The starting value -1 is neither
    // Accepted nor Rejected, so a driver that stopped early is noticed.
    result = nd->result();
  });
  ButtonOf(dlg.get(), ids::kNewDictionaryButton)->click();
  QVERIFY(drive->ran);
  // OK closes the dialog as accepted even when the name is refused. The refusal shows in the
  // message and in the unchanged list, not in this result.
  QCOMPARE(result, int(confirm ? QDialog::Accepted : QDialog::Rejected));
  QCOMPARE(told_, message.isEmpty() ? QStringList{} : QStringList{message});
  // Matters above all for the row that types "B": the attempt must not overwrite the installed
  // dictionary with an empty one.
  QCOMPARE(Read("B.DIC"), b_before);
  // The current dictionary stays, and so does its line.
  QCOMPARE(Current(), QStringLiteral("A"));
  QCOMPARE(dlg->DictList()->currentRow(), 0);
  if (created.isEmpty()) {
    QCOMPARE(RecordNames(), (QStringList{"A", "B", "C"}));
    QCOMPARE(Rows(dlg->DictList()), (QStringList{"A", "B", "C"}));
    QCOMPARE(QDir(dir_->path()).entryList({"*.DIC"}, QDir::Files).size(), 3);
    return;
  }
  QCOMPARE(Rows(dlg->DictList()), (QStringList{"A", "B", "C", created}));
  QCOMPARE(RecordNames(), Rows(dlg->DictList()));
  const QByteArray sentinels = Utf16Le(QStringLiteral("a@a\r\nz@z\r\n"));
  QCOMPARE(sentinels.size(), 20);
  // The file is compared byte for byte before the dictionary is opened, so the two lines come from
  // its creation and not from the first opening.
  QCOMPARE(Read(created + ".DIC"), sentinels);

  // Selected, it opens with its two lines and the new fonts' face.
  ClickRow(dlg->DictList(), 3);
  QCOMPARE(OpenName(), created);
  QCOMPARE(WordList(), (QStringList{"a", "z"}));
  QVERIFY(dlg->InfoText()->text().endsWith(
      " Input Font:\tAria_T(\r\n Output Font:\tAria_T(\r\n # items:\t2"));
}

void DictsTest::recordsReachTheFileWithTheWindow() {
  auto dlg = Select();
  QVERIFY(dlg);
  auto drive = WhenModal<CNewDictionary>([](CNewDictionary* nd) {
    nd->NameEdit()->setText("Fr");
    ButtonOf(nd, ids::kOk)->click();
  });
  ButtonOf(dlg.get(), ids::kNewDictionaryButton)->click();
  QVERIFY(drive->ran);
  // Fr was added at the end, so row 1 is still B, and deleting it leaves A, C, Fr.
  ClickRow(dlg->DictList(), 1);
  answer_ = [](const QString&, QMessageBox::StandardButtons) { return Button::Yes; };
  ButtonOf(dlg.get(), ids::kDeleteDictionaryButton)->click();
  ButtonOf(dlg.get(), ids::kOk)->click();
  QCOMPARE(RecordNames(), (QStringList{"A", "C", "Fr"}));

  // Parses the file afresh on each call, apart from the application's records, so it shows what a
  // next start would find.
  auto on_disk = [this] {
    AppConfig cfg;
    ParseConfig(Read(QString::fromLatin1(kConfigFileName)).toStdString(), &cfg);
    QStringList names;
    for (const CDictInfo& d : cfg.m_arrDicts) names << QString::fromStdU16String(d.m_strName);
    return names;
  };
  // The records in memory have changed by now, and closing the dialog with OK does not write them:
  // the file still holds the three from init().
  QCOMPARE(on_disk(), (QStringList{"A", "B", "C"}));
  // The dialog is a child of the main frame and uses the application, so it has to go first.
  // Otherwise the frame would delete it and this pointer would delete it again.
  dlg.reset();
  app_.reset();  // the main window goes and writes the configuration
  QCOMPARE(on_disk(), (QStringList{"A", "C", "Fr"}));
}

// --- Information and case strings ---------------------------------------------------------

void DictsTest::information_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<bool>("confirm");
  QTest::addColumn<QString>("stored");
  QTest::newRow("cleared") << "" << true << "";
  // Unlike a dictionary's name, the text keeps its blanks at both ends.
  QTest::newRow("as typed, untrimmed") << "  all words  " << true << "  all words  ";
  QTest::newRow("cancelled") << "other" << false << "first";
}

void DictsTest::information() {
  QFETCH(QString, typed);
  QFETCH(bool, confirm);
  QFETCH(QString, stored);
  auto dlg = Select();
  QVERIFY(dlg);
  auto drive = WhenModal<CInfo>([&](CInfo* info) {
    QCOMPARE(info->windowTitle(), QStringLiteral("Information"));
    QVERIFY(info->findChild<QLabel*>() &&
            info->findChild<QLabel*>()->text() == QStringLiteral("Input Inormation:"));
    QCOMPARE(info->InfoEdit()->objectName(), QStringLiteral("1031"));
    QCOMPARE(info->InfoEdit()->text(), QStringLiteral("first"));
    info->InfoEdit()->setText(typed);
    ButtonOf(info, confirm ? ids::kOk : ids::kCancel)->click();
  });
  ButtonOf(dlg.get(), ids::kInfoButton)->click();
  QVERIFY(drive->ran);
  QCOMPARE(QString::fromStdU16String(app_->Config().CurrentDict().m_strInfo), stored);
  QVERIFY(dlg->InfoText()->text().contains(" Info:\t\t" + stored + "\r\n"));
  QCOMPARE(dlg->DictList()->currentRow(), 0);
}

void DictsTest::caseStrings_data() {
  QTest::addColumn<bool>("confirm");
  QTest::addColumn<QString>("found");  // the selected word after typing 'Cab'
  QTest::newRow("confirmed") << true << "cab";
  QTest::newRow("cancelled") << false << "";
}

void DictsTest::caseStrings() {
  QFETCH(bool, confirm);
  QFETCH(QString, found);
  // A reference into the configuration's records, read again after the dialog closes, so this test
  // must not add or delete records in between.
  CDictInfo& a = app_->Config().CurrentDict();
  // These strings do not contain the letter C, so after Cancel the typed "Cab" has no lower-case
  // form and finds nothing. With ABC and abc stored, C is paired with c and "cab" is selected.
  a.m_strUpCase = u"XY";
  a.m_strLoCase = u"xy";
  a.m_lfInput = FontRecord::Make(23, 400, u"DejaVu Serif");
  auto dlg = Select();
  QVERIFY(dlg);
  auto drive = WhenModal<CUpCase>([&](CUpCase* up) {
    QCOMPARE(up->windowTitle(), QStringLiteral("UpCase/LoCase"));
    QCOMPARE(up->UpCaseEdit()->objectName(), QStringLiteral("1030"));
    QCOMPARE(up->LoCaseEdit()->objectName(), QStringLiteral("1031"));
    QCOMPARE(up->UpCaseEdit()->text(), QStringLiteral("XY"));
    QCOMPARE(up->LoCaseEdit()->text(), QStringLiteral("xy"));
    for (QLineEdit* e : {up->UpCaseEdit(), up->LoCaseEdit()}) {
      QCOMPARE(e->font().pixelSize(), 23);
      QCOMPARE(e->font().family(), QStringLiteral("DejaVu Serif"));
    }
    up->UpCaseEdit()->setText("ABC");
    up->LoCaseEdit()->setText("abc");
    ButtonOf(up, confirm ? ids::kOk : ids::kCancel)->click();
  });
  ButtonOf(dlg.get(), ids::kUpCaseButton)->click();
  QVERIFY(drive->ran);
  QCOMPARE(QString::fromStdU16String(a.m_strUpCase), confirm ? "ABC" : "XY");
  QCOMPARE(QString::fromStdU16String(a.m_strLoCase), confirm ? "abc" : "xy");
  ButtonOf(dlg.get(), ids::kOk)->click();

  app_->m_pMainEdit->clear();
  // Real key presses, after the box was cleared, so that the word is searched as it is typed.
  // Setting the text directly would skip the keyboard path.
  QTest::keyClicks(app_->m_pMainEdit, "Cab");
  QCOMPARE(SelectedWord(), found);
}

// --- Fonts -------------------------------------------------------------------------------

void DictsTest::fonts_data() {
  QTest::addColumn<int>("button");
  QTest::addColumn<bool>("choose");  // another face, style and size
  QTest::addColumn<bool>("confirm");
  const int in = ids::kInputFontButton, out = ids::kOutputFontButton;
  QTest::newRow("input, another font") << in << true << true;
  QTest::newRow("input, confirmed as it was") << in << false << true;
  QTest::newRow("input, cancelled") << in << true << false;
  QTest::newRow("output, another font") << out << true << true;
  QTest::newRow("output, cancelled") << out << true << false;
}

void DictsTest::fonts() {
  QFETCH(int, button);
  QFETCH(bool, choose);
  QFETCH(bool, confirm);
  const bool input = button == ids::kInputFontButton;
  // Fields the chooser does not show, which must come back as they were.
  FontRecord base = FontRecord::Make(15, 400, u"DejaVu Sans");
  base.char_set = 204;
  base.out_precision = 3;
  base.clip_precision = 2;
  base.quality = 5;
  base.pitch_and_family = 34;
  base.width = 7;
  CDictInfo& a = app_->Config().CurrentDict();
  a.m_lfInput = base;
  a.m_lfOutput = base;
  // Lays the input pane out for the 15 pixel font set above, so that the height taken next is a
  // fair base for the comparison with the larger font.
  app_->RelayoutInput();
  QLineEdit* edit = app_->m_pMainEdit;
  const int height_before = edit->height();
  auto dlg = Select();
  QVERIFY(dlg);
  const QString info_before = dlg->InfoText()->text();
  // Spoil the panes: whatever the answer, they are laid out again.
  edit->setFont(QFont("DejaVu Serif", 6));
  edit->setGeometry(0, 0, 10, 10);
  CLexaraViewWeb* view = app_->m_pDisplayView;
  view->setGeometry(0, 0, 1, 1);

  QFont chosen;
  auto drive = WhenModal<CDictFontDialog>([&](CDictFontDialog* fd) {
    for (QCheckBox* box : fd->findChildren<QCheckBox*>()) QVERIFY(!box->isVisible());
    // It opens on the record's face and style.
    QCOMPARE(fd->currentFont().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(fd->currentFont().italic(), false);
    QCOMPARE(fd->currentFont().weight(), QFont::Normal);
    QFont serif("DejaVu Serif", 30);
    serif.setItalic(true);
    serif.setWeight(QFont::Bold);
    if (choose) fd->setCurrentFont(serif);
    // Read back from the dialog instead of reusing `serif`, so that a later mismatch can be told
    // apart: either the dialog did not take the font, or the record did not take it from the
    // dialog.
    chosen = fd->currentFont();
    if (confirm)
      fd->accept();
    else
      fd->reject();
  });
  ButtonOf(dlg.get(), button)->click();
  QVERIFY(drive->ran);

  const FontRecord& changed = input ? a.m_lfInput : a.m_lfOutput;
  const FontRecord& other = input ? a.m_lfOutput : a.m_lfInput;
  // The two buttons share one driver here, so this guards against a choice landing in the wrong
  // one of the two records.
  QCOMPARE(other, base);
  if (confirm && choose) {
    FontRecord expected = base;
    // A point is 1/72 inch, so 30 * 96 / 72 = 40 pixels.
    expected.height = 40;  // 30 points at 96 dots per inch
    expected.weight = QFont::Bold;
    expected.italic = 1;
    expected.SetFaceName(u"DejaVu Serif");
    QCOMPARE(chosen.family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(changed, expected);
  } else {
    QCOMPARE(changed, base);
  }
  // The input font comes from the record again and the input pane is laid
  // out for it.
  const FontRecord& in = a.m_lfInput;
  QCOMPARE(edit->font().pixelSize(), in.height);
  QCOMPARE(edit->font().family(), QString::fromStdU16String(in.FaceName()));
  const int lh = edit->fontMetrics().height();
  QCOMPARE(edit->geometry().topLeft(), QPoint(5, 5));
  // One and a half lines in whole numbers: a line height of 17 gives 17 + 8 = 25. It is worked out
  // from the font in use, so it holds for both the old and the new font.
  QCOMPARE(edit->height(), lh + lh / 2);
  if (input && confirm && choose) QVERIFY(edit->height() > height_before);
  if (!input) {
    COutput* out = app_->MainFrame()->OutputPane();
    QCOMPARE(view->geometry().topLeft(), QPoint(4, 4));
    // A margin of 4 at the left and at the right.
    QCOMPARE(view->width(), out->width() - 8);
  }
  QCOMPARE(dlg->InfoText()->text(), info_before);  // not rebuilt
}

// --- Update from file ------------------------------------------------------------------------

void DictsTest::updateFromFile_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("confirm");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("added");

  // Three lines go in: alpha is already in A, the empty one is skipped and delta is new. That
  // makes a total of 2 and 1 new word.
  QTest::newRow("present, empty and new line")
      << "alpha@again\n\ndelta@fourth letter" << true << "2 -\t Total\n1 -\t new words"
      << "delta";
  QTest::newRow("empty box") << "" << true << "0 -\t Total\n0 -\t new words"
                             << "";
  QTest::newRow("cancelled") << "delta@fourth letter" << false << ""
                             << "";
}

void DictsTest::updateFromFile() {
  QFETCH(QString, text);
  QFETCH(bool, confirm);
  QFETCH(QString, message);
  QFETCH(QString, added);
  auto dlg = Select();
  QVERIFY(dlg);
  const QByteArray before = Read("A.DIC");
  bool disabled_while_running = false, progress_shown = false;
  auto drive = WhenModal<CDialogUpdateFromFile>([&](CDialogUpdateFromFile* up) {
    QCOMPARE(up->windowTitle(), QStringLiteral("Update from file"));
    QPlainTextEdit* box = up->TextEdit();
    QCOMPARE(box->objectName(), QStringLiteral("1000"));
    QCOMPARE(box->lineWrapMode(), QPlainTextEdit::NoWrap);
    // The empty box names the form of its lines.
    QCOMPARE(box->placeholderText(), QStringLiteral("headword@entry, one a line"));
    up->resize(600, 400);
    // The window system may apply the new size later, and the geometry below is meaningful only
    // once it has.
    QTRY_COMPARE(up->width(), 600);
    // The box ends at 4 + 367 = 371, four pixels above the buttons at 375. OK covers 410 to 500
    // and Cancel 502 to 592, which is also where the box ends.
    QCOMPARE(box->geometry(), QRect(4, 4, 592, 367));
    QCOMPARE(ButtonOf(up, ids::kOk)->geometry(), QRect(410, 375, 90, 22));
    QCOMPARE(ButtonOf(up, ids::kCancel)->geometry(), QRect(502, 375, 90, 22));
    box->setPlainText(text);
    // Queued before the click and run when the update lets events through, so it sees the dialog
    // in the middle of the work. `up` is captured by value because it is a parameter of the
    // driver, which may have returned when the timer fires. The flags belong to the test and live
    // on.
    QTimer::singleShot(0, up, [&, up] {
      disabled_while_running = !up->isEnabled();
      auto* p = up->findChild<CProgressDlg*>();
      progress_shown = p && p->isVisible();
    });
    ButtonOf(up, confirm ? ids::kOk : ids::kCancel)->click();
  });
  ButtonOf(dlg.get(), ids::kUpdateFromFileButton)->click();
  QVERIFY(drive->ran);
  QCOMPARE(told_, message.isEmpty() ? QStringList{} : QStringList{message});
  // Holds in the three cases alike: the update saves what it added, and the others change nothing.
  QVERIFY(!app_->WordBase()->m_bModified);
  if (confirm) {
    // The update's progress was owned by the update dialog.
    QVERIFY(disabled_while_running);
    QVERIFY(progress_shown);
  }
  if (added.isEmpty()) {
    QCOMPARE(Read("A.DIC"), before);
    QVERIFY(dlg->InfoText()->text().endsWith(" # items:\t4"));
    return;
  }
  // Saved, sorted, and the dictionary opened again.
  QCOMPARE(Read("A.DIC"),
           EntryFile({"a@a", "alpha@first letter", "cab@taxi", "delta@fourth letter", "z@z"}));
  // The four lines of A plus delta. The count comes from the dictionary after it was opened again.
  QVERIFY(dlg->InfoText()->text().endsWith(" # items:\t5"));
  QCOMPARE(app_->WordBase()->m_nSavedDicLength, app_->WordBase()->GetEntryFileLength());
  app_->m_pMainEdit->clear();
  QTest::keyClicks(app_->m_pMainEdit, added);
  QCOMPARE(SelectedWord(), added);
}

// --- Help ------------------------------------------------------------------------------------

void DictsTest::help() {
  // An empty file will do, as the test looks at the address handed to the desktop and nothing
  // reads the contents.
  QFile chm(Path("LX.CHM"));
  QVERIFY(chm.open(QIODevice::WriteOnly));
  chm.close();
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("file", &catcher, "open");
  auto dlg = Select();
  QVERIFY(dlg);
  ButtonOf(dlg.get(), ids::kHelpButton)->click();
  QDesktopServices::unsetUrlHandler("file");
  QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(Path("LX.CHM"))});
  QVERIFY(dlg->isVisible());
}

// --- File, Open ------------------------------------------------------------------------------

void DictsTest::fileOpen_data() {
  QTest::addColumn<bool>("modified");
  QTest::addColumn<int>("answer");
  QTest::newRow("no changes") << false << int(Button::NoButton);
  QTest::newRow("changes, Cancel") << true << int(Button::Cancel);
  QTest::newRow("changes, No") << true << int(Button::No);
  QTest::newRow("changes, Yes") << true << int(Button::Yes);
}

void DictsTest::fileOpen() {
  QFETCH(bool, modified);
  QFETCH(int, answer);
  // Taken before the entry is stored, while `changed` below is taken after it. No must bring the
  // file back to this one, and Cancel must leave it as `changed`.
  const QByteArray original = Read("A.DIC");
  if (modified) {
    uint64_t index = 0;
    QCOMPARE(app_->WordBase()->StoreEntry(false, u"newword", u"fresh", &index),
             CWordString::StoreResult::kStored);
    QVERIFY(app_->WordBase()->m_bModified);
  }
  const QByteArray changed = Read("A.DIC");
  answer_ = [answer](const QString&, QMessageBox::StandardButtons) { return Button(answer); };
  app_->m_pMainEdit->setText("cab");

  QList<QPair<int, int>> hook_in_dialog;
  // Starts as true so that a driver which did not run cannot pass the later check that the changes
  // were settled before the dialog opened.
  bool modified_in_dialog = true;
  QByteArray file_in_dialog;
  QStringList list_in_dialog;
  auto drive = WhenModal<CSelectDictionary>(
      [&](CSelectDictionary* dlg) {
        // Copied while the dialog shows, as the list grows again when the hook is switched back
        // on.
        hook_in_dialog = hook_->calls;
        modified_in_dialog = app_->WordBase()->m_bModified;
        file_in_dialog = Read("A.DIC");
        list_in_dialog = WordList();
        QCOMPARE(dlg->parentWidget(), static_cast<QWidget*>(app_->MainFrame()));
        ClickRow(dlg->DictList(), 1);
        // Some text for the check at the end that closing the dialog leaves the input box empty.
        app_->m_pMainEdit->setText("beta");
        ButtonOf(dlg, ids::kOk)->click();
      },
      answer == Button::Cancel ? 300 : 10000);
  app_->OnFileOpen();
  // In the Cancel case OnFileOpen() returns without a dialog, and the driver gives up after its
  // short limit of 300 ms. Waiting for that proves that the dialog did not come late.
  QTRY_VERIFY(drive->over);

  if (modified) {
    QCOMPARE(asked_, QStringList{"This Dictionary have any changes!\nSave changes?"});
    QCOMPARE(asked_buttons_.value(0), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  } else {
    QVERIFY(asked_.isEmpty());
  }
  if (answer == Button::Cancel) {
    // Neither the save nor the dialog; the changes stay unsaved.
    QVERIFY(!drive->ran);
    QVERIFY(hook_->calls.isEmpty());
    QVERIFY(app_->WordBase()->m_bModified);
    QCOMPARE(Read("A.DIC"), changed);
    QCOMPARE(app_->m_pMainEdit->text(), QStringLiteral("cab"));
    return;
  }
  QVERIFY(drive->ran);
  // The hook is off while the dialog shows, on again afterwards.
  const QList<QPair<int, int>> off{{ids::kHookSwitch, 0}};
  const QList<QPair<int, int>> off_on{{ids::kHookSwitch, 0}, {ids::kHookSwitch, 1}};
  QCOMPARE(hook_in_dialog, off);
  QCOMPARE(hook_->calls, off_on);
  QVERIFY(!modified_in_dialog);
  if (answer == Button::Yes) {
    QCOMPARE(file_in_dialog,
             EntryFile({"a@a", "alpha@first letter", "cab@taxi", "newword@fresh", "z@z"}));
    QVERIFY(list_in_dialog.contains("newword"));
  } else {
    QCOMPARE(file_in_dialog, original);
    QVERIFY(!list_in_dialog.contains("newword"));
  }
  QCOMPARE(Current(), QStringLiteral("B"));
  QCOMPARE(app_->m_pMainEdit->text(), QString());
  QCOMPARE(app_->MainFrame()->DictPane()->text(), QStringLiteral(" B:  second "));
}

// --- the info text -----------------------------------------------------------------------

void DictsTest::infoTextWraps_data() {
  QTest::addColumn<QString>("info");  // of B, which the test switches to
  QTest::newRow("the demo dictionary's") << QStringLiteral("English-Russian demo dictionary");
  QTest::newRow("more lines than the dialog had room for") << QStringLiteral(
      "English-Russian dictionary of everyday words, with examples of their "
      "use, idioms, proverbs, the words of the trades and of the sciences, "
      "and the names of places");
}

// A line longer than the dialog is wide goes on in the next line instead of
// being cut, and the dialog leaves room for all the lines.
void DictsTest::infoTextWraps() {
  QFETCH(QString, info);
  // Changed in memory before the dialog is built, so the text is there when the switch to B fills
  // the label.
  app_->Config().m_arrDicts[1].m_strInfo = info.toStdU16String();
  auto dlg = Select();
  QVERIFY(dlg);
  ClickRow(dlg->DictList(), 1);
  QCOMPARE(Current(), QStringLiteral("B"));
  QLabel* label = dlg->InfoText();
  // The expected text comes from the dialog's own function with the count of the open dictionary,
  // so this test is about the layout and not about the wording.
  const QString text = CSelectDictionary::DictInfoText(app_->Config().CurrentDict(),
                                                       app_->WordBase()->GetWordCount());
  QTRY_COMPARE(label->text(), text);
  QVERIFY(label->wordWrap());
  // Unwrapped, the line would not fit: the case means something.
  const QFontMetrics fm(label->font());
  const QString line = QStringLiteral(" Info:\t\t") + info;
  // Measured against the contents rectangle, the width that the label really has for its text.
  QVERIFY2(fm.horizontalAdvance(line) > label->contentsRect().width(),
           qPrintable(QString::number(label->contentsRect().width())));
  // Every wrapped line has room, inside the dialog and below the list.
  QTRY_VERIFY2(label->heightForWidth(label->width()) <= label->height(),
               qPrintable(QStringLiteral("%1 > %2")
                              .arg(label->heightForWidth(label->width()))
                              .arg(label->height())));
  QVERIFY(dlg->rect().contains(label->geometry()));
  QVERIFY(label->geometry().top() >= dlg->DictList()->geometry().bottom());
  QVERIFY(label->isVisible());
}

// --- large fonts ------------------------------------------------------------------------------

void DictsTest::textsFitAtLargeFont_data() {
  QTest::addColumn<QString>("info");  // of A
  QTest::addColumn<bool>("smallest");
  QTest::addColumn<bool>("while_open");  // the font grows while the dialog shows
  QTest::newRow("short info, opening size") << QStringLiteral("first") << false << false;
  QTest::newRow("short info, smallest") << QStringLiteral("first") << true << false;
  QTest::newRow("long info, smallest")
      << QStringLiteral("English-Russian dictionary of everyday words, with examples of their use")
      << true << false;
  QTest::newRow("font grows while open") << QStringLiteral("first") << false << true;
}

// With a large desktop font every button and label shows its whole text,
// the info text all its lines; the dialog can be resized, down to a size
// where that still holds.
void DictsTest::textsFitAtLargeFont() {
  QFETCH(QString, info);
  QFETCH(bool, smallest);
  QFETCH(bool, while_open);
  app_->Config().m_arrDicts[0].m_strInfo = info.toStdU16String();
  std::unique_ptr<CSelectDictionary> dlg;
  if (while_open) dlg = Select();
  // Where this object is made decides the case: made after Select(), the dialog must adapt while
  // it shows; made before, the dialog is built with the large font from the start.
  const test::AppFontSize large(15);
  if (!while_open) dlg = Select();
  QVERIFY(dlg);
  QTRY_COMPARE(dlg->font().pointSize(), 15);
  auto check = [&dlg] {
    // Layout requests wait in the event queue, so they are handled before anything is measured.
    QCoreApplication::processEvents();
    const QStringList clipped = test::ClippedTexts(dlg.get());
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    // Only direct children are compared, because their geometry is in the dialog's coordinates. A
    // nested child's would be relative to its own parent.
    for (const QWidget* w : dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->isVisible())
        QVERIFY2(dlg->rect().contains(w->geometry()), qPrintable(w->objectName()));
  };
  check();
  // Equal limits would mean a dialog of fixed size.
  QVERIFY(dlg->minimumSize() != dlg->maximumSize());
  if (smallest) {
    // Asks for far less than the texts need, so the window must stop at its minimum size. The
    // second check then shows that this minimum is large enough.
    dlg->resize(50, 50);
    QTRY_COMPARE(dlg->size(), dlg->minimumSize());
  } else {
    // Larger, as the user drags it.
    const QSize opened = dlg->size();
    dlg->resize(opened + QSize(120, 90));
    QTRY_COMPARE(dlg->size(), opened + QSize(120, 90));
  }
  check();
  // The list keeps room for a few names.
  QVERIFY(dlg->DictList()->height() >= 3 * dlg->DictList()->fontMetrics().lineSpacing());
}

void DictsTest::subDialogsFitAtLargeFont_data() {
  QTest::addColumn<QString>("dialog");
  QTest::addColumn<bool>("while_open");  // the font grows while the dialog shows
  for (const char* name : {"New Dictionary", "Information", "UpCase/LoCase", "Update from file"}) {
    QTest::newRow(name) << QString::fromLatin1(name) << false;
    // The row's name is a temporary string, which is enough because newRow() copies it.
    QTest::newRow(qPrintable(QStringLiteral("%1, font grows while open").arg(name)))
        << QString::fromLatin1(name) << true;
  }
}

// The dialogs that Select Dictionary opens show their whole texts with a
// large desktop font too.
void DictsTest::subDialogsFitAtLargeFont() {
  QFETCH(QString, dialog);
  QFETCH(bool, while_open);
  // Makes the dialog that the row names. The last return takes whatever the three tests before it
  // do not match, so a new name in the data needs a test of its own here.
  auto make = [&]() -> std::unique_ptr<QDialog> {
    QWidget* parent = app_->MainFrame();
    if (dialog == QStringLiteral("New Dictionary"))
      return std::make_unique<CNewDictionary>(app_.get(), parent);
    if (dialog == QStringLiteral("Information")) return std::make_unique<CInfo>(app_.get(), parent);
    if (dialog == QStringLiteral("UpCase/LoCase"))
      return std::make_unique<CUpCase>(app_.get(), parent);
    return std::make_unique<CDialogUpdateFromFile>(app_.get(), parent);
  };
  // Empty at first, so the large font can come into force at one of two points, before the dialog
  // is made or after it is on the screen, and still last until the end of the test.
  std::optional<test::AppFontSize> large;
  if (!while_open) large.emplace(15);
  std::unique_ptr<QDialog> dlg = make();
  // show() instead of exec() again, so the dialog can be measured from here without a driver.
  dlg->show();
  QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
  if (while_open) large.emplace(15);
  QTRY_COMPARE(dlg->font().pointSize(), 15);
  QCoreApplication::processEvents();
  const QStringList clipped = test::ClippedTexts(dlg.get());
  QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
}

QTEST_MAIN(DictsTest)
#include "dicts_test.moc"
