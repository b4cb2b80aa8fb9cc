#include "lesson/forms/custom_camera_form_ex.h"

#include <QBitmap>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include "agora/camera_in_check.h"
#include "nim/manager/vchat_manager.h"
#include "lesson/forms/lesson_side_forms_resources.h"
#include "ui/native_view_placement.h"
#include "ui/screen_pixmap.h"
#include "ui/style_paint.h"

namespace {

const char kViewStyle[] = "QLabel{background-color:#f3f3f3;border-radius:4px;}";
const char kFramePicture[] = ":/image_online_class/bk_vedio.svg";

}  // namespace

CustomCameraFormEx::CustomCameraFormEx(int width, int height, int small_width,
                                       int small_height, QWidget* parent)
    : QWidget(parent), width_(width), height_(height) {
  InitLessonSideFormsResources();
  setWindowFlags(Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Form"));
  resize(285, 194);
  lb_headback_ = new QLabel(this);
  lb_headback_->setObjectName(QStringLiteral("lb_headback"));
  lb_headfront_ = new QLabel(this);
  lb_headfront_->setObjectName(QStringLiteral("lb_headfront"));
  lb_background_ = new QLabel(this);
  lb_background_->setObjectName(QStringLiteral("lb_background"));

  large_place_ = QRect(4, 4, width - 8, height - 8);
  lb_headback_->setGeometry(large_place_);
  if (small_width <= 0 || small_height <= 0) {
    lb_headfront_->hide();
  } else {
    small_place_ = QRect(width - small_width - 5, height - small_height - 5, small_width,
                         small_height);
    lb_headfront_->setGeometry(small_place_);
  }
  lb_background_->setGeometry(0, 0, width, height);
  for (QLabel* view : {lb_headback_, lb_headfront_}) {
    view->setStyleSheet(QString::fromLatin1(kViewStyle));
    view->setAlignment(Qt::AlignCenter);
  }
  // An engine that draws by itself needs a view's own native window, but only the view's:
  // native ancestors would make every sibling up to the window native too, and the window
  // system then stacks those empty windows over the controls beside them, which no longer
  // get a click. A native view makes its siblings here native (the frame picture too), so
  // none of them may reach for the ancestors either.
  for (QLabel* label : {lb_headback_, lb_headfront_, lb_background_})
    label->setAttribute(Qt::WA_DontCreateNativeAncestors);
  // The frame picture covers the views only where it is opaque.
  const QPixmap frame(QString::fromLatin1(kFramePicture));
  if (!frame.isNull()) {
    SetBackgroundPicture(lb_background_, kFramePicture);
    lb_background_->setMask(frame.mask());
  } else {
    lb_background_->hide();
  }
  lb_background_->raise();

  placement_ = new NativeViewPlacement({lb_headback_, lb_headfront_, lb_background_}, this);

  own_timer_ = new QTimer(this);
  connect(own_timer_, &QTimer::timeout, this, &CustomCameraFormEx::OnPaintVideoImage);
  peer_timer_ = new QTimer(this);
  connect(peer_timer_, &QTimer::timeout, this, &CustomCameraFormEx::OnPaintOtherVideoImage);
  // A check outside the lesson (the main window's settings page) may take the picture of
  // a view too: the view says so as for the lesson's own check.
  connect(CameraInCheck::Instance(), &CameraInCheck::SignalChanged, this,
          [this](WId window, bool in_check) {
            for (QLabel* view : {lb_headback_, lb_headfront_})
              if (view && view->internalWinId() == window) ShowCameraInCheck(view, in_check);
          });
}

CustomCameraFormEx::~CustomCameraFormEx() {
  // The timers go before the views they paint.
  own_timer_->stop();
  peer_timer_->stop();
  delete own_timer_;
  delete peer_timer_;
}

WId CustomCameraFormEx::GetVideoWinId() { return NativeView(lb_headback_); }

WId CustomCameraFormEx::GetOtherVideoWinId() { return NativeView(lb_headfront_); }

WId CustomCameraFormEx::NativeView(QLabel* view) {
  const WId id = view->winId();
  // The frame picture is made native along with a view, so it is placed too.
  placement_->Follow();
  return id;
}

void CustomCameraFormEx::StartOtherVideoRender(std::string account) {
  peer_account_ = std::move(account);
  peer_timer_->start(kPaintIntervalMs);
}

void CustomCameraFormEx::StartVideoRender(bool on) {
  if (on) {
    own_state_ = ViewState();
    own_timer_->start(kPaintIntervalMs);
  } else {
    lb_headfront_->clear();
  }
}

void CustomCameraFormEx::ShowCameraInCheck(QLabel* view, bool in_check) {
  if (view != lb_headback_ && view != lb_headfront_) return;
  if (!in_check) {
    view->clear();
    return;
  }
  // A dark panel that names where the picture went; the text shrinks to the view's width
  // and stays out of a view too small for it.
  const QSize size = view->size();
  if (size.width() < 1 || size.height() < 1) return;
  QPixmap notice = ui::ScreenPixmap(size, view->devicePixelRatioF());
  notice.fill(QColor(0x3a, 0x3a, 0x3a));
  QPainter painter(&notice);
  const QString text = QStringLiteral("设备检测中");
  QFont font = painter.font();
  for (int pixels = 12; pixels >= 8; --pixels) {
    font.setPixelSize(pixels);
    if (QFontMetrics(font).horizontalAdvance(text) <= size.width() - 6) {
      painter.setFont(font);
      painter.setPen(QColor(0xd8, 0xd8, 0xd8));
      painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
      break;
    }
  }
  painter.end();
  view->setPixmap(notice);
}

bool CustomCameraFormEx::IsPeerPainting() const { return peer_timer_->isActive(); }

bool CustomCameraFormEx::IsOwnPainting() const { return own_timer_->isActive(); }

void CustomCameraFormEx::ExchangeVideo(bool exchanged) {
  exchanged_ = !exchanged_;
  if (exchanged) {
    lb_headback_->setGeometry(small_place_);
    lb_headfront_->setGeometry(large_place_);
    lb_headback_->raise();
  } else {
    lb_headback_->setGeometry(large_place_);
    lb_headfront_->setGeometry(small_place_);
    lb_headfront_->raise();
  }
  lb_background_->raise();
}

void CustomCameraFormEx::SetLocalVideoHidden(bool hidden) { lb_headfront_->setVisible(!hidden); }

void CustomCameraFormEx::OnPaintVideoImage() { PaintFrom(std::string(), lb_headfront_, &own_state_); }

void CustomCameraFormEx::OnPaintOtherVideoImage() {
  PaintFrom(peer_account_, lb_headback_, &peer_state_);
}

void CustomCameraFormEx::PaintFrom(const std::string& account, QLabel* view, ViewState* state) {
  int w = view->width();
  int h = view->height();
  // A view without area has nothing to show, and the cache must not be asked for a size
  // under 1 (which would mean the frame's own size).
  if (w < 1 || h < 1) return;
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  buffer_.assign(bytes, 0);
  const int64_t now = nim_comp::MediaClockMs();
  auto& cache = nim_comp::VChatManager::GetInstance()->frame_cache();
  if (!cache.GetScaledFrame(account, state->frame_stamp, buffer_.data(), buffer_.size(), w, h,
                            false, true)) {
    // Keep the last picture through a short gap; a stream that stopped leaves the view
    // to its plain background instead of a frozen picture.
    if (state->painted_at != 0 && now - state->painted_at >= nim_comp::VideoFrameCache::kStaleMs) {
      view->clear();
      state->painted_at = 0;
    }
    return;
  }
  const QImage image(buffer_.data(), w, h, w * 4, QImage::Format_ARGB32);
  view->setPixmap(QPixmap::fromImage(image));  // fromImage copies the bytes
  state->painted_at = now;
}
