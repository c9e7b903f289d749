// The progress dialog of the long word base operations: its owner is
// disabled only while it shows and only if the dialog disabled it, and its
// bar follows SetRange, SetStep and StepIt, starting again past the end.

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <memory>

#include "res/ids.h"
#include "tests/ui/ui_support.h"
#include "ui/progress_dlg.h"

namespace lexara::test {

class ProgressTest : public QObject {
  Q_OBJECT

 private slots:
  void owner_data();
  void owner();
  void anOwnerThatGoesFirst();
  void textAndKeys();
  void closeRequests_data();
  void closeRequests();
  void steps_data();
  void steps();
};

void ProgressTest::owner_data() {
  QTest::addColumn<bool>("disabled_before");
  QTest::addColumn<bool>("from_child");  // the dialog is given a child of the window
  QTest::addColumn<bool>("ended");       // else the object is destroyed while it shows
  QTest::newRow("an enabled owner") << false << false << true;
  QTest::newRow("an owner already disabled stays disabled") << true << false << true;
  QTest::newRow("the window above a child") << false << true << true;
  QTest::newRow("destroyed while it shows") << false << false << false;
  QTest::newRow("destroyed while it shows, owner already disabled") << true << false << false;
}

void ProgressTest::owner() {
  QFETCH(bool, disabled_before);
  QFETCH(bool, from_child);
  QFETCH(bool, ended);
  QWidget window;
  auto* child = new QPushButton(QStringLiteral("child"), &window);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.setEnabled(!disabled_before);

  auto dialog = std::make_unique<CProgressDlg>(from_child ? static_cast<QWidget*>(child) : &window);
  ProgressSink* sink = dialog.get();
  sink->Begin();
  QVERIFY(dialog->isVisible());
  QVERIFY(!window.isEnabled());
  QCOMPARE(dialog->OwnerDisabled(), !disabled_before);
  QVERIFY(dialog->isEnabled());  // the dialog itself is not disabled with its owner
  sink->SetRange(0, 3);
  sink->SetStep(1);
  for (int i = 0; i < 3; ++i) {
    sink->StepIt();
    QVERIFY(!window.isEnabled());
  }
  if (ended) {
    sink->End();
    QVERIFY(!dialog->isVisible());
    QVERIFY(!dialog->OwnerDisabled());
  } else {
    dialog.reset();
  }
  QCOMPARE(window.isEnabled(), !disabled_before);
  QVERIFY(child->isEnabled() || disabled_before);
}

void ProgressTest::anOwnerThatGoesFirst() {
  CProgressDlg dialog;
  {
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    dialog.Begin();  // the active window is the owner
    QVERIFY(!window.isEnabled());
    dialog.End();
    QVERIFY(window.isEnabled());
  }
  // The window is gone; the dialog is not gone with it and runs again.
  QWidget other;
  other.show();
  QVERIFY(QTest::qWaitForWindowExposed(&other));
  other.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&other));
  dialog.Begin();
  QVERIFY(dialog.isVisible());
  QVERIFY(!other.isEnabled());
  dialog.End();
  QVERIFY(other.isEnabled());
}

void ProgressTest::textAndKeys() {
  QWidget window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  CProgressDlg dialog(&window);
  dialog.Begin();
  dialog.SetStatusText(u"Create Date Basa");
  auto* text = dialog.findChild<QLabel*>(QString::number(ids::kProgressText));
  QVERIFY(text);
  QCOMPARE(text->text(), QStringLiteral("Create Date Basa"));
  QCOMPARE(dialog.windowTitle(), QStringLiteral("Lexara"));
  // The user cannot close it.
  QTest::keyClick(&dialog, Qt::Key_Escape);
  QTest::keyClick(&dialog, Qt::Key_Return);
  QVERIFY(dialog.isVisible());
  dialog.End();
  QVERIFY(!dialog.isVisible());
}

void ProgressTest::closeRequests_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("the window's close, as a close box asks for it") << "window";
  QTest::newRow("a close of the widget") << "widget";
}

// While the work runs, no close request takes the dialog away (and with it
// the only sign that the disabled window is busy); afterwards it closes.
void ProgressTest::closeRequests() {
  QFETCH(QString, how);
  QWidget window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  CProgressDlg dialog(&window);
  const auto request = [&] {
    if (how == u"window")
      dialog.windowHandle()->close();
    else
      dialog.close();
    QApplication::processEvents();
  };
  dialog.Begin();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  dialog.SetRange(0, 10);
  dialog.SetStep(1);
  request();
  QVERIFY(dialog.isVisible());
  dialog.StepIt();
  QCOMPARE(dialog.Position(), 1);
  QVERIFY(!window.isEnabled());
  dialog.End();
  QVERIFY(window.isEnabled());
  QVERIFY(!dialog.isVisible());
  // Shown again for the next operation, it is the same dialog.
  dialog.Begin();
  request();
  QVERIFY(dialog.isVisible());
  dialog.End();
}

void ProgressTest::steps_data() {
  QTest::addColumn<int>("lower");
  QTest::addColumn<int>("upper");
  QTest::addColumn<int>("step");
  QTest::addColumn<int>("steps");
  QTest::newRow("0..100 by 10, up to the end") << 0 << 100 << 10 << 10;
  QTest::newRow("0..100 by 30, past the end") << 0 << 100 << 30 << 8;
  QTest::newRow("10..50 by 15") << 10 << 50 << 15 << 7;
  QTest::newRow("a step larger than the range") << 0 << 10 << 30 << 4;
  QTest::newRow("0..0, fewer than 100 entries") << 0 << 0 << 1 << 3;
  QTest::newRow("0..2 by 1, as a save of 250 entries") << 0 << 2 << 1 << 3;
}

void ProgressTest::steps() {
  QFETCH(int, lower);
  QFETCH(int, upper);
  QFETCH(int, step);
  QFETCH(int, steps);
  QWidget window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  CProgressDlg dialog(&window);
  ProgressSink* sink = &dialog;
  sink->Begin();
  sink->SetRange(lower, upper);
  sink->SetStep(step);
  auto* bar = dialog.findChild<QProgressBar*>(QString::number(ids::kProgressBar));
  QVERIFY(bar);
  // Never the toolkit's busy indicator (a range of 0 .. 0).
  QVERIFY(bar->maximum() > bar->minimum());
  QCOMPARE(dialog.Position(), lower);
  QCOMPARE(bar->value(), bar->minimum());

  bool wrapped = false;
  for (int i = 0; i < steps; ++i) {
    const int before = dialog.Position();
    sink->StepIt();
    const int now = dialog.Position();
    if (before + step <= upper) {
      QCOMPARE(now, before + step);
    } else {
      // Started again from the lower end, inside the range.
      wrapped = true;
      QVERIFY2(now >= lower && now <= upper && now <= before,
               qPrintable(QStringLiteral("%1 after %2").arg(now).arg(before)));
    }
    if (upper > lower) {
      QCOMPARE(bar->value(), now);
    } else {
      // An empty range shows no progress, however many steps are made.
      QCOMPARE(bar->value(), bar->minimum());
    }
  }
  QCOMPARE(wrapped, lower + steps * step > upper);
  sink->End();
}

}  // namespace lexara::test

LEXARA_UI_TEST_MAIN(lexara::test::ProgressTest)
#include "progress_test.moc"
