// A seated student whose chat-room entry comes late: the room knows his seat (an earlier
// session of the teacher's seated him, the record has it) but not yet the user id he
// speaks under on the lesson socket, so his first stones come from no one the member list
// knows. Over the service double's lesson socket and channel record with the real window;
// the chat-room stand-in delivers his entry when the test says.
#include "classroom_cut_fixture.h"
#include "nim/loaded_library.h"
#include "sdk/nim/nim_chatroom_sim.h"
#include "room_control.h"

namespace {


class ClassroomLateMemberTest : public ClassroomCutTest {
 protected:
  void TearDown() override {
    ROOM_CONTROL(nim_chatroom_sim_hold_answers)(kMemberQuery, false);
    RecordsAction("releaserecords");
    Socket("releasesend");
    ClassroomCutTest::TearDown();
    // The next test's room lists no one this one let in.
    for (const auto& member : inRoom_)
      ROOM_CONTROL(nim_chatroom_sim_remove_member)(member.first, member.second.c_str());
    inRoom_.clear();
  }
  // `account` of user id `userId` is online in the window's chat room; he enters it now when
  // `entered` (his entry reaches the window), else the room's member query lists him.
  void InTheRoom(ClassRoomWindow* window, const std::string& account, int userId, bool entered) {
    const int64_t room = window->Info().roomId;
    ASSERT_NE(room, 0);
    inRoom_.push_back({room, account});
    const std::string member = MemberJson(account, userId);
    if (!entered) {
      ROOM_CONTROL(nim_chatroom_sim_add_member)(room, member.c_str());
      return;
    }
    ASSERT_TRUE(ROOM_CONTROL(nim_chatroom_sim_member_enters)(room, member.c_str()));
    ASSERT_TRUE(AdvanceUntil(
        [&] { return ChatRoomModule::GetInstance()->GetMember(account).userId == userId; },
        nbase::TimeDelta::FromSeconds(10)));
  }
  // The seat command of the teacher's earlier session: `account` on the Go seat `seat`
  // (0 top, 1 bottom).
  static std::pair<int, CommandArgList> Seated(const std::string& account, int seat) {
    return {64, {CommandArg::Text(account), I(1), I(seat), CommandArg::Text("学生"),
                 CommandArg::Text("")}};
  }
  // The member `account` of user id `userId` as the chat room lists him.
  static std::string MemberJson(const std::string& account, int userId) {
    return "{\"account_id\":\"" + account + "\",\"nick\":\"学生\",\"online_state\":1,\"type\":0," +
           "\"ext\":\"{\\\"nickName\\\":\\\"学生\\\",\\\"userId\\\":" + std::to_string(userId) +
           "}\"}";
  }
  // A Go stone of `colour` (0 black, 1 white) under the user id `userId` at (x, y); waits
  // until the room relayed it and the window refused it (no one it knows sent it).
  static void RefusedStone(SocketStudent* peer, const std::string& userId, int colour, int x,
                           int y) {
    const size_t refused = CommandManager::GetInstance()->RefusedPeerCommands();
    const size_t heard = peer->Heard().size();
    peer->SendText(
        Lesson(userId, lesson_traffic::Payload({{51, {I(colour), I(-1), I(-1), I(x), I(y)}}})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->Heard().size() > heard; }, 20000));
    ASSERT_TRUE(AdvanceUntil(
        [&] { return CommandManager::GetInstance()->RefusedPeerCommands() > refused; },
        nbase::TimeDelta::FromSeconds(10)));
  }
  // A stone the window takes live.
  static void TakenStone(SocketStudent* peer, ClassRoomWindow* window, const std::string& userId,
                         int colour, int x, int y) {
    const size_t heard = peer->Heard().size();
    peer->SendText(
        Lesson(userId, lesson_traffic::Payload({{51, {I(colour), I(-1), I(-1), I(x), I(y)}}})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->Heard().size() > heard; }, 20000));
    ASSERT_TRUE(AdvanceUntil([&] { return Board(window)->GoStoneColourAt(x, y) == colour; },
                             nbase::TimeDelta::FromSeconds(10)));
  }
  // `account`'s entry reaches the chat room now; the window hears of it from its event loop.
  void Enters(ClassRoomWindow* window, const std::string& account, int userId) {
    const int64_t room = window->Info().roomId;
    ASSERT_NE(room, 0);
    inRoom_.push_back({room, account});
    ASSERT_TRUE(ROOM_CONTROL(nim_chatroom_sim_member_enters)(room, MemberJson(account, userId).c_str()));
  }
  static std::vector<std::pair<int, int>> Points(std::initializer_list<std::pair<int, int>> list) {
    return std::vector<std::pair<int, int>>(list);
  }

 private:
  std::vector<std::pair<int64_t, std::string>> inRoom_;
};

// During the lesson: 88 sits on the bottom seat and 89 on the top one (the record has both
// seats); 89's entry came, 88's has not. 88's stone is refused, 89's taken, and a stone under
// 77, an id no member takes, refused. Then 88's entry comes: his stone goes onto the board
// where the room took it, before 89's (the log as the room's order has it), and stays
// through a cut; 77's stays out, and 88's next stone is taken live. (Without the late
// judgement his stone was refused for good, at every rebuild too.)
TEST_F(ClassroomLateMemberTest, ASeatedStudentWhoseEntryComesAfterHisStoneHasItWhereTheRoomTookIt) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  // Not started with the class button: the start frees the seats the record gave.
  ClassRoomWindow* window =
      EnterBeforeTheStart(&peer, 0, {Seated("stu88", 1), Seated("stu89", 0)});
  ASSERT_NE(window, nullptr);
  ASSERT_NO_FATAL_FAILURE(InTheRoom(window, "stu89", 89, true));
  EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu89").seat, 0);
  EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu88").seat, 1) << "from the record";
  EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu88").userId, 0) << "not entered yet";
  ClassOnlineGoBoardFormEx* board = Board(window);
  ASSERT_NE(board, nullptr);

  ASSERT_NO_FATAL_FAILURE(RefusedStone(&peer, "88", 0, 15, 15));
  ASSERT_NO_FATAL_FAILURE(RefusedStone(&peer, "77", 0, 4, 4));
  ASSERT_NO_FATAL_FAILURE(TakenStone(&peer, window, "89", 1, 5, 5));
  EXPECT_EQ(board->GoStoneColourAt(15, 15), -1);
  EXPECT_EQ(MovesLogged(), Points({{3, 3}, {5, 5}}));

  ASSERT_NO_FATAL_FAILURE(InTheRoom(window, "stu88", 88, true));
  EXPECT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(15, 15) == 0 && !window->IsSyncing(); },
                           nbase::TimeDelta::FromSeconds(20)))
      << "his stone once the room knows him";
  EXPECT_EQ(MovesLogged(), Points({{3, 3}, {15, 15}, {5, 5}})) << "in the room's order";
  EXPECT_EQ(board->GoStoneColourAt(4, 4), -1) << "no member is 77";
  EXPECT_EQ(board->GoStoneColourAt(5, 5), 1);
  ASSERT_NO_FATAL_FAILURE(TakenStone(&peer, window, "88", 0, 16, 16));

  Cut();
  BackAndRebuilt(&peer, window);
  EXPECT_EQ(MovesLogged(), Points({{3, 3}, {15, 15}, {5, 5}, {16, 16}})) << "at the next rebuild";
  EXPECT_EQ(board->GoStoneColourAt(15, 15), 0);
  EXPECT_EQ(board->GoStoneColourAt(4, 4), -1);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// 88 raises his hand while the teacher's link is down, before his entry came: the rebuild
// leaves the hand to his entry. The teacher clicks a stone; before his window hands it to
// the socket, 88's entry comes and the window syncs again on the connection that stands,
// its mark going out first. The service holds his sends meanwhile, so the record the sync
// takes has neither. His stone is on its way, not lost: the room has it once when the
// service lets his sends go, and his board and log once. (Sent again at the rebuild, it
// was in the room twice.)
TEST_F(ClassroomLateMemberTest, HisStoneHandedOverAsALateEntrysSyncBeginsIsInTheRoomOnce) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* access = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(access, nullptr);
  ClassRoomWindow* window = access->Window();
  (void)QTest::qWaitFor(
      [] { return child_ui::AnswerMsgBox(QStringLiteral("是否将棋盘改为初始状态？"), QStringLiteral("否")); },
      2000);
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(access->toolBar->tool_group()->button(2)));
  Cut();
  {
    const size_t heard = peer.Heard().size();
    peer.SendText(Lesson("88", lesson_traffic::Payload({{62, {CommandArg::Text("stu88"), I(1)}}})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.Heard().size() > heard; }, 20000));
  }
  BackAndRebuilt(&peer, window);
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(20)));
  ClassOnlineGoBoardFormEx* board = Board(window);
  ASSERT_NE(board, nullptr);
  const long stones = Heard(peer, 46);
  const int syncs = access->syncsAgain;
  Socket("holdsend");
  // (the board's drawing layer lies over it and passes the stone tool's click on)
  const QPoint at = board->mapTo(window, board->GridCentre(15, 3));
  QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  // The stone is queued a moment after the click, and handed over at the pump's next turn.
  CommandManager* commands = CommandManager::GetInstance();
  for (int ms = 0; ms < 1000 && commands->GetPendingSend().empty() && commands->UnechoedCount() == 0; ++ms)
    Advance(nbase::TimeDelta::FromMilliseconds(1));
  ASSERT_FALSE(commands->GetPendingSend().empty()) << "not handed over yet";
  ASSERT_NO_FATAL_FAILURE(Enters(window, "stu88", 88));
  ASSERT_TRUE(QTest::qWaitFor([&] { return access->syncsAgain > syncs; }, 20000));
  ASSERT_FALSE(commands->GetPendingSend().empty()) << "the mark went first";
  // The mark's echo waits at the service: the record is asked for once its wait is over.
  ASSERT_TRUE(AdvanceUntil([&] { return !window->IsSyncing(); },
                           nbase::TimeDelta::FromSeconds(ClassRoomWindow::kSyncMarkWaitSeconds + 20)));
  Socket("releasesend");
  ASSERT_TRUE(AdvanceUntil([&] { return OwnAllEchoed() && Heard(peer, 46) > stones; },
                           nbase::TimeDelta::FromSeconds(20)));
  Advance(nbase::TimeDelta::FromSeconds(ClassRoomWindow::kEchoWaitSeconds));
  EXPECT_EQ(Heard(peer, 46), stones + 1) << "his stone in the room";
  EXPECT_EQ(StonesLoggedAt(15, 3), 1);
  EXPECT_EQ(board->GoStoneColourAt(15, 3), 0);
  ExpectHand(window, true);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// At the entry the chat room answers its member query more than the entry's 10 s wait late:
// the record is applied without the list, 88's stone (heard while the sync held it) is
// judged from no one the room knows and refused; the list then comes with him, and his stone
// goes onto the board, at the next rebuild too. (Refused for good before.) With a flood of
// messages under his id before it, past the share of the ids the list does not know, his
// stone is left out of the hold, and waits for his entry all the same (it was lost so).
class ClassroomLateListTest : public ClassroomLateMemberTest,
                              public ::testing::WithParamInterface<bool> {};

TEST_P(ClassroomLateListTest, AMemberListLaterThanTheEntrysWaitPutsTheSeatedStudentsStoneOn) {
  const bool flood = GetParam();
  ROOM_CONTROL(nim_chatroom_sim_hold_answers)(kMemberQuery, true);
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWhileTheRecordIsHeld(&peer);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(AdvanceUntil(TeacherOnSocket, nbase::TimeDelta::FromSeconds(20)));
  peer.SendText("{\"type\":1,\"userId\":\"88\",\"msg\":\"hello\"}");
  ASSERT_TRUE(AdvanceUntil([&] { return RecordsAction("heldrecords") > 0; },
                           nbase::TimeDelta::FromSeconds(20)));
  const size_t held = window->sync.HeldCount();
  if (flood) {
    SocketStudent flooder(Service().SocketHost(), Room(), "77");
    ASSERT_TRUE(flooder.WaitConnected());
    const size_t heard = peer.Heard().size();
    for (int k = 0; k < 1100; ++k)
      flooder.SendText(FillerUnder("88", std::to_string(3000000 + k)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.Heard().size() >= heard + 1100; }, 60000));
  }
  {
    const size_t heard = peer.Heard().size();
    peer.SendText(Lesson("88", lesson_traffic::Payload({{51, {I(0), I(-1), I(-1), I(15), I(15)}}})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.Heard().size() > heard; }, 20000));
  }
  if (!flood) ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() > held; }, 20000));
  RecordsAction("releaserecords");
  // The wait for the list runs out: the lesson is rebuilt without it.
  ASSERT_TRUE(AdvanceUntil([&] { return !window->IsSyncing(); },
                           nbase::TimeDelta::FromSeconds(ClassRoomWindow::kMemberListWaitSeconds + 10)));
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu88").userId, 0);
  EXPECT_EQ(board->GoStoneColourAt(15, 15), -1) << "no one the room knows";

  ASSERT_NO_FATAL_FAILURE(InTheRoom(window->Window(), "stu88", 88, false));
  ROOM_CONTROL(nim_chatroom_sim_hold_answers)(kMemberQuery, false);
  ASSERT_TRUE(AdvanceUntil(
      [&] { return ChatRoomModule::GetInstance()->GetMember("stu88").userId == 88; },
      nbase::TimeDelta::FromSeconds(10)));
  EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu88").seat, 1);
  EXPECT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(15, 15) == 0 && !window->IsSyncing(); },
                           nbase::TimeDelta::FromSeconds(20)))
      << "the seated student's stone";
  EXPECT_EQ(MovesLogged(), Points({{3, 3}, {15, 15}}));
  Cut();
  BackAndRebuilt(&peer, window->Window());
  EXPECT_EQ(MovesLogged(), Points({{3, 3}, {15, 15}})) << "at the next rebuild";
  EXPECT_EQ(board->GoStoneColourAt(15, 15), 0);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The same flood and stone, and 88's entry (the member list with him) while the sync still
// holds what it heard: his stone, left out of the hold with his id kept, is the rebuild's
// copy to take from him, known by then. (His entry noted it as heard and taken: neither
// held nor left out, the rebuild lost it.)
TEST_F(ClassroomLateMemberTest, HisEntryWhileTheSyncHoldsLeavesHisStoneTheHoldLeftOutToTheRebuild) {
  ROOM_CONTROL(nim_chatroom_sim_hold_answers)(kMemberQuery, true);
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWhileTheRecordIsHeld(&peer);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(AdvanceUntil(TeacherOnSocket, nbase::TimeDelta::FromSeconds(20)));
  ASSERT_TRUE(AdvanceUntil([&] { return RecordsAction("heldrecords") > 0; },
                           nbase::TimeDelta::FromSeconds(20)));
  SocketStudent flooder(Service().SocketHost(), Room(), "77");
  ASSERT_TRUE(flooder.WaitConnected());
  {
    const size_t heard = peer.Heard().size();
    for (int k = 0; k < 1100; ++k) flooder.SendText(FillerUnder("88", std::to_string(3000000 + k)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.Heard().size() >= heard + 1100; }, 60000));
  }
  const int64_t stoneAt = window->sync.HeardCount();
  peer.SendText(Lesson("88", lesson_traffic::Payload({{51, {I(0), I(-1), I(-1), I(15), I(15)}}})));
  ASSERT_TRUE(AdvanceUntil([&] { return !window->lateSenderMoves.empty(); }, nbase::TimeDelta::FromSeconds(20)))
      << "his stone waits for his entry";
  ASSERT_TRUE(CommandManager::GetInstance()->Heard().LeftOutSender(stoneAt, nullptr)) << "left out, his id kept";
  ASSERT_NO_FATAL_FAILURE(InTheRoom(window->Window(), "stu88", 88, false));
  ROOM_CONTROL(nim_chatroom_sim_hold_answers)(kMemberQuery, false);
  ASSERT_TRUE(AdvanceUntil([&] { return window->lateSenderMoves.empty(); }, nbase::TimeDelta::FromSeconds(20)))
      << "judged at his entry";
  ASSERT_TRUE(window->IsSyncing());
  RecordsAction("releaserecords");
  ASSERT_TRUE(AdvanceUntil([&] { return !window->IsSyncing(); }, nbase::TimeDelta::FromSeconds(30)));
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->GoStoneColourAt(15, 15), 0) << "the seated student's stone";
  EXPECT_EQ(MovesLogged(), Points({{3, 3}, {15, 15}}));
  Cut();
  BackAndRebuilt(&peer, window->Window());
  EXPECT_EQ(MovesLogged(), Points({{3, 3}, {15, 15}})) << "at the next rebuild";
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

INSTANTIATE_TEST_SUITE_P(Flood, ClassroomLateListTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("AFloodUnderHisIdBefore") : std::string("Alone");
                         });

// Before 88's entry a flood of stones under 600 ids no member takes reaches the room, then
// his own stone: the ids made up take no room from his, and once his entry comes his stone
// is on the board and none of theirs. (A bound of a few ids would leave his stone out.)
TEST_F(ClassroomLateMemberTest, MovesUnderManyMadeUpIdsLeaveTheLateStudentsStoneToHim) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  ClassRoomWindow* window = EnterBeforeTheStart(&peer, 0, {Seated("stu88", 1)});
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window);
  ASSERT_NE(board, nullptr);
  constexpr int kMadeUp = 600;
  const size_t refused = CommandManager::GetInstance()->RefusedPeerCommands();
  const size_t heard = peer.Heard().size();
  for (int i = 0; i < kMadeUp; ++i)
    peer.SendText(Lesson(std::to_string(5000 + i),
                         lesson_traffic::Payload({{51, {I(0), I(-1), I(-1), I(i % 19), I(18)}}})));
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer.Heard().size() >= heard + kMadeUp; }, 30000));
  ASSERT_TRUE(AdvanceUntil(
      [&] { return CommandManager::GetInstance()->RefusedPeerCommands() >= refused + kMadeUp; },
      nbase::TimeDelta::FromSeconds(10)));
  ASSERT_NO_FATAL_FAILURE(RefusedStone(&peer, "88", 0, 15, 15));

  ASSERT_NO_FATAL_FAILURE(InTheRoom(window, "stu88", 88, true));
  EXPECT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(15, 15) == 0 && !window->IsSyncing(); },
                           nbase::TimeDelta::FromSeconds(20)))
      << "his stone";
  EXPECT_EQ(MovesLogged(), Points({{3, 3}, {15, 15}})) << "none of the made-up ids' stones";
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// ---- a student's hand before his member entry came ----

// Where the teacher's link is as the student's entry comes.
enum class EntryComes {
  kLive,            // in the lesson, the link up
  kInACut,          // while the link is down: the room may close before it is back
  kIntoASilentLink  // while it is silent, unnoticed: the sync the entry begins never ends
};
// What the student 88 sets of his hand before his entry reaches the teacher's window, in
// order: heard live (refused: no member carries his id) or sent while the teacher is away
// (the record holds it, the window never heard it); and how the room then has it.
struct LateHandRow {
  const char* name;
  std::vector<int> live;  // heard live, the lesson started (or, beforeTheStart, before it)
  std::vector<int> gap;   // sent into a cut of the teacher's, after those
  bool raised;            // as the room's order leaves it once the entry comes
  bool beforeTheStart = false;  // the live hands come before the lesson's start, which frees them
  EntryComes entry = EntryComes::kLive;
  bool aRebuildBefore = false;  // a cut and its rebuild after those hands, before the entry
};
void PrintTo(const LateHandRow& row, std::ostream* out) { *out << row.name; }

class ClassroomLateHandTest : public ClassroomLateMemberTest,
                              public ::testing::WithParamInterface<LateHandRow> {
 protected:
  // His hand (62 on his own account) under his id, until the room relayed it.
  static void HandOf88(SocketStudent* peer, int raised) {
    const size_t heard = peer->Heard().size();
    peer->SendText(Lesson("88", lesson_traffic::Payload({{62, {CommandArg::Text("stu88"), I(raised)}}})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->Heard().size() > heard; }, 20000));
  }
};

// 88's entry comes after he set his hand: his window shows it as he set it once the entry
// comes (a sync rebuilds the room's states with it; a hand it heard shows at once, where the
// link is down or silent too), through the next cut too; a lesson's start after his hand
// frees it, as it does any other. (His hand was never shown: refused
// live from no one the room knew, and taken in a gap only for an account the member list
// knew, when the rebuild that followed the gap came before his entry.)
TEST_P(ClassroomLateHandTest, AHandSetBeforeHisEntryCameShowsOnceItComes) {
  const LateHandRow row = GetParam();
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  ClassRoomWindow* window = EnterBeforeTheStart(&peer);
  ASSERT_NE(window, nullptr);
  if (!row.beforeTheStart) ASSERT_TRUE(StartTheLesson(&peer, window));
  EXPECT_NE(ChatRoomModule::GetInstance()->GetMember("stu88").account, "stu88") << "no entry yet";
  for (const int raised : row.live) {
    const size_t refused = CommandManager::GetInstance()->RefusedPeerCommands();
    ASSERT_NO_FATAL_FAILURE(HandOf88(&peer, raised));
    ASSERT_TRUE(AdvanceUntil([&] { return CommandManager::GetInstance()->RefusedPeerCommands() > refused; },
                             nbase::TimeDelta::FromSeconds(10)))
        << "from no one the room knows";
  }
  if (row.beforeTheStart) ASSERT_TRUE(StartTheLesson(&peer, window));
  if (!row.gap.empty() || row.aRebuildBefore) {
    Cut();
    for (const int raised : row.gap) ASSERT_NO_FATAL_FAILURE(HandOf88(&peer, raised));
    BackAndRebuilt(&peer, window);
    EXPECT_EQ(TileState(window), -1) << "no tile before his entry";
  }
  if (row.entry == EntryComes::kInACut) Cut();
  if (row.entry == EntryComes::kIntoASilentLink) Socket("silent");
  ASSERT_NO_FATAL_FAILURE(InTheRoom(window, "stu88", 88, true));
  if (row.entry != EntryComes::kLive) {
    // No rebuild comes while the link is down or silent, and the room may close first: what
    // his window heard of his hand shows as his entry comes.
    ASSERT_TRUE(AdvanceUntil([&] { return FailureWindow::Of(window)->lateSenderMoves.empty(); },
                             nbase::TimeDelta::FromSeconds(10)))
        << "his hand judged as his";
    EXPECT_TRUE(window->IsSyncing()) << "no rebuild yet";
    ExpectHand(window, row.raised);
    if (row.entry == EntryComes::kIntoASilentLink) Cut();
    BackAndRebuilt(&peer, window);
  }
  EXPECT_TRUE(AdvanceUntil(
      [&] {
        return !window->IsSyncing() && ChatRoomModule::GetInstance()->GetMember("stu88").isHandsUp == row.raised;
      },
      nbase::TimeDelta::FromSeconds(20)));
  StandsAtThisRebuildAndTheNext(&peer, window, [&] { ExpectHand(window, row.raised); });
}

INSTANTIATE_TEST_SUITE_P(
    LateHands, ClassroomLateHandTest,
    ::testing::Values(LateHandRow{"RaisedLive", {1}, {}, true},
                      LateHandRow{"RaisedLoweredRaisedLive", {1, 0, 1}, {}, true},
                      LateHandRow{"RaisedBeforeTheLessonsStart", {1}, {}, false, true},
                      LateHandRow{"RaisedInAGap", {}, {1}, true},
                      LateHandRow{"LoweredLiveRaisedInAGap", {0}, {1}, true},
                      LateHandRow{"RaisedLiveLoweredInAGap", {1}, {0}, false},
                      LateHandRow{"RaisedLiveHisEntryInACut", {1}, {}, true, false, EntryComes::kInACut},
                      LateHandRow{"RaisedBeforeTheLessonsStartHisEntryInACut", {1}, {}, false, true,
                                  EntryComes::kInACut},
                      LateHandRow{"RaisedLiveHisEntryIntoASilentLink", {1}, {}, true, false,
                                  EntryComes::kIntoASilentLink},
                      LateHandRow{"RaisedLiveARebuildHisEntryInACut", {1}, {}, true, false, EntryComes::kInACut,
                                  true}),
    [](const ::testing::TestParamInfo<LateHandRow>& info) { return std::string(info.param.name); });

}  // namespace
