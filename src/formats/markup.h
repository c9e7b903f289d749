// The markup of a source's articles turned into entry markup (HTML on one
// line): StarDict's Pango markup (field type 'g'), and the plain text of
// dictd dictionaries that follow the conventions of the Mueller
// English-Russian dictionary. Both write only what they know, with values
// they have checked: no attribute of the source is passed on as it stands,
// every element they open is closed, and the result holds no line break.
#pragma once

#include <string>
#include <string_view>

namespace lexara {

// Pango markup as entry markup, appended to *out. The text is trimmed; its
// line breaks become <br> and the blanks that open a line no-break spaces
// (Pango keeps white space; HTML would fold it). <b> <i> <u> <s> <sub> <sup>
// <small> <big> <tt> stay; a <span> becomes a <span style="..."> of what its
// attributes say, each checked:
//   foreground/fgcolor/color, background/bgcolor: "#rgb", "#rrggbb" (and
//     Pango's 9 and 12 digit forms, and those with alpha, cut to 6), or a
//     colour name of letters only;
//   weight/font_weight: Pango's names or a number; style/font_style;
//   variant/font_variant; size/font_size: 1024ths of a point, "Npt", "N%"
//     or the CSS keywords; underline, strikethrough;
//   font_family/face/family: names of letters, digits, blanks, '-' and '_';
//   font/font_desc: a Pango font description ("Serif Bold Italic 12").
// Other tags and attributes are dropped (the text inside a tag stays), a
// closing tag that closes nothing open is dropped, and what is still open
// at the end is closed. Character references pass when they are well
// formed; any other '&', and '<' or '>' that make no tag, are escaped.
void AppendPangoAsHtml(std::u16string_view markup, std::u16string* out);

// Whether word is one of Mueller's abbreviation marks: '_', letters (groups
// of them joined by '-'), '.': "_n.", "_зоол.", "_p-p.".
bool IsMuellerAbbreviation(std::u16string_view word);

// Plain text written in the conventions of the Mueller dictionary, as entry
// markup appended to *out:
//   - the first line (the headword) stays as it is; when after_headword is
//     set, text is what follows a headword line left out, and its lines are
//     read as the lines after that line;
//   - the lines of the article are joined into one line per part: a part
//     starts at the second line, at a line that follows an empty one, and
//     at a line that opens with a homonym number ("_I", "_II"), a numbered
//     sense ("1)", "1.") or a lettered one ("а)"); other lines continue the
//     part before them. Each part is a <div>, indented by the depth of its
//     first line (three blanks a step, the first step flush);
//   - sense numbers are bold, homonym numbers bold without their '_';
//   - "_abbr." marks are in italics, without their '_';
//   - "[...]" (transcriptions) is in a colour of its own.
// Everything else is escaped (& < > "); the words and their order stay.
void AppendMuellerTextAsHtml(std::u16string_view text, std::u16string* out,
                             bool after_headword = false);

}  // namespace lexara
