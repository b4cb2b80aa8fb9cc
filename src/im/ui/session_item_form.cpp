/*
 * Shows one conversation as a row and keeps its display in step with the session record it holds.
 * The constructor lays the row out with placeholders and asks for the missing details: a person's
 * come back through the callback given to UserCache, while a team's row keeps its placeholder name
 * until UpdateSession is called. Clicks and menu entries do not change the conversation themselves
 * but go out through the hooks or the event hub. The background colour follows three states, with
 * selection ranking above hover and hover above the pinned or plain colour.
 */
#include "im/ui/session_item_form.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "base/utf_util.h"
#include "im/im_event_hub.h"
#include "im/ui/im_ui_hooks.h"
#include "im/user_cache.h"
#include "nim/manager/session_util.h"
#include "ui/custom_head_form_ex.h"
#include "ui/my_menu.h"
#include "ui/plain_text.h"
#include "ui/style_paint.h"
#include "ui/text_fitting.h"

namespace {
const QColor kWhite("#ffffff");
const QColor kTop("#f5f5f5");
const QColor kHover("#ebebeb");
const QColor kSelected("#e2e2e2");
// Widths the texts are shortened to, kept below the label widths set in the constructor: 105
// against at most 150 for the name, 90 against 100 for the message.
constexpr int kNameWidth = 105;
constexpr int kMessageWidth = 90;
}  // namespace

SessionItemForm::SessionItemForm(BaseSessionInfo session, QWidget* parent)
    : QWidget(parent), session_(std::move(session)) {
  // Closing the row deletes it, so no plain pointer to it may be used after close().
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  // Equal values mean that no message has been shown yet; UpdateLastMessage relies on this. Whole
  // seconds times 1000 give milliseconds.
  shown_time_ = creation_time_ = QDateTime::currentSecsSinceEpoch() * 1000;

  auto* main_layout = new QVBoxLayout(this);
  main_layout->setSpacing(0);
  main_layout->setContentsMargins(0, 0, 0, 0);
  main_layout->addStretch(1);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  row->setContentsMargins(16, 0, 10, 0);
  auto* head_layout = new QVBoxLayout;
  head_layout->setSpacing(0);
  head_layout->setContentsMargins(6, 0, 0, 0);
  auto* text_layout = new QVBoxLayout;
  text_layout->setSpacing(6);
  text_layout->setContentsMargins(10, 0, 0, 0);
  auto* name_row = new QHBoxLayout;
  name_row->setSpacing(10);
  lb_name_ = new QLabel(QStringLiteral("--"), this);
  auto* status = new QLabel(this);
  status->setFixedSize(12, 12);
  name_row->addWidget(lb_name_);
  name_row->addWidget(status);
  name_row->addStretch(1);
  auto* message_row = new QHBoxLayout;
  message_row->setSpacing(0);
  message_row->setContentsMargins(0, 0, 10, 0);
  lb_last_msg_ = new QLabel(this);
  lb_time_ = new QLabel(this);
  message_row->addWidget(lb_last_msg_);
  message_row->addStretch(1);
  message_row->addWidget(lb_time_);
  text_layout->addLayout(name_row);
  text_layout->addLayout(message_row);
  row->addLayout(head_layout);
  row->addLayout(text_layout, 1);
  main_layout->addLayout(row);
  main_layout->addStretch(1);

  setFixedSize(kWidth, kHeight);
  setAutoFillBackground(true);
  SetBackground(kWhite);
  SetStyledName(lb_name_, "lb_text_36");
  lb_name_->setMaximumWidth(150);
  SetStyledName(lb_last_msg_, "lb_text_402");
  lb_last_msg_->setFixedSize(100, 17);
  SetStyledName(lb_time_, "lb_text_402");

  head_ = new CustomHeadFormEx(56, 56, false);
  head_->SetMaskImage(L":/res/images/image_head/head_mask_circle.svg");
  // A team without a picture gets the built-in one. For a person the picture is set when the
  // member lookup below answers.
  if (session_.type == kSessionTypeTeam && session_.iconUrl.empty())
    head_->SetHeadImagePath(L":/res/images/image_message/team_head.svg");
  head_layout->addWidget(head_);
  head_->SetUnreadCount(session_.unreadCount);
  if (session_.onTop) SetBackground(kTop);

  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          &SessionItemForm::SlotOpenContextMenu);

  ImUiHooks& hooks = GetImUiHooks();
  if (session_.type == kSessionTypeTeam) {
    if (hooks.queryTeamInfo) hooks.queryTeamInfo(session_.sessionId);
  } else {
    UserCache::GetInstance()->GetMemberInfo(
        session_.sessionId, ToWeakCallback([this](const MemberInfo& member) {
          // The remark name wins over the nickname when there is one. The results are also written
          // to session_, so session() returns them from then on.
          session_.name = member.remarkName.empty() ? member.nickName : member.remarkName;
          session_.iconUrl = member.portraitUrl;
          session_.peerUserId = member.id;
          session_.type = kSessionTypeP2P;
          ShowName(QString::fromStdWString(session_.name));
          head_->SetHeadImageUrl(session_.iconUrl);
        }));
  }
}

SessionItemForm::~SessionItemForm() { delete menu_; }

QColor SessionItemForm::background() const {
  return palette().color(QPalette::Active, backgroundRole());
}

// Sets the colour for all palette groups, so the row looks the same when its window is inactive;
// background() can therefore read just the active group.
void SessionItemForm::SetBackground(const QColor& colour) {
  QPalette p = palette();
  p.setColor(QPalette::All, backgroundRole(), colour);
  setPalette(p);
}

void SessionItemForm::ShowName(const QString& name) {
  SetPlainText(lb_name_, name);
  SetPlainToolTip(lb_name_, name);
  // Shortening comes last because it replaces the label's text; the tooltip has been given the
  // full name by then.
  SetElidedText(lb_name_, kNameWidth);
}

// Replaces the whole record, including the unread count and pin state, so the caller must pass a
// complete one.
void SessionItemForm::UpdateSession(BaseSessionInfo session) {
  session_ = std::move(session);
  QString name = QString::fromStdWString(session_.name);
  if (session_.type == kSessionTypeTeam) {
    // The count is added to the displayed name only: a team "A" with 12 members shows as "A(12)",
    // while session_.name stays "A".
    name += QStringLiteral("(%1)").arg(session_.memberCount);
    // An empty address leaves the team's present picture in place.
    if (!session_.iconUrl.empty()) head_->SetHeadImageUrl(session_.iconUrl);
    ImUiHooks& hooks = GetImUiHooks();
    if (hooks.getTeamMembers) hooks.getTeamMembers(session_.sessionId);
  } else {
    head_->SetHeadImageUrl(session_.iconUrl);
  }
  ShowName(name);
  UpdateLastMessage(session_.lastMsgText, session_.lastMsgTime);
  head_->SetUnreadCount(session_.unreadCount);
  // A selected row keeps its selection colour; SetSelected(false) later picks the colour for the
  // new pin state.
  if (!selected_) SetBackground(session_.onTop ? kTop : kWhite);
}

void SessionItemForm::UpdateLastMessage(const std::wstring& text, int64_t time) {
  // The second test lets the first message through even though it predates the row. For a row
  // created at 9000, a message from 4000 is shown and shown_time_ becomes 4000; one from 3000 is
  // then refused, while another from 4000 replaces the text.
  if (time < shown_time_ && shown_time_ != creation_time_) return;
  shown_time_ = time;
  // Without a time the label keeps its old value, but shown_time_ is now 0, so the next message
  // with a time of 0 or more is accepted.
  if (time != 0)
    lb_time_->setText(QString::fromStdWString(nim_comp::GetMessageTimeText(time, true)));
  SetPlainText(lb_last_msg_, QString::fromStdWString(text));
  // The tooltip copies the label's text and so must be set before the next line shortens it.
  SetPlainToolTip(lb_last_msg_, lb_last_msg_->text());
  SetElidedText(lb_last_msg_, kMessageWidth);
}

void SessionItemForm::SetUnreadCount(int count) {
  session_.unreadCount = count;
  head_->SetUnreadCount(count);
}

void SessionItemForm::SetTop(bool top) {
  session_.onTop = top;
  SetBackground(top ? kTop : kWhite);
}

void SessionItemForm::Select() {
  // Emitted before the row marks itself, so a directly connected receiver that resets all rows,
  // this one included, cannot undo the selection.
  emit SignalCloseOtherBorder(this);
  SetBackground(kSelected);
  selected_ = true;
}

void SessionItemForm::SetSelected(bool selected) {
  selected_ = selected;
  SetBackground(selected ? kSelected : (session_.onTop ? kTop : kWhite));
}

void SessionItemForm::MarkRead() {
  if (session_.unreadCount < 1) return;
  // Cleared before the hook runs, so a nested call finds nothing unread and returns.
  session_.unreadCount = 0;
  ImUiHooks& hooks = GetImUiHooks();
  if (hooks.markSessionRead) hooks.markSessionRead(session_.type, session_.sessionId);
}

void SessionItemForm::ReadOpened() {
  // Kept in a local because the member is cleared before the history is requested. With 3 unread 3
  // messages are asked for, with 35 only 20.
  const int unread = session_.unreadCount;
  if (unread == 0) return;
  session_.unreadCount = 0;
  ImUiHooks& hooks = GetImUiHooks();
  if (hooks.markSessionRead) hooks.markSessionRead(session_.type, session_.sessionId);
  if (hooks.queryChatHistory)
    hooks.queryChatHistory(session_.sessionId, session_.type, std::min(unread, 20));
}

void SessionItemForm::mousePressEvent(QMouseEvent* event) {
  ImUiHooks& hooks = GetImUiHooks();
  if (event->button() == Qt::LeftButton) {
    // The row may go while the session opens (a removal announced in between).
    const std::string id = session_.sessionId;
    const int type = session_.type;
    if (hooks.openSession) hooks.openSession(id);
    ReadOpened();
    // The first click also asks for 5 messages, whatever the unread count. With 3 unread it makes
    // two requests, for 3 and for 5; later clicks request only unread messages.
    if (first_open_) {
      first_open_ = false;
      if (hooks.queryChatHistory) hooks.queryChatHistory(id, type, 5);
    }
    Select();
  } else if (event->button() == Qt::RightButton) {
    setFocus(Qt::OtherFocusReason);
    emit customContextMenuRequested(event->pos());
  }
}

void SessionItemForm::enterEvent(QEvent*) {
  if (!selected_) SetBackground(kHover);
}

void SessionItemForm::leaveEvent(QEvent*) {
  if (!selected_) SetBackground(session_.onTop ? kTop : kWhite);
}

void SessionItemForm::SlotOpenContextMenu(QPoint pos) {
  // The first entry pins or unpins: rebuilt when the pin state changed since.
  if (menu_ && menu_top_ != session_.onTop) {
    delete menu_;
    menu_ = nullptr;
  }
  if (!menu_) {
    menu_top_ = session_.onTop;
    // The callback reads session_ when an entry is chosen, not when the menu is built, so
    // OnMenuItem works with the current record.
    menu_ = new MyMenu(ToWeakCallback([this](int id, int64_t) { OnMenuItem(id); }));
    menu_->AddMenuItem(kMenuTop, session_.onTop ? L"取消置顶" : L"置顶该会话");
    menu_->AddMenuItem(kMenuDelete, L"删除该会话");
    if (session_.type == kSessionTypeTeam) {
      menu_->AddMenuItem(kMenuClassDetail, L"查看班课详情");
    } else {
      menu_->AddMenuItem(kMenuStudent, L"查看学生详情");
    }
    menu_->AddMenuItem(kMenuClean, L"清空聊天记录");
    menu_->setFixedWidth(130);
  }
  menu_->move(mapToGlobal(pos));
  menu_->show();
}

void SessionItemForm::OnMenuItem(int id) {
  ImUiHooks& hooks = GetImUiHooks();
  // A copy, so the id handed to a hook stays valid even if the hook changes or removes this row's
  // record.
  const std::string session_id = session_.sessionId;
  switch (id) {
    case kMenuTop:
      // Asks for the opposite of the present state but does not change it here; the row follows
      // when SetTop or UpdateSession is called.
      if (hooks.setSessionTop) hooks.setSessionTop(session_id, session_.type, !session_.onTop);
      break;
    case kMenuDelete:
      if (hooks.deleteRecentSession) hooks.deleteRecentSession(session_id, session_.type);
      break;
    case kMenuClassDetail:
      if (hooks.checkClassDetail) hooks.checkClassDetail(session_id);
      break;
    case kMenuStudent:
      // The details may arrive after this function has returned, so the lambda captures nothing
      // from it and fetches the hooks again.
      UserCache::GetInstance()->GetMemberInfo(
          session_id, ToWeakCallback([](const MemberInfo& m) {
            ImUiHooks& h = GetImUiHooks();
            if (h.showStudent)
              h.showStudent(m.id, m.accId, m.portraitUrl, UTF16ToUTF8(m.nickName),
                            UTF16ToUTF8(m.remarkName));
          }));
      break;
    case kMenuClean:
      ImEventHub::GetInstance()->NotifyCleanChatList(session_id);
      break;
    default:
      break;
  }
}
