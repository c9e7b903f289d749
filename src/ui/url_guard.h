// What entry markup may load and where its links lead. Entries come from
// imported dictionaries, that is from strangers, so the two HTML views (the
// entry display and the word editor) keep them to one page of the program's
// own: "lexara://entry/", served by the scheme handler below, on a profile of
// their own that keeps nothing on disk.
//
// That page may load only
//   - the page itself, as its main frame;
//   - data: URLs (the engine answers those itself; no request is made);
//   - local picture files: a file: URL of a regular file with a picture's
//     extension (png, jpg, jpeg, gif, webp, svg, bmp, ico) whose content is a
//     picture, loaded as an image (<img>, CSS backgrounds, SVG <image>).
// Every other request (the network, other files, frames, objects, media,
// fonts, prefetches, pings) is refused before it leaves the engine, so that
// showing an entry tells nobody which word was looked up.
#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>
#include <functional>

class QWebEngineProfile;
class QWebEngineSettings;

namespace lexara {

// Registers the program's scheme with the web engine. It must run before the
// first web engine object is made; later calls do nothing. main() calls it
// before the QApplication exists, and every QApplication calls it as it
// starts (so that test programs need not).
void RegisterEntryScheme();

// "lexara://entry/", the one page both views show.
QUrl EntryPageUrl();
// The URL is the entry page, whatever its fragment.
bool IsEntryPage(const QUrl& url);

// The profile of both views: off the record, with the request guard, the
// scheme handler and the settings below. Made on first use and owned by the
// QApplication; every page on it must go before the QApplication does.
QWebEngineProfile* EntryProfile();

// Switches off what reaches out on its own: plugins, the PDF viewer, DNS
// prefetch, hyperlink auditing (pings), icons, local storage, error pages,
// navigation by drop, insecure content.
void ApplyEntrySettings(QWebEngineSettings* settings);

// A file that may be shown as a picture: a regular file (after links), by
// extension and by content.
bool IsLocalImage(const QString& path);

// The file chooser's filter of the pictures IsLocalImage takes by name:
// "Pictures (*.png *.PNG ...)".
QString LocalImageFilter();

// The guard's rule for one request.
bool MayLoad(const QUrl& url, QWebEngineUrlRequestInfo::ResourceType type);

// What a clicked link in an entry does.
struct EntryLink {
  enum class Kind {
    kNothing,   // any other scheme (file:, javascript:, data:, ...)
    kExternal,  // http, https, mailto: the desktop's browser or mail program
    kHeadword,  // "#word" or a bare "word": look the word up in the window
  };
  Kind kind = Kind::kNothing;
  QUrl url;      // kExternal
  QString word;  // kHeadword, decoded and trimmed
};
// `url` is the link's target as the page resolved it against the entry page:
// "#cat" arrives as "lexara://entry/#cat", "cat" as "lexara://entry/cat".
// A live link of CommandLinks is kExternal: the view hands it to the
// desktop services, which give it to the program's own handler.
EntryLink ClassifyLink(const QUrl& url);

// The links of the program's own pages that the window carries out (the
// offer to import a dictionary): "lexara://command/VERB/ARGUMENT?key=KEY".
// Whoever shows such a page registers a handler and gets a key, made at
// random, that its links carry; entry markup cannot know a live key, so a
// link of an entry to the same place does nothing. The handler of the
// scheme is registered with QDesktopServices when the first key is made.
class CommandLinks : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<void(const QString& verb, const QString& argument)>;
  // The handler runs for the key's links while owner lives.
  static QString Register(QObject* owner, Handler handler);
  static QUrl Make(const QString& key, const QString& verb, const QString& argument = {});
  // The URL is a command link with a live key.
  static bool IsLive(const QUrl& url);
  // Runs the handler of a live link from the event loop, after the caller
  // has returned; false (and nothing runs) for any other URL.
  static bool Run(const QUrl& url);

  // What QDesktopServices calls for the scheme.
  Q_INVOKABLE void Open(const QUrl& url) { Run(url); }

  ~CommandLinks() override;

 private:
  using QObject::QObject;
};

// Blocks every request that MayLoad refuses.
class EntryRequestGuard : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT

 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

// Serves the entry page; fails every other URL of the scheme.
class EntrySchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace lexara
