#include "lesson/forms/class_online_topbar_form_ex.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "lesson/forms/class_online_tabbar_form_ex.h"
#include "ui/style_paint.h"

namespace {

QLabel* Spacer(QWidget* parent, int width) {
  auto* label = new QLabel(parent);
  label->setFixedWidth(width);
  return label;
}

}  // namespace

ClassOnlineTopbarFormEx::ClassOnlineTopbarFormEx(int kind, QWidget* parent)
    : QWidget(parent), kind_(kind) {
  setWindowFlags(Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Form"));
  resize(1024, 60);
  SetBackgroundPicture(this, ":/class_online/images/class_online/top_bar_bk.png");

  auto* container = new QWidget(this);
  container->setObjectName(QStringLiteral("horizontalLayoutWidget"));
  container->setGeometry(0, 0, 1031, 61);
  auto* main_layout = new QHBoxLayout(container);
  main_layout->setSpacing(10);
  main_layout->setContentsMargins(0, 0, 0, 0);

  auto* lb_icon = new QLabel(container);
  lb_icon->setObjectName(QStringLiteral("lb_online_logo"));
  lb_icon->setFixedSize(114, 32);
  auto* tab_layout = new QVBoxLayout();
  tabbar_ = new ClassOnlineTabbarFormEx();
  tabbar_->setFixedSize(295, 33);
  tab_layout->addWidget(tabbar_);
  auto* btn_detect = new QPushButton(container);
  btn_detect->setObjectName(QStringLiteral("btn_detect"));
  btn_detect->setFixedSize(96, 33);
  btn_detect->setStyleSheet(QStringLiteral(
      "QPushButton{border-image:url(:/class_online/images/class_online/detect_normal.png);}"
      "QPushButton:hover{border-image:url(:/class_online/images/class_online/detect_hot.png);}"
      "QPushButton:pressed{border-image:url(:/class_online/images/class_online/detect_push.png);}"
      "QPushButton:disabled{border-image:url(:/class_online/images/class_online/"
      "detect_disable.png);}"));
  auto* btn_setting = new QPushButton(container);
  btn_setting->setObjectName(QStringLiteral("btn_setting"));
  btn_setting->setFixedSize(21, 21);
  btn_setting->show();
  auto* btn_min = new QPushButton(container);
  btn_min->setObjectName(QStringLiteral("btn_min"));
  btn_min->setFixedSize(19, 15);
  btn_min->setStyleSheet(QStringLiteral(
      "QPushButton{border:0px;background-image:url(:/common/images/common/btn_min_normal.png);}"
      "QPushButton:hover{background-image:url(:/common/images/common/btn_min_hot.png);}"
      "QPushButton:pressed{background-image:url(:/common/images/common/btn_min_push.png);}"));
  auto* btn_close = new QPushButton(container);
  btn_close->setObjectName(QStringLiteral("btn_close"));
  btn_close->setFixedSize(19, 15);
  btn_close->setStyleSheet(QStringLiteral(
      "QPushButton{border:0px;background-image:url(:/common/images/common/btn_close_mormal.png);}"
      "QPushButton:hover{background-image:url(:/common/images/common/btn_close_hot.png);}"
      "QPushButton:pressed{background-image:url(:/common/images/common/btn_close_push.png);}"));

  main_layout->addWidget(Spacer(container, 16));
  main_layout->addWidget(lb_icon);
  main_layout->addWidget(Spacer(container, 145));
  main_layout->addLayout(tab_layout);
  main_layout->addWidget(Spacer(container, 50));
  main_layout->addWidget(btn_detect);
  main_layout->addStretch();
  main_layout->addWidget(btn_setting);
  main_layout->addWidget(btn_min);
  main_layout->addWidget(btn_close);
  main_layout->addWidget(Spacer(container, 12));

  connect(btn_min, &QPushButton::clicked, this, &ClassOnlineTopbarFormEx::OnClickMin);
  connect(btn_close, &QPushButton::clicked, this, &ClassOnlineTopbarFormEx::OnClickClose);
  connect(btn_detect, &QPushButton::clicked, this, &ClassOnlineTopbarFormEx::OnClickDetect);
  connect(btn_setting, &QPushButton::clicked, this, &ClassOnlineTopbarFormEx::OnClickSetting);
  connect(tabbar_, &ClassOnlineTabbarFormEx::selectWindow, this,
          &ClassOnlineTopbarFormEx::selectWindow);
}

void ClassOnlineTopbarFormEx::SetCourseStarted() {
  if (tabbar_) tabbar_->SetCourseStarted();
}

void ClassOnlineTopbarFormEx::OnClickClose() { emit OnNitifyClose(); }
void ClassOnlineTopbarFormEx::OnClickMin() { emit OnNotifyMin(); }
void ClassOnlineTopbarFormEx::OnClickDetect() { emit SignalShowDetectForm(); }
void ClassOnlineTopbarFormEx::OnClickSetting() { emit SignalSettingDialogClicked(); }
