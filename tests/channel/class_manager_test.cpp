/*
 * Checks ClassManager as the hub between the signalling, media and real-time managers and the Qt
 * signals that the classroom listens to. Events fired on those managers must come out as hub
 * signals, some of them only when they name the current data channel. Received command text must
 * turn into signals in text order. In the other direction, commands gather in a pending text that
 * a timer on task thread 3 sends through the data channel, which the tests step with a manual
 * clock.
 */
#include "channel/class_manager.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "agora/ag_invite_manager.h"
#include "agora/ag_login_manager.h"
#include "agora/ag_signalling_channel_manager.h"
#include "agora/ag_vchat_manager.h"
#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "base/time.h"
#include "base/waitable_event.h"
#include "common/log_writer.h"
#include "common/meta_types.h"
#include "nim/manager/rts_manager.h"
#include "scripted_channels.h"
#include "support/test_env.h"

namespace {

ClassManager* Hub() { return ClassManager::GetInstance(); }

// Returns once task thread 3 has run what was posted before and what fell due before.
bool FlushThread3() {
  // One round waits for what was already queued. The second gives delayed work that the thread
  // finds due along the way a chance to run before this returns.
  for (int i = 0; i < 2; ++i) {
    // Shared with the task, because after a timeout this function returns while the task may still
    // be queued and would later signal an event that no longer exists.
    auto done = std::make_shared<WaitableEvent>(true, false);
    if (!PostTask(kThreadUiHelper, [done] { done->Signal(); })) return false;
    if (!done->TimedWait(nbase::TimeDelta::FromSeconds(10))) return false;
  }
  return true;
}

// One event of an observer hub and the hub signal it should become.
struct Route {
  const char* name;
  // Rows with filtered set to false ignore the channel, as their events carry no channel name.
  std::function<void(const std::string& channel)> fire;  // the event, naming `channel`
  // A signature in text form is matched at run time, so a misspelt one compiles and only shows up
  // through the spy's isValid.
  const char* signal;                                     // SIGNAL() of the hub
  bool filtered;  // passed on only for the current data channel's name
};

std::vector<Route> Routes() {
  auto* sig = AGSignallingChannelManager::GetInstance();
  auto* inv = AGInviteManager::GetInstance();
  auto* vchat = AGVchatManager::GetInstance();
  auto* rts = nim_comp::RtsManager::GetInstance();
  return {
      {"channel message",
       [sig](const std::string& c) { sig->NotifyMessageChannelReceive(c, "stu", 5, "m"); },
       SIGNAL(SignalAgoraMessageChannelReceive(std::string, std::string, uint32_t, std::string)),
       true},
      {"joined", [sig](const std::string& c) { sig->NotifyChannelJoined(c); },
       SIGNAL(SignalAgoraSignallingChannelJoinCb(std::string)), true},
      {"left", [sig](const std::string& c) { sig->NotifyChannelLeaved(c, 3); },
       SIGNAL(SignalAgoraSignallingChannelLeavedCb(std::string, int)), true},
      {"join failed", [sig](const std::string& c) { sig->NotifyChannelJoinFailed(c, 4); },
       SIGNAL(SignalAgoraSignallingChannelJoinFailed(std::string, int)), true},
      {"invite end", [inv](const std::string& c) { inv->NotifyInviteEndByPeer(c, "stu", 5, "x"); },
       SIGNAL(SignalAgoraSignallingChannelInviteEnd(std::string, std::string, uint32_t,
                                                    std::string)),
       true},
      {"media rejoined",
       [vchat](const std::string& c) { vchat->NotifyRejoinChannelSuccess(c, 9, 10); },
       SIGNAL(SignalAgoraRejoinMediaChannelSuccess(std::string, uint32_t, int)), true},
      {"rts control", [rts](const std::string& c) { rts->NotifyControl(c, "info", "stu"); },
       SIGNAL(SignalNimControlNotifyCallback(std::string, std::string, std::string)), true},
      {"rts connect", [rts](const std::string& c) { rts->NotifyConnect(c, 1, 200, "{}"); },
       SIGNAL(SignalNimConnectNotifyCallback(std::string, int, int, std::string)), true},
      {"rts member", [rts](const std::string& c) { rts->NotifyMemberChange(c, 1, "stu", 0); },
       SIGNAL(SignalNimMemberNotifyCallback(std::string, int, std::string, int)), true},
      {"rts data",
       [rts](const std::string& c) { rts->NotifyRecData(c, 1, "stu", std::string("a\0b", 3)); },
       SIGNAL(SignalNimRecDataCallback(std::string, int, std::string, std::string)), true},
      {"instant", [sig](const std::string&) { sig->NotifyMessageInstantReceive("stu", 5, "m"); },
       SIGNAL(SignalAgoraSignallingMessageInstantReceive(std::string, uint32_t, std::string)),
       false},
      {"user left", [sig](const std::string&) { sig->NotifyChannelUserLeaved("stu", 5); },
       SIGNAL(SignalAgoraSignallingChannelUserLeaved(std::string, uint32_t)), false},
      {"logout", [](const std::string&) { AGLoginManager::GetInstance()->NotifyLogout(103); },
       SIGNAL(SignalAgoraSignallingLogout(int)), false},
      {"media lost", [vchat](const std::string&) { vchat->NotifyConnectionLost(); },
       SIGNAL(SignalAgoraMediaChannelLost()), false},
      {"user offline", [vchat](const std::string&) { vchat->NotifyUserOffline(9); },
       SIGNAL(SignalAgoraMediaChannelUserOffline(uint32_t)), false},
  };
}

class ClassManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // QSignalSpy keeps each argument in a QVariant, so types such as std::string must be known to
    // Qt's meta-type system first.
    RegisterMetaTypes();
    // Makes sure that the singleton exists before any event is fired. The logging test never calls
    // Hub() itself.
    Hub();
  }
  ScriptedHolder holder_;
};

TEST_F(ClassManagerTest, EventsAreRoutedByTheCurrentDataChannelsName) {
  for (const Route& route : Routes()) {
    QSignalSpy spy(Hub(), route.signal);
    ASSERT_TRUE(spy.isValid()) << route.name;

    // No data channel: only the unfiltered events pass.
    holder_.Holder()->CreateDataChannel(-1, 0);
    // The previous route left a channel named "lesson" behind. Without the step above, a filtered
    // event would already pass here.
    route.fire("lesson");
    EXPECT_EQ(spy.count(), route.filtered ? 0 : 1) << route.name << " without a channel";

    holder_.Holder()->CreateDataChannel(1, 1)->SetChannelName("lesson");
    // Forgets the signals counted so far, so each of the three checks stands alone.
    spy.clear();
    // A filtered event is dropped because "other" is not the current channel's name. An unfiltered
    // one still arrives once.
    route.fire("other");
    EXPECT_EQ(spy.count(), route.filtered ? 0 : 1) << route.name << " for another channel";
    spy.clear();
    route.fire("lesson");
    EXPECT_EQ(spy.count(), 1) << route.name << " for the lesson's channel";
  }
}

TEST_F(ClassManagerTest, ArgumentsPassUnchanged) {
  holder_.Holder()->CreateDataChannel(1, 1)->SetChannelName("lesson");
  std::vector<std::string> seen;
  // A lambda connected without a context object runs directly in the emitting thread, so the
  // results can be compared without an event loop.
  auto a = QObject::connect(
      Hub(), &ClassManager::SignalAgoraMessageChannelReceive,
      [&seen](std::string channel, std::string account, uint32_t uid, std::string message) {
        seen.push_back(channel + "|" + account + "|" + std::to_string(uid) + "|" + message);
      });
  auto b = QObject::connect(
      Hub(), &ClassManager::SignalNimRecDataCallback,
      [&seen](std::string session, int type, std::string uid, std::string data) {
        seen.push_back(session + "|" + std::to_string(type) + "|" + uid + "|" + data);
      });
  // The uid is above 2147483647, so passing it through a signed 32-bit int would change the
  // printed number.
  AGSignallingChannelManager::GetInstance()->NotifyMessageChannelReceive(
      "lesson", "stu_pc", 4000000000u, "AAAABjwA");
  // The length is given because the data starts with a zero byte. Built from a plain C string, it
  // would be empty, and a hub that treated it as one would lose all three bytes.
  nim_comp::RtsManager::GetInstance()->NotifyRecData("lesson", 7, "stu",
                                                     std::string("\x00\x01\xff", 3));
  // The hub outlives this test and the lambdas refer to the local list, so they must not stay
  // connected.
  QObject::disconnect(a);
  QObject::disconnect(b);
  EXPECT_EQ(seen, (std::vector<std::string>{"lesson|stu_pc|4000000000|AAAABjwA",
                                            "lesson|7|stu|" + std::string("\x00\x01\xff", 3)}));
}

TEST_F(ClassManagerTest, AFailedChannelMessageIsLoggedOnly) {
  const std::wstring path =
      (testenv::MakeTempDir(QStringLiteral("lesson")) + QStringLiteral("lesson.log")).toStdWString();
  // The writer is shared by the whole process, so its path is changed again before the file is
  // read, and later log lines do not go there.
  LogClassOnline::Instance()->GetWriter()->SetPath(path);
  AGSignallingChannelManager::GetInstance()->NotifyMessageSendError("msg-1", 408);
  LogClassOnline::Instance()->GetWriter()->SetPath(std::wstring());
  QFile file(QString::fromStdWString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains(
      "ClassManager::OnAgoraDataMsgSendError: message_id: msg-1, ecode: 408"));
}

// All the slots write to one list, which makes the order between different signals visible and not
// just the order within each. Neighbouring drawing commands of the same side arrive as one list,
// so "tea 12" is a single signal with kinds 1 and 2.
TEST_F(ClassManagerTest, ParsedTextBecomesSignalsInTextOrder) {
  std::vector<std::string> order;
  std::vector<QMetaObject::Connection> connections = {
      QObject::connect(Hub(), &ClassManager::SignalExecuteTeaDrawInfoList,
                       [&](std::list<DrawOpInfo> list) {
                         std::string kinds;
                         for (const DrawOpInfo& op : list) kinds += std::to_string(op.kind);
                         order.push_back("tea " + kinds);
                       }),
      QObject::connect(Hub(), &ClassManager::SignalExecuteStuDrawInfoList,
                       [&](std::list<DrawOpInfo> list) {
                         std::string kinds;
                         for (const DrawOpInfo& op : list) kinds += std::to_string(op.kind);
                         order.push_back("stu " + kinds);
                       }),
      QObject::connect(Hub(), &ClassManager::SignalCommandEndCourse,
                       [&] { order.push_back("end"); }),
      QObject::connect(Hub(), &ClassManager::SignalCommandClassUploadPPT,
                       [&](int n, std::string text) {
                         order.push_back("ppt " + std::to_string(n) + " " + text);
                       }),
      QObject::connect(Hub(), &ClassManager::SignalCommandWebViewShow,
                       [&](int n) { order.push_back("web " + std::to_string(n)); }),
      QObject::connect(Hub(), &ClassManager::SignalCommandTeaChangePage,
                       [&](One2OneCoursewareType kind, int page) {
                         order.push_back("teapage " + std::to_string(kind) + " " +
                                         std::to_string(page));
                       }),
      QObject::connect(Hub(), &ClassManager::SignalCommandStuChangePage,
                       [&](One2OneCoursewareType kind, int page) {
                         order.push_back("stupage " + std::to_string(kind) + " " +
                                         std::to_string(page));
                       }),
  };
  struct Case {
    const char* text;
    std::vector<std::string> emitted;
  };
  // In the third row, 16, 4 and 43 are the teacher's kinds 4, 6 and 7, and 17 and 15 are the
  // student's 5 and 4. In the fourth, types 5, 11 and 14 select courseware 1, 2 and 0 for the
  // teacher, as 22, 23 and 24 do for the student. There "5:x" is dropped, while "46:abc" still
  // arrives with 0.
  const std::vector<Case> cases = {
      {"1:0.500000,0.250000;2:0.600000,0.300000;25:0.100000,0.100000;8:;",
       {"tea 12", "stu 1", "end"}},
      // A student's stroke splits the teacher's run; the unknown piece does not.
      {"1:0.1,0.1;05:1;2:0.2,0.2;25:0.3,0.3;3:0.4,0.4;", {"tea 12", "stu 1", "tea 3"}},
      {"16:;4:ff0000;43:0.1,0.2;17:;15:;", {"tea 467", "stu 54"}},
      {"33:3,a,b;46:abc;5:x;5:7;11:2;14:1;22:3;23:4;24:5;",
       {"ppt 3 a,b", "web 0", "teapage 1 7", "teapage 2 2", "teapage 0 1", "stupage 1 3",
        "stupage 2 4", "stupage 0 5"}},
      {"", {}},
      {";;;", {}},
  };
  for (const Case& c : cases) {
    // The list is shared by the rows, so each starts empty. For the last two rows it must stay
    // that way.
    order.clear();
    Hub()->ParseCommandText(c.text);
    EXPECT_EQ(order, c.emitted) << c.text;
  }
  // The slots capture locals by reference, and the hub would go on calling them after the test
  // ends.
  for (auto& connection : connections) QObject::disconnect(connection);
}

TEST_F(ClassManagerTest, DrawingOperationsCarryPositionsOrAColour) {
  std::list<DrawOpInfo> teacher;
  // All four commands belong to the teacher with nothing in between, so they arrive in one signal.
  // Had they been split, this assignment would keep only the last list.
  auto connection = QObject::connect(Hub(), &ClassManager::SignalExecuteTeaDrawInfoList,
                                     [&](std::list<DrawOpInfo> list) { teacher = list; });
  Hub()->ParseCommandText("1:0.5,0.25;4:#1a2b3c;16:;45:0.75,1;");
  QObject::disconnect(connection);
  // Ends the test on a wrong size, since the iterator below is moved three times without checking
  // for the end.
  ASSERT_EQ(teacher.size(), 4u);
  auto it = teacher.begin();
  EXPECT_EQ(it->kind, 1);
  EXPECT_DOUBLE_EQ(it->x, 0.5);
  EXPECT_DOUBLE_EQ(it->y, 0.25);
  EXPECT_FALSE(it->colour.isValid());
  ++it;
  EXPECT_EQ(it->kind, 6);
  // The text holds only red, green and blue, and the colour comes out fully opaque.
  EXPECT_EQ(it->colour, QColor(0x1a, 0x2b, 0x3c, 255));
  EXPECT_DOUBLE_EQ(it->x, 0);
  ++it;
  EXPECT_EQ(it->kind, 4);
  // Type 16 has an empty payload, so its operation carries only its kind.
  EXPECT_FALSE(it->colour.isValid());
  ++it;
  EXPECT_EQ(it->kind, 9);
  EXPECT_DOUBLE_EQ(it->x, 0.75);
  EXPECT_DOUBLE_EQ(it->y, 1);
}

// The send pump on task thread 3, stepped on the manual clock.
class ClassManagerPumpTest : public ClassManagerTest {
 protected:
  void SetUp() override {
    ClassManagerTest::SetUp();
    // Installed before the threads start, so the pump's delays are measured on the manual clock
    // from the first task on.
    nbase::TimeTicks::SetClockForTesting(&clock_);
    BaseThreadManager::GetInstance().StartThreads();
  }
  void TearDown() override {
    // The order matters: the pump is stopped first, then the threads are ended, and only then is
    // the clock removed. The clock is a member of this fixture, and no thread may still read it
    // when the fixture is destroyed.
    Hub()->StopSendTimer();
    BaseThreadManager::GetInstance().StopThreads();
    nbase::TimeTicks::SetClockForTesting(nullptr);
  }
  // Moves the time, then waits until task thread 3 has run what became due, so the caller can
  // check the result at once. The assertion only leaves this function, and the test itself goes
  // on.
  void Step(int64_t ms) {
    clock_.Advance(nbase::TimeDelta::FromMilliseconds(ms));
    ASSERT_TRUE(FlushThread3());
  }
  std::vector<std::string> Sends() const {
    std::vector<std::string> sends;
    // Other channel operations are recorded too, so only lines that begin with the send prefix are
    // kept. The lines are not cleared during a test, which makes the result a running total.
    for (const std::string& line : holder_.Lines())
      if (line.rfind("data:SendData", 0) == 0) sends.push_back(line);
    return sends;
  }

  nbase::ManualTickClock clock_;
};

TEST_F(ClassManagerPumpTest, TextWaitsForAChannelThenGoesInOneSend) {
  Hub()->StartSendTimer();
  // The pump's period is 180 ms, so each such step lets exactly one tick fall due.
  Step(180);
  EXPECT_TRUE(Sends().empty()) << "nothing pending";

  const int32_t page = 3;
  Hub()->SendCommand(5, &page, nullptr);
  Hub()->SendCommand(20, &page, nullptr);  // no text form
  // This type needs no arguments and still gives a record, "10:;".
  Hub()->SendCommand(10, nullptr, nullptr);
  EXPECT_EQ(Hub()->GetPendingText(), "5:3;10:;");
  // A tick that finds no data channel must leave the text in place, or commands given before the
  // channel exists would be lost.
  Step(180);
  EXPECT_TRUE(Sends().empty()) << "no data channel yet";
  EXPECT_EQ(Hub()->GetPendingText(), "5:3;10:;");

  holder_.Holder()->CreateDataChannel(2, 0)->SetChannelName("room");
  // This is the third tick, at 540 ms. It also shows that the pump goes on after ticks that sent
  // nothing.
  Step(180);
  // Both records leave in a single send, in the order they were given, and the pending text is
  // empty afterwards.
  EXPECT_EQ(Sends(), (std::vector<std::string>{"data:SendData room 5:3;10:;"}));
  EXPECT_EQ(Hub()->GetPendingText(), "");
}

TEST_F(ClassManagerPumpTest, StopEndsThePumpAndARestartReplacesIt) {
  holder_.Holder()->CreateDataChannel(2, 0)->SetChannelName("room");
  Hub()->StartSendTimer();
  // Stops halfway through the first period, so that the old pump and its replacement fall due at
  // different times.
  Step(90);
  Hub()->StartSendTimer();  // the first pump (due at 180) ends; the new one is due at 270
  Hub()->AppendPendingText("a;");
  // At 180 ms only the replaced pump would have been due. A send here would mean that two pumps
  // were running.
  Step(90);
  EXPECT_TRUE(Sends().empty());
  // At 270 ms, a full period after the restart, the text goes out once.
  Step(90);
  EXPECT_EQ(Sends(), (std::vector<std::string>{"data:SendData room a;"}));

  Hub()->AppendPendingText("b;");
  Hub()->StopSendTimer();
  // Stopping also discards text that has not been sent, so "b;" never reaches the channel.
  EXPECT_EQ(Hub()->GetPendingText(), "");
  Hub()->AppendPendingText("c;");
  // Text can still be added after the stop, but two full periods pass without a tick to send it,
  // and the total stays at one.
  Step(180);
  Step(180);
  EXPECT_EQ(Sends().size(), 1u);
  // Removes the unsent "c;", since the hub is shared with the tests that follow.
  Hub()->ClearPendingText();
}

}  // namespace
