// The stored 92-byte font record and the toolkit's fonts, both ways.
#pragma once

#include <QFont>

#include "config/font_record.h"

namespace lexara {

// Height (pixels), weight, italic, underline and face; a face that is not
// installed is left to the desktop's font matching.
QFont FontFromRecord(const FontRecord& record);

// The record of a font: the fields above from the font, every other field
// kept from `base`.
FontRecord RecordFromFont(const QFont& font, const FontRecord& base);

// The measured height of a font record, clamped as the entry display wants
// it (4 .. 40).
int MeasureFontHeight(const FontRecord& record);

}  // namespace lexara
