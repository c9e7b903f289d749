// What the fixed-size dictionary dialogs share: their window frame, their
// size given in dialog units, and buttons known by their command id.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "ui/dialog_units.h"

namespace lexara {

// A captioned dialog with a close box and no help or resizing.
inline constexpr Qt::WindowFlags kFixedDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// A captioned dialog with a close box and a sizing border.
inline constexpr Qt::WindowFlags kSizableDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowCloseButtonHint;

// Fixes the dialog at the given size in dialog units, or at its layout's
// smallest size where that is larger.
void FixDialogSize(QDialog* dialog, int du_x, int du_y);

// A push button named by its command id.
QPushButton* MakeButton(QWidget* parent, int id, const char* text, bool is_default = false);

// The one-line form of the small dialogs: a label above an edit box, OK and
// Cancel beside them, at the given size in dialog units. Returns the edit
// box, which has the focus.
QLineEdit* BuildLineForm(QDialog* dialog, const char* label, int edit_id, int du_x, int du_y);

}  // namespace lexara
