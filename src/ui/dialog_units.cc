/*
 * Measures a font's average character width and line height, and converts dialog units or
 * stock-font pixel lengths with them.
 */
#include "ui/dialog_units.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QWidget>
#include <cmath>

namespace lexara {

namespace {

constexpr int kStockCharWidth = 7;
constexpr int kStockLineHeight = 17;

// The average width of the letters, rounded as the platform of the dialog
// templates rounds it.
int AverageCharWidth(const QFontMetrics& fm) {
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Dividing 52 letters' advance by 26 gives twice the average, so adding 1 and halving rounds it:
  // 364 gives 14, then 7.
  return (fm.horizontalAdvance(letters) / 26 + 1) / 2;
}

int Scaled(int px, int have, int stock) {
  // The fraction survives until lround: 10 px at width 8 against 7 is 11.43, so 11.
  return static_cast<int>(std::lround(static_cast<double>(px) * have / stock));
}

}  // namespace

QSize DialogUnitsToPixels(const QWidget* dialog, int du_x, int du_y) {
  const QFontMetrics fm(dialog->font());
  return QSize(du_x * AverageCharWidth(fm) / 4, du_y * fm.height() / 8);
}

// Measured once, so a later font change needs a new FontUnits.
FontUnits::FontUnits(const QFont& font) {
  const QFontMetrics fm(font);
  char_width_ = AverageCharWidth(fm);
  line_height_ = fm.height();
}

FontUnits::FontUnits(const QWidget* widget) : FontUnits(widget->font()) {}

int FontUnits::X(int px) const { return Scaled(px, char_width_, kStockCharWidth); }

int FontUnits::Y(int px) const { return Scaled(px, line_height_, kStockLineHeight); }

}  // namespace lexara
