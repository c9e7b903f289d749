#include "dicts/update_dialog.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextBlock>

#include "config/config_file.h"
#include "dicts/dialog_frame.h"
#include "dicts/dictionary_host.h"
#include "res/dict_ids.h"
#include "ui/progress_dlg.h"
#include "wordbase/update.h"
#include "wordbase/word_string.h"

namespace lexara {

namespace {
constexpr int kMargin = 4;
constexpr int kButtonWidth = 90, kButtonHeight = 22;
}  // namespace

CDialogUpdateFromFile::CDialogUpdateFromFile(DictionaryHost* host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint),
      host_(host) {
  setObjectName(QString::number(ids::kUpdateFromFileDialog));
  setWindowTitle(QString::fromUtf8(text::kUpdateFromFileCaption));
  setSizeGripEnabled(true);

  edit_ = new QPlainTextEdit(this);
  edit_->setObjectName(QString::number(ids::kUpdateText));
  edit_->setAccessibleName(tr("Entries to update"));
  edit_->setPlaceholderText(QString::fromUtf8(text::kUpdateTextPlaceholder));
  edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit_->setWordWrapMode(QTextOption::NoWrap);
  edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit_->setTabChangesFocus(false);
  // As much text as the box can hold: no limit on the lines.
  edit_->setMaximumBlockCount(0);
  ok_ = MakeButton(this, ids::kOk, text::kOkText, true);
  cancel_ = MakeButton(this, ids::kCancel, text::kCancelText);
  // Enter in the box starts a new line; it does not press OK.
  ok_->setAutoDefault(false);
  cancel_->setAutoDefault(false);
  connect(ok_, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });

  resize(DialogUnitsToPixels(this, 320, 200));
  LayoutControls();
  edit_->setFocus();
}

void CDialogUpdateFromFile::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayoutControls();
}

void CDialogUpdateFromFile::LayoutControls() {
  if (!edit_) return;
  const int w = width(), h = height();
  edit_->setGeometry(kMargin, kMargin, w - 2 * kMargin, h - 33);
  ok_->setGeometry(w - 190, h - 25, kButtonWidth, kButtonHeight);
  cancel_->setGeometry(w - 98, h - 25, kButtonWidth, kButtonHeight);
  repaint();
}

std::vector<std::u16string> CDialogUpdateFromFile::Lines() const {
  // One line per block of the box, and within a block at every line
  // separator (Shift+Enter), as the box shows them.
  std::u16string text;
  for (QTextBlock b = edit_->document()->begin(); b.isValid(); b = b.next()) {
    if (b != edit_->document()->begin()) text.push_back(u'\n');
    for (QChar c : b.text()) text.push_back(c == QChar::LineSeparator ? u'\n' : c.unicode());
  }
  return SplitUpdateText(text);
}

void CDialogUpdateFromFile::accept() {
  {
    // The progress dialog is owned by this dialog, which it disables while
    // the update runs.
    CProgressDlg progress(this);
    RunUpdate(*host_->WordBase(), Lines(), &progress, host_->WordBase()->prompts());
  }
  QDialog::accept();
}

}  // namespace lexara
