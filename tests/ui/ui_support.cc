/*
 * Lets a test drive the whole application in its own process: it prepares a data folder on disk,
 * starts an application object on that folder, and then reads or clicks the window's widgets and
 * the web page. The folder's path goes into the options before the application object is built,
 * and its message boxes are rerouted before it starts. Widgets are looked up afresh on each call,
 * by number, so a getter gives null while there is no main window. The page answers
 * asynchronously; the helpers for it run the event loop until the answer comes or a time limit
 * passes.
 */
#include "tests/ui/ui_support.h"

#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <cstdlib>
#include <optional>

#include "base/env.h"
#include "res/ids.h"
#include "ui/input_pane.h"
#include "ui/main_frame.h"
#include "ui/output_pane.h"
#include "ui/url_guard.h"
#include "ui/web_view.h"

namespace lexara::test {

// --- data folders ------------------------------------------------------------------

DataFolder::DataFolder() : DataFolder(true) {}

// ok_ stays false unless the temporary folder exists and, for the demo, the tool ended normally
// within 20 seconds with exit code 0 and left a config file. Tests check ok() before they use the
// folder.
DataFolder::DataFolder(bool demo) {
  if (!dir_.isValid()) return;
  if (!demo) {
    ok_ = true;
    return;
  }
  QProcess make;
  make.start(QStringLiteral(LEXARA_MAKE_DEMO), {QStringLiteral(LEXARA_DEMO_TEXT), dir_.path()});
  ok_ = make.waitForFinished(20000) && make.exitStatus() == QProcess::NormalExit &&
        make.exitCode() == 0 && QFile::exists(File(QString::fromLatin1(kConfigFileName)));
}

QByteArray DataFolder::Read(const QString& name) const {
  QFile f(File(name));
  // A file that cannot be opened reads the same as an empty one.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void DataFolder::Write(const QString& name, const QByteArray& bytes) const {
  QFile f(File(name));
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QByteArray EntryFileBytes(const QStringList& lines) {
  QByteArray bytes;
  for (const QString& line : lines) {
    // One UTF-16 unit at a time, low byte first: U+043B becomes 3B 04. A character outside the
    // basic plane is two units and so four bytes.
    for (QChar c : line + QStringLiteral("\r\n")) {
      bytes.append(static_cast<char>(c.unicode() & 0xFF));
      bytes.append(static_cast<char>(c.unicode() >> 8));
    }
  }
  return bytes;
}

void DataFolder::SetEntries(const QStringList& lines) const {
  Write(QStringLiteral("Demo.DIC"), EntryFileBytes(lines));
}

QStringList DataFolder::EntryLines() const {
  const QByteArray bytes = Read(QStringLiteral("Demo.DIC"));
  QString text;
  // Stops before a lone last byte, so an odd length never reads past the end.
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
    text.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            static_cast<unsigned char>(bytes[i + 1]) << 8)));
  QStringList lines = text.split(QStringLiteral("\r\n"));
  // The CR LF that ends the last line leaves one empty piece after the split; an empty file gives
  // just that piece, hence no lines.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

AppConfig DataFolder::Config() const {
  AppConfig cfg;
  ParseConfig(Read(QString::fromLatin1(kConfigFileName)).toStdString(), &cfg);
  return cfg;
}

// Reads, changes and writes back, so settings that `edit` leaves alone keep the values just read.
void DataFolder::EditConfig(const std::function<void(AppConfig&)>& edit) const {
  AppConfig cfg = Config();
  edit(cfg);
  WriteConfig(Env::Default(), folder(), cfg);
}

// Counts in base 26 with two letters: 0 is "aa", 25 "az", 26 "ba". Up to 675, "zz", the names are
// distinct and in ascending order.
QString GeneratedHeadword(int i) { return QString(QChar(u'a' + i / 26)) + QChar(u'a' + i % 26); }

QStringList GeneratedEntries(int n) {
  QStringList lines;
  for (int i = 0; i < n; ++i) {
    const QString h = GeneratedHeadword(i);
    lines << QStringLiteral("%1@<b>%1</b> entry %2").arg(h).arg(i);
  }
  return lines;
}

// --- the display ---------------------------------------------------------------------

Body ReadBody(const CLexaraViewWeb* view) {
  // Shared with the callback, which may still run after the wait has given up; a local object
  // would be gone by then. On a timeout `answered` stays false.
  auto body = std::make_shared<Body>();
  if (!view) return *body;
  view->ReadBody([body](const QString& html, const QString& text) {
    body->html = html;
    body->text = text;
    body->answered = true;
  });
  (void)QTest::qWaitFor([body] { return body->answered; }, 5000);
  return *body;
}

// Asks for `answered` too, so that a page that never replied does not pass for a cleared one.
bool IsCleared(const Body& body) {
  static const QRegularExpression empty_font(QStringLiteral("^<font[^>]*></font>$"));
  return body.answered && body.text.isEmpty() && empty_font.match(body.html).hasMatch();
}

QVariant EvalInDisplay(const CLexaraViewWeb* view, const QString& script) {
  // The optional tells "no answer yet" from a script that answered with an invalid value.
  auto result = std::make_shared<std::optional<QVariant>>();
  if (!view) return {};
  view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                              [result](const QVariant& v) { *result = v; });
  (void)QTest::qWaitFor([result] { return result->has_value(); }, 5000);
  return result->value_or(QVariant());
}

// The selector is placed between single quotes in the script, so it must contain none. With no
// link found, or no answer, *all_live is true and the list empty: check the list as well.
QStringList LinkTextsInDisplay(const CLexaraViewWeb* view, const QString& selector,
                               bool* all_live) {
  const QVariantList shown =
      EvalInDisplay(view, QStringLiteral("Array.prototype.map.call(document.querySelectorAll("
                                         "'%1'),function(a){return [a.textContent, a.href];})")
                              .arg(selector))
          .toList();
  QStringList texts;
  *all_live = true;
  for (const QVariant& a : shown) {
    texts << a.toList().value(0).toString();
    if (!CommandLinks::IsLive(QUrl(a.toList().value(1).toString()))) *all_live = false;
  }
  return texts;
}

bool ClickInDisplay(CLexaraViewWeb* view, const QString& selector) {
  // Scrolls first, because the rectangle is relative to the visible part of the page. The selector
  // stands in double quotes here and must contain none.
  const QVariantList centre =
      EvalInDisplay(view, QStringLiteral(
                              "(function(){var e=document.querySelector(%1); if(!e) return null;"
                              "e.scrollIntoView({block:'center'}); var r=e.getBoundingClientRect();"
                              "return [r.left + r.width/2, r.top + r.height/2];})()")
                              .arg(u'"' + selector + u'"'))
          .toList();
  // A missing element gives null, and a timeout an invalid value; both turn into an empty list.
  if (centre.size() != 2) return false;
  // The web view draws in a child widget, its focus proxy, and that is where mouse events must go.
  QWidget* target = view->focusProxy() ? view->focusProxy() : view;
  QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(centre[0].toInt(), centre[1].toInt()));
  return true;
}

// --- the application -----------------------------------------------------------------

Lexara::Lexara(const DataFolder& data) : Lexara(data, [](CCorvaneApp::Options&) {}) {}

Lexara::Lexara(const DataFolder& data, const std::function<void(CCorvaneApp::Options&)>& tweak) {
  CCorvaneApp::Options options;
  options.data_dir = data.path();
  options.splash = false;
  options.listen = false;
  // Only the dictionaries a test installs, never the machine's.
  options.installed_roots = InstalledRoots{};
  // Runs after the defaults above, so a test can override any of them.
  tweak(options);
  app_ = std::make_unique<CCorvaneApp>(options);
  // Both overrides capture `this`; the application must not outlive this object.
  app_->SetAnswerOverride([this](const QString& text, QMessageBox::StandardButtons buttons) {
    asked << text;
    return answer ? answer(text, buttons) : QMessageBox::No;
  });
  app_->SetTellOverride([this](const QString& text) { told << text; });
}

// The application goes first, while `answer`, `asked` and `told` still exist for anything it says
// on its way out.
Lexara::~Lexara() { app_.reset(); }

bool Lexara::Start() { return app_->InitInstance() && WaitReady(); }

bool Lexara::WaitReady() {
  // The page loaded and the display in its place in the window.
  return QTest::qWaitFor([this] { return View() && View()->IsReady() && View()->isVisible(); },
                         15000);
}

CMainFrame* Lexara::Frame() const { return app_->MainFrame(); }

// The window's widgets carry their decimal id as object name.
static QWidget* Child(const CMainFrame* frame, int id) {
  return frame ? frame->findChild<QWidget*>(QString::number(id)) : nullptr;
}

QLineEdit* Lexara::MainEdit() const {
  return qobject_cast<QLineEdit*>(Child(Frame(), ids::kMainEdit));
}
QLineEdit* Lexara::PasteEdit() const {
  return qobject_cast<QLineEdit*>(Child(Frame(), ids::kPasteEdit));
}
CLXList* Lexara::List() const { return qobject_cast<CLXList*>(Child(Frame(), ids::kWordList)); }
QScrollBar* Lexara::Scroll() const {
  return qobject_cast<QScrollBar*>(Child(Frame(), ids::kScrollBar));
}
QComboBox* Lexara::History() const {
  return qobject_cast<QComboBox*>(Child(Frame(), ids::kHistoryBox));
}
CLexaraViewWeb* Lexara::View() const { return app_->m_pDisplayView; }

QAction* Lexara::Action(int id) const {
  return Frame() ? Frame()->findChild<QAction*>(QString::number(id)) : nullptr;
}

QStringList Lexara::ListLines() const {
  QStringList lines;
  if (CLXList* l = List())
    for (int i = 0; i < l->count(); ++i) lines << l->item(i)->text();
  return lines;
}

int Lexara::SelectedLine() const {
  CLXList* l = List();
  if (!l || l->selectedItems().isEmpty()) return -1;
  return l->row(l->selectedItems().first());
}

QString Lexara::SelectedText() const {
  const int line = SelectedLine();
  return line < 0 ? QString() : List()->item(line)->text();
}

QStringList Lexara::HistoryItems() const {
  QStringList items;
  if (QComboBox* h = History())
    for (int i = 0; i < h->count(); ++i) items << h->itemText(i);
  return items;
}

QString Lexara::CurrentHeadword() {
  return QString::fromStdU16String(ws().GetHeadwordAt(ws().m_nCurrent));
}

void Lexara::CloseConfirmed() {
  // Copied before `answer` is replaced, so other questions during the close still get the test's
  // own reply. The wrapper stays in place afterwards.
  auto previous = answer;
  answer = [previous](const QString& text, QMessageBox::StandardButtons buttons) {
    // The parameter `text` does not hide the namespace here: before `::` only namespaces and types
    // are looked up.
    if (text == QString::fromUtf8(text::kCloseQuestion)) return QMessageBox::Yes;
    return previous ? previous(text, buttons) : QMessageBox::No;
  };
  Frame()->close();
}

int RunUiTest(int argc, char** argv, const std::function<QObject*()>& make_test) {
  // The web engine's sandbox cannot run as root.
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  // Qt takes this attribute only before the application object is constructed.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication qapp(argc, argv);
  // A test may close its window and start another in the same process.
  QApplication::setQuitOnLastWindowClosed(false);
  // Made after qapp and destroyed before it, so the test object can own widgets.
  std::unique_ptr<QObject> test(make_test());
  return QTest::qExec(test.get(), argc, argv);
}

}  // namespace lexara::test
