/*
 * Drives the student tiles of the bottom bar with made-up members and checks their order, look and
 * clicks. Put writes members into the fixture's room state and the member model, whose change
 * report makes the bar lay out its tiles again; clicks on tiles then queue lesson commands that
 * TakeSent reads back. The later tests build single tiles without a bar and feed them a member or
 * a state directly. Order matters in the bar tests, because tiles belong to positions and a click
 * acts on whoever stands there at that moment.
 */
#include "classroom/panels/classroom_bottom_bar_form_ex.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "classroom/panels/class_student_item_form_ex.h"
#include "panel_fixture.h"

namespace {

// The base fixture is set up first, so the bar starts on an empty model with head downloads
// switched off. TearDown runs the other way round: the bar is gone before the base clears the
// members.
class BottomBarTest : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    bar_.reset(new ClassroomBottomBarFormEx());
    bar_->resize(700, 90);
    bar_->show();
  }
  void TearDown() override {
    bar_.reset();
    PanelFixture::TearDown();
  }
  std::vector<std::string> TileAccounts() {
    std::vector<std::string> accounts;
    for (int i = 0; i < bar_->TileCount(); ++i) accounts.push_back(bar_->TileAt(i)->GetAccount());
    return accounts;
  }
  void Click(int tile, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(bar_->TileAt(tile), button, Qt::NoModifier, QPoint(30, 30));
  }

  std::unique_ptr<ClassroomBottomBarFormEx> bar_;
};

TEST_F(BottomBarTest, ShowsTheFirstSixStudentsInMemberOrderAndDropsSurplusTiles) {
  std::vector<ChatRoomMemberInfo> members = {Member("tea1s", 1, L"王")};
  for (int i = 1; i <= 7; ++i)
    members.push_back(Member("stu" + std::to_string(i), 100 + i, L"学生" + std::to_wstring(i)));
  // The ids run from 101 to 107, so stu7 with 107 comes first and stu1 with 101 is seventh, one
  // past the last tile.
  Put(members);
  // Larger user id first; the teacher has no tile; the seventh student none either.
  EXPECT_EQ(TileAccounts(),
            (std::vector<std::string>{"stu7", "stu6", "stu5", "stu4", "stu3", "stu2"}));
  EXPECT_EQ(bar_->TileAt(0)->name_label()->text(), QStringLiteral("学生7"));

  // The model reports one student left: the tiles from position 1 on disappear.
  QPointer<ClassStudentItemFormEx> second = bar_->TileAt(1);
  // The slot is called directly with a shorter list, while the model itself still holds the eight
  // members of Put. The teacher is skipped, which leaves one tile.
  bar_->OnMembersChanged({Get("tea1s"), Get("stu7")});
  EXPECT_EQ(TileAccounts(), (std::vector<std::string>{"stu7"}));
  ASSERT_FALSE(second.isNull());
  EXPECT_TRUE(second->isHidden());
  // The dropped tile is hidden at once but deleted later. No event loop runs here, so the deferred
  // delete has to be sent by hand before the QPointer turns null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(second.isNull());
}

// stu2 starts in front by its larger id, 102 against 101. The second Put names stu1 alone, yet
// stu2 stays, since Put adds or replaces members and removes none.
TEST_F(BottomBarTest, TilesArePositionalAndReloadTheNameWhenAnotherMemberMovesIn) {
  Put({Member("stu1", 101, L"一号"), Member("stu2", 102, L"二号")});
  ClassStudentItemFormEx* first = bar_->TileAt(0);
  ASSERT_EQ(first->GetAccount(), "stu2");
  // A raised hand moves ahead: the same tiles now show the other members.
  Put({Member("stu1", 101, L"一号", {true, false, -1, 5})});
  // The same widget now serves another member, so a pointer to a tile says nothing lasting about
  // which student it shows.
  EXPECT_EQ(bar_->TileAt(0), first);
  EXPECT_EQ(TileAccounts(), (std::vector<std::string>{"stu1", "stu2"}));
  EXPECT_EQ(first->name_label()->text(), QStringLiteral("一号"));
  EXPECT_EQ(first->state(), ClassStudentItemFormEx::kHandRaised);
  EXPECT_FALSE(first->badge()->isHidden());
  EXPECT_EQ(bar_->TileAt(1)->name_label()->text(), QStringLiteral("二号"));
}

TEST_F(BottomBarTest, AClickOnARaisedHandWithdrawsTheSpeakerFirstThenGrants) {
  Put({Member("stu1", 101, L"a", {false, true}), Member("stu2", 102, L"b", {true, false, -1, 9})});
  ASSERT_EQ(TileAccounts(), (std::vector<std::string>{"stu1", "stu2"}));  // speaker first
  Click(1);
  // Both commands carry code 63: the old speaker gets 0 first, then the new one gets 1. Swapping
  // them would fail here, as the lists are compared in order.
  EXPECT_EQ(TakeSent(), (LessonCommandList{Cmd(63, {T("stu1"), I(0)}), Cmd(63, {T("stu2"), I(1)})}));
  // room_ still has the flags Put gave it. The new state shows because RoomShown applies the
  // teacher's queued commands over it, and TakeSent moves its mark without emptying the queue.
  EXPECT_TRUE(Get("stu2").isSpeaking);
  EXPECT_FALSE(Get("stu2").isHandsUp);
  EXPECT_FALSE(Get("stu1").isSpeaking);

  // The model's report put the new speaker first; a click on it stops the student.
  ASSERT_EQ(bar_->TileAt(0)->GetAccount(), "stu2");
  ASSERT_EQ(bar_->TileAt(0)->state(), ClassStudentItemFormEx::kSpeaking);
  Click(0);
  EXPECT_EQ(TakeSent(), (LessonCommandList{Cmd(63, {T("stu2"), I(0)})}));
  EXPECT_FALSE(Get("stu2").isSpeaking);
}

TEST_F(BottomBarTest, ClicksOnPlayersNormalTilesAndWithTheRightButtonDoNothing) {
  // Seat 0 is enough to make stu1 a player, because Member treats a seat of 0 or more as one. The
  // resulting order is player, raised hand, then the plain student.
  Put({Member("stu1", 101, L"a", {false, false, 0}), Member("stu2", 102, L"b"),
       Member("stu3", 103, L"c", {true})});
  ASSERT_EQ(TileAccounts(), (std::vector<std::string>{"stu1", "stu3", "stu2"}));
  ClassStudentItemFormEx* player = bar_->TileAt(0);
  EXPECT_EQ(player->state(), ClassStudentItemFormEx::kPlayer);
  EXPECT_EQ(player->overlay()->text(), QStringLiteral("操作中"));
  EXPECT_EQ(player->overlay()->objectName(), "lb_text_322");
  Click(0);
  Click(2);
  // A left click on this raised hand would grant the word, so the empty queue below shows that the
  // button is what counts.
  Click(1, Qt::RightButton);
  EXPECT_TRUE(TakeSent().empty());
  EXPECT_TRUE(Get("stu3").isHandsUp);
}

TEST_F(BottomBarTest, TheListButtonAsksForTheSpeakingList) {
  QSignalSpy asked(bar_.get(), &ClassroomBottomBarFormEx::SignalShowStuList);
  QTest::mouseClick(bar_->list_button(), Qt::LeftButton);
  ASSERT_EQ(asked.count(), 1);
  EXPECT_EQ(asked.at(0).at(0).toInt(), 0);
}

// The state a tile takes from a member, by its seat mode.
TEST(StudentTileStateTest, StateFollowsTheFlagsAndTheSeatMode) {
  RegisterClassroomMetaTypes();
  // In mode 0 a player gets state 3 whatever his hand, word or seat. Mode 1 gives 3 for seat 0 and
  // 2 for seat 1; mode 2 gives 2 for seat 0 and 3 for seat 2. For the others a raised hand (1)
  // wins over speaking (0), and neither gives 2.
  const struct {
    int seatMode;
    bool player;
    int seat;
    bool hand;
    bool speaking;
    int state;
  } cases[] = {
      {0, true, 0, true, true, 3},   {0, true, 1, false, false, 3}, {1, true, 1, false, false, 2},
      {1, true, 0, false, false, 3}, {2, true, 0, false, false, 2}, {2, true, 2, false, false, 3},
      {0, false, -1, true, true, 1}, {0, false, -1, false, true, 0}, {0, false, -1, false, false, 2},
  };
  for (const auto& c : cases) {
    // A new tile per row keeps the state of one case from reaching the next.
    ClassStudentItemFormEx tile(1);
    tile.SetSeatMode(c.seatMode);
    ChatRoomMemberInfo m;
    m.account = "stu1";
    m.isPlayer = c.player;
    m.seat = c.seat;
    m.isHandsUp = c.hand;
    m.isSpeaking = c.speaking;
    tile.UpdateState(m);
    EXPECT_EQ(tile.state(), c.state) << "mode " << c.seatMode << " seat " << c.seat;
  }
}

TEST(StudentTileStateTest, BadgeShowsOnlyForTheKindItBelongsTo) {
  const struct {
    int kind;
    int state;
    bool badge;
    const char* overlay;
  } cases[] = {
      {0, 0, true, "lb_text_317"},  {1, 0, false, "lb_text_317"}, {0, 1, true, "lb_text_317"},
      {0, 2, false, "lb_text_317"}, {1, 3, true, "lb_text_317"},  {0, 3, false, "lb_text_322"},
  };
  for (const auto& c : cases) {
    ClassStudentItemFormEx tile(c.kind);
    tile.SetState(c.state);
    // The tile is never shown, so isVisible would be false for its children in every row; isHidden
    // tells whether the badge itself was hidden.
    EXPECT_EQ(!tile.badge()->isHidden(), c.badge) << c.kind << "/" << c.state;
    EXPECT_EQ(tile.overlay()->objectName(), c.overlay) << c.kind << "/" << c.state;
  }
}

// A second callback is ignored rather than replacing or joining the first. The account passed on
// is that of the member set after both calls, so it is not fixed when the callback is registered.
TEST(StudentTileStateTest, KeepsItsFirstClickCallback) {
  ClassStudentItemFormEx tile(1);
  std::vector<std::string> heard;
  tile.SetClickCallback([&](std::string a) { heard.push_back("first " + a); });
  tile.SetClickCallback([&](std::string a) { heard.push_back("second " + a); });
  ChatRoomMemberInfo m;
  m.account = "stu9";
  m.nickName = L"九";
  tile.SetMember(m);
  tile.show();
  QTest::mouseClick(&tile, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
  EXPECT_EQ(heard, (std::vector<std::string>{"first stu9"}));
}

}  // namespace
