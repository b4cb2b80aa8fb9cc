/*
 * Builds the widget that hosts a page and passes the page's calls on as a signal. Create asks a
 * test factory first and otherwise opens the web-engine library. The page widget reports its calls
 * to a static function, which finds the view through the context pointer and has the call filtered
 * before anything is emitted.
 */
#include "sdk/webview/q_cef_view.h"

#include <QDebug>
#include <QLabel>
#include <QVBoxLayout>

#include "sdk/webview/js_bridge_filter.h"
#include "sdk/webview/web_engine_library.h"

namespace {

// A function-local static is built on first use, so setting a factory does not depend on the order
// of static initialisation.
QCefView::Factory& TestFactory() {
  static QCefView::Factory factory;
  return factory;
}

// The page of the web-engine library in the view; without the library, the text the
// program shows wherever the browser is not available.
class LibraryCefView : public QCefView {
 public:
  LibraryCefView(const QString& url, QWidget* parent, const KmvWebPageLibrary* library)
      : QCefView(url, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The context is this same LibraryCefView pointer, as the cast in Deliver requires.
    if (library) page_ = library->createPage(url, this, &LibraryCefView::Deliver, this);
    // Null covers both a missing library and a createPage that returned nothing.
    if (page_) {
      layout->addWidget(page_);
    } else {
      auto* notice = new QLabel(QStringLiteral("CEF控件不支持！"), this);
      notice->setObjectName(QStringLiteral("lb_cef_unavailable"));
      notice->setAlignment(Qt::AlignCenter);
      layout->addWidget(notice);
    }
  }
  // The page goes first, so that none of its calls reaches a view being destroyed.
  ~LibraryCefView() override { delete page_; }

 private:
  static void Deliver(void* context, const QString& name, const QString& args) {
    static_cast<LibraryCefView*>(context)->DeliverJsCall(name, args);
  }

  QWidget* page_ = nullptr;
};

}  // namespace

QCefView::QCefView(const QString& url, QWidget* parent) : QWidget(parent), url_(url) {}

QCefView* QCefView::Create(const QString& url, QWidget* parent) {
  if (TestFactory()) return TestFactory()(url, parent);
  QString error;
  const KmvWebPageLibrary* library = WebEngineLibrary::Open(&error);
  if (!library) qWarning().noquote() << "web view: no page for" << url.left(200) << "-" << error;
  return new LibraryCefView(url, parent, library);
}

void QCefView::SetFactoryForTesting(Factory factory) { TestFactory() = std::move(factory); }

void QCefView::registerInvoker(const QString& name, QObject* object) {
  // The name is only stored as a property on the object; page calls still arrive through the
  // signal.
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
