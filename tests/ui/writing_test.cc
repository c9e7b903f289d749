// The writing tools in the main window: Find in Entries, the missed words,
// Undo and Redo from the menu and the keys, and restoring from the journal.
// Each test runs its own window on a small dictionary of its own, so that
// the edits of one do not reach another.
#include "app/writing.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <memory>

#include "editor/add_edit_dialog.h"
#include "editor/editor_view.h"
#include "res/ids.h"
#include "tests/ui/ui_support.h"
#include "ui/main_frame.h"
#include "ui/web_view.h"
#include "ui/writing_dialogs.h"
#include "wordbase/dict_files.h"
#include "wordbase/word_string.h"

namespace lexara::test {
namespace {

const QStringList kEntries = {
    QStringLiteral("a@a"),
    QStringLiteral("cat@cat n. кошка, a small pet"),
    QStringLiteral("dog@<b>dog</b> n. собака, a loyal pet"),
    QStringLiteral("house@house n. дом"),
    QStringLiteral("tag@tag n. the text &lt;img src=x&gt; is no image"),
    QStringLiteral("z@z"),
};
const QString kCatText = QStringLiteral("cat n. кошка, a small pet");
const QString kDogText = QStringLiteral("dog n. собака, a loyal pet");
const QString kHouseText = QStringLiteral("house n. дом");

QMessageBox::StandardButton Yes(const QString&, QMessageBox::StandardButtons) {
  return QMessageBox::Yes;
}

// A window on kEntries, shown and active.
struct Window {
  Window() {
    data.SetEntries(kEntries);
    lx = std::make_unique<Lexara>(data);
  }
  bool Start() {
    if (!data.ok() || !lx->Start()) return false;
    lx->Frame()->activateWindow();
    return QTest::qWaitForWindowActive(lx->Frame());
  }
  ~Window() {
    if (lx && lx->Frame()) lx->CloseConfirmed();
  }
  DataFolder data;
  std::unique_ptr<Lexara> lx;
};

bool LookUp(Lexara& lx, const QString& word, const QString& shown) {
  lx.MainEdit()->setText(QString());
  lx.MainEdit()->setText(word);
  return QTest::qWaitFor([&] { return ReadBody(lx.View()).text == shown; }) &&
         lx.SelectedText() == word;
}

// What one Find in Entries dialog saw.
struct FindRun {
  bool ended = false;
  QStringList headwords;
  QStringList html;
  QString status;
};

FindRun Search(CFindDialog* dlg, const QString& phrase) {
  FindRun run;
  dlg->SearchBox()->setText(phrase);
  QTest::keyClick(dlg->SearchBox(), Qt::Key_Return);
  run.ended = QTest::qWaitFor([dlg] { return !dlg->Running(); }, 10000);
  for (int i = 0; i < dlg->Results()->count(); ++i) {
    run.headwords << dlg->Results()->item(i)->text();
    run.html << dlg->Results()->item(i)->data(Qt::UserRole + 1).toString();
  }
  run.status = dlg->StatusLine()->text();
  return run;
}

// Saves the word editor that opens next, with headword (unless empty) and
// the document's text (unless empty).
void SaveInEditor(const QString& headword, const QString& text, std::shared_ptr<bool> reached) {
  OnModal<CDialogAddEditWord>(
      [headword, text](CDialogAddEditWord* dlg) {
        if (!QTest::qWaitFor([dlg] { return dlg->Editor()->IsReady(); }, 15000)) {
          dlg->done(QDialog::Rejected);
          return;
        }
        if (!headword.isEmpty()) dlg->HeadwordBox()->setText(headword);
        if (!text.isEmpty()) {
          // The document as if typed: the entry's text, in the HTML view.
          auto set = std::make_shared<bool>(false);
          dlg->Editor()->page()->runJavaScript(
              QStringLiteral("document.body.innerText = %1; true").arg(u'"' + text + u'"'),
              QWebEngineScript::ApplicationWorld, [set](const QVariant&) { *set = true; });
          if (!QTest::qWaitFor([set] { return *set; }, 5000)) {
            dlg->done(QDialog::Rejected);
            return;
          }
        }
        dlg->OnSave();
      },
      reached);
}

}  // namespace

class WritingTest : public QObject {
  Q_OBJECT

 private slots:
  void findListsHitsAndShowsTheChosenEntry();
  void escStopsARunningSearchThenCloses();
  void missedWordsAreTheOnesThatRested();
  void missedWordsFollowTheDictionary();
  void undoAndRedo_data();
  void undoAndRedo();
  void ctrlZInTheEditBoxUndoesItsTyping();
  void restoreFromTheJournalAfterASave();
};

// Ctrl+Shift+F: hits as the entries read (case folded, markup dropped),
// the match in bold, markup in a text escaped; a chosen hit is the current
// entry, selected and shown, as a click on its line makes it.
void WritingTest::findListsHitsAndShowsTheChosenEntry() {
  Window w;
  QVERIFY(w.Start());
  Lexara& lx = *w.lx;
  QVERIFY(LookUp(lx, QStringLiteral("house"), kHouseText));
  FindRun pets, folded, tag;
  bool shown = false;
  auto reached = std::make_shared<bool>(false);
  OnModal<CFindDialog>(
      [&](CFindDialog* dlg) {
        pets = Search(dlg, QStringLiteral("PET"));
        folded = Search(dlg, QStringLiteral("СОБАКА,  a"));
        tag = Search(dlg, QStringLiteral("<img"));
        Search(dlg, QStringLiteral("pet"));
        dlg->Results()->setCurrentRow(1);
        QTest::keyClick(dlg->Results(), Qt::Key_Return);
        shown = QTest::qWaitFor([&] { return ReadBody(lx.View()).text == kDogText; });
        QVERIFY(dlg->isVisible());  // open for the next hit
        QTest::keyClick(dlg, Qt::Key_Escape);
      },
      reached);
  QTest::keyClick(lx.MainEdit(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  QVERIFY(*reached);
  QVERIFY(pets.ended && folded.ended && tag.ended);
  QCOMPARE(pets.headwords, (QStringList{QStringLiteral("cat"), QStringLiteral("dog")}));
  QVERIFY2(pets.html.value(1).contains(QStringLiteral("<b>pet</b>")),
           qPrintable(pets.html.value(1)));
  QCOMPARE(pets.status, QStringLiteral("2 entries found"));
  QCOMPARE(folded.headwords, QStringList{QStringLiteral("dog")});
  QCOMPARE(tag.headwords, QStringList{QStringLiteral("tag")});
  QVERIFY2(!tag.html.value(0).contains(QStringLiteral("<img")), qPrintable(tag.html.value(0)));
  QVERIFY2(tag.html.value(0).contains(QStringLiteral("<b>&lt;img</b>")),
           qPrintable(tag.html.value(0)));
  QVERIFY(shown);
  QCOMPARE(lx.CurrentHeadword(), QStringLiteral("dog"));
  QCOMPARE(lx.SelectedText(), QStringLiteral("dog"));
  QCOMPARE(lx.MainEdit()->text(), QStringLiteral("dog"));
  QVERIFY(!QApplication::activeModalWidget());
}

// A search over many entries on one thread: Esc ends it with the entries
// searched so far, and the dialog stays; a second Esc closes it.
void WritingTest::escStopsARunningSearchThenCloses() {
  constexpr int kMany = 300000;
  DataFolder data;
  QVERIFY(data.ok());
  data.SetEntries(GeneratedEntries(kMany));
  Lexara lx(data);
  QVERIFY(lx.Start());
  QCOMPARE(lx.ws().GetWordCount(), uint64_t{kMany});
  bool running_before = false, running_after = true, open_after_first = false;
  FindEnd end = FindEnd::kDone;
  uint64_t searched = kMany;
  QString status;
  auto reached = std::make_shared<bool>(false);
  OnModal<CFindDialog>(
      [&](CFindDialog* dlg) {
        dlg->SetThreads(1);
        dlg->SearchBox()->setText(QStringLiteral("no such words anywhere"));
        dlg->Start();
        running_before = dlg->Running();
        QTest::keyClick(dlg, Qt::Key_Escape);
        running_after = dlg->Running();
        end = dlg->LastEnd();
        searched = dlg->LastSearched();
        status = dlg->StatusLine()->text();
        open_after_first = dlg->isVisible();
        QTest::keyClick(dlg, Qt::Key_Escape);
      },
      reached);
  lx.Action(ids::kFindInEntries)->trigger();
  QVERIFY(*reached);
  QVERIFY(running_before);
  QVERIFY(!running_after);
  QCOMPARE(end, FindEnd::kStopped);
  QVERIFY2(searched < uint64_t{kMany}, qPrintable(QString::number(searched)));
  QVERIFY2(status.startsWith(QStringLiteral("Stopped")), qPrintable(status));
  QVERIFY(open_after_first);
  QVERIFY(!QApplication::activeModalWidget());
  lx.CloseConfirmed();
}

// Typed words that rest a second unfound are kept, newest first; the
// letters on the way to them, and found words, are not. Choosing one in
// View, Missed Words opens the word editor to add it; once stored it
// leaves the list, which is written to Demo.MISSED at the latest when the
// window closes.
void WritingTest::missedWordsAreTheOnesThatRested() {
  Window w;
  QVERIFY(w.Start());
  Lexara& lx = *w.lx;
  CMissedWordsKeeper* keeper = lx.app().MissedKeeper();
  QVERIFY(keeper && keeper->List());
  lx.MainEdit()->setFocus();
  const auto type = [&](const QString& word) {
    lx.MainEdit()->setText(QString());
    QTest::keyClicks(lx.MainEdit(), word);
    QTest::qWait(kMissedHoldMs + 400);
  };
  type(QStringLiteral("xyzzy"));
  type(QStringLiteral("houses"));  // the base form house is found
  type(QStringLiteral("plugh"));
  // Typed on after a pause shorter than the hold: only the whole word.
  lx.MainEdit()->setText(QString());
  QTest::keyClicks(lx.MainEdit(), QStringLiteral("fro"));
  QTest::qWait(kMissedHoldMs / 3);
  QTest::keyClicks(lx.MainEdit(), QStringLiteral("bozz"));
  QTest::qWait(kMissedHoldMs + 400);
  QStringList kept;
  for (const MissedWord& m : keeper->List()->words()) kept << QString::fromStdU16String(m.word);
  QCOMPARE(kept, (QStringList{QStringLiteral("frobozz"), QStringLiteral("plugh"),
                              QStringLiteral("xyzzy")}));

  QStringList listed;
  QString editor_headword, editor_mode;
  auto reached = std::make_shared<bool>(false);
  OnModal<CMissedWordsDialog>(
      [&](CMissedWordsDialog* dlg) {
        for (int i = 0; i < dlg->List()->topLevelItemCount(); ++i)
          listed << dlg->List()->topLevelItem(i)->text(0);
        dlg->List()->setCurrentItem(dlg->List()->topLevelItem(2));
        dlg->AddButton()->click();
      },
      reached);
  auto edited = std::make_shared<bool>(false);
  OnModal<CDialogAddEditWord>(
      [&](CDialogAddEditWord* dlg) {
        editor_headword = dlg->HeadwordBox()->text();
        editor_mode = dlg->Mode();
        if (!QTest::qWaitFor([dlg] { return dlg->Editor()->IsReady(); }, 15000)) {
          dlg->done(QDialog::Rejected);
          return;
        }
        dlg->OnSave();
      },
      edited);
  lx.Action(ids::kViewMissedWords)->trigger();
  QVERIFY(*reached);
  QCOMPARE(listed, kept);
  QVERIFY(*edited);
  QCOMPARE(editor_headword, QStringLiteral("xyzzy"));
  QCOMPARE(editor_mode, QStringLiteral("add"));
  QCOMPARE(lx.CurrentHeadword(), QStringLiteral("xyzzy"));
  kept.clear();
  for (const MissedWord& m : keeper->List()->words()) kept << QString::fromStdU16String(m.word);
  QCOMPARE(kept, (QStringList{QStringLiteral("frobozz"), QStringLiteral("plugh")}));
  // Closing the window writes the list, whatever the timer has done.
  lx.answer = [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::No; };
  keeper->List()->Record(u"zork", 1);
  lx.CloseConfirmed();
  const QByteArray file = w.data.Read(QStringLiteral("Demo.MISSED"));
  QVERIFY2(file.contains("zork") && file.contains("plugh") && !file.contains("xyzzy"),
           file.constData());
}

// Each dictionary keeps its own list: a switch writes the list of the one
// left, and a dictionary deleted while current gets no list back when the
// next one opens.
void WritingTest::missedWordsFollowTheDictionary() {
  Window w;
  QByteArray other;
  for (QChar c : QStringLiteral("a@a\r\nzebra@zebra\r\nz@z\r\n")) {
    other.append(static_cast<char>(c.unicode() & 0xFF));
    other.append(static_cast<char>(c.unicode() >> 8));
  }
  w.data.Write(QStringLiteral("Other.DIC"), other);
  w.data.EditConfig([](AppConfig& cfg) { cfg.m_arrDicts.emplace_back(u"Other", u""); });
  QVERIFY(w.Start());
  Lexara& lx = *w.lx;
  CMissedWordsKeeper* keeper = lx.app().MissedKeeper();
  const auto type = [&](const QString& word) {
    lx.MainEdit()->setText(QString());
    QTest::keyClicks(lx.MainEdit(), word);
    QTest::qWait(kMissedHoldMs + 400);
  };
  type(QStringLiteral("xyzzy"));
  QVERIFY(lx.app().MakeCurrent(1));
  QVERIFY2(w.data.Read(QStringLiteral("Demo.MISSED")).contains("xyzzy"),
           "the switch writes the list of the dictionary left");
  QVERIFY(keeper->List()->words().empty());
  type(QStringLiteral("plugh"));
  QCOMPARE(keeper->List()->words().size(), size_t{1});
  // Deleted as File, Open does it: the files and the record, then the
  // dictionary now current is opened.
  QVERIFY(DeleteDictionary(Env::Default(), lx.app().DataFolder(), &lx.app().Config()).ok());
  QVERIFY(lx.app().ReopenCurrentDictionary());
  QCOMPARE(lx.ws().m_strName, std::u16string(u"Demo"));
  QVERIFY(!QFile::exists(w.data.File(QStringLiteral("Other.MISSED"))));
  QVERIFY(!QFile::exists(w.data.File(QStringLiteral("Other.DIC"))));
  QCOMPARE(keeper->List()->words().size(), size_t{1});  // Demo's, read back
  QCOMPARE(keeper->List()->words()[0].word, std::u16string(u"xyzzy"));
}

// An add, an edit and a delete, each undone and redone through the Edit
// menu's items or the keys over box 1000: the list and the entry pane show
// the entry the step brought back, took away or stored.
void WritingTest::undoAndRedo_data() {
  QTest::addColumn<QString>("op");
  QTest::addColumn<bool>("keys");
  for (const char* op : {"add", "edit", "delete"}) {
    QTest::newRow(qPrintable(QStringLiteral("%1, menu").arg(QLatin1String(op))))
        << QString::fromLatin1(op) << false;
    QTest::newRow(qPrintable(QStringLiteral("%1, keys").arg(QLatin1String(op))))
        << QString::fromLatin1(op) << true;
  }
}

void WritingTest::undoAndRedo() {
  QFETCH(QString, op);
  QFETCH(bool, keys);
  Window w;
  QVERIFY(w.Start());
  Lexara& lx = *w.lx;
  lx.answer = Yes;
  QVERIFY(LookUp(lx, QStringLiteral("cat"), kCatText));
  // What the panes show after the step, after its undo, after its redo.
  QString step_word, step_text, undo_word, undo_text;
  QString kind;
  auto reached = std::make_shared<bool>(false);
  if (op == u"add") {
    SaveInEditor(QStringLiteral("gnu"), QStringLiteral("gnu n. антилопа"), reached);
    lx.Action(ids::kAddNewWord)->trigger();
    QVERIFY(*reached);
    step_word = QStringLiteral("gnu"), step_text = QStringLiteral("gnu n. антилопа");
    undo_word = QStringLiteral("house"), undo_text = kHouseText;  // now where gnu stood
    kind = QStringLiteral("Add");
  } else if (op == u"edit") {
    SaveInEditor(QString(), QStringLiteral("cat n. кот"), reached);
    lx.Action(ids::kEditCurrentWord)->trigger();
    QVERIFY(*reached);
    step_word = QStringLiteral("cat"), step_text = QStringLiteral("cat n. кот");
    undo_word = QStringLiteral("cat"), undo_text = kCatText;
    kind = QStringLiteral("Edit");
  } else {
    lx.Frame()->UpdateCommandUI();
    lx.Action(ids::kDeleteCurrentWord)->trigger();
    step_word = QStringLiteral("dog"), step_text = kDogText;  // in cat's place
    undo_word = QStringLiteral("cat"), undo_text = kCatText;
    kind = QStringLiteral("Delete");
  }
  const auto shows = [&](const QString& word, const QString& text) {
    return QTest::qWaitFor([&] { return ReadBody(lx.View()).text == text; }) &&
           lx.SelectedText() == word && lx.CurrentHeadword() == word;
  };
  QVERIFY(shows(step_word, step_text));
  const bool listed_after_step = lx.ListLines().contains(QStringLiteral("gnu"));
  QCOMPARE(listed_after_step, op == u"add");

  lx.Frame()->UpdateCommandUI();
  lx.app().UpdateUndoTexts();
  QVERIFY(lx.Action(ids::kEditUndo)->isEnabled());
  QVERIFY(!lx.Action(ids::kEditRedo)->isEnabled());
  QCOMPARE(lx.Action(ids::kEditUndo)->text(), QStringLiteral("&Undo ") + kind);
  // The keys act in the active window; the editor that closed may have
  // left none active where no window manager hands it back.
  lx.Frame()->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(lx.Frame()));
  if (keys) {
    lx.MainEdit()->setFocus();
    QTest::keyClick(lx.MainEdit(), Qt::Key_Z, Qt::ControlModifier);
  } else {
    lx.Action(ids::kEditUndo)->trigger();
  }
  QVERIFY(shows(undo_word, undo_text));
  QVERIFY(!lx.ListLines().contains(QStringLiteral("gnu")));
  QCOMPARE(lx.ListLines().contains(QStringLiteral("cat")), true);
  lx.Frame()->UpdateCommandUI();
  lx.app().UpdateUndoTexts();
  QVERIFY(!lx.Action(ids::kEditUndo)->isEnabled());
  QCOMPARE(lx.Action(ids::kEditRedo)->text(), QStringLiteral("&Redo ") + kind);

  if (keys) {
    lx.MainEdit()->setFocus();
    QTest::keyClick(lx.MainEdit(), Qt::Key_Y, Qt::ControlModifier);
  } else {
    lx.Action(ids::kEditRedo)->trigger();
  }
  QVERIFY(shows(step_word, step_text));
  QCOMPARE(lx.ListLines().contains(QStringLiteral("cat")), op != u"delete");
  QVERIFY(lx.told.isEmpty());
  lx.answer = [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::No; };
}

// Typing in box 1000 is undone there first; the dictionary's step waits.
void WritingTest::ctrlZInTheEditBoxUndoesItsTyping() {
  Window w;
  QVERIFY(w.Start());
  Lexara& lx = *w.lx;
  lx.answer = Yes;
  QVERIFY(LookUp(lx, QStringLiteral("cat"), kCatText));
  lx.Frame()->UpdateCommandUI();
  lx.Action(ids::kDeleteCurrentWord)->trigger();
  QVERIFY(lx.ws().CanUndo());
  lx.MainEdit()->setFocus();
  lx.MainEdit()->setText(QString());
  QTest::keyClicks(lx.MainEdit(), QStringLiteral("qq"));
  QVERIFY(lx.MainEdit()->isUndoAvailable());
  QTest::keyClick(lx.MainEdit(), Qt::Key_Z, Qt::ControlModifier);
  QVERIFY(lx.MainEdit()->text() != QStringLiteral("qq"));
  QVERIFY(lx.ws().CanUndo());  // the delete is still there to undo
  QVERIFY(!lx.ListLines().contains(QStringLiteral("cat")));
  // With the typing undone, the key reaches the dictionary.
  while (lx.MainEdit()->isUndoAvailable()) lx.MainEdit()->undo();
  lx.Frame()->UpdateCommandUI();  // as the idle pass does
  QTest::keyClick(lx.MainEdit(), Qt::Key_Z, Qt::ControlModifier);
  QVERIFY(!lx.ws().CanUndo());
  QTRY_VERIFY(lx.ListLines().contains(QStringLiteral("cat")));
  lx.answer = [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::No; };
}

// A delete, saved: File, Restore Deleted Entries lists it newest first with
// its old text as plain text, and brings it back as the current entry.
void WritingTest::restoreFromTheJournalAfterASave() {
  Window w;
  QVERIFY(w.Start());
  Lexara& lx = *w.lx;
  lx.answer = Yes;
  QVERIFY(LookUp(lx, QStringLiteral("dog"), kDogText));
  lx.Frame()->UpdateCommandUI();
  lx.Action(ids::kDeleteCurrentWord)->trigger();
  QVERIFY(!lx.ListLines().contains(QStringLiteral("dog")));
  lx.Frame()->UpdateCommandUI();
  lx.Action(ids::kFileSave)->trigger();
  QVERIFY(!lx.ws().m_bModified);
  QVERIFY(!w.data.EntryLines().join(u'|').contains(QStringLiteral("dog@")));

  QStringList row;
  auto reached = std::make_shared<bool>(false);
  OnModal<CRestoreDialog>(
      [&](CRestoreDialog* dlg) {
        if (QTreeWidgetItem* item = dlg->List()->topLevelItem(0))
          for (int c = 0; c < 4; ++c) row << item->text(c);
        dlg->RestoreButton()->click();
      },
      reached);
  lx.Action(ids::kRestoreDeleted)->trigger();
  QVERIFY(*reached);
  QCOMPARE(row.size(), 4);
  QCOMPARE(row[0], QStringLiteral("dog"));
  QCOMPARE(row[1], kDogText);  // the markup read as text
  QCOMPARE(row[3], QStringLiteral("delete"));
  QTRY_COMPARE(ReadBody(lx.View()).text, kDogText);
  QCOMPARE(lx.SelectedText(), QStringLiteral("dog"));
  QCOMPARE(lx.CurrentHeadword(), QStringLiteral("dog"));
  QVERIFY(lx.ws().m_bModified);
  QVERIFY(lx.ws().CanUndo());
  QVERIFY(lx.told.isEmpty());
  lx.answer = [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::No; };
}

}  // namespace lexara::test

LEXARA_UI_TEST_MAIN(lexara::test::WritingTest)
#include "writing_test.moc"
