#include "ui/progress_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QVBoxLayout>

#include "res/ids.h"

namespace lexara {

CProgressDlg::CProgressDlg(QWidget* owner_source)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      owner_source_(owner_source) {
  setWindowTitle(QString::fromUtf8(text::kAppTitle));
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  text_ = new QLabel(this);
  text_->setObjectName(QString::number(ids::kProgressText));
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QString::number(ids::kProgressBar));
  bar_->setTextVisible(false);
  auto* column = new QVBoxLayout;
  column->addWidget(text_);
  column->addWidget(bar_);
  auto* row = new QHBoxLayout(this);
  row->addWidget(icon);
  row->addLayout(column, 1);
  setMinimumWidth(360);
}

CProgressDlg::~CProgressDlg() {
  if (created_) DestroyDialog();
}

QWidget* CProgressDlg::FindOwner() const {
  QWidget* w = owner_source_ ? owner_source_->window() : nullptr;
  if (!w) w = QApplication::activeWindow();
  if (!w) {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top != this && qobject_cast<QDialog*>(top) == nullptr) {
        w = top;
        break;
      }
  }
  return w;
}

bool CProgressDlg::Create() {
  if (created_) return true;
  owner_ = FindOwner();
  if (owner_ && owner_->isEnabled()) {
    owner_->setEnabled(false);
    m_bOwnerDisabled = true;
  }
  if (owner_) setParent(owner_, windowFlags());
  bar_->setRange(m_nLower, m_nUpper > m_nLower ? m_nUpper : m_nLower + 1);
  pos_ = m_nLower;
  bar_->setValue(pos_);
  setEnabled(true);
  show();
  created_ = true;
  QApplication::processEvents();
  return true;
}

void CProgressDlg::DestroyDialog() {
  if (m_bOwnerDisabled && owner_) owner_->setEnabled(true);
  m_bOwnerDisabled = false;
  hide();
  // The owner may be a dialog that goes before this object does (the Select
  // Dictionary dialog): it must not take this window with it.
  if (parentWidget()) setParent(nullptr, windowFlags());
  created_ = false;
}

void CProgressDlg::closeEvent(QCloseEvent* event) {
  if (created_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void CProgressDlg::SetRange(int lower, int upper) {
  m_nLower = lower;
  m_nUpper = upper;
  // An empty range shows no progress (the toolkit's bar would show a busy
  // animation for it).
  bar_->setRange(lower, upper > lower ? upper : lower + 1);
  pos_ = lower;
  bar_->setValue(pos_);
}

void CProgressDlg::SetStep(int step) { m_nStep = step; }

void CProgressDlg::SetStatusText(const std::u16string& text) {
  text_->setText(QString::fromStdU16String(text));
}

void CProgressDlg::StepIt() {
  QApplication::processEvents();
  pos_ += m_nStep;
  // Past the upper end the bar starts again from the lower end, and stays
  // inside the range even for a step longer than the range; an empty range
  // keeps it at the lower end (no progress shown).
  if (pos_ > m_nUpper) {
    const int span = m_nUpper - m_nLower;
    pos_ = span > 0 ? m_nLower + (pos_ - m_nUpper) % span : m_nLower;
  }
  bar_->setValue(pos_);
}

int CProgressDlg::Position() const { return pos_; }

QString CProgressDlg::StatusText() const { return text_->text(); }

}  // namespace lexara
