/*
 * Runs a chat page: a session list beside the open chat's title, course bar, bubble list and
 * composer. The constructor builds the widgets, and the first Refresh registers observers on the
 * event hub, whose events then drive the page. A session starts as a note in unbuilt_ holding its
 * type and newest records; OpenSession turns the note into a list in bubble_lists_ and swaps it
 * into the layout. Each ImUiHooks function is tested before use, and some answer through the
 * observers before they return, so rows and notes must be in place first. Late answers are checked
 * against current_list_.
 */
#include "im/ui/message_main_form.h"

#include <QEvent>
#include <algorithm>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "im/chat_controller.h"
#include "im/ui/add_members_form_ex.h"
#include "im/ui/base_bubble_list_form.h"
#include "im/ui/im_ui_hooks.h"
#include "im/ui/member_list_form.h"
#include "im/ui/sending_form.h"
#include "im/ui/session_item_form.h"
#include "im/ui/session_list_form.h"
#include "im/user_cache.h"
#include "ui/painted_shadow.h"
#include "ui/common_blank_page.h"
#include "ui/plain_text.h"
#include "ui/s_toast.h"
#include "ui/style_paint.h"
#include "ui/text_fitting.h"

namespace {

constexpr int kToastSeconds = 3;
constexpr int kFirstHistory = 5;
constexpr int kTeamNotFound = 802;  // the SDK's code for a send to a team that is gone
// Both popup offsets are pixels measured from the main window's frame: this one in from its right
// edge, the next one down from its top.
constexpr int kPopupRightInset = 13;
constexpr int kPopupTop = 110;

QFrame* Frame(QWidget* parent, const char* name) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QString::fromLatin1(name));
  return frame;
}

// NoFocus keeps the keyboard focus where it was when the button is clicked, so a click on the
// title bar does not take it from the text being typed.
QPushButton* Button(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setCursor(Qt::PointingHandCursor);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// Joins the name and the member count with no space: a team named Math with 12 members reads
// "Math(12)".
QString TeamTitle(const BaseSessionInfo& session) {
  return QString::fromStdWString(session.name) + "(" + QString::number(session.memberCount) + ")";
}

}  // namespace

MessageMainForm::MessageMainForm(QWidget* parent) : BaseWidget(parent) {
  InitImUiResources();
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  // BuildPage must run before the connects below, because it creates the buttons they name.
  BuildPage();
  ImUiHooks& hooks = GetImUiHooks();
  // The service starts loading the sessions now; they wait in its caches until the
  // first Refresh registers the page.
  if (hooks.queryChatList) hooks.queryChatList();
  connect(btn_start_teaching_, &QPushButton::clicked, this, &MessageMainForm::SlotStartCalling);
  connect(btn_team_member_, &QPushButton::clicked, this, &MessageMainForm::SlotShowTeamMembers);
  connect(btn_class_detail_, &QPushButton::clicked, this,
          &MessageMainForm::SlotOnClickClassDetail);
  connect(this, &MessageMainForm::SignalGetClassDetailFailed, this,
          &MessageMainForm::SlotGetClassDetailFailed);
  // One add-members form serves all teams. ShowAddMembers refills it for each use, so it is made
  // once here and stays hidden until then.
  add_members_ = new AddMembersFormEx(this);
  add_members_->hide();
}

// The popups and lists are children of the page; the hub's copies of the observers stay
// registered and do nothing from now on.
MessageMainForm::~MessageMainForm() = default;

// Builds two stacked pages: page_ with the sessions and the chat, page_2_ with the blank notice.
// The sizes are fixed, so a change to one part moves the others: of the 808 px width, three gaps
// of 15 and the 483 px bubble list leave 280 for the session list.
void MessageMainForm::BuildPage() {
  setFixedSize(kWidth, kHeight);
  SetStyledName(this, "wid_3");
  auto* main_layout = new QVBoxLayout(this);
  main_layout->setSpacing(0);
  main_layout->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  main_layout->addWidget(stack_);
  page_ = new QWidget;
  page_2_ = new QWidget;
  // The pages are created without a parent; the stack takes ownership of them here.
  stack_->addWidget(page_);
  stack_->addWidget(page_2_);

  auto* empty_layout = new QVBoxLayout(page_2_);
  empty_layout->setSpacing(0);
  empty_layout->setContentsMargins(0, 0, 0, 0);
  blank_page_ = new CommonBlankPage(
      L"您暂时没有任何新消息\n进入\"抢单\"页面，可以抢到全国各地的学员", std::wstring());
  blank_page_->setFixedSize(780, 526);
  // Starts hidden, as page_ is the one shown first; SetEmptyState shows it when it turns the stack
  // over.
  blank_page_->hide();
  empty_layout->addWidget(blank_page_, 0, Qt::AlignCenter);

  auto* main_layout_2 = new QHBoxLayout(page_);
  main_layout_2->setSpacing(15);
  main_layout_2->setContentsMargins(15, 15, 15, 15);
  fr_session_list_ = Frame(page_, "fr_session_list");
  fr_session_list_->setFixedWidth(SessionListForm::kWidth);
  auto* session_list_layout = new QVBoxLayout(fr_session_list_);
  session_list_layout->setSpacing(0);
  session_list_layout->setContentsMargins(0, 0, 0, 0);
  session_list_ = new SessionListForm(this);
  session_list_layout->addWidget(session_list_);
  main_layout_2->addWidget(fr_session_list_);

  fr_chat_form_ = Frame(page_, "fr_chat_form");
  auto* chat_form_layout = new QVBoxLayout(fr_chat_form_);
  chat_form_layout->setSpacing(1);
  chat_form_layout->setContentsMargins(0, 0, 0, 0);
  main_layout_2->addWidget(fr_chat_form_);

  QFrame* title = Frame(fr_chat_form_, "fr_chat_form_title");
  title->setFixedHeight(41);
  auto* title_layout = new QHBoxLayout(title);
  title_layout->setSpacing(12);
  title_layout->setContentsMargins(24, 0, 24, 0);
  lb_peer_name_ = new QLabel(title);
  lb_peer_name_->setObjectName("lb_peer_name");
  lb_peer_name_->setMinimumWidth(150);
  auto* status_icon = new QLabel(title);
  status_icon->setObjectName("lb_status_icon");
  btn_team_member_ = Button(tr("CHAT_FORM_BTN_TEAM_MEMBER"), title);
  btn_team_member_->setFixedSize(70, 20);
  btn_team_member_->hide();
  btn_start_teaching_ = Button(tr("CHAT_FORM_BTN_START_TEACHING"), title);
  btn_start_teaching_->setObjectName("btn_start_teaching");
  btn_start_teaching_->setFixedSize(72, 25);
  title_layout->addWidget(lb_peer_name_);
  title_layout->addWidget(status_icon);
  title_layout->addStretch(1);
  title_layout->addWidget(btn_team_member_);
  title_layout->addWidget(btn_start_teaching_);
  chat_form_layout->addWidget(title);

  fr_class_detail_ = Frame(fr_chat_form_, "fr_class_detail");
  fr_class_detail_->setFixedSize(kBubbleListWidth, 35);
  auto* class_layout = new QHBoxLayout(fr_class_detail_);
  class_layout->setContentsMargins(24, 0, 24, 0);
  auto* class_caption = new QLabel(tr("CHAT_FORM_LB_CLASS_TIME"), fr_class_detail_);
  class_caption->setObjectName("lb_kechengshijian");
  lb_class_time_ = new QLabel(fr_class_detail_);
  lb_class_time_->setObjectName("lb_class_time");
  btn_class_detail_ = Button(tr("CHAT_FORM_BTN_CLASS_DETAIL"), fr_class_detail_);
  btn_class_detail_->setFixedSize(96, 21);
  class_layout->addWidget(class_caption);
  class_layout->addWidget(lb_class_time_);
  class_layout->addStretch(1);
  class_layout->addWidget(btn_class_detail_);
  // The bar takes no room in the layout while hidden. OnClassDetailInfo shows it once the open
  // session has a course.
  fr_class_detail_->hide();
  chat_form_layout->addWidget(fr_class_detail_);

  fr_bubble_list_ = Frame(fr_chat_form_, "fr_bubble_list");
  fr_bubble_list_->setFixedWidth(kBubbleListWidth);
  // The title, the course bar and the composer have fixed heights, so the bubble list takes what
  // is left. Unless a style adds borders, that is 620 - 30 - 41 - 156 - 2 = 391 px, or 355 with
  // the 35 px course bar and its 1 px gap.
  fr_bubble_list_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  bubble_list_box_ = new QVBoxLayout(fr_bubble_list_);
  bubble_list_box_->setSpacing(0);
  bubble_list_box_->setContentsMargins(0, 0, 0, 0);
  chat_form_layout->addWidget(fr_bubble_list_);
  // Until a session opens: an empty list of no session, in neither map.
  initial_list_ = new P2PBubbleListForm(std::string(), kBubbleListWidth);
  initial_list_->setParent(fr_bubble_list_);
  bubble_list_box_->addWidget(initial_list_);
  current_list_ = initial_list_;

  QFrame* sending = Frame(fr_chat_form_, "fr_sending_form");
  sending->setFixedHeight(156);
  auto* sending_box_layout = new QVBoxLayout(sending);
  sending_box_layout->setSpacing(0);
  sending_box_layout->setContentsMargins(0, 0, 0, 0);
  composer_ = new SendingForm(this);
  sending_box_layout->addWidget(composer_);
  chat_form_layout->addWidget(sending);

  SetStyledName(btn_team_member_, "btn_152");
  SetStyledName(btn_class_detail_, "btn_text_437");
  SetStyledName(fr_class_detail_, "fr_401");
  // The page paints its ground and the chat frame's shadow on it.
  page_->setAutoFillBackground(true);
  QPalette ground = page_->palette();
  ground.setColor(QPalette::Window, QColor(0xF4, 0xF6, 0xF8));
  page_->setPalette(ground);
  // Alpha 51 of 255 makes the shadow's black one fifth opaque.
  SetPaintedShadow(fr_chat_form_, 20, QColor(0, 0, 0, 51), 8);
  SetStyledName(fr_chat_form_, "fr_441");
  SetStyledName(title, "fr_420");
  SetStyledName(sending, "fr_421");
  SetStyledName(fr_session_list_, "fr_1");
  // SetEmptyState decides from the stack's current page whether there is anything to switch, so
  // the starting page has to be page_, with its frames visible.
  stack_->setCurrentWidget(page_);
  // The page filters its own events, to follow being shown, hidden and activated. This comes last
  // because eventFilter uses session_list_, which has to exist by then.
  installEventFilter(this);
}

// Registers the observers first and only then reports the page ready and asks for the sessions, so
// that what the service hands over at that point finds its receivers. The flag is cleared before
// anything else, so a second call, even one made from within this one, cannot register them twice.
void MessageMainForm::Refresh() {
  if (!first_load_pending_) return;
  first_load_pending_ = false;
  ImUiHooks& hooks = GetImUiHooks();
  // The loading sign stays up until OnSessionList takes it down, which it does for an empty page
  // of sessions too.
  if (hooks.showLoading) hooks.showLoading(true);

  SessionObserver sessions;
  sessions.onSessionList = ToWeakCallback(
      [this](std::set<BaseSessionInfo> page, int next) { OnSessionList(page, next); });
  sessions.onTeamInfoUpdate = ToWeakCallback(
      [this](std::map<std::string, BaseSessionInfo> teams) { OnTeamInfoUpdate(teams); });
  sessions.onRemoveSession = ToWeakCallback([this](std::string id) { OnSessionRemoved(id); });
  sessions.onShowMessage =
      ToWeakCallback([this](std::string id, int type, bool) { OnShowMessage(id, type); });
  sessions.onSelectSession = ToWeakCallback([this](BaseSessionInfo s) { OnSelectSession(s); });
  sessions.onCheckExist = ToWeakCallback([this](std::string id) { OnCheckExist(id); });
  ImEventHub::GetInstance()->AddSessionObserver(sessions);

  ChatFormObserver chat;
  chat.onAddMessages = ToWeakCallback([this](BubbleList bubbles) { OnAddMessages(bubbles); });
  chat.onSendMsgSuccess = ToWeakCallback([this](std::string id, std::string msg, int64_t time) {
    OnSendMsgSuccess(id, msg, time);
  });
  chat.onSendMsgFailed = ToWeakCallback(
      [this](std::string id, std::string msg, int code) { OnSendMsgFailed(id, msg, code); });
  chat.onCleanChatList = ToWeakCallback([this](std::string id) { OnCleanChatList(id); });
  chat.onChatHistory =
      ToWeakCallback([this](std::string id, int status) { OnHistoryLoadingStatus(id, status); });
  chat.onClassDetailInfo =
      ToWeakCallback([this](std::string id, std::wstring period, int64_t course) {
        OnClassDetailInfo(id, period, course);
      });
  ImEventHub::GetInstance()->AddChatFormObserver(chat);
  if (hooks.addOpenSessionObserver)
    hooks.addOpenSessionObserver(ToWeakCallback([this](std::string id) { OpenSession(id); }));

  if (hooks.setChatWindowReady) hooks.setChatWindowReady();
  if (hooks.queryChatList) hooks.queryChatList();
}

// Looks the list up without making it, so asking never turns a noted session into a built one.
BaseBubbleListForm* MessageMainForm::bubble_list(const std::string& session_id) const {
  return ListOf(session_id);
}

QWidget* MessageMainForm::member_popup(const std::string& team_id) const {
  auto it = member_popups_.find(team_id);
  return it == member_popups_.end() ? nullptr : it->second.data();
}

// Gives 0 for an unknown session and also for one whose list is built, since its records have
// moved into the list by then. Zero therefore does not mean that the session is unknown.
size_t MessageMainForm::unbuilt_count(const std::string& session_id) const {
  auto it = unbuilt_.find(session_id);
  return it == unbuilt_.end() ? 0 : it->second.records.size();
}

// A session is either built or noted, not both, so the list alone answers when there is one and
// the waiting records are asked only otherwise.
bool MessageMainForm::knows_record(const std::string& session_id,
                                   const std::string& msg_id) const {
  if (BaseBubbleListForm* list = ListOf(session_id)) return list->knows(msg_id);
  auto it = unbuilt_.find(session_id);
  return it != unbuilt_.end() && it->second.records.knows(msg_id);
}

BaseBubbleListForm* MessageMainForm::ListOf(const std::string& session_id) const {
  auto it = bubble_lists_.find(session_id);
  return it == bubble_lists_.end() ? nullptr : it->second;
}

// Empty when no list is current, which is the case after the last session was removed.
std::string MessageMainForm::CurrentSessionId() const {
  return current_list_ ? current_list_->GetSessionId() : std::string();
}

// Aligns the popup's right edge 13 px inside the window's. For a window at (100, 50) that is 1000
// wide and a popup 200 wide, x is 100 + 1000 - 200 - 13 = 887 and y is 50 + 110 = 160.
QPoint MessageMainForm::MemberPopupPosition(const QRect& window, int width) {
  return QPoint(window.x() + window.width() - width - kPopupRightInset, window.y() + kPopupTop);
}

// ---- buttons ------------------------------------------------------------------------

void MessageMainForm::SlotStartCalling() {
  if (!current_list_) return;
  ImUiHooks& hooks = GetImUiHooks();
  if (hooks.startCallWithPeer) hooks.startCallWithPeer(current_list_->GetSessionId());
}

void MessageMainForm::SlotOnClickClassDetail() {
  if (!current_list_) return;
  ImUiHooks& hooks = GetImUiHooks();
  if (hooks.checkClassDetail) hooks.checkClassDetail(current_list_->GetSessionId());
}

void MessageMainForm::SlotGetClassDetailFailed(int, std::wstring message) {
  ShowToast(message, kToastSeconds);
}

// Keeps one popup per team: the first click makes it and later clicks place and raise the same
// one.
void MessageMainForm::SlotShowTeamMembers() {
  if (!current_list_) return;
  const std::string team_id = current_list_->GetSessionId();
  QWidget* popup = nullptr;
  auto it = member_popups_.find(team_id);
  if (it != member_popups_.end()) {
    popup = it->second;
    // The map holds guarded pointers, so a popup that was destroyed reads as null here. Its entry
    // stays, and the click does nothing instead of making a new popup.
    if (!popup) return;
  } else {
    auto* members = new MemberListForm(team_id, this);
    members->SetAddMemberCallback(ToWeakCallback(
        [this](const std::string& team, const std::vector<std::string>& ids) {
          ShowAddMembers(team, ids);
        }));
    member_popups_[team_id] = members;
    popup = members;
  }
  // Placed from the main window where it stands now.
  const QWidget* main_window = window();
  // The position depends on the popup's width, and the frame geometry is in screen coordinates, so
  // the popup has to be a window of its own for the move to land right.
  popup->move(MemberPopupPosition(main_window->frameGeometry(), popup->width()));
  popup->show();
  popup->raise();
  popup->activateWindow();
  popup->setFocus(Qt::PopupFocusReason);
}

// The form is shared between teams, so it is hidden and emptied before it takes the new team's id
// and candidates; otherwise people listed for the previous team would remain in it.
void MessageMainForm::ShowAddMembers(const std::string& team_id,
                                     const std::vector<std::string>& member_ids) {
  add_members_->hide();
  add_members_->ClearLists();
  add_members_->SetTeamId(team_id);
  add_members_->AddCandidates(member_ids);
  add_members_->show();
  add_members_->raise();
}

// Tells the service whether the teacher can see the chat, and marks the selected session read
// whenever the page comes into view. Events are only watched, never consumed: each goes on to the
// base class.
bool MessageMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == this) {
    ImUiHooks& hooks = GetImUiHooks();
    switch (event->type()) {
      case QEvent::WindowActivate:
        // The window's activation reaches a page of its stack that is not shown, too.
        if (!isVisible()) break;
        [[fallthrough]];
      case QEvent::Show:
        if (hooks.setChatWindowActive) hooks.setChatWindowActive(true);
        session_list_->MarkSelectedRead();
        break;
      case QEvent::Hide:
      case QEvent::WindowDeactivate:
        if (hooks.setChatWindowActive) hooks.setChatWindowActive(false);
        break;
      default:
        break;
    }
  }
  return BaseWidget::eventFilter(watched, event);
}

// ---- session switching --------------------------------------------------------------

void MessageMainForm::OpenSession(const std::string& session_id) {
  // Opening the session already shown returns here, so its course bar stays and neither its title
  // nor its course details are asked for again.
  if (current_list_ && current_list_->GetSessionId() == session_id) return;
  BaseBubbleListForm* list = ListOf(session_id);
  if (!list) list = BuildBubbleList(session_id);
  if (!list) return;
  // The box holds at most one list. It is empty after the last session was removed, and itemAt
  // then gives null.
  if (QLayoutItem* item = bubble_list_box_->itemAt(0)) {
    if (QWidget* shown = item->widget()) {
      shown->hide();
      bubble_list_box_->removeWidget(shown);
    }
  }
  // Only the shown session builds bubbles; the others keep their newest records.
  if (current_list_ && current_list_ != initial_list_) current_list_->SetOpen(false);
  // Set before the requests below, because their answers are compared with the current list and
  // would be dropped if it still named the old session.
  current_list_ = list;
  bubble_list_box_->addWidget(list);
  list->show();
  list->SetOpen(true);
  // The bar still holds the previous session's course, so it is hidden before the new details are
  // asked for; hiding it later could undo an answer that has already come.
  fr_class_detail_->hide();

  ImUiHooks& hooks = GetImUiHooks();
  // The kind of session is read from the list's class, which BuildBubbleList chose by the noted
  // type.
  const bool team = qobject_cast<TeamBubbleListForm*>(list) != nullptr;
  if (team) {
    if (hooks.getClassDetailInfo)
      hooks.getClassDetailInfo(
          session_id, ToWeakCallback([this](int code, std::wstring message, int64_t) {
            // Only a failure is handled here. The course itself arrives through the chat observer,
            // in OnClassDetailInfo.
            if (code != 0) emit SignalGetClassDetailFailed(code, message);
          }));
    btn_team_member_->show();
    btn_start_teaching_->hide();
    const BaseSessionInfo session =
        hooks.getSessionInfo ? hooks.getSessionInfo(session_id) : BaseSessionInfo();
    SetPlainText(lb_peer_name_, TeamTitle(session));
  } else {
    btn_team_member_->hide();
    btn_start_teaching_->show();
    // The previous name stays until the profile comes.
    UserCache::GetInstance()->GetMemberInfo(
        session_id, ToWeakCallback([this, session_id](const MemberInfo& member) {
          // A late profile of a session no longer shown leaves the title alone.
          if (CurrentSessionId() == session_id)
            SetPlainText(lb_peer_name_, QString::fromStdWString(member.nickName));
        }));
  }
  composer_->SetSession(list->GetSessionId(), team ? kSessionTypeTeam : kSessionTypeP2P);
  if (hooks.setCurrentSessionId) hooks.setCurrentSessionId(session_id);
}

// Safe to repeat: a session already built or noted keeps its list or its records. Types other than
// peer and team get no note, so such a session cannot be opened and its messages are not kept.
void MessageMainForm::EnsureBubbleList(const std::string& session_id, int type) {
  if (bubble_lists_.count(session_id) || unbuilt_.count(session_id)) return;
  if (type != kSessionTypeP2P && type != kSessionTypeTeam) return;
  // A list is a scroll area with its column: a burst of new students must not make a
  // thousand of them at once.
  unbuilt_.emplace(session_id, Unbuilt{type, WaitingRecords(BaseBubbleListForm::kMaxBubbles)});
}

// Moves a session from unbuilt_ to bubble_lists_, so that it is in just one of the two maps
// afterwards. Returns null when there is no note for it.
BaseBubbleListForm* MessageMainForm::BuildBubbleList(const std::string& session_id) {
  auto unbuilt = unbuilt_.find(session_id);
  if (unbuilt == unbuilt_.end()) return nullptr;
  const int type = unbuilt->second.type;
  BaseBubbleListForm* list = nullptr;
  if (type == kSessionTypeP2P) {
    list = new P2PBubbleListForm(session_id, kBubbleListWidth);
  } else if (type == kSessionTypeTeam) {
    list = new TeamBubbleListForm(session_id, kBubbleListWidth);
  } else {
    return nullptr;
  }
  // Owned by the page through the bubble frame; hidden and in no layout until opened.
  list->setParent(fr_bubble_list_);
  list->hide();
  // Closed before it takes the records, so the list keeps them as waiting ones; the bubbles are
  // built when OpenSession opens it.
  list->SetOpen(false);
  list->AdoptWaiting(std::move(unbuilt->second.records));
  unbuilt_.erase(unbuilt);
  bubble_lists_[session_id] = list;
  return list;
}

// Acts only when the stack shows the other page, so repeated calls with the same value do nothing
// and callers need not track the state.
void MessageMainForm::SetEmptyState(bool empty) {
  if (empty && stack_->currentWidget() == page_) {
    blank_page_->show();
    fr_chat_form_->hide();
    fr_session_list_->hide();
    stack_->setCurrentWidget(page_2_);
  } else if (!empty && stack_->currentWidget() == page_2_) {
    blank_page_->hide();
    stack_->setCurrentWidget(page_);
    fr_chat_form_->show();
    fr_session_list_->show();
  }
}

// ---- session events -----------------------------------------------------------------

void MessageMainForm::OnSessionList(const std::set<BaseSessionInfo>& page, int) {
  // Read before the rows are added, since afterwards the list would no longer tell the first page
  // from a later one.
  const bool was_empty = session_list_->IsEmpty();
  session_list_->AddSessions(page);
  ImUiHooks& hooks = GetImUiHooks();
  bool first = true;
  for (const BaseSessionInfo& session : page) {
    // Must precede the request below: its answer, OnCheckExist, opens the session, and that needs
    // both the row and this note.
    EnsureBubbleList(session.sessionId, session.type);
    if (first && was_empty) {
      // Answered with OnCheckExist before it returns: the first session opens.
      if (hooks.getTeamSessionInfo) hooks.getTeamSessionInfo(session.sessionId, session.type);
      // Asked after the session was opened, because OnHistoryLoadingStatus ignores a session that
      // has no list yet.
      if (hooks.queryChatHistory) hooks.queryChatHistory(session.sessionId, session.type, kFirstHistory);
    }
    first = false;
  }
  SetEmptyState(session_list_->IsEmpty());
  if (hooks.showLoading) hooks.showLoading(false);
}

// Refreshes only the title, and only if the open session is among those updated. A team shows its
// member count, a peer just the name.
void MessageMainForm::OnTeamInfoUpdate(const std::map<std::string, BaseSessionInfo>& sessions) {
  if (!current_list_) return;
  auto it = sessions.find(current_list_->GetSessionId());
  if (it == sessions.end()) return;
  const BaseSessionInfo& session = it->second;
  SetPlainText(lb_peer_name_, session.type == kSessionTypeTeam
                                   ? TeamTitle(session)
                                   : QString::fromStdWString(session.name));
}

// Drops the row and the note, moves the page to the first remaining row or to the blank page, and
// deletes the list last. The page goes to the first row even if the removed session was not the
// one shown.
void MessageMainForm::OnSessionRemoved(const std::string& session_id) {
  session_list_->RemoveSession(session_id);
  unbuilt_.erase(session_id);
  // The list is only looked up here, not yet deleted: it may be the current one, and OpenSession
  // still reads its id, hides it and closes it while switching away.
  BaseBubbleListForm* removed = ListOf(session_id);
  if (session_list_->IsEmpty()) {
    if (current_list_) {
      current_list_->hide();
      bubble_list_box_->removeWidget(current_list_);
    }
    current_list_ = nullptr;
    SetEmptyState(true);
  } else {
    const std::string first = session_list_->SelectFirstRow();
    OpenSession(first);
    ReadShownSession(first);
  }
  if (removed) {
    if (current_list_ == removed) {
      // The first row was the removed one's own list: nothing else to show.
      bubble_list_box_->removeWidget(removed);
      current_list_ = nullptr;
    }
    bubble_lists_.erase(session_id);
    delete removed;
  }
}

// Brings the session's row up for a new message, below the rows pinned to the top; a pinned row
// keeps its place. A session without a row is noted first and then gets one through the service.
void MessageMainForm::OnShowMessage(const std::string& session_id, int type) {
  if (SessionItemForm* row = session_list_->FindRow(session_id)) {
    if (!row->IsTop()) session_list_->MoveBelowTop(session_id);
  } else {
    EnsureBubbleList(session_id, type);
    ImUiHooks& hooks = GetImUiHooks();
    // Answered with OnSelectSession before it returns, which adds the row.
    if (hooks.selectSession) hooks.selectSession(session_id, type);
  }
  // With a single row there is nothing else to show, so that chat is opened at once. If it is open
  // already, OpenSession returns without touching it.
  if (session_list_->RowCount() == 1) {
    session_list_->SelectRow(session_id);
    OpenSession(session_id);
    ReadShownSession(session_id);
  }
}

// Leaves the blank page before adding the row, since the first session may arrive while the page
// is empty.
void MessageMainForm::OnSelectSession(const BaseSessionInfo& session) {
  SetEmptyState(false);
  session_list_->AddSession(session);
  EnsureBubbleList(session.sessionId, session.type);
}

// Answers the service's check by bringing the session to the front: opened, moved up, selected and
// read. Without a row nothing happens, so callers have to add the row first.
void MessageMainForm::OnCheckExist(const std::string& session_id) {
  SessionItemForm* row = session_list_->FindRow(session_id);
  if (!row) return;
  if (!current_list_ || current_list_->GetSessionId() != session_id) OpenSession(session_id);
  if (!row->IsTop()) session_list_->MoveBelowTop(session_id);
  session_list_->SelectRow(session_id);
  ReadShownSession(session_id);
}

void MessageMainForm::ReadShownSession(const std::string& session_id) {
  // A chat the page opened for the teacher and shows him is read, as one he opens himself;
  // one opened while the page is hidden is read when the page shows (the selected row).
  if (!isVisible()) return;
  if (SessionItemForm* row = session_list_->FindRow(session_id)) row->ReadOpened();
}

// ---- chat events --------------------------------------------------------------------

void MessageMainForm::OnAddMessages(const BubbleList& bubbles) {
  // Each list takes its records as one batch, so that it builds only what it keeps.
  std::vector<std::pair<BaseBubbleListForm*, std::vector<BubblePtr>>> batches;
  for (const BubblePtr& bubble : bubbles) {
    if (!bubble) continue;
    const std::string session_id = bubble->GetSessionId();
    if (BaseBubbleListForm* list = ListOf(session_id)) {
      // Batches keep the order of arrival. Records A1, B1, A2 for two built lists become A with
      // {A1, A2} and B with {B1}, so A is updated once, not twice.
      auto batch = std::find_if(batches.begin(), batches.end(),
                                [list](const auto& b) { return b.first == list; });
      if (batch == batches.end()) batch = batches.emplace(batches.end(), list, std::vector<BubblePtr>());
      batch->second.push_back(bubble);
    } else {
      auto unbuilt = unbuilt_.find(session_id);
      if (unbuilt != unbuilt_.end()) unbuilt->second.records.Add(bubble);
    }
  }
  for (const auto& batch : batches) batch.first->AddRecords(batch.second);
}

// Passes status 0 and the time of sending to the message in its list. A session without a list is
// skipped, here and for a failed send.
void MessageMainForm::OnSendMsgSuccess(const std::string& session_id, const std::string& msg_id,
                                       int64_t time) {
  if (BaseBubbleListForm* list = ListOf(session_id)) list->UpdateSendStatus(msg_id, 0, time);
}

void MessageMainForm::OnSendMsgFailed(const std::string& session_id, const std::string& msg_id,
                                      int code) {
  if (BaseBubbleListForm* list = ListOf(session_id))
    list->UpdateSendStatus(msg_id, code == kTeamNotFound ? 2 : 1, -1);
}

// Clears whichever holder the session has, the built list or the waiting records. The row and the
// note stay, so the session can still be opened and receive messages.
void MessageMainForm::OnCleanChatList(const std::string& session_id) {
  if (BaseBubbleListForm* list = ListOf(session_id)) list->ClearBubbles();
  auto unbuilt = unbuilt_.find(session_id);
  if (unbuilt != unbuilt_.end()) unbuilt->second.records.Clear();
}

// Only built lists have a history state; a status for a session not opened yet is ignored.
void MessageMainForm::OnHistoryLoadingStatus(const std::string& session_id, int status) {
  BaseBubbleListForm* list = ListOf(session_id);
  if (!list) return;
  // A failed query leaves the history to be asked for again.
  list->SetHistoryLoadingStatus(status == kChatHistoryFailed ? kHistoryLoadMore : status);
}

void MessageMainForm::OnClassDetailInfo(const std::string& session_id, const std::wstring& period,
                                        int64_t course_id) {
  // Drops an answer that comes after the teacher has moved to another session, and a course id of
  // 0, for which the bar stays hidden as OpenSession left it.
  if (!current_list_ || current_list_->GetSessionId() != session_id || course_id == 0) return;
  lb_class_time_->setText(QString::fromStdWString(period));
  fr_class_detail_->show();
}
