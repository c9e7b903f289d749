// The toolbars' pictures: icons of the desktop's theme by their freedesktop
// names, and, for a desktop whose theme lacks one (or that has no theme),
// the simple pictures the program brings along as a theme of its own.
#pragma once

#include <QIcon>
#include <QString>

namespace lexara {

// The name of the bundled theme ("lexara"), compiled in under ":/icons".
QString BundledIconThemeName();

// Makes the bundled theme the fallback of every icon looked up by name, and
// lets the lookup see the desktop's icon folders where the platform names
// none. Run once at start, after the application object exists; running it
// again changes nothing.
void InstallIconTheme();

// The icon of a freedesktop name, from the desktop's theme or the bundled
// one; null only for a name that neither has.
QIcon ThemeIcon(const char* name);

}  // namespace lexara
