#include "ui/shadow_box.h"

#include "ui_shadow_form_ui.h"

ShadowBox::ShadowBox(int width, int height, QWidget* parent)
    : QWidget(parent), ui_(new Ui::ShadowFormUI) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                 Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_ShowWithoutActivating);
  width_ = width;
  height_ = height;
  setFixedSize(width_ + 30, height_ + 30);
  ui_->fr_main->setFixedSize(width_ + 30, height_ + 30);
  ui_->fr_main->setObjectName("fr_shadow");
  installEventFilter(this);
  connect(this, &ShadowBox::SignalShow, this, &ShadowBox::SlotShow);
}

ShadowBox::~ShadowBox() { delete ui_; }

void ShadowBox::ShowBox() { show(); }

void ShadowBox::SlotShow() { show(); }

bool ShadowBox::eventFilter(QObject* watched, QEvent* event) {
  return QWidget::eventFilter(watched, event);
}
