#pragma once

#include <QString>
#include <QWidget>
#include <functional>

// A web page in a widget. The page calls into the client with
// window.kmvHost.invoke(name, argsText); each accepted call arrives as
// SignalOnJsCallback(name, args) on the UI thread. Only the calls the client knows
// pass (see js_bridge_filter.h); anything else is dropped and logged.
class QCefView : public QWidget {
  Q_OBJECT

 public:
  using Factory = std::function<QCefView*(const QString& url, QWidget* parent)>;

  // The page in the web-engine library, which the first call loads, or what a test
  // factory makes. When the library cannot be loaded the reason is logged and the view
  // shows "CEF控件不支持！" in place of the page.
  static QCefView* Create(const QString& url, QWidget* parent);
  static void SetFactoryForTesting(Factory factory);

  // Names the object the page may address; kept for callers that register their frame.
  virtual void registerInvoker(const QString& name, QObject* object);
  QString url() const { return url_; }

 signals:
  void SignalOnJsCallback(const QString& name, const QString& args);

 protected:
  QCefView(const QString& url, QWidget* parent);
  // Implementations hand every page call here; the filter decides what passes.
  void DeliverJsCall(const QString& name, const QString& args);

 private:
  QString url_;
};
