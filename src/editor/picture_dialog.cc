/*
 * Asks for one line of text, typed or filled in by a file chooser, and does not check that it
 * names a picture. OK and Cancel only close the dialog; the text stays in the box, where
 * textValue() reads it untrimmed. The chooser is a replaceable function, so Browse() picks the
 * starting folder and takes the result without knowing what ran.
 */
#include "editor/picture_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "editor/editor_ids.h"
#include "ui/url_guard.h"

namespace lexara {

CPictureDialog::CPictureDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(editor_text::kImageTitle));
  auto* label = new QLabel(QString::fromUtf8(editor_text::kImagePrompt), this);
  address_ = new QLineEdit(this);
  address_->setMinimumWidth(address_->fontMetrics().averageCharWidth() * 40);
  label->setBuddy(address_);
  browse_ = new QPushButton(QString::fromUtf8(editor_text::kImageBrowse), this);
  // Keeps Enter in the address box for OK: a dialog's push buttons otherwise compete to be the
  // default button.
  browse_->setAutoDefault(false);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });

  auto* row = new QHBoxLayout;
  row->addWidget(address_, 1);
  row->addWidget(browse_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addLayout(row);
  layout->addWidget(buttons);

  chooser_ = [](QWidget* owner, const QString& caption, const QString& folder,
                const QString& filter) {
    // Cancelling gives a null string, which Browse() takes as no choice.
    return QFileDialog::getOpenFileName(owner, caption, folder, filter);
  };
  address_->setFocus();
}

QString CPictureDialog::textValue() const { return address_->text(); }

void CPictureDialog::setTextValue(const QString& text) { address_->setText(text); }

void CPictureDialog::Browse() {
  // Where the typed path points (a file: URL counts as its path).
  QString typed = address_->text().trimmed();
  if (typed.startsWith(QLatin1String("file:"))) typed = QUrl(typed).toLocalFile();
  QString folder;
  if (!typed.isEmpty() && QFileInfo(typed).isAbsolute()) {
    const QFileInfo info(typed);
    // "/pics/cat.png" gives "/pics" even when no such file exists; a missing parent folder falls
    // back to home, as do relative paths and web addresses.
    folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (!QFileInfo(folder).isDir()) folder.clear();
  }
  if (folder.isEmpty()) folder = QDir::homePath();
  // Calling an empty std::function throws, so an unset chooser counts as a cancelled one.
  const QString chosen = chooser_
                             ? chooser_(this, QString::fromUtf8(editor_text::kImageChooserTitle),
                                        folder, LocalImageFilter())
                             : QString();
  if (chosen.isEmpty()) return;
  address_->setText(QDir::toNativeSeparators(chosen));
  address_->setFocus();
}

}  // namespace lexara
