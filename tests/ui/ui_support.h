// Shared pieces of the window tests: data folders made like the demo
// folder, a running application object whose message boxes are answered
// by the test, and reading the entry display back.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>
#include <string>

#include "app/app.h"
#include "config/config_file.h"

class QComboBox;
class QLineEdit;
class QScrollBar;

namespace lexara {

class CLXList;
class CLexaraViewWeb;
class CMainFrame;

namespace test {

// The bytes of an entry file holding these lines: UTF-16LE, each line
// ended by CR LF.
QByteArray EntryFileBytes(const QStringList& lines);

// A scratch data folder holding the demo dictionary "Demo" and its
// "Lexara.cfg", made by lexara-make-demo from data/demo/demo.txt.
class DataFolder {
 public:
  DataFolder();
  // An empty folder (the demo's files only with `demo`).
  explicit DataFolder(bool demo);

  bool ok() const { return ok_; }
  // With a trailing '/'.
  std::string folder() const { return (dir_.path() + QStringLiteral("/")).toStdString(); }
  QString path() const { return dir_.path(); }
  QString File(const QString& name) const { return dir_.filePath(name); }

  QByteArray Read(const QString& name) const;
  void Write(const QString& name, const QByteArray& bytes) const;

  // Replaces the entry file by these 'headword@entry' lines (given in key
  // order), before the first start.
  void SetEntries(const QStringList& lines) const;
  // The entry file's lines, without their line ends.
  QStringList EntryLines() const;

  AppConfig Config() const;
  void EditConfig(const std::function<void(AppConfig&)>& edit) const;

 private:
  QTemporaryDir dir_;
  bool ok_ = false;
};

// 'headword@entry' lines of n generated entries: "aa", "ab", ... with the
// entry "<b>aa</b> entry 0" and so on.
QStringList GeneratedEntries(int n);
QString GeneratedHeadword(int i);

// The page body of the entry display.
struct Body {
  bool answered = false;
  QString html, text;
};
Body ReadBody(const CLexaraViewWeb* view);
// A cleared display: nothing but the empty font element of the output font.
bool IsCleared(const Body& body);
// A script of the application's world in the display, answered within a
// bounded wait (an invalid value when it was not).
QVariant EvalInDisplay(const CLexaraViewWeb* view, const QString& script);
// Clicks the centre of the element that `selector` finds in the display,
// with the mouse, as the user would; false when there is no such element.
bool ClickInDisplay(CLexaraViewWeb* view, const QString& selector);
// The texts of the links that `selector` finds in the display, in page
// order; *all_live says whether each is a live command link of the window.
QStringList LinkTextsInDisplay(const CLexaraViewWeb* view, const QString& selector, bool* all_live);

// One application object on a data folder, started without the splash
// window and the paste socket. Every question and message goes through the
// test: questions are recorded and answered by `answer` (No unless a test
// says otherwise), messages are recorded.
class Lexara {
 public:
  explicit Lexara(const DataFolder& data);
  // With options of the test's own on top of those above.
  Lexara(const DataFolder& data, const std::function<void(CCorvaneApp::Options&)>& options);
  ~Lexara();

  bool Start();
  CCorvaneApp& app() { return *app_; }
  CWordString& ws() { return *app_->WordBase(); }

  CMainFrame* Frame() const;
  QLineEdit* MainEdit() const;
  QLineEdit* PasteEdit() const;
  CLXList* List() const;
  QScrollBar* Scroll() const;
  QComboBox* History() const;
  CLexaraViewWeb* View() const;
  QAction* Action(int id) const;

  // The headwords the list shows, and the selected line (-1: none).
  QStringList ListLines() const;
  int SelectedLine() const;
  QString SelectedText() const;
  QStringList HistoryItems() const;
  // The headword of the word base's current entry.
  QString CurrentHeadword();

  // Waits until the display is ready (its blank document has loaded).
  bool WaitReady();
  // Closes the window with "Close Lexara?" answered Yes.
  void CloseConfirmed();

  std::function<QMessageBox::StandardButton(const QString&, QMessageBox::StandardButtons)> answer;
  QStringList asked;
  QStringList told;

 private:
  std::unique_ptr<CCorvaneApp> app_;
};

// Runs `act` on the modal dialog of type T once it is open, from the event
// loop that runs it (a timer, so that the dialog's own loop serves it);
// sets *reached when one opened within ten seconds.
template <class T>
void OnModal(const std::function<void(T*)>& act, std::shared_ptr<bool> reached) {
  auto* timer = new QTimer(qApp);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(timer, &QTimer::timeout, qApp, [timer, clock, act, reached] {
    T* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!dlg && clock->elapsed() < 10000) return;
    timer->stop();
    timer->deleteLater();
    if (!dlg) return;
    *reached = true;
    act(dlg);
  });
  timer->start(20);
}

// Runs a test object in a QApplication set up for the web engine.
int RunUiTest(int argc, char** argv, const std::function<QObject*()>& make_test);

}  // namespace test
}  // namespace lexara

#define LEXARA_UI_TEST_MAIN(Class)                                        \
  int main(int argc, char** argv) {                                       \
    return lexara::test::RunUiTest(argc, argv, [] { return new Class; }); \
  }
