// The entry display: an HTML view whose page runs no script of its own. The
// entry's HTML is written into the body of one blank document, the program's
// own entry page (ui/url_guard.h), from the application's script world. A
// render that arrives before the document is ready waits; a newer one
// replaces an older one still waiting.
//
// The display never leaves that page: it refuses every navigation but its
// own first load. A clicked http, https or mailto link goes to the desktop's
// browser or mail program; a link to "#word" or to a bare "word" is
// reported as HeadwordLinkClicked; any other link does nothing.
#pragma once

#include <QPalette>
#include <QString>
#include <QWebEngineView>
#include <functional>

namespace lexara {

// Under a dark desktop palette (its window darker than its text) a page shows
// in the palette's base and text colours: a script that puts that style into
// the page head, where an entry's own colours override it. Empty under a
// light palette, whose pages keep the engine's white.
QString PagePaletteScript(const QPalette& palette);

class CLexaraViewWeb : public QWebEngineView {
  Q_OBJECT

 public:
  // Makes a display and starts the load of its page ahead of the pane that
  // shows it: the web engine's start, and the display's own making, then
  // overlap whatever runs before the pane is made. Once is enough; a second
  // call before a pane took the display does nothing.
  static void StartEngine();
  // The display StartEngine made, or a new one loading its page when there
  // is none. It is a window of its own, never shown, until the caller takes
  // it in as a child; until then the caller deletes it.
  static CLexaraViewWeb* TakeStarted();

  explicit CLexaraViewWeb(QWidget* parent = nullptr);
  ~CLexaraViewWeb() override;

  // Navigates to the blank document, once.
  void InitialUpdate();
  // Writes the HTML into the document body (now, or when the document is
  // ready).
  void RenderHtml(const QString& html);
  // The document is loaded: writes go in at once.
  bool IsReady() const { return ready_; }
  // The whole entry to the clipboard, as HTML and as text.
  void CopyEntry();
  // Reads the body back (HTML and text) for tests and for Copy.
  void ReadBody(std::function<void(const QString& html, const QString& text)> done) const;

  // The word of the page under `pos` (the view's own coordinates): the
  // word-like run of the text there as the engine's word breaking sees it,
  // last, and before it the compound it is part of when hyphens or
  // apostrophes join it to its neighbours ("ice-cream"); empty when the
  // point is on no word. Answered from the event loop.
  void WordAt(const QPoint& pos, std::function<void(const QStringList& words)> done) const;
  // The page as a file of its own: a whole HTML document of the body as
  // shown, the page's fonts and colours as inline style, local pictures
  // inside it as data; no script, no event handler, no reference to
  // anything outside it (links but those to "#..." lose their target).
  void ReadStandalone(const QString& title, std::function<void(const QString& html)> done) const;
  // The zoom factor, kept across the page's load.
  void SetZoom(double factor);

 signals:
  void Rendered();
  // The document has loaded (IsReady turned true); a write that waited is
  // on its way.
  void Ready();
  // A link to a word was clicked (the word as the link wrote it, decoded).
  void HeadwordLinkClicked(const QString& word);
  // The word under a double click (after the engine's own handling of it,
  // which selects the word), as WordAt gives it; never empty.
  void WordDoubleClicked(const QStringList& words);
  // The wheel turned with Ctrl held: steps > 0 to zoom in, < 0 to zoom out.
  // The engine does not see that wheel event.
  void ZoomWheel(int steps);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Write(const QString& html);
  void OnLinkClicked(const QUrl& url);
  void OnUrlChanged(const QUrl& url);
  void OnPageLoaded();

  bool ready_ = false;
  bool pending_ = false;
  QString pending_html_;
  unsigned serial_ = 0;
  double zoom_ = 1.0;
  int wheel_rest_ = 0;  // of a wheel turned in smaller steps than a notch
};

}  // namespace lexara
