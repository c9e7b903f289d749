#include "ui/icons.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace lexara {

namespace {

constexpr char kThemeName[] = "lexara";
constexpr char kResourceRoot[] = ":/icons";

void AppendMissing(QStringList* list, const QString& path) {
  if (!list->contains(path)) list->push_back(path);
}

}  // namespace

QString BundledIconThemeName() { return QString::fromLatin1(kThemeName); }

void InstallIconTheme() {
  const QString root = QString::fromLatin1(kResourceRoot);
  // The desktop's icon folders: a platform without a desktop (the offscreen
  // one, a bare X server) names none of them.
  QStringList paths = QIcon::themeSearchPaths();
  for (const QString& dir :
       QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                 QStandardPaths::LocateDirectory))
    AppendMissing(&paths, QDir::cleanPath(dir));
  AppendMissing(&paths, root);
  QIcon::setThemeSearchPaths(paths);
  // Without a theme name nothing is looked up, not even in the fallback;
  // the base theme of every desktop leads to it.
  if (QIcon::themeName().isEmpty()) QIcon::setThemeName(QStringLiteral("hicolor"));
  QIcon::setFallbackThemeName(BundledIconThemeName());
  // Also found by file name, whatever the theme lookup makes of the themes.
  QStringList fallback = QIcon::fallbackSearchPaths();
  AppendMissing(&fallback, root + QLatin1Char('/') + BundledIconThemeName() +
                               QStringLiteral("/scalable/actions"));
  QIcon::setFallbackSearchPaths(fallback);
}

QIcon ThemeIcon(const char* name) { return QIcon::fromTheme(QString::fromLatin1(name)); }

}  // namespace lexara
