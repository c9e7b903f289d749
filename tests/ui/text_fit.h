// Whether the texts of a window are wholly visible: every shown label,
// button and check box is at least as large as its text needs.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QStringList>
#include <QStyle>
#include <QToolButton>
#include <QWidget>
#include <algorithm>

namespace lexara::test {

// A caption as it is drawn: "&" marks the access key, "&&" is one "&".
inline QString DrawnText(const QString& caption) {
  QString s;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == QLatin1Char('&')) {
      if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) s += caption[++i];
      continue;
    }
    s += caption[i];
  }
  return s;
}

// The widest line of a text in the widget's font.
inline int TextWidth(const QWidget* w, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n')))
    widest = std::max(widest, w->fontMetrics().horizontalAdvance(line));
  return widest;
}

// The least height of a box in which a line of `text`, centred as labels
// and buttons centre it, shows all of its ink.
inline int CentredLineHeight(const QFontMetrics& fm, const QString& text) {
  const QRect ink = fm.tightBoundingRect(text);
  for (int h = 1;; ++h) {
    const double baseline = (h - fm.height()) / 2.0 + fm.ascent();
    if (baseline + ink.top() >= 0 && baseline + ink.bottom() + 1 <= h) return h;
  }
}

// "what: needs WxH, has WxH" for every shown text of `root` that is cut.
inline QStringList ClippedTexts(const QWidget* root) {
  QStringList faults;
  auto fault = [&faults](const QWidget* w, const QString& text, QSize need) {
    if (need.width() <= w->width() && need.height() <= w->height()) return;
    faults << QStringLiteral("%1 \"%2\": needs %3x%4, has %5x%6")
                  .arg(QString::fromLatin1(w->metaObject()->className()), text)
                  .arg(need.width())
                  .arg(need.height())
                  .arg(w->width())
                  .arg(w->height());
  };
  for (const QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root)) continue;
    const QFontMetrics fm = w->fontMetrics();
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
      const QString text = label->buddy() ? DrawnText(label->text()) : label->text();
      if (text.trimmed().isEmpty()) continue;
      if (label->wordWrap()) {
        // Broken into as many lines as its width takes.
        fault(w, text, QSize(0, label->heightForWidth(w->width())));
        continue;
      }
      // The label's own frame, margin and indent around the text.
      const int across = w->width() - label->contentsRect().width() + 2 * label->margin() +
                         std::max(0, label->indent());
      const int down = w->height() - label->contentsRect().height() + 2 * label->margin();
      const int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
      fault(w, text,
            QSize(TextWidth(w, text) + across,
                  down + (lines == 1 ? CentredLineHeight(fm, text) : lines * fm.height())));
      continue;
    }
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    if (!button || button->text().isEmpty()) continue;
    if (const auto* tool = qobject_cast<const QToolButton*>(w);
        tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
      continue;  // a picture, its text only a tip
    const QString text = DrawnText(button->text());
    const int frame = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
    // In width the style's margins around the text and, for a check box,
    // its indicator: what the size hint asks for. In height the ink of the
    // line inside the frame.
    fault(w, text, QSize(button->sizeHint().width(), CentredLineHeight(fm, text) + 2 * frame));
  }
  return faults;
}

// The application font at `points` until the guard goes.
class AppFontSize {
 public:
  explicit AppFontSize(int points) : saved_(QApplication::font()) {
    QFont f = saved_;
    f.setPointSize(points);
    QApplication::setFont(f);
  }
  ~AppFontSize() { QApplication::setFont(saved_); }
  AppFontSize(const AppFontSize&) = delete;
  AppFontSize& operator=(const AppFontSize&) = delete;

 private:
  QFont saved_;
};

}  // namespace lexara::test
