#pragma once

#include "sdk/webview/q_cef_view.h"

class QWebEngineView;

// QCefView over Qt WebEngine. The page reaches the client through a web channel object
// published as "kmvHost"; a script injected before the page's own makes
// window.kmvHost.invoke(name, args) usable at once (calls made before the channel is
// up are queued).
class WebEngineCefView : public QCefView {
  Q_OBJECT

 public:
  WebEngineCefView(const QString& url, QWidget* parent);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class CefJsHost;
  QWebEngineView* view_ = nullptr;
};

// The object the page sees as "kmvHost".
class CefJsHost : public QObject {
  Q_OBJECT

 public:
  explicit CefJsHost(WebEngineCefView* view) : QObject(view), view_(view) {}

 public slots:
  void invoke(const QString& name, const QString& args);

 private:
  WebEngineCefView* view_;
};
