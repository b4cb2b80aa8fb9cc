/*
 * Draws a stone bowl in one of two sizes and turns clicks on it into pick-up and put-down signals.
 * The constructor wires the bowl button to OnClickMove, which obeys the flags the owner sets.
 */
#include "lesson/forms/go_basket_form_ex.h"

#include <QLabel>
#include <QPushButton>

#include "lesson/forms/lesson_form_resources.h"
#include "ui_custom_qi_lou_form.h"

GoBasketFormEx::GoBasketFormEx(int colour, bool small, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::CustomQiLouForm>()), colour_(colour) {
  InitLessonFormResources();
  setWindowFlags(Qt::FramelessWindowHint);
  ui_->setupUi(this);
  setStyleSheet("QWidget{border: 0px;background-color:rgba(0,0,0,0);}");
  const bool white = colour == 1;
  if (small) {
    ui_->btn_qilou->setObjectName(white ? "btn_white_qilou_s" : "btn_black_qilou_s");
    ui_->btn_qilou->setFixedSize(150, 140);
    setFixedSize(150, 150);
  } else {
    ui_->btn_qilou->setObjectName(white ? "btn_white_qilou" : "btn_black_qilou");
    ui_->btn_qilou->setFixedSize(190, 183);
    setFixedSize(190, 193);
  }
  ui_->btn_qilou->move(0, 15);
  ui_->btn_qilou->setCursor(Qt::PointingHandCursor);

  // Created after setupUi so that it stacks above the bowl button; in the small size its right
  // edge meets the widget's, 120 + 30 = 150.
  disabled_marker_ = new QLabel(this);
  disabled_marker_->setObjectName("lb_qilou_disable");
  disabled_marker_->setStyleSheet(
      "QLabel{background-image:url(:/class_online/images/class_online/disable.svg);}");
  disabled_marker_->setGeometry(small ? QRect(120, 120, 30, 30) : QRect(155, 160, 30, 30));
  disabled_marker_->hide();

  connect(ui_->btn_qilou, &QPushButton::clicked, this, &GoBasketFormEx::OnClickMove);
}

GoBasketFormEx::~GoBasketFormEx() = default;

QPushButton* GoBasketFormEx::bowl_button() const { return ui_->btn_qilou; }

void GoBasketFormEx::SetDisabled(bool disabled) {
  disabled_ = disabled;
  disabled_marker_->setVisible(disabled);
}

void GoBasketFormEx::OnClickMove() {
  if (!started_ || disabled_) return;
  // The flag flips before the signal, so a directly connected slot already reads the new state.
  // SetDisabled leaves this flag alone: a bowl disabled while picked up is still picked up when
  // enabled again.
  active_ = !active_;
  if (active_)
    emit SignalQiMoveInQiLou(colour_);
  else
    emit SignalBtnPlayDisable(colour_);
}
