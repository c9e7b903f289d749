/*
 * Maps block format names to element tags and back through one static table, and builds a popup
 * menu that reports a choice as a command id. Ids follow the order of appending, so a refill
 * starts with Reset.
 */
#include "editor/format_menu.h"

#include "editor/editor_ids.h"

namespace lexara {

const std::vector<BlockFormat>& BlockFormats() {
  static const std::vector<BlockFormat> kFormats = {
      {"Normal", "div"},       {"Formatted", "pre"},      {"Address", "address"},
      {"Heading 1", "h1"},     {"Heading 2", "h2"},       {"Heading 3", "h3"},
      {"Heading 4", "h4"},     {"Heading 5", "h5"},       {"Heading 6", "h6"},
      {"Numbered List", "ol"}, {"Bulleted List", "ul"},   {"Directory List", "dir"},
      {"Menu List", "menu"},   {"Definition Term", "dt"}, {"Definition", "dd"},
      {"Paragraph", "p"},
  };
  return kFormats;
}

QString BlockFormatTag(const QString& name) {
  for (const BlockFormat& f : BlockFormats())
    if (name == QLatin1String(f.name)) return QString::fromLatin1(f.tag);
  return {};
}

// Case is ignored here, so "H1" gives "Heading 1"; BlockFormatTag matches names exactly.
QString BlockFormatName(const QString& tag) {
  for (const BlockFormat& f : BlockFormats())
    if (tag.compare(QLatin1String(f.tag), Qt::CaseInsensitive) == 0)
      return QString::fromLatin1(f.name);
  // The fallback is the table's first row, so "Normal" has to stay there.
  return QString::fromLatin1(BlockFormats().front().name);
}

CFormatMenu::CFormatMenu(QWidget* parent) : QMenu(parent) {
  setObjectName(QStringLiteral("blockFormats"));
}

void CFormatMenu::Reset() {
  clear();
  // The next id comes from this list's size, so it is emptied together with the actions.
  names_.clear();
}

QAction* CFormatMenu::AppendFormat(const QString& name, bool checked) {
  // Taken before the name is added: with three names held, the new item gets 203.
  const int id = editor_ids::kFirstBlockFormat + static_cast<int>(names_.size());
  names_.push_back(name);
  QAction* a = addAction(name);
  a->setData(id);
  a->setObjectName(QString::number(id));
  a->setCheckable(true);
  a->setChecked(checked);
  connect(a, &QAction::triggered, this, [this, id] { emit FormatChosen(id); });
  return a;
}

QAction* CFormatMenu::ItemForCommand(int id) const {
  for (QAction* a : actions())
    if (a->data().toInt() == id) return a;
  return nullptr;
}

// No action group makes the checks exclusive; of several checked items the first in menu order
// wins.
QString CFormatMenu::CheckedName() const {
  for (QAction* a : actions())
    if (a->isChecked()) return a->text();
  return {};
}

}  // namespace lexara
