// Started by the leak suppression test, built with AddressSanitizer. "start" starts and
// ends an application on the offscreen platform and nothing more; "paint" also shows a
// widget whose first paint, delivered through the platform plugin's event loop, loses
// one block of 77 bytes.
#include <QApplication>
#include <QPaintEvent>
#include <QWidget>

#include <cstring>

namespace {

char* volatile g_lost = nullptr;

class Leaky : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    if (painted) return;
    painted = true;
    g_lost = new char[77];
    g_lost = nullptr;
  }

 public:
  bool painted = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "paint") == 0) {
    Leaky widget;
    widget.show();
    // The paint comes from the event loop; bounded in case it never does.
    for (int i = 0; i < 1000 && !widget.painted; ++i) app.processEvents(QEventLoop::AllEvents, 10);
    if (!widget.painted) return 3;
  }
  return 0;
}
