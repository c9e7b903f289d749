// The user guide in a window of the program's own: the README, as HTML or
// Markdown, in a text browser. A link to a place in the guide moves there;
// a web or mail link goes to the desktop's browser or mail program; no link
// makes the window show anything else.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace lexara {

class CHelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit CHelpWindow(QWidget* parent = nullptr);

  // Shows the guide of this file (.html or .htm as HTML, anything else as
  // Markdown): its sections for users, when it has the heading they begin
  // with, else all of it. A file that cannot be read, or an empty path,
  // shows a short notice that the guide is missing; false then.
  bool ShowGuide(const QString& path);
  QString GuidePath() const { return path_; }
  QTextBrowser* Browser() const { return browser_; }

  // The first candidate that is a readable file, or empty.
  static QString FindGuide(const QStringList& candidates);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnLink(const QUrl& url);
  void FitPictures();
  // Removes what comes before the users' first section and from the first
  // section after them on.
  void KeepUserSections();
  // Moves to an anchor of the guide, or to the heading whose name the
  // fragment spells as the web's Markdown renderers write them; false when
  // there is none.
  bool MoveTo(const QString& fragment);

  QTextBrowser* browser_;
  QString path_;
  bool placed_ = false;
};

}  // namespace lexara
