// Lengths that follow the dialog font: dialog units, and the pixel sizes of
// layouts drawn for the stock desktop font carried over to another font.
#pragma once

#include <QSize>

class QFont;
class QWidget;

namespace lexara {

// Dialog units of the dialog's font in pixels: a horizontal unit is a
// quarter of the average character width, a vertical one an eighth of the
// line height.
QSize DialogUnitsToPixels(const QWidget* dialog, int du_x, int du_y);

// Pixel lengths of a layout made for the stock desktop font (a 9-point sans
// whose characters are 7 pixels wide on average and whose lines are 17
// pixels high), in a given font: scaled by the ratio of its dialog units to
// those of the stock font, so that in that font they stay as they are and in
// a larger one the layout grows with the text.
class FontUnits {
 public:
  explicit FontUnits(const QFont& font);
  explicit FontUnits(const QWidget* widget);

  int X(int px) const;
  int Y(int px) const;

 private:
  int char_width_ = 0;
  int line_height_ = 0;
};

}  // namespace lexara
