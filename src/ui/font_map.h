// The stored 92-byte font record and the toolkit's fonts, both ways; and the
// faces that the records name but a Linux desktop lacks.
#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

#include "config/font_record.h"

class QWebEngineSettings;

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

// The faces of the program's own font records: "Arial Unicode" (the default
// dictionaries), "Arial" and "Aria_T(" (a new dictionary's). Linux desktops
// have none of them.
QStringList DefaultFontFaces();

// The family that the desktop's font configuration gives the generic
// sans-serif name.
QString DesktopSansFamily();

// Maps the default faces to the desktop's sans family wherever the toolkit
// draws with them (the word list, the edit boxes, the history). The records
// keep their faces; only the drawing changes. Run once at start, after the
// application object exists; running it again changes nothing.
void InstallFontSubstitutions();

// The entry views' standard and sans-serif families: the desktop's sans
// family, so that an entry whose face is missing is shown in it.
void ApplyEntryFonts(QWebEngineSettings* settings);

// A script for the application's world that puts the entry pages' fallback
// style sheet (EntryFallbackCss of the default faces) into the document's
// head, once. The body, and so the entry markup, is not touched.
QString EntryStyleScript();

// Family names as a font list shows them: without the " [foundry]" tag that
// the toolkit adds to a family several makers supply, each once (compared
// without regard to case), sorted without regard to case; the names of the
// generic families ("Serif", "Sans Serif", "Monospace") left out.
QStringList PlainFontFamilies(const QStringList& families = QFontDatabase::families());

}  // namespace lexara
