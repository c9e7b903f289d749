// What a screen reader hears: every control of the main window and of the
// dialogs has a name through the accessibility layer. Each window is shown
// and walked; a control the user can reach (one that takes the focus, or a
// button, box, edit, list, view or scroll bar) without a name fails.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QFontDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>
#include <memory>

#include "dicts/font_dialog.h"
#include "dicts/info_dialog.h"
#include "dicts/new_dictionary.h"
#include "dicts/select_dictionary.h"
#include "dicts/upcase_dialog.h"
#include "dicts/update_dialog.h"
#include "editor/add_edit_dialog.h"
#include "editor/editor_view.h"
#include "res/ids.h"
#include "tests/ui/ui_support.h"
#include "ui/main_frame.h"
#include "ui/progress_dlg.h"
#include "ui/web_view.h"
#include "ui/writing_dialogs.h"
#include "wordbase/journal.h"
#include "wordbase/missed_words.h"

namespace lexara::test {
namespace {

// A control with no accessibility interface and one whose name is only spaces both come back as an
// empty string, so callers need a single isEmpty() test.
QString NameOf(QWidget* w) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
  return iface ? iface->text(QAccessible::Name).trimmed() : QString();
}

// The focus policy alone is not enough: a control set to Qt::NoFocus, as a QScrollBar is by
// default, can still be used with the mouse. The casts bring such controls in by class; a scroll
// bar counts as a QAbstractSlider, lists and text views as a QAbstractScrollArea.
bool Interactive(QWidget* w) {
  return w->focusPolicy() != Qt::NoFocus || qobject_cast<QAbstractButton*>(w) ||
         qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
         qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QAbstractSlider*>(w) ||
         qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QWebEngineView*>(w);
}

// Parts that the screen reader reaches through their owner: the edit of an
// editable box, the scroll bars of a list or text view, the engine's own
// surface inside a web view.
bool PartOfAnother(QWidget* w) {
  // Owners are sought at any depth, because Qt may put a container between the two, as it does for
  // the scroll bars of a scroll area. Inside a web view every descendant counts as a part; the
  // other rules need the right pair of classes.
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    if (qobject_cast<QWebEngineView*>(p)) return true;
    if (qobject_cast<QComboBox*>(p) && qobject_cast<QLineEdit*>(w)) return true;
    if (qobject_cast<QAbstractScrollArea*>(p) && qobject_cast<QScrollBar*>(w)) return true;
    if (qobject_cast<QAbstractItemView*>(p) && qobject_cast<QHeaderView*>(w)) return true;
    // The window itself is still tested above before the climb stops. Going on would lead from a
    // dialog to its parent window, whose widgets do not own the dialog's controls.
    if (p->isWindow()) break;
  }
  return false;
}

// The reachable controls of a shown window that have no name, each as its
// class and object name.
QStringList Unnamed(QWidget* window) {
  QStringList out;
  // findChildren goes down through all levels and also into dialogs parented to this window, so
  // the window() test keeps those out. Hidden controls and those of no size cannot be reached and
  // are not reported.
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (w->window() != window || !w->isVisible() || w->size().isEmpty()) continue;
    if (!Interactive(w) || PartOfAnother(w)) continue;
    // A nameless QLineEdit without an object name, for example, is listed as "QLineEdit ''".
    if (NameOf(w).isEmpty())
      out << QStringLiteral("%1 '%2'").arg(QString::fromLatin1(w->metaObject()->className()),
                                           w->objectName());
  }
  return out;
}

// Shows a dialog made by the test, walks it and closes it.
QStringList UnnamedIn(QDialog* dlg) {
  // show() returns at once, unlike exec(), so the walk can run here. A dialog that never appears
  // gives a list with one item, which fails the callers; an empty list would pass as a dialog with
  // all its names.
  dlg->show();
  if (!QTest::qWaitForWindowExposed(dlg)) return {QStringLiteral("not shown")};
  QStringList out = Unnamed(dlg);
  dlg->reject();
  return out;
}

}  // namespace

// All cases share one running program. Qt Test runs the private slots in the order of their
// declaration, with initTestCase before and cleanupTestCase after them, so each case must close
// the dialogs it opens.
class AccessTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void mainWindowControlsHaveTheirNames_data();
  void mainWindowControlsHaveTheirNames();
  void mainWindowHasNoUnnamedControl();
  void wordEditor();
  void dialogsOfTheMainWindow();
  void dictionaryDialogs();
  void writingAndProgressDialogs();

 private:
  // Declared before lx_, so that the folder is destroyed after the program that was started on it.
  std::unique_ptr<DataFolder> data_;
  std::unique_ptr<Lexara> lx_;
};

// When a check fails here Qt Test runs none of the cases, which is why they use lx_ without
// testing it.
void AccessTest::initTestCase() {
  data_ = std::make_unique<DataFolder>();
  QVERIFY(data_->ok());
  lx_ = std::make_unique<Lexara>(*data_);
  QVERIFY(lx_->Start());
  QVERIFY(lx_->WaitReady());
  QVERIFY(QTest::qWaitForWindowExposed(lx_->Frame()));
}

void AccessTest::cleanupTestCase() {
  // This slot runs even after a failed initTestCase, when lx_ may still be null.
  if (lx_) lx_->CloseConfirmed();
  lx_.reset();
}

// Feeds the slot of the same name without "_data", which runs once for each row. "control" is an
// object name, the control's id in decimal, except for the words "minimize" and "close".
void AccessTest::mainWindowControlsHaveTheirNames_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<QString>("name");
  QTest::newRow("edit") << QString::number(ids::kMainEdit) << QStringLiteral("Word");
  QTest::newRow("list") << QString::number(ids::kWordList) << QStringLiteral("Headwords");
  QTest::newRow("scroll") << QString::number(ids::kScrollBar)
                          << QStringLiteral("Position in the dictionary");
  QTest::newRow("history") << QString::number(ids::kHistoryBox) << QStringLiteral("History");
  QTest::newRow("entry") << QString::number(ids::kDisplayView) << QStringLiteral("Entry");
  QTest::newRow("minimize") << QStringLiteral("minimize") << QStringLiteral("Minimize");
  QTest::newRow("close") << QStringLiteral("close") << QStringLiteral("Close");
}

void AccessTest::mainWindowControlsHaveTheirNames() {
  QFETCH(QString, control);
  QFETCH(QString, name);
  CMainFrame* frame = lx_->Frame();
  QWidget* w = nullptr;
  if (control == u"minimize" || control == u"close") {
    auto* corner = frame->menuBar()->cornerWidget(Qt::TopRightCorner);
    QVERIFY(corner);
    // These two buttons are recognised by their default action, not by an object name of their
    // own. Buttons without such an action are passed over, and w stays null if none matches.
    for (auto* b : corner->findChildren<QToolButton*>()) {
      const QAction* a = b->defaultAction();
      if (!a) continue;
      if ((control == u"close" && a->objectName() == u"close") ||
          (control == u"minimize" && a == lx_->Action(ids::kMinimize)))
        w = b;
    }
  } else {
    w = frame->findChild<QWidget*>(control);
  }
  QVERIFY(w);
  QCOMPARE(NameOf(w), name);
}

void AccessTest::mainWindowHasNoUnnamedControl() {
  QVERIFY(QTest::qWaitForWindowExposed(lx_->Frame()));
  const QStringList unnamed = Unnamed(lx_->Frame());
  QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
}

// The editor's headword box takes its name from "Input:", the format bar's
// boxes and the editing view have their own.
void AccessTest::wordEditor() {
  // The results are kept in locals and checked after the dialog has closed. QVERIFY returns only
  // from the function it stands in, so a failure inside the callback would skip done() and leave
  // the dialog open.
  QStringList unnamed;
  QString headword, view;
  auto reached = std::make_shared<bool>(false);
  OnModal<CDialogAddEditWord>(
      [&](CDialogAddEditWord* dlg) {
        if (!QTest::qWaitFor([dlg] { return dlg->Editor()->IsReady(); }, 15000))
          unnamed << QStringLiteral("editor not ready");
        unnamed = Unnamed(dlg);
        headword = NameOf(dlg->HeadwordBox());
        view = NameOf(dlg->Editor());
        dlg->done(QDialog::Rejected);
      },
      reached);
  lx_->Action(ids::kAddNewWord)->trigger();
  QVERIFY(*reached);
  QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
  QCOMPARE(headword, QStringLiteral("Input:"));
  QCOMPARE(view, QStringLiteral("Entry text"));
}

// Select Dictionary as the File menu opens it.
void AccessTest::dialogsOfTheMainWindow() {
  QStringList unnamed;
  auto reached = std::make_shared<bool>(false);
  OnModal<CSelectDictionary>(
      [&](CSelectDictionary* dlg) {
        unnamed = Unnamed(dlg);
        dlg->reject();
      },
      reached);
  lx_->Action(ids::kFileOpen)->trigger();
  // Without this check a dialog that never opened would leave the list empty and the test would
  // pass.
  QVERIFY(*reached);
  QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
}

void AccessTest::dictionaryDialogs() {
  CCorvaneApp& app = lx_->app();
  QWidget* parent = lx_->Frame();
  // Factories, not dialogs: each dialog is built only when its turn comes and is gone before the
  // next one is made.
  const std::vector<std::pair<const char*, std::function<QDialog*()>>> dialogs = {
      {"new", [&] { return new CNewDictionary(&app, parent); }},
      {"info", [&] { return new CInfo(&app, parent); }},
      {"upcase", [&] { return new CUpCase(&app, parent); }},
      {"update", [&] { return new CDialogUpdateFromFile(&app, parent); }},
      {"font", [&] { return new CDictFontDialog(FontRecord{}, parent); }},
  };
  for (const auto& [name, make] : dialogs) {
    // The dialog also has a parent, but deleting it first takes it off the parent's list of
    // children, so it is not deleted twice. This holds for an early return from QVERIFY2 too.
    std::unique_ptr<QDialog> dlg(make());
    const QStringList unnamed = UnnamedIn(dlg.get());
    QVERIFY2(unnamed.isEmpty(), qPrintable(QString::fromLatin1(name) + QStringLiteral(": ") +
                                           unnamed.join(QStringLiteral(", "))));
  }
}

void AccessTest::writingAndProgressDialogs() {
  QWidget* parent = lx_->Frame();
  // The missed words and restore dialogs each get one default record, so they are not walked with
  // empty input. The find dialog's callback does nothing, as no search is made here.
  const std::vector<std::pair<const char*, std::function<QDialog*()>>> dialogs = {
      {"find",
       [&] {
         return new CFindDialog(
             &lx_->ws(), [](uint64_t) {}, parent);
       }},
      {"missed", [&] { return new CMissedWordsDialog(std::vector<MissedWord>(1), parent); }},
      {"restore", [&] { return new CRestoreDialog(std::vector<JournalRecord>(1), parent); }},
      {"progress", [&] { return new CProgressDlg(parent); }},
  };
  for (const auto& [name, make] : dialogs) {
    std::unique_ptr<QDialog> dlg(make());
    const QStringList unnamed = UnnamedIn(dlg.get());
    // The first dialog that fails ends the test, and the prefix tells which one it was.
    QVERIFY2(unnamed.isEmpty(), qPrintable(QString::fromLatin1(name) + QStringLiteral(": ") +
                                           unnamed.join(QStringLiteral(", "))));
  }
}

}  // namespace lexara::test

// AccessTest is declared in a .cc file, so the moc output for its Q_OBJECT has to be included
// here, after the class.
LEXARA_UI_TEST_MAIN(lexara::test::AccessTest)
#include "access_test.moc"
