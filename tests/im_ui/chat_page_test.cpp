// The chat page: its first load, switching sessions, the hub's session and chat events,
// the title bar's buttons and the member popup, and the page's active state.
#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QPointer>
#include <QStackedWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "im/chat_controller.h"
#include "im/im_event_hub.h"
#include "im/ui/base_bubble_form.h"
#include "im/ui/base_bubble_list_form.h"
#include "im/ui/base_chat_bubble.h"
#include "im/ui/message_main_form.h"
#include "im/ui/sending_form.h"
#include "im/ui/session_item_form.h"
#include "im/ui/session_list_form.h"
#include "im_ui_test_util.h"
#include "ui/common_blank_page.h"
#include "support/wait_for.h"

using namespace imuitest;

namespace {

BaseSessionInfo Session(const std::string& id, int64_t time, SessionType type = kSessionTypeP2P,
                        bool top = false) {
  BaseSessionInfo s;
  s.sessionId = id;
  s.type = type;
  s.lastMsgTime = time;
  s.onTop = top;
  return s;
}

std::shared_ptr<BaseBubbleInfo> Text(const std::string& session, const std::string& id,
                                     int64_t time) {
  auto record = std::make_shared<RichTextBubbleInfo>(TextRecord(id, time, "你好"));
  record->sessionId = session;
  return record;
}

class ChatPageTest : public ::testing::Test {
 protected:
  ChatPageTest() {
    ImEventHub::GetInstance()->ClearForTest();
    page = std::make_unique<MessageMainForm>();
  }
  ~ChatPageTest() override {
    page.reset();
    ImEventHub::GetInstance()->ClearForTest();
  }
  ImEventHub* hub() { return ImEventHub::GetInstance(); }
  // The page joined, then the first page of sessions: `team1` (a team) and `stu1`.
  void LoadTwoSessions() {
    service.known_sessions["team1"] = Session("team1", 0, kSessionTypeTeam);
    service.known_sessions["team1"].name = L"围棋A班";
    service.known_sessions["team1"].memberCount = 12;
    page->Refresh();
    service.session_calls.clear();
    hub()->NotifySessionList({Session("team1", 2000, kSessionTypeTeam), Session("stu1", 1000)}, 0);
  }
  std::string Shown() const {
    return page->current_list() ? page->current_list()->GetSessionId() : std::string("<none>");
  }

  FakeImService service;
  std::unique_ptr<MessageMainForm> page;
};

TEST_F(ChatPageTest, OnlyTheFirstRefreshJoinsTheServiceAndReleasesItsRecords) {
  EXPECT_EQ(service.session_calls, std::vector<std::string>{"chat list"});
  // Before the first Refresh the page hears nothing.
  hub()->NotifySessionList({Session("stu1", 1000)}, 0);
  EXPECT_TRUE(page->session_list()->IsEmpty());
  service.session_calls.clear();
  page->Refresh();
  EXPECT_EQ(service.session_calls, (std::vector<std::string>{"ready", "chat list"}));
  EXPECT_EQ(service.loading, std::vector<bool>{true});
  EXPECT_EQ(service.open_observers.size(), 1u);
  service.session_calls.clear();
  page->Refresh();
  EXPECT_TRUE(service.session_calls.empty());
  EXPECT_EQ(service.open_observers.size(), 1u);
}

TEST_F(ChatPageTest, TheFirstPageOpensItsFirstSessionAndLaterPagesOpenNothing) {
  LoadTwoSessions();
  EXPECT_EQ(service.session_calls,
            (std::vector<std::string>{"team team1", "exists team1 1", "class detail team1",
                                      "history team1 5"}));
  EXPECT_EQ(page->session_list()->Order(), (std::vector<std::string>{"team1", "stu1"}));
  EXPECT_EQ(Shown(), "team1");
  EXPECT_TRUE(page->session_list()->FindRow("team1")->IsSelected());
  EXPECT_EQ(page->peer_name()->text(), QStringLiteral("围棋A班(12)"));
  EXPECT_FALSE(page->team_member_button()->isHidden());
  EXPECT_TRUE(page->start_teaching_button()->isHidden());
  EXPECT_EQ(page->composer()->session_id(), "team1");
  EXPECT_EQ(service.current_session, "team1");
  EXPECT_EQ(service.loading, (std::vector<bool>{true, false}));
  EXPECT_EQ(page->bubble_list("stu1"), nullptr) << "made when it first opens";

  service.session_calls.clear();
  hub()->NotifySessionList({Session("stu2", 500)}, 1);
  EXPECT_TRUE(service.session_calls.empty());
  EXPECT_EQ(Shown(), "team1");
  EXPECT_EQ(page->bubble_list("stu2"), nullptr);
  Click(page->session_list()->FindRow("stu2"));
  EXPECT_EQ(Shown(), "stu2");
  ASSERT_NE(page->bubble_list("stu2"), nullptr);
  EXPECT_TRUE(page->bubble_list("team1")->isHidden());
}

TEST_F(ChatPageTest, APageWithoutSessionsShowsTheEmptyPage) {
  page->Refresh();
  hub()->NotifySessionList({}, 0);
  EXPECT_EQ(page->stack()->currentIndex(), 1);
  EXPECT_FALSE(page->blank_page()->isHidden());
  EXPECT_EQ(service.loading, (std::vector<bool>{true, false}));
  // A message of a new session brings the chat back with that session open.
  hub()->NotifyShowMessage("stu9", kSessionTypeP2P, false);
  EXPECT_EQ(page->stack()->currentIndex(), 0);
  EXPECT_EQ(Shown(), "stu9");
  EXPECT_TRUE(page->session_list()->FindRow("stu9")->IsSelected());
}

TEST_F(ChatPageTest, SwitchingSessionsSetsTitleButtonsComposerAndClassBar) {
  LoadTwoSessions();
  hub()->NotifyClassDetailInfo("team1", L"09月05日-12月31日", 880001);
  EXPECT_FALSE(page->class_bar()->isHidden());
  EXPECT_EQ(page->class_time()->text(), QStringLiteral("09月05日-12月31日"));

  service.session_calls.clear();
  service.open_observers.front()("stu1");
  EXPECT_EQ(Shown(), "stu1");
  EXPECT_TRUE(page->class_bar()->isHidden());
  EXPECT_TRUE(page->team_member_button()->isHidden());
  EXPECT_FALSE(page->start_teaching_button()->isHidden());
  EXPECT_TRUE(page->bubble_list("team1")->isHidden());
  // The team's name stays until the profile comes.
  EXPECT_EQ(page->peer_name()->text(), QStringLiteral("围棋A班(12)"));
  service.AnswerProfiles({{"stu1", "林小雨"}});
  EXPECT_EQ(page->peer_name()->text(), QStringLiteral("林小雨"));
  EXPECT_EQ(page->composer()->session_id(), "stu1");
  EXPECT_EQ(service.current_session, "stu1");

  // Opening the session shown again asks nothing of anyone.
  service.session_calls.clear();
  const size_t requests = service.profile_requests();
  service.current_session.clear();
  service.open_observers.front()("stu1");
  EXPECT_TRUE(service.session_calls.empty());
  EXPECT_EQ(service.profile_requests(), requests);
  EXPECT_TRUE(service.current_session.empty());
  // An id without a list changes nothing either.
  service.open_observers.front()("nobody");
  EXPECT_EQ(Shown(), "stu1");

  // The class bar: only the current session's detail with a course id.
  hub()->NotifyClassDetailInfo("team1", L"x", 1);
  hub()->NotifyClassDetailInfo("stu1", L"x", 0);
  EXPECT_TRUE(page->class_bar()->isHidden());
}

TEST_F(ChatPageTest, TeamTitleFollowsTeamInfoAndAFailedClassDetailIsReported) {
  page->Refresh();
  hub()->NotifySessionList({Session("team2", 1000, kSessionTypeTeam)}, 0);
  EXPECT_EQ(page->peer_name()->text(), "(0)");
  BaseSessionInfo team = Session("team2", 1000, kSessionTypeTeam);
  team.name = L"象棋B班";
  team.memberCount = 7;
  hub()->NotifyTeamInfoUpdate({{"other", Session("other", 0)}});
  EXPECT_EQ(page->peer_name()->text(), "(0)");
  hub()->NotifyTeamInfoUpdate({{"team2", team}});
  EXPECT_EQ(page->peer_name()->text(), QStringLiteral("象棋B班(7)"));

  std::vector<std::wstring> failed;
  QObject::connect(page.get(), &MessageMainForm::SignalGetClassDetailFailed,
                   [&failed](int, std::wstring message) { failed.push_back(message); });
  ASSERT_EQ(service.class_detail_replies.size(), 1u);
  service.class_detail_replies[0](0, L"", 5);
  EXPECT_TRUE(failed.empty());
  service.class_detail_replies[0](30004, L"班课不存在", 0);
  EXPECT_EQ(failed, std::vector<std::wstring>{L"班课不存在"});
  EXPECT_TRUE(page->class_bar()->isHidden());
}

TEST_F(ChatPageTest, AMessageOfAnUnlistedSessionAddsItsRowAndListAndMovesRowsBelowPins) {
  page->Refresh();
  hub()->NotifySessionList({Session("pinned", 100, kSessionTypeP2P, true), Session("stu1", 50)}, 0);
  service.session_calls.clear();
  hub()->NotifyShowMessage("stu2", kSessionTypeP2P, false);
  EXPECT_EQ(service.session_calls, std::vector<std::string>{"select stu2 0"});
  ASSERT_NE(page->session_list()->FindRow("stu2"), nullptr);
  EXPECT_EQ(page->session_list()->Order(),
            (std::vector<std::string>{"pinned", "stu2", "stu1"}));
  EXPECT_EQ(Shown(), "pinned") << "more than one row: nothing opens";
  hub()->NotifyShowMessage("stu1", kSessionTypeP2P, false);
  EXPECT_EQ(page->session_list()->Order(),
            (std::vector<std::string>{"pinned", "stu1", "stu2"}));
  hub()->NotifyShowMessage("pinned", kSessionTypeP2P, false);
  EXPECT_EQ(page->session_list()->Order().front(), "pinned");
}

TEST_F(ChatPageTest, RemovingSessionsOpensTheFirstRowAndTheLastOneEmptiesThePage) {
  LoadTwoSessions();
  service.open_observers.front()("stu1");
  QPointer<BaseBubbleListForm> stu1 = page->bubble_list("stu1");
  hub()->NotifyRemoveSession("stu1");
  EXPECT_EQ(Shown(), "team1");
  EXPECT_TRUE(page->session_list()->FindRow("team1")->IsSelected());
  EXPECT_TRUE(stu1.isNull());
  EXPECT_EQ(page->bubble_list("stu1"), nullptr);
  // Messages of the removed session find no list.
  hub()->NotifyAddMessages({Text("stu1", "m1", 1000)});

  hub()->NotifyRemoveSession("team1");
  EXPECT_EQ(Shown(), "<none>");
  EXPECT_EQ(page->stack()->currentIndex(), 1);
  // Without a current list the buttons do nothing.
  service.calls.clear();
  page->SlotStartCalling();
  page->SlotShowTeamMembers();
  EXPECT_TRUE(service.calls.empty());
}

TEST_F(ChatPageTest, ChatEventsGoToTheListOfTheirSession) {
  LoadTwoSessions();
  BaseBubbleListForm* team = page->bubble_list("team1");
  hub()->NotifyAddMessages({Text("stu1", "a", 1000), Text("ghost", "b", 1000),
                            Text("team1", "c", 2000)});
  EXPECT_TRUE(page->knows_record("stu1", "a")) << "kept for the list made when it opens";
  EXPECT_TRUE(team->knows("c"));
  EXPECT_FALSE(page->knows_record("stu1", "b"));
  EXPECT_FALSE(team->knows("b"));

  auto own = std::make_shared<RichTextBubbleInfo>(TextRecord("d", 3000, "好", kBubbleSideOwn, true));
  own->sessionId = "team1";
  own->sendState = kSendStateSending;
  auto other = std::make_shared<RichTextBubbleInfo>(TextRecord("e", 3001, "好", kBubbleSideOwn, true));
  other->sessionId = "team1";
  other->sendState = kSendStateSending;
  hub()->NotifyAddMessages({own, other});
  hub()->NotifySendMsgFailed("team1", "d", 802);
  hub()->NotifySendMsgFailed("team1", "e", 408);
  EXPECT_NE(team->chat_bubble("d")->findChild<QLabel*>("lb_resend"), nullptr);
  EXPECT_NE(team->chat_bubble("e")->findChild<QLabel*>("lb_resend"), nullptr);
  hub()->NotifySendMsgSuccess("team1", "c", 5555);
  EXPECT_EQ(team->chat_bubble("c")->msg_time(), 5555);
  // A failed query leaves the history to be asked for again.
  hub()->NotifyChatHistory("team1", kChatHistoryFailed);
  EXPECT_EQ(team->loading_status(), kHistoryLoadMore);
  EXPECT_EQ(team->history_button()->text(), QStringLiteral("点击加载历史消息"));

  service.open_observers.front()("stu1");
  BaseBubbleListForm* stu = page->bubble_list("stu1");
  ASSERT_NE(stu, nullptr);
  EXPECT_NE(stu->chat_bubble("a"), nullptr);
  hub()->NotifyChatHistory("stu1", kChatHistoryNone);
  EXPECT_EQ(stu->loading_status(), kHistoryLoadedAll);
  hub()->NotifyCleanChatList("stu1");
  EXPECT_EQ(stu->chat_bubble("a"), nullptr);
  EXPECT_NE(team->chat_bubble("c"), nullptr);
}

TEST_F(ChatPageTest, TheMemberButtonShowsOnePopupPerTeamBesideTheMainWindow) {
  EXPECT_EQ(MessageMainForm::MemberPopupPosition(QRect(100, 50, 1000, 680), 200),
            QPoint(887, 160));
  LoadTwoSessions();
  page->move(40, 30);
  page->show();
  Click(page->team_member_button());
  QWidget* popup = page->member_popup("team1");
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->pos(), MessageMainForm::MemberPopupPosition(page->frameGeometry(),
                                                               popup->width()));
  popup->hide();
  page->move(60, 30);
  Click(page->team_member_button());
  EXPECT_EQ(page->member_popup("team1"), popup);
  EXPECT_EQ(popup->pos(), MessageMainForm::MemberPopupPosition(page->frameGeometry(),
                                                               popup->width()));
  EXPECT_EQ(std::count(service.session_calls.begin(), service.session_calls.end(),
                       "members team1"),
            1);

  service.calls.clear();
  service.open_observers.front()("stu1");
  Click(page->start_teaching_button());
  EXPECT_EQ(service.calls, std::vector<std::string>{"stu1"});
}

TEST_F(ChatPageTest, ShowingThePageMakesItActiveAndReadsTheSelectedRow) {
  page->Refresh();
  BaseSessionInfo unread = Session("stu1", 1000);
  unread.unreadCount = 4;
  hub()->NotifySessionList({unread}, 0);
  service.session_calls.clear();
  page->show();
  EXPECT_TRUE(service.chat_window_active);
  EXPECT_EQ(service.session_calls, std::vector<std::string>{"read 0 stu1"});
  page->hide();
  EXPECT_FALSE(service.chat_window_active);
}

// A chat the page opens by itself while it shows is read, as one the teacher opens with a
// click: its unread messages are marked read and asked for (at most 20). Opened while the
// page is hidden it stays unread until the page shows.
TEST_F(ChatPageTest, AChatThePageOpensWhileShownIsRead) {
  struct Case {
    const char* what;
    bool shown;
    std::function<void()> open;  // brings the session "stu1", 3 unread, on show
    std::vector<std::string> calls;           // the reads and histories that follow
  };
  const auto unread = [](const std::string& id, int64_t time, int count) {
    BaseSessionInfo s = Session(id, time);
    s.unreadCount = count;
    return s;
  };
  const std::vector<Case> cases = {
      {"the first page's first chat", true,
       [&] { hub()->NotifySessionList({unread("stu1", 2000, 3)}, 0); },
       {"read 0 stu1", "history stu1 3", "history stu1 5"}},
      {"the first page's first chat, the page hidden", false,
       [&] { hub()->NotifySessionList({unread("stu1", 2000, 3)}, 0); },
       {"history stu1 5"}},
      {"the first row after the shown chat's removal", true,
       [&] {
         hub()->NotifySessionList({unread("stu0", 3000, 0), unread("stu1", 2000, 3)}, 0);
         hub()->NotifyRemoveSession("stu0");
       },
       {"read 0 stu1", "history stu1 3"}},
      {"the only chat's first message", true,
       [&] {
         hub()->NotifySessionList({}, 0);
         service.session_calls.clear();
         hub()->NotifySelectSession(unread("stu1", 2000, 3));
         hub()->NotifyShowMessage("stu1", kSessionTypeP2P, false);
       },
       {"read 0 stu1", "history stu1 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    page = std::make_unique<MessageMainForm>();
    page->Refresh();
    if (c.shown) page->show();
    service.session_calls.clear();
    c.open();
    EXPECT_EQ(Shown(), "stu1");
    std::vector<std::string> reads;
    for (const std::string& call : service.session_calls)
      if (call.rfind("read ", 0) == 0 || call.rfind("history stu1", 0) == 0) reads.push_back(call);
    EXPECT_EQ(reads, c.calls);
    page.reset();
    ImEventHub::GetInstance()->ClearForTest();
  }
}

// Under a flood only the shown session builds bubbles: a closed one keeps the newest of
// its records, builds them when the teacher opens it, and pages back from the oldest kept.
TEST_F(ChatPageTest, AClosedSessionBuildsNoBubblesAndKeepsOnlyItsNewestRecords) {
  LoadTwoSessions();
  page->resize(MessageMainForm::kWidth, MessageMainForm::kHeight);
  page->show();
  const int64_t t0 = 1700000000000;
  const int flood = 1000;
  BubbleList records;
  for (int i = 0; i < flood; ++i) records.push_back(Text("stu1", "s" + std::to_string(i), t0 + i));
  hub()->NotifyAddMessages(records);
  EXPECT_EQ(page->bubble_list("stu1"), nullptr) << "the session is not shown";
  EXPECT_EQ(page->unbuilt_count("stu1"), size_t(BaseBubbleListForm::kMaxBubbles));
  EXPECT_FALSE(page->knows_record("stu1", "s0"));
  EXPECT_TRUE(page->knows_record("stu1", "s" + std::to_string(flood - 1)));

  Click(page->session_list()->FindRow("stu1"));
  ASSERT_EQ(Shown(), "stu1");
  BaseBubbleListForm* stu = page->bubble_list("stu1");
  ASSERT_NE(stu, nullptr);
  EXPECT_EQ(stu->frame_count(), BaseBubbleListForm::kMaxBubbles);
  EXPECT_EQ(stu->waiting_count(), 0u);
  EXPECT_EQ(page->unbuilt_count("stu1"), 0u);
  EXPECT_NE(stu->chat_bubble("s" + std::to_string(flood - 1)), nullptr);
  ASSERT_FALSE(service.anchors.empty());
  EXPECT_EQ(service.anchors.back(),
            std::make_pair(std::string("stu1"), t0 + flood - BaseBubbleListForm::kMaxBubbles));

  // The team is closed now: its messages wait.
  BaseBubbleListForm* team = page->bubble_list("team1");
  const int team_frames = team->frame_count();
  hub()->NotifyAddMessages({Text("team1", "t1", t0)});
  EXPECT_EQ(team->frame_count(), team_frames);
  EXPECT_TRUE(team->knows("t1"));
  Click(page->session_list()->FindRow("team1"));
  ASSERT_EQ(Shown(), "team1");
  EXPECT_NE(team->chat_bubble("t1"), nullptr);
  // The student's session, closed, keeps only its newest frames.
  EXPECT_EQ(stu->frame_count(), BaseBubbleListForm::kMaxClosedFrames);
  EXPECT_NE(stu->chat_bubble("s" + std::to_string(flood - 1)), nullptr);
  EXPECT_EQ(stu->loading_status(), kHistoryLoadMore);
}

// A burst of first messages from many new students adds their rows and makes no bubble
// list: a session's list is made when the teacher first opens it, with what came before.
TEST_F(ChatPageTest, NewSessionsMakeTheirBubbleListsWhenFirstOpened) {
  LoadTwoSessions();
  const int lists_before = page->findChildren<BaseBubbleListForm*>().size();
  const int burst = 300;
  for (int i = 0; i < burst; ++i) {
    const std::string id = "new" + std::to_string(i);
    hub()->NotifyShowMessage(id, kSessionTypeP2P, false);
    hub()->NotifyAddMessages({Text(id, "m" + std::to_string(i), 5000 + i)});
  }
  EXPECT_EQ(page->session_list()->RowCount(), burst + 2);
  EXPECT_EQ(page->findChildren<BaseBubbleListForm*>().size(), lists_before);
  EXPECT_EQ(page->bubble_list("new297"), nullptr);
  EXPECT_TRUE(page->knows_record("new297", "m297"));
  EXPECT_EQ(Shown(), "team1");

  Click(page->session_list()->FindRow("new297"));
  ASSERT_EQ(Shown(), "new297");
  BaseBubbleListForm* list = page->bubble_list("new297");
  ASSERT_NE(list, nullptr);
  EXPECT_NE(list->chat_bubble("m297"), nullptr);
  EXPECT_EQ(page->findChildren<BaseBubbleListForm*>().size(), lists_before + 1);
  // Removing a session whose list was never made forgets its records.
  hub()->NotifyRemoveSession("new298");
  EXPECT_FALSE(page->knows_record("new298", "m298"));
  EXPECT_EQ(page->session_list()->FindRow("new298"), nullptr);
}

// Counts the moves of session rows: each is a row laid out at a new place.
class RowMoves : public QObject {
 public:
  RowMoves() { qApp->installEventFilter(this); }
  ~RowMoves() override { qApp->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Move && qobject_cast<SessionItemForm*>(watched)) ++count;
    return false;
  }
};

// A burst of new students on the shown page lays the session column out once, not once
// per new row (which moves every row below the new one each time).
TEST_F(ChatPageTest, ABurstOfNewSessionsLaysTheColumnOutOnce) {
  page->show();
  LoadTwoSessions();
  ASSERT_WAIT_EQ(page->session_list()->FindRow("stu1")->y(), SessionItemForm::kHeight, 5000);
  const int burst = 60;
  RowMoves moves;
  for (int i = 0; i < burst; ++i) {
    const std::string id = "new" + std::to_string(i);
    hub()->NotifyAddMessages({Text(id, "m" + std::to_string(i), 5000 + i)});
    hub()->NotifyShowMessage(id, kSessionTypeP2P, false);
  }
  // A row gets its first place when it is shown, no other inside the burst.
  EXPECT_LE(moves.count, burst) << "the column was laid out inside the burst";

  // The column shows the rows in their order, the newest first, one under the other.
  const std::vector<std::string> order = page->session_list()->Order();
  ASSERT_EQ(order.size(), size_t(burst + 2));
  EXPECT_EQ(order.front(), "new" + std::to_string(burst - 1));
  EXPECT_EQ(order.back(), "stu1");
  SessionItemForm* last = page->session_list()->FindRow("stu1");
  ASSERT_WAIT_EQ(last->y(), (burst + 1) * SessionItemForm::kHeight, 5000);
  // Then each row moves once where the column stands and once when the scroll area has
  // made the column tall enough for all of them; a layout per new row would move every
  // row below it each time.
  EXPECT_LE(moves.count, burst + 2 * (burst + 2));
  for (size_t i = 0; i < order.size(); ++i) {
    SessionItemForm* row = page->session_list()->FindRow(order[i]);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isVisible()) << order[i];
    EXPECT_EQ(row->y(), int(i) * SessionItemForm::kHeight) << order[i];
  }
  EXPECT_EQ(Shown(), "team1");

  // Opened from elsewhere while the teacher looks at the bottom of the column, the last
  // row comes first and is scrolled into view at once.
  QScrollBar* bar = page->session_list()->scroll_area()->verticalScrollBar();
  bar->setValue(bar->maximum());
  ASSERT_GT(bar->value(), 0);
  hub()->NotifyCheckExist("stu1");
  ASSERT_EQ(Shown(), "stu1");
  SessionItemForm* stu1 = page->session_list()->FindRow("stu1");
  EXPECT_TRUE(stu1->IsSelected());
  ASSERT_WAIT_EQ(stu1->y(), 0, 5000);
  QWidget* viewport = page->session_list()->scroll_area()->viewport();
  const int top = stu1->mapTo(viewport, QPoint(0, 0)).y();
  EXPECT_GE(top, 0);
  EXPECT_LE(top + stu1->height(), viewport->height());
}

}  // namespace
