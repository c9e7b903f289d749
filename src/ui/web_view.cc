#include "ui/web_view.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMimeData>
#include <QPointer>
#include <QVariantMap>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <functional>

#include "render/entry_html.h"
#include "ui/font_map.h"
#include "ui/url_guard.h"

namespace lexara {

namespace {

// Loads the entry page once, when asked to, and refuses every other
// navigation; a clicked link of the main frame goes to `link_clicked`.
// Once loaded it holds the fallback style (and the dark palette's colours)
// in its head and calls `loaded_handler`.
class DisplayPage : public QWebEnginePage {
 public:
  explicit DisplayPage(QObject* parent) : QWebEnginePage(EntryProfile(), parent) {
    // Entry markup is data: the page runs no script, opens nothing, loads
    // nothing from outside (the profile's guard refuses the requests).
    ApplyEntrySettings(settings());
    // A face that the desktop lacks falls back to its sans family.
    ApplyEntryFonts(settings());
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool) {
      // The fallback style first: the scripts run in order.
      runJavaScript(EntryStyleScript(), QWebEngineScript::ApplicationWorld);
      const QString colours = PagePaletteScript(QApplication::palette());
      if (!colours.isEmpty()) runJavaScript(colours, QWebEngineScript::ApplicationWorld);
      if (loaded_handler) loaded_handler();
    });
  }

  // Starts the one load of the entry page.
  void LoadEntryPage() {
    if (load_started) return;
    load_started = true;
    own_load_expected = true;
    load(EntryPageUrl());
  }

  bool load_started = false;
  std::function<void()> loaded_handler;
  std::function<void(const QUrl&)> link_clicked;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) override {
    if (main_frame && own_load_expected && type == NavigationTypeTyped && IsEntryPage(url)) {
      own_load_expected = false;
      return true;
    }
    if (main_frame && type == NavigationTypeLinkClicked && link_clicked) link_clicked(url);
    return false;
  }

 private:
  bool own_load_expected = false;
};

// The display that StartEngine made and no pane has taken yet.
QPointer<CLexaraViewWeb>& StartedView() {
  static QPointer<CLexaraViewWeb> view;
  return view;
}

}  // namespace

QString PagePaletteScript(const QPalette& palette) {
  const QColor window = palette.color(QPalette::Window);
  if (window.lightness() >= palette.color(QPalette::WindowText).lightness()) return {};
  const auto name = [&palette](QPalette::ColorRole role) {
    return palette.color(role).name().toStdU16String();
  };
  const QString css = QString::fromStdU16String(
      EntryPageColoursCss(name(QPalette::Base), name(QPalette::Text), name(QPalette::Link),
                          name(QPalette::LinkVisited)));
  const QString literal = QString::fromUtf8(
      QJsonDocument::fromVariant(QVariantList{css}).toJson(QJsonDocument::Compact));
  // A sheet of its own beside the fallback fonts' one, put in once.
  return QStringLiteral(
             "(function(css){var d=document;"
             "if(d.getElementById('lexara-colours'))return true;"
             "var s=d.createElement('style');s.id='lexara-colours';s.textContent=css;"
             "(d.head||d.documentElement).appendChild(s);return true;})(%1[0])")
      .arg(literal);
}

void CLexaraViewWeb::StartEngine() {
  if (StartedView()) return;
  auto* view = new CLexaraViewWeb;
  StartedView() = view;
  view->InitialUpdate();
}

CLexaraViewWeb* CLexaraViewWeb::TakeStarted() {
  CLexaraViewWeb* view = StartedView();
  StartedView() = nullptr;
  if (!view) {
    view = new CLexaraViewWeb;
    view->InitialUpdate();
  }
  return view;
}

CLexaraViewWeb::CLexaraViewWeb(QWidget* parent) : QWebEngineView(parent) {
  auto* page = new DisplayPage(this);
  setPage(page);
  // The link is followed after the engine's question has been answered.
  page->link_clicked = [this](const QUrl& url) {
    QMetaObject::invokeMethod(
        this, [this, url] { OnLinkClicked(url); }, Qt::QueuedConnection);
  };
  // "#word" changes the fragment of the page without a navigation request.
  connect(page, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) { OnUrlChanged(url); });
  // A link with a target, or one clicked with the middle button, asks for a
  // new window: none opens, the link is followed as if clicked.
  connect(page, &QWebEnginePage::newWindowRequested, this,
          [this](QWebEngineNewWindowRequest& request) {
            if (!request.isUserInitiated()) return;
            const QUrl url = request.requestedUrl();
            QMetaObject::invokeMethod(
                this, [this, url] { OnLinkClicked(url); }, Qt::QueuedConnection);
          });
  setContextMenuPolicy(Qt::NoContextMenu);
  page->loaded_handler = [this] { OnPageLoaded(); };
}

CLexaraViewWeb::~CLexaraViewWeb() = default;

void CLexaraViewWeb::InitialUpdate() { static_cast<DisplayPage*>(page())->LoadEntryPage(); }

void CLexaraViewWeb::OnPageLoaded() {
  ready_ = true;
  if (pending_) {
    pending_ = false;
    Write(pending_html_);
  }
  emit Ready();
}

void CLexaraViewWeb::OnLinkClicked(const QUrl& url) {
  const EntryLink link = ClassifyLink(url);
  switch (link.kind) {
    case EntryLink::Kind::kExternal:
      QDesktopServices::openUrl(link.url);
      return;
    case EntryLink::Kind::kHeadword:
      emit HeadwordLinkClicked(link.word);
      return;
    case EntryLink::Kind::kNothing:
      return;
  }
}

void CLexaraViewWeb::OnUrlChanged(const QUrl& url) {
  // Only a click on "#word" changes the fragment (the page runs no script,
  // and a refresh to "#word" is a navigation, refused). Taking the fragment
  // away again makes a second click on the same link count.
  if (!IsEntryPage(url) || url.fragment().isEmpty()) return;
  page()->runJavaScript(QStringLiteral("history.replaceState(null, '', location.pathname); true;"),
                        QWebEngineScript::ApplicationWorld);
  OnLinkClicked(url);
}

void CLexaraViewWeb::RenderHtml(const QString& html) {
  if (!ready_) {
    pending_ = true;
    pending_html_ = html;  // the newest request wins
    return;
  }
  Write(html);
}

void CLexaraViewWeb::Write(const QString& html) {
  const QString literal = QString::fromUtf8(
      QJsonDocument::fromVariant(QVariantList{html}).toJson(QJsonDocument::Compact));
  // literal is ["..."]: a JSON array holding the string.
  const unsigned serial = ++serial_;
  page()->runJavaScript(QStringLiteral("document.body.innerHTML = %1[0]; true;").arg(literal),
                        QWebEngineScript::ApplicationWorld, [this, serial](const QVariant&) {
                          if (serial == serial_) emit Rendered();
                        });
}

void CLexaraViewWeb::ReadBody(std::function<void(const QString&, const QString&)> done) const {
  page()->runJavaScript(QStringLiteral("[document.body.innerHTML, document.body.innerText]"),
                        QWebEngineScript::ApplicationWorld, [done](const QVariant& v) {
                          const QVariantList l = v.toList();
                          done(l.value(0).toString(), l.value(1).toString());
                        });
}

void CLexaraViewWeb::CopyEntry() {
  // The whole entry, not a partial selection.
  ReadBody([](const QString& html, const QString& text) {
    auto* mime = new QMimeData;
    mime->setHtml(html);
    mime->setText(text);
    QApplication::clipboard()->setMimeData(mime);
  });
}

}  // namespace lexara
