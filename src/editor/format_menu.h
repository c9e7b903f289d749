// The block format menu of the word editor, and the block formats the
// editing view offers: each name with the block element it stands for.
#pragma once

#include <QMenu>
#include <QString>
#include <QStringList>
#include <vector>

namespace lexara {

struct BlockFormat {
  const char* name;
  const char* tag;  // the element; the list formats are made by the list commands
};

// "Normal", "Formatted", "Address", "Heading 1" .. "Heading 6", the four
// lists, "Definition Term", "Definition", "Paragraph".
const std::vector<BlockFormat>& BlockFormats();
// The tag of a format name; empty when the name is not one of ours.
QString BlockFormatTag(const QString& name);
// The name of a block tag; "Normal" for a tag of no format of ours.
QString BlockFormatName(const QString& tag);

// A popup menu whose item k carries command 200 + k and the k-th name.
class CFormatMenu : public QMenu {
  Q_OBJECT

 public:
  explicit CFormatMenu(QWidget* parent = nullptr);

  // Empties the menu and the names.
  void Reset();
  // Appends item k = the next index, checked when `checked`.
  QAction* AppendFormat(const QString& name, bool checked);
  const QStringList& Names() const { return names_; }
  QAction* ItemForCommand(int id) const;
  // The checked item's name; empty when none.
  QString CheckedName() const;

 signals:
  void FormatChosen(int command_id);

 private:
  QStringList names_;
};

}  // namespace lexara
