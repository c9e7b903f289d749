// The format toolbar of the word editor and CreateFormatBar of the dialog.
#include "editor/format_bar.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLayout>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>

#include "editor/add_edit_dialog.h"
#include "editor/editor_host.h"
#include "editor/editor_ids.h"
#include "editor/editor_view.h"
#include "ui/dialog_units.h"
#include "ui/font_map.h"

namespace lexara {

namespace {

namespace e = editor_ids;
using B = ToolBarResource;

// In pixels of the stock font (FontUnits), for the boxes' own font.
constexpr int kFontNameWidth = 150;
constexpr int kFontSizeWidth = 50;
constexpr int kFontSizeLeft = 5;
constexpr int kBoxVisibleItems = 12;

struct CommandString {
  int id;
  const char* text;
};

constexpr CommandString kStrings[] = {
    {e::kFontNameBox, "Font Name\nFont Name"},
    {e::kFontName, "Font Name\nFont Name"},
    {e::kFontSizeBox, "Font Size\nFont Size"},
    {e::kFontSize, "Font Size\nFont Size"},
    {e::kSelectFormat, "Select Format\nSelect Format"},
    {e::kBold, "Bold text\nBold"},
    {e::kItalic, "Italisize text\nItalic"},
    {e::kUnderline, "Underline text\nUnderline"},
    {e::kTextColor, "Set text color\nText Color"},
    {e::kNumberedList, "Make text a numbered list\nNumbered List"},
    {e::kBulletedList, "Make text a bulleted list\nBulleted List"},
    {e::kOutdent, "Outdent text\nOutdent"},
    {e::kIndent, "Indent text\nIndent"},
    {e::kJustifyLeft, "Left Justify Text\nLeft Justify"},
    {e::kJustifyCenter, "Center Justify Text\nCenter Justify"},
    {e::kJustifyRight, "Right Justify Text\nRight Justify"},
    {e::kInsertImage, "Insert an image\nInsert Image"},
    {e::kPositionAbsolute, "Postion Element as Absolute\nPosition Element as Absolute"},
    {e::kPositionStatic, "Position Element as Static\nPosition Element as Static"},
    {e::kHyperlink, "Create Hyperlink\nHyperlink"},
};

// The families the editing view showed when it was last asked, for the
// dialogs after the first; empty until then.
QStringList& CheckedFamilies() {
  static QStringList families;
  return families;
}

// The drop-down list as wide as its longest name, so that no name is cut.
void FitListWidth(QComboBox* box) {
  const QFontMetrics metrics(box->view()->font());
  int widest = 0;
  for (int i = 0; i < box->count(); ++i)
    widest = std::max(widest, metrics.horizontalAdvance(box->itemText(i)));
  const int frame = 2 * box->view()->frameWidth() + 16;
  box->view()->setMinimumWidth(std::max(
      box->width(), widest + frame + box->view()->verticalScrollBar()->sizeHint().width()));
}

}  // namespace

QString EditorCommandString(int id) {
  for (const CommandString& s : kStrings)
    if (s.id == id) return QString::fromUtf8(s.text);
  return {};
}

const ToolBarResource* FormatBarResource() {
  // The freedesktop names where there are any; the bundled theme has them
  // all, and the four without a standard name besides.
  static const ToolBarResource kResource = {
      e::kFormatBarResource,
      QSize(16, 15),
      {
          {e::kFontName, nullptr},
          {e::kFontSize, nullptr},
          {0, nullptr},
          {e::kSelectFormat, "format-paragraph"},
          {0, nullptr},
          {e::kBold, "format-text-bold"},
          {e::kItalic, "format-text-italic"},
          {e::kUnderline, "format-text-underline"},
          {e::kTextColor, "format-text-color"},
          {0, nullptr},
          {e::kNumberedList, "format-list-ordered"},
          {e::kBulletedList, "format-list-unordered"},
          {e::kOutdent, "format-indent-less"},
          {e::kIndent, "format-indent-more"},
          {0, nullptr},
          {e::kJustifyLeft, "format-justify-left"},
          {e::kJustifyCenter, "format-justify-center"},
          {e::kJustifyRight, "format-justify-right"},
          {0, nullptr},
          {e::kInsertImage, "insert-image"},
          {0, nullptr},
          {e::kPositionAbsolute, "format-position-absolute"},
          {e::kPositionStatic, "format-position-static"},
          {0, nullptr},
          {e::kHyperlink, "insert-link"},
      },
      &EditorCommandString,
  };
  return &kResource;
}

bool CDialogAddEditWord::CreateFormatBar() {
  auto* bar = new CToolBarEx(this);
  bar->setObjectName(QString::number(e::kFormatBar));
  if (!bar->LoadButtons(FormatBarResource())) {
    delete bar;
    host_->Tell(QString::fromUtf8(editor_text::kError));
    return false;
  }
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Flat, tight buttons: the whole bar fits the dialog's opening width.
  bar->setContentsMargins(0, 0, 0, 0);
  if (bar->layout()) bar->layout()->setSpacing(0);
  bar->setStyleSheet(QStringLiteral("QToolButton { padding: 1px; margin: 0px; }"));

  auto* name = new QComboBox;
  name->setObjectName(QString::number(e::kFontNameBox));
  name->setAccessibleName(tr("Font name"));
  name->setEditable(true);
  name->setInsertPolicy(QComboBox::NoInsert);
  name->setMaxVisibleItems(kBoxVisibleItems);
  // The families by their plain names, those that the view cannot show
  // taken out once it has said so (CheckFontNames).
  name->addItems(CheckedFamilies().isEmpty() ? PlainFontFamilies() : CheckedFamilies());
  font_names_checked_ = !CheckedFamilies().isEmpty();
  // The boxes in the desktop's font, as wide as that font needs.
  const QFont gui = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  const FontUnits u(gui);
  bar->SetItemWidget(0, e::kFontNameBox, u.X(kFontNameWidth), 0, name);

  auto* size = new QComboBox;
  size->setObjectName(QString::number(e::kFontSizeBox));
  size->setAccessibleName(tr("Font size"));
  size->setEditable(false);
  for (int i = 1; i <= 7; ++i) size->addItem(QString::asprintf("%d", i));
  bar->SetItemWidget(1, e::kFontSizeBox, u.X(kFontSizeWidth), u.X(kFontSizeLeft), size);

  name->setFont(gui);
  size->setFont(gui);
  FitListWidth(name);
  name->setCurrentIndex(-1);
  size->setCurrentIndex(-1);
  bar->BuildToolTips();
  // The buttons are reached from the keyboard (Tab into the bar, then the
  // arrow keys) but a click leaves the focus in the document.
  for (QAction* a : bar->actions())
    if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) {
      b->setFocusPolicy(Qt::TabFocus);
      b->installEventFilter(this);
    }

  format_bar_ = bar;
  font_name_box_ = name;
  font_size_box_ = size;
  connect(bar, &CToolBarEx::CommandTriggered, this, [this](int id) { OnFormatCommand(id); });
  // A choice from the list, not the typing in the edit field.
  connect(name, &QComboBox::activated, this, [this, name](int i) {
    if (!m_pEditor || i < 0) return;
    m_pEditor->ExecCommand(idm::kFontName, idm::kSupported | idm::kEnabled, name->itemText(i));
    m_pEditor->setFocus();
  });
  connect(size, &QComboBox::activated, this, [this, size](int i) {
    if (!m_pEditor || i < 0) return;
    m_pEditor->ExecCommand(idm::kFontSize, idm::kSupported | idm::kEnabled,
                           static_cast<int>(static_cast<int16_t>(size->itemText(i).toInt())));
    m_pEditor->setFocus();
  });
  return true;
}

void CDialogAddEditWord::CheckFontNames() {
  if (font_names_checked_ || !m_pEditor || !font_name_box_) return;
  QPointer<QComboBox> box = font_name_box_;
  QStringList listed;
  for (int i = 0; i < box->count(); ++i) listed << box->itemText(i);
  m_pEditor->ShownFamilies(listed, [this, box](const QStringList& shown) {
    // No answer (a page without a body) leaves the list as it is.
    if (!box || shown.isEmpty()) return;
    CheckedFamilies() = shown;
    // The list changes under the user's eyes only where it must.
    if (box->count() != shown.size()) {
      const QString typed = box->currentText();
      const int chosen = box->currentIndex();
      const QString chosen_name = chosen >= 0 ? box->itemText(chosen) : QString();
      const QSignalBlocker block(box);
      box->clear();
      box->addItems(shown);
      box->setCurrentIndex(chosen >= 0 ? static_cast<int>(shown.indexOf(chosen_name)) : -1);
      if (box->isEditable()) box->setEditText(typed);
      FitListWidth(box);
    }
    font_names_checked_ = true;
    emit FontNamesChecked();
  });
}

}  // namespace lexara
