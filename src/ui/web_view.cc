#include "ui/web_view.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPointer>
#include <QVariantMap>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWheelEvent>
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

// The helpers of ui/display_helpers.js, then `call`.
QString WithHelpers(const QString& call) {
  static const QString helpers = [] {
    QFile f(QStringLiteral(":/ui/display_helpers.js"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }();
  return helpers + QStringLiteral("\n") + call;
}

QString HtmlEscaped(QString text) {
  return text.replace(u'&', QStringLiteral("&amp;"))
      .replace(u'<', QStringLiteral("&lt;"))
      .replace(u'>', QStringLiteral("&gt;"))
      .replace(u'"', QStringLiteral("&quot;"));
}

// A picture file as a data: URL; empty when it is not one that the page may
// show, or is larger than a saved entry should carry.
QString PictureData(const QString& file_url) {
  constexpr qint64 kMaxPictureBytes = 16 << 20;
  const QString path = QUrl(file_url).toLocalFile();
  if (path.isEmpty() || !IsLocalImage(path) || QFileInfo(path).size() > kMaxPictureBytes) return {};
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.read(kMaxPictureBytes + 1);
  if (bytes.size() > kMaxPictureBytes) return {};
  const QString mime = QMimeDatabase().mimeTypeForFileNameAndData(path, bytes).name();
  if (!mime.startsWith(QLatin1String("image/"))) return {};
  return QStringLiteral("data:") + mime + QStringLiteral(";base64,") +
         QString::fromLatin1(bytes.toBase64());
}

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
  // The entry pane offers a menu of its own (ui/output_pane.h).
  setContextMenuPolicy(Qt::CustomContextMenu);
  page->loaded_handler = [this] { OnPageLoaded(); };
}

CLexaraViewWeb::~CLexaraViewWeb() = default;

void CLexaraViewWeb::InitialUpdate() { static_cast<DisplayPage*>(page())->LoadEntryPage(); }

void CLexaraViewWeb::OnPageLoaded() {
  ready_ = true;
  // A factor set before the load does not outlive it.
  setZoomFactor(zoom_);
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

namespace lexara {

// The engine draws the page in a widget of its own, made (and made anew) as
// a child of the view: the double click and the wheel are taken there.
bool CLexaraViewWeb::event(QEvent* event) {
  if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (child && child->isWidgetType()) child->installEventFilter(this);
  }
  return QWebEngineView::event(event);
}

bool CLexaraViewWeb::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    const auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::LeftButton && !(me->modifiers() & ~Qt::KeypadModifier)) {
      const QPoint pos = static_cast<QWidget*>(watched)->mapTo(this, me->position().toPoint());
      // After the engine has had the click (it selects the word).
      QMetaObject::invokeMethod(
          this,
          [this, pos] {
            WordAt(pos, [this](const QStringList& words) {
              if (!words.isEmpty()) emit WordDoubleClicked(words);
            });
          },
          Qt::QueuedConnection);
    }
  } else if (event->type() == QEvent::Wheel) {
    const auto* we = static_cast<QWheelEvent*>(event);
    if (we->modifiers() & Qt::ControlModifier) {
      // A notch is 120; a fine-grained wheel adds up to one.
      wheel_rest_ += we->angleDelta().y();
      const int steps = wheel_rest_ / 120;
      wheel_rest_ -= steps * 120;
      if (steps != 0) emit ZoomWheel(steps);
      return true;
    }
  }
  return QWebEngineView::eventFilter(watched, event);
}

void CLexaraViewWeb::WordAt(const QPoint& pos, std::function<void(const QStringList&)> done) const {
  const double zoom = zoomFactor() > 0 ? zoomFactor() : 1.0;
  const QString call =
      QStringLiteral("lexaraWordAt(%1, %2)").arg(pos.x() / zoom).arg(pos.y() / zoom);
  page()->runJavaScript(WithHelpers(call), QWebEngineScript::ApplicationWorld,
                        [done](const QVariant& v) {
                          QStringList words;
                          for (const QVariant& w : v.toList())
                            if (!w.toString().isEmpty()) words << w.toString();
                          done(words);
                        });
}

void CLexaraViewWeb::ReadStandalone(const QString& title,
                                    std::function<void(const QString&)> done) const {
  page()->runJavaScript(
      WithHelpers(QStringLiteral("lexaraStandalone()")), QWebEngineScript::ApplicationWorld,
      [title, done](const QVariant& v) {
        const QVariantMap parts = v.toMap();
        QString body = parts.value(QStringLiteral("body")).toString();
        const QVariantList images = parts.value(QStringLiteral("images")).toList();
        for (int i = 0; i < images.size(); ++i) {
          const QString mark = QStringLiteral(" src=\"lexara-image:%1\"").arg(i);
          const QString data = PictureData(images[i].toString());
          body.replace(mark, data.isEmpty() ? QString() : QStringLiteral(" src=\"%1\"").arg(data));
        }
        done(QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                            "<title>%1</title>\n</head>\n<body style=\"%2\">\n%3\n</body>\n"
                            "</html>\n")
                 .arg(HtmlEscaped(title),
                      HtmlEscaped(parts.value(QStringLiteral("style")).toString()), body));
      });
}

void CLexaraViewWeb::SetZoom(double factor) {
  zoom_ = factor;
  setZoomFactor(factor);
}

}  // namespace lexara
