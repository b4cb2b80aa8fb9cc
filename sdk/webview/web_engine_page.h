#pragma once

#include <QWidget>

#include "sdk/webview/web_page_library.h"

class QWebEngineView;

// A page over Qt WebEngine, made by the web-engine library for the program's QCefView.
// The page reaches the client through a web channel object published as "kmvHost"; a
// script injected before the page's own makes window.kmvHost.invoke(name, args) usable
// at once (calls made before the channel is up are queued). Each call goes to the sink
// unfiltered: the program filters it (js_bridge_filter.h).
class WebEnginePage : public QWidget {
  Q_OBJECT

 public:
  WebEnginePage(const QString& url, QWidget* parent, KmvWebPageCallSink sink, void* context);

  void Deliver(const QString& name, const QString& args) { sink_(context_, name, args); }

 private:
  QWebEngineView* view_ = nullptr;
  KmvWebPageCallSink sink_;
  void* context_;
};

// The object the page sees as "kmvHost".
class PageJsHost : public QObject {
  Q_OBJECT

 public:
  explicit PageJsHost(WebEnginePage* page) : QObject(page), page_(page) {}

 public slots:
  void invoke(const QString& name, const QString& args);

 private:
  WebEnginePage* page_;
};
