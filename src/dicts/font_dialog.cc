#include "dicts/font_dialog.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <climits>
#include <cstdlib>

#include "ui/font_map.h"

namespace lexara {

namespace {

// The font with the style name of its family that fits its weight and slant
// best. Without a style name the chooser matches styles by name and may
// open a plain font on a slanted style.
QFont WithStyleName(QFont font) {
  const QString family = font.families().value(0);
  QString best;
  int best_score = INT_MAX;
  for (const QString& style : QFontDatabase::styles(family)) {
    const int score = std::abs(QFontDatabase::weight(family, style) - font.weight()) +
                      (QFontDatabase::italic(family, style) != font.italic() ? 10000 : 0);
    // Of equal fits, the plainer name ("Book" before "Condensed").
    if (score < best_score || (score == best_score && style.size() < best.size())) {
      best = style;
      best_score = score;
    }
  }
  if (!best.isEmpty()) font.setStyleName(best);
  return font;
}

}  // namespace

CDictFontDialog::CDictFontDialog(const FontRecord& record, QWidget* parent)
    : QFontDialog(parent), record_(record) {
  // The toolkit's own dialog, whose parts can be limited; a desktop's
  // chooser would offer the effects too.
  setOptions(QFontDialog::DontUseNativeDialog);
  setCurrentFont(WithStyleName(FontFromRecord(record)));
  // The toolkit offers no option without the effects: their group (the
  // one holding the check boxes) is hidden instead.
  for (QCheckBox* box : findChildren<QCheckBox*>()) {
    if (auto* group = qobject_cast<QGroupBox*>(box->parentWidget())) group->hide();
    box->hide();
  }
  // Screen readers name the family, style and size edits and their lists by
  // the labels above them.
  QStringList names;
  for (QLabel* label : findChildren<QLabel*>())
    if (label->buddy()) names << label->text().remove(QLatin1Char('&'));
  const auto name_in_order = [&names](const auto& parts) {
    for (qsizetype i = 0; i < parts.size() && i < names.size(); ++i)
      if (parts[i]->accessibleName().isEmpty()) parts[i]->setAccessibleName(names[i]);
  };
  name_in_order(findChildren<QLineEdit*>());
  name_in_order(findChildren<QListView*>());
  // The sample keeps the room the effects shared with it.
  if (auto* sample = findChild<QWidget*>(QStringLiteral("qt_fontDialog_sampleEdit")))
    if (sample->parentWidget())
      sample->parentWidget()->setMinimumHeight(fontMetrics().height() * 5);
}

FontRecord CDictFontDialog::ChosenRecord() const {
  QFont font = selectedFont();
  // The effects were not offered: they stay as the record had them.
  font.setUnderline(record_.underline != 0);
  font.setStrikeOut(record_.strike_out != 0);
  return RecordFromFont(font, record_);
}

bool ChooseDictionaryFont(FontRecord* record, QWidget* parent) {
  CDictFontDialog dlg(*record, parent);
  if (dlg.exec() != QDialog::Accepted) return false;
  *record = dlg.ChosenRecord();
  return true;
}

}  // namespace lexara
