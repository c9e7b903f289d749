#include "ui/web_view.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMimeData>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>

namespace lexara {

CLexaraViewWeb::CLexaraViewWeb(QWidget* parent) : QWebEngineView(parent) {
  // Entry markup is data: the page runs no script, opens nothing, loads
  // nothing from outside.
  QWebEngineSettings* s = page()->settings();
  s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  setContextMenuPolicy(Qt::NoContextMenu);
  connect(this, &QWebEngineView::loadFinished, this, [this](bool) {
    ready_ = true;
    if (pending_) {
      pending_ = false;
      Write(pending_html_);
    }
  });
}

CLexaraViewWeb::~CLexaraViewWeb() = default;

void CLexaraViewWeb::InitialUpdate() {
  ready_ = false;
  setHtml(QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body></body></html>"),
          QUrl(QStringLiteral("about:blank")));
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
  const QString literal =
      QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{html}).toJson(QJsonDocument::Compact));
  // literal is ["..."]: a JSON array holding the string.
  const unsigned serial = ++serial_;
  page()->runJavaScript(QStringLiteral("document.body.innerHTML = %1[0]; true;").arg(literal),
                        QWebEngineScript::ApplicationWorld, [this, serial](const QVariant&) {
                          if (serial == serial_) emit Rendered();
                        });
}

void CLexaraViewWeb::ReadBody(std::function<void(const QString&, const QString&)> done) const {
  page()->runJavaScript(
      QStringLiteral("[document.body.innerHTML, document.body.innerText]"),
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
