#include "ui/help_window.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "res/ids.h"

namespace lexara {

namespace {

constexpr int kWidth = 720;  // of the window at first

// A heading as an anchor name: small letters, digits, "-" and "_" kept,
// spaces as "-", everything else left out.
QString Slug(const QString& heading) {
  QString slug;
  for (const QChar c : heading.trimmed().toLower()) {
    if (c.isLetterOrNumber() || c == u'-' || c == u'_')
      slug += c;
    else if (c.isSpace())
      slug += u'-';
  }
  return slug;
}

}  // namespace

CHelpWindow::CHelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("help"));
  setWindowTitle(QString::fromUtf8(text::kHelpCaption));
  browser_ = new QTextBrowser(this);
  browser_->setObjectName(QStringLiteral("guide"));
  // Every link goes through OnLink; the browser itself follows none.
  browser_->setOpenLinks(false);
  browser_->setOpenExternalLinks(false);
  connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { OnLink(url); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  resize(kWidth, 600);
}

void CHelpWindow::showEvent(QShowEvent* event) {
  // The first time over the window it belongs to (the desktop may place it
  // elsewhere).
  if (!placed_ && parentWidget()) {
    placed_ = true;
    QRect r = geometry();
    r.moveCenter(parentWidget()->window()->geometry().center());
    move(r.topLeft().x() < 0 ? 0 : r.topLeft().x(), r.topLeft().y() < 0 ? 0 : r.topLeft().y());
  }
  QWidget::showEvent(event);
}

QString CHelpWindow::FindGuide(const QStringList& candidates) {
  for (const QString& c : candidates) {
    const QFileInfo info(c);
    if (!c.isEmpty() && info.isFile() && info.isReadable()) return info.absoluteFilePath();
  }
  return {};
}

bool CHelpWindow::ShowGuide(const QString& path) {
  path_ = path;
  const QFileInfo info(path);
  if (path.isEmpty() || !info.isFile() || !info.isReadable()) {
    browser_->setSource(QUrl());
    browser_->setHtml(QStringLiteral("<p>%1</p>").arg(QString::fromUtf8(text::kHelpMissing)));
    return false;
  }
  const QString suffix = info.suffix().toLower();
  const bool html = suffix == u"html" || suffix == u"htm";
  browser_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()),
                      html ? QTextDocument::HtmlResource : QTextDocument::MarkdownResource);
  KeepUserSections();
  FitPictures();
  return true;
}

void CHelpWindow::KeepUserSections() {
  QTextDocument* doc = browser_->document();
  const QString first = QString::fromUtf8(text::kGuideFirstSection);
  const QString end = QString::fromUtf8(text::kGuideEndSection);
  QTextBlock start;
  for (QTextBlock b = doc->begin(); b.isValid() && !start.isValid(); b = b.next())
    if (b.blockFormat().headingLevel() > 0 && b.text().trimmed() == first) start = b;
  if (!start.isValid()) return;
  const int level = start.blockFormat().headingLevel();
  QTextBlock stop;
  for (QTextBlock b = start.next(); b.isValid() && !stop.isValid(); b = b.next()) {
    const int l = b.blockFormat().headingLevel();
    if (l > 0 && l <= level && b.text().trimmed() == end) stop = b;
  }
  QTextCursor c(doc);
  if (stop.isValid()) {
    // From the end of the block before it, so that no empty line is left.
    c.setPosition(stop.position() - 1);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    c.removeSelectedText();
  }
  // The first block takes the place of the section's heading: it gets that
  // heading's format, which the text keeps for its characters.
  const QTextBlockFormat heading = start.blockFormat();
  c.setPosition(0);
  c.setPosition(start.position(), QTextCursor::KeepAnchor);
  c.removeSelectedText();
  c.setBlockFormat(heading);
  browser_->moveCursor(QTextCursor::Start);
}

// Pictures wider than the window at its first size (the guide's screenshots)
// are shown at that width, so that the text needs no sideways scrolling.
void CHelpWindow::FitPictures() {
  QTextDocument* doc = browser_->document();
  const int widest = kWidth - 40;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      QTextImageFormat image = f.charFormat().toImageFormat();
      if (!image.isValid() || image.width() > 0) continue;
      const QImage picture =
          doc->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
      if (picture.isNull() || picture.width() <= widest) continue;
      image.setWidth(widest);
      image.setHeight(static_cast<qreal>(picture.height()) * widest / picture.width());
      QTextCursor c(doc);
      c.setPosition(f.position());
      c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
      c.setCharFormat(image);
    }
  }
}

void CHelpWindow::OnLink(const QUrl& url) {
  const QString scheme = url.scheme();
  if ((scheme == u"http" || scheme == u"https") && !url.host().isEmpty()) {
    QDesktopServices::openUrl(url);
    return;
  }
  if (scheme == u"mailto" && !url.path().isEmpty()) {
    QDesktopServices::openUrl(url);
    return;
  }
  // A place in this guide: "#name", or the guide's own file with a fragment.
  if (!url.hasFragment()) return;
  const QUrl page = url.adjusted(QUrl::RemoveFragment);
  const QUrl own = browser_->source().adjusted(QUrl::RemoveFragment);
  if (!page.isEmpty() && browser_->source().resolved(page) != own) return;
  MoveTo(url.fragment(QUrl::FullyDecoded));
}

bool CHelpWindow::MoveTo(const QString& fragment) {
  if (fragment.isEmpty()) return false;
  QTextDocument* doc = browser_->document();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    bool named = false;
    for (auto it = b.begin(); !it.atEnd() && !named; ++it)
      named = it.fragment().charFormat().anchorNames().contains(fragment);
    if (!named && !(b.blockFormat().headingLevel() > 0 && Slug(b.text()) == fragment)) continue;
    // The place at the top of the window.
    QTextCursor end(doc);
    end.movePosition(QTextCursor::End);
    browser_->setTextCursor(end);
    browser_->ensureCursorVisible();
    browser_->setTextCursor(QTextCursor(b));
    browser_->ensureCursorVisible();
    return true;
  }
  return false;
}

}  // namespace lexara
