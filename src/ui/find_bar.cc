/*
 * Hands the box's text to the web page's own search and shows the result as a count. Typing, the
 * buttons and Enter all end in Find, which returns before the result is known; the numbers arrive
 * later through findTextFinished. The engine keeps the place of the active match, so the bar holds
 * no search position of its own. Open notes the focused control before it takes the focus, and
 * Close gives the focus back and forgets that control.
 */
#include "ui/find_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>

#include "ui/web_view.h"

namespace lexara {

CFindBar::CFindBar(CLexaraViewWeb* view, QWidget* parent) : QWidget(parent), view_(view) {
  setObjectName(QStringLiteral("findBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  box_ = new QLineEdit(this);
  box_->setObjectName(QStringLiteral("findBox"));
  box_->setAccessibleName(tr("Find in Entry"));
  box_->setClearButtonEnabled(true);
  previous_ = new QToolButton(this);
  previous_->setObjectName(QStringLiteral("findPrevious"));
  previous_->setText(tr("Previous"));
  previous_->setToolTip(tr("Previous"));
  previous_->setIcon(QIcon::fromTheme(QStringLiteral("go-up")));
  next_ = new QToolButton(this);
  next_->setObjectName(QStringLiteral("findNext"));
  next_->setText(tr("Next"));
  next_->setToolTip(tr("Next"));
  next_->setIcon(QIcon::fromTheme(QStringLiteral("go-down")));
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("findCount"));
  close_ = new QToolButton(this);
  close_->setObjectName(QStringLiteral("findClose"));
  close_->setText(tr("Close"));
  close_->setToolTip(tr("Close"));
  close_->setAccessibleName(tr("Close"));
  close_->setIcon(QIcon::fromTheme(QStringLiteral("window-close")));
  close_->setAutoRaise(true);
  row->addWidget(box_, 1);
  row->addWidget(previous_);
  row->addWidget(next_);
  row->addWidget(count_);
  row->addWidget(close_);
  connect(box_, &QLineEdit::textChanged, this, [this] { Find(false); });
  connect(next_, &QToolButton::clicked, this, [this] { FindNext(); });
  connect(previous_, &QToolButton::clicked, this, [this] { FindPrevious(); });
  connect(close_, &QToolButton::clicked, this, [this] { Close(); });
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Esc closes the bar only while the focus is on it or one of its children.
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, [this] { Close(); });
  box_->installEventFilter(this);
  // The engine's count of the last search, whoever started it.
  connect(view_->page(), &QWebEnginePage::findTextFinished, this,
          [this](const QWebEngineFindTextResult& result) {
            // Emptying the box also runs a search, whose result would otherwise read "0 of 0".
            if (box_->text().isEmpty()) {
              count_->clear();
              return;
            }
            count_->setText(tr("%1 of %2").arg(result.activeMatch()).arg(result.numberOfMatches()));
          });
  hide();
}

void CFindBar::Open() {
  QWidget* focus = QApplication::focusWidget();
  // Opening a bar that is already visible keeps the control noted the first time. The pointer
  // turns null if that control is destroyed meanwhile.
  if (!isVisible() && focus && !isAncestorOf(focus)) return_focus_ = focus;
  show();
  box_->setFocus(Qt::ShortcutFocusReason);
  box_->selectAll();
  // Close took the highlighting away but left the text in the box, so reopening searches for it
  // again.
  if (!box_->text().isEmpty()) Find(false);
}

void CFindBar::Close() {
  // A second Close does not move the focus or emit Closed again.
  if (!isVisible()) return;
  // An empty search takes the highlighting away.
  view_->page()->findText(QString());
  hide();
  if (return_focus_) return_focus_->setFocus(Qt::OtherFocusReason);
  return_focus_ = nullptr;
  emit Closed();
}

void CFindBar::FindNext() { Find(false); }

void CFindBar::FindPrevious() { Find(true); }

void CFindBar::Refind() {
  // While the bar is hidden, a change of entry must not bring highlighting back.
  if (!isVisible() || box_->text().isEmpty()) return;
  // The same text again would go on from the last match of the old page.
  view_->page()->findText(QString());
  Find(false);
}

void CFindBar::Find(bool backward) {
  const QString text = box_->text();
  if (text.isEmpty()) count_->clear();
  view_->page()->findText(text,
                          backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags());
}

// Enter finds the next match, Shift+Enter the previous one.
bool CFindBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == box_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // With Shift held the masked value is nonzero and becomes backward = true.
      Find(key->modifiers() & Qt::ShiftModifier);
      // The key stops here, so the line edit does not handle Enter as well.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace lexara
