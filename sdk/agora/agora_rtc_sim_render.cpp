#include "sdk/agora/agora_rtc_sim_render.h"

#include "sdk/agora/agora_rtc_sim_control.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <libyuv/convert_argb.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace agora_rtc_sim {
namespace {

constexpr int kTickMs = 40;
// The picture is made at most this large and scaled to the window.
constexpr int kMaxSide = 640;

// Per drawn window: the distinct frames painted and the last one.
struct Painted {
  int frames = 0;
  unsigned last = 0;
};
std::mutex g_count_mutex;
std::map<uintptr_t, Painted>& Counts() {
  static std::map<uintptr_t, Painted> counts;
  return counts;
}

// An I420 test picture of w x h (both even) for frame n, turned to ARGB by libyuv as a
// real renderer turns the decoded frames: a diagonal luma ramp that moves with n, grey
// chroma for the local camera and a tint of its own for each remote user.
QImage TestPicture(int w, int h, unsigned n, uint32_t uid) {
  const int cw = w / 2, ch = h / 2;
  std::vector<uint8_t> y(size_t(w) * h), u(size_t(cw) * ch), v(size_t(cw) * ch);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col)
      y[size_t(row) * w + col] = static_cast<uint8_t>((col + row + n * 4) & 0xff);
  const uint8_t tint_u = uid ? static_cast<uint8_t>(96 + (uid * 37) % 64) : 128;
  const uint8_t tint_v = uid ? static_cast<uint8_t>(160 - (uid * 53) % 64) : 128;
  std::fill(u.begin(), u.end(), tint_u);
  std::fill(v.begin(), v.end(), tint_v);
  QImage image(w, h, QImage::Format_ARGB32);
  libyuv::I420ToARGB(y.data(), w, u.data(), cw, v.data(), cw, image.bits(),
                     image.bytesPerLine(), w, h);
  return image;
}

class Renderer : public QObject {
 public:
  Renderer() {
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  }

  void Wake(CanvasSource source) {
    source_ = source;
    Tick();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    for (auto& entry : drawn_) {
      if (entry.second.widget != widget) continue;
      Paint(widget, entry.first, entry.second.uid);
      return true;  // the engine's picture covers the window
    }
    return false;
  }

 private:
  struct Drawn {
    QPointer<QWidget> widget;
    uint32_t uid;
  };

  void Paint(QWidget* widget, uintptr_t view, uint32_t uid) {
    const QSize size = widget->size();
    if (size.width() < 2 || size.height() < 2) return;
    const double scale = std::min(1.0, double(kMaxSide) / std::max(size.width(), size.height()));
    const int w = std::max(2, int(size.width() * scale)) & ~1;
    const int h = std::max(2, int(size.height() * scale)) & ~1;
    QPainter painter(widget);
    painter.drawImage(widget->rect(), TestPicture(w, h, frame_, uid));
    std::lock_guard<std::mutex> lock(g_count_mutex);
    Painted& painted = Counts()[view];
    // A repaint of the same frame (an expose, a grab) is no new frame.
    if (painted.frames == 0 || painted.last != frame_) ++painted.frames;
    painted.last = frame_;
  }

  void Tick() {
    ++frame_;
    std::vector<DrawnCanvas> wanted = source_ ? source_() : std::vector<DrawnCanvas>();
    // Windows no longer drawn show their own content again.
    for (auto it = drawn_.begin(); it != drawn_.end();) {
      const auto keep = std::find_if(wanted.begin(), wanted.end(), [&](const DrawnCanvas& c) {
        return c.view == it->first && c.uid == it->second.uid;
      });
      if (keep != wanted.end() && it->second.widget) {
        ++it;
        continue;
      }
      if (QWidget* widget = it->second.widget) {
        widget->removeEventFilter(this);
        widget->update();
      }
      {
        std::lock_guard<std::mutex> lock(g_count_mutex);
        Counts().erase(it->first);
      }
      it = drawn_.erase(it);
    }
    for (const DrawnCanvas& canvas : wanted) {
      if (drawn_.count(canvas.view)) continue;
      QWidget* widget = QWidget::find(static_cast<WId>(canvas.view));
      if (!widget) continue;  // a window of no widget here: nothing to draw into
      widget->installEventFilter(this);
      drawn_[canvas.view] = {widget, canvas.uid};
    }
    for (auto& entry : drawn_)
      if (entry.second.widget) entry.second.widget->update();
    if (drawn_.empty() && wanted.empty())
      timer_.stop();
    else if (!timer_.isActive())
      timer_.start();
  }

  QTimer timer_;
  CanvasSource source_ = nullptr;
  std::map<uintptr_t, Drawn> drawn_;
  unsigned frame_ = 0;
};

}  // namespace

void WakeRenderer(CanvasSource source) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app || QThread::currentThread() != app->thread()) return;
  // Lives as long as the application; its parent deletes it.
  static QPointer<Renderer> renderer;
  if (!renderer) {
    renderer = new Renderer;
    renderer->setParent(app);
  }
  renderer->Wake(source);
}

int RenderedFrames(uintptr_t view) {
  std::lock_guard<std::mutex> lock(g_count_mutex);
  const auto it = Counts().find(view);
  return it == Counts().end() ? 0 : it->second.frames;
}

}  // namespace agora_rtc_sim
