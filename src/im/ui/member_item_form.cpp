/*
 * Draws one account as a row with head, name and an optional check box or delete button, and turns
 * clicks into signals that carry the row itself. The name and portrait are filled in when the user
 * cache answers. A picked copy is tied to its source row through the destroy callback, so removing
 * the copy unticks the source.
 */
#include "im/ui/member_item_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "im/user_cache.h"
#include "ui/custom_head_form_ex.h"
#include "ui/plain_text.h"
#include "ui/style_paint.h"

MemberItemForm::MemberItemForm(std::string account_id, QWidget* parent)
    : QWidget(parent), account_id_(std::move(account_id)) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  auto* layout = new QHBoxLayout(this);
  layout->setSpacing(10);
  layout->setContentsMargins(10, 0, 24, 0);
  head_ = new CustomHeadFormEx(30, 30, false, this);
  head_->SetMaskImage(L":/res/images/image_head/head_mask_circle.svg");
  layout->addWidget(head_);
  lb_name_ = new QLabel(this);
  lb_name_->setFixedHeight(40);
  layout->addWidget(lb_name_);
  layout->addStretch(1);
  btn_delete_ = new QPushButton(this);
  cb_checked_ = new QCheckBox(this);
  layout->addWidget(btn_delete_);
  layout->addWidget(cb_checked_);
  SetStyledName(btn_delete_, "btn_delete_100");
  SetStyledName(cb_checked_, "cb_100");
  btn_delete_->setFixedSize(15, 15);
  cb_checked_->setFixedSize(15, 15);
  btn_delete_->setCursor(Qt::PointingHandCursor);
  cb_checked_->setCursor(Qt::PointingHandCursor);
  // Both controls start hidden and SetMode shows the one it needs, so a row left in mode 0 shows
  // neither.
  btn_delete_->hide();
  cb_checked_->hide();
  // White like the list it stands in; the hover tints it.
  setAutoFillBackground(true);
  SetBackground(Qt::white);
  connect(btn_delete_, &QPushButton::clicked, this, &MemberItemForm::SlotDelete);
  connect(cb_checked_, &QCheckBox::stateChanged, this, &MemberItemForm::SlotStateChanged);
  // The callback is weak because the row may be deleted before the cache answers; until then the
  // name stays blank.
  UserCache::GetInstance()->GetMemberInfo(
      account_id_, ToWeakCallback([this](const MemberInfo& member) {
        head_->SetHeadImageUrl(member.GetPortraitUrl());
        SetPlainText(lb_name_, QString::fromStdWString(member.GetNickName()));
        member_ = member;
      }));
}

MemberItemForm::~MemberItemForm() {
  // Runs in the destructor's body, while the row's fields and child widgets still exist.
  if (on_destroy_) on_destroy_();
}

void MemberItemForm::SetMode(int mode) {
  mode_ = mode;
  if (mode == 1) cb_checked_->show();
  if (mode == 2) btn_delete_->show();
}

MemberItemForm* MemberItemForm::CreatePickedCopy() {
  auto* copy = new MemberItemForm(account_id_);
  // Weak on the source row: if that goes first, deleting the copy does nothing. Otherwise a ticked
  // box is cleared, which emits SignalSetSelected(false) from the source; a box already clear
  // emits nothing, so unticking by hand does not report twice.
  copy->SetOnDestroy(ToWeakCallback([this] { cb_checked_->setChecked(false); }));
  return copy;
}

void MemberItemForm::SlotDelete() { emit SignalDeleteItem(this); }

// The partly checked state is passed over, so listeners hear only of a clear yes or no.
void MemberItemForm::SlotStateChanged(int state) {
  if (state == Qt::Checked) {
    emit SignalSetSelected(true, this);
  } else if (state == Qt::Unchecked) {
    emit SignalSetSelected(false, this);
  }
}

// Changes the palette's background brush, which Qt paints only because the constructor turned on
// autoFillBackground.
void MemberItemForm::SetBackground(const QColor& colour) {
  QPalette p = palette();
  p.setBrush(QPalette::All, backgroundRole(), colour);
  setPalette(p);
}

void MemberItemForm::enterEvent(QEvent*) { SetBackground(QColor("#f8f8f8")); }

void MemberItemForm::leaveEvent(QEvent*) { SetBackground(Qt::white); }
