// The font chooser of a dictionary's input and output fonts: face, style
// and size only, without the effects (underline, strike-out, colour).
#pragma once

#include <QFontDialog>

#include "config/font_record.h"

namespace lexara {

class CDictFontDialog : public QFontDialog {
  Q_OBJECT

 public:
  CDictFontDialog(const FontRecord& record, QWidget* parent = nullptr);

  // The record with the chosen face, style and size; every other field as
  // it was given.
  FontRecord ChosenRecord() const;

 private:
  FontRecord record_;
};

// Runs the chooser over *record: confirming writes the whole record, the
// chosen font into it; cancelling leaves it as it was. True when confirmed.
bool ChooseDictionaryFont(FontRecord* record, QWidget* parent);

}  // namespace lexara
