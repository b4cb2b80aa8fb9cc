// The session rows and the session list: clicks, the context menu, the last-message
// rule, the order of pinned rows, hub notices and paging.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "im/im_event_hub.h"
#include "im/ui/session_item_form.h"
#include "im/ui/session_list_form.h"
#include "im_ui_test_util.h"
#include "ui/custom_menu_item.h"
#include "ui/my_menu.h"

using namespace imuitest;

namespace {

// Builds a session record for the tests; by default a one-to-one session that is not pinned and
// has nothing unread. Its name and last message are fixed texts, so tests that check the labels
// set their own or rely on a profile.
BaseSessionInfo Session(const std::string& id, int64_t time, bool top = false,
                        SessionType type = kSessionTypeP2P, int unread = 0) {
  BaseSessionInfo s;
  s.sessionId = id;
  s.lastMsgTime = time;
  s.onTop = top;
  s.type = type;
  s.unreadCount = unread;
  // The id is widened character by character, which is right only for ASCII ids such as "stu1".
  s.name = L"会话" + std::wstring(id.begin(), id.end());
  s.lastMsgText = L"你好";
  return s;
}

// The event hub is one instance shared by all tests, so it is cleared on both sides of each. The
// constructor body runs after `service` is built and the destructor body before it is destroyed,
// so the fake is there during both clearings.
class SessionListTest : public ::testing::Test {
 protected:
  SessionListTest() { ImEventHub::GetInstance()->ClearForTest(); }
  ~SessionListTest() override { ImEventHub::GetInstance()->ClearForTest(); }
  // The index counts the items in the order findChildren returns them. A failed ASSERT leaves only
  // this helper, not the calling test, which goes on with its own checks.
  void ClickMenuItem(MyMenu* menu, int index) {
    auto items = menu->findChildren<CustomMenuItem*>();
    ASSERT_GT(items.size(), index);
    Click(items[index]);
  }

  FakeImService service;
};

// With 30 unread messages the first click asks for history twice, with 20 and then 5, after
// opening the session and marking it read. A second click only opens, and a middle click asks for
// nothing.
TEST_F(SessionListTest, LeftClickOpensMarksReadAndLoadsHistoryOnce) {
  SessionItemForm row(Session("stu1", 1000, false, kSessionTypeP2P, 30));
  row.show();
  // Forgets what building and showing the row asked for, so the comparison below holds the click's
  // requests alone.
  service.session_calls.clear();
  Click(&row);
  EXPECT_EQ(service.session_calls,
            (std::vector<std::string>{"open stu1", "read 0 stu1", "history stu1 20",
                                      "history stu1 5"}));
  EXPECT_TRUE(row.IsSelected());
  EXPECT_EQ(row.background(), QColor("#e2e2e2"));
  service.session_calls.clear();
  Click(&row);
  EXPECT_EQ(service.session_calls, std::vector<std::string>{"open stu1"});
  service.session_calls.clear();
  Click(&row, Qt::MiddleButton);
  EXPECT_TRUE(service.session_calls.empty());
}

// The record carries a name, yet a one-to-one row shows "--" until its profile is answered. A team
// row asks for its team as soon as it is built, and takes its title from the updated record: name
// plus member count, here 12 in brackets.
TEST_F(SessionListTest, OneToOneRowTakesTheProfileAndTeamRowAsksForTheTeam) {
  SessionItemForm row(Session("stu1", 1000));
  EXPECT_EQ(row.name_label()->text(), "--");
  service.AnswerProfiles({{"stu1", "王小明"}});
  EXPECT_EQ(row.name_label()->text(), QStringLiteral("王小明"));
  service.session_calls.clear();
  SessionItemForm team(Session("team9", 1000, false, kSessionTypeTeam));
  EXPECT_EQ(service.session_calls, std::vector<std::string>{"team team9"});
  BaseSessionInfo updated = Session("team9", 2000, false, kSessionTypeTeam);
  updated.name = L"围棋A班";
  updated.memberCount = 12;
  team.UpdateSession(updated);
  EXPECT_EQ(team.name_label()->text(), QStringLiteral("围棋A班(12)"));
  // The update that brought the new name and count also makes the row ask for the members.
  EXPECT_EQ(service.session_calls.back(), "members team9");
}

// The row compares times: after 1000 is shown, 999 is refused, a second 1000 is taken and so is
// 5000. On equal times the later call wins.
TEST_F(SessionListTest, LastMessageKeepsTheNewestOneButTakesTheFirstAlways) {
  SessionItemForm row(Session("stu1", 0));
  row.UpdateLastMessage(L"very old", 1000);  // first one after construction
  EXPECT_EQ(row.last_message_label()->toolTip(), "very old");
  row.UpdateLastMessage(L"older", 999);
  EXPECT_EQ(row.last_message_label()->toolTip(), "very old");
  row.UpdateLastMessage(L"same time", 1000);
  EXPECT_EQ(row.last_message_label()->toolTip(), "same time");
  row.UpdateLastMessage(L"newer", 5000);
  EXPECT_EQ(row.last_message_label()->toolTip(), "newer");
}

// Items are picked by position: 0 pins or unpins, 1 deletes, 2 opens the team's details, 3 cleans
// the chat. The recorded calls are cleared between opening the menu and clicking an item, so only
// the item's own request is compared.
TEST_F(SessionListTest, MenuPinsOrUnpinsDeletesAndDependsOnTheKind) {
  SessionItemForm row(Session("stu1", 1000));
  row.show();
  Click(&row, Qt::RightButton);
  MyMenu* menu = row.menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->item_count(), 4);
  service.session_calls.clear();
  ClickMenuItem(menu, 0);
  EXPECT_EQ(service.session_calls, std::vector<std::string>{"pin stu1"});

  // The test sets the pinned state itself; with it, the same first item asks to unpin instead of
  // pin.
  row.SetTop(true);
  Click(&row, Qt::RightButton);
  service.session_calls.clear();
  ClickMenuItem(row.menu(), 0);
  EXPECT_EQ(service.session_calls, std::vector<std::string>{"unpin stu1"});
  Click(&row, Qt::RightButton);
  service.session_calls.clear();
  ClickMenuItem(row.menu(), 1);
  EXPECT_EQ(service.session_calls, std::vector<std::string>{"delete stu1 0"});

  // Cleaning is checked through the hub rather than the service's calls: the item has to reach the
  // observer with the session's id.
  std::vector<std::string> cleaned;
  ChatFormObserver observer;
  observer.onCleanChatList = [&](std::string id) { cleaned.push_back(id); };
  ImEventHub::GetInstance()->AddChatFormObserver(observer);
  Click(&row, Qt::RightButton);
  ClickMenuItem(row.menu(), 3);
  EXPECT_EQ(cleaned, std::vector<std::string>{"stu1"});

  SessionItemForm team(Session("team9", 1000, false, kSessionTypeTeam));
  team.show();
  Click(&team, Qt::RightButton);
  service.session_calls.clear();
  ClickMenuItem(team.menu(), 2);
  EXPECT_EQ(service.session_calls, std::vector<std::string>{"detail team9"});
}

// Within a page, pinned rows come first and each group runs from newest to oldest: b (300) and d
// (50) are pinned, then c (200) and a (100).
TEST_F(SessionListTest, PagesAppendPinnedFirstAndRepeatedSessionsStay) {
  SessionListForm list;
  std::set<BaseSessionInfo> first = {Session("a", 100), Session("b", 300, true),
                                     Session("c", 200), Session("d", 50, true)};
  list.AddSessions(first);
  EXPECT_EQ(list.Order(), (std::vector<std::string>{"b", "d", "c", "a"}));
  // A later page goes to the end whatever its times: e stays last with 9999, and a, already
  // listed, keeps its place despite 99999.
  list.AddSessions({Session("e", 9999), Session("a", 99999)});
  EXPECT_EQ(list.Order(), (std::vector<std::string>{"b", "d", "c", "a", "e"}));
  EXPECT_EQ(list.RowCount(), 5);

  // Two rows are pinned, b and d, so the first place below them is index 2.
  list.MoveBelowTop("e");
  EXPECT_EQ(list.Order(), (std::vector<std::string>{"b", "d", "e", "c", "a"}));
  // A single added session goes to the front of its group, not to a place by time: f has time 1
  // and still lands above e and c. The pinned g likewise goes before b.
  list.AddSession(Session("f", 1, false));
  EXPECT_EQ(list.Order()[2], "f");
  list.AddSession(Session("g", 1, true));
  EXPECT_EQ(list.Order()[0], "g");
  // Announcing a listed session again updates its row where it stands.
  BaseSessionInfo again = Session("c", 500);
  again.lastMsgText = L"改过的消息";
  list.AddSession(again);
  // Five paged rows plus f and g make seven; c was not added twice.
  EXPECT_EQ(list.RowCount(), 7);
  EXPECT_EQ(list.FindRow("c")->last_message_label()->toolTip(), QStringLiteral("改过的消息"));
}

// The list is never called directly after it is filled; each change reaches it as a notice from
// the hub.
TEST_F(SessionListTest, HubNoticesUpdateRowsAndThePinOrder) {
  SessionListForm list;
  list.AddSessions({Session("p1", 3, true), Session("p2", 2, true), Session("p3", 1, true),
                    Session("x", 9)});
  ASSERT_EQ(list.Order(), (std::vector<std::string>{"p1", "p2", "p3", "x"}));
  ImEventHub* hub = ImEventHub::GetInstance();
  hub->NotifySessionChange("p1", true);  // already pinned: stays
  EXPECT_EQ(list.Order()[0], "p1");
  // An unpinned row drops to just below the remaining pinned ones. It stands above x although x is
  // newer (9 against 3), so time plays no part here.
  hub->NotifySessionChange("p1", false);
  EXPECT_EQ(list.Order(), (std::vector<std::string>{"p2", "p3", "p1", "x"}));
  // A newly pinned row goes to the very front, before p2 and p3.
  hub->NotifySessionChange("x", true);
  EXPECT_EQ(list.Order()[0], "x");
  hub->NotifySessionUnread("p2", 0);
  EXPECT_EQ(list.FindRow("p2")->session().unreadCount, 0);
  hub->NotifyReceiveMsg("p3", L"[图片]", 99999);
  EXPECT_EQ(list.FindRow("p3")->last_message_label()->toolTip(), QStringLiteral("[图片]"));
  // The total comes from the notice and is not added up from the rows, which were all built with
  // nothing unread.
  hub->NotifyUnreadCount(7);
  EXPECT_EQ(list.count_label()->text(), QStringLiteral("共7条未读消息"));
  hub->NotifySessionUnread("nobody", 3);  // ignored
}

// Rows can be selected by the list or by a click, and either way the earlier selection is dropped.
// Removing the selected row does not pass the selection to a neighbour.
TEST_F(SessionListTest, SelectionIsSingleAndRemovalLeavesNoneSelected) {
  SessionListForm list;
  list.show();
  list.AddSessions({Session("a", 3), Session("b", 2), Session("c", 1)});
  EXPECT_EQ(list.SelectFirstRow(), "a");
  Click(list.FindRow("b"));
  EXPECT_FALSE(list.FindRow("a")->IsSelected());
  EXPECT_TRUE(list.FindRow("b")->IsSelected());
  list.SelectRow("c");
  EXPECT_FALSE(list.FindRow("b")->IsSelected());
  list.RemoveSession("c");
  EXPECT_EQ(list.FindRow("c"), nullptr);
  EXPECT_EQ(list.Order(), (std::vector<std::string>{"a", "b"}));
  for (const std::string& id : list.Order()) EXPECT_FALSE(list.FindRow(id)->IsSelected());
  // An id without a row must leave the list as it is, and an empty list answers SelectFirstRow
  // with an empty id.
  list.RemoveSession("zzz");
  SessionListForm empty;
  EXPECT_EQ(empty.SelectFirstRow(), "");
}

TEST_F(SessionListTest, WheelOnTheBarMovesByStepsAndTheBottomAsksForTheNextPage) {
  SessionListForm list;
  list.resize(280, 300);
  list.show();
  std::set<BaseSessionInfo> sessions;
  // Falling times, 100 down to 91, make s0 the newest.
  for (int i = 0; i < 10; ++i) sessions.insert(Session("s" + std::to_string(i), 100 - i));
  list.AddSessions(sessions);
  QScrollBar* bar = list.scroll_area()->verticalScrollBar();
  // The scroll range has to be there before the wheel is tried: with a maximum above 100, a move
  // of 35 is neither cut short nor near the bottom, where the next page is requested.
  ASSERT_TRUE(uitest::WaitUntil([&] { return bar->maximum() > 100; }));
  service.session_calls.clear();
  QWheelEvent down(QPointF(2, 2), bar->mapToGlobal(QPoint(2, 2)), QPoint(), QPoint(0, -8),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(bar, &down);
  // The move has a fixed size and does not follow the wheel's angle: -8 already moves the bar by
  // 35. The turn of 240 below brings it back to 0, where it stops.
  EXPECT_EQ(bar->value(), 35);
  QWheelEvent up(QPointF(2, 2), bar->mapToGlobal(QPoint(2, 2)), QPoint(), QPoint(0, 240),
                 Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(bar, &up);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_TRUE(service.session_calls.empty());
  // The End key takes the bar to its maximum. Only now is a page requested; the empty list checked
  // above shows that the wheel moves did not ask for one.
  QTest::keyClick(bar, Qt::Key_End);
  EXPECT_EQ(service.session_calls, std::vector<std::string>{"next page"});
}

}  // namespace
