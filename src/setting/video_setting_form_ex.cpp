#include "setting/video_setting_form_ex.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "nim/manager/vchat_manager.h"
#include "setting/device_page_settings.h"
#include "setting/setting_style.h"
#include "setting/video_backend.h"
#include "ui/native_view_placement.h"
#include "ui/screen_pixmap.h"
#include "ui/style_paint.h"

namespace {

constexpr int kPreviewWidth = 272;
constexpr int kPreviewHeight = 170;
constexpr char kNoCameraPicture[] = ":/res/images/image_detect/camera_idle.svg";

}  // namespace

VideoSettingFormEx::VideoSettingFormEx(BaseDeviceDetect* detect, int engine_type, QWidget* parent)
    : QWidget(parent), engine_type_(engine_type), backend_(std::make_unique<VideoBackend>(detect)) {
  InitSettingResources();
  setObjectName(QStringLiteral("VideoSettingForm"));
  frame_ = BuildDevicePageFrame(this, 13, kCameraHints);
  QVBoxLayout* left = frame_.left;

  combo_camera_ = new QComboBox(this);
  combo_camera_->setObjectName(QStringLiteral("combo_camera"));
  AddDeviceBlock(left, this, "lb_title_camera", "请选择您的摄像头设备", combo_camera_);
  // The preview sits alone in a holder of its size. Its native window (the engine draws
  // into it) makes every sibling of the label native too, and a sibling made native makes
  // its own parents native, up to the window and, for the check's popup, through it into
  // the lesson window that owns the popup: all of that window's bars and layers would get
  // native windows of their own and keep them. Without siblings nothing else goes native.
  auto* holder = new QWidget(this);
  holder->setObjectName(QStringLiteral("wid_camera"));
  lb_camera_ = new QLabel(holder);
  lb_camera_->setObjectName(QStringLiteral("lb_camera"));
  holder->setFixedSize(kPreviewWidth, kPreviewHeight);
  left->addWidget(holder);
  // The pages are laid out after the preview may have got its window, and the popup and
  // the settings page move: the preview's window follows.
  placement_ = new NativeViewPlacement({lb_camera_}, this);
  left->addStretch();
  left->addWidget(frame_.btn_ok);

  StyleDeviceCombo(combo_camera_);
  StyleDevicePageFrame(frame_);
  lb_camera_->setFixedSize(kPreviewWidth, kPreviewHeight);
  lb_camera_->setAlignment(Qt::AlignCenter);
  ShowNoPicture();

  connect(backend_.get(), &VideoBackend::SignalAllDevices, this,
          &VideoSettingFormEx::SlotShowDevices);
  connect(frame_.btn_reload, &QPushButton::clicked, this,
          &VideoSettingFormEx::SlotOnReloadCameraDevices);
  connect(combo_camera_, QOverload<int>::of(&QComboBox::currentIndexChanged), backend_.get(),
          &VideoBackend::SlotOnComboCameraIndexChanged);
  connect(&paint_timer_, &ClockTimer::SignalTimeout, this,
          &VideoSettingFormEx::SlotOnPaintVideoImage);
  connect(frame_.btn_ok, &QPushButton::clicked, this, &VideoSettingFormEx::SignalCloseWindow);
}

VideoSettingFormEx::~VideoSettingFormEx() { paint_timer_.Stop(); }

void VideoSettingFormEx::StartTest(bool reload) {
  // The Agora engine draws into this window itself; the label must be a native window,
  // and only the label (see its holder).
  lb_camera_->setAttribute(Qt::WA_DontCreateNativeAncestors);
  const WId preview = lb_camera_->winId();
  placement_->Follow();
  backend_->StartCheck(preview, reload);
  if (engine_type_ == 1) paint_timer_.StartMs(kPaintIntervalMs, true);
}

void VideoSettingFormEx::StopTest() {
  paint_timer_.Stop();
  ShowNoPicture();
  frame_stamp_ = 0;
  backend_->StopCheck();
}

void VideoSettingFormEx::SetServiceTel(const std::wstring& text) { frame_.SetServiceTel(text); }

void VideoSettingFormEx::HideOkAndService(bool hide) { frame_.HideOkAndService(hide); }

void VideoSettingFormEx::SlotShowDevices(QStringList names, int index) {
  FillDeviceCombo(combo_camera_, names, index, QStringLiteral("未检测到摄像头设备"));
}

void VideoSettingFormEx::SlotOnReloadCameraDevices() { StartTest(true); }

// The idle preview: a calm dark panel with a camera sign, in place of an empty hole.
void VideoSettingFormEx::ShowNoPicture() {
  const qreal ratio = lb_camera_->devicePixelRatioF();
  QPixmap idle = ui::ScreenPixmap(QSize(kPreviewWidth, kPreviewHeight), ratio);
  idle.fill(QColor(0x3a, 0x3a, 0x3a));
  QPainter painter(&idle);
  const QPixmap sign = ui::ScreenPicture(QString::fromLatin1(kNoCameraPicture), ratio);
  if (!sign.isNull()) {
    const QSize points = sign.size() / ratio;
    painter.drawPixmap((kPreviewWidth - points.width()) / 2,
                       (kPreviewHeight - points.height()) / 2, sign);
  }
  painter.end();
  lb_camera_->setPixmap(idle);
}

void VideoSettingFormEx::SlotOnPaintVideoImage() {
  int width = lb_camera_->width();
  int height = lb_camera_->height();
  if (width < 1 || height < 1) return;
  buffer_.assign(static_cast<size_t>(width) * height * 4, 0);
  // A tick without a newer frame keeps the picture shown.
  if (!nim_comp::VChatManager::GetInstance()->frame_cache().GetScaledFrame(
          std::string(), frame_stamp_, buffer_.data(), buffer_.size(), width, height, false,
          true))
    return;
  const QImage image(buffer_.data(), width, height, width * 4, QImage::Format_ARGB32);
  lb_camera_->setPixmap(QPixmap::fromImage(image));
}
