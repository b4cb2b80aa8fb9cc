// A class's simulated student on the service double's lesson socket: the socket hands each
// member what it sends, the sender included, and a seated student plays his next move only
// once his last one came back, so that he never plays twice on one turn.
#include <gtest/gtest.h>

#include <QSslError>
#include <QTest>
#include <QWebSocket>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "command/lesson_command_frame.h"
#include "support/service_suite.h"
#include "testing/app/child_board_log.h"
#include "testing/student/simulated_class.h"

namespace {

constexpr int kGo19 = 2;
constexpr int64_t kTeacherId = 4294967297LL;

class ClassStudentTest : public testenv::ServiceDoubleSuite {
 protected:
  void SetUp() override {
    ServiceDoubleSuite::SetUp();
    student::SimulatedClass::Options options;
    options.dataChannelName = "class_echo";
    options.socketHost = Service().SocketHost();
    options.caFile = Service().CaFile();
    options.serviceUrl = Service().BaseUrl();
    class_ = std::make_unique<student::SimulatedClass>(options);
    class_->AddStudents(2, 3001, {"小明", "小红"});
    class_->EnterAll();  // no chat room here: the socket is what counts
    ASSERT_TRUE(QTest::qWaitFor([this] { return class_->AllConnected(); }, 20000));
    // The teacher, on the same room's socket.
    QObject::connect(&teacher_, &QWebSocket::sslErrors,
                     [this](const QList<QSslError>&) { teacher_.ignoreSslErrors(); });
    teacher_.open(QUrl(QString::fromStdString("wss://" + Service().SocketHost() +
                                              "/tablet/socket/channel/class_echo/" +
                                              std::to_string(kTeacherId))));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return teacher_.state() == QAbstractSocket::ConnectedState; }, 20000));
  }
  void TearDown() override {
    teacher_.close();
    class_.reset();
  }
  // One message of the teacher's: its commands in order.
  void TeacherSends(const std::vector<std::pair<int, CommandArgList>>& commands) {
    std::string frames;
    for (const auto& c : commands) EncodeFrame(c.first, c.second, &frames);
    teacher_.sendTextMessage(
        QString::fromStdString(EncodeMessage(frames, kTransportJson, kTeacherId)));
  }
  // A Go duel on 19 lines: stu3001 black on the bottom seat, stu3002 white on the top.
  void StartDuel() {
    TeacherSends({{40, {CommandArg::Int(kGo19)}},
                  {64, {CommandArg::Text("stu3001"), CommandArg::Int(1), CommandArg::Int(1),
                        CommandArg::Text("小明"), CommandArg::Text("")}},
                  {64, {CommandArg::Text("stu3002"), CommandArg::Int(1), CommandArg::Int(0),
                        CommandArg::Text("小红"), CommandArg::Text("")}},
                  {65, {CommandArg::Int(3)}}});
    for (size_t i = 0; i < 2; ++i)
      ASSERT_TRUE(QTest::qWaitFor([&] { return class_->At(i)->Client()->GameState() == 3; }, 20000));
  }
  static student::Move Stone(int colour, int column, int row) {
    return {colour, -1, -1, column, row};
  }

  std::unique_ptr<student::SimulatedClass> class_;
  QWebSocket teacher_;
};

// Until the socket gave the black stone back, black's client has not heard its own move:
// a second black stone then would be out of turn, and it keeps still.
TEST_F(ClassStudentTest, ASeatedStudentPlaysAgainOnlyAfterHisStonesEcho) {
  StartDuel();
  student::ClassStudent* black = class_->At(0);
  student::ClassStudent* white = class_->At(1);
  ASSERT_EQ(black->SeatSide(kGo19), 0);
  ASSERT_EQ(white->SeatSide(kGo19), 1);
  // Black hears nothing for now: his stone's echo does not reach his client.
  black->SetDeaf(true);
  const uint64_t heard = black->Heard();
  ASSERT_TRUE(black->PlayInTurn(kGo19, Stone(0, 3, 3)));
  EXPECT_FALSE(black->PlayInTurn(kGo19, Stone(0, 4, 4))) << "played again before the echo";
  ASSERT_TRUE(QTest::qWaitFor([&] { return black->Heard() > heard; }, 20000));
  EXPECT_FALSE(black->PlayInTurn(kGo19, Stone(0, 4, 4))) << "an echo not taken in is no echo";

  // White heard the stone: white's turn.
  ASSERT_TRUE(QTest::qWaitFor([&] { return white->Client()->NextSide(kGo19) == 1; }, 20000));
  black->SetDeaf(false);
  ASSERT_TRUE(white->PlayInTurn(kGo19, Stone(1, 15, 15)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return white->Client()->NextSide(kGo19) == 0; }, 20000));
  EXPECT_FALSE(white->PlayInTurn(kGo19, Stone(1, 16, 16)));
  // The white stone's echo is on the board of the room: two stones, one each.
  const ChessCmdInfoVector whiteHeard = white->BoardCommands(kGo19);
  EXPECT_EQ(child_board_log::MovesIn(&whiteHeard), 2u);
}

// The echo, heard, gives the turn on: black's next stone goes once white answered.
TEST_F(ClassStudentTest, TheEchoGivesTheTurnOn) {
  StartDuel();
  student::ClassStudent* black = class_->At(0);
  student::ClassStudent* white = class_->At(1);
  ASSERT_TRUE(black->PlayInTurn(kGo19, Stone(0, 3, 3)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return black->Client()->NextSide(kGo19) == 1; }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return white->Client()->NextSide(kGo19) == 1; }, 20000));
  ASSERT_TRUE(white->PlayInTurn(kGo19, Stone(1, 15, 15)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return black->Client()->NextSide(kGo19) == 0; }, 20000));
  EXPECT_TRUE(black->PlayInTurn(kGo19, Stone(0, 4, 4)));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const ChessCmdInfoVector heard = black->BoardCommands(kGo19);
        return child_board_log::MovesIn(&heard) == 3u;
      },
      20000));
}

// One student on both seats plays both sides, each stone on its own turn; the other
// student, on no seat, plays none. After the seat panel's detour (the first student on the
// bottom, on the top too, off the top again, the second on the top) each plays his seat's.
TEST_F(ClassStudentTest, AStudentOnBothSeatsPlaysBothSidesAndTheSeatsFollowTheDetour) {
  const auto seat = [](const char* account, int took, int at) {
    return std::make_pair(64, CommandArgList{CommandArg::Text(account), CommandArg::Int(took),
                                             CommandArg::Int(at), CommandArg::Text("x"),
                                             CommandArg::Text("")});
  };
  student::ClassStudent* first = class_->At(0);
  student::ClassStudent* second = class_->At(1);
  TeacherSends({{40, {CommandArg::Int(kGo19)}}, seat("stu3001", 1, 1), seat("stu3001", 1, 0),
                {65, {CommandArg::Int(3)}}});
  for (size_t i = 0; i < 2; ++i)
    ASSERT_TRUE(QTest::qWaitFor([&] { return class_->At(i)->Client()->GameState() == 3; }, 20000));
  EXPECT_EQ(first->SeatSide(kGo19), 2);
  EXPECT_EQ(second->SeatSide(kGo19), -1);
  EXPECT_FALSE(second->PlayInTurn(kGo19, Stone(0, 3, 3)));
  EXPECT_FALSE(first->PlayInTurn(kGo19, Stone(1, 15, 15))) << "white before black";
  ASSERT_TRUE(first->PlayInTurn(kGo19, Stone(0, 3, 3)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->Client()->NextSide(kGo19) == 1; }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->PlayInTurn(kGo19, Stone(1, 15, 15)); }, 20000))
      << "the echo of his black stone gives him the white one";
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const ChessCmdInfoVector heard = second->BoardCommands(kGo19);
        return child_board_log::MovesIn(&heard) == 2u;
      },
      20000))
      << "the other student did not follow both stones of the one on both seats";

  TeacherSends({seat("stu3001", 0, 0), seat("stu3002", 1, 0)});
  ASSERT_TRUE(QTest::qWaitFor([&] { return second->Seat() == 0 && first->Seat() == 1; }, 20000));
  EXPECT_EQ(first->SeatSide(kGo19), 0);
  EXPECT_EQ(second->SeatSide(kGo19), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->PlayInTurn(kGo19, Stone(0, 4, 4)); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return second->Client()->NextSide(kGo19) == 1; }, 20000));
  EXPECT_FALSE(first->PlayInTurn(kGo19, Stone(1, 16, 16))) << "white is no longer his";
  EXPECT_TRUE(second->PlayInTurn(kGo19, Stone(1, 16, 16)));
}

}  // namespace
