/*
 * Builds the page widget on the library's side and exports the table through which the program
 * creates it. Each invoke in the page travels over the web channel to PageJsHost, then to Deliver,
 * and from there to the sink with the caller's context. Sink and context are kept as plain
 * pointers, so what they refer to must outlive the widget.
 */
#include "sdk/webview/web_engine_page.h"

#include "sdk/webview/extra_ca_trust.h"

#include <QFile>
#include <QUrl>
#include <QVBoxLayout>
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
  // Both arguments are turned into strings before they are sent or queued: invoke("n", 5) sends
  // "5", and a left-out args arrives as "undefined".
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
    return IsTrustedByExtraCa(error.certificateChain(), error.url().host());
  }
};

}  // namespace

WebEnginePage::WebEnginePage(const QString& url, QWidget* parent, KmvWebPageCallSink sink,
                             void* context)
    : QWidget(parent), sink_(sink), context_(context) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new QWebEngineView(this);
  layout->addWidget(view_);
  // The page belongs to the view and the channel to the page, so deleting this widget deletes them
  // too.
  auto* page = new CefPage(view_);
  view_->setPage(page);
  auto* channel = new QWebChannel(page);
  channel->registerObject(QStringLiteral("kmvHost"), new PageJsHost(this));
  page->setWebChannel(channel);
  QWebEngineScript script;
  script.setName(QStringLiteral("kmvHost"));
  script.setSourceCode(ChannelScript());
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  // Must precede setUrl: a document created earlier would have no window.kmvHost.
  page->scripts().insert(script);
  view_->setUrl(QUrl(url));
}

void PageJsHost::invoke(const QString& name, const QString& args) { page_->Deliver(name, args); }

namespace {

QWidget* CreatePage(const QString& url, QWidget* parent, KmvWebPageCallSink sink, void* context) {
  // Deliver calls the sink without a check, so a null one is turned down here and the caller gets
  // no widget.
  if (!sink) return nullptr;
  return new WebEnginePage(url, parent, sink, context);
}

// Static storage keeps the exported pointer valid for as long as the library stays loaded.
const KmvWebPageLibrary kLibrary = {kKmvWebPageLibraryVersion, &CreatePage};

}  // namespace

// C linkage keeps the name unmangled, so dlsym finds it by the plain text in
// kKmvWebPageLibraryEntry; default visibility exports it even in a build that hides symbols.
extern "C" __attribute__((visibility("default"))) const KmvWebPageLibrary* kmv_web_page_library() {
  return &kLibrary;
}
