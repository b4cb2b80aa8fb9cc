// Stand-ins for the web-engine library, built as shared libraries of their own: one that
// works without Qt WebEngine (its page's invoke slot plays a page call), one of another
// version, and one without the entry.
#include <QVariant>
#include <QWidget>

#include "sdk/webview/web_page_library.h"

namespace {

class FakePage : public QWidget {
  Q_OBJECT

 public:
  FakePage(const QString& url, QWidget* parent, KmvWebPageCallSink sink, void* context)
      : QWidget(parent), sink_(sink), context_(context) {
    setObjectName(QStringLiteral("fake_page"));
    setProperty("url", url);
  }

 public slots:
  void invoke(const QString& name, const QString& args) { sink_(context_, name, args); }

 private:
  KmvWebPageCallSink sink_;
  void* context_;
};

QWidget* CreatePage(const QString& url, QWidget* parent, KmvWebPageCallSink sink, void* context) {
  return new FakePage(url, parent, sink, context);
}

}  // namespace

#ifndef FAKE_WITHOUT_ENTRY
extern "C" __attribute__((visibility("default"))) const KmvWebPageLibrary* kmv_web_page_library() {
  static const KmvWebPageLibrary library = {FAKE_VERSION, &CreatePage};
  return &library;
}
#endif

#include "fake_web_page_library.moc"
