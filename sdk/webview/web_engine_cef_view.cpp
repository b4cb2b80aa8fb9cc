/*
 * Shows a page in a Qt WebEngine view and carries its script calls to the client. The injected
 * invoke reaches CefJsHost over the web channel, which hands the call to DeliverJsCall for
 * filtering. Channel, host object and script are in place before the address is set, because the
 * script runs as the document is created.
 */
#include "sdk/webview/web_engine_cef_view.h"

#include "sdk/webview/extra_ca_trust.h"

#include <QFile>
#include <QResizeEvent>
#include <QUrl>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace {

QString ChannelScript() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QString script;
  if (file.open(QIODevice::ReadOnly)) script = QString::fromUtf8(file.readAll());
  // The library text read above must come first, as this part uses the QWebChannel it defines.
  // Calls queued before the channel is up are sent in the order they were made.
  script += QStringLiteral(R"JS(
(function () {
  var queue = [];
  var host = null;
  window.kmvHost = {
    invoke: function (name, args) {
      if (host) host.invoke(String(name), String(args)); else queue.push([String(name), String(args)]);
    }
  };
  new QWebChannel(qt.webChannelTransport, function (channel) {
    host = channel.objects.kmvHost;
    queue.forEach(function (c) { host.invoke(c[0], c[1]); });
    queue = [];
  });
})();
)JS");
  return script;
}

// Certificate errors stand, except for a local deployment's own CA (extra_ca_trust.h).
class CefPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool certificateError(const QWebEngineCertificateError& error) override {
    // True lets the load go on despite the error; false rejects the certificate.
    return IsTrustedByExtraCa(error.certificateChain(), error.url().host());
  }
};

}  // namespace

WebEngineCefView::WebEngineCefView(const QString& url, QWidget* parent) : QCefView(url, parent) {
  view_ = new QWebEngineView(this);
  auto* page = new CefPage(view_);
  view_->setPage(page);
  auto* channel = new QWebChannel(page);
  channel->registerObject(QStringLiteral("kmvHost"), new CefJsHost(this));
  page->setWebChannel(channel);
  QWebEngineScript script;
  script.setName(QStringLiteral("kmvHost"));
  script.setSourceCode(ChannelScript());
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  // The main world is the one the page's own scripts run in, so they can see window.kmvHost.
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  page->scripts().insert(script);
  view_->setUrl(QUrl(url));
}

void WebEngineCefView::resizeEvent(QResizeEvent* event) {
  // No layout manages the view, so it is sized by hand.
  view_->resize(event->size());
  QCefView::resizeEvent(event);
}

void CefJsHost::invoke(const QString& name, const QString& args) { view_->DeliverJsCall(name, args); }
