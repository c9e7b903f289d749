// The window on the bench word base: from a keystroke in the main edit box
// to the entry written into the page, and the memory of the running window.
//   lexara_gui_bench --data-dir DIR --words FILE [--count N]
#include <dirent.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "ui/web_view.h"

namespace {

// Resident memory in kB of a process, from /proc.
long RssKb(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (f >> key) {
    if (key == "VmRSS:") {
      long kb = 0;
      f >> kb;
      return kb;
    }
    // Drops the rest of the line, so the next read starts at a key; key serves only as scratch
    // here.
    std::getline(f, key);
  }
  // A process that has ended, or one without a VmRSS line, adds nothing to the sum.
  return 0;
}

// The processes whose parent is pid, and theirs.
void Descendants(pid_t pid, std::vector<pid_t>* out) {
  DIR* d = opendir("/proc");
  if (!d) return;
  std::vector<pid_t> children;
  while (dirent* e = readdir(d)) {
    pid_t p = static_cast<pid_t>(atoi(e->d_name));
    // atoi gives 0 for names that are not numbers, such as "self", so only process folders go on.
    if (p <= 0) continue;
    std::ifstream f("/proc/" + std::to_string(p) + "/stat");
    std::string stat;
    std::getline(f, stat);
    // The command name stands in parentheses and may hold spaces or a ")" itself, so parsing
    // starts after the last one: "12 (a) b) S 7" gives state S and parent 7.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state;
    int ppid = 0;
    if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == pid)
      children.push_back(p);
  }
  closedir(d);
  for (pid_t c : children) {
    out->push_back(c);
    Descendants(c, out);
  }
}

// Runs a nested event loop until the view emits Rendered or the timeout quits the loop; true only
// for the signal. A Rendered emitted before the connect is missed, so call this right after the
// action that causes it.
bool WaitRendered(lexara::CLexaraViewWeb* view, int timeout_ms) {
  QEventLoop loop;
  bool done = false;
  auto c = QObject::connect(view, &lexara::CLexaraViewWeb::Rendered, &loop, [&] {
    done = true;
    loop.quit();
  });
  QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
  loop.exec();
  QObject::disconnect(c);
  return done;
}

}  // namespace

int main(int argc, char** argv) {
  // Chromium refuses to run as root with its sandbox on. This must be set before the web engine
  // starts; the final 0 keeps a value the caller has set.
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  QApplication qapp(argc, argv);
  QCommandLineParser parser;
  QCommandLineOption data_dir("data-dir", "data folder", "DIR");
  QCommandLineOption words("words", "one word per line", "FILE");
  QCommandLineOption count("count", "words to type", "N", "300");
  parser.addOptions({data_dir, words, count});
  parser.process(qapp);

  lexara::CCorvaneApp::Options options;
  options.data_dir = parser.value(data_dir);
  options.splash = false;
  options.listen = false;
  lexara::CCorvaneApp app(options);
  // Answers questions with No, so that no message box waits for a user during the run.
  app.SetAnswerOverride(
      [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::No; });
  if (!app.InitInstance()) return 2;
  lexara::CLexaraViewWeb* view = app.m_pDisplayView;
  QLineEdit* edit = app.m_pMainEdit;
  QElapsedTimer ready;
  ready.start();
  while (!view->IsReady() && ready.elapsed() < 20000) QTest::qWait(20);
  if (!view->IsReady()) return 2;

  QFile f(parser.value(words));
  if (!f.open(QIODevice::ReadOnly)) return 2;
  QStringList list = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  const int n = std::min<int>(parser.value(count).toInt(), list.size());
  std::vector<double> ms;
  edit->setFocus();
  for (int i = 0; i < n; ++i) {
    const QString w = list[i].trimmed();
    if (w.size() < 2) continue;
    // Everything but the last letter first; then the keystroke that is timed.
    edit->setText(w.left(w.size() - 1));
    // Lets the render of the prefix pass first, or it could end the timed wait below. A timeout
    // here is not an error.
    WaitRendered(view, 2000);
    edit->setCursorPosition(edit->text().size());
    QElapsedTimer t;
    t.start();
    QTest::keyClick(edit, w.back().toLatin1());
    if (!WaitRendered(view, 5000)) {
      std::fprintf(stderr, "no render for %s\n", qPrintable(w));
      continue;
    }
    ms.push_back(t.nsecsElapsed() / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  auto pct = [&](double p) {
    // Rounds the rank down: with 300 samples, p = 0.9 gives index 269 (0.9 * 299 = 269.1).
    return ms.empty() ? 0.0 : ms[static_cast<size_t>(p * (ms.size() - 1))];
  };
  long own = RssKb(getpid());
  std::vector<pid_t> kids;
  Descendants(getpid(), &kids);
  long total = own;
  // Pages shared between processes count once in each, so the total can exceed the memory really
  // in use.
  for (pid_t k : kids) total += RssKb(k);
  std::printf(
      "{\"keystrokes\": %zu, \"median_ms\": %.2f, \"p90_ms\": %.2f, \"max_ms\": %.2f, "
      "\"rss_window_mb\": %.1f, \"rss_with_web_processes_mb\": %.1f}\n",
      ms.size(), pct(0.5), pct(0.9), ms.empty() ? 0.0 : ms.back(), own / 1024.0, total / 1024.0);
  return 0;
}
