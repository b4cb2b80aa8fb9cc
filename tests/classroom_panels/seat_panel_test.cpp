#include <QFrame>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "classroom/panels/classroom_chess_left_basket_form_ex.h"
#include "classroom/panels/classroom_left_basket_form_ex.h"
#include "classroom/model/member_states.h"
#include "command/chess_command_manager.h"
#include "lesson/forms/board_step_buttons.h"
#include "lesson/forms/go_auto_take_helper.h"
#include "lesson/forms/go_basket_form_ex.h"
#include "panel_fixture.h"
#include "ui/custom_head_form_ex.h"

namespace {

// The Go panel numbers its seats 0 top, 1 bottom; the chess panel 0 bottom, 1 top.
struct PanelKind {
  const char* name;
  bool chess;
  int topSide;
  int bottomSide;
  int newBoard;
};
const PanelKind kPanels[] = {{"go", false, 0, 1, 3}, {"chess", true, 1, 0, 2}};

class SeatPanelTest : public PanelFixture, public ::testing::WithParamInterface<PanelKind> {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    if (GetParam().chess)
      panel_.reset(new ClassroomChessLeftBasketFormEx());
    else
      panel_.reset(new ClassroomLeftBasketFormEx());
    panel_->resize(205, 594);
    panel_->show();
    // As the window gives it: the room's records with his commands on their way after them.
    chess_ = GetParam().chess;
    panel_->SetMembersSource([this] { return RoomShown(); });
    over_.reset(new QSignalSpy(panel_.get(), &ClassroomSeatPanel::SignalClassPlayOver));
  }
  void TearDown() override {
    over_.reset();
    panel_.reset();
    GoAutoTakeHelper::GetInstance()->SetAutoTake(false);
    PanelFixture::TearDown();
  }
  int Side(bool top) const { return top ? GetParam().topSide : GetParam().bottomSide; }
  void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // Seats the member as the popup does: the panel, which tells the room.
  void Seat(const ChatRoomMemberInfo& member, bool top) { panel_->SetOperator(Get(member.account), top); }
  // Two students seated, the lesson started, the commands so far taken.
  void TwoStudents() {
    Put({Member("stu1", 101, L"小一"), Member("stu2", 102, L"小二")});
    panel_->SetCourseStarted(true);
    Seat(Get("stu1"), true);
    Seat(Get("stu2"), false);
    TakeSent();
    over_->clear();
  }

  // The room takes his commands on their way, as their echo does: they are the room's
  // records now and no longer on their way.
  void Echo() {
    room_ = member_states::WithOwnCommandsInFlight(room_, GetParam().chess);
    CommandManager::GetInstance()->Reset();
    mark_ = 0;
    panel_->ShowRoomsSeats();
  }
  // A seat command of the room's order, numbered by the panel's side index.
  LessonCommand SeatCommand(const std::string& account, bool take, bool top,
                            const std::string& name = std::string()) const {
    return Cmd(64, {T(account), I(take ? 1 : 0), I(Side(top)), T(name), T("")});
  }
  void RoomTakes(const LessonCommandList& commands) {
    for (const LessonCommand& command : commands)
      member_states::ApplyCommand(&room_, command, GetParam().chess);
  }
  // What the panel shows of a seat: the name label and the speak button, or the add button.
  std::string Shown(bool top) const {
    if (panel_->add_button(top)->isVisible()) return "free";
    return panel_->name_label(top)->text().toStdString() + "/" +
           panel_->speak_button(top)->objectName().toStdString();
  }

  std::unique_ptr<ClassroomSeatPanel> panel_;
  std::unique_ptr<QSignalSpy> over_;
};

TEST_P(SeatPanelTest, SeatingAndLeavingTellTheStudentsWithTheFullStoredNickName) {
  const std::wstring nick = L"一个名字很长很长的学生同学";
  Put({Member("stu1", 101, nick)});
  panel_->SetCourseStarted(true);
  Seat(Get("stu1"), false);
  const std::string utf8 = QString::fromStdWString(nick).toStdString();
  EXPECT_EQ(TakeSent(), (LessonCommandList{Cmd(64, {T("stu1"), I(1), I(Side(false)), T(utf8), T("")})}));
  EXPECT_TRUE(panel_->name_label(false)->text().endsWith("..."));
  EXPECT_EQ(panel_->seat_count(), 1);

  // The cancel button goes through the model, whose report empties the seat.
  Click(panel_->cancel_button(false));
  EXPECT_EQ(TakeSent(), (LessonCommandList{Cmd(64, {T("stu1"), I(0), I(Side(false)), T(utf8), T("")})}));
  EXPECT_TRUE(panel_->bottom_seat().accId.empty());
  EXPECT_EQ(panel_->seat_count(), 0);
  EXPECT_FALSE(panel_->add_button(false)->isHidden());
  EXPECT_EQ(Get("stu1").seat, -1);
}

TEST_P(SeatPanelTest, SeatingTheHolderAgainChangesNothingAndTheOtherSeatCountsOnce) {
  Put({Member("stu1", 101, L"小一")});
  Seat(Get("stu1"), true);
  TakeSent();
  panel_->SetOperator(Get("stu1"), true);
  EXPECT_TRUE(TakeSent().empty());
  EXPECT_EQ(panel_->seat_count(), 1);

  Seat(Get("stu1"), false);
  EXPECT_EQ(TakeSent().size(), 1u);
  EXPECT_EQ(panel_->seat_count(), 2);
  EXPECT_TRUE(panel_->IsSameStudentOnBothSeats());
  EXPECT_EQ(panel_->GetSeatsKind(), 3);
  // One student on both seats cannot be swapped with himself.
  panel_->SetCourseStarted(true);
  Click(panel_->swap_button());
  EXPECT_TRUE(TakeSent().empty());
}

TEST_P(SeatPanelTest, NamesShowTeachersAndTheSignedInTeacher) {
  Put({Member("tea1s", 1, L"王"), Member("tea2s", 2, L"李")});
  Seat(Get("tea1s"), true);
  Seat(Get("tea2s"), false);
  EXPECT_EQ(panel_->name_label(true)->text(), QStringLiteral("老师 (自己)"));
  EXPECT_EQ(panel_->name_label(true)->objectName(), "lb_text_324");
  EXPECT_EQ(panel_->name_label(false)->text(), QStringLiteral("老师"));
  EXPECT_EQ(panel_->name_label(false)->objectName(), "lb_text_5");
  // The command carries "老师" as the name, not the label's suffix.
  const LessonCommandList sent = TakeSent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].args[3].text, "老师");
  // A teacher's speak button does nothing.
  Click(panel_->speak_button(true));
  EXPECT_TRUE(TakeSent().empty());
  EXPECT_EQ(panel_->GetSeatsKind(), 2);
  EXPECT_EQ(panel_->FindTeacherSeat(), Side(false));
}

TEST_P(SeatPanelTest, SeatsKindIsTheSideOfTheStudentsSeat) {
  const struct {
    const char* top;
    const char* bottom;
    int kind;  // -1: the side index of the seat the student holds
    bool studentTop;
  } cases[] = {
      {"stu1", "tea1s", -1, true}, {"tea1s", "stu1", -1, false}, {"stu1", "stu2", 3, false},
      {"tea1s", "tea2s", 2, false}, {"stu1", "", 2, false},
  };
  for (const auto& c : cases) {
    ChatRoomModule::GetInstance()->ClearMembers();
    SetUp();
    Put({Member("stu1", 101, L"a"), Member("stu2", 102, L"b"), Member("tea1s", 1, L"t"),
         Member("tea2s", 2, L"u")});
    Seat(Get(c.top), true);
    if (*c.bottom) Seat(Get(c.bottom), false);
    const int kind = c.kind >= 0 ? c.kind : Side(c.studentTop);
    EXPECT_EQ(panel_->GetSeatsKind(), kind) << c.top << "/" << c.bottom;
  }
}

TEST_P(SeatPanelTest, GameButtonsRunTheGameStateAndTellTheStudents) {
  TwoStudents();
  QSignalSpy start(panel_.get(), &ClassroomSeatPanel::SignalStartFightCreateNewBoard);
  QSignalSpy pause(panel_.get(), &ClassroomSeatPanel::SignalClassPlayPauseOrContinue);
  EXPECT_FALSE(panel_->start_button()->isHidden());
  EXPECT_EQ(panel_->start_button()->objectName(), "btn_startchess");
  EXPECT_FALSE(panel_->pause_button()->isEnabled());

  Click(panel_->start_button());
  ASSERT_EQ(start.count(), 1);
  EXPECT_EQ(start.at(0).at(0).toInt(), GetParam().newBoard);
  EXPECT_TRUE(TakeSent().empty());  // the window starts the game

  panel_->StartGame();
  EXPECT_EQ(TakeSent(), (LessonCommandList{Cmd(65, {I(3)})}));
  EXPECT_EQ(panel_->start_button()->objectName(), "btn_overchess");
  EXPECT_TRUE(panel_->pause_button()->isEnabled());
  EXPECT_FALSE(panel_->replay_button(0)->isEnabled());
  EXPECT_FALSE(panel_->turn_marker(true)->isHidden());
  EXPECT_EQ(GoAutoTakeHelper::GetInstance()->IsAutoTake(), GetParam().chess);

  Click(panel_->pause_button());
  Click(panel_->pause_button());
  EXPECT_EQ(TakeSent(), (LessonCommandList{Cmd(65, {I(0)}), Cmd(65, {I(1)})}));
  ASSERT_EQ(pause.count(), 2);
  EXPECT_EQ(pause.at(0).at(0).toInt(), 0);
  EXPECT_EQ(pause.at(1).at(0).toInt(), 1);

  // A swap during the game is refused.
  Click(panel_->swap_button());
  EXPECT_TRUE(TakeSent().empty());

  Click(panel_->start_button());  // the over button
  EXPECT_EQ(TakeSent(), (LessonCommandList{Cmd(65, {I(2)})}));
  EXPECT_EQ(over_->count(), 1);
  EXPECT_TRUE(panel_->game_stopped());
  EXPECT_TRUE(panel_->replay_button(0)->isEnabled());
  EXPECT_TRUE(panel_->turn_marker(true)->isHidden());
}

// The panel keeps no game of its own: the game it shows and acts on is the room's, as the
// board log has it with his commands on their way. A duel a rebuild set in the log (the
// seats shown again from the records) shows as running; his pause, going on and end act on
// it and show at once; the game over, the start button asks for a new board again.
TEST_P(SeatPanelTest, TheGameShownAndClickedIsTheRoomsWhateverSetIt) {
  TwoStudents();
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  log->Clear();
  const int kind = GetParam().chess ? 3 : 2;
  log->AddCommand(40, {I(kind)}, false);
  log->AddCommand(67, {I(kind), T("第1局"), I(1),
                       T("{\"role\":3,\"order\":0,\"layout\":0,\"layoutIndex\":-1}")},
                  false);
  log->AddCommand(65, {I(3)}, false);
  panel_->ShowRoomsSeats();
  EXPECT_EQ(panel_->start_button()->objectName(), "btn_overchess");
  EXPECT_TRUE(panel_->pause_button()->isEnabled());
  EXPECT_FALSE(panel_->game_stopped());

  QSignalSpy start(panel_.get(), &ClassroomSeatPanel::SignalStartFightCreateNewBoard);
  Click(panel_->pause_button());
  EXPECT_EQ(TakeSent(), (LessonCommandList{Cmd(65, {I(0)})}));
  EXPECT_EQ(panel_->pause_button()->objectName(), "btn_restartchess");
  // Its echo in the log changes nothing shown: the click counts once.
  log->AddCommand(65, {I(0)}, false);
  panel_->ShowRoomsSeats();
  EXPECT_EQ(panel_->pause_button()->objectName(), "btn_restartchess");
  Click(panel_->pause_button());
  EXPECT_EQ(TakeSent(), (LessonCommandList{Cmd(65, {I(1)})}));
  EXPECT_EQ(panel_->pause_button()->objectName(), "btn_pausechess");
  Click(panel_->start_button());
  EXPECT_EQ(TakeSent(), (LessonCommandList{Cmd(65, {I(2)})}));
  EXPECT_EQ(over_->count(), 1);
  EXPECT_EQ(panel_->start_button()->objectName(), "btn_startchess");
  EXPECT_TRUE(panel_->game_stopped());
  EXPECT_EQ(start.count(), 0);
  Click(panel_->start_button());
  EXPECT_EQ(start.count(), 1);
  EXPECT_TRUE(TakeSent().empty());
  log->Clear();
}

TEST_P(SeatPanelTest, ARunningGameEndsWhenAPlayerLeaves) {
  TwoStudents();
  panel_->StartGame();
  TakeSent();
  int count_at_over = -1;
  QObject::connect(panel_.get(), &ClassroomSeatPanel::SignalClassPlayOver,
          [&] { count_at_over = panel_->seat_count(); });
  Click(panel_->cancel_button(true));
  EXPECT_EQ(over_->count(), 1);
  // The game ends with the seat his click freed: one seat left.
  EXPECT_EQ(count_at_over, 1);
  EXPECT_TRUE(panel_->start_button()->isHidden());
  EXPECT_FALSE(GoAutoTakeHelper::GetInstance()->IsAutoTake());
}

TEST_P(SeatPanelTest, SpeakAndSwapButtons) {
  TwoStudents();
  Click(panel_->speak_button(true));
  Click(panel_->speak_button(true));
  EXPECT_EQ(TakeSent(), (LessonCommandList{Cmd(63, {T("stu1"), I(0)}), Cmd(63, {T("stu1"), I(1)})}));
  // The member list holds the word as the students have it.
  EXPECT_TRUE(Get("stu1").isSpeaking);
  Click(panel_->speak_button(true));
  EXPECT_FALSE(Get("stu1").isSpeaking);
  Click(panel_->speak_button(true));
  EXPECT_TRUE(Get("stu1").isSpeaking);
  TakeSent();
  Click(panel_->speak_button(false));
  TakeSent();
  EXPECT_EQ(panel_->speak_button(false)->objectName(), "btn_forbidspeak");

  Click(panel_->swap_button());
  EXPECT_EQ(TakeSent(), (LessonCommandList{Cmd(66, {})}));
  EXPECT_EQ(panel_->top_seat().accId, "stu2");
  EXPECT_EQ(panel_->bottom_seat().accId, "stu1");
  EXPECT_EQ(panel_->name_label(true)->text(), QStringLiteral("小二"));
  // The speak states went with their students.
  EXPECT_EQ(panel_->speak_button(true)->objectName(), "btn_forbidspeak");
  EXPECT_EQ(panel_->speak_button(false)->objectName(), "btn_allowspeak");
  EXPECT_EQ(Get("stu2").seat, 0);
  EXPECT_EQ(Get("stu1").seat, 1);
}

TEST_P(SeatPanelTest, ButtonsWaitForTheLessonAndReplayAsksTheBoard) {
  QSignalSpy list(panel_.get(), &ClassroomSeatPanel::SignalShowStuList);
  QSignalSpy steps(panel_.get(), &ClassroomSeatPanel::SignalChessMoveBackForward);
  Click(panel_->add_button(true));
  EXPECT_EQ(list.count(), 0);
  panel_->SetCourseStarted(false);
  Click(panel_->add_button(true));
  Click(panel_->add_button(false));
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.at(0).at(0).toInt(), 1);
  EXPECT_EQ(list.at(1).at(0).toInt(), 2);

  board_step::SetStepQueryForTesting([](int direction) { return direction == 1; });
  for (int i = 0; i < 6; ++i) Click(panel_->replay_button(i));
  board_step::SetStepQueryForTesting(nullptr);
  ASSERT_EQ(steps.count(), 3);
  EXPECT_EQ(steps.at(0).at(1).toInt(), -1);
  EXPECT_EQ(steps.at(1).at(1).toInt(), 5);
  EXPECT_EQ(steps.at(2).at(1).toInt(), 1);
}

TEST_P(SeatPanelTest, OfflineMarkersFollowTheSeatedMembers) {
  TwoStudents();
  ChatRoomMemberInfo gone = Get("stu2");
  gone.isOnline = false;
  Put({gone});
  EXPECT_FALSE(panel_->offline_marker(false)->isHidden());
  EXPECT_TRUE(panel_->offline_marker(true)->isHidden());
  gone.isOnline = true;
  Put({gone});
  EXPECT_TRUE(panel_->offline_marker(false)->isHidden());
}

// The seats of the room's order are numbered by the panel's side index: shown from the
// room's records, the students are told nothing.
TEST_P(SeatPanelTest, TheRoomsSeatsUseTheSideIndex) {
  RoomTakes({SeatCommand("stu1", true, true, "小一"), Cmd(63, {T("stu1"), I(0)})});
  panel_->ShowRoomsSeats();
  EXPECT_EQ(panel_->top_seat().accId, "stu1");
  EXPECT_EQ(Shown(true), "小一/btn_forbidspeak");
  EXPECT_EQ(Shown(false), "free");
  EXPECT_EQ(panel_->seat_count(), 1);
  RoomTakes({SeatCommand("stu1", false, true)});
  panel_->ShowRoomsSeats();
  EXPECT_TRUE(panel_->top_seat().accId.empty());
  EXPECT_EQ(Shown(true), "free");
  EXPECT_EQ(panel_->seat_count(), 0);
  EXPECT_TRUE(TakeSent().empty());
}

// Shown from the room's state, the panel keeps nothing of what it showed before: each row
// starts where the one before left it, and the seat count, the swap and the start of a game
// follow the seats taken; the students are told nothing.
TEST_P(SeatPanelTest, SeatsShownWholeReplaceWhatThePanelShowed) {
  const struct Row {
    const char* name;
    const char* top;
    const char* bottom;
    int count;
  } rows[] = {
      {"one student at the bottom", "", "stu1", 1},
      {"the same again counts him once", "", "stu1", 1},
      {"another in his place", "", "stu2", 1},
      {"one student on both seats", "stu2", "stu2", 2},
      {"two students", "stu1", "stu2", 2},
      {"the bottom one gone", "stu1", "", 1},
      {"nobody", "", "", 0},
  };
  panel_->SetCourseStarted(true);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    room_.clear();
    for (const std::string account : {"stu1", "stu2"}) {
      const bool top = account == row.top;
      const bool bottom = account == row.bottom;
      if (!top && !bottom) continue;
      room_[account] = Member(account, 1, QString::fromStdString(account).toStdWString(),
                              {false, true, top && bottom ? 2 : top ? 0 : 1});
    }
    panel_->ShowRoomsSeats();
    EXPECT_EQ(panel_->top_seat().accId, row.top);
    EXPECT_EQ(panel_->bottom_seat().accId, row.bottom);
    EXPECT_EQ(panel_->add_button(true)->isVisible(), row.top[0] == 0);
    EXPECT_EQ(panel_->add_button(false)->isVisible(), row.bottom[0] == 0);
    EXPECT_EQ(panel_->seat_count(), row.count);
    EXPECT_EQ(panel_->swap_button()->isVisible(), row.count == 2);
    EXPECT_EQ(panel_->start_button()->isVisible(), row.count == 2);
  }
  EXPECT_TRUE(TakeSent().empty());
}

// The seats shown are the room's, his clicks on their way taken after them: each click
// shows at once; a rebuild that sets the room's records anew (without his clicks, still on
// their way) shows them still; their echo changes nothing shown, loads no head again and
// sends nothing.
TEST_P(SeatPanelTest, TheSeatsShownAreTheRoomsWithHisClicksOnTheirWay) {
  int fetches = 0;
  CustomHeadFormEx::SetFetchFunction(
      [&fetches](const std::string&, const std::string&, std::function<void(std::string)>, bool) {
        ++fetches;
        return -1;
      });
  ChatRoomMemberInfo stu2 = Member("stu2", 102, L"小二");
  stu2.portraitUrl = "https://heads.example/2.png";
  Put({Member("stu1", 101, L"小一"), stu2});
  panel_->SetCourseStarted(true);
  const LessonCommandList before = {SeatCommand("stu1", true, true, "小一")};
  RoomTakes(before);
  panel_->ShowRoomsSeats();
  ASSERT_EQ(Shown(true), "小一/btn_allowspeak");

  Click(panel_->cancel_button(true));
  EXPECT_EQ(Shown(true), "free") << "his click shows at once";
  Seat(Get("stu2"), false);
  EXPECT_EQ(Shown(false), "小二/btn_allowspeak");
  EXPECT_EQ(fetches, 1);
  const LessonCommandList sent = TakeSent();
  ASSERT_EQ(sent.size(), 2u);

  // A rebuild: the room's records as its order has them, his two clicks still on their way.
  room_.clear();
  RoomTakes(before);
  panel_->ShowRoomsSeats();
  EXPECT_EQ(Shown(true), "free");
  EXPECT_EQ(Shown(false), "小二/btn_allowspeak");
  EXPECT_EQ(panel_->seat_count(), 1);

  Echo();
  EXPECT_EQ(Shown(true), "free");
  EXPECT_EQ(Shown(false), "小二/btn_allowspeak");
  EXPECT_EQ(panel_->bottom_seat().accId, "stu2");
  EXPECT_EQ(panel_->seat_count(), 1);
  EXPECT_FALSE(panel_->swap_button()->isVisible());
  EXPECT_EQ(fetches, 1) << "the head shown is not loaded again";
  EXPECT_TRUE(TakeSent().empty());
  EXPECT_EQ(over_->count(), 0);
}

// The word is the member's, as the room has it: a student who lost it and is seated on the
// other seat too shows without it on both, and one click on either gives it back on both.
// (Seated again, the chess panel showed him with the word the room had taken: his click then
// took it once more.)
TEST_P(SeatPanelTest, AStudentOnBothSeatsHasTheWordAsTheRoomHasIt) {
  Put({Member("stu1", 101, L"小一")});
  panel_->SetCourseStarted(true);
  Seat(Get("stu1"), true);
  Click(panel_->speak_button(true));
  TakeSent();
  Seat(Get("stu1"), false);
  EXPECT_EQ(Shown(true), "小一/btn_forbidspeak");
  EXPECT_EQ(Shown(false), "小一/btn_forbidspeak");
  TakeSent();
  Click(panel_->speak_button(false));
  EXPECT_EQ(TakeSent(), (LessonCommandList{Cmd(63, {T("stu1"), I(1)})}));
  EXPECT_EQ(Shown(true), "小一/btn_allowspeak");
  EXPECT_EQ(Shown(false), "小一/btn_allowspeak");
}

// A seat given to another member while the one shown there is offline shows the new one's
// marker, not the old one's.
TEST_P(SeatPanelTest, ASeatHandedOverShowsTheNewPlayersOfflineMarker) {
  ChatRoomMemberInfo away = Member("stu1", 101, L"小一");
  away.isOnline = false;
  Put({away, Member("stu2", 102, L"小二")});
  panel_->SetCourseStarted(true);
  Seat(Get("stu1"), false);
  ChatRoomModule::GetInstance()->NotifyMembersChanged();
  ASSERT_FALSE(panel_->offline_marker(false)->isHidden());
  Click(panel_->cancel_button(false));
  Seat(Get("stu2"), false);
  EXPECT_EQ(panel_->bottom_seat().accId, "stu2");
  EXPECT_TRUE(panel_->offline_marker(false)->isHidden());
}

// A seated player the member list does not hold (gone from the chat room) is freed by the
// cancel button all the same: the students are told, and the seat is free and counted so.
// (The panel showed the seat free, told no one and still counted him: seating another
// offered the swap and a game with one player shown.)
TEST_P(SeatPanelTest, CancelFreesAPlayerTheMemberListDoesNotHold) {
  RoomTakes({SeatCommand("stu9", true, false, "九")});
  panel_->SetCourseStarted(true);
  panel_->ShowRoomsSeats();
  ASSERT_EQ(panel_->bottom_seat().accId, "stu9");
  Click(panel_->cancel_button(false));
  EXPECT_EQ(TakeSent(), (LessonCommandList{SeatCommand("stu9", false, false, "九")}));
  EXPECT_TRUE(panel_->bottom_seat().accId.empty());
  EXPECT_EQ(panel_->seat_count(), 0);
  EXPECT_EQ(Shown(false), "free");
}

TEST_P(SeatPanelTest, ClearingSeatsFreesBothAndTellsTheStudentsOnce) {
  TwoStudents();
  panel_->ClearSeats();
  const LessonCommandList sent = TakeSent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], Cmd(64, {T("stu1"), I(0), I(Side(true)), T("小一"), T("")}));
  EXPECT_EQ(sent[1], Cmd(64, {T("stu2"), I(0), I(Side(false)), T("小二"), T("")}));
  EXPECT_EQ(panel_->seat_count(), 0);
  EXPECT_EQ(Get("stu1").seat, -1);
  EXPECT_EQ(Get("stu2").seat, -1);
}

INSTANTIATE_TEST_SUITE_P(Panels, SeatPanelTest, ::testing::ValuesIn(kPanels),
                         [](const ::testing::TestParamInfo<PanelKind>& info) {
                           return std::string(info.param.name);
                         });

// ---- what differs ----

TEST(SeatPanelMarkersTest, TurnMarkerModesAreMirroredBetweenThePanels) {
  RegisterClassroomMetaTypes();
  ClassroomLeftBasketFormEx go;
  ClassroomChessLeftBasketFormEx chess;
  // mode -> (top shown, bottom shown) for Go; chess swaps modes 1 and 2.
  const struct {
    int mode;
    bool goTop, goBottom, chessTop, chessBottom;
  } cases[] = {{0, true, true, true, true},
               {1, false, true, true, false},
               {2, true, false, false, true},
               {3, false, false, false, false}};
  for (const auto& c : cases) {
    go.SetTurnMarkers(c.mode);
    chess.SetTurnMarkers(c.mode);
    EXPECT_EQ(!go.turn_marker(true)->isHidden(), c.goTop) << c.mode;
    EXPECT_EQ(!go.turn_marker(false)->isHidden(), c.goBottom) << c.mode;
    EXPECT_EQ(!chess.turn_marker(true)->isHidden(), c.chessTop) << c.mode;
    EXPECT_EQ(!chess.turn_marker(false)->isHidden(), c.chessBottom) << c.mode;
  }
  // The marker shown is over the side that does not move.
  EXPECT_EQ(go.ShowTurnMarker(0), 0);
  EXPECT_FALSE(go.turn_marker(true)->isHidden());
  EXPECT_TRUE(go.turn_marker(false)->isHidden());
  chess.ShowTurnMarker(0);
  EXPECT_TRUE(chess.turn_marker(true)->isHidden());
  EXPECT_FALSE(chess.turn_marker(false)->isHidden());
}

TEST(SeatPanelMarkersTest, GoPlayStateSetsTheBowlsBySeatsKind) {
  ClassroomLeftBasketFormEx go;
  const struct {
    int kind;
    bool topDisabled, bottomDisabled;
  } cases[] = {{0, true, false}, {1, false, true}, {2, false, false}, {3, true, true}};
  for (const auto& c : cases) {
    go.SetPlayState(1, c.kind, 1);
    EXPECT_EQ(go.bowl(true)->is_disabled(), c.topDisabled) << c.kind;
    EXPECT_EQ(go.bowl(false)->is_disabled(), c.bottomDisabled) << c.kind;
    EXPECT_FALSE(go.turn_marker(false)->isHidden());
  }
  go.SetPlayState(0, 3, 0);
  EXPECT_FALSE(go.bowl(true)->is_disabled());
  EXPECT_TRUE(go.turn_marker(false)->isHidden());
  QPoint start;
  go.move(7, 9);
  go.GetBowlAnimationStart(start, 5);
  EXPECT_EQ(start, QPoint(-43, 29));
}

// The chess panel's piece basket, pressed and dragged with the mouse.
class ChessBasketTest : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    panel_.reset(new ClassroomChessLeftBasketFormEx());
    panel_->resize(205, 594);
    panel_->show();
    panel_->SetCourseStarted(true);
  }
  void TearDown() override {
    panel_.reset();
    PanelFixture::TearDown();
  }
  QPoint CellCentre(int type, int team) {
    return panel_->GetBasketPiecePos(type, team) + QPoint(31, 31);
  }
  std::unique_ptr<ClassroomChessLeftBasketFormEx> panel_;
};

TEST_F(ChessBasketTest, APressOnACellPicksItsPieceAndFirstLeavesTheDrawingTools) {
  QSignalSpy clicked(panel_.get(), &ClassroomChessLeftBasketFormEx::basketIsClicked);
  QSignalSpy reset(panel_.get(), &ClassroomChessLeftBasketFormEx::SignalResetShouhuaOrErase);
  const struct {
    int type, team;
  } cells[] = {{0, 2}, {15, 2}, {8, 1}, {14, 1}};
  for (const auto& c : cells) {
    QTest::mousePress(panel_.get(), Qt::LeftButton, Qt::NoModifier, CellCentre(c.type, c.team));
    QTest::mouseRelease(panel_.get(), Qt::LeftButton, Qt::NoModifier, CellCentre(c.type, c.team));
    ASSERT_FALSE(clicked.isEmpty());
    EXPECT_EQ(clicked.takeLast(), (QList<QVariant>{c.team, c.type}));
  }
  EXPECT_EQ(reset.count(), 0);

  // With a drawing tool on, the press leaves it first, once, and still picks.
  panel_->SetBasketReadyFlag(false);
  QTest::mousePress(panel_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  EXPECT_EQ(reset.count(), 1);
  EXPECT_TRUE(clicked.isEmpty());
  EXPECT_TRUE(panel_->basket_ready());

  // A disabled or locked basket ignores the mouse.
  panel_->SetBasketDisabled(true);
  QTest::mousePress(panel_.get(), Qt::LeftButton, Qt::NoModifier, CellCentre(0, 1));
  panel_->SetBasketDisabled(false);
  panel_->SetInputLock(true);
  QTest::mousePress(panel_.get(), Qt::LeftButton, Qt::NoModifier, CellCentre(0, 1));
  EXPECT_TRUE(clicked.isEmpty());
}

TEST_F(ChessBasketTest, ADragReportsItsPieceUntilTheRelease) {
  QSignalSpy moved(panel_.get(), &ClassroomChessLeftBasketFormEx::chessMoved);
  QSignalSpy ended(panel_.get(), &ClassroomChessLeftBasketFormEx::chessMoveEnd);
  auto move = [&](QPoint at) {
    QMouseEvent event(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel_.get(), &event);
  };
  // A drag that starts outside every cell carries nothing.
  QTest::mousePress(panel_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  move(QPoint(3, 3));
  QTest::mouseRelease(panel_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  EXPECT_EQ(moved.count() + ended.count(), 0);

  const QPoint knight = CellCentre(10, 1);
  QTest::mousePress(panel_.get(), Qt::LeftButton, Qt::NoModifier, knight);
  move(knight);
  move(QPoint(150, 20));  // off the cell: still the knight
  ASSERT_EQ(moved.count(), 2);
  EXPECT_EQ(moved.at(1), (QList<QVariant>{10, 1, 150, 20}));
  // The board has no knight left: moves are silent until the release.
  panel_->SetDragAllowed(false);
  move(QPoint(160, 20));
  EXPECT_EQ(moved.count(), 2);
  QTest::mouseRelease(panel_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(160, 30));
  ASSERT_EQ(ended.count(), 1);
  EXPECT_EQ(ended.at(0), (QList<QVariant>{160, 30}));
  EXPECT_EQ(panel_->GetBasketPiecePos(3, 1), QPoint(-1, -1));
  EXPECT_EQ(panel_->GetBasketPiecePos(0, 3), QPoint(-1, -1));
}

}  // namespace
