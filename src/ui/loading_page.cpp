/*
 * Shows the waiting and network-down pages. A LoadingPageAdapter asks for the main window's
 * loading page through one handler shared by the whole program, which ShowMainLoading calls; the
 * adapter's timer takes the page down if no stop arrives. LoadingPage itself only shows or hides
 * and runs its spinner, whose timer requests repaints while each paint advances the angle.
 */
#include "ui/loading_page.h"

#include <QPainter>

#include "ui/style_paint.h"
#include "ui_loading_page.h"
#include "ui_net_outage_form.h"

namespace {

constexpr int kSpinnerSize = 33;
const char kSpinnerImage[] = ":/res/images/image_common/loading.svg";

// A function-local static is built on first use, so the handler can be set or called even during
// static initialisation.
std::function<void(bool)>& MainLoadingHandler() {
  static std::function<void(bool)> handler;
  return handler;
}

}  // namespace

void ShowMainLoading(bool show) {
  if (MainLoadingHandler()) MainLoadingHandler()(show);
}

RotatingFlower::RotatingFlower(QWidget* parent) : QLabel(parent) {
  timer_ = new ClockTimer(this);
  connect(timer_, &ClockTimer::SignalTimeout, this, QOverload<>::of(&QWidget::update));
  image_.load(kSpinnerImage);
}

void RotatingFlower::Start() { timer_->StartMs(interval_, true); }

void RotatingFlower::Stop() { timer_->Stop(); }

bool RotatingFlower::IsRunning() const { return timer_->IsActive(); }

void RotatingFlower::paintEvent(QPaintEvent*) {
  // The angle goes 15, 30 and so on to 345, then 360 becomes 0: 24 paints make a turn, about 2.4 s
  // when only the timer repaints.
  angle_ += kStepDegrees;
  if (angle_ >= 360) angle_ = 0;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const double centre = kSpinnerSize / 2.0;
  // Rotation is about the origin, so the centre (16.5, 16.5) is moved there and back.
  painter.translate(centre, centre);
  painter.rotate(angle_);
  painter.translate(-centre, -centre);
  painter.drawPixmap(0, 0, image_);
}

LoadingPage::LoadingPage(QWidget* parent) : QWidget(parent), ui_(new Ui::LoadingPage) {
  ui_->setupUi(this);
  hide();
  ui_->widget->setObjectName("wid_9");
  // The dark rounded box is drawn by the style sheet.
  ui_->widget->setAttribute(Qt::WA_StyledBackground);
  ui_->lb_text->setObjectName("lb_text_3");
  ui_->lb_text->setText(QStringLiteral("加载中"));
  spinner_ = new RotatingFlower(this);
  ui_->layout_loading->addWidget(spinner_);
  spinner_->setFixedSize(kSpinnerSize, kSpinnerSize);
}

LoadingPage::~LoadingPage() {
  spinner_->Stop();
  delete ui_;
}

void LoadingPage::ShowLoading(bool show, int width, int height) {
  if (width != 0 && height != 0) setFixedSize(width, height);
  if (show) {
    spinner_->Start();
  } else {
    spinner_->Stop();
  }
  setVisible(show);
}

void LoadingPage::paintEvent(QPaintEvent* event) {
  PaintStyleSheetBackground(this);
  QWidget::paintEvent(event);
}

void LoadingPageAdapter::SetMainLoadingHandler(std::function<void(bool)> handler) {
  MainLoadingHandler() = std::move(handler);
}

LoadingPageAdapter::LoadingPageAdapter() {
  connect(&timeout_timer_, &ClockTimer::SignalTimeout, this, [this] {
    if (loading_) StopLoading();
  });
}

// An adapter destroyed while waiting must not leave the page up.
LoadingPageAdapter::~LoadingPageAdapter() { StopLoading(); }

void LoadingPageAdapter::StartLoading() {
  // A second start does not extend the timeout: the 10 s count from the first.
  if (loading_) return;
  loading_ = true;
  ShowMainLoading(true);
  timeout_timer_.StartMs(kTimeoutMs, false);
}

void LoadingPageAdapter::StopLoading() {
  if (!loading_) return;
  // Cleared before the handler runs, so a stop made from inside it returns at once.
  loading_ = false;
  ShowMainLoading(false);
  timeout_timer_.Stop();
}

NetOutageFormEx::NetOutageFormEx(QWidget* parent, const std::wstring& text)
    : QWidget(parent), ui_(new Ui::NetOutageForm) {
  ui_->setupUi(this);
  ui_->lb_text->setText(QString::fromStdWString(text));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setObjectName("wid_3");
  setFixedSize(830, 610);
  ui_->lb_pic->setFixedSize(188, 134);
  ui_->lb_pic->setObjectName("lb_net_outage_image");
  ui_->lb_text->setObjectName("lb_text_63");
}

NetOutageFormEx::~NetOutageFormEx() { delete ui_; }

void NetOutageFormEx::paintEvent(QPaintEvent*) { PaintStyleSheetBackground(this); }
