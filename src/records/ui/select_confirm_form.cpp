/*
 * Builds a fixed-size modal question with two lines of text and two buttons, and turns either
 * button or Escape into one call of the callback. Since the answer comes through the callback, the
 * owner can call show() and go on without waiting.
 */
#include "records/ui/select_confirm_form.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "records/ui/dialog_parts.h"
#include "ui/window_compositing.h"

SelectConfirmForm::SelectConfirmForm(std::function<void(bool)> onResult, QWidget* parent)
    : QDialog(parent), on_result_(std::move(onResult)) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setModal(true);
  setWindowTitle(QStringLiteral("Form"));
  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  outer->setContentsMargins(0, 0, 0, 0);
  QFrame* fr_main = records_ui::NamedFrame("fr_main", this);
  outer->addWidget(fr_main);
  auto* column = new QVBoxLayout(fr_main);
  column->setSpacing(0);
  column->setContentsMargins(0, 0, 0, 0);
  QFrame* fr_tip = records_ui::NamedFrame("fr_tip", fr_main);
  auto* texts = new QVBoxLayout(fr_tip);
  texts->setSpacing(3);
  texts->setContentsMargins(0, 24, 0, 0);
  QLabel* lb_txt_1 = records_ui::NamedLabel("lb_txt_1", QStringLiteral("当前棋局将自动保存"), fr_tip);
  // The upper line sits at the bottom of its label and the lower one at the top of its own, so the
  // two stay together, 3 px apart, however tall the frame becomes.
  lb_txt_1->setAlignment(Qt::AlignBottom | Qt::AlignHCenter);
  QLabel* lb_txt_2 =
      records_ui::NamedLabel("lb_txt_2", QStringLiteral("棋盘将复盘成选中的历史棋局"), fr_tip);
  lb_txt_2->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  texts->addWidget(lb_txt_1);
  texts->addWidget(lb_txt_2);
  column->addWidget(fr_tip);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(60);
  buttons->setContentsMargins(0, 24, 0, 24);
  buttons->addStretch();
  btn_cancel_ = records_ui::NamedButton("btn_cancel", QStringLiteral("取消"), fr_main);
  btn_confirm_ = records_ui::NamedButton("btn_confirm", QStringLiteral("确认"), fr_main);
  buttons->addWidget(btn_cancel_);
  buttons->addWidget(btn_confirm_);
  buttons->addStretch();
  column->addLayout(buttons);

  setFixedSize(400, 200);
  // Two buttons of 90 and the gap of 60 make 240 of the 400 px; the stretches share the rest, 80
  // on either side.
  btn_cancel_->setFixedSize(90, 36);
  btn_confirm_->setFixedSize(90, 36);

  setObjectName(QStringLiteral("wid_transparent"));
  fr_main->setObjectName(QStringLiteral("wid_1"));
  MakeTranslucentCardWindow(this, fr_main, 4);
  btn_cancel_->setObjectName(QStringLiteral("btn_orange_type_401"));
  btn_confirm_->setObjectName(QStringLiteral("btn_orange_type_402"));
  lb_txt_1->setObjectName(QStringLiteral("lb_text_468"));
  lb_txt_2->setObjectName(QStringLiteral("lb_text_468"));

  connect(btn_cancel_, &QPushButton::clicked, this, &SelectConfirmForm::SlotClickCancel);
  connect(btn_confirm_, &QPushButton::clicked, this, &SelectConfirmForm::SlotClickConfirm);
}

// hide() comes first because QDialog calls reject() when a visible dialog is closed; reject()
// leads back here, and the callback would run twice.
void SelectConfirmForm::Answer(bool confirmed) {
  hide();
  if (on_result_) on_result_(confirmed);
  close();
}

void SelectConfirmForm::SlotClickCancel() { Answer(false); }
void SelectConfirmForm::SlotClickConfirm() { Answer(true); }
void SelectConfirmForm::reject() { Answer(false); }
