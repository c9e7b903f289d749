#include "ui/font_map.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QSet>
#include <QVariantList>
#include <QWebEngineSettings>
#include <algorithm>
#include <cstdlib>
#include <vector>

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

QStringList DefaultFontFaces() {
  return {QStringLiteral("Arial Unicode"), QStringLiteral("Arial"), QStringLiteral("Aria_T(")};
}

QString DesktopSansFamily() {
  // The generic name as the font configuration resolves it; the style hint
  // answers where there is no configuration to ask.
  QFont font(QStringLiteral("sans-serif"));
  font.setStyleHint(QFont::SansSerif);
  return QFontInfo(font).family();
}

void InstallFontSubstitutions() {
  const QString sans = DesktopSansFamily();
  for (const QString& face : DefaultFontFaces()) {
    QFont::removeSubstitutions(face);
    // A desktop that has the face itself keeps it.
    if (QFontDatabase::hasFamily(face)) continue;
    QFont::insertSubstitution(face, sans);
  }
}

void ApplyEntryFonts(QWebEngineSettings* settings) {
  const QString sans = DesktopSansFamily();
  settings->setFontFamily(QWebEngineSettings::StandardFont, sans);
  settings->setFontFamily(QWebEngineSettings::SansSerifFont, sans);
}

QString EntryStyleScript() {
  std::vector<std::u16string> faces;
  for (const QString& face : DefaultFontFaces()) faces.push_back(face.toStdU16String());
  const QString css = QString::fromStdU16String(EntryFallbackCss(faces));
  // The sheet as a script literal: the first element of a JSON array.
  const QString literal = QString::fromUtf8(
      QJsonDocument::fromVariant(QVariantList{css}).toJson(QJsonDocument::Compact));
  return QStringLiteral(
             "(function(css){var d=document;"
             "if(d.getElementById('lexara-fonts'))return true;"
             "var s=d.createElement('style');s.id='lexara-fonts';s.textContent=css;"
             "(d.head||d.documentElement).appendChild(s);return true;})(%1[0])")
      .arg(literal);
}

QStringList PlainFontFamilies(const QStringList& families) {
  QStringList plain;
  QSet<QString> seen;
  for (QString name : families) {
    // "C059 [urw]": the family with its maker's tag.
    if (name.endsWith(QLatin1Char(']'))) {
      const qsizetype open = name.lastIndexOf(QStringLiteral(" ["));
      if (open > 0) name.truncate(open);
    }
    name = name.trimmed();
    if (name.isEmpty()) continue;
    const QString key = name.toCaseFolded();
    // The toolkit's names of the generic families ("Serif", "Monospace")
    // stand for whatever family the configuration gives them; the entry
    // views read them as the generic families, not as faces.
    static const QSet<QString> kGeneric = {
        QStringLiteral("serif"),         QStringLiteral("sans-serif"),
        QStringLiteral("sans serif"),    QStringLiteral("sans"),
        QStringLiteral("monospace"),     QStringLiteral("cursive"),
        QStringLiteral("fantasy"),       QStringLiteral("system-ui"),
        QStringLiteral("emoji"),         QStringLiteral("math"),
        QStringLiteral("fangsong"),      QStringLiteral("ui-serif"),
        QStringLiteral("ui-sans-serif"), QStringLiteral("ui-monospace"),
        QStringLiteral("ui-rounded")};
    if (kGeneric.contains(key)) continue;
    if (seen.contains(key)) continue;
    seen.insert(key);
    plain.push_back(name);
  }
  plain.sort(Qt::CaseInsensitive);
  return plain;
}

}  // namespace lexara
