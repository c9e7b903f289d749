// Prints the MIME type that Qt's QMimeDatabase gives each file named on the
// command line, by name and contents, one per line: what a Qt file manager
// or file dialog would show.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QMimeDatabase db;
  for (int i = 1; i < argc; ++i) {
    const QMimeType type = db.mimeTypeForFile(QString::fromLocal8Bit(argv[i]));
    std::printf("%s\n", qPrintable(type.name()));
  }
  return 0;
}
