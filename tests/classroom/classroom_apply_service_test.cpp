// The room's state as the teacher's window keeps it through his cuts: the seats he hands
// over with the seat panel, live and while his link is down, and the stones that each seat
// then lets onto the board, over the service double's lesson socket and channel record with
// the real window.
#include "classroom_cut_fixture.h"
#include "nim/loaded_library.h"
#include "sdk/nim/nim_chatroom_sim.h"
#include "room_control.h"
#include "classroom/model/channel_record.h"

namespace {


class ClassroomApplyTest : public ClassroomCutTest {
 protected:
  // The lesson entered with 88 on the bottom seat; 89 on the socket and in the member list,
  // seated nowhere.
  FailureWindow* EnterWithEightyEightSeatedAndEightyNineIn(SocketStudent* peer, SocketStudent* stu89) {
    FailureWindow* window = EnterWithTheStudentSeated(peer);
    if (!window || !stu89->WaitConnected()) return nullptr;
    Student89();
    return window;
  }
  // The same, once his window's messages so far have all come back.
  FailureWindow* EnterWithEightyEightSeatedAndEightyNineInEchoed(SocketStudent* peer, SocketStudent* stu89) {
    FailureWindow* window = EnterWithEightyEightSeatedAndEightyNineIn(peer, stu89);
    if (!window || !AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10))) return nullptr;
    return window;
  }
  // The seat commands for `account` the room relayed from the `from`-th message the
  // student heard on: 1 seated, 0 not, in the room's order.
  static std::vector<int> SeatsHeard(const SocketStudent& peer, const std::string& account,
                                     size_t from = 0) {
    std::vector<int> taken;
    for (const LessonCommand& command : CommandsHeard(peer, from))
      if (command.code == 64 && command.args.size() >= 2 && command.args[0].text == account)
        taken.push_back(command.args[1].intValue);
    return taken;
  }
  // The lesson commands the room relayed from the `from`-th message the student heard on,
  // in the room's order.
  static LessonCommandList CommandsHeard(const SocketStudent& peer, size_t from = 0) {
    LessonCommandList all;
    const std::vector<std::string>& heard = peer.Heard();
    for (size_t i = from; i < heard.size(); ++i) {
      std::string frames;
      LessonCommandList commands;
      if (!Base64Decode(nim::StringToJsonValue(heard[i])["msg"].asString(), &frames) ||
          !ParseFrameBytes(frames, &commands))
        continue;
      all.insert(all.end(), commands.begin(), commands.end());
    }
    return all;
  }
  // The teacher hands the bottom seat from 88 over to 89 with the seat panel: its cancel
  // button, its add button and 89's tile in the student list.
  static void HandTheBottomSeatOver(FailureWindow* window) {
    ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->goSeatPanel->cancel_button(false)));
    ASSERT_TRUE(window->goSeatPanel->bottom_seat().accId.empty());
    ASSERT_NO_FATAL_FAILURE(ChooseForTheSeat(window, "stu89", false));
    ASSERT_EQ(window->goSeatPanel->bottom_seat().accId, "stu89");
  }
  // His cross on a point, with the mark tool.
  static void MarkAPoint(FailureWindow* window, int column, int row) {
    ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->toolBar->tool_group()->button(9)));
    QTest::mouseClick(window->Window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      window->goMarkForm->mapTo(window->Window(), window->goMarkForm->Intersection(column, row)));
  }
  static bool Marked(FailureWindow* window, int column, int row) {
    MarkLabel* label = window->goMarkForm->FindMarkLabel(column, row);
    return label && label->isVisibleTo(window->goMarkForm);
  }
  // His new board, with the tool bar's button and the dialog's create button.
  static void ANewBoard(FailureWindow* window) {
    ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->toolBar->findChild<QAbstractButton*>("btn_new_game")));
    CreateChessBoardDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = window->findChild<CreateChessBoardDialog*>()) != nullptr && dialog->isVisible(); }, 2000));
    ASSERT_NO_FATAL_FAILURE(ClickWhereShown(dialog->createButton()));
  }
  // The seat panel as it stands with one seat taken: one seat counted, no swap button, no
  // start of a game.
  static void OneSeatTaken(FailureWindow* window) {
    EXPECT_EQ(window->goSeatPanel->seat_count(), 1);
    EXPECT_FALSE(window->goSeatPanel->swap_button()->isVisible()) << "nothing to swap";
    EXPECT_FALSE(window->goSeatPanel->start_button()->isVisible()) << "no game of one";
  }
  // Where his window stands on the seat: the panel, the member list (89 on the bottom seat,
  // 88 on none) and the room.
  static void EightyNineSitsThere(FailureWindow* window) {
    EXPECT_EQ(window->goSeatPanel->bottom_seat().accId, "stu89");
    EXPECT_TRUE(window->goSeatPanel->top_seat().accId.empty());
    OneSeatTaken(window);
    const ChatRoomMemberInfo stu89 = ChatRoomModule::GetInstance()->GetMember("stu89");
    EXPECT_EQ(stu89.seat, 1);
    EXPECT_TRUE(stu89.isPlayer);
    const ChatRoomMemberInfo stu88 = ChatRoomModule::GetInstance()->GetMember("stu88");
    EXPECT_EQ(stu88.seat, -1);
    EXPECT_FALSE(stu88.isPlayer);
  }
  // While his window syncs, each lesson message the room relayed from the student's
  // `clicked`-th message on came to his window too and is held (the room relays them to
  // both in one order). Judged by their bytes, not by counts: a message the room relayed
  // just before, heard by his window before `clicked` was taken and by the student after,
  // would count once too many.
  static bool AllHeld(const SocketStudent& peer, FailureWindow* window, size_t clicked) {
    for (size_t i = clicked; i < peer.Heard().size(); ++i) {
      const Json::Value message = nim::StringToJsonValue(peer.Heard()[i]);
      std::string msg;
      std::string payload;
      if (message["type"].asInt() != 0 || !classroom_record::LessonMessageOf(message, &msg) ||
          classroom_record::ReadRecordPayload(msg, &payload) != classroom_record::RecordPayload::kPlace)
        continue;
      if (!window->sync.Holds(payload)) return false;
    }
    return true;
  }
  // His window cut off and back, its sync waiting for the record the service holds.
  void BackWhileTheRecordIsHeld(SocketStudent* peer, FailureWindow* window) {
    Cut();
    RecordsAction("holdrecords");
    Back();
    Hello(peer);
    ASSERT_TRUE(AdvanceUntil([&] { return RecordsAction("heldrecords") > 0; },
                             nbase::TimeDelta::FromSeconds(30)));
    ASSERT_TRUE(window->IsSyncing());
  }
  // He frees the bottom seat and opens the student list, live; back from a cut, while his
  // window waits for the record, he seats 89 from the list, still open over the window: the
  // room hears it (the student heard "89 sits" since his `from`-th message) and its echo
  // comes held by the sync.
  void HandTheBottomSeatOverWhileTheRecordIsHeld(SocketStudent* peer, FailureWindow* window, size_t from) {
    ASSERT_NO_FATAL_FAILURE(FreeTheBottomSeatAndOpenItsList(window));
    ASSERT_TRUE(AdvanceUntil([&] { return !SeatsHeard(*peer, "stu88", from).empty() && OwnAllEchoed(); },
                             nbase::TimeDelta::FromSeconds(10)));
    ASSERT_NO_FATAL_FAILURE(BackWhileTheRecordIsHeld(peer, window));
    const size_t clicked = peer->Heard().size();
    ASSERT_NO_FATAL_FAILURE(ChooseInTheList(window, "stu89"));
    ASSERT_EQ(window->goSeatPanel->bottom_seat().accId, "stu89");
    ASSERT_TRUE(AdvanceUntil(
        [&] { return !SeatsHeard(*peer, "stu89", from).empty() && AllHeld(*peer, window, clicked); },
        nbase::TimeDelta::FromSeconds(10)));
    ASSERT_TRUE(window->IsSyncing()) << "the echoes came while his window synced";
  }
  // The gate follows the seat: a stone of 88's is refused, one of 89's is on the board, live.
  void TheGateTakesOnlyEightyNinesStones(SocketStudent* stu88, SocketStudent* stu89,
                                         ClassRoomWindow* window, int x) {
    ClassOnlineGoBoardFormEx* board = Board(window);
    ASSERT_NE(board, nullptr);
    ASSERT_NO_FATAL_FAILURE(StoneOf(stu88, "88", x, 10));
    ASSERT_NO_FATAL_FAILURE(StoneOf(stu89, "89", x, 12));
    EXPECT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(x, 12) == 0; },
                             nbase::TimeDelta::FromSeconds(10)))
        << "89's stone";
    EXPECT_EQ(board->GoStoneColourAt(x, 10), -1) << "88 is seated no more";
    EXPECT_EQ(StonesLoggedAt(x, 10), 0);
  }
  // Once his echoes came, and again at the next cut's rebuild: the room heard "88 leaves"
  // and "89 sits" once each since the student's `from`-th message, his panel and member list
  // seat 89 only, and his gate takes 89's stones, not 88's. `first` names the first round.
  void TheHandOverStandsNowAndAtTheNextRebuild(SocketStudent* peer, SocketStudent* stu89, FailureWindow* window,
                                              size_t from, const char* first) {
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? first : "the next cut");
      if (round == 1) {
        Cut();
        BackAndRebuilt(peer, window->Window());
      }
      ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
      EXPECT_EQ(SeatsHeard(*peer, "stu88", from), std::vector<int>{0});
      EXPECT_EQ(SeatsHeard(*peer, "stu89", from), std::vector<int>{1});
      EightyNineSitsThere(window);
      TheGateTakesOnlyEightyNinesStones(peer, stu89, window->Window(), 5 + 2 * round);
    }
    EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
  }
};

// While connected, the teacher hands the bottom seat from 88 over to 89 with the seat
// panel: the room hears 88 leave and 89 sit, his panel and member list seat 89 only, and
// his window takes 89's stones, not 88's; so through the next cut too.
TEST_F(ClassroomApplyTest, ASeatHandedOverLiveStandsAndTheGateFollowsIt) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  FailureWindow* window = EnterWithEightyEightSeatedAndEightyNineIn(&peer, &stu89);
  ASSERT_NE(window, nullptr);
  const size_t from = peer.Heard().size();
  ASSERT_NO_FATAL_FAILURE(HandTheBottomSeatOver(window));
  ASSERT_TRUE(AdvanceUntil([&] { return !SeatsHeard(peer, "stu89", from).empty() && OwnAllEchoed(); },
                           nbase::TimeDelta::FromSeconds(10)));
  EXPECT_EQ(SeatsHeard(peer, "stu88", from), std::vector<int>{0});
  EXPECT_EQ(SeatsHeard(peer, "stu89", from), std::vector<int>{1});
  EightyNineSitsThere(window);
  TheGateTakesOnlyEightyNinesStones(&peer, &stu89, window->Window(), 5);
  Cut();
  BackAndRebuilt(&peer, window->Window());
  EightyNineSitsThere(window);
  EXPECT_EQ(SeatsHeard(peer, "stu88", from), std::vector<int>{0}) << "nothing sent again";
  EXPECT_EQ(SeatsHeard(peer, "stu89", from), std::vector<int>{1});
  TheGateTakesOnlyEightyNinesStones(&peer, &stu89, window->Window(), 7);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The same hand-over with the teacher's link down: he frees the seat and opens the student
// list as his link goes silent unnoticed, and seats 89 from the list, still open, once his
// window noticed the loss. After the rebuild (and the next one) his
// panel shows 89, his member list seats only 89 there, his gate takes 89's stones and not
// 88's, and the room heard "88 leaves" and "89 sits" once each, never "88 sits" again.
TEST_F(ClassroomApplyTest, ASeatHandedOverWhileHisLinkIsDownStandsAndTheGateFollowsIt) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  FailureWindow* window = EnterWithEightyEightSeatedAndEightyNineIn(&peer, &stu89);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->goSeatPanel->bottom_seat().accId, "stu88");
  const size_t from = peer.Heard().size();
  ASSERT_NO_FATAL_FAILURE(SilentWhileHeClicks([&] { FreeTheBottomSeatAndOpenItsList(window); }));
  Cut();
  ASSERT_NO_FATAL_FAILURE(ChooseInTheList(window, "stu89"));
  ASSERT_EQ(window->goSeatPanel->bottom_seat().accId, "stu89");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the reconnection" : "the next cut");
    if (round == 1) Cut();
    BackAndRebuilt(&peer, window->Window());
    ASSERT_TRUE(AdvanceUntil([&] { return !SeatsHeard(peer, "stu89", from).empty() && OwnAllEchoed(); },
                             nbase::TimeDelta::FromSeconds(10)));
    EXPECT_EQ(SeatsHeard(peer, "stu88", from), std::vector<int>{0});
    EXPECT_EQ(SeatsHeard(peer, "stu89", from), std::vector<int>{1});
    EightyNineSitsThere(window);
    TheGateTakesOnlyEightyNinesStones(&peer, &stu89, window->Window(), 5 + 2 * round);
  }
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The same hand-over once his link is back, while his window waits for the record: the room
// hears it and its echoes come back held by the sync, the record served afterwards may end
// before it. After the rebuild his panel and member list seat 89 only, his gate takes 89's
// stones and not 88's, and nothing is sent again; so through the next cut too.
TEST_F(ClassroomApplyTest, ASeatHandedOverWhileTheRebuildWaitsForTheRecordStands) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  FailureWindow* window = EnterWithEightyEightSeatedAndEightyNineIn(&peer, &stu89);
  ASSERT_NE(window, nullptr);
  const size_t from = peer.Heard().size();
  ASSERT_NO_FATAL_FAILURE(HandTheBottomSeatOverWhileTheRecordIsHeld(&peer, window, from));
  RecordsAction("releaserecords");
  Rebuilt(window->Window());
  TheHandOverStandsNowAndAtTheNextRebuild(&peer, &stu89, window, from, "the rebuild that waited");
}

// His clicks on the speak button and on the cancel button of the bottom seat go into a cut
// his window has not noticed yet, and he opens the student list; back, while his window
// waits for the record, he seats 89 from the list, still open, which the room hears. The
// rebuild sends the lost clicks again, and the seat, which the room has, not a second time.
// (What reached the room of his unechoed messages was weighed as one front across both
// connections: the clicks the first one lost made the seat count as lost too.)
TEST_F(ClassroomApplyTest, ASeatHandedOverAfterAClickACutSwallowedReachesTheRoomOnce) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  FailureWindow* window = EnterWithEightyEightSeatedAndEightyNineInEchoed(&peer, &stu89);
  ASSERT_NE(window, nullptr);
  const size_t from = peer.Heard().size();
  const long words = Heard(peer, 63);
  QPushButton* speak = window->goSeatPanel->speak_button(false);
  ASSERT_NO_FATAL_FAILURE(SilentWhileHeClicks([&] {
    ASSERT_NO_FATAL_FAILURE(ClickWhereShown(speak));
    FreeTheBottomSeatAndOpenItsList(window);
  }));
  ASSERT_FALSE(OwnAllEchoed());
  ASSERT_NO_FATAL_FAILURE(BackWhileTheRecordIsHeld(&peer, window));
  ASSERT_EQ(Heard(peer, 63), words) << "the cut swallowed his click";
  ASSERT_TRUE(SeatsHeard(peer, "stu88", from).empty()) << "the cut swallowed his click";
  ASSERT_NO_FATAL_FAILURE(ChooseInTheList(window, "stu89"));
  ASSERT_EQ(window->goSeatPanel->bottom_seat().accId, "stu89");
  ASSERT_TRUE(AdvanceUntil([&] { return !SeatsHeard(peer, "stu89", from).empty(); },
                           nbase::TimeDelta::FromSeconds(10)));
  ASSERT_TRUE(window->IsSyncing());
  RecordsAction("releaserecords");
  Rebuilt(window->Window());
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 63) > words && OwnAllEchoed(); },
                           nbase::TimeDelta::FromSeconds(10)))
      << "the click the cut swallowed is sent again";
  EXPECT_EQ(Heard(peer, 63), words + 1);
  EXPECT_EQ(SeatsHeard(peer, "stu88", from), std::vector<int>{0}) << "his one click";
  EXPECT_EQ(SeatsHeard(peer, "stu89", from), std::vector<int>{1}) << "his one click";
  EightyNineSitsThere(window);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The word of a seated student, taken and given with the seat panel's speak button, is his
// member state as the room has it: taken live, it stays taken through a rebuild; given again
// as his link is cut (the room has it, its echo on its way until his window, back, waits
// for the record: held by the sync), it stands after that rebuild and the next.
TEST_F(ClassroomApplyTest, TheWordOfASeatedStudentStandsThroughRebuilds) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentSeated(&peer);
  ASSERT_NE(window, nullptr);
  QPushButton* speak = window->goSeatPanel->speak_button(false);
  auto hasTheWord = [&](bool allowed) {
    EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu88").isSpeaking, allowed);
    EXPECT_EQ(speak->objectName(), allowed ? "btn_allowspeak" : "btn_forbidspeak");
  };
  hasTheWord(true);
  const long words = Heard(peer, 63);
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(speak));
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 63) == words + 1 && OwnAllEchoed(); },
                           nbase::TimeDelta::FromSeconds(10)));
  {
    SCOPED_TRACE("taken live");
    hasTheWord(false);
  }
  Cut();
  BackAndRebuilt(&peer, window->Window());
  {
    SCOPED_TRACE("taken live, after a rebuild");
    hasTheWord(false);
  }
  Socket("holdecho");
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(speak));
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 63) == words + 2; }, nbase::TimeDelta::FromSeconds(10)))
      << "the room has his click";
  Cut();
  RecordsAction("holdrecords");
  Back();
  const size_t heldBefore = window->sync.HeldCount();
  Socket("releaseecho");
  Hello(&peer);
  ASSERT_TRUE(AdvanceUntil([&] { return RecordsAction("heldrecords") > 0 && window->sync.HeldCount() > heldBefore; },
                           nbase::TimeDelta::FromSeconds(30)));
  ASSERT_TRUE(window->IsSyncing()) << "the echo came while his window synced";
  RecordsAction("releaserecords");
  Rebuilt(window->Window());
  {
    SCOPED_TRACE("given while the rebuild waited");
    hasTheWord(true);
  }
  Cut();
  BackAndRebuilt(&peer, window->Window());
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  {
    SCOPED_TRACE("given while the rebuild waited, after the next rebuild");
    hasTheWord(true);
  }
  EXPECT_EQ(Heard(peer, 63), words + 2) << "nothing sent again";
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// A student's hands set while his window waits for the record (held by the sync) show as
// he last set them after the rebuild, in the room's order with the teacher's seat given him
// then, which lowers his hand.
TEST_F(ClassroomApplyTest, HandsSetWhileTheRebuildWaitsShowAsTheRoomLeftThem) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(window, nullptr);
  Student88();
  ChatRoomModule::GetInstance()->NotifyMembersChanged();
  const auto hand = [](int raised) { return Student({{62, {CommandArg::Text("stu88"), I(raised)}}}); };
  const struct Row {
    const char* name;
    std::vector<std::string> hands;
    bool seatAfter;  // then the teacher seats him at the bottom from the student list
    bool raised;     // as the room left it
  } rows[] = {
      {"raised, lowered and raised again", {hand(1), hand(0), hand(1)}, false, true},
      {"lowered", {hand(0)}, false, false},
      {"raised, then seated", {hand(1)}, true, false},
      {"raised while seated", {hand(1)}, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // He opens the student list before the cut; it stays open over his window.
    if (row.seatAfter) {
      ASSERT_NO_FATAL_FAILURE(OpenTheListForTheSeat(window, false));
    }
    ASSERT_NO_FATAL_FAILURE(BackWhileTheRecordIsHeld(&peer, window));
    const size_t sent = peer.Heard().size();
    Send(&peer, row.hands);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.Heard().size() >= sent + row.hands.size(); }, 20000));
    if (row.seatAfter) {
      ASSERT_NO_FATAL_FAILURE(ChooseInTheList(window, "stu88"));
    }
    ASSERT_TRUE(AdvanceUntil([&] { return (!row.seatAfter || Heard(peer, 64) > 0) && AllHeld(peer, window, sent); },
                             nbase::TimeDelta::FromSeconds(10)));
    ASSERT_TRUE(window->IsSyncing()) << "all came while his window synced";
    RecordsAction("releaserecords");
    Rebuilt(window->Window());
    EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu88").isHandsUp, row.raised);
    if (row.seatAfter) {
      EXPECT_EQ(window->goSeatPanel->bottom_seat().accId, "stu88");
      EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu88").seat, 1);
    }
  }
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The lesson's start frees a hand raised before it, on his window as in the room: lowered
// at his click on the class button and after a rebuild; a hand raised after the start stays
// raised through the next rebuild.
TEST_F(ClassroomApplyTest, TheLessonsStartFreesTheHandsRaisedBeforeIt) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  ClassRoomWindow* window = EnterBeforeTheStart(&peer);
  ASSERT_NE(window, nullptr);
  Student88();
  ChatRoomModule::GetInstance()->NotifyMembersChanged();
  auto raised = [] { return ChatRoomModule::GetInstance()->GetMember("stu88").isHandsUp; };
  auto raise = [&] {
    Send(&peer, {Student({{62, {CommandArg::Text("stu88"), I(1)}}})});
    ASSERT_TRUE(AdvanceUntil(raised, nbase::TimeDelta::FromSeconds(10)));
  };
  ASSERT_NO_FATAL_FAILURE(raise());
  ASSERT_TRUE(StartTheLesson(&peer, window));
  EXPECT_FALSE(raised()) << "freed by the start";
  Cut();
  BackAndRebuilt(&peer, window);
  EXPECT_FALSE(raised()) << "freed by the start, after a rebuild";
  ASSERT_NO_FATAL_FAILURE(raise());
  Cut();
  BackAndRebuilt(&peer, window);
  EXPECT_TRUE(raised()) << "raised after the start, after a rebuild";
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The class button frees the seats the earlier session gave, and the room hears each freed
// seat from his window once, as the students' windows take it (freeing the member list
// first left the seat panel nothing to free, so no seat went out).
TEST_F(ClassroomApplyTest, TheLessonsStartSendsTheRoomEachSeatItFrees) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  Student88();
  ClassRoomWindow* window = EnterBeforeTheStart(
      &peer, 0, {{64, {CommandArg::Text("stu88"), I(1), I(1), CommandArg::Text("学生"), CommandArg::Text("")}}});
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(AdvanceUntil([] { return ChatRoomModule::GetInstance()->GetMember("stu88").isPlayer; },
                           nbase::TimeDelta::FromSeconds(10)));
  const size_t from = peer.Heard().size();
  ASSERT_TRUE(StartTheLesson(&peer, window));
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  EXPECT_EQ(SeatsHeard(peer, "stu88", from), std::vector<int>{0}) << "his seat freed once";
  EXPECT_FALSE(ChatRoomModule::GetInstance()->GetMember("stu88").isPlayer);
  Cut();
  BackAndRebuilt(&peer, window);
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  EXPECT_EQ(SeatsHeard(peer, "stu88", from), std::vector<int>{0}) << "and not again after a rebuild";
  EXPECT_FALSE(ChatRoomModule::GetInstance()->GetMember("stu88").isPlayer);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// A rebuild leaves the seat panel as the seats stand: with one student seated, one seat
// counted and no swap or game start offered, through every rebuild. (Each rebuild counted
// the seated student's seat once more: the panel offered the swap and the start of a game
// with one player.)
TEST_F(ClassroomApplyTest, ARebuildCountsTheSeatsAsTheyStand) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentSeated(&peer);
  ASSERT_NE(window, nullptr);
  OneSeatTaken(window);
  const size_t from = peer.Heard().size();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Cut();
    BackAndRebuilt(&peer, window->Window());
    ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
    EXPECT_TRUE(SeatsHeard(peer, "stu88", from).empty()) << "no seat sent again";
    EXPECT_EQ(window->goSeatPanel->bottom_seat().accId, "stu88");
    EXPECT_TRUE(window->goSeatPanel->top_seat().accId.empty());
    OneSeatTaken(window);
  }
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// A student on both seats stays on both after a rebuild: two seats counted, the swap and
// the start of a game offered, and no seat command of the window's own goes out for it.
TEST_F(ClassroomApplyTest, ARebuildShowsAStudentOnBothSeatsOnBoth) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentOnBothSeats(&peer, 0);
  ASSERT_NE(window, nullptr);
  const size_t from = peer.Heard().size();
  Cut();
  BackAndRebuilt(&peer, window->Window());
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  EXPECT_TRUE(SeatsHeard(peer, "stu88", from).empty()) << "no seat sent again";
  EXPECT_EQ(window->goSeatPanel->top_seat().accId, "stu88");
  EXPECT_EQ(window->goSeatPanel->bottom_seat().accId, "stu88");
  EXPECT_EQ(window->goSeatPanel->seat_count(), 2);
  EXPECT_TRUE(window->goSeatPanel->swap_button()->isVisible());
  EXPECT_TRUE(window->goSeatPanel->start_button()->isVisible());
  EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu88").seat, 2);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// A stone in the gap is judged by the seats as the record has them at its place, not as they
// stand on his window when the rebuild begins: 88 was seated nowhere when he played into the
// gap, and the teacher seated him only afterwards, while his link was still down, from the
// student list he opened before the cut. The stone stays out; 88's next stone, live, is taken.
TEST_F(ClassroomApplyTest, AGapStoneIsJudgedByTheSeatsAsReplayedAtItsPlace) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(window, nullptr);
  Student88();
  ChatRoomModule::GetInstance()->NotifyMembersChanged();
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  ASSERT_NO_FATAL_FAILURE(OpenTheListForTheSeat(window, false));
  Cut();
  ASSERT_NO_FATAL_FAILURE(StoneOf(&peer, "88", 15, 15));
  ASSERT_NO_FATAL_FAILURE(ChooseInTheList(window, "stu88"));
  ASSERT_EQ(window->goSeatPanel->bottom_seat().accId, "stu88");
  BackAndRebuilt(&peer, window->Window());
  ASSERT_TRUE(AdvanceUntil([&] { return !SeatsHeard(peer, "stu88").empty() && OwnAllEchoed(); },
                           nbase::TimeDelta::FromSeconds(10)));
  EXPECT_EQ(window->goSeatPanel->bottom_seat().accId, "stu88");
  EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu88").seat, 1);
  EXPECT_EQ(board->GoStoneColourAt(15, 15), -1) << "played before he was seated";
  EXPECT_EQ(StonesLoggedAt(15, 15), 0);
  ASSERT_NO_FATAL_FAILURE(StoneOf(&peer, "88", 16, 16));
  EXPECT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(16, 16) == 0; },
                           nbase::TimeDelta::FromSeconds(10)))
      << "his stone once seated";
  Cut();
  BackAndRebuilt(&peer, window->Window());
  EXPECT_EQ(board->GoStoneColourAt(15, 15), -1) << "at the next rebuild";
  EXPECT_EQ(board->GoStoneColourAt(16, 16), 0);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The chat room gives its member list only after the lesson socket's first messages: the
// student 88, seated on the bottom seat by an earlier session of the teacher's (the record
// has it), plays a stone while the teacher's entry waits for the record. The entry's record
// waits for the member list, and his stone is judged as his: on the board, at the next
// rebuild too. (The record was applied at once: 88 was nobody the room knew, and his stone
// was refused for good.)
TEST_F(ClassroomApplyTest, AMemberListThatComesLateAtTheEntryJudgesTheSeatedStudentsStoneAsHis) {
  ROOM_CONTROL(nim_chatroom_sim_hold_answers)(kMemberQuery, true);
  struct LetGo {
    ~LetGo() { ROOM_CONTROL(nim_chatroom_sim_hold_answers)(kMemberQuery, false); }
  } letGo;
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWhileTheRecordIsHeld(&peer);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(AdvanceUntil(TeacherOnSocket, nbase::TimeDelta::FromSeconds(20)));
  peer.SendText("{\"type\":1,\"userId\":\"88\",\"msg\":\"hello\"}");
  // The mark heard, the record asked for: his stone comes after it.
  ASSERT_TRUE(AdvanceUntil([&] { return RecordsAction("heldrecords") > 0; },
                           nbase::TimeDelta::FromSeconds(20)));
  const size_t held = window->sync.HeldCount();
  ASSERT_NO_FATAL_FAILURE(StoneOf(&peer, "88", 15, 15));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() > held; }, 20000));
  RecordsAction("releaserecords");
  Advance(nbase::TimeDelta::FromSeconds(1));
  // He is in the chat room; its list comes now.
  ASSERT_NE(window->Info().roomId, 0);
  ROOM_CONTROL(nim_chatroom_sim_add_member)(
      window->Info().roomId,
      "{\"account_id\":\"stu88\",\"nick\":\"学生\",\"online_state\":1,\"type\":0,"
      "\"ext\":\"{\\\"nickName\\\":\\\"学生\\\",\\\"userId\\\":88}\"}");
  ROOM_CONTROL(nim_chatroom_sim_hold_answers)(kMemberQuery, false);
  ASSERT_TRUE(AdvanceUntil([&] { return !window->IsSyncing(); }, nbase::TimeDelta::FromSeconds(20)));
  EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu88").userId, 88);
  EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu88").seat, 1);
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  EXPECT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(15, 15) == 0; },
                           nbase::TimeDelta::FromSeconds(5)))
      << "the seated student's stone";
  EXPECT_EQ(StonesLoggedAt(15, 15), 1);
  Cut();
  BackAndRebuilt(&peer, window->Window());
  EXPECT_EQ(board->GoStoneColourAt(15, 15), 0) << "at the next rebuild";
  EXPECT_EQ(StonesLoggedAt(15, 15), 1);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

}  // namespace

namespace {

// The room judges a member's message by the seats as its own order has them there; the
// teacher's seat panel shows his click at once, but the room takes the click only where his
// seat command lands in its order. His window judges each member's message by the room's
// seats at its place, whenever it takes it.
class ClassroomRoomOrderTest : public ClassroomApplyTest {
 protected:
  void TearDown() override {
    Service().Fetch("POST", "/__test/fault?path=" + ManualPath() + "&kind=none");
    Service().Fetch("POST", "/__test/release?path=" + ManualPath());
    Service().Fetch("POST", "/__test/socket?action=releaseecho&room=" + Room() + "&user=" + std::to_string(kTeacherId));
    ClassroomApplyTest::TearDown();
  }
  // A manual of this test's own (the program keeps every manual it loaded for the life of
  // the process, so a key loaded before would take no download).
  std::string ManualPath() const { return "/storage/objects/" + manualKey_; }
  std::string StoreTheManual(const QTemporaryDir& dir) {
    static int stored = 0;
    manualKey_ = "order" + std::to_string(++stored) + ".gz";
    return StoreManual(manualKey_, {{52, {I(2), CommandArg::Text("谱")}}, {46, {I(0), I(-1), I(-1), I(1), I(2)}}},
                       dir);
  }
  static bool TheGateRefusedOrTook(size_t refusedBefore, ClassOnlineGoBoardFormEx* board, int x, int y) {
    return CommandManager::GetInstance()->RefusedPeerCommands() > refusedBefore || board->GoStoneColourAt(x, y) != -1;
  }
  // The lesson entered; 89 on the socket and in the member list, seated nowhere.
  FailureWindow* EnterWithEightyNineSeatedNowhere(SocketStudent* peer, SocketStudent* stu89) {
    FailureWindow* window = FailureWindow::Of(EnterTheLesson(peer));
    if (!window || !stu89->WaitConnected() || !Board(window->Window())) return nullptr;
    Student89();
    return window;
  }
  // 89, seated, plays a stone at (x, y): it is on the board.
  static void EightyNinesStoneIsTaken(SocketStudent* stu89, ClassOnlineGoBoardFormEx* board, int x, int y) {
    ASSERT_NO_FATAL_FAILURE(StoneOf(stu89, "89", x, y));
    EXPECT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(x, y) == 0; }, nbase::TimeDelta::FromSeconds(10)))
        << "his stone once the room seated him";
  }
  // An earlier session loaded this test's manual, whose host fails at the entry (its rebuild
  // goes on without it); the lesson entered with 88 seated, 89 in and seated nowhere.
  FailureWindow* EnterAfterALoadWhoseHostFails(SocketStudent* peer, SocketStudent* stu89, const QTemporaryDir& dir) {
    const std::string url = StoreTheManual(dir);
    if (HasFailure()) return nullptr;
    SetFault(ManualPath(), "server_error");
    EXPECT_TRUE(peer->WaitConnected());
    peer->SendText(Lesson(std::to_string(kTeacherId), lesson_traffic::Payload({{71, {CommandArg::Text(url)}}})));
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer->ReceivedCodes().size() >= 1; }, 20000));
    FailureWindow* window = HasFailure() ? nullptr : EnterWithEightyEightSeatedAndEightyNineIn(peer, stu89);
    // The board is not the lesson's first: he keeps it.
    (void)QTest::qWaitFor(
        [] { return AnswerMsgBox(QStringLiteral("是否将棋盘改为初始状态？"), QStringLiteral("否")); }, 2000);
    return window;
  }
  // Cut and back: the record came and the rebuild waits for the manual, whose host holds its
  // answer now; his echoes wait at the service from here on.
  void BackWhileTheRebuildWaitsForTheManual(SocketStudent* peer, FailureWindow* window) {
    SetFault(ManualPath(), "hold");
    Cut();
    Back();
    Hello(peer);
    ASSERT_TRUE(AdvanceUntil([&] { return FetchJson("/__test/held?path=" + ManualPath())["held"].asInt() >= 1; },
                             nbase::TimeDelta::FromSeconds(20)))
        << "the rebuild waits for the manual";
    ASSERT_TRUE(window->IsSyncing());
    Socket("holdecho");
  }
  // Once the room heard his click (`heard`), the manual comes: the rebuild ends, his echoes
  // still on their way.
  void TheManualComesOnceTheRoomHeard(FailureWindow* window, const std::function<bool()>& heard) {
    ASSERT_TRUE(AdvanceUntil(heard, nbase::TimeDelta::FromSeconds(10))) << "the room heard his click";
    ASSERT_TRUE(window->IsSyncing());
    Service().Fetch("POST", "/__test/fault?path=" + ManualPath() + "&kind=none");
    Service().Fetch("POST", "/__test/release?path=" + ManualPath());
    Rebuilt(window->Window());
    ASSERT_FALSE(OwnAllEchoed()) << "his echoes still on their way";
  }
  // What his seat panel shows of each seat: its player and whether he has the word, or
  // "free"; and the seats counted.
  static std::string PanelShows(FailureWindow* window) {
    ClassroomSeatPanel* panel = window->goSeatPanel;
    std::string shown;
    for (const bool top : {true, false}) {
      shown += top ? "top " : " bottom ";
      if (panel->add_button(top)->isVisible())
        shown += "free";
      else
        shown += panel->name_label(top)->text().toStdString() + " " +
                 panel->speak_button(top)->objectName().toStdString();
    }
    return shown + " seats " + std::to_string(panel->seat_count());
  }

  // The room's seats as the students heard the teacher's seat and word commands (in the
  // room's order, from its first message on): "top <account> <word>" and "bottom ..." as
  // the panel names them.
  static std::string RoomsSeatsHeard(const SocketStudent& peer) {
    std::map<std::string, std::pair<int, bool>> members;  // account: (seat 0, 1, 2 or -1; word)
    for (const LessonCommand& command : CommandsHeard(peer)) {
      if (command.code == 63 && command.args.size() >= 2) {
        members[command.args[0].text].second = command.args[1].intValue != 0;
      } else if (command.code == 64 && command.args.size() >= 3) {
        auto& member = members.emplace(command.args[0].text, std::make_pair(-1, false)).first->second;
        const int side = command.args[2].intValue;  // the Go panel's: 0 top, 1 bottom
        const bool taken = command.args[1].intValue != 0;
        const bool wasPlayer = member.first >= 0;
        if (taken)
          member.first = member.first == 1 - side || member.first == 2 ? 2 : side;
        else
          member.first = member.first == 2 ? 1 - side : -1;
        if (taken && !wasPlayer) member.second = true;   // a new player has the word
        if (!taken && member.first < 0) member.second = false;
      }
    }
    std::string seats[2] = {"free", "free"};
    int count = 0;
    for (const auto& entry : members) {
      for (const int side : {0, 1}) {
        if (entry.second.first != side && entry.second.first != 2) continue;
        seats[side] = entry.first + (entry.second.second ? " btn_allowspeak" : " btn_forbidspeak");
        ++count;
      }
    }
    return "top " + seats[0] + " bottom " + seats[1] + " seats " + std::to_string(count);
  }

  // His seat panel's accounts in the form RoomsSeatsHeard gives the room's.
  static std::string PanelSeats(FailureWindow* window) {
    ClassroomSeatPanel* panel = window->goSeatPanel;
    std::string seats[2];
    for (const bool top : {true, false}) {
      const std::string account = top ? panel->top_seat().accId : panel->bottom_seat().accId;
      seats[top ? 0 : 1] = account.empty() ? "free"
                                           : account + (panel->speak_state(top) ? " btn_allowspeak"
                                                                                : " btn_forbidspeak");
    }
    return "top " + seats[0] + " bottom " + seats[1] + " seats " + std::to_string(panel->seat_count());
  }
  // His seat clicks whose echoes the room lost, a later echo of his back (the test's comment).
  void SeatClicksWhoseEchoesWereLost(bool handOver);
  // His hand-over the record has, then his click on the seat's player in the student list
  // while the rebuild waits for a manual (the test's comment).
  void ASeatClickedWhileTheRebuildWaitsAfterTheRecordHadHisHandOver(bool echoesHeld);
  std::string manualKey_;
};

// The teacher seats 89 with the student list, and 89's stone reaches his window before the
// echo of his seat command: the room took the stone before the seat and refused it, and so
// does his window, live and after a rebuild; 89's stone after the echo is taken. (His window
// judged the stone by its member list, seated at his click: it took a stone the room had
// refused.)
TEST_F(ClassroomRoomOrderTest, AStoneHeardBeforeTheEchoOfHisSeatIsJudgedAsTheRoomJudgedIt) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  FailureWindow* window = EnterWithEightyNineSeatedNowhere(&peer, &stu89);
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  CommandManager* commands = CommandManager::GetInstance();
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  const size_t from = peer.Heard().size();
  // His click goes out at the send pump's next tick, on the clock: the stone is first.
  ASSERT_NO_FATAL_FAILURE(ChooseForTheSeat(window, "stu89", false));
  ASSERT_EQ(window->goSeatPanel->bottom_seat().accId, "stu89");
  ASSERT_TRUE(SeatsHeard(peer, "stu89", from).empty()) << "the room has not his click yet";
  const size_t refused = commands->RefusedPeerCommands();
  ASSERT_NO_FATAL_FAILURE(StoneOf(&stu89, "89", 4, 4));
  ASSERT_TRUE(QTest::qWaitFor([&] { return TheGateRefusedOrTook(refused, board, 4, 4); }, 20000));
  ASSERT_TRUE(AdvanceUntil([&] { return !SeatsHeard(peer, "stu89", from).empty() && OwnAllEchoed(); },
                           nbase::TimeDelta::FromSeconds(10)));
  EXPECT_EQ(board->GoStoneColourAt(4, 4), -1) << "played before the room seated him";
  ASSERT_NO_FATAL_FAILURE(EightyNinesStoneIsTaken(&stu89, board, 5, 5));
  Cut();
  BackAndRebuilt(&peer, window->Window());
  EXPECT_EQ(board->GoStoneColourAt(4, 4), -1) << "at the rebuild";
  EXPECT_EQ(StonesLoggedAt(4, 4), 0);
  EXPECT_EQ(board->GoStoneColourAt(5, 5), 0);
  EXPECT_EQ(window->goSeatPanel->bottom_seat().accId, "stu89");
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The same across a cut: the teacher seats 89 with his link down, from the student list he
// opened before the cut; back, while his window waits for the record, 89 plays a stone,
// which the sync holds. The rebuild sends the seat
// again, after the stone in the room's order: the stone stays out (refused by the room),
// live and at the next rebuild, while his panel and member list show 89 seated at once and
// 89's next stone is taken. (The held stone was judged by his member list, which the
// rebuild had seated: it was taken.)
TEST_F(ClassroomRoomOrderTest, AStoneHeldBeforeHisSeatSentIntoACutReachesTheRoomIsRefused) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  FailureWindow* window = EnterWithEightyNineSeatedNowhere(&peer, &stu89);
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  const size_t from = peer.Heard().size();
  ASSERT_NO_FATAL_FAILURE(OpenTheListForTheSeat(window, false));
  Cut();
  ASSERT_NO_FATAL_FAILURE(ChooseInTheList(window, "stu89"));
  ASSERT_EQ(window->goSeatPanel->bottom_seat().accId, "stu89");
  ASSERT_NO_FATAL_FAILURE(BackWhileTheRecordIsHeld(&peer, window));
  ASSERT_TRUE(SeatsHeard(peer, "stu89", from).empty()) << "his click went into the cut";
  const size_t held = window->sync.HeldCount();
  ASSERT_NO_FATAL_FAILURE(StoneOf(&stu89, "89", 4, 4));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeldCount() > held; }, 20000));
  RecordsAction("releaserecords");
  Rebuilt(window->Window());
  ASSERT_TRUE(AdvanceUntil([&] { return !SeatsHeard(peer, "stu89", from).empty() && OwnAllEchoed(); },
                           nbase::TimeDelta::FromSeconds(10)));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "after the rebuild" : "after the next one");
    if (round == 1) {
      Cut();
      BackAndRebuilt(&peer, window->Window());
    }
    EXPECT_EQ(board->GoStoneColourAt(4, 4), -1) << "played before the room seated him";
    EXPECT_EQ(StonesLoggedAt(4, 4), 0);
    EXPECT_EQ(window->goSeatPanel->bottom_seat().accId, "stu89");
    EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu89").seat, 1);
    EXPECT_EQ(SeatsHeard(peer, "stu89", from), std::vector<int>{1});
    ASSERT_NO_FATAL_FAILURE(EightyNinesStoneIsTaken(&stu89, board, 5 + round, 5));
  }
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// His seat clicks on the seat panel go into a link that swallows them unnoticed: he frees
// 88's bottom seat, seats 89 there and 88 on the top seat, and takes 89's word. The cut is
// seen; the rebuild replays the room's record (88 at the bottom with the word) and sends his
// clicks again. Right after the rebuild, his echoes still on their way, the panel shows his
// clicks; their echoes change nothing on it; and what it shows is the room's seats as the
// students heard them, each click heard once; so after the next cut too.
TEST_F(ClassroomRoomOrderTest, HisSeatClicksIntoASilentLinkShowAsTheRoomHasThemThroughTheRebuilds) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  FailureWindow* window = EnterWithEightyEightSeatedAndEightyNineIn(&peer, &stu89);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  ASSERT_EQ(PanelSeats(window), RoomsSeatsHeard(peer));
  const size_t from = peer.Heard().size();
  const long words = Heard(peer, 63);
  Socket("silent");
  ASSERT_NO_FATAL_FAILURE(HandTheBottomSeatOver(window));
  ASSERT_NO_FATAL_FAILURE(ChooseForTheSeat(window, "stu88", true));
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->goSeatPanel->speak_button(false)));
  const std::string clicked = PanelSeats(window);
  ASSERT_EQ(clicked, "top stu88 btn_allowspeak bottom stu89 btn_forbidspeak seats 2")
      << "his clicks show at once";
  const std::string shown = PanelShows(window);
  ASSERT_TRUE(AdvanceUntil(
      [] { return CommandManager::GetInstance()->GetPendingSend().empty() && !OwnAllEchoed(); },
      nbase::TimeDelta::FromSeconds(10)))
      << "his clicks went out into the silent link";
  ASSERT_NO_FATAL_FAILURE(BackWhileTheRecordIsHeld(&peer, window));
  ASSERT_TRUE(SeatsHeard(peer, "stu89", from).empty()) << "the link swallowed his clicks";
  RecordsAction("releaserecords");
  Rebuilt(window->Window());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the rebuild" : "the next cut's");
    if (round == 1) {
      Cut();
      BackAndRebuilt(&peer, window->Window());
    }
    if (round == 0) EXPECT_FALSE(OwnAllEchoed()) << "his clicks sent again are on their way";
    EXPECT_EQ(PanelSeats(window), clicked) << "right after the rebuild";
    EXPECT_EQ(PanelShows(window), shown);
    ASSERT_TRUE(AdvanceUntil([&] { return !SeatsHeard(peer, "stu89", from).empty() && OwnAllEchoed(); },
                             nbase::TimeDelta::FromSeconds(10)));
    EXPECT_EQ(PanelShows(window), shown) << "the echoes change nothing shown";
    EXPECT_EQ(PanelSeats(window), RoomsSeatsHeard(peer)) << "the panel is the room's seats";
    EXPECT_EQ(SeatsHeard(peer, "stu88", from), (std::vector<int>{0, 1})) << "each click once";
    EXPECT_EQ(SeatsHeard(peer, "stu89", from), std::vector<int>{1});
    EXPECT_EQ(Heard(peer, 63), words + 1);
  }
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The teacher hands the bottom seat from 88 over to 89 with the seat panel while the room
// loses his echoes (it relays his clicks to the students), then, his echoes back, hands it
// back to 88: the room has 88 there, and so has his panel, though the first hand-over's
// echoes never came; his next click on the seat's cancel button takes 88 off, each click
// reaching the room once. (The first hand-over, its echo lost, counted as on its way after
// what the room relayed since: his panel showed 89 again, and the cancel took 89 off.)
TEST_F(ClassroomRoomOrderTest, HisSeatClicksWhoseEchoesWereLostDoNotComeAfterTheLaterOnes) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  FailureWindow* window = EnterWithEightyEightSeatedAndEightyNineInEchoed(&peer, &stu89);
  ASSERT_NE(window, nullptr);
  const size_t from = peer.Heard().size();
  Socket("noecho");
  ASSERT_NO_FATAL_FAILURE(HandTheBottomSeatOver(window));
  ASSERT_TRUE(AdvanceUntil([&] { return SeatsHeard(peer, "stu89", from) == std::vector<int>{1}; },
                           nbase::TimeDelta::FromSeconds(10)))
      << "the room relays the hand-over";
  ASSERT_FALSE(OwnAllEchoed()) << "its echoes were lost";
  Socket("echo");
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->goSeatPanel->cancel_button(false)));
  ASSERT_TRUE(window->goSeatPanel->bottom_seat().accId.empty());
  ASSERT_NO_FATAL_FAILURE(ChooseForTheSeat(window, "stu88", false));
  ASSERT_EQ(window->goSeatPanel->bottom_seat().accId, "stu88");
  const std::string clicked = PanelSeats(window);
  ASSERT_TRUE(AdvanceUntil([&] { return SeatsHeard(peer, "stu88", from) == (std::vector<int>{0, 1}) &&
                                        CommandManager::GetInstance()->GetPendingSend().empty(); },
                           nbase::TimeDelta::FromSeconds(10)));
  // The echoes of the hand-back are heard: the panel is the room's seats.
  ASSERT_TRUE(AdvanceUntil([&] { return CommandManager::GetInstance()->UnechoedCount() <= 1; },
                           nbase::TimeDelta::FromSeconds(10)));
  EXPECT_EQ(PanelSeats(window), clicked) << "after the echoes of the hand-back";
  EXPECT_EQ(PanelSeats(window), RoomsSeatsHeard(peer));
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->goSeatPanel->cancel_button(false)));
  EXPECT_TRUE(window->goSeatPanel->bottom_seat().accId.empty());
  ASSERT_TRUE(AdvanceUntil([&] { return SeatsHeard(peer, "stu88", from).size() >= 3 &&
                                        CommandManager::GetInstance()->GetPendingSend().empty(); },
                           nbase::TimeDelta::FromSeconds(10)));
  Advance(nbase::TimeDelta::FromSeconds(1));
  EXPECT_EQ(SeatsHeard(peer, "stu88", from), (std::vector<int>{0, 1, 0})) << "his cancel took 88 off";
  EXPECT_EQ(SeatsHeard(peer, "stu89", from), (std::vector<int>{1, 0}));
  EXPECT_EQ(PanelSeats(window), RoomsSeatsHeard(peer));
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The teacher takes 88 off the bottom seat with the seat panel, or hands the seat over to 89,
// while the room loses his echoes (it relays his clicks to the students); then he seats 89 on
// the top seat, and that click's echo comes back. The room has his clicks, and so have his
// panel and his member list, at once, at the rebuild after a cut and at the next; each click
// reached the room once, and his next cancel frees a seat of 89's as his panel shows it. (His clicks, their echoes lost, counted as on their way no more once a later echo
// came, and the room's seats in his window never took them: his panel showed 88 seated
// again while his member list did not, and a rebuild's resend weighed them by that.)
void ClassroomRoomOrderTest::SeatClicksWhoseEchoesWereLost(bool handOver) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  FailureWindow* window = EnterWithEightyEightSeatedAndEightyNineInEchoed(&peer, &stu89);
  ASSERT_NE(window, nullptr);
  const size_t from = peer.Heard().size();
  Socket("noecho");
  if (handOver) {
    ASSERT_NO_FATAL_FAILURE(HandTheBottomSeatOver(window));
  } else {
    ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->goSeatPanel->cancel_button(false)));
    ASSERT_TRUE(window->goSeatPanel->bottom_seat().accId.empty());
  }
  const std::vector<int> lost89 = handOver ? std::vector<int>{1} : std::vector<int>{};
  ASSERT_TRUE(AdvanceUntil([&] { return SeatsHeard(peer, "stu88", from) == std::vector<int>{0} &&
                                        SeatsHeard(peer, "stu89", from) == lost89; },
                           nbase::TimeDelta::FromSeconds(10)))
      << "the room relays his clicks";
  ASSERT_FALSE(OwnAllEchoed()) << "their echoes were lost";
  Socket("echo");
  // His next click, 89 on the top seat: its echo comes, the earlier clicks' never will.
  ASSERT_NO_FATAL_FAILURE(ChooseForTheSeat(window, "stu89", true));
  const std::string clicked = PanelSeats(window);
  std::vector<int> heard89 = lost89;
  heard89.push_back(1);
  ASSERT_TRUE(AdvanceUntil([&] { return CommandManager::GetInstance()->OwnCommandsInFlight().empty() &&
                                        SeatsHeard(peer, "stu89", from) == heard89; },
                           nbase::TimeDelta::FromSeconds(10)))
      << "the room relays the later click, and its echo came back";
  ASSERT_FALSE(OwnAllEchoed()) << "the earlier clicks' echoes never came";
  auto stands = [&] {
    EXPECT_EQ(PanelSeats(window), clicked);
    EXPECT_EQ(PanelSeats(window), RoomsSeatsHeard(peer));
    EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu88").seat, -1) << "his member list";
    EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu89").seat, handOver ? 2 : 0) << "his member list";
    EXPECT_EQ(SeatsHeard(peer, "stu88", from), std::vector<int>{0}) << "his clicks reached the room once";
    EXPECT_EQ(SeatsHeard(peer, "stu89", from), heard89) << "his clicks reached the room once";
  };
  stands();
  ASSERT_NO_FATAL_FAILURE(Cut());
  ASSERT_NO_FATAL_FAILURE(BackAndRebuilt(&peer, window->Window()));
  StandsAtThisRebuildAndTheNext(&peer, window->Window(), stands);
  // His next click works on the seats as his panel shows them: he frees 89's bottom seat, or,
  // the bottom one free (its cancel button not shown), 89's top one.
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->goSeatPanel->cancel_button(!handOver)));
  heard89.push_back(0);
  ASSERT_TRUE(AdvanceUntil([&] { return OwnAllEchoed() && SeatsHeard(peer, "stu89", from) == heard89; },
                           nbase::TimeDelta::FromSeconds(10)));
  Advance(nbase::TimeDelta::FromSeconds(1));
  EXPECT_EQ(SeatsHeard(peer, "stu88", from), std::vector<int>{0}) << "88 stays off";
  EXPECT_EQ(SeatsHeard(peer, "stu89", from), heard89);
  EXPECT_EQ(PanelSeats(window), RoomsSeatsHeard(peer));
}

TEST_F(ClassroomRoomOrderTest, HisSeatClickOffWhoseEchoWasLostIsTheRoomsOnceALaterEchoComes) {
  SeatClicksWhoseEchoesWereLost(false);
}

TEST_F(ClassroomRoomOrderTest, HisHandOverWhoseEchoesWereLostIsTheRoomsOnceALaterEchoComes) {
  SeatClicksWhoseEchoesWereLost(true);
}

// Back from a cut, while his window waits for the record, the teacher hands the bottom seat
// from 88 over to 89 with the seat panel: the room hears it, and its echoes come held by the
// sync. A member then floods under 89's id past his share of the hold, and 89 plays a stone
// and raises his hand: the room took them from a seated student, and so does his window, at
// the rebuild and the next. (The hold weighed 89 by the seats before the hand-over, whose
// echoes it held: as a student seated nowhere his stone and hand were left out behind the
// flood, for good.)
TEST_F(ClassroomRoomOrderTest, ASeatHandedOverWhileTheSyncHoldsGivesTheNewPlayersMoveItsRoomInTheHold) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  FailureWindow* window = EnterWithEightyEightSeatedAndEightyNineIn(&peer, &stu89);
  ASSERT_NE(window, nullptr);
  SocketStudent flooder(Service().SocketHost(), Room(), "66");
  ASSERT_TRUE(flooder.WaitConnected());
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_NE(board, nullptr);
  const size_t from = peer.Heard().size();
  ASSERT_NO_FATAL_FAILURE(HandTheBottomSeatOverWhileTheRecordIsHeld(&peer, window, from));
  const int64_t heard = window->sync.HeardCount();
  const int flood = 1100;
  for (int i = 0; i < flood; ++i)
    flooder.SendText(FillerUnder("89", std::to_string(i)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() >= heard + flood; }, 60000));
  ASSERT_NO_FATAL_FAILURE(StoneOf(&stu89, "89", 15, 15));
  stu89.SendText(Lesson("89", lesson_traffic::Payload({{62, {CommandArg::Text("stu89"), I(1)}}})));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->sync.HeardCount() >= heard + flood + 2; }, 20000));
  ASSERT_TRUE(window->IsSyncing());
  RecordsAction("releaserecords");
  Rebuilt(window->Window());
  StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
    EXPECT_EQ(board->GoStoneColourAt(15, 15), 0) << "89's stone, played once the room seated him";
    EXPECT_EQ(StonesLoggedAt(15, 15), 1);
    EXPECT_TRUE(ChatRoomModule::GetInstance()->GetMember("stu89").isHandsUp) << "89's hand, raised after the flood";
    EightyNineSitsThere(window);
  });
}

// The teacher frees 88's bottom seat and opens the student list, live. Back from a cut, the
// record came and the rebuild waits for a manual the lesson loaded (its host slow);
// meanwhile he seats 89 there from the list, still open. The room hears it, but his echo of
// it reaches him only after the rebuild's end. His
// panel and member list seat 89 only at the rebuild's end, once the echoes came, and at the
// next rebuild; his gate takes 89's stones, and the room heard each of his clicks once.
// (The rebuild showed the record's seats and his commands it sent again, not those he sent
// while it waited: 88 was back on the seat, and the echoes, taken as the room's, changed
// neither.)
TEST_F(ClassroomRoomOrderTest, ASeatHandedOverWhileTheRebuildWaitsForAManualStandsBeforeItsEchoes) {
  QTemporaryDir dir;
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  FailureWindow* window = EnterAfterALoadWhoseHostFails(&peer, &stu89, dir);
  ASSERT_NE(window, nullptr);
  const size_t from = peer.Heard().size();
  ASSERT_NO_FATAL_FAILURE(FreeTheBottomSeatAndOpenItsList(window));
  ASSERT_TRUE(AdvanceUntil([&] { return !SeatsHeard(peer, "stu88", from).empty() && OwnAllEchoed(); },
                           nbase::TimeDelta::FromSeconds(10)));
  ASSERT_NO_FATAL_FAILURE(BackWhileTheRebuildWaitsForTheManual(&peer, window));
  ASSERT_NO_FATAL_FAILURE(ChooseInTheList(window, "stu89"));
  ASSERT_EQ(window->goSeatPanel->bottom_seat().accId, "stu89");
  ASSERT_NO_FATAL_FAILURE(TheManualComesOnceTheRoomHeard(window, [&] { return !SeatsHeard(peer, "stu89", from).empty(); }));
  {
    SCOPED_TRACE("the rebuild's end");
    EightyNineSitsThere(window);
  }
  Socket("releaseecho");
  TheHandOverStandsNowAndAtTheNextRebuild(&peer, &stu89, window, from, "his echoes came");
}

// The same wait, and the teacher gives 89, whose hand is up, the word with 89's tile in the
// bottom bar (which the sync's mask leaves uncovered: his click lands on the tile). After the
// rebuild, before and after his echo, and at the next rebuild, his member list and the tile
// show 89 speaking with his hand down, and the room heard the word once.
TEST_F(ClassroomRoomOrderTest, TheWordGivenWhileTheRebuildWaitsForAManualStandsBeforeItsEcho) {
  QTemporaryDir dir;
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  FailureWindow* window = EnterAfterALoadWhoseHostFails(&peer, &stu89, dir);
  ASSERT_NE(window, nullptr);
  auto tileOf89 = [&] { return BottomTileOf(window, "stu89"); };
  stu89.SendText(Lesson("89", lesson_traffic::Payload({{62, {CommandArg::Text("stu89"), I(1)}}})));
  ASSERT_TRUE(AdvanceUntil([&] { return tileOf89() && tileOf89()->state() == ClassStudentItemFormEx::kHandRaised; },
                           nbase::TimeDelta::FromSeconds(10)))
      << "89's hand heard live";
  const long words = Heard(peer, 63);
  ASSERT_NO_FATAL_FAILURE(BackWhileTheRebuildWaitsForTheManual(&peer, window));
  ClassStudentItemFormEx* tile = tileOf89();
  ASSERT_NE(tile, nullptr);
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(tile));
  ASSERT_NO_FATAL_FAILURE(TheManualComesOnceTheRoomHeard(window, [&] { return Heard(peer, 63) > words; }));
  auto speaks = [&](const char* when) {
    SCOPED_TRACE(when);
    const ChatRoomMemberInfo member = ChatRoomModule::GetInstance()->GetMember("stu89");
    EXPECT_TRUE(member.isSpeaking);
    EXPECT_FALSE(member.isHandsUp);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tileOf89() && tileOf89()->state() == ClassStudentItemFormEx::kSpeaking; },
                                5000))
        << "his tile";
  };
  speaks("the rebuild's end");
  Socket("releaseecho");
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  speaks("his echo came");
  Cut();
  BackAndRebuilt(&peer, window->Window());
  speaks("the next rebuild");
  EXPECT_EQ(Heard(peer, 63), words + 1) << "his one click";
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The teacher hands the bottom seat from 88 over to 89 with the seat panel and the student
// list, and the room has it: either back from a cut while the service holds the record, its
// echoes held by his window's sync, or just before a cut that swallowed its echoes. The
// record comes, holding the hand-over, and the rebuild waits for a manual the lesson loaded
// (its host slow); the sync's mask covers the seat panel, not the student list he opened for
// the seat, still open above the window. Meanwhile his panel shows 89 on the seat, as the
// room has it, and so does the list: 89's tile reads "操作中", and he clicks it to free the
// seat: 89 leaves. The room heard each click once, and his panel and member list show the
// bottom seat free at the rebuild's end and at the next. (Once the rebuild had found the
// hand-over in the record, his window counted it neither as on its way nor as the room's
// until the rebuild ended: his panel and list showed 88 on the seat again, and his click on
// 89's tile took 88 off and seated 89 a second time.)
void ClassroomRoomOrderTest::ASeatClickedWhileTheRebuildWaitsAfterTheRecordHadHisHandOver(bool echoesHeld) {
  QTemporaryDir dir;
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  FailureWindow* window = EnterAfterALoadWhoseHostFails(&peer, &stu89, dir);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  const size_t from = peer.Heard().size();
  SetFault(ManualPath(), "hold");
  if (echoesHeld) {
    ASSERT_NO_FATAL_FAILURE(HandTheBottomSeatOverWhileTheRecordIsHeld(&peer, window, from));
    RecordsAction("releaserecords");
  } else {
    Socket("noecho");
    ASSERT_NO_FATAL_FAILURE(HandTheBottomSeatOver(window));
    ASSERT_TRUE(AdvanceUntil([&] { return SeatsHeard(peer, "stu89", from) == std::vector<int>{1} &&
                                          CommandManager::GetInstance()->GetPendingSend().empty(); },
                             nbase::TimeDelta::FromSeconds(10)))
        << "the room relays the hand-over";
    ASSERT_FALSE(OwnAllEchoed()) << "its echoes were lost";
    ASSERT_NO_FATAL_FAILURE(Cut());
    Socket("echo");
    ASSERT_NO_FATAL_FAILURE(Back());
    Hello(&peer);
  }
  ASSERT_TRUE(AdvanceUntil([&] { return FetchJson("/__test/held?path=" + ManualPath())["held"].asInt() >= 1; },
                           nbase::TimeDelta::FromSeconds(20)))
      << "the rebuild waits for the manual";
  ASSERT_TRUE(window->IsSyncing());
  EXPECT_EQ(PanelSeats(window), RoomsSeatsHeard(peer)) << "while the rebuild waits";
  EXPECT_EQ(window->goSeatPanel->bottom_seat().accId, "stu89");
  ClassStudentItemFormEx* tile = TileInTheList(window, "stu89");
  ASSERT_NE(tile, nullptr) << "the student list he opened for the seat is still open";
  EXPECT_EQ(tile->state(), ClassStudentItemFormEx::kPlayer) << "the list shows 89 on the seat";
  ASSERT_NO_FATAL_FAILURE(ChooseInTheList(window, "stu89"));
  EXPECT_TRUE(window->goSeatPanel->bottom_seat().accId.empty()) << "his panel shows his click at once";
  ASSERT_TRUE(AdvanceUntil([&] { return SeatsHeard(peer, "stu89", from).size() >= 2 ||
                                        SeatsHeard(peer, "stu88", from).size() >= 2; },
                           nbase::TimeDelta::FromSeconds(10)))
      << "the room heard his click";
  ASSERT_TRUE(window->IsSyncing());
  Service().Fetch("POST", "/__test/fault?path=" + ManualPath() + "&kind=none");
  Service().Fetch("POST", "/__test/release?path=" + ManualPath());
  ASSERT_NO_FATAL_FAILURE(Rebuilt(window->Window()));
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
    EXPECT_EQ(SeatsHeard(peer, "stu88", from), std::vector<int>{0}) << "each click once";
    EXPECT_EQ(SeatsHeard(peer, "stu89", from), (std::vector<int>{1, 0})) << "each click once";
    EXPECT_EQ(PanelSeats(window), RoomsSeatsHeard(peer));
    EXPECT_EQ(PanelShows(window), "top free bottom free seats 0");
    EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu88").seat, -1) << "his member list";
    EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu89").seat, -1) << "his member list";
  });
}

TEST_F(ClassroomRoomOrderTest, ASeatClickedWhileTheRebuildWaitsAfterItsRecordHeldTheHandOversHeldEchoes) {
  ASeatClickedWhileTheRebuildWaitsAfterTheRecordHadHisHandOver(true);
}

TEST_F(ClassroomRoomOrderTest, ASeatClickedWhileTheRebuildWaitsAfterItsRecordHeldAHandOverWhoseEchoesWereLost) {
  ASeatClickedWhileTheRebuildWaitsAfterTheRecordHadHisHandOver(false);
}

// The teacher seated 88 with the student list, then freed the seat with the seat panel's
// cancel button into a cut his window had not noticed yet. The rebuild replays the record ("88 sits") and his resent
// "88 leaves"; he then opens the student list again by the seat's add button, and closes it
// by choosing no one. The room hears his one "88 leaves" and no seat he did not click: the
// list shows the seats, it seats no one on the panel of its own.
TEST_F(ClassroomApplyTest, TheStudentListSendsNoSeatTheTeacherDidNotClick) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentSeated(&peer);
  ASSERT_NE(window, nullptr);
  const size_t from = peer.Heard().size();
  ASSERT_NO_FATAL_FAILURE(SilentWhileHeClicks([&] {
    ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->goSeatPanel->cancel_button(false)));
    ASSERT_TRUE(window->goSeatPanel->bottom_seat().accId.empty());
  }));
  Cut();
  BackAndRebuilt(&peer, window->Window());
  ASSERT_TRUE(AdvanceUntil([&] { return !SeatsHeard(peer, "stu88", from).empty() && OwnAllEchoed(); },
                           nbase::TimeDelta::FromSeconds(10)));
  for (const bool top : {false, true}) {
    SCOPED_TRACE(top ? "the top seat's list" : "the bottom seat's list");
    ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->goSeatPanel->add_button(top)));
    ASSERT_NE(window->studentSelectPopup, nullptr);
    ASSERT_TRUE(window->studentSelectPopup->isVisible());
    window->studentSelectPopup->hide();
    ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
    EXPECT_EQ(SeatsHeard(peer, "stu88", from), std::vector<int>{0}) << "his one click";
    EXPECT_TRUE(window->goSeatPanel->bottom_seat().accId.empty());
    EXPECT_TRUE(window->goSeatPanel->top_seat().accId.empty());
    EXPECT_EQ(window->goSeatPanel->seat_count(), 0);
    EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu88").seat, -1);
  }
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The seat panel, the bottom bar's tiles and the member list show the room's seats, words
// and hands as the window's one apply has them, his commands on their way taken after them:
// right after his clicks (the word given to a raised hand with its tile, a seat freed with
// the seat panel), after their echoes and after a rebuild. The member list keeps none of
// its own.
TEST_F(ClassroomApplyTest, ThePanelsAndTheMemberListShowTheApplysStatesAfterClicksAndARebuild) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  FailureWindow* window = EnterWithEightyEightSeatedAndEightyNineInEchoed(&peer, &stu89);
  ASSERT_NE(window, nullptr);
  ChatRoomModule* members = ChatRoomModule::GetInstance();
  auto tileOf = [&](const std::string& account) -> ClassStudentItemFormEx* {
    for (int i = 0; i < window->bottomBar->TileCount(); ++i)
      if (window->bottomBar->TileAt(i)->GetAccount() == account) return window->bottomBar->TileAt(i);
    return nullptr;
  };
  auto shownAsTheApplyHasThem = [&](const char* when, int seat88, bool speaks89) {
    SCOPED_TRACE(when);
    const MemberMap room = window->RoomsMembersShown();
    for (const std::string account : {"stu88", "stu89"}) {
      SCOPED_TRACE(account);
      const auto in = room.find(account);
      const ChatRoomMemberInfo applied = in != room.end() ? in->second : ChatRoomMemberInfo();
      const ChatRoomMemberInfo shown = members->GetMember(account);
      EXPECT_EQ(shown.seat, applied.seat);
      EXPECT_EQ(shown.isPlayer, applied.isPlayer);
      EXPECT_EQ(shown.isSpeaking, applied.isSpeaking);
      EXPECT_EQ(shown.isHandsUp, applied.isHandsUp);
      const ChatRoomMemberInfo& listed = members->ListedMembers().at(account);
      EXPECT_TRUE(listed.seat == -1 && !listed.isPlayer && !listed.isSpeaking && !listed.isHandsUp)
          << "the member list keeps states of its own";
      ClassStudentItemFormEx* tile = tileOf(account);
      ASSERT_NE(tile, nullptr);
      const int state = applied.isPlayer     ? ClassStudentItemFormEx::kPlayer
                        : applied.isHandsUp  ? ClassStudentItemFormEx::kHandRaised
                        : applied.isSpeaking ? ClassStudentItemFormEx::kSpeaking
                                             : ClassStudentItemFormEx::kNormal;
      EXPECT_EQ(tile->state(), state);
    }
    EXPECT_EQ(room.count("stu88") ? room.at("stu88").seat : -1, seat88);
    EXPECT_EQ(room.count("stu89") && room.at("stu89").isSpeaking, speaks89);
    EXPECT_EQ(window->goSeatPanel->bottom_seat().accId, seat88 == 1 ? "stu88" : "");
  };

  stu89.SendText(Lesson("89", lesson_traffic::Payload({{62, {CommandArg::Text("stu89"), I(1)}}})));
  ASSERT_TRUE(AdvanceUntil([&] { return members->GetMember("stu89").isHandsUp; }, nbase::TimeDelta::FromSeconds(10)));
  ASSERT_NE(tileOf("stu89"), nullptr);
  ASSERT_EQ(tileOf("stu89")->state(), ClassStudentItemFormEx::kHandRaised);
  const QPoint onTheHead(30, 30);
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(tileOf("stu89"), &onTheHead));
  shownAsTheApplyHasThem("the word given, on its way", 1, true);
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  shownAsTheApplyHasThem("the word given, back", 1, true);
  Cut();
  BackAndRebuilt(&peer, window->Window());
  shownAsTheApplyHasThem("after the rebuild", 1, true);

  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->goSeatPanel->cancel_button(false)));
  shownAsTheApplyHasThem("88 freed, on its way", -1, true);
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  shownAsTheApplyHasThem("88 freed, back", -1, true);
  Cut();
  BackAndRebuilt(&peer, window->Window());
  shownAsTheApplyHasThem("88 freed, after the rebuild", -1, true);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// 88 sits on both seats, chosen for each with the student list; he raises his hand and
// lowers it, live, and the lesson goes through a cut. The student list, still open, shows
// the change; the room hears no seat command of the teacher's window for it.
TEST_F(ClassroomApplyTest, AStudentOnBothSeatsIsSeatedAgainByNoOne) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentOnBothSeats(&peer, 0);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  const size_t from = peer.Heard().size();
  for (const int raised : {1, 0}) {
    peer.SendFrames({{62, {CommandArg::Text("stu88"), I(raised)}}});
    ASSERT_TRUE(AdvanceUntil(
        [&] { return ChatRoomModule::GetInstance()->GetMember("stu88").isHandsUp == (raised != 0); },
        nbase::TimeDelta::FromSeconds(10)));
  }
  Cut();
  BackAndRebuilt(&peer, window->Window());
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  EXPECT_TRUE(SeatsHeard(peer, "stu88", from).empty()) << "no seat sent";
  EXPECT_EQ(window->goSeatPanel->top_seat().accId, "stu88");
  EXPECT_EQ(window->goSeatPanel->bottom_seat().accId, "stu88");
  EXPECT_EQ(window->goSeatPanel->seat_count(), 2);
  EXPECT_EQ(ChatRoomModule::GetInstance()->GetMember("stu88").seat, 2);
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// The teacher steps back over the board's stone with the seat panel, and the seated student
// plays a stone on the position he stepped to, which takes the place of the stone stepped
// over: the student's stone stands on his board after the rebuild too, and at the next one.
// His stone clicked, and back one clicked while the stone waits for a second click: the
// student hears the stone, then the step, and the board he sees is the room's log.
TEST_F(ClassroomApplyTest, AStepClickedWhileHisStoneWaitsStepsOverHisStone) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentSeated(&peer);
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_EQ(board->GoStoneColourAt(3, 3), 0);
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  const size_t from = peer.Heard().size();
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->toolBar->tool_group()->button(2)));  // black
  // (the drawing layer over the board takes his click and hands it to the board)
  QTest::mouseClick(window->Window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    board->mapTo(window->Window(), board->GridCentre(7, 7)));
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->goSeatPanel->replay_button(2)));  // back one
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 70) >= 1 && Heard(peer, 46) >= 1 && OwnAllEchoed(); },
                           nbase::TimeDelta::FromSeconds(10)));
  std::vector<std::string> heard;
  for (const LessonCommand& command : CommandsHeard(peer, from))
    if (command.code == 46 && command.args.size() >= 5)
      heard.push_back("46@" + std::to_string(command.args[3].intValue) + "," + std::to_string(command.args[4].intValue));
    else if (command.code == 70)
      heard.push_back("70");
  EXPECT_EQ(heard, (std::vector<std::string>{"46@7,7", "70"}));
  EXPECT_EQ(MovesLogged(), (std::vector<std::pair<int, int>>{{3, 3}, {7, 7}}));
  EXPECT_EQ(board->GoStoneColourAt(3, 3), 0) << "the student's stone was not stepped over";
  EXPECT_EQ(board->GoStoneColourAt(7, 7), -1) << "his stone was";
}

TEST_F(ClassroomApplyTest, AStoneOnAPositionSteppedBackToStandsThroughRebuilds) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = EnterWithTheStudentSeated(&peer);
  ASSERT_NE(window, nullptr);
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  ASSERT_EQ(board->GoStoneColourAt(3, 3), 0);
  const long steps = Heard(peer, 70);
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->goSeatPanel->replay_button(2)));  // back one
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 70) == steps + 1 && OwnAllEchoed(); },
                           nbase::TimeDelta::FromSeconds(10)));
  ASSERT_EQ(board->GoStoneColourAt(3, 3), -1) << "stepped back over";
  ASSERT_NO_FATAL_FAILURE(StoneOf(&peer, "88", 5, 5));
  ASSERT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(5, 5) == 0; }, nbase::TimeDelta::FromSeconds(10)));
  // (the room delivers it twice: the board takes it once)
  ASSERT_NO_FATAL_FAILURE(StoneOf(&peer, "88", 5, 5));
  ASSERT_TRUE(AdvanceUntil([&] { return OwnAllEchoed(); }, nbase::TimeDelta::FromSeconds(10)));
  ASSERT_EQ(MovesLogged(), (std::vector<std::pair<int, int>>{{5, 5}}));
  StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
    EXPECT_EQ(MovesLogged(), (std::vector<std::pair<int, int>>{{5, 5}})) << "the stepped-over stone gave way";
    EXPECT_EQ(board->GoStoneColourAt(5, 5), 0);
    EXPECT_EQ(board->GoStoneColourAt(3, 3), -1);
  });
}

// The same with a student the teacher gave the word, seated nowhere: his stone on the
// position stepped back to, which the room delivers twice, is on the board once, live and
// after the rebuilds. (The live gate left his move to no judge of the rebuild: the second
// rebuild took both copies.)
TEST_F(ClassroomApplyTest, AStoneOfTheStudentGivenTheWordOnAPositionSteppedBackToStandsOnce) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  SocketStudent stu89(Service().SocketHost(), Room(), "89");
  FailureWindow* window = EnterWithEightyEightSeatedAndEightyNineInEchoed(&peer, &stu89);
  ASSERT_NE(window, nullptr);
  auto tileOf89 = [&] { return BottomTileOf(window, "stu89"); };
  stu89.SendText(Lesson("89", lesson_traffic::Payload({{62, {CommandArg::Text("stu89"), I(1)}}})));
  ASSERT_TRUE(AdvanceUntil([&] { return tileOf89() && tileOf89()->state() == ClassStudentItemFormEx::kHandRaised; },
                           nbase::TimeDelta::FromSeconds(10)));
  const long words = Heard(peer, 63);
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(tileOf89()));
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 63) > words && OwnAllEchoed(); }, nbase::TimeDelta::FromSeconds(10)));
  ClassOnlineGoBoardFormEx* board = Board(window->Window());
  const long steps = Heard(peer, 70);
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->goSeatPanel->replay_button(2)));  // back one
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 70) == steps + 1 && OwnAllEchoed(); },
                           nbase::TimeDelta::FromSeconds(10)));
  ASSERT_NO_FATAL_FAILURE(StoneOf(&stu89, "89", 5, 5));
  ASSERT_NO_FATAL_FAILURE(StoneOf(&stu89, "89", 5, 5));
  ASSERT_TRUE(AdvanceUntil([&] { return board->GoStoneColourAt(5, 5) == 0 && OwnAllEchoed(); },
                           nbase::TimeDelta::FromSeconds(10)));
  const std::vector<std::pair<int, int>> want = {{5, 5}};
  ASSERT_EQ(MovesLogged(), want);
  StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] {
    EXPECT_EQ(MovesLogged(), want);
    EXPECT_EQ(board->GoStoneColourAt(5, 5), 0);
  });
}

// His pen stroke and his mark clicked into a link gone silent, unnoticed, never reach the
// room: the rebuild sends them again, the room has each once, and his board shows them again
// at their echoes (the record the rebuild replayed lacked them), and at the next rebuild. A
// new board clicked after them into the same link takes them away again.
TEST_F(ClassroomApplyTest, HisStrokeAndMarkIntoASilentLinkStayOnHisBoardThroughRebuilds) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  PaintWidget* layer = window->goDrawBoard->GetLayer();
  QWindow* handle = window->Window()->windowHandle();
  auto drawAStroke = [&](double y) {
    ASSERT_NO_FATAL_FAILURE(ClickWhereShown(window->toolBar->tool_group()->button(11)));
    auto at = [&](double x) { return layer->mapTo(window->Window(), QPoint(int(layer->width() * x), int(layer->height() * y))); };
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, at(0.3));
    QTest::mouseMove(handle, at(0.5));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at(0.7));
  };
  auto markAPoint = [&](int column, int row) { MarkAPoint(window, column, row); };
  auto marked = [&](int column, int row) { return Marked(window, column, row); };
  const long marks = Heard(peer, 72), strokes = Heard(peer, 3);
  SilentWhileHeClicks([&] {
    ASSERT_NO_FATAL_FAILURE(drawAStroke(0.4));
    ASSERT_NO_FATAL_FAILURE(markAPoint(5, 5));
  });
  ASSERT_TRUE(marked(5, 5) && layer->GetLoad().strokes == 1) << "his clicks show at once";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the rebuild after the silent link" : "the next cut's");
    Cut();
    BackAndRebuilt(&peer, window->Window());
    if (round == 1) {
      EXPECT_TRUE(marked(5, 5)) << "the record's";
      EXPECT_EQ(layer->GetLoad().strokes, 1);
    }
    // (sent again by the first rebuild, they show at their echoes, as his stones do)
    ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 72) >= marks + 1 && Heard(peer, 3) >= strokes + 1 && OwnAllEchoed(); },
                             nbase::TimeDelta::FromSeconds(10)));
    EXPECT_EQ(Heard(peer, 72), marks + 1) << "his mark once in the room";
    EXPECT_EQ(Heard(peer, 3), strokes + 1) << "his stroke once in the room";
    EXPECT_TRUE(marked(5, 5)) << "after their echoes";
    EXPECT_EQ(layer->GetLoad().strokes, 1);
  }
  // A stroke, then a new board, into the silent link: the new board leaves no drawing.
  SilentWhileHeClicks([&] {
    ASSERT_NO_FATAL_FAILURE(drawAStroke(0.6));
    ASSERT_NO_FATAL_FAILURE(ANewBoard(window));
  });
  ASSERT_FALSE(marked(5, 5));
  ASSERT_EQ(layer->GetLoad().strokes, 0) << "the new board shows no drawing";
  Cut();
  BackAndRebuilt(&peer, window->Window());
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 67) >= 2 && OwnAllEchoed(); }, nbase::TimeDelta::FromSeconds(10)))
      << "his new board reached the room";
  EXPECT_FALSE(marked(5, 5)) << "the record's mark, on the board before";
  EXPECT_EQ(layer->GetLoad().strokes, 0) << "the record's strokes and his, on the board before";
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

// His mark clicked into a link gone silent goes out again after the rebuild; before its echo
// comes he makes a new board. The room has the mark, then the new board: his board shows no
// mark once the echoes come. (The mark's echo drew it on the new board.)
TEST_F(ClassroomApplyTest, AMarkSentAgainIsTakenAwayByANewBoardClickedBeforeItsEcho) {
  SocketStudent peer(Service().SocketHost(), Room(), "88");
  FailureWindow* window = FailureWindow::Of(EnterTheLesson(&peer));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  const long marks = Heard(peer, 72), boards = Heard(peer, 67);
  SilentWhileHeClicks([&] { ASSERT_NO_FATAL_FAILURE(MarkAPoint(window, 5, 5)); });
  ASSERT_TRUE(Marked(window, 5, 5)) << "his click shows at once";
  Cut();
  // The rebuild sends the mark again; its echo waits at the service.
  ASSERT_NO_FATAL_FAILURE(BackWithTheRecordHeld(&peer));
  Socket("holdecho");
  RecordsAction("releaserecords");
  ASSERT_NO_FATAL_FAILURE(Rebuilt(window->Window()));
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 72) == marks + 1 && CommandManager::GetInstance()->GetPendingSend().empty(); },
                           nbase::TimeDelta::FromSeconds(10)))
      << "the room has his mark, sent again";
  ASSERT_FALSE(Marked(window, 5, 5)) << "the record lacked it: it shows at its echo";
  ASSERT_NO_FATAL_FAILURE(ANewBoard(window));
  ASSERT_TRUE(AdvanceUntil([&] { return Heard(peer, 67) == boards + 1; }, nbase::TimeDelta::FromSeconds(10)));
  Socket("releaseecho");
  ASSERT_TRUE(AdvanceUntil(OwnAllEchoed, nbase::TimeDelta::FromSeconds(10)));
  EXPECT_FALSE(Marked(window, 5, 5)) << "the room's new board after his mark";
  EXPECT_EQ(Heard(peer, 72), marks + 1);
  StandsAtThisRebuildAndTheNext(&peer, window->Window(), [&] { EXPECT_FALSE(Marked(window, 5, 5)); });
}

// The teacher starts the lesson while his link is down (the start is the service's, over
// HTTP): the board stays covered until the connection is back and the sync has ended, so
// that a stone clicked then cannot go out into the cut.
TEST_F(ClassroomApplyTest, ALessonStartedWhileHisLinkIsDownLeavesTheBoardCovered) {
  SocketStudent* peer = nullptr;
  FailureWindow* window = EnterAndSync(&peer);
  std::unique_ptr<SocketStudent> owned(peer);
  ASSERT_NE(window, nullptr);
  Cut();
  ASSERT_TRUE(window->manualImportMask->isVisible());
  auto* start = window->findChild<QAbstractButton*>("btn_startclassroom");
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled() && start->isVisible(); }, 10000));
  ASSERT_NO_FATAL_FAILURE(ClickWhereShown(start));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->IsCourseStarted(); }, 20000));
  EXPECT_TRUE(window->manualImportMask->isVisible()) << "the board uncovered during the loss";
  BackAndRebuilt(peer, window->Window());
  EXPECT_FALSE(window->manualImportMask->isVisible());
  EXPECT_FALSE(ClassRoomWindow::s_classRoomClosing);
}

}  // namespace
