// The word editor's format toolbar: resource 144, its buttons and the
// strings of its commands.
#pragma once

#include <QString>

#include "ui/toolbar_ex.h"

namespace lexara {

// Font Name and Font Size, the format menu, bold, italic, underline, text
// colour, the lists, outdent and indent, the three justifications, image,
// absolute and static position, hyperlink; separators between the groups.
const ToolBarResource* FormatBarResource();

// The string of a command of the editor: "tip\nshort name"; empty for an
// id without a string.
QString EditorCommandString(int id);

}  // namespace lexara
