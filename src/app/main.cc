// lexara: the dictionary window.
//   lexara [--data-dir DIR] [--lookup WORD] [--no-splash] [FILE.DIC]
//   lexara [--data-dir DIR] --paste     asks the running window to look up the clipboard
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QLocalSocket>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "config/data_folder.h"
#include "ui/url_guard.h"

namespace {

// --help and --version answer before the toolkit starts, so that they work
// without a display.
bool AnswerWithoutDisplay(int argc, char** argv) {
  // Starts at 1 to skip the program's own name. The first match wins: "--version --help" prints
  // only the version.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--version" || arg == "-v") {
      std::printf("lexara %s\n", LEXARA_VERSION);
      return true;
    }
    if (arg == "--help" || arg == "-h" || arg == "--help-all") {
      // Written by hand, apart from the parser's option list in main, so a new option has to be
      // added in both places. The parser's hidden quit-after-lookup is left out here too.
      std::printf(
          "Usage: lexara [options] [FILE.DIC]\n"
          "The Lexara dictionary window.\n"
          "\n"
          "Options:\n"
          "  -h, --help        Shows this help and exits.\n"
          "  -v, --version     Shows the version and exits.\n"
          "  --data-dir DIR    The data folder (else $LEXARA_DATA_DIR, else the\n"
          "                    program's folder when it is writable and not a\n"
          "                    shared one such as /usr/bin, else\n"
          "                    $XDG_DATA_HOME/lexara).\n"
          "  --lookup WORD     Looks WORD up after start.\n"
          "  --paste           Asks the running window to look up the clipboard.\n"
          "  --no-splash       Starts without the splash window.\n"
          "\n"
          "Arguments:\n"
          "  FILE.DIC          An entry file to add to the data folder as the\n"
          "                    dictionary FILE (after a question).\n");
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before QApplication, whose constructor ends the process when it finds no display.
  if (AnswerWithoutDisplay(argc, argv)) return 0;
  // The web engine's sandbox cannot run as root.
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  // The entry page's scheme, before any web engine object.
  lexara::RegisterEntryScheme();
  // Takes the toolkit's own arguments, such as -platform, out of argc and argv, so the parser
  // below does not meet them as unknown options.
  QApplication qapp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Lexara"));
  QApplication::setApplicationVersion(QStringLiteral(LEXARA_VERSION));
  QCommandLineParser parser;
  parser.addHelpOption();
  QCommandLineOption data_dir(QStringLiteral("data-dir"), QStringLiteral("The data folder."),
                              QStringLiteral("DIR"));
  QCommandLineOption lookup(QStringLiteral("lookup"), QStringLiteral("Look WORD up after start."),
                            QStringLiteral("WORD"));
  QCommandLineOption paste(QStringLiteral("paste"),
                           QStringLiteral("Ask the running window to look up the clipboard."));
  QCommandLineOption no_splash(QStringLiteral("no-splash"),
                               QStringLiteral("Start without the splash window."));
  QCommandLineOption quit_after(QStringLiteral("quit-after-lookup"),
                                QStringLiteral("With --lookup: quit once the entry is shown."));
  // Hidden only from the generated help; the option is still parsed as usual.
  quit_after.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOptions({data_dir, lookup, paste, no_splash, quit_after});
  parser.addPositionalArgument(QStringLiteral("file"),
                               QStringLiteral("An entry file to add to the data folder."),
                               QStringLiteral("[FILE.DIC]"));
  // Ends the process with an error message on an unknown option or a missing value, so the code
  // below sees only a well-formed command line.
  parser.process(qapp);

  lexara::CCorvaneApp::Options options;
  // An option that was not given yields an empty string, here and for the lookup word.
  options.data_dir = parser.value(data_dir);
  options.lookup = parser.value(lookup);
  options.splash = !parser.isSet(no_splash);
  options.quit_after_lookup = parser.isSet(quit_after);
  // The desktop's "lexara %f".
  options.open_file = parser.positionalArguments().value(0);

  // Handled before the application object exists, so this process opens no window; of the other
  // options only the data folder counts here.
  if (parser.isSet(paste)) {
    // The server name is made from the folder, so --paste needs the same data folder as the window
    // it is meant to reach.
    const std::string folder =
        lexara::ResolveDataFolder(options.data_dir.toStdString(), lexara::ProgramDir());
    QLocalSocket socket;
    socket.connectToServer(lexara::CCorvaneApp::PasteServerName(folder));
    // No event loop runs yet, so each socket step blocks, for at most 2000 ms.
    if (!socket.waitForConnected(2000)) {
      std::fprintf(stderr, "lexara: no running window for %s\n", folder.c_str());
      return 1;
    }
    socket.write("paste\n");
    // write() only fills a buffer; this wait pushes the bytes out.
    socket.waitForBytesWritten(2000);
    socket.waitForDisconnected(2000);
    return 0;
  }

  // Declared after qapp, so it is destroyed first, while the toolkit still exists.
  lexara::CCorvaneApp app(options);
  // When this returns false the event loop is never entered, and the exit code is still 0.
  if (!app.InitInstance()) return 0;
  return qapp.exec();
}
