#include "ui/font_map.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>
#include <cstdlib>

#include "render/entry_html.h"

namespace lexara {

QFont FontFromRecord(const FontRecord& record) {
  QFont font;
  const std::u16string face = record.FaceName();
  font.setFamilies(QStringList{QString::fromStdU16String(face)});
  if (record.height != 0) font.setPixelSize(std::abs(record.height));
  if (record.weight > 0)
    font.setWeight(static_cast<QFont::Weight>(std::clamp(record.weight, 1, 1000)));
  font.setItalic(record.italic != 0);
  font.setUnderline(record.underline != 0);
  font.setStrikeOut(record.strike_out != 0);
  return font;
}

FontRecord RecordFromFont(const QFont& font, const FontRecord& base) {
  FontRecord r = base;
  int pixels = font.pixelSize();
  if (pixels <= 0) pixels = static_cast<int>(font.pointSizeF() * 96.0 / 72.0 + 0.5);
  r.height = pixels;
  r.weight = font.weight();
  r.italic = font.italic() ? 1 : 0;
  r.underline = font.underline() ? 1 : 0;
  r.SetFaceName(font.family().toStdU16String());
  return r;
}

int MeasureFontHeight(const FontRecord& record) {
  // The extent of a line of text in the font: ascent plus descent.
  QFontMetrics metrics(FontFromRecord(record));
  return ClampFontHeight(metrics.height());
}

}  // namespace lexara
