/*
 * Builds the rows that hold one message each in a bubble list. The base row starts at a fixed
 * empty size; a subclass lays out its frames in the constructor, and SetBubbleForm later adopts
 * the content and fixes the row's size from it. Rows with a head place it left or right by kind
 * and fill in picture and name from the user cache through a callback, while the middle row is
 * just its content.
 */
#include "im/ui/base_chat_bubble.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "im/user_cache.h"
#include "ui/custom_head_form_ex.h"
#include "ui/plain_text.h"
#include "ui/style_paint.h"

BaseChatBubble::BaseChatBubble(QWidget* parent) : QWidget(parent) {
  setFixedSize(480, kEmptyHeight);
}

bool BaseChatBubble::IsTeacherAccount(const std::string& acc_id) {
  // The empty test comes first because back() on an empty string is undefined.
  return !acc_id.empty() && acc_id.back() == 's';
}

HeadChatBubble::HeadChatBubble(Kind kind, std::string session_id, std::string acc_id,
                               QWidget* parent)
    : BaseChatBubble(parent),
      kind_(kind),
      session_id_(std::move(session_id)),
      acc_id_(std::move(acc_id)) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  const bool left = kind_ == Kind::kP2PLeft || kind_ == Kind::kTeamLeft;
  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* fr_main = new QFrame(this);
  outer->addWidget(fr_main);
  auto* row = new QHBoxLayout(fr_main);
  row->setSpacing(4);
  // The 10 pixel margin goes on the head's side, so the head keeps off the list's edge.
  row->setContentsMargins(left ? 10 : 0, 0, left ? 0 : 10, 0);

  fr_head_ = new QFrame(fr_main);
  auto* head_column = new QVBoxLayout(fr_head_);
  head_column->setSpacing(0);
  head_column->setContentsMargins(0, 0, 0, 0);
  fr_bubble_info_ = new QFrame(fr_main);
  auto* info_layout = new QVBoxLayout(fr_bubble_info_);
  info_layout->setSpacing(0);
  info_layout->setContentsMargins(0, 0, 0, 0);
  bubble_info_layout_ = info_layout;

  if (left) {
    row->addWidget(fr_head_);
    if (kind_ == Kind::kTeamLeft) {
      auto* name_column = new QVBoxLayout;
      name_column->setSpacing(2);
      name_column->setContentsMargins(0, 0, 0, 0);
      auto* fr_name = new QFrame(fr_main);
      auto* name_layout = new QVBoxLayout(fr_name);
      name_layout->setSpacing(0);
      name_layout->setContentsMargins(0, 0, 0, 0);
      lb_name_ = new QLabel(fr_name);
      name_layout->addWidget(lb_name_);
      fr_name->setFixedHeight(18);
      lb_name_->setFixedSize(90, 18);
      lb_name_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      name_column->addWidget(fr_name);
      name_column->addWidget(fr_bubble_info_);
      name_column->addStretch(1);
      row->addLayout(name_column);
    } else {
      row->addWidget(fr_bubble_info_, 0, Qt::AlignTop);
    }
    row->addStretch(1);
  } else {
    row->addStretch(1);
    row->addWidget(fr_bubble_info_, 0, Qt::AlignTop);
    row->addWidget(fr_head_);
  }

  head_ = new CustomHeadFormEx(kHeadSize, kHeadSize, IsTeacherAccount(acc_id_), this);
  head_->SetMaskImage(L":/res/images/image_head/head_mask_circle.svg");
  head_column->addWidget(head_);
  head_column->addStretch(1);
  fr_head_->setFixedWidth(kind_ == Kind::kP2PLeft ? 35 : 34);

  // The request comes after head_ and lb_name_ are set, since the callback uses both. It is
  // wrapped as a weak callback because it captures this, and the row may be gone when the answer
  // arrives. Only team left rows have a name label, hence the null test.
  UserCache::GetInstance()->GetMemberInfo(
      acc_id_, ToWeakCallback([this](const MemberInfo& member) {
        if (lb_name_) SetPlainText(lb_name_, QString::fromStdWString(member.GetNickName()));
        head_->SetHeadImageUrl(member.GetPortraitUrl());
      }));
  SetStyledName(fr_main, "wid_1");
}

// Takes the content's size once, so the content should have its final size by now; a later resize
// does not reach the row.
void HeadChatBubble::SetBubbleForm(QWidget* content) {
  content->setParent(fr_bubble_info_);
  bubble_info_layout_->addWidget(content);
  // setParent hides a widget, so it has to be shown again.
  content->show();
  const QSize size = content->size();
  if (kind_ != Kind::kP2PLeft) fr_bubble_info_->setFixedSize(size);
  // The extra 20 is the name line of 18 plus the column spacing of 2: content 60 high gives a team
  // left row of 80, and 60 for other kinds.
  setFixedHeight(size.height() + (kind_ == Kind::kTeamLeft ? 20 : 0));
}

MiddleBubbleForm::MiddleBubbleForm(const std::string&, QWidget* parent)
    : BaseChatBubble(parent) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* layout = new QHBoxLayout;
  layout->setSpacing(0);
  layout->setContentsMargins(0, 0, 0, 0);
  outer->addLayout(layout);
  bubble_layout_ = layout;
}

void MiddleBubbleForm::SetBubbleForm(QWidget* content) {
  content->setParent(this);
  bubble_layout_->addWidget(content);
  content->show();
  // Replaces the base's fixed width of 480 too, unlike rows with a head, which change only their
  // height.
  setFixedSize(content->size());
}
