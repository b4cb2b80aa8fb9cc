#include "classroom/panels/class_student_item_form_ex.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "classroom/panels/classroom_panel_util.h"
#include "command/command_manager.h"
#include "ui/custom_head_form_ex.h"
#include "ui/plain_text.h"
#include "ui/text_fitting.h"

namespace {

const char kHeadMask40[] = ":/res/images/image_classroom/head_40.svg";
const char kHeadBorder40[] = ":/res/images/image_classroom/head_border_40.svg";

struct StateLook {
  const char* badge;  // the badge picture, "" for none
  int badgeKind;      // the tile kind that shows the badge
};

// Indexed by state: speaking, hand raised, normal, player.
const StateLook kStateLooks[] = {
    {"background-image:url(:/res/images/image_classroom/speaking.svg);", 0},
    {"background-image:url(:/res/images/image_classroom/handing.svg);", 0},
    {"", -1},
    {"background-image:url(:/res/images/image_classroom/sel.svg);", 1},
};

}  // namespace

ClassStudentItemFormEx::ClassStudentItemFormEx(int kind, QWidget* parent)
    : QWidget(parent), kind_(kind) {
  classroom_panels::InitResources();
  QVBoxLayout* frame_layout = classroom_panels::FillWithFrame(this, "frame", 0, 0, 0, 0, &frame_);
  // A tile is drawn by its head, name and badge alone; a panel border would box each one.
  frame_->setFrameShape(QFrame::NoFrame);
  auto* column = new QVBoxLayout();
  column->setContentsMargins(4, 4, 4, 0);
  frame_layout->addLayout(column);

  auto* head_row = new QHBoxLayout();
  auto* head_column = new QVBoxLayout();
  head_column->setObjectName("verticalLayout_head");
  head_row->addStretch();
  head_row->addLayout(head_column);
  head_row->addStretch();
  column->addLayout(head_row);
  name_ = new QLabel(frame_);
  name_->setObjectName("lb_text_5");
  name_->setFixedWidth(70);
  name_->setAlignment(Qt::AlignCenter);
  auto* name_row = new QHBoxLayout();
  name_row->setContentsMargins(0, 0, 0, 0);
  name_row->addWidget(name_);
  column->addLayout(name_row);
  column->addStretch();

  head_ = new CustomHeadFormEx(40, 40, false, frame_);
  head_->SetMaskImage(QString(kHeadMask40).toStdWString());
  head_->SetOverlayImage(QString(kHeadBorder40).toStdWString());
  // The tile takes the clicks, not the head's own button.
  head_->setAttribute(Qt::WA_TransparentForMouseEvents);
  head_column->addWidget(head_);

  overlay_ = new QLabel(this);
  overlay_->setGeometry(16, 5, 40, 40);
  overlay_->setMargin(2);
  overlay_->setAlignment(Qt::AlignCenter);
  overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
  badge_ = new QLabel(this);
  badge_->setGeometry(36, 0, 24, 24);
  badge_->setAttribute(Qt::WA_TransparentForMouseEvents);

  setFixedSize(72, 80);
  setCursor(Qt::PointingHandCursor);
  SetState(kNormal);
}

void ClassStudentItemFormEx::SetMember(const ChatRoomMemberInfo& member) {
  if (member.account != account_) {
    head_->hide();
    if (!member.portraitUrl.empty()) {
      if (!member.localPortrait.empty()) {
        head_->SetHeadImagePath(member.localPortrait);
      } else {
        const std::string account = member.account;
        head_->LoadHeadImage(member.portraitUrl,
                             ToWeakCallback([account](std::wstring path) {
                               if (!path.empty())
                                 ChatRoomModule::GetInstance()->SetMemberLocalPortrait(account,
                                                                                       path);
                             }));
      }
    } else {
      head_->SetHeadImagePath(CustomHeadFormEx::kDefaultStudentHead);
    }
    head_->show();
    SetPlainText(name_, ChatRoomModule::IsTeacherAccount(member.account)
                       ? classroom_panels::TeacherName()
                       : ElideTextByWidth(member.nickName, 0, 12, 66, false));
  }
  account_ = member.account;
  UpdateState(member);
}

void ClassStudentItemFormEx::UpdateState(const ChatRoomMemberInfo& member) {
  int state = kNormal;
  if (member.isPlayer) {
    // In a seat popup the holder of the other seat may still be chosen for this one.
    const bool other_seat = (seat_mode_ == 1 && member.seat == 1) ||
                            (seat_mode_ == 2 && member.seat == 0);
    state = other_seat ? kNormal : kPlayer;
  } else if (member.isHandsUp) {
    state = kHandRaised;
  } else if (member.isSpeaking) {
    state = kSpeaking;
  }
  SetState(state);
}

void ClassStudentItemFormEx::SetState(int state) {
  if (state < kSpeaking || state > kPlayer) return;
  state_ = state;
  const StateLook& look = kStateLooks[state];
  badge_->setStyleSheet(look.badge);
  badge_->setVisible(look.badgeKind == kind_);
  const bool busy = state == kPlayer && kind_ == 0;
  overlay_->setText(busy ? QStringLiteral("操作中") : QString());
  classroom_panels::Rename(overlay_, busy ? "lb_text_322" : "lb_text_317");
}

void ClassStudentItemFormEx::SetClickCallback(std::function<void(std::string)> callback) {
  if (!click_callback_) click_callback_ = std::move(callback);
}

void ClassStudentItemFormEx::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  if (kind_ == 1)
    ClickAsSeatTile();
  else
    ClickAsSpeakingTile();
}

void ClassStudentItemFormEx::ClickAsSeatTile() {
  if (state_ != kPlayer) {
    if (click_callback_) click_callback_(std::string(account_));
    return;
  }
  ChatRoomModule* model = ChatRoomModule::GetInstance();
  // A copy: the model's report may show another member in this tile.
  const std::string account = account_;
  const ChatRoomMemberInfo member = model->GetMember(account);
  // The seat he leaves: 0 top, 1 bottom; the seat panel tells the room.
  int left = -1;
  if (member.seat == 0 || (member.seat == 2 && seat_mode_ == 1))
    left = 0;
  else if (member.seat == 1 || (member.seat == 2 && seat_mode_ == 2))
    left = 1;
  if (left >= 0) model->AskToLeaveSeat(account, left);
}

void ClassStudentItemFormEx::ClickAsSpeakingTile() {
  ChatRoomModule* model = ChatRoomModule::GetInstance();
  CommandManager* commands = CommandManager::GetInstance();
  // Copies: a listener run by the model may reuse this tile for another member.
  const std::string account = account_;
  if (state_ == kHandRaised) {
    // The students learn of the withdrawal before the grant.
    const std::string speaker = model->GetCurrentSpeaker();
    if (!speaker.empty())
      commands->SendCommand(63, {CommandArg::Text(speaker), CommandArg::Int(0)}, false);
    commands->SendCommand(63, {CommandArg::Text(account), CommandArg::Int(1)}, false);
  } else if (state_ == kSpeaking) {
    commands->SendCommand(63, {CommandArg::Text(account), CommandArg::Int(0)}, false);
  } else {
    return;
  }
  // The member list shows the room's words, these on their way among them.
  model->NotifyMembersChanged();
}
