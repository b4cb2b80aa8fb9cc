/*
 * Builds a frameless strip of 1024 by 60 pixels and turns the clicks of its controls into signals.
 * Each of the four buttons ends in a small slot that emits one signal, while the tab bar's
 * selectWindow is joined signal to signal and needs no slot. The bar keeps no course state of its
 * own: SetCourseStarted hands the start straight on to the tab bar.
 */
#include "lesson/forms/class_online_topbar_form_ex.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "lesson/forms/class_online_tabbar_form_ex.h"
#include "lesson/forms/lesson_side_forms_resources.h"
#include "ui/style_paint.h"

namespace {

// A label without text holds the gap, since its fixed width keeps the layout from stretching or
// squeezing it. The parent owns and deletes it.
QLabel* Spacer(QWidget* parent, int width) {
  auto* label = new QLabel(parent);
  label->setFixedWidth(width);
  return label;
}

}  // namespace

ClassOnlineTopbarFormEx::ClassOnlineTopbarFormEx(int kind, QWidget* parent)
    : QWidget(parent), kind_(kind) {
  // Comes before the style sheets and pictures below, which name ":/" resource paths.
  InitLessonSideFormsResources();
  setWindowFlags(Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Form"));
  resize(1024, 60);
  SetBackgroundPicture(this, ":/class_online/images/class_online/top_bar_bk.svg");

  // The geometry is fixed and the form itself has no layout, so resizing the form does not
  // rearrange the controls. The container is 1031 pixels wide in a form of 1024, so 7 of the 12
  // pixels of the last spacer are cut off and 5 remain as the right margin.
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
  // Created without a parent: adding tab_layout to main_layout below makes the container its
  // parent and owner.
  tabbar_ = new ClassOnlineTabbarFormEx();
  tabbar_->setFixedSize(295, 33);
  tab_layout->addWidget(tabbar_);
  auto* btn_detect = new QPushButton(container);
  btn_detect->setObjectName(QStringLiteral("btn_detect"));
  btn_detect->setFixedSize(96, 33);
  btn_detect->setStyleSheet(QStringLiteral(
      "QPushButton{border:1px solid #c98a4f;border-radius:16px;background:#e9832f;"
      "image:url(:/lesson_forms/text_detect.svg);}"
      "QPushButton:hover{background:#f0954a;}QPushButton:pressed{background:#d2731f;}"
      "QPushButton:disabled{background:#c8b8a6;border-color:#b8a896;}"));
  auto* btn_setting = new QPushButton(container);
  btn_setting->setObjectName(QStringLiteral("btn_setting"));
  btn_setting->setFixedSize(21, 21);
  btn_setting->show();
  auto* btn_min = new QPushButton(container);
  btn_min->setObjectName(QStringLiteral("btn_min"));
  btn_min->setFixedSize(19, 15);
  btn_min->setStyleSheet(QStringLiteral(
      "QPushButton{border:0px;image:url(:/lesson_forms/win_min.svg);}"
      "QPushButton:hover,QPushButton:pressed{image:url(:/lesson_forms/win_min_hot.svg);}"));
  auto* btn_close = new QPushButton(container);
  btn_close->setObjectName(QStringLiteral("btn_close"));
  btn_close->setFixedSize(19, 15);
  btn_close->setStyleSheet(QStringLiteral(
      "QPushButton{border:0px;image:url(:/lesson_forms/win_close.svg);}"
      "QPushButton:hover,QPushButton:pressed{image:url(:/lesson_forms/win_close_hot.svg);}"));

  main_layout->addWidget(Spacer(container, 16));
  main_layout->addWidget(lb_icon);
  main_layout->addWidget(Spacer(container, 145));
  main_layout->addLayout(tab_layout);
  main_layout->addWidget(Spacer(container, 50));
  main_layout->addWidget(btn_detect);
  // Takes all the spare width, which pushes settings, minimise and close to the right end.
  main_layout->addStretch();
  main_layout->addWidget(btn_setting);
  main_layout->addWidget(btn_min);
  main_layout->addWidget(btn_close);
  main_layout->addWidget(Spacer(container, 12));

  connect(btn_min, &QPushButton::clicked, this, &ClassOnlineTopbarFormEx::OnClickMin);
  connect(btn_close, &QPushButton::clicked, this, &ClassOnlineTopbarFormEx::OnClickClose);
  connect(btn_detect, &QPushButton::clicked, this, &ClassOnlineTopbarFormEx::OnClickDetect);
  connect(btn_setting, &QPushButton::clicked, this, &ClassOnlineTopbarFormEx::OnClickSetting);
  // Forwards both arguments, the previous and the new id, unchanged.
  connect(tabbar_, &ClassOnlineTabbarFormEx::selectWindow, this,
          &ClassOnlineTopbarFormEx::selectWindow);
}

void ClassOnlineTopbarFormEx::SetCourseStarted() {
  if (tabbar_) tabbar_->SetCourseStarted();
}

void ClassOnlineTopbarFormEx::OnClickClose() { emit OnNitifyClose(); }
void ClassOnlineTopbarFormEx::OnClickMin() { emit OnNotifyMin(); }
void ClassOnlineTopbarFormEx::OnClickDetect() { emit SignalShowDetectForm(); }
// The signal carries no position; SignalShowSettingForm, which has one, is not raised by this
// click.
void ClassOnlineTopbarFormEx::OnClickSetting() { emit SignalSettingDialogClicked(); }
