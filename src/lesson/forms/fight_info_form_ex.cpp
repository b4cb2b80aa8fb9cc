/*
 * Shows a player's head picture and name. SetFightInfo replaces the stored record and refreshes
 * both widgets from it, and SlotOnClick reads that same record to decide whether to emit and with
 * what value.
 */
#include "lesson/forms/fight_info_form_ex.h"

#include "lesson/forms/lesson_form_resources.h"
#include "ui/custom_head_form_ex.h"
#include "ui/plain_text.h"
#include "ui_classonlineleft_fight_info_form.h"

FightInfoFormEx::FightInfoFormEx(FightInfo info, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::ClassonlineleftFightInfoForm>()) {
  InitLessonFormResources();
  setWindowFlags(Qt::FramelessWindowHint);
  ui_->setupUi(this);
  setFixedSize(140, 45);
  ui_->lb_name->setObjectName("lb_text_5");
  head_ = new CustomHeadFormEx(44, 44, false, this);
  head_->SetMaskImage(L":/res/images/image_classroom/head_44.svg");
  head_->SetOverlayImage(L":/res/images/image_classroom/head_border_44.svg");
  ui_->verticalLayout_head->addWidget(head_);
  // Comes last, as it uses head_ and the name label.
  SetFightInfo(std::move(info));
}

FightInfoFormEx::~FightInfoFormEx() = default;

void FightInfoFormEx::SetFightInfo(FightInfo info) {
  info_ = std::move(info);
  // An empty address starts no load, so an earlier picture is not replaced.
  if (!info_.head_url.empty()) head_->LoadHeadImage(info_.head_url, nullptr);
  SetPlainText(ui_->lb_name, QString::fromStdString(info_.name));
}

void FightInfoFormEx::SlotOnClick() {
  if (info_.click_lock == 0) emit SignalClickShowSelect(info_.show_select);
}
