// Shared pieces of the window tests: data folders made like the demo
// folder, a running application object whose message boxes are answered
// by the test, and reading the entry display back.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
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

// A scratch data folder holding the demo dictionary "Demo" and its
// "Lexara.cfg", made by lexara-make-demo from data/demo/demo.txt.
class DataFolder {
 public:
  DataFolder();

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

// One application object on a data folder, started without the splash
// window and the paste socket. Every question and message goes through the
// test: questions are recorded and answered by `answer` (No unless a test
// says otherwise), messages are recorded.
class Lexara {
 public:
  explicit Lexara(const DataFolder& data);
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

// Runs a test object in a QApplication set up for the web engine.
int RunUiTest(int argc, char** argv, const std::function<QObject*()>& make_test);

}  // namespace test
}  // namespace lexara

#define LEXARA_UI_TEST_MAIN(Class)                                        \
  int main(int argc, char** argv) {                                       \
    return lexara::test::RunUiTest(argc, argv, [] { return new Class; }); \
  }
