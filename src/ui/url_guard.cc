/*
 * Limits what the web view of dictionary entries may load and sorts the links found in it. One
 * program-served page lives under its own URL scheme, and EntryProfile ties that scheme, the view
 * settings and a request filter together in one shared profile. The filter puts each request to
 * MayLoad, while ClassifyLink sorts a link into external, headword or neither. Command links carry
 * a key that Register hands out, and Run uses it to find the handler and queue the call. The
 * scheme has to be registered before the web engine starts.
 */
#include "ui/url_guard.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMap>
#include <QMimeDatabase>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace lexara {

namespace {

constexpr char kScheme[] = "lexara";
constexpr char kPageHost[] = "entry";
constexpr char kCommandHost[] = "command";

constexpr char kEntryPage[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body></body></html>";

// Shared by IsLocalImage and LocalImageFilter, so a suffix added here is both offered and
// accepted.
const char* const kImageSuffixes[] = {"png", "jpg", "jpeg", "gif", "webp", "svg", "bmp", "ico"};

}  // namespace

void RegisterEntryScheme() {
  // Each QApplication made in the process runs this again, but a scheme may be registered only
  // once.
  static bool done = false;
  if (done) return;
  done = true;
  QWebEngineUrlScheme scheme(kScheme);
  // Host syntax leaves out port and user info, so the host alone tells page URLs from command
  // URLs.
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // The page loads local pictures (file: is a local scheme); it is served by
  // the program, never by the network.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(scheme);
}

// Every QApplication registers the scheme while it is being made, before any
// web engine object can exist.
Q_COREAPP_STARTUP_FUNCTION(RegisterEntryScheme)

QUrl EntryPageUrl() {
  QUrl url;
  url.setScheme(QString::fromLatin1(kScheme));
  url.setHost(QString::fromLatin1(kPageHost));
  url.setPath(QStringLiteral("/"));
  return url;
}

bool IsEntryPage(const QUrl& url) { return url.adjusted(QUrl::RemoveFragment) == EntryPageUrl(); }

void ApplyEntrySettings(QWebEngineSettings* s) {
  using S = QWebEngineSettings;
  // Qt has several of these on by default, JavaScript among them, so they are switched off by
  // name.
  for (S::WebAttribute off :
       {S::JavascriptEnabled, S::JavascriptCanOpenWindows, S::LocalContentCanAccessRemoteUrls,
        S::PluginsEnabled, S::PdfViewerEnabled, S::DnsPrefetchEnabled, S::HyperlinkAuditingEnabled,
        S::AutoLoadIconsForPage, S::TouchIconsEnabled, S::LocalStorageEnabled, S::ErrorPageEnabled,
        S::NavigateOnDropEnabled, S::AllowRunningInsecureContent, S::FullScreenSupportEnabled,
        S::ScreenCaptureEnabled, S::WebGLEnabled})
    s->setAttribute(off, false);
  s->setAttribute(S::WebRTCPublicInterfacesOnly, true);
}

QWebEngineProfile* EntryProfile() {
  // The profile is a child of the application and goes with it; the QPointer then turns null and
  // the next call builds a new one.
  static QPointer<QWebEngineProfile> profile;
  if (!profile) {
    // No storage name: off the record, nothing kept on disk.
    profile = new QWebEngineProfile(QCoreApplication::instance());
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    profile->setUrlRequestInterceptor(new EntryRequestGuard(profile));
    profile->installUrlSchemeHandler(kScheme, new EntrySchemeHandler(profile));
    ApplyEntrySettings(profile->settings());
  }
  return profile;
}

bool IsLocalImage(const QString& path) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.isAbsolute() || !info.isFile() || !info.isReadable()) return false;
  // The name as written and, behind links, the file's own name.
  const auto named = [](const QString& suffix) {
    for (const char* s : kImageSuffixes)
      if (suffix.compare(QLatin1String(s), Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  // Both names need a listed suffix: a link cat.png pointing to notes.txt fails on the second
  // test.
  if (!named(info.suffix()) || !named(QFileInfo(info.canonicalFilePath()).suffix())) return false;
  // The content decides: a text file named .png is not a picture.
  static const QMimeDatabase db;
  return db.mimeTypeForFile(info, QMimeDatabase::MatchContent)
      .name()
      .startsWith(QLatin1String("image/"));
}

QString LocalImageFilter() {
  QStringList patterns;
  for (const char* s : kImageSuffixes) {
    const QString suffix = QString::fromLatin1(s);
    // Both spellings are given because a file dialog may match patterns case-sensitively.
    patterns << QStringLiteral("*.") + suffix << QStringLiteral("*.") + suffix.toUpper();
  }
  return QStringLiteral("Pictures (%1)").arg(patterns.join(QLatin1Char(' ')));
}

bool MayLoad(const QUrl& url, QWebEngineUrlRequestInfo::ResourceType type) {
  using R = QWebEngineUrlRequestInfo;
  const QString scheme = url.scheme();
  if (scheme == QLatin1String("data")) return true;
  // Being limited to the main frame, the page cannot be loaded inside a frame of its own.
  if (scheme == QLatin1String(kScheme)) return type == R::ResourceTypeMainFrame && IsEntryPage(url);
  if (scheme == QLatin1String("file")) {
    const QString host = url.host();
    // A file URL with another host names a share on that machine, so it is refused before its path
    // is looked at.
    if (!host.isEmpty() && host != QLatin1String("localhost")) return false;
    return type == R::ResourceTypeImage && IsLocalImage(url.toLocalFile());
  }
  return false;
}

EntryLink ClassifyLink(const QUrl& url) {
  EntryLink link;
  const QString scheme = url.scheme();
  if (((scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
       !url.host().isEmpty()) ||
      (scheme == QLatin1String("mailto") && !url.path().isEmpty())) {
    link.kind = EntryLink::Kind::kExternal;
    link.url = url;
    return link;
  }
  // Opening a live command link through QDesktopServices leads back to the dispatcher set up in
  // Register. One that is not live fails the host test below and comes back unclassified.
  if (CommandLinks::IsLive(url)) {
    link.kind = EntryLink::Kind::kExternal;
    link.url = url;
    return link;
  }
  if (scheme != QLatin1String(kScheme) || url.host() != QLatin1String(kPageHost)) return link;
  // "cat" resolves to the path "/cat"; "#cat" leaves the path "/" and gives
  // the fragment.
  QString word = url.path(QUrl::FullyDecoded).mid(1);
  // The path wins: "/cat#dog" gives "cat", and only "/#dog" gives "dog".
  if (word.isEmpty()) word = url.fragment(QUrl::FullyDecoded);
  word = word.trimmed();
  if (word.isEmpty()) return link;
  link.kind = EntryLink::Kind::kHeadword;
  link.word = word;
  return link;
}

// --- command links -------------------------------------------------------------

namespace {

struct CommandHandler {
  QPointer<QObject> owner;
  CommandLinks::Handler run;
};

QMap<QString, CommandHandler>& Handlers() {
  static QMap<QString, CommandHandler> handlers;
  return handlers;
}

// The key of a command link, or empty; the verb and the argument from its
// path.
QString CommandKey(const QUrl& url, QString* verb = nullptr, QString* argument = nullptr) {
  if (url.scheme() != QLatin1String(kScheme) || url.host() != QLatin1String(kCommandHost) ||
      url.hasFragment())
    return {};
  // "/show/cat" splits into "", "show" and "cat". Decoding comes first, so a slash inside the
  // argument, even an encoded one, makes a fourth part and the link is refused.
  const QStringList parts = url.path(QUrl::FullyDecoded).split(u'/');
  // "/VERB" or "/VERB/ARGUMENT".
  if (parts.size() < 2 || parts.size() > 3 || !parts[0].isEmpty() || parts[1].isEmpty()) return {};
  if (verb) *verb = parts[1];
  if (argument) *argument = parts.value(2);
  return QUrlQuery(url).queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
}

}  // namespace

QString CommandLinks::Register(QObject* owner, Handler handler) {
  // Made on first use and owned by the application; its destructor takes the URL handler back.
  static QPointer<CommandLinks> dispatcher;
  if (!dispatcher) {
    dispatcher = new CommandLinks(QCoreApplication::instance());
    QDesktopServices::setUrlHandler(QString::fromLatin1(kScheme), dispatcher, "Open");
  }
  QString key;
  do {
    key = QString::number(QRandomGenerator::system()->generate64(), 36) +
          QString::number(QRandomGenerator::system()->generate64(), 36);
  } while (Handlers().contains(key));
  Handlers().insert(key, {owner, std::move(handler)});
  // With the dispatcher as context, this connection ends when the dispatcher goes. An entry left
  // behind that way is still caught by the owner test in IsLive.
  QObject::connect(owner, &QObject::destroyed, dispatcher, [key] { Handlers().remove(key); });
  return key;
}

CommandLinks::~CommandLinks() { QDesktopServices::unsetUrlHandler(QString::fromLatin1(kScheme)); }

QUrl CommandLinks::Make(const QString& key, const QString& verb, const QString& argument) {
  QUrl url;
  url.setScheme(QString::fromLatin1(kScheme));
  url.setHost(QString::fromLatin1(kCommandHost));
  url.setPath(QStringLiteral("/") + verb + (argument.isEmpty() ? QString() : u'/' + argument));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("key"), key);
  url.setQuery(query);
  return url;
}

bool CommandLinks::IsLive(const QUrl& url) {
  const QString key = CommandKey(url);
  if (key.isEmpty()) return false;
  const auto it = Handlers().constFind(key);
  return it != Handlers().constEnd() && it->owner;
}

bool CommandLinks::Run(const QUrl& url) {
  QString verb, argument;
  const QString key = CommandKey(url, &verb, &argument);
  if (key.isEmpty() || !IsLive(url)) return false;
  const CommandHandler handler = Handlers().value(key);
  // Queued, so the handler runs from the event loop after the link's own handling has returned;
  // true means accepted, not finished. The lambda holds copies, so removing the registration
  // meanwhile does not affect it.
  QMetaObject::invokeMethod(
      handler.owner,
      [owner = handler.owner, run = handler.run, verb, argument] {
        if (owner) run(verb, argument);
      },
      Qt::QueuedConnection);
  return true;
}

void EntryRequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (!MayLoad(info.requestUrl(), info.resourceType())) info.block(true);
}

void EntrySchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  if (job->requestMethod() != "GET" || !IsEntryPage(job->requestUrl())) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The engine reads the buffer after this call returns, so it belongs to the job and is deleted
  // with it.
  auto* page = new QBuffer(job);
  page->setData(QByteArray(kEntryPage));
  page->open(QIODevice::ReadOnly);
  job->reply("text/html", page);
}

}  // namespace lexara
