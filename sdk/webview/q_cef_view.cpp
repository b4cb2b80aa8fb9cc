#include "sdk/webview/q_cef_view.h"

#include <QDebug>

#include "sdk/webview/js_bridge_filter.h"
#include "sdk/webview/web_engine_cef_view.h"

namespace {
QCefView::Factory& TestFactory() {
  static QCefView::Factory factory;
  return factory;
}
}  // namespace

QCefView::QCefView(const QString& url, QWidget* parent) : QWidget(parent), url_(url) {}

QCefView* QCefView::Create(const QString& url, QWidget* parent) {
  if (TestFactory()) return TestFactory()(url, parent);
  return new WebEngineCefView(url, parent);
}

void QCefView::SetFactoryForTesting(Factory factory) { TestFactory() = std::move(factory); }

void QCefView::registerInvoker(const QString& name, QObject* object) {
  if (object) object->setProperty("kmvInvokerName", name);
}

void QCefView::DeliverJsCall(const QString& name, const QString& args) {
  QString passed;
  QString reason;
  if (!FilterJsCall(name, args, &passed, &reason)) {
    qWarning().noquote() << "web view: page call dropped:" << reason;
    return;
  }
  if (!reason.isEmpty()) qWarning().noquote() << "web view: page call trimmed:" << reason;
  emit SignalOnJsCallback(name, passed);
}
