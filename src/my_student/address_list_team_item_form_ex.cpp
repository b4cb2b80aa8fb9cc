/*
 * Builds a card for one group and lets it be refilled for another. SetTeamInfo writes the name,
 * empties the dates, settles the picture and stores the id; SetClassTime adds the dates and so has
 * to come after it. The stored id is also what the list matches dates against and what the chat
 * button sends to the shell.
 */
#include "my_student/address_list_team_item_form_ex.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/base_session_info.h"
#include "my_student/my_student_shell_hooks.h"
#include "ui/custom_head_form_ex.h"
#include "ui/plain_text.h"

namespace {
QString T(const char* text) { return QCoreApplication::translate("MyStudent", text); }

// Each head starts with the default group picture, so a group without a picture address needs no
// load at all.
CustomHeadFormEx* NewHead(QWidget* parent) {
  auto* head = new CustomHeadFormEx(64, 64, false, parent);
  head->SetHeadImagePath(L"res/images/image_message/team_head.png");
  head->SetMaskImage(L"res/images/image_head/head_mask.png");
  return head;
}
}  // namespace

AddressListTeamItemFormEx::AddressListTeamItemFormEx(QWidget* parent) : QWidget(parent) {
  setObjectName("TeamItemForm");
  setFixedSize(kWidth, kHeight);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* main = new QFrame(this);
  main->setObjectName("fr_416");
  outer->addWidget(main);
  auto* column = new QVBoxLayout(main);
  // With 15 pixels above and the 60-pixel button bar below, 75 of the tile's 150 are left for the
  // upper row, enough for the 64-pixel head.
  column->setContentsMargins(15, 15, 15, 0);
  column->setSpacing(0);

  auto* upper = new QHBoxLayout();
  upper->setSpacing(8);
  head_ = NewHead(main);
  // The head sits alone in this layout, so LoadHead can exchange it without disturbing the lines
  // beside it.
  headLayout_ = new QHBoxLayout();
  headLayout_->setObjectName("head_layout");
  headLayout_->addWidget(head_);
  upper->addLayout(headLayout_);
  auto* lines = new QVBoxLayout();
  lines->setSpacing(8);
  name_ = new QLabel(main);
  name_->setObjectName("lb_text_462");
  name_->setFixedHeight(21);
  lines->addWidget(name_);
  auto* timeRow = new QHBoxLayout();
  auto* caption = new QLabel(T("上课时间:"), main);
  caption->setObjectName("lb_text_423");
  classTime_ = new QLabel(main);
  classTime_->setObjectName("lb_text_423");
  timeRow->addWidget(caption);
  timeRow->addWidget(classTime_, 1);
  lines->addLayout(timeRow);
  lines->addStretch();
  upper->addLayout(lines, 1);
  column->addLayout(upper, 1);

  auto* bar = new QFrame(main);
  bar->setObjectName("fr_button");
  bar->setFixedHeight(60);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(0, 0, 0, 0);
  barRow->addStretch();
  auto* sendMsg = new QPushButton(bar);
  sendMsg->setObjectName("btn_start_chat_type_401");
  sendMsg->setToolTip(T("发消息"));
  sendMsg->setFixedSize(40, 40);
  sendMsg->setCursor(Qt::PointingHandCursor);
  barRow->addWidget(sendMsg);
  column->addWidget(bar);

  connect(sendMsg, &QPushButton::clicked, this, &AddressListTeamItemFormEx::SlotOnSendMsgClicked);
}

void AddressListTeamItemFormEx::SetTeamInfo(const TeamItemInfo& info) {
  SetPlainText(name_, QString::fromStdWString(info.name) + "(" + QString::number(info.memberCount) +
                 ")");
  // The list calls SetClassTime only for groups whose dates it has; without this, a reused tile
  // would keep the dates of its previous group.
  classTime_->clear();
  LoadHead(info.icon);
  teamId_ = info.teamId;
}

void AddressListTeamItemFormEx::LoadHead(const std::string& url) {
  if (url == headUrl_) return;
  // An empty headUrl_ means this head was never given a picture to load, so it can be used as it
  // is. Going from "a" to "b" needs a fresh head, and so does going from "a" to empty, where the
  // fresh one simply keeps the default.
  if (!headUrl_.empty()) {
    CustomHeadFormEx* fresh = NewHead(head_->parentWidget());
    // replaceWidget hands back the old layout item, which the caller owns; deleting it frees the
    // item, not the head.
    delete headLayout_->replaceWidget(head_, fresh);
    // Out of the layout the old head is still a child of the frame and would stay visible until
    // the event loop deletes it.
    head_->hide();
    head_->deleteLater();
    head_ = fresh;
  }
  headUrl_ = url;
  if (!url.empty()) head_->LoadHeadImage(url, nullptr);
}

void AddressListTeamItemFormEx::SetClassTime(const std::wstring& title,
                                             const std::wstring& timeRange) {
  (void)title;
  classTime_->setText(QString::fromStdWString(timeRange));
}

void AddressListTeamItemFormEx::SlotOnSendMsgClicked() {
  BaseSessionInfo session;
  session.type = kSessionTypeTeam;
  session.sessionId = teamId_;
  const MyStudentShellHooks& hooks = GetMyStudentShellHooks();
  // The id is read at the click, so a reused tile opens the group it shows now. Without the hook
  // the click does nothing.
  if (hooks.switch_form) hooks.switch_form(kMyStudentChatFormId, 0, QVariant::fromValue(session));
}
