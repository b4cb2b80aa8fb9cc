#include "ui/s_toast.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMoveEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

#include <atomic>
#include <mutex>

#include "ui/msg_box.h"
#include "ui/style_paint.h"
#include "base/widget_geometry.h"

SToast::SToast(QWidget* parent) : QWidget(parent) {
  animation_ = new QPropertyAnimation(this, "windowOpacity", this);
  setWindowOpacity(0);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::CustomizeWindowHint);
  setFixedSize(500, 90);
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 500, 90);
  move((area.width() - 500) / 2, (area.height() - 90) / 2);

  label_ = new QLabel(this);
  label_->setStyleSheet("background: #b7000000;color: white;border-radius: 20px;");
  QFont font("Microsoft YaHei");
  font.setPointSize(12);
  label_->setFont(font);
  label_->setAlignment(Qt::AlignCenter);
  label_->adjustSize();
  label_->setWordWrap(true);
  label_->setMargin(16);

  inner_layout_ = new QVBoxLayout;
  inner_layout_->addWidget(label_, 0, Qt::AlignCenter);
  outer_layout_ = new QHBoxLayout;
  outer_layout_->addLayout(inner_layout_);
  outer_layout_->setAlignment(inner_layout_, Qt::AlignCenter);
  setLayout(outer_layout_);

  connect(&stay_timer_, &QTimer::timeout, this, &SToast::timeOver);
}

SToast* SToast::Instance() {
  static std::atomic<SToast*> instance{nullptr};
  static std::mutex mutex;
  SToast* toast = instance.load(std::memory_order_acquire);
  if (toast) return toast;
  std::lock_guard<std::mutex> lock(mutex);
  toast = instance.load(std::memory_order_acquire);
  if (!toast) {
    toast = new SToast(nullptr);
    instance.store(toast, std::memory_order_release);
  }
  return toast;
}

QString SToast::message() const { return label_->text(); }

bool SToast::IsFading() const { return animation_->state() == QAbstractAnimation::Running; }

void SToast::setMessageVDuration(const QString& message) {
  setMessageVDuration(message, kDefaultStayMs, nullptr);
}

void SToast::setMessageVDuration(const QString& message, int stay_ms) {
  setMessageVDuration(message, stay_ms, nullptr);
}

void SToast::setMessageVDuration(const QString& message, int stay_ms, const QWidget* anchor) {
  show();
  label_->setText(message);
  stay_time_ = stay_ms;
  // A message that arrives during the fade-out fades back in from where the
  // fade-out was, and stays its full time instead of vanishing with the old one.
  const double start = fading_out_ ? windowOpacity() : 0.0;
  if (fading_out_) {
    disconnect(animation_, &QPropertyAnimation::finished, this,
               &SToast::fadeInAnimationFinished);
    fading_out_ = false;
  }
  animation_->stop();
  animation_->setDuration(fade_ms_);
  animation_->setStartValue(start);
  animation_->setEndValue(kShownOpacity);
  animation_->start();
  stay_timer_.start(stay_time_);

  if (anchor_) anchor_->removeEventFilter(this);
  anchor_ = const_cast<QWidget*>(anchor);
  if (anchor_) {
    CenterWidgetOn(this, anchor_);
    anchor_->installEventFilter(this);
  }
}

void SToast::timeOver() {
  stay_timer_.stop();
  fading_out_ = true;
  connect(animation_, &QPropertyAnimation::finished, this, &SToast::fadeInAnimationFinished,
          Qt::UniqueConnection);
  animation_->stop();
  animation_->setDuration(fade_ms_);
  animation_->setStartValue(kShownOpacity);
  animation_->setEndValue(0.0);
  animation_->start();
}

void SToast::fadeInAnimationFinished() {
  if (anchor_) anchor_->removeEventFilter(this);
  anchor_ = nullptr;
  disconnect(animation_, &QPropertyAnimation::finished, this, &SToast::fadeInAnimationFinished);
  fading_out_ = false;
  close();
}

bool SToast::eventFilter(QObject* watched, QEvent* event) {
  if (watched == anchor_ && event->type() == QEvent::Move && isVisible()) {
    auto* move_event = static_cast<QMoveEvent*>(event);
    move(pos() + move_event->pos() - move_event->oldPos());
  }
  return QWidget::eventFilter(watched, event);
}

void SToast::paintEvent(QPaintEvent*) { PaintStyleSheetBackground(this); }

void ShowToast(const std::wstring& text, int seconds) {
  SToast::Instance()->setMessageVDuration(QString::fromStdWString(text), seconds * 1000,
                                          GetFocusTopWindow());
}
