// The format toolbar of the word editor and CreateFormatBar of the dialog.
#include "editor/format_bar.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLayout>

#include "editor/add_edit_dialog.h"
#include "editor/editor_host.h"
#include "editor/editor_ids.h"
#include "editor/editor_view.h"

namespace lexara {

namespace {

namespace e = editor_ids;
using B = ToolBarResource;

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

}  // namespace

QString EditorCommandString(int id) {
  for (const CommandString& s : kStrings)
    if (s.id == id) return QString::fromUtf8(s.text);
  return {};
}

const ToolBarResource* FormatBarResource() {
  static const ToolBarResource kResource = {
      e::kFormatBarResource,
      QSize(16, 15),
      {
          {e::kFontName, "Aa"},
          {e::kFontSize, "7"},
          {0, nullptr},
          {e::kSelectFormat, "\u00b6\u25be"},
          {0, nullptr},
          {e::kBold, "B", B::kBold},
          {e::kItalic, "I", B::kItalic | B::kBold},
          {e::kUnderline, "U", B::kUnderline},
          {e::kTextColor, "A\u25be"},
          {0, nullptr},
          {e::kNumberedList, "1."},
          {e::kBulletedList, "\u2022"},
          {e::kOutdent, "\u21e4"},
          {e::kIndent, "\u21e5"},
          {0, nullptr},
          {e::kJustifyLeft, "\u2590\u2261"},
          {e::kJustifyCenter, "\u2261"},
          {e::kJustifyRight, "\u2261\u258c"},
          {0, nullptr},
          {e::kInsertImage, "\u25a3"},
          {0, nullptr},
          {e::kPositionAbsolute, "Ab"},
          {e::kPositionStatic, "St"},
          {0, nullptr},
          {e::kHyperlink, "\u221e"},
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
  name->setEditable(true);
  name->setInsertPolicy(QComboBox::NoInsert);
  name->setMaxVisibleItems(kBoxVisibleItems);
  QStringList families = QFontDatabase::families();
  families.sort(Qt::CaseInsensitive);
  families.removeDuplicates();
  name->addItems(families);
  bar->SetItemWidget(0, e::kFontNameBox, kFontNameWidth, 0, name);

  auto* size = new QComboBox;
  size->setObjectName(QString::number(e::kFontSizeBox));
  size->setEditable(false);
  for (int i = 1; i <= 7; ++i) size->addItem(QString::asprintf("%d", i));
  bar->SetItemWidget(1, e::kFontSizeBox, kFontSizeWidth, kFontSizeLeft, size);

  const QFont gui = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  name->setFont(gui);
  size->setFont(gui);
  name->setCurrentIndex(-1);
  size->setCurrentIndex(-1);
  bar->BuildToolTips();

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

}  // namespace lexara
