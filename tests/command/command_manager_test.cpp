#include "command/command_manager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "../channel/scripted_channels.h"
#include "base/encoding_util.h"
#include "base/file_util.h"
#include "base/utf_util.h"
#include "channel/class_manager.h"
#include "channel/lesson_channel_holder.h"
#include "command/chess_command_manager_restore.h"
#include "command/heard_places.h"
#include "command/whiteboard_record.h"
#include "command_test_support.h"
#include "common/app_data_folder.h"
#include "common/gzip_file.h"
#include "common/json_util.h"
#include "common/log.h"
#include "support/test_env.h"

namespace {

CommandManager* Manager() { return CommandManager::GetInstance(); }

std::string Frame(int code, const CommandArgList& args = {}) {
  std::string frame;
  EncodeFrame(code, args, &frame);
  return frame;
}

std::string B64(const std::string& bytes) { return EncodeMessage(bytes, kTransportBase64, 0); }

const CommandArgList kMove = {CommandArg::Int(1), CommandArg::Int(2), CommandArg::Int(3),
                              CommandArg::Int(4), CommandArg::Int(5)};
// stu1 seated at the bottom (64), and his word taken (63).
const CommandArgList kSeat = {CommandArg::Text("stu1"), CommandArg::Int(1), CommandArg::Int(1),
                              CommandArg::Text("a"), CommandArg::Text("")};
const CommandArgList kWord = {CommandArg::Text("stu1"), CommandArg::Int(0)};

// The manager over a scripted data channel, with a fake board log and services, its
// timers stepped on a manual clock.
class CommandManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nbase::TimeTicks::SetClockForTesting(&clock_);
    BaseThreadManager::GetInstance().StartThreads();
    ResetManager();
    CommandManagerServices services;
    services.userId = [] { return int64_t(1234567890123); };
    services.agoraAccount = [] { return std::string("tea_pc"); };
    services.nowMs = [this] { return nowMs_; };
    services.reportEvent = [this](std::string event, std::string props) {
      events_.push_back(event + " " + props);
    };
    services.uploadFile = [this](std::wstring key, std::wstring path,
                                 std::function<void(bool, std::string)> done) {
      uploads_.push_back({key, path, std::move(done)});
    };
    services.fetchFile = [this](std::string url, std::wstring,
                                std::function<void(std::string)> done) {
      fetches_.push_back({url, std::move(done)});
    };
    Manager()->SetServices(services);
    Manager()->SetBoardLog(&board_);
    // An empty lesson folder: whiteboard files an earlier test left for the same lesson
    // would be appended to, as a recovered lesson's are.
    const std::wstring lessonFolder = GetLessonTempFolder();
    ASSERT_TRUE(DeleteDirectoryPath(lessonFolder.c_str()));
    CreateDirectoryRecursive(lessonFolder);
  }
  void TearDown() override {
    ResetManager();
    Manager()->SetBoardLog(nullptr);
    Manager()->SetServices({});
    BaseThreadManager::GetInstance().StopThreads();
    nbase::TimeTicks::SetClockForTesting(nullptr);
  }
  static void ResetManager() {
    Manager()->StopTimers();
    Manager()->StopHeartbeatCheck();
    Manager()->StopReconnectCountdown();
    Manager()->Reset();
    Manager()->SetPeerCommandGate(nullptr);
  }
  void Channel(const char* name = "lesson", int kind = 1) {
    holder_.Holder()->CreateDataChannel(kind, 1)->SetChannelName(name);
    holder_.ClearLines();
  }
  // Services whose uploads wait in uploads_ for the test to finish them.
  CommandManagerServices UploadingServices() {
    CommandManagerServices services;
    services.userId = [] { return int64_t(1); };
    services.nowMs = [this] { return ++nowMs_; };
    services.uploadFile = [this](std::wstring key, std::wstring path,
                                 std::function<void(bool, std::string)> done) {
      uploads_.push_back({key, path, std::move(done)});
    };
    return services;
  }
  // Moves the clock and lets task threads 0 and 3 run what fell due, then the UI thread
  // take what they handed it (unless the test keeps it busy).
  void Step(int64_t ms) {
    clock_.Advance(nbase::TimeDelta::FromMilliseconds(ms));
    ASSERT_TRUE(FlushTaskThread(kThreadUiHelper));
    ASSERT_TRUE(FlushTaskThread(kThreadApi));
    if (!uiBusy_) RunUiThread();
  }
  static void RunUiThread() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  void StepSeconds(int seconds) {
    for (int i = 0; i < seconds; ++i) Step(1000);
  }
  // Each command sent as a message of its own (a send pump's tick apart).
  void SendEach(const std::vector<std::pair<int, CommandArgList>>& commands) {
    for (const auto& command : commands) {
      Manager()->SendCommand(command.first, command.second);
      Step(180);
    }
  }
  // The codes of his commands in flight, in order.
  static std::vector<int> CodesInFlight() {
    std::vector<int> codes;
    for (const LessonCommand& command : Manager()->OwnCommandsInFlight()) codes.push_back(command.code);
    return codes;
  }
  std::vector<std::string> Sends() {
    std::vector<std::string> sends;
    for (const std::string& line : holder_.Lines())
      if (line.rfind("data:SendData ", 0) == 0) sends.push_back(line.substr(14));
    holder_.ClearLines();
    return sends;
  }

  struct Upload {
    std::wstring key, path;
    std::function<void(bool, std::string)> done;
  };
  struct Fetch {
    std::string url;
    std::function<void(std::string)> done;
  };

  nbase::ManualTickClock clock_;
  bool uiBusy_ = false;
  ScriptedHolder holder_;
  FakeBoardLog board_;
  int64_t nowMs_ = 1700000000000LL;
  std::vector<std::string> events_;
  std::vector<Upload> uploads_;
  std::vector<Fetch> fetches_;
};

// ---- sending ----

TEST_F(CommandManagerTest, CommandsOfOneTickLeaveAsOneMessageInEachTransportForm) {
  Channel();
  const std::string frames = Frame(18) + Frame(4, {CommandArg::Text("ff0000")}) + Frame(46, kMove);
  struct Case {
    int form;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {kTransportBase64, "lesson " + B64(frames)},
      {kTransportJson, "lesson " + EncodeMessage(frames, kTransportJson, 1234567890123LL)},
      {kTransportRaw, "lesson " + frames},
  };
  Manager()->StartSend();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    Manager()->transportForm = c.form;
    Manager()->SendCommand(18, {});
    Manager()->SendCommand(4, {CommandArg::Text("ff0000")});
    Manager()->SendCommand(46, kMove);
    Step(180);
    EXPECT_EQ(Sends(), std::vector<std::string>{c.expected});
    Step(180);
    EXPECT_TRUE(Sends().empty()) << "an empty buffer sends nothing";
  }
  EXPECT_EQ(board_.queue, (std::vector<int>{46, 46, 46})) << "own board commands wait for echo";
}

// In the classroom each message to a channel that echoes ends with a heartbeat carrying a
// fresh token of 16 hex digits, so that the same commands sent twice are two different
// messages and nobody else can make either's bytes; its receivers see the commands as
// they were and a heartbeat of side 0. A one-to-one lesson takes a message with a
// heartbeat for the heartbeat alone, and a channel without echo has no echo to tell apart:
// their messages stay as they were.
TEST_F(CommandManagerTest, ClassroomMessagesToAnEchoingChannelEachCarryATokenOfTheirOwn) {
  struct Case {
    int lessonKind;
    int channelKind;
    bool tagged;
  };
  for (const Case& c : std::vector<Case>{{1, kDataChannelAgora, true},
                                         {1, kDataChannelOwn, true},
                                         {1, kDataChannelNim, false},
                                         {0, kDataChannelAgora, false},
                                         {0, kDataChannelOwn, false}}) {
    SCOPED_TRACE("lesson kind " + std::to_string(c.lessonKind) + ", channel kind " +
                 std::to_string(c.channelKind));
    ResetManager();
    Channel("lesson", c.channelKind);
    Manager()->lessonKind = c.lessonKind;
    Manager()->transportForm = kTransportBase64;
    Manager()->StartSend();
    std::vector<std::string> tokens;
    for (int i = 0; i < 2; ++i) {
      Manager()->SendCommand(63, {CommandArg::Text("stu88"), CommandArg::Int(1)});
      Step(180);
      const std::vector<std::string> sends = Sends();
      ASSERT_EQ(sends.size(), 1u);
      std::string bytes;
      ASSERT_TRUE(Base64Decode(sends[0].substr(sends[0].find(' ') + 1), &bytes));
      LessonCommandList commands;
      ASSERT_TRUE(ParseFrameBytes(bytes, &commands));
      ASSERT_EQ(commands.size(), c.tagged ? 2u : 1u);
      EXPECT_EQ(commands[0].code, 63);
      if (!c.tagged) continue;
      const LessonCommand& tag = commands[1];
      EXPECT_EQ(tag.code, 57);
      ASSERT_EQ(tag.args.size(), 2u);
      EXPECT_EQ(tag.args[0].type, 0);
      EXPECT_EQ(tag.args[0].intValue, 0);
      EXPECT_EQ(tag.args[1].text.size(), 16u);
      EXPECT_EQ(tag.args[1].text.find_first_not_of("0123456789abcdef"), std::string::npos);
      tokens.push_back(tag.args[1].text);
    }
    if (c.tagged) {
      ASSERT_EQ(tokens.size(), 2u);
      EXPECT_NE(tokens[0], tokens[1]);
    }
    Manager()->lessonKind = 0;
  }
}

// A cut not noticed yet: what the channel was handed and never gave back, and the channel
// record does not hold, goes out again ahead of what was queued since; what came back or
// was recorded does not. A cut right after the start sends the whole start again.
TEST_F(CommandManagerTest, SentMessagesTheRecordLacksAreSentAgainAfterARebuild) {
  Channel();
  Manager()->StartSend();
  const std::string start = Frame(19, {CommandArg::Long(5)}) + Frame(40, {CommandArg::Int(2)}) +
                            Frame(7, {CommandArg::Text("9"), CommandArg::Text("1700")});
  auto sendStart = [] {
    Manager()->SendCommand(19, {CommandArg::Long(5)});
    Manager()->SendCommand(40, {CommandArg::Int(2)});
    Manager()->SendCommand(7, {CommandArg::Text("9"), CommandArg::Text("1700")});
  };
  sendStart();
  Step(180);
  Manager()->SendCommand(46, kMove);
  Step(180);
  Manager()->SendCommand(18, {});
  Step(180);
  EXPECT_EQ(Sends().size(), 3u);
  EXPECT_EQ(Manager()->UnechoedCount(), 3u);
  Manager()->ParseReceivedData(0, B64(start));  // the start came back
  EXPECT_EQ(Manager()->UnechoedCount(), 2u);

  // The stone reached the service before the cut; the clear after it did not.
  Manager()->ForgetSentMarks();  // the connection came up again
  Manager()->SendCommand(16, {});
  EXPECT_EQ(Manager()->ResendUnrecorded({"kmv_1", B64(Frame(46, kMove)), "kmv_0"}), 1u);
  Step(180);
  EXPECT_EQ(Sends(), std::vector<std::string>{"lesson " + B64(Frame(18) + Frame(16))});
  Manager()->ForgetSentMarks();
  EXPECT_EQ(Manager()->ResendUnrecorded({}), 1u) << "what is sent again waits for its echo too";
  Step(180);
  EXPECT_EQ(Sends(), std::vector<std::string>{"lesson " + B64(Frame(18) + Frame(16))});
  Manager()->ParseReceivedData(0, B64(Frame(18) + Frame(16)));
  EXPECT_EQ(Manager()->ResendUnrecorded({}), 0u);

  // A cut right after the start: the record has none of it.
  sendStart();
  Step(180);
  Sends();
  Manager()->ForgetSentMarks();
  EXPECT_EQ(Manager()->ResendUnrecorded({"kmv_1"}), 1u);
  Step(180);
  EXPECT_EQ(Sends(), std::vector<std::string>{"lesson " + B64(start)});
}

// The echo of a later message says the earlier ones still kept are not on their way: the
// room took them before it (their echo lost) or never will. They are no longer among his
// commands in flight, which the room's states are shown with after them; a rebuild still
// weighs them and sends again what the record lacks.
TEST_F(CommandManagerTest, MessagesSentBeforeAnEchoedOneAreNoLongerInFlight) {
  Channel();
  Manager()->StartSend();
  SendEach({{64, kSeat}, {46, kMove}, {63, kWord}});
  ASSERT_EQ(Sends().size(), 3u);
  EXPECT_EQ(CodesInFlight(), (std::vector<int>{64, 46, 63}));
  Manager()->ParseReceivedData(0, B64(Frame(46, kMove)));  // the stone came back, the seat did not
  EXPECT_EQ(CodesInFlight(), std::vector<int>{63}) << "the seat is not on its way after the stone";
  EXPECT_EQ(Manager()->UnechoedCount(), 2u) << "the seat is kept for the rebuild";
  Manager()->ForgetSentMarks();  // a cut
  EXPECT_EQ(Manager()->ResendUnrecorded({}), 2u);
  Step(180);
  EXPECT_EQ(Sends(), std::vector<std::string>{"lesson " + B64(Frame(64, kSeat) + Frame(63, kWord))});
  EXPECT_EQ(CodesInFlight(), (std::vector<int>{64, 63})) << "sent again, both are on their way";
}

// A rebuild finds his messages in the record, but the window takes them only as it ends
// (from its replay, or at their echoes its sync held): until then they stay among his
// commands in flight, ahead of those sent again, so that a click meanwhile works on the room
// as it will stand; one that passed (a later echo came) is the room's already and is not.
TEST_F(CommandManagerTest, MessagesTheRecordHasStayInFlightUntilTheRebuildEnds) {
  Channel();
  Manager()->StartSend();
  SendEach({{64, kSeat}, {46, kMove}, {63, kWord}});
  ASSERT_EQ(Sends().size(), 3u);
  Manager()->ForgetSentMarks();  // a cut
  EXPECT_EQ(Manager()->ResendUnrecorded({B64(Frame(64, kSeat)), B64(Frame(46, kMove))}), 1u);
  EXPECT_EQ(CodesInFlight(), (std::vector<int>{64, 46, 63})) << "the recorded two, then the word sent again";
  EXPECT_EQ(Manager()->UnechoedCount(), 0u) << "the recorded ones wait for no echo";
  Step(180);
  EXPECT_EQ(Sends(), std::vector<std::string>{"lesson " + B64(Frame(63, kWord))});
  EXPECT_EQ(CodesInFlight(), (std::vector<int>{64, 46, 63}));
  Manager()->ForgetSentMarks();
  EXPECT_EQ(Manager()->ResendUnrecorded({}), 1u) << "a second rebuild weighs only the word";
  Step(180);
  EXPECT_EQ(CodesInFlight(), (std::vector<int>{64, 46, 63}));
  Manager()->RebuildTookTheRecord();
  EXPECT_EQ(CodesInFlight(), std::vector<int>{63});
  Sends();

  // The seat's echo lost, the stone's came: the seat is the room's already.
  SendEach({{64, kSeat}, {46, kMove}});
  Manager()->ParseReceivedData(0, B64(Frame(63, kWord)));
  Manager()->ParseReceivedData(0, B64(Frame(46, kMove)));
  EXPECT_EQ(CodesInFlight(), std::vector<int>{}) << "the seat passed";
  Manager()->ForgetSentMarks();
  EXPECT_EQ(Manager()->ResendUnrecorded({B64(Frame(64, kSeat))}), 0u);
  EXPECT_EQ(CodesInFlight(), std::vector<int>{}) << "the room has the seat already";
}

// What a cut swallowed is found by where the service has it, in order, not by its bytes
// anywhere: a speaking right given again, or a stone retaken on the same point, is recorded
// only where the service holds it a second time.
TEST_F(CommandManagerTest, TheResendFindsTheCutsMessagesInTheServicesOrder) {
  Channel();
  const std::string a = B64(Frame(63, {CommandArg::Text("stu1"), CommandArg::Int(1)}));
  const std::string b = B64(Frame(46, kMove));
  const std::string x = B64(Frame(62, {CommandArg::Text("stu2"), CommandArg::Int(1)}));
  struct Case {
    std::vector<std::string> sent;  // one message each, in order
    std::vector<std::string> recordedSinceCut;
    size_t resent;
  };
  const Case cases[] = {
      {{a, b, a}, {a}, 2},     // the second right given is not the first one recorded
      {{b, a}, {}, 2},         // none reached the service
      {{a, b}, {b}, 2},        // nothing reaches it past a lost one
      {{a, b}, {x, a, x}, 1},  // students' messages between
      {{a, b}, {a, x, b}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent.size() * 10 + c.recordedSinceCut.size());
    Manager()->Reset();
    Manager()->StartSend();
    for (const std::string& message : c.sent) {
      Manager()->SendCommand(message == b ? 46 : 63,
                             message == b ? kMove
                                          : CommandArgList{CommandArg::Text("stu1"), CommandArg::Int(1)});
      Step(180);
    }
    Sends();
    ASSERT_EQ(Manager()->UnechoedCount(), c.sent.size());
    Manager()->ForgetSentMarks();  // the connection came up again
    EXPECT_EQ(Manager()->ResendUnrecorded(c.recordedSinceCut), c.resent);
  }
}

// What the window handed a connection that died is lost from the first message the room
// lacks; what it handed the next connection may have reached the room all the same (a seat
// given while the sync was under way), and is not sent a second time.
TEST_F(CommandManagerTest, TheResendWeighsEachConnectionsMessagesApart) {
  Channel();
  const std::string a = B64(Frame(46, kMove));
  const std::string b = B64(Frame(63, {CommandArg::Text("stu1"), CommandArg::Int(1)}));
  const std::string c = B64(Frame(18));
  const std::string x = B64(Frame(62, {CommandArg::Text("stu2"), CommandArg::Int(1)}));
  struct Case {
    std::vector<std::string> recordedSinceCut;
    std::vector<std::string> resent;  // in the order they go again
  };
  // a on the connection that died; b, then c, on the next one.
  const Case cases[] = {
      {{x, b}, {a, c}},
      {{b, c}, {a}},
      {{a, x, b}, {c}},
      {{c}, {a, b, c}},  // nothing of one connection reaches the room past a lost one
      {{}, {a, b, c}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.recordedSinceCut.size() * 10 + k.resent.size());
    Manager()->Reset();
    Manager()->StartSend();
    Manager()->SendCommand(46, kMove);
    Step(180);
    Manager()->ForgetSentMarks();  // the connection came up again
    Manager()->SendCommand(63, {CommandArg::Text("stu1"), CommandArg::Int(1)});
    Step(180);
    Manager()->SendCommand(18, {});
    Step(180);
    Sends();
    ASSERT_EQ(Manager()->UnechoedCount(), 3u);
    Manager()->ForgetSentMarks();  // and died too
    EXPECT_EQ(Manager()->ResendUnrecorded(k.recordedSinceCut), k.resent.size());
    std::string frames;
    for (const std::string& payload : k.resent) frames += payload == a ? Frame(46, kMove)
                                                         : payload == b
                                                             ? Frame(63, {CommandArg::Text("stu1"), CommandArg::Int(1)})
                                                             : Frame(18);
    Step(180);
    EXPECT_EQ(Sends(), std::vector<std::string>{"lesson " + B64(frames)});
  }
}

// A sync begun on a connection that stands (a late member's entry) takes a record the
// messages sent on it since may not have reached yet: they are on their way, or the room
// has them with their echo lost, and are not sent again (the room would have them twice).
// They wait for their echo; one a later echo passed is the room's. Should the connection
// die, the next one's rebuild weighs them against its record.
TEST_F(CommandManagerTest, WhatTheStandingConnectionCarriedIsNotSentAgain) {
  Channel();
  Manager()->StartSend();
  Manager()->SendCommand(46, kMove);
  Step(180);
  Sends();
  Manager()->ForgetSentMarks();  // the sync begins; the stone's connection died
  SendEach({{64, kSeat}, {63, kWord}, {18, {}}});
  ASSERT_EQ(Sends().size(), 3u);
  Manager()->ParseReceivedData(0, B64(Frame(63, kWord)));  // the word's echo; the seat's lost
  EXPECT_EQ(Manager()->ResendUnrecorded({}), 1u) << "only the stone, of the connection that died";
  Step(180);
  EXPECT_EQ(Sends(), std::vector<std::string>{"lesson " + B64(Frame(46, kMove))});
  Manager()->RebuildTookTheRecord();
  EXPECT_EQ(CodesInFlight(), (std::vector<int>{18, 46})) << "the clear waits for its echo";

  Manager()->ForgetSentMarks();  // a cut: the record lacks the clear and the stone again
  EXPECT_EQ(Manager()->ResendUnrecorded({}), 2u);
  Step(180);
  EXPECT_EQ(Sends(), std::vector<std::string>{"lesson " + B64(Frame(18) + Frame(46, kMove))});
}

TEST_F(CommandManagerTest, FramesWaitForAChannelAndForARestartedPump) {
  Manager()->StartSend();
  Manager()->SendCommand(18, {});
  Step(180);
  Manager()->SendCommand(16, {});
  Step(180);
  Channel();
  Manager()->SendCommand(11, {CommandArg::Int(2)});
  Step(180);
  EXPECT_EQ(Sends(), std::vector<std::string>{
                         "lesson " + B64(Frame(18) + Frame(16) + Frame(11, {CommandArg::Int(2)}))});
  Manager()->StopTimers();
  Manager()->SendCommand(18, {});
  Step(180);
  Step(180);
  EXPECT_TRUE(Sends().empty());
  Manager()->Reset();
  Manager()->StartSend();
  Manager()->Reset();  // a reset leaves a running pump running
  Manager()->SendCommand(16, {});
  Step(180);
  EXPECT_EQ(Sends(), std::vector<std::string>{"lesson " + B64(Frame(16))});
}

TEST_F(CommandManagerTest, BoardSyncIsBase64WhateverTheForm) {
  Channel();
  Manager()->transportForm = kTransportRaw;
  Manager()->StartBoardSyncTimer();
  Step(4999);
  EXPECT_TRUE(Sends().empty());
  Step(1);
  EXPECT_EQ(Sends(), std::vector<std::string>{"lesson AAAABjwA"});
}

// ---- receiving ----

TEST_F(CommandManagerTest, EchoWithoutPendingCommandsDispatchesOnlyBoardCommands) {
  SignalLog log(Manager());
  const std::string message = B64(Frame(18) + Frame(46, kMove));
  Manager()->SlotAgoraMessageChannelReceive("lesson", "tea_pc", 1, message);
  EXPECT_EQ(board_.added, std::vector<int>{46});
  EXPECT_TRUE(log.Take().empty());
  Manager()->SlotAgoraMessageChannelReceive("lesson", "stu_pc", 2, message);
  EXPECT_EQ(board_.added, (std::vector<int>{46, 18, 46}));
  EXPECT_EQ(log.Take(), std::vector<std::string>{"tea 5"});
}

TEST_F(CommandManagerTest, PendingOwnCommandsAreReconciledAndAnEchoStopsThere) {
  Manager()->SendCommand(46, kMove);
  board_.rebuildAnswer = true;
  Manager()->ParseReceivedData(0, B64(Frame(46, kMove)));
  // The queue did not account for it: the echo is the room's order and enters the log.
  EXPECT_EQ(board_.added, std::vector<int>{46}) << "an own echo the queue missed is not dropped";
  EXPECT_EQ(board_.reconciled, (std::vector<std::pair<size_t, bool>>{{1, true}}));
  EXPECT_EQ(board_.resets, 1);
  EXPECT_TRUE(board_.queue.empty());
  board_.added.clear();

  Manager()->SendCommand(46, kMove);
  board_.rebuildAnswer = false;
  Manager()->ParseReceivedData(0, B64(Frame(46, kMove)));
  EXPECT_TRUE(board_.added.empty()) << "an echo settled against the queue is not dispatched";
  board_.queue.clear();

  Manager()->SendCommand(46, kMove);
  board_.rebuildAnswer = false;
  Manager()->ParseReceivedData(1, B64(Frame(51, kMove) + Frame(18)));
  EXPECT_EQ(board_.reconciled.back(), (std::pair<size_t, bool>{2, false}));
  EXPECT_EQ(board_.added, (std::vector<int>{51, 18})) << "a peer's message keeps its list";
}

TEST_F(CommandManagerTest, ReceivedMessagesAreRecordedBySide) {
  Manager()->ParseReceivedData(1, B64(Frame(18)));
  EXPECT_TRUE(Manager()->GetRecordData(1).empty()) << "not recording before the start";
  Manager()->SetRecordStartMs(nowMs_ - 1500);
  Manager()->ParseReceivedData(1, "AAAABhIA");
  Manager()->ParseReceivedData(0, "AAAABhIA");
  // What the restore would refuse is not recorded: malformed, or over a message's bounds.
  Manager()->ParseReceivedData(1, "not base64!");
  Manager()->ParseReceivedData(1, B64(Frame(18) + std::string("\0\0\0\x09\x12", 5)));
  Manager()->ParseReceivedData(1, B64(Frame(6, {CommandArg::Text(
                                                    std::string(kMaxPeerMessageFrameBytes, 'u'))})));
  Manager()->ParseReceivedData(1, "");
  std::string expected;
  AppendWhiteboardRecord(&expected, 1500, "AAAABhIA");
  EXPECT_EQ(Manager()->GetRecordData(0), expected);
  EXPECT_EQ(Manager()->GetRecordData(1), expected) << "only the whole message is recorded";

  Manager()->SendCommand(19, {CommandArg::Long(42)}, true);
  std::vector<WhiteboardRecord> records;
  ASSERT_TRUE(SplitManualRecords(Manager()->GetRecordData(0), false, &records));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].payload, B64(Frame(19, {CommandArg::Long(42)})));
  EXPECT_TRUE(board_.queue.empty()) << "a record-only command is not queued";

  // The IM session's raw frames are recorded as Base64, as the other channels carry them.
  Manager()->transportForm = kTransportRaw;
  Manager()->ParseReceivedData(1, Frame(18));
  AppendWhiteboardRecord(&expected, 1500, "AAAABhIA");
  EXPECT_EQ(Manager()->GetRecordData(1), expected);
}

// ---- dispatch ----

TEST_F(CommandManagerTest, StrokesTravelInRuns) {
  SignalLog log(Manager());
  struct Case {
    const char* name;
    std::vector<int> codes;
    std::vector<std::string> emitted;
  };
  const CommandArgList point = {CommandArg::Float(0.5f), CommandArg::Float(0.25f)};
  const std::vector<Case> cases = {
      {"pen run then undo", {1, 2, 2, 3, 16}, {"tea 1 2 2 3", "tea 4"}},
      {"pen run alone", {1, 2, 2, 3}, {"tea 1 2 2 3"}},
      {"sides alternate", {1, 25, 2, 26}, {"tea 1", "stu 1", "tea 2", "stu 2"}},
      {"eraser points one by one", {43, 44, 44, 45}, {"tea 7", "tea 8", "tea 8", "tea 9"}},
      {"student clean", {25, 17}, {"stu 1", "stu 5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LessonCommandList commands;
    for (int code : c.codes) {
      const bool stroke =
          (code >= 1 && code <= 3) || (code >= 25 && code <= 27) || (code >= 43 && code <= 45);
      commands.push_back({code, stroke ? point : CommandArgList{}});
    }
    Manager()->OnRealParseDataFromCommandList(commands, false);
    EXPECT_EQ(log.Take(), c.emitted);
  }
}

TEST_F(CommandManagerTest, ArgumentGuardsAndSignals) {
  std::vector<std::string> seen;
  auto* m = Manager();
  std::vector<QMetaObject::Connection> c = {
      QObject::connect(m, &CommandManager::SignalResetTeaDrawPenColor,
                       [&](std::list<DrawOpInfo> l) {
                         seen.push_back("pen " + l.front().colour.name().toStdString());
                       }),
      QObject::connect(m, &CommandManager::OnNotifyTeaStartCourse,
                       [&](uint64_t id, time_t t) {
                         seen.push_back("start " + std::to_string(id) + " " + std::to_string(t));
                       }),
      QObject::connect(m, &CommandManager::SignalTeaUpdateMarkIcon,
                       [&](int a, int b, int d) {
                         seen.push_back("mark " + std::to_string(a) + std::to_string(b) +
                                        std::to_string(d));
                       }),
      QObject::connect(m, &CommandManager::SignalPeerAppStatusChange,
                       [&](int s) { seen.push_back("app " + std::to_string(s)); }),
      QObject::connect(m, &CommandManager::sendTeaDrawCommand,
                       [&](std::list<DrawOpInfo> l) {
                         seen.push_back("colour " + l.front().colour.name().toStdString());
                       }),
      QObject::connect(m, &CommandManager::OnNotifyStuMoveQiZi,
                       [&](ChessCmdInfo i) {
                         seen.push_back("move " + std::to_string(i.code) + " " +
                                        std::to_string(i.param2) + std::to_string(i.param6));
                       }),
      QObject::connect(m, &CommandManager::SignalExchangePeerVersion,
                       [&](int v) { seen.push_back("version " + std::to_string(v)); }),
  };
  const CommandArg t = CommandArg::Text("1");
  const CommandArg i = CommandArg::Int(7);
  struct Case {
    LessonCommand command;
    std::vector<std::string> emitted;
  };
  const std::vector<Case> cases = {
      {{7, {CommandArg::Text("99")}}, {"pen #ff0000"}},
      {{7, {CommandArg::Text("99"), CommandArg::Text("1700")}}, {"start 99 1700", "pen #ff0000"}},
      {{4, {CommandArg::Text("0097db")}}, {"colour #0097db"}},
      {{62, {t}}, {}},
      {{68, {}}, {}},
      {{68, {i}}, {"app 7"}},
      {{72, {t, i, i}}, {}},
      {{72, {t, i, CommandArg::Int(8), CommandArg::Int(9)}}, {"mark 789"}},
      {{46, kMove}, {"move 46 15"}},
      {{51, {i, i, i, i}}, {}},
      {{13, {CommandArg::Int(14)}}, {"version 14"}},
      {{13, {CommandArg::Int(14), i}}, {}},
      {{-56, {}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.code);
    seen.clear();
    Manager()->OnRealParseDataFromCommandList({c.command}, false);
    EXPECT_EQ(seen, c.emitted);
  }
  for (auto& connection : c) QObject::disconnect(connection);
}

TEST_F(CommandManagerTest, PenColourIsExactlySixHexDigits) {
  std::vector<QColor> colours;
  const auto connection = QObject::connect(
      Manager(), &CommandManager::sendTeaDrawCommand, [&](std::list<DrawOpInfo> l) {
        for (const DrawOpInfo& op : l)
          if (op.kind == kDrawPenColour) colours.push_back(op.colour);
      });
  struct Case {
    const char* text;
    bool taken;
    QRgb rgba;
  };
  const Case cases[] = {
      {"0097db", true, qRgba(0x00, 0x97, 0xdb, 255)},
      {"FF00aA", true, qRgba(0xff, 0x00, 0xaa, 255)},
      {"00ff0000", false, 0},      // an alpha byte in front: a transparent pen
      {"f00", false, 0},           // three digits
      {"ff0000000", false, 0},     // nine digits
      {"red", false, 0},           // a colour name
      {"#ff0000", false, 0},       // the mark is not part of the text
      {"ff00 0", false, 0},
      {"ff00g0", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    colours.clear();
    Manager()->OnRealParseDataFromCommandList({{4, {CommandArg::Text(c.text)}}}, false);
    if (!c.taken) {
      EXPECT_TRUE(colours.empty());
      continue;
    }
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours.front().rgba(), c.rgba);
  }
  QObject::disconnect(connection);
}

TEST_F(CommandManagerTest, PeerVersionGatesAndClassroomReplay) {
  EXPECT_FALSE(Manager()->IsPeerVersionSupported(71, 0));
  EXPECT_TRUE(Manager()->IsPeerVersionSupported(72, 5));
  Manager()->SetPeerExchangeVersion(12);
  EXPECT_TRUE(Manager()->IsPeerVersionSupported(71, 0));
  EXPECT_FALSE(Manager()->IsPeerVersionSupported(72, 17));
  Manager()->SetPeerExchangeVersion(14);
  EXPECT_TRUE(Manager()->IsPeerVersionSupported(72, 18));

  std::vector<int> versions;
  std::vector<int> clears;
  auto a = QObject::connect(Manager(), &CommandManager::SignalExchangePeerVersion,
                            [&](int v) { versions.push_back(v); });
  auto b = QObject::connect(Manager(), &CommandManager::SignalChangeBoardTypeAndClearDraws,
                            [&](int k) { clears.push_back(k); });
  Manager()->lessonKind = 1;
  Manager()->OnRealParseDataFromCommandList({{13, {CommandArg::Int(12)}},
                                             {13, {CommandArg::Int(14)}},
                                             {13, {CommandArg::Int(13)}},
                                             {52, {CommandArg::Int(3)}},
                                             {71, {CommandArg::Text("u")}},
                                             {75, {CommandArg::Int(4)}}},
                                            true);
  EXPECT_EQ(Manager()->GetHighestReplayedVersion(), 14);
  EXPECT_TRUE(versions.empty());
  EXPECT_EQ(clears, (std::vector<int>{3, 2, 104}));
  EXPECT_EQ(board_.addedReplay, std::vector<bool>(6, true));
  QObject::disconnect(a);
  QObject::disconnect(b);
}

// ---- heartbeat and reconnect ----

TEST_F(CommandManagerTest, SilenceIsALossAtTheEighthTickThenTheCountdownRunsOut) {
  Channel();
  SignalLog log(Manager());
  Manager()->StartHeartbeatCheck();
  StepSeconds(7);
  EXPECT_EQ(Sends(), std::vector<std::string>(7, "lesson AAAACzkBAAAAAAA="));
  EXPECT_TRUE(log.Take().empty());
  StepSeconds(1);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"disconnect 1", "disconnect 0"}));
  EXPECT_EQ(events_,
            std::vector<std::string>{"ClientLogStuHeartBeatFailed {\"class_type\":\"0\"}"});
  StepSeconds(30);
  std::vector<std::string> lines = log.Take();
  ASSERT_EQ(lines.size(), 30u) << "no second loss while lost";
  EXPECT_EQ(lines.front(), "countdown 60");
  EXPECT_EQ(lines.back(), "countdown 31");
  Manager()->StartReconnectCountdown();  // again from 60
  StepSeconds(60);
  lines = log.Take();
  ASSERT_EQ(lines.size(), 60u);
  EXPECT_EQ(lines.front(), "countdown 60");
  EXPECT_EQ(lines.back(), "countdown 1");
  StepSeconds(1);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"timeout"});
  StepSeconds(2);
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(events_.size(), 1u);
}

TEST_F(CommandManagerTest, HeartbeatsRestoreSidesAndSwallowTheirMessage) {
  Channel();
  SignalLog log(Manager());
  Manager()->StartHeartbeatCheck();
  StepSeconds(8);
  log.Take();
  EXPECT_TRUE(Manager()->IsLost(kDisconnectPeer));
  const std::string peerBeat = Frame(57, {CommandArg::Int(1)});
  Manager()->SlotAgoraMessageChannelReceive("lesson", "stu_pc", 2,
                                            B64(peerBeat + Frame(46, kMove)));
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"reconnect 1"}));
  EXPECT_TRUE(board_.added.empty()) << "a message with a heartbeat is not dispatched";
  // The IM session's messages feed the watch too.
  Manager()->transportForm = kTransportRaw;
  Manager()->ParseReceivedData(1, Frame(57, {CommandArg::Int(0)}));
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"reconnect 0"}));
  Manager()->ParseReceivedData(1, Frame(57, {CommandArg::Int(5)}));
  EXPECT_TRUE(log.Take().empty());
  StepSeconds(1);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"countdown 60"}) << "the countdown runs on";
}

// The watch over each kind of channel while the student is there: its heartbeats (side 1)
// arrive every second through the UI thread's queue, and the teacher's own come back only
// on a channel that echoes. Two minutes pass with no loss on any kind; then the student
// falls silent and is lost on the eighth tick.
TEST_F(CommandManagerTest, APresentStudentIsNeverLostOnAnyChannel) {
  const std::string peerBeat = B64(Frame(57, {CommandArg::Int(1)}));
  const std::string ownBeat = B64(Frame(57, {CommandArg::Int(0)}));
  for (int kind : {0, 1, 2}) {
    SCOPED_TRACE("data channel kind " + std::to_string(kind));
    ResetManager();
    Channel("lesson", kind);
    SignalLog log(Manager());
    Manager()->StartHeartbeatCheck();
    for (int second = 0; second < 120; ++second) {
      // Queued to the UI thread, as the session hub's signals are.
      QMetaObject::invokeMethod(
          qApp, [peerBeat] { Manager()->ParseReceivedData(1, peerBeat); },
          Qt::QueuedConnection);
      if (kind != 0) {
        QMetaObject::invokeMethod(
            qApp, [ownBeat] { Manager()->ParseReceivedData(0, ownBeat); },
            Qt::QueuedConnection);
      }
      Step(1000);
    }
    EXPECT_TRUE(log.Take().empty());
    EXPECT_FALSE(Manager()->IsLost(kDisconnectSelf));
    EXPECT_FALSE(Manager()->IsLost(kDisconnectPeer));
    StepSeconds(8);
    // An echoing channel shows the own side silent too; the IM session cannot.
    const std::vector<std::string> expected =
        kind == 0 ? std::vector<std::string>{"disconnect 1"}
                  : std::vector<std::string>{"disconnect 1", "disconnect 0"};
    EXPECT_EQ(log.Take(), expected);
    Manager()->StopHeartbeatCheck();
  }
}

// A student's flood keeps the UI thread busy for 20 s: its heartbeats and the teacher's
// echoes wait in the UI thread's queue. The watch does not read that as silence; once the
// UI thread is free again they are taken and the lesson goes on.
TEST_F(CommandManagerTest, ABusyUiThreadIsNoLostPeer) {
  Channel();
  SignalLog log(Manager());
  Manager()->StartHeartbeatCheck();
  const std::string beats[] = {B64(Frame(57, {CommandArg::Int(1)})),
                               B64(Frame(57, {CommandArg::Int(0)}))};
  auto beat = [&beats] {
    for (int side : {1, 0}) {
      const std::string message = beats[side == 1 ? 0 : 1];
      QMetaObject::invokeMethod(
          qApp, [message, side] { Manager()->ParseReceivedData(side == 1 ? 1 : 0, message); },
          Qt::QueuedConnection);
    }
  };
  for (int second = 0; second < 5; ++second) {
    beat();
    Step(1000);
  }
  uiBusy_ = true;
  for (int second = 0; second < 20; ++second) {
    beat();
    Step(1000);
  }
  EXPECT_TRUE(log.Take().empty()) << "no loss while the UI thread could not look";
  uiBusy_ = false;
  for (int second = 0; second < 10; ++second) {
    beat();
    Step(1000);
  }
  EXPECT_TRUE(log.Take().empty());
  EXPECT_FALSE(Manager()->IsLost(kDisconnectPeer));
  EXPECT_FALSE(Manager()->IsLost(kDisconnectSelf));
  // A real silence after the busy spell is still a loss, on the eighth counted tick.
  StepSeconds(7);
  EXPECT_TRUE(log.Take().empty());
  StepSeconds(1);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"disconnect 1", "disconnect 0"}));
}

// The IM session never returns the teacher's own messages: once a batch has left, it is
// taken back as its echo, so that the board log and the teacher's records get it. A
// channel that echoes by itself gets no second copy.
TEST_F(CommandManagerTest, AChannelWithoutEchoHandsTheSentBatchBackAsItsEcho) {
  for (int kind : {0, 1}) {
    SCOPED_TRACE("data channel kind " + std::to_string(kind));
    ResetManager();
    board_ = FakeBoardLog();
    Channel("lesson", kind);
    Manager()->transportForm = kind;
    Manager()->SetRecordStartMs(nowMs_ - 250);
    Manager()->StartSend();
    Manager()->SendCommand(46, kMove);
    EXPECT_EQ(board_.queue, std::vector<int>{46});
    Step(180);
    const std::string message = EncodeMessage(Frame(46, kMove), kind, 1234567890123LL);
    EXPECT_EQ(Sends(), std::vector<std::string>{"lesson " + message});
    std::string recorded;
    if (kind == 0) {
      EXPECT_EQ(board_.reconciled, (std::vector<std::pair<size_t, bool>>{{1, true}}));
      AppendWhiteboardRecord(&recorded, 250, B64(Frame(46, kMove)));
    } else {
      EXPECT_TRUE(board_.reconciled.empty()) << "the channel's own echo is awaited";
    }
    EXPECT_EQ(Manager()->GetRecordData(0), recorded);
    Manager()->StopTimers();
  }
}

TEST_F(CommandManagerTest, BoardSyncRequestIsAnsweredAndStillDispatched) {
  Channel();
  board_.chain = "b858ef9124a1b106dd4379fe67c699c1";
  Manager()->StartSend();
  Manager()->ParseReceivedData(1, B64(Frame(60) + Frame(46, kMove)));
  EXPECT_EQ(board_.added, (std::vector<int>{60, 46}));
  Step(180);
  EXPECT_EQ(Sends(),
            std::vector<std::string>{"lesson " + B64(Frame(61, {CommandArg::Text(board_.chain)}))});
  Manager()->lessonKind = 1;
  Manager()->ParseReceivedData(1, B64(Frame(57, {CommandArg::Int(1)}) + Frame(18)));
  EXPECT_EQ(board_.added.back(), 18) << "a classroom's messages skip the heartbeat path";
}

// ---- recovery ----

TEST_F(CommandManagerTest, RecoveryRequestUploadsBothFilesAndTheSecondAnswerCompletes) {
  Channel();
  SignalLog log(Manager());
  for (const wchar_t* name : {L"5_6_tea.txt", L"5_6_stu.txt"})
    DeleteFilePath(GetLessonTempFolder() + name);  // left by an earlier repetition
  Manager()->SetWBDataFiles(L"5_6_tea.txt", L"5_6_stu.txt");
  Manager()->SetRecordStartMs(nowMs_);
  Manager()->ParseReceivedData(1, "AAAABhIA");
  EXPECT_EQ(log.Take(), std::vector<std::string>{"tea 5"});
  Manager()->StartSend();
  Manager()->StartReconnectCountdown();
  Manager()->ParseReceivedData(1, B64(Frame(55, {CommandArg::Text("tag1")})));
  EXPECT_EQ(log.Take(), std::vector<std::string>{"recovery asked"});
  ASSERT_EQ(uploads_.size(), 2u);
  EXPECT_NE(uploads_[0].key.find(L"_tea.gz"), std::wstring::npos);
  EXPECT_NE(uploads_[1].key.find(L"_stu.gz"), std::wstring::npos);
  std::vector<WhiteboardRecord> records;
  SplitManualRecords(ReadGzipFile(uploads_[1].path), false, &records);
  ASSERT_EQ(records.size(), 1u) << "the student's file holds the record made before";
  EXPECT_EQ(records[0].payload, "AAAABhIA");

  uploads_[1].done(true, "https://cdn/stu.gz");
  EXPECT_FALSE(PathExists(uploads_[1].path)) << "an uploaded file is deleted";
  EXPECT_EQ(Manager()->GetRecoveryResponseCount(), 1);
  EXPECT_TRUE(log.Take().empty());
  uploads_[0].done(true, "https://cdn/tea.gz");
  EXPECT_EQ(log.Take(), std::vector<std::string>{"recovered"});
  Step(180);
  EXPECT_EQ(
      Sends(),
      std::vector<std::string>{
          "lesson " +
          B64(Frame(56, {CommandArg::Text("https://cdn/stu.gz"), CommandArg::Text("tag1")}) +
              Frame(56, {CommandArg::Text("https://cdn/tea.gz"), CommandArg::Text("tag1")}))});
  StepSeconds(1);
  EXPECT_TRUE(log.Take().empty()) << "the countdown stopped";
  StepSeconds(4);
  EXPECT_EQ(Sends(), std::vector<std::string>{"lesson AAAABjwA"}) << "board sync restarted";
}

TEST_F(CommandManagerTest, NoStudentFileMeansNoUpload) {
  Manager()->SetWBDataFiles(L"5_6_tea_7_1_banke.txt", L"");
  Manager()->ParseReceivedData(1, B64(Frame(55, {CommandArg::Text("t")})));
  EXPECT_TRUE(uploads_.empty());
}

// ---- manuals ----

TEST_F(CommandManagerTest, MessagesHeldForAManualAreReleasedWhenTheDownloadFails) {
  Manager()->FetchLessonManual("https://cdn/m.gz", "m");
  ASSERT_EQ(fetches_.size(), 1u);
  EXPECT_TRUE(Manager()->IsHoldingIncoming());
  Manager()->lessonKind = 1;
  Manager()->ParseReceivedData(1, B64(Frame(46, kMove)));
  Manager()->ParseReceivedData(0, B64(Frame(18) + Frame(40, {CommandArg::Int(2)})));
  EXPECT_TRUE(board_.added.empty());
  EXPECT_EQ(Manager()->HeldMessageCount(), 2u);
  fetches_[0].done("");
  ASSERT_TRUE(testenv::SpinUntil([] { return !Manager()->IsHoldingIncoming(); }));
  EXPECT_EQ(Manager()->HeldMessageCount(), 0u);
  EXPECT_EQ(board_.added, (std::vector<int>{46, 40})) << "the echo stays an echo";
}

// Another member's commands pass the gate before anything acts on them: what it refuses
// reaches neither the board log nor a signal, the rest of the message does; a message
// held for a manual keeps its sender until it is let go; the own echo is not judged.
TEST_F(CommandManagerTest, TheGateJudgesEveryCommandOfAnotherMemberBySender) {
  int hands = 0;
  const QMetaObject::Connection counting = QObject::connect(
      Manager(), &CommandManager::SignalStuHandsUpSpeak, [&hands](std::string, int) { ++hands; });
  Manager()->lessonKind = 1;
  std::vector<std::string> judged;
  Manager()->SetPeerCommandGate([&judged](const std::string& sender, const LessonCommand& c) {
    judged.push_back(sender + ":" + std::to_string(c.code));
    return sender == "7" || c.code == 62;
  });
  Manager()->ParseReceivedData(1, B64(Frame(46, kMove) + Frame(62, {CommandArg::Text("s8"),
                                                                     CommandArg::Int(1)})),
                               "8");
  EXPECT_EQ(board_.added, (std::vector<int>{62}));
  EXPECT_EQ(Manager()->RefusedPeerCommands(), 1u);
  Manager()->ParseReceivedData(1, B64(Frame(46, kMove)), "7");
  EXPECT_EQ(board_.added, (std::vector<int>{62, 46}));

  Manager()->FetchLessonManual("https://cdn/gate.gz", "m");
  Manager()->ParseReceivedData(1, B64(Frame(40, {CommandArg::Int(1)})), "8");
  Manager()->ParseReceivedData(1, B64(Frame(40, {CommandArg::Int(2)})), "7");
  Manager()->ParseReceivedData(0, B64(Frame(40, {CommandArg::Int(0)})), "teacher");
  ASSERT_EQ(Manager()->HeldMessageCount(), 3u);
  fetches_[0].done("");
  ASSERT_TRUE(testenv::SpinUntil([] { return !Manager()->IsHoldingIncoming(); }));
  EXPECT_EQ(board_.added, (std::vector<int>{62, 46, 40, 40}));
  EXPECT_EQ(judged, (std::vector<std::string>{"8:46", "8:62", "7:46", "8:40", "7:40"}));
  EXPECT_EQ(Manager()->RefusedPeerCommands(), 2u);
  EXPECT_EQ(hands, 1);
  QObject::disconnect(counting);

  // Without a gate nothing is judged.
  Manager()->SetPeerCommandGate(nullptr);
  Manager()->ParseReceivedData(1, B64(Frame(40, {CommandArg::Int(1)})), "8");
  EXPECT_EQ(board_.added.size(), 5u);
}

// What the live path took of each place heard is noted for a rebuild, whatever stopped it:
// the gate's refusal of the whole or a part (the part it took, never the whole message), a
// frame refused, a stopped receipt, a full hold while a manual loads; the own is marked as
// the teacher's, and nothing is forgotten however many places there are.
TEST_F(CommandManagerTest, WhatTheLivePathTookOfEachPlaceIsNoted) {
  Manager()->lessonKind = 1;
  Manager()->SetPeerCommandGate([](const std::string&, const LessonCommand& c) { return c.code != 59; });
  const std::string clear = B64(Frame(59, {CommandArg::Int(2)}));
  const std::string hand = B64(Frame(62, {CommandArg::Text("s8"), CommandArg::Int(1)}));
  const std::string handAndClear =
      B64(Frame(62, {CommandArg::Text("s8"), CommandArg::Int(1)}) + Frame(59, {CommandArg::Int(2)}));
  const struct {
    const char* name;
    int fromPeer;
    std::string payload;
    bool own;
    const char* taken;  // null: taken whole
  } cases[] = {
      {"a member's message the gate takes", 1, hand, false, nullptr},
      {"a member's message the gate refuses", 1, clear, false, ""},
      {"a member's message the gate refuses in part", 1, handAndClear, false, hand.c_str()},
      {"the own message", 0, clear, true, nullptr},
      {"an empty message", 1, "", false, nullptr},
      {"a member's message whose frames are refused", 1, "!!", false, ""},
  };
  int64_t position = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Manager()->ParseReceivedData(c.fromPeer, c.payload, "8", position);
    uint64_t digest = 0;
    bool own = false;
    ASSERT_TRUE(Manager()->Heard().Heard(position, &digest, &own));
    EXPECT_EQ(digest, HeardPlaces::Digest(c.payload));
    EXPECT_EQ(own, c.own);
    const std::string* taken = Manager()->Heard().Taken(position);
    if (c.taken) {
      ASSERT_NE(taken, nullptr);
      EXPECT_EQ(*taken, c.taken);
    } else {
      EXPECT_EQ(taken, nullptr);
    }
    ++position;
  }

  // A member's message past his share of the hold of a loading manual is left out, and so
  // noted; another member still has his share, until the hold is full.
  Manager()->FetchLessonManual("https://cdn/held.gz", "m");
  const size_t share = CommandManager::kMaxHeldMessages / HeldShares::kShares;
  for (size_t i = 0; i < share; ++i) Manager()->ParseReceivedData(1, hand, "8", position++);
  const int64_t left = position;
  Manager()->ParseReceivedData(1, hand, "8", position++);
  ASSERT_EQ(Manager()->HeldMessageCount(), share);
  ASSERT_NE(Manager()->Heard().Taken(left), nullptr);
  EXPECT_EQ(*Manager()->Heard().Taken(left), "");
  EXPECT_EQ(Manager()->Heard().Taken(left - 1), nullptr) << "a held message waits to be judged";
  for (const char* member : {"9", "10", "11"}) {
    for (size_t i = 0; i < share; ++i) Manager()->ParseReceivedData(1, hand, member, position++);
  }
  ASSERT_EQ(Manager()->HeldMessageCount(), CommandManager::kMaxHeldMessages);
  const int64_t full = position;
  Manager()->ParseReceivedData(1, hand, "12", position++);
  EXPECT_EQ(Manager()->HeldMessageCount(), CommandManager::kMaxHeldMessages) << "the hold is full";
  ASSERT_NE(Manager()->Heard().Taken(full), nullptr);

  // A stopped receipt takes nothing of a member's message.
  Manager()->MockHeartStop();
  Manager()->ParseReceivedData(1, hand, "8", position);
  ASSERT_NE(Manager()->Heard().Taken(position), nullptr);
  EXPECT_EQ(*Manager()->Heard().Taken(position), "");
  Manager()->StopReconnectCountdown();

  // Refusals are kept however many there are: the first is still there past thousands.
  Manager()->Reset();
  Manager()->lessonKind = 1;
  for (int64_t i = 0; i < 5000; ++i) Manager()->ParseReceivedData(1, clear, "8", i);
  ASSERT_NE(Manager()->Heard().Taken(0), nullptr);
  EXPECT_EQ(Manager()->Heard().TakenCount(), 5000u);
}

// What partly refused messages keep is bounded in bytes; past the bound a member's message
// the gate refused in part is noted as taken in nothing, never forgotten (which would let a
// rebuild take it whole).
TEST_F(CommandManagerTest, APartRefusalPastTheBoundIsTakenInNothing) {
  Manager()->lessonKind = 1;
  Manager()->SetPeerCommandGate([](const std::string&, const LessonCommand& c) { return c.code != 59; });
  // Each message keeps about 0.9 MiB of accepted commands beside a refused clear.
  const std::string kept = Frame(68, {CommandArg::Text(std::string(700 * 1024, 'k'))});
  const std::string message = B64(kept + Frame(59, {CommandArg::Int(2)}));
  const size_t messages = HeardPlaces::kMaxTakenBytes / (700 * 1024) + 3;
  for (size_t i = 0; i < messages; ++i)
    Manager()->ParseReceivedData(1, message, "8", static_cast<int64_t>(i));
  size_t keptWhole = 0;
  for (size_t i = 0; i < messages; ++i) {
    const std::string* taken = Manager()->Heard().Taken(static_cast<int64_t>(i));
    ASSERT_NE(taken, nullptr) << "place " << i << " would be taken whole";
    if (*taken == B64(kept)) ++keptWhole;
    else EXPECT_EQ(*taken, "") << "place " << i;
  }
  EXPECT_GT(keptWhole, 0u);
  EXPECT_LT(keptWhole, messages) << "the bound was reached";
}

// What a hold left out keeps of its sender until something takes the place: noted in heard
// order (a flood's notes among the places taken since), each note goes when its place is
// noted heard again, a late note of an earlier place finds its place, and the list made anew
// as the notes go keeps every one not taken, its sender whole.
TEST(HeardPlacesTest, ALeftOutSenderStaysUntilItsPlaceIsTakenAndNoOtherGoesWithIt) {
  HeardPlaces heard;
  const int64_t kFlood = 3000;
  for (int64_t p = 0; p < kFlood; ++p) {
    heard.NoteHeard(p, "m" + std::to_string(p), false);
    heard.NoteTaken(p, std::string());
    if (p % 3 != 0) heard.NoteLeftOutSender(p, 1000 + p);
  }
  heard.NoteLeftOutSender(0, 77);  // late, of an earlier place
  EXPECT_TRUE(heard.LeftOutFrom(kFlood - 1));
  // Taken one by one, all but every fifth: the list is made anew on the way.
  for (int64_t p = 0; p < kFlood; ++p)
    if (p % 5 != 0) heard.NoteHeard(p, "m" + std::to_string(p), false);
  size_t left = 0;
  for (int64_t p = 0; p < kFlood; ++p) {
    int64_t sender = 0;
    const bool noted = heard.LeftOutSender(p, &sender);
    const bool owed = p % 5 == 0 && (p % 3 != 0 || p == 0);
    ASSERT_EQ(noted, owed) << "place " << p;
    if (!noted) continue;
    ++left;
    EXPECT_EQ(sender, p == 0 ? 77 : 1000 + p) << "place " << p;
  }
  EXPECT_EQ(heard.LeftOutCount(), left);
  EXPECT_EQ(heard.LeftOutFrom(kFlood - 4), false) << "the last owed note is at " << kFlood - 5;
  EXPECT_TRUE(heard.LeftOutFrom(kFlood - 5));
  heard.Clear();
  EXPECT_EQ(heard.LeftOutCount(), 0u);
  EXPECT_FALSE(heard.LeftOutFrom(0));
}

// A rebuild that comes while a manual loads takes the boards over: each held message of
// a member is judged once, with its sender, and what the gate refuses is noted at its
// place for the rebuild; nothing held is let go again afterwards, neither when the load's
// time passes nor when its answer comes at last.
TEST_F(CommandManagerTest, ARebuildEndsALiveLoadAndJudgesEachHeldMessageOnce) {
  Manager()->lessonKind = 1;
  int judged = 0;
  Manager()->SetPeerCommandGate([&judged](const std::string& sender, const LessonCommand&) {
    ++judged;
    return sender == "7";
  });
  const std::string move = B64(Frame(46, kMove));
  const std::string clear = B64(Frame(59, {CommandArg::Int(2)}));
  Manager()->FetchLessonManual("https://silent.example/live.gz", "m");
  ASSERT_EQ(fetches_.size(), 1u);
  Manager()->ParseReceivedData(1, clear, "8", 10);
  Manager()->ParseReceivedData(1, move, "7", 11);
  Manager()->ParseReceivedData(0, move, "", 12);
  ASSERT_EQ(Manager()->HeldMessageCount(), 3u);
  EXPECT_EQ(judged, 0);

  EXPECT_TRUE(Manager()->EndLiveManualLoad());
  EXPECT_FALSE(Manager()->IsHoldingIncoming());
  EXPECT_EQ(Manager()->HeldMessageCount(), 0u);
  EXPECT_EQ(judged, 2) << "the members' messages, once each; the own is the record's";
  ASSERT_NE(Manager()->Heard().Taken(10), nullptr);
  EXPECT_EQ(*Manager()->Heard().Taken(10), "") << "the refused clear stays out of the rebuild";
  EXPECT_EQ(Manager()->Heard().Taken(11), nullptr) << "the accepted stone is the record's";
  EXPECT_TRUE(board_.added.empty()) << "the rebuild replays them at their places";
  EXPECT_FALSE(Manager()->EndLiveManualLoad()) << "no load runs any more";

  // The load's time passes and its answer comes: nothing is let go or loaded.
  SignalLog log(Manager());
  StepSeconds(CommandManager::kRebuildManualSeconds + 1);
  RunUiThread();
  fetches_[0].done("");
  RunUiThread();
  EXPECT_TRUE(board_.added.empty());
  EXPECT_EQ(judged, 2);
  EXPECT_TRUE(log.Take().empty());
}

// The window is told once of his own new board or game command echoed, when it is in the
// log together with what came with it in its message: a start behind a manual's load only
// once the manual came and the rest of the message was taken; no member's message and no
// other command of his tells it.
TEST_F(CommandManagerTest, HisGameCommandsEchoedAreToldOnceTheyAreInTheLog) {
  struct Case {
    const char* name;
    int fromPeer;
    std::vector<int> codes;
    std::vector<int> addedWhenTold;  // empty: never told
  };
  const CommandArgList kInfo = {CommandArg::Int(2), CommandArg::Text("n"), CommandArg::Int(1),
                                CommandArg::Text("{}")};
  const Case cases[] = {
      {"a duel's start", 0, {67, 65}, {67, 65}},
      {"a pause", 0, {65}, {65}},
      {"a start behind a manual's load", 0, {71, 67, 65}, {71, 67, 65}},
      {"a stone and a clear", 0, {46, 59}, {}},
      {"a member's game command", 1, {65}, {}},
  };
  Manager()->lessonKind = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board_.added.clear();
    fetches_.clear();
    board_.onAdded = [](int code, bool replay) {
      if (code == 71 && !replay) Manager()->FetchLessonManual("https://cdn/game.gz", "m");
    };
    std::vector<std::vector<int>> told;
    const QMetaObject::Connection telling = QObject::connect(
        Manager(), &CommandManager::SignalOwnGameEchoed, [&] { told.push_back(board_.added); });
    std::string frames;
    for (int code : c.codes)
      frames += code == 67 ? Frame(67, kInfo)
                           : code == 71 ? Frame(71, {CommandArg::Text("https://cdn/game.gz")})
                                        : code == 46 ? Frame(46, kMove) : Frame(code, {CommandArg::Int(0)});
    Manager()->ParseReceivedData(c.fromPeer, B64(frames), c.fromPeer ? "8" : "");
    if (!fetches_.empty()) {
      EXPECT_TRUE(told.empty()) << "told before the manual came";
      fetches_[0].done("");
      ASSERT_TRUE(testenv::SpinUntil([] { return !Manager()->IsHoldingIncoming(); }));
    }
    RunUiThread();
    QObject::disconnect(telling);
    board_.onAdded = nullptr;
    if (c.addedWhenTold.empty()) {
      EXPECT_TRUE(told.empty());
    } else {
      EXPECT_EQ(told, std::vector<std::vector<int>>{c.addedWhenTold});
    }
  }
}

TEST_F(CommandManagerTest, ALoadedManualReleasesTheHeldMessages) {
  SignalLog log(Manager());
  std::string record;
  CommandManager::PackRecord(Frame(67, {CommandArg::Int(1), CommandArg::Text("n"),
                                        CommandArg::Int(0), CommandArg::Text("{}")}) +
                                 Frame(46, kMove) + Frame(57, {CommandArg::Int(0)}),
                             &record);
  const std::wstring path = GetLessonTempFolder() + L"m.gz";
  ASSERT_TRUE(WriteGzipFile(path, record));
  Manager()->FetchLessonManual("https://cdn/m.gz", "m");
  Manager()->ParseReceivedData(1, B64(Frame(18)));
  fetches_[0].done(PathToNative(path));
  ASSERT_TRUE(testenv::SpinUntil([] { return !Manager()->IsHoldingIncoming(); }));
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"manual 1", "tea 5"}));
  EXPECT_EQ(board_.manuals["https://cdn/m.gz"], 2u);

  Manager()->FetchLessonManual("https://cdn/m.gz", "m");
  EXPECT_EQ(fetches_.size(), 1u) << "a stored manual loads without a download";
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"manual -1"}));
}

// A rebuild fetches every manual the teacher loaded that is not kept yet, each URL once
// however often it was loaded (a host that never answers is asked once, not once a load),
// the latest loads first, all side by side under one bound on the clock for the whole
// batch: a silent host costs its own manual and that one bound, never one bound after
// another. The batch ends once; only the downloads that failed are counted.
TEST_F(CommandManagerTest, ARebuildFetchesEachManualOnceSideBySideWithinOneBound) {
  SignalLog log(Manager());
  // Loads over four boards, duplicates among them; "kept" is cached already; two hosts
  // never answer, one of them loaded three times.
  auto load = [](const std::string& url) {
    return LessonCommand{71, {CommandArg::Text(url), CommandArg::Int(0), CommandArg::Text("{}")}};
  };
  const std::string cdn = "https://cdn.example/";
  const std::string silent = "https://silent.example/m.gz";
  const std::string quiet = "https://quiet.example/q.gz";
  board_.manuals[cdn + "kept"] = 3;
  LessonCommandList commands;
  for (int board = 0; board < 4; ++board) {
    commands.push_back({40, {CommandArg::Int(board % 3)}});
    for (const char* name : {"a", "b", "kept"})
      commands.push_back(load(cdn + (board == 3 && std::string(name) == "b" ? "d" : name)));
    commands.push_back(load(board == 1 ? quiet : silent));
  }
  commands.push_back({71, {}});
  commands.push_back(load(""));
  commands.push_back({71, {CommandArg::Int(7)}});
  commands.push_back(load(cdn + "e"));
  Manager()->CollectManualCommands(commands);
  ASSERT_TRUE(Manager()->HasPendingManuals());
  Manager()->DownloadBatchManuals();
  Manager()->DownloadBatchManuals();  // a second call starts no second download

  // All asked at once, each once, the latest load first.
  ASSERT_TRUE(testenv::SpinUntil([&] {
    RunUiThread();
    return fetches_.size() == 6;
  }));
  std::vector<std::string> asked;
  for (const auto& fetch : fetches_) asked.push_back(fetch.url);
  EXPECT_EQ(asked, (std::vector<std::string>{cdn + "e", silent, cdn + "d", cdn + "a", cdn + "b",
                                             quiet}));
  const std::wstring file = GetLessonTempFolder() + L"manual.gz";
  std::string record;
  CommandManager::PackRecord(Frame(52, {CommandArg::Int(2), CommandArg::Text("m")}) +
                                 Frame(46, kMove),
                             &record);
  ASSERT_TRUE(WriteGzipFile(file, record));
  // The answers come in any order: files, and no file for d; the silent hosts say nothing.
  fetches_[4].done(PathToNative(file));
  fetches_[2].done("");
  fetches_[0].done(PathToNative(file));
  fetches_[3].done(PathToNative(file));
  StepSeconds(CommandManager::kRebuildManualSeconds - 1);
  RunUiThread();
  EXPECT_TRUE(log.Take().empty()) << "the silent hosts still have the batch's time";
  StepSeconds(1);
  ASSERT_TRUE(testenv::SpinUntil([&] {
    RunUiThread();
    return !log.Take().empty();
  }));
  EXPECT_EQ(fetches_.size(), 6u) << "nothing more is asked";
  EXPECT_EQ(Manager()->MissedBatchManuals(), 3u) << "the failed download and the silent hosts";
  EXPECT_FALSE(Manager()->HasPendingManuals());
  EXPECT_EQ(board_.manuals.count(cdn + "e"), 1u);
  EXPECT_EQ(board_.manuals.count(cdn + "b"), 1u);
  EXPECT_EQ(board_.manuals.count(cdn + "d"), 0u);

  // The silent host answers at last: nothing more is fetched, stored or ended.
  fetches_[1].done(PathToNative(file));
  StepSeconds(CommandManager::kRebuildManualSeconds + 1);
  RunUiThread();
  EXPECT_EQ(fetches_.size(), 6u);
  EXPECT_EQ(board_.manuals.count(silent), 0u);
  EXPECT_TRUE(log.Take().empty());
}

// A batch whose every download answers ends with the last answer, not at its bound.
TEST_F(CommandManagerTest, ABatchEndsWithItsLastAnswer) {
  SignalLog log(Manager());
  Manager()->CollectManualCommands(
      {{71, {CommandArg::Text("https://cdn.example/x.gz")}},
       {71, {CommandArg::Text("https://cdn.example/y.gz")}}});
  Manager()->DownloadBatchManuals();
  ASSERT_EQ(fetches_.size(), 2u);
  using Urls = std::vector<std::string>;
  EXPECT_EQ(Manager()->ManualDownloadsUnderWay(), (Urls{"https://cdn.example/y.gz", "https://cdn.example/x.gz"}));
  fetches_[1].done("");
  RunUiThread();
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(Manager()->ManualDownloadsUnderWay(), (Urls{"https://cdn.example/y.gz"})) << "x answered";
  fetches_[0].done("");
  ASSERT_TRUE(testenv::SpinUntil([&] {
    RunUiThread();
    return !log.Take().empty();
  }));
  EXPECT_EQ(Manager()->MissedBatchManuals(), 2u);
  EXPECT_TRUE(Manager()->ManualDownloadsUnderWay().empty());
  // Its bound, passing later, ends nothing more.
  StepSeconds(CommandManager::kRebuildManualSeconds + 1);
  RunUiThread();
  EXPECT_TRUE(log.Take().empty());
}

// A live load and a rebuild's batch each keep their own bound: neither download's start
// takes the other's time away, and each ends when its own time is spent.
TEST_F(CommandManagerTest, ALiveLoadAndABatchEachKeepTheirOwnBound) {
  SignalLog log(Manager());
  Manager()->lessonKind = 1;
  using Urls = std::vector<std::string>;
  Manager()->FetchLessonManual("https://silent.example/first.gz", "m");
  Manager()->FetchLessonManual("https://silent.example/live.gz", "m");
  EXPECT_EQ(Manager()->ManualDownloadsUnderWay(), (Urls{"https://silent.example/live.gz"}))
      << "the latest load supersedes the first";
  StepSeconds(5);
  Manager()->CollectManualCommands({{71, {CommandArg::Text("https://silent.example/batch.gz")}}});
  Manager()->DownloadBatchManuals();
  ASSERT_EQ(fetches_.size(), 3u);
  EXPECT_EQ(Manager()->ManualDownloadsUnderWay(),
            (Urls{"https://silent.example/live.gz", "https://silent.example/batch.gz"}));
  Manager()->ParseReceivedData(1, B64(Frame(46, kMove)));
  StepSeconds(CommandManager::kRebuildManualSeconds - 5);
  ASSERT_TRUE(testenv::SpinUntil([] {
    RunUiThread();
    return !Manager()->IsHoldingIncoming();
  })) << "the live load's own time is spent";
  EXPECT_EQ(board_.added, (std::vector<int>{46}));
  RunUiThread();
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"manual -1"}))
      << "the live load is told failed; the batch still has its time";
  EXPECT_EQ(Manager()->ManualDownloadsUnderWay(), (Urls{"https://silent.example/batch.gz"}));
  StepSeconds(5);
  ASSERT_TRUE(testenv::SpinUntil([&] {
    RunUiThread();
    return !log.Take().empty();
  })) << "the batch's own time is spent";
  EXPECT_EQ(Manager()->MissedBatchManuals(), 1u);
  EXPECT_TRUE(Manager()->ManualDownloadsUnderWay().empty());
}

// A live load whose host refuses the file is told failed at once, with no clock moved:
// the messages it held go on, and a load of the same manual asks the host again.
TEST_F(CommandManagerTest, ALiveLoadWhoseHostRefusesIsToldFailedAtOnce) {
  SignalLog log(Manager());
  Manager()->lessonKind = 1;
  const std::string url = "https://refusing.example/m.gz";
  Manager()->FetchLessonManual(url, "m");
  ASSERT_EQ(fetches_.size(), 1u);
  Manager()->ParseReceivedData(1, B64(Frame(46, kMove)));
  EXPECT_TRUE(board_.added.empty());
  fetches_[0].done("");
  RunUiThread();
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"manual -1"}));
  EXPECT_FALSE(Manager()->IsHoldingIncoming());
  EXPECT_EQ(board_.added, (std::vector<int>{46}));
  Manager()->FetchLessonManual(url, "m");
  EXPECT_EQ(fetches_.size(), 2u);
  EXPECT_TRUE(Manager()->IsHoldingIncoming());
}

// A live load from a host that never answers holds the lesson's messages for its own
// time on the clock and no longer: then they go on in the order they came, and the host's
// late answer makes no board and holds nothing.
TEST_F(CommandManagerTest, ALiveLoadFromASilentHostHoldsTheMessagesForItsTimeOnly) {
  SignalLog log(Manager());
  Manager()->lessonKind = 1;
  Manager()->FetchLessonManual("https://silent.example/m.gz", "m");
  ASSERT_EQ(fetches_.size(), 1u);
  Manager()->ParseReceivedData(1, B64(Frame(46, kMove)));
  Manager()->ParseReceivedData(0, B64(Frame(40, {CommandArg::Int(2)})));
  StepSeconds(CommandManager::kRebuildManualSeconds - 1);
  RunUiThread();
  EXPECT_TRUE(Manager()->IsHoldingIncoming()) << "the host still has its time";
  EXPECT_TRUE(board_.added.empty());
  StepSeconds(1);
  ASSERT_TRUE(testenv::SpinUntil([] {
    RunUiThread();
    return !Manager()->IsHoldingIncoming();
  }));
  EXPECT_EQ(board_.added, (std::vector<int>{46, 40}));
  EXPECT_EQ(Manager()->HeldMessageCount(), 0u);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"manual -1"})) << "the wait is told it failed";

  // The answer comes at last, a whole manual: nobody takes it.
  std::string record;
  CommandManager::PackRecord(Frame(52, {CommandArg::Int(2), CommandArg::Text("m")}), &record);
  const std::wstring file = GetLessonTempFolder() + L"late.gz";
  ASSERT_TRUE(WriteGzipFile(file, record));
  fetches_[0].done(PathToNative(file));
  RunUiThread();
  EXPECT_EQ(board_.manuals.count("https://silent.example/m.gz"), 0u);
  EXPECT_FALSE(Manager()->IsHoldingIncoming());
  Manager()->ParseReceivedData(1, B64(Frame(46, kMove)));
  EXPECT_EQ(board_.added, (std::vector<int>{46, 40, 46}));
  EXPECT_TRUE(log.Take().empty()) << "no more is reported, neither made nor failed";
}

// An answer is taken only by the download that asked for it: the late answer of a
// download an earlier rebuild gave up never stands for the next rebuild's download of the
// same manual, whether it brings the file or a failure.
TEST_F(CommandManagerTest, ARebuildTakesOnlyTheAnswerOfItsOwnDownload) {
  const std::string url = "https://cdn.example/m.gz";
  const LessonCommandList commands = {
      {71, {CommandArg::Text(url), CommandArg::Int(0), CommandArg::Text("{}")}}};
  std::string record;
  CommandManager::PackRecord(Frame(52, {CommandArg::Int(2), CommandArg::Text("m")}) +
                                 Frame(46, kMove),
                             &record);
  const std::wstring file = GetLessonTempFolder() + L"own.gz";
  ASSERT_TRUE(WriteGzipFile(file, record));
  for (const bool lateFails : {true, false}) {
    SCOPED_TRACE(lateFails ? "a late failure" : "a late file");
    Manager()->Reset();
    board_.manuals.clear();
    fetches_.clear();
    SignalLog log(Manager());
    // The first rebuild gives the manual up.
    Manager()->CollectManualCommands(commands);
    Manager()->DownloadBatchManuals();
    ASSERT_EQ(fetches_.size(), 1u);
    StepSeconds(CommandManager::kRebuildManualSeconds);
    ASSERT_TRUE(testenv::SpinUntil([&] {
      RunUiThread();
      return !log.Take().empty();
    }));
    EXPECT_EQ(Manager()->MissedBatchManuals(), 1u);
    // The next one asks for it again; the first download's answer comes now.
    Manager()->CollectManualCommands(commands);
    Manager()->DownloadBatchManuals();
    ASSERT_EQ(fetches_.size(), 2u);
    fetches_[0].done(lateFails ? std::string() : PathToNative(file));
    RunUiThread();
    EXPECT_TRUE(log.Take().empty()) << "the batch still waits for its own download";
    EXPECT_EQ(board_.manuals.count(url), 0u);
    // Its own answer ends it, the manual kept and nothing failed.
    fetches_[1].done(PathToNative(file));
    ASSERT_TRUE(testenv::SpinUntil([&] {
      RunUiThread();
      return !log.Take().empty();
    }));
    EXPECT_EQ(Manager()->MissedBatchManuals(), 0u);
    EXPECT_EQ(board_.manuals.count(url), 1u);
  }
}

TEST_F(CommandManagerTest, SavedBoardIsOneRecordOfTheBoardsFrames) {
  board_.exported = {{40, {CommandArg::Int(2)}}, {46, kMove}};
  Manager()->UploadBoardCommands(true, 0, L"棋谱", 3);
  ASSERT_EQ(uploads_.size(), 1u);
  EXPECT_EQ(uploads_[0].key.rfind(L"kalmorvend_course_1234567890123_", 0), 0u);
  std::vector<WhiteboardRecord> records;
  ASSERT_TRUE(SplitManualRecords(ReadGzipFile(uploads_[0].path), false, &records));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].timeOffset, 0);
  EXPECT_EQ(records[0].payload, B64(Frame(40, {CommandArg::Int(2)}) + Frame(46, kMove)));
}

// A board saved from the history dialog reaches the library folder it was saved into, also
// one whose id is past 32 bits.
TEST_F(CommandManagerTest, SavedBoardKeepsItsWholeFolderId) {
  std::vector<int64_t> folders;
  CommandManagerServices services = UploadingServices();
  services.addLessonResource = [&folders](std::string, int64_t folder, std::string, std::string,
                                          std::function<void(int, std::wstring)>) {
    folders.push_back(folder);
  };
  Manager()->SetServices(services);
  board_.exported = {{40, {CommandArg::Int(2)}}};
  Manager()->UploadBoardCommands(true, 0, L"棋谱", 8589934593LL);
  ASSERT_EQ(uploads_.size(), 1u);
  uploads_[0].done(true, "https://cdn/m.gz");
  ASSERT_TRUE(testenv::SpinUntil([&folders] { return !folders.empty(); }));
  EXPECT_EQ(folders, std::vector<int64_t>{8589934593LL});
}

// Every upload of a list ends in exactly one report: a failed upload through the caller's
// failure callback, a finished one through the creation request; the packed file is gone
// either way, and a library folder id past 32 bits reaches the creation request intact.
TEST_F(CommandManagerTest, UploadedListsReportFailureOrCreateTheManual) {
  struct Case {
    bool uploaded;
    bool creator;
    std::vector<std::string> failures;
    std::vector<std::string> creations;
  } cases[] = {
      {false, true, {"-1 棋谱上传失败"}, {}},
      {true, true, {}, {"名局 8589934593 https://cdn/m.gz ext"}},
      {true, false, {"-1 棋谱上传失败"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> failures, creations;
    CommandManagerServices services = UploadingServices();
    if (c.creator)
      services.addLessonResource = [&creations](std::string title, int64_t folder,
                                                std::string url, std::string text,
                                                std::function<void(int, std::wstring)>) {
        creations.push_back(title + " " + std::to_string(folder) + " " + url + " " + text);
      };
    Manager()->SetServices(services);
    uploads_.clear();
    Manager()->UploadCommandList(8589934593LL, "ext", {{18, {}}}, L"名局",
                                 [&failures](int code, std::wstring message) {
                                   failures.push_back(std::to_string(code) + " " +
                                                      UTF16ToUTF8(message));
                                 });
    ASSERT_EQ(uploads_.size(), 1u);
    EXPECT_TRUE(PathExists(uploads_[0].path));
    uploads_[0].done(c.uploaded, c.uploaded ? "https://cdn/m.gz" : "");
    ASSERT_TRUE(testenv::SpinUntil(
        [&failures, &creations] { return !failures.empty() || !creations.empty(); }));
    EXPECT_EQ(failures, c.failures);
    EXPECT_EQ(creations, c.creations);
    EXPECT_FALSE(PathExists(uploads_[0].path)) << "the packed copy is not kept";
  }
}

// A lesson window hears of its own saves, each once: the creation's answer, or the
// failure of an upload that never reached it. A game an import of the library uploads
// through the same path is the library's to report: the window that happens to be open
// says nothing of it (it once toasted "保存棋谱成功" over the import's outcome).
TEST_F(CommandManagerTest, OnlyALessonsOwnSavesAreReportedToItsWindow) {
  struct Case {
    const char* what;
    bool save;      // a lesson window's save, else an import's game
    bool uploaded;
    bool creator;
    int answer;     // the creation's code
    std::vector<std::string> reports;
  } cases[] = {
      {"a save created", true, true, true, 0, {"0 answered"}},
      {"a save refused", true, true, true, 5, {"5 answered"}},
      {"a save not uploaded", true, false, true, 0, {"-1 棋谱上传失败"}},
      {"a save with nothing to create it", true, true, false, 0, {"-1 棋谱上传失败"}},
      {"an import's game created", false, true, true, 0, {}},
      {"an import's game refused", false, true, true, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> reports;
    const QMetaObject::Connection heard = QObject::connect(
        Manager(), &CommandManager::SignalBoardChessUploadToManual,
        [&reports](int code, std::wstring message) {
          reports.push_back(std::to_string(code) + " " + UTF16ToUTF8(message));
        });
    bool asked = false;
    CommandManagerServices services = UploadingServices();
    if (c.creator)
      services.addLessonResource = [&asked, &c](std::string, int64_t, std::string, std::string,
                                                std::function<void(int, std::wstring)> reply) {
        asked = true;
        reply(c.answer, L"answered");
      };
    Manager()->SetServices(services);
    uploads_.clear();
    board_.exported = {{40, {CommandArg::Int(2)}}};
    if (c.save)
      Manager()->UploadBoardCommands(true, 0, L"棋谱", 3);
    else
      Manager()->UploadCommandList(3, "ext", {{18, {}}}, L"名局", nullptr);
    ASSERT_EQ(uploads_.size(), 1u);
    uploads_[0].done(c.uploaded, c.uploaded ? "https://cdn/m.gz" : "");
    ASSERT_TRUE(testenv::SpinUntil([&] {
      RunUiThread();
      return asked || !reports.empty();
    }));
    RunUiThread();
    QObject::disconnect(heard);
    EXPECT_EQ(reports, c.reports);
  }
}

TEST_F(CommandManagerTest, ClassroomHeartbeatIsJsonAndOneTimerServesBothForms) {
  Channel();
  SignalLog log(Manager());
  Manager()->StartHeartbeatCheck();
  Manager()->StartHeartbeat();  // replaces the watch
  StepSeconds(9);
  // On a channel that echoes, each heartbeat is a mark of the teacher's own: the side its
  // receivers read, then 64 bits drawn for it alone; its echo is known once.
  const std::vector<std::string> sends = Sends();
  ASSERT_EQ(sends.size(), 9u);
  std::set<std::string> tokens;
  for (const std::string& send : sends) {
    ASSERT_EQ(send.rfind("lesson ", 0), 0u);
    Json::Value message;
    ASSERT_TRUE(json_util::ParseJson(send.substr(7), message));
    EXPECT_EQ(json_util::GetString(message, "userId"), "1234567890123");
    const std::string payload = json_util::GetString(message, "msg");
    std::string frames;
    ASSERT_TRUE(Base64Decode(payload, &frames));
    LessonCommandList commands;
    ASSERT_TRUE(ParseFrameBytes(frames, &commands));
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].code, 57);
    ASSERT_EQ(commands[0].args.size(), 2u);
    EXPECT_EQ(commands[0].args[0].intValue, 0);
    EXPECT_EQ(commands[0].args[1].text.size(), 16u);
    tokens.insert(commands[0].args[1].text);
    EXPECT_TRUE(Manager()->TakeSentMark(payload));
    EXPECT_FALSE(Manager()->TakeSentMark(payload)) << "known once";
  }
  EXPECT_EQ(tokens.size(), 9u) << "each drawn afresh";
  EXPECT_FALSE(Manager()->TakeSentMark(B64(Frame(57, {CommandArg::Int(0)}))));
  EXPECT_TRUE(log.Take().empty()) << "the classroom form watches nothing";
  Manager()->StopHeartbeatCheck();  // stops the classroom form too
  StepSeconds(2);
  EXPECT_TRUE(Sends().empty());
}

// A new connection forgets the marks sent before it: heard back now (a member's copy of
// one whose echo a cut swallowed, or the echo the service had in flight), one of them
// would place the new connection where the old one was. A mark sent after it is taken.
TEST_F(CommandManagerTest, MarksSentBeforeANewConnectionAreNotTakenOnIt) {
  Channel();
  const std::string before = Manager()->SendHeartbeatMark();
  ASSERT_FALSE(before.empty());
  Manager()->ForgetSentMarks();
  const std::string after = Manager()->SendHeartbeatMark();
  ASSERT_FALSE(after.empty());
  EXPECT_FALSE(Manager()->TakeSentMark(before));
  EXPECT_TRUE(Manager()->TakeSentMark(after));
}

TEST_F(CommandManagerTest, DebugHeartStopAndStart) {
  Channel();
  SignalLog log(Manager());
  Manager()->StartSend();
  Manager()->MockHeartStop();
  EXPECT_EQ(log.Take(), std::vector<std::string>{"disconnect 0"});
  Manager()->ParseReceivedData(1, B64(Frame(57, {CommandArg::Int(0)}) + Frame(18)));
  Manager()->ParseReceivedData(1, B64(Frame(18)));
  EXPECT_TRUE(board_.added.empty()) << "received messages are dropped while stopped";
  Manager()->SendCommand(18, {});
  Step(1000);
  EXPECT_TRUE(Sends().empty()) << "the pump and the heartbeat are stopped";
  EXPECT_EQ(log.Take(), std::vector<std::string>{"countdown 60"});
  Manager()->MockHeartStart();
  Manager()->ParseReceivedData(0, B64(Frame(57, {CommandArg::Int(0)})));
  EXPECT_EQ(log.Take(), std::vector<std::string>{"reconnect 0"});
}

TEST_F(CommandManagerTest, WriterAppendsRecordsEveryThreeSecondsAndResetReplacesTheFiles) {
  for (const wchar_t* name : {L"1_2_tea.txt", L"1_2_stu.txt"})
    DeleteFilePath(GetLessonTempFolder() + name);  // left by an earlier repetition
  Manager()->SetWBDataFiles(L"1_2_tea.txt", L"1_2_stu.txt");
  Manager()->SetRecordStartMs(nowMs_);
  Manager()->StartWBFileWriter();
  Manager()->ParseReceivedData(1, "AAAABhIA");
  Manager()->ParseReceivedData(0, "AAAABhIA");
  Step(2999);
  EXPECT_TRUE(Manager()->ReadWBFile(L"1_2_stu.txt").empty());
  Step(1);
  std::string one;
  AppendWhiteboardRecord(&one, 0, "AAAABhIA");
  EXPECT_EQ(Manager()->ReadWBFile(L"1_2_stu.txt"), one);
  EXPECT_EQ(Manager()->ReadWBFile(L"1_2_tea.txt"), one);
  EXPECT_TRUE(Manager()->GetRecordData(1).empty());
  Manager()->ParseReceivedData(1, "AAAABhIA");
  Step(3000);
  EXPECT_EQ(Manager()->ReadWBFile(L"1_2_stu.txt"), one + one) << "appended after the earlier";

  Manager()->ResetWBDataFiles(one, "");
  EXPECT_EQ(Manager()->ReadWBFile(L"1_2_tea.txt"), one);
  EXPECT_TRUE(Manager()->ReadWBFile(L"1_2_stu.txt").empty());
  EXPECT_FALSE(Manager()->WriteWBFile(L"", one)) << "no name, nothing written";
  Manager()->StopTimers();
}

// ---- a hostile peer ----

// The general and the lesson log written to files of the test's own, read back as lines.
class LogFiles {
 public:
  LogFiles() {
    const QString folder = testenv::MakeTempDir("logs");
    common_ = (folder + "log.txt").toStdWString();
    lesson_ = (folder + "lesson.txt").toStdWString();
    LogCommon::Instance()->GetWriter()->SetPath(common_);
    LogClassOnline::Instance()->GetWriter()->SetPath(lesson_);
  }
  ~LogFiles() {
    LogCommon::Instance()->GetWriter()->SetPath(std::wstring());
    LogClassOnline::Instance()->GetWriter()->SetPath(std::wstring());
  }
  // The lines of both logs that contain text.
  std::vector<std::string> Lines(const std::string& text) const {
    std::vector<std::string> found;
    for (const std::wstring& path : {common_, lesson_}) {
      std::string content;
      AppendFileText(path, content);
      size_t start = 0;
      while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        const std::string line = content.substr(start, end - start);
        if (line.find(text) != std::string::npos) found.push_back(line);
        start = end + 1;
      }
    }
    return found;
  }
  size_t Bytes() const {
    std::string content;
    AppendFileText(common_, content);
    AppendFileText(lesson_, content);
    return content.size();
  }

 private:
  std::wstring common_, lesson_;
};

TEST_F(CommandManagerTest, AMalformedMessageIsDecodedAndLoggedOnce) {
  std::string overCount;
  for (size_t i = 0; i <= kMaxPeerMessageCommands; ++i) overCount += Frame(2, {});
  const std::vector<std::pair<const char*, std::string>> messages = {
      {"not Base64", "not base64!"},
      {"a frame past the end", B64(Frame(18) + std::string("\0\0\0\x09\x12", 5))},
      {"a text past its frame", B64(std::string("\0\0\0\x0c\x06\x01\x03\0\0\0\x02a", 12))},
      {"too many commands", B64(overCount)},
      {"too large", B64(std::string(kMaxPeerMessageFrameBytes + 1, '\0'))},
  };
  // Both kinds of lesson: a one-to-one lesson's messages also pass the heartbeat watch.
  for (int kind : {0, 1}) {
    for (const auto& message : messages) {
      SCOPED_TRACE(std::string(message.first) + " in lesson kind " + std::to_string(kind));
      LogFiles logs;
      Manager()->lessonKind = kind;
      Manager()->SetRecordStartMs(nowMs_);
      Manager()->ParseReceivedData(1, message.second);
      EXPECT_EQ(logs.Lines("dropped a message").size(), 1u);
      EXPECT_TRUE(board_.added.empty());
      EXPECT_TRUE(Manager()->GetRecordData(1).empty());
    }
  }
}

TEST_F(CommandManagerTest, AHostileLessonsFilesRestoreWithoutAFault) {
  for (const wchar_t* name : {L"7_8_tea.txt", L"7_8_stu.txt"})
    DeleteFilePath(GetLessonTempFolder() + name);  // left by an earlier repetition
  Manager()->SetWBDataFiles(L"7_8_tea.txt", L"7_8_stu.txt");
  Manager()->SetRecordStartMs(nowMs_);
  std::string overCount;
  for (size_t i = 0; i <= kMaxPeerMessageCommands; ++i) overCount += Frame(26, {});
  const std::vector<std::string> hostile = {
      "not base64!",
      B64(Frame(18) + std::string("\0\0\0\x09\x12", 5)),
      B64(overCount),
      B64(std::string(kMaxPeerMessageFrameBytes + 1, '\0')),
  };
  size_t whole = 0;
  for (int round = 0; round < 3; ++round) {
    for (const std::string& message : hostile) Manager()->ParseReceivedData(1, message);
    Manager()->ParseReceivedData(1, B64(Frame(46, kMove) + Frame(26, {})));
    Manager()->ParseReceivedData(0, B64(Frame(46, kMove)));
    whole += 1;
  }
  Manager()->FlushWBDataToFiles();
  for (const wchar_t* name : {L"7_8_stu.txt", L"7_8_tea.txt"}) {
    SCOPED_TRACE(UTF16ToUTF8(name));
    size_t commands = 0;
    const BoardRestoreResult result = RestoreBoardLogFromRecords(
        Manager()->ReadWBFile(name),
        [&commands](const LessonCommandList& list) { commands += list.size(); });
    EXPECT_TRUE(result.faults.empty()) << result.faults[0].where << ": " << result.faults[0].reason;
    EXPECT_EQ(result.records, whole);
    EXPECT_EQ(result.appliedRecords, whole);
    EXPECT_EQ(commands, whole * (name[4] == L's' ? 2 : 1));
  }
}

TEST_F(CommandManagerTest, WhatOneSideWritesToTheLogsIsBoundedPerMinute) {
  LogFiles logs;
  // Each of these logs a line of its own: a malformed message, a board sync request.
  const std::vector<std::string> messages = {"not base64!", B64(Frame(60))};
  size_t minutes = 0;
  for (const std::string& message : messages) {
    ++minutes;
    SCOPED_TRACE(message);
    const size_t before = logs.Bytes();
    for (int i = 0; i < 2000; ++i) Manager()->ParseReceivedData(1, message);
    const size_t written = logs.Bytes() - before;
    // A line of n characters takes n + 1 bytes in the file (CR LF).
    EXPECT_LE(written, CommandManager::kPeerLogCharsPerMinute * 11 / 10);
    EXPECT_GT(written, CommandManager::kPeerLogCharsPerMinute / 4) << "the share is used";
    // The own side's echoes have a share of their own.
    const size_t own = logs.Lines("dropped a message").size();
    Manager()->ParseReceivedData(0, "also not base64!");
    EXPECT_EQ(logs.Lines("dropped a message").size(), own + 1);
    // A minute on, the peer writes again, after one line that says what was left out.
    nowMs_ += 60000;
    Manager()->ParseReceivedData(1, "not base64 either!");
    EXPECT_EQ(logs.Lines("were left out").size(), minutes);
    EXPECT_EQ(logs.Lines("not base64 either").size(), minutes);
    nowMs_ += 60000;
  }
}

TEST_F(CommandManagerTest, AFloodOfStrokesLeavesTheLessonGoing) {
  Channel();
  Manager()->SetRecordStartMs(nowMs_);
  SignalLog log(Manager());
  std::string points;
  for (int i = 0; i < 1000; ++i)
    points += Frame(26, {CommandArg::Float(0.5f), CommandArg::Float(0.25f)});
  const std::string flood = B64(points);
  // The student's client floods the signalling channel from the SDK's thread while the
  // UI thread is busy (here: waiting for the flood to end) and takes nothing in.
  std::thread sender([&flood] {
    for (int i = 0; i < 3000; ++i)
      ClassManager::GetInstance()->OnAgoraMessageChannelReceive("lesson", "stu_pc", 2, flood);
  });
  sender.join();
  ClassManager* hub = ClassManager::GetInstance();
  EXPECT_LE(hub->GetInboundBytes(), ClassManager::kMaxInboundBytes) << "what waits is bounded";
  EXPECT_GT(hub->GetInboundLeftOut(), 2000u);
  const size_t waiting = hub->GetInboundBytes() / (flood.size() + ClassManager::kInboundMessageCost);
  ASSERT_TRUE(testenv::SpinUntil([hub] { return hub->GetInboundBytes() == 0; }));
  size_t drawn = 0;
  for (const std::string& line : log.Take()) drawn += line.rfind("stu", 0) == 0 ? 1 : 0;
  EXPECT_EQ(drawn, waiting) << "every message let through is drawn";
  EXPECT_LE(Manager()->GetRecordData(1).size(), CommandManager::kMaxPendingRecordBytes);

  // The lesson goes on: the next messages are taken in and acted on.
  board_.added.clear();
  std::thread student([] {
    ClassManager::GetInstance()->OnAgoraMessageChannelReceive(
        "lesson", "stu_pc", 2, EncodeMessage(Frame(46, kMove), kTransportBase64, 0));
  });
  student.join();
  ASSERT_TRUE(testenv::SpinUntil([this] { return !board_.added.empty(); }));
  EXPECT_EQ(board_.added, std::vector<int>{46});
  EXPECT_EQ(hub->GetInboundBytes(), 0u);
}

TEST_F(CommandManagerTest, WhatWaitsForAManualOrAFileIsBounded) {
  // Messages as large as one may be, each a valid board command with a long text.
  const std::string large =
      B64(Frame(46, {CommandArg::Text(std::string(kMaxPeerMessageFrameBytes - 11, 'm'))}));
  ASSERT_LE(large.size(), kMaxPeerMessageTextBytes);
  Manager()->SetRecordStartMs(nowMs_);  // recording, with no file to take the records
  Manager()->FetchLessonManual("https://cdn/m.gz", "m");
  ASSERT_TRUE(Manager()->IsHoldingIncoming());
  // One sender keeps a share of the bound; several together fill it.
  for (int i = 0; i < 40; ++i) Manager()->ParseReceivedData(1, large, "8");
  EXPECT_EQ(Manager()->HeldMessageCount(),
            CommandManager::kMaxHeldMessageBytes / HeldShares::kShares / large.size());
  for (int member = 9; member < 20; ++member)
    for (int i = 0; i < 40; ++i) Manager()->ParseReceivedData(1, large, std::to_string(member));
  EXPECT_LE(Manager()->HeldMessageBytes(), CommandManager::kMaxHeldMessageBytes);
  const size_t held = Manager()->HeldMessageCount();
  EXPECT_EQ(held, CommandManager::kMaxHeldMessageBytes / large.size());
  fetches_[0].done("");
  ASSERT_TRUE(testenv::SpinUntil([] { return !Manager()->IsHoldingIncoming(); }));
  EXPECT_EQ(Manager()->HeldMessageBytes(), 0u);
  EXPECT_EQ(board_.added.size(), held) << "what was held goes on";
  // The records wait for a file within their bound, whole.
  for (int i = 0; i < 40; ++i) Manager()->ParseReceivedData(1, large);
  const std::string waiting = Manager()->GetRecordData(1);
  EXPECT_LE(waiting.size(), CommandManager::kMaxPendingRecordBytes);
  std::vector<WhiteboardRecord> records;
  EXPECT_TRUE(SplitManualRecords(waiting, false, &records));
  EXPECT_EQ(records.size(), CommandManager::kMaxPendingRecordBytes / (large.size() + 8));
  // A file that takes them makes room again.
  for (const wchar_t* name : {L"3_4_tea.txt", L"3_4_stu.txt"})
    DeleteFilePath(GetLessonTempFolder() + name);
  Manager()->SetWBDataFiles(L"3_4_tea.txt", L"3_4_stu.txt");
  Manager()->FlushWBDataToFiles();
  EXPECT_TRUE(Manager()->GetRecordData(1).empty());
  Manager()->ParseReceivedData(1, large);
  EXPECT_EQ(Manager()->GetRecordData(1).size(), large.size() + 8);
}

TEST_F(CommandManagerTest, ABurstOfRecoveryRequestsUploadsEachFileOnItsOwn) {
  Channel();
  for (const wchar_t* name : {L"9_9_tea.txt", L"9_9_stu.txt"})
    DeleteFilePath(GetLessonTempFolder() + name);
  Manager()->SetWBDataFiles(L"9_9_tea.txt", L"9_9_stu.txt");
  Manager()->SetRecordStartMs(nowMs_);
  Manager()->ParseReceivedData(1, "AAAABhIA");
  Manager()->StartSend();
  const int requests = 30;
  for (int i = 0; i < requests; ++i)  // all within one second of the clock
    Manager()->ParseReceivedData(1, B64(Frame(55, {CommandArg::Text("t" + std::to_string(i))})));
  ASSERT_EQ(uploads_.size(), 2u * requests);
  std::set<std::wstring> paths, keys;
  for (const Upload& upload : uploads_) {
    paths.insert(upload.path);
    keys.insert(upload.key);
    EXPECT_TRUE(PathExists(upload.path));
  }
  EXPECT_EQ(paths.size(), uploads_.size()) << "a file of its own for each upload";
  EXPECT_EQ(keys.size(), uploads_.size()) << "and a storage key of its own";
  // They end in any order; a third fail. Each file goes when its own upload ends.
  int stored = 0;
  for (size_t n = 0; n < uploads_.size(); ++n) {
    const size_t i = (n * 7) % uploads_.size();  // 7 and 60 share no factor
    const bool ok = i % 3 != 0;
    std::vector<WhiteboardRecord> records;
    EXPECT_TRUE(SplitManualRecords(ReadGzipFile(uploads_[i].path), false, &records));
    uploads_[i].done(ok, ok ? "https://cdn/" + std::to_string(i) + ".gz" : "");
    stored += ok ? 1 : 0;
    EXPECT_FALSE(PathExists(uploads_[i].path)) << "upload " << i;
    for (size_t later = n + 1; later < uploads_.size(); ++later)
      ASSERT_TRUE(PathExists(uploads_[(later * 7) % uploads_.size()].path)) << later;
  }
  EXPECT_EQ(Manager()->GetRecoveryResponseCount(), stored);
  Step(180);
  LessonCommandList answers;
  for (const std::string& send : Sends())
    ParseCommandFrames(send.substr(7), kTransportBase64, &answers);
  EXPECT_EQ(answers.size(), static_cast<size_t>(stored));
}

}  // namespace
