// The lesson window's construction, its manager and entry points, the command versions,
// the server time and the lesson clock.

#include <QApplication>
#include <QFrame>
#include <QSignalSpy>
#include <QTimer>

#include "base/utf_util.h"
#include "command/chess_command_manager.h"
#include "common/app_data_folder.h"
#include "lesson/class_online_manager.h"
#include "lesson/forms/class_online_window_lookup.h"
#include "tests/lesson/class_online_window_fixture.h"

namespace lessontest {
namespace {

using CoreTest = LessonWindowTest;

// Drives a lesson window over the service double and reads back what it leaves behind: commands
// pending for the student, requests the double received, the command record, and the end calls
// that the recording window notes instead of running. Time-bound behaviour is reached by moving
// the fixture's clock second by second. The command manager and the closing flag outlive a window,
// so a test that opens several in a loop deletes each one before opening the next.
TEST_F(CoreTest, BuildsTheWaitingLessonAndTellsTheStudentTheBoardAndTheServerTime) {
  RecordingLessonWindow* window = Open(Call(kGo, 1));

  // The flag is static and deleting a window leaves it true, so opening a new one has to clear it.
  EXPECT_FALSE(ClassOnlineWindow::s_closing_);
  EXPECT_TRUE(window->initialised_);
  EXPECT_EQ(window->board_size_, 13);
  EXPECT_EQ(window->size(), QSize(1024, 589));
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("一对一上课"));
  ASSERT_NE(window->lock_cover_, nullptr);
  EXPECT_TRUE(window->lock_cover_->isVisible());
  EXPECT_TRUE(window->mask_form_->isVisible());
  EXPECT_FALSE(window->turn_lock_cover_->isVisible());
  EXPECT_EQ(CommandManager::GetInstance()->transportForm.load(), 1);

  // Board kind 1 (13 lines) goes out, recorded as usual.
  const auto kinds = PendingWithCode(40);
  ASSERT_EQ(kinds.size(), 1u);
  ASSERT_EQ(kinds[0].args.size(), 1u);
  EXPECT_EQ(kinds[0].args[0], CommandArg::Int(1));

  // The server time in milliseconds is recorded against the lesson's start and never sent.
  EXPECT_TRUE(PendingWithCode(19).empty());
  EXPECT_NE(window->server_time_local_ms_, 0);
  EXPECT_EQ(CommandManager::GetInstance()->GetRecordStartMs(), window->server_time_local_ms_);
  // Rebuilds the expected entry as the record holds it: seconds times 1000 in a frame of code 19,
  // then base64. The cast comes first so that the product is computed in 64 bits.
  std::string frame;
  EncodeFrame(19, {CommandArg::Long(static_cast<int64_t>(window->server_time_) * 1000)}, &frame);
  EXPECT_NE(CommandManager::GetInstance()->GetRecordData(0).find(
                QByteArray::fromStdString(frame).toBase64().toStdString()),
            std::string::npos);
  EXPECT_TRUE(testenv::SpinUntil(
      [] { return RequestCount("/course/external/record/active-im") == 1; }));
  EXPECT_EQ(LastFields("/course/external/record/active-im")["channelName"].asString(),
            "lesson-room-1");
}

TEST_F(CoreTest, BoardKindAndSizeFollowTheSubjectAndRoadType) {
  struct Case {
    int subject;
    int road_type;
    int board_size;
    int kind;
  };
  // For go, road types 0, 1 and 2 give 9, 13 and 19 lines with kinds 0, 1 and 2, while the unknown
  // type 7 gives size 0 and kind 3. Chess sends kind 3 although road type 2 still sets its size to
  // 19. Subject 1 is handled like go here.
  const Case cases[] = {
      {kGo, 0, 9, 0}, {kGo, 2, 19, 2}, {kGo, 7, 0, 3}, {kChess, 2, 19, 3}, {1, 0, 9, 0},
  };
  for (const Case& c : cases) {
    // Without the reset, the board kind of the previous case would still be pending and the count
    // of one below would fail.
    CommandManager::GetInstance()->Reset();
    RecordingLessonWindow* window = Open(Call(c.subject, c.road_type));
    EXPECT_EQ(window->board_size_, c.board_size) << c.subject << "/" << c.road_type;
    const auto kinds = PendingWithCode(40);
    ASSERT_EQ(kinds.size(), 1u) << c.subject << "/" << c.road_type;
    EXPECT_EQ(kinds[0].args[0], CommandArg::Int(c.kind)) << c.subject << "/" << c.road_type;
    delete window_;
    // TearDown deletes this pointer too, so it must not keep the address of the deleted window.
    window_ = nullptr;
    EXPECT_TRUE(ClassOnlineWindow::s_closing_);
  }
}

TEST_F(CoreTest, AFailedServerTimeSendsTheBoardKindButNoRecordingNotice) {
  // The fault has to be armed before the window exists, because its set-up asks for the server
  // time.
  ASSERT_EQ(
      Service().Fetch("POST", "/__test/fault?path=/course/external/online/server-time&kind=server_error")
          .status,
      200);
  // Open() is no use here: it waits for a server time other than 0, which never comes. The local
  // time is set even when the request fails, so it marks the answer.
  window_ = new RecordingLessonWindow(kChess, Call(kChess));
  window_->InitWindow();
  EXPECT_TRUE(testenv::SpinUntil([this] { return window_->server_time_local_ms_ != 0; }));
  EXPECT_EQ(window_->server_time_, 0u);
  EXPECT_EQ(PendingWithCode(40).size(), 1u);
  EXPECT_EQ(CommandManager::GetInstance()->GetRecordData(0), "");
  EXPECT_EQ(RequestCount("/course/external/record/active-im"), 0);
}

TEST_F(CoreTest, ManagerOpensOneWindowAndRaisesItForALaterCall) {
  EXPECT_FALSE(ClassOnlineManager::GetInstance()->IsClassOnlineWindowOpen());
  // The manager creates this window itself, so the fixture's pointer stays null and the test has
  // to delete the window.
  ClassOnlineManager::GetInstance()->OpenClassOnlineWindow(Call(kGo, 2));
  ClassOnlineWindow* first = ClassOnlineManager::GetClassOnlineWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(ClassOnlineManager::GetInstance()->IsClassOnlineWindowOpen());
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first, GetClassOnlineWindow());

  One2OneCallInfo second = Call(kChess, 0);
  second.peer_uid = 2002;
  ShowClassOnlineWindow(kChess, second);
  // The second call differs in subject and student, yet the open window keeps both values of the
  // first.
  EXPECT_EQ(ClassOnlineManager::GetClassOnlineWindow(), first);
  EXPECT_EQ(first->subject_type_, kGo);
  EXPECT_EQ(first->call_info_.peer_uid, kStudent);

  delete first;
  EXPECT_EQ(ClassOnlineManager::GetClassOnlineWindow(), nullptr);
  EXPECT_FALSE(ClassOnlineManager::GetInstance()->IsClassOnlineWindowOpen());
}

TEST_F(CoreTest, TheLessonPanelReachesTheWindowWhileItIsBeingBuilt) {
  // The panel in the video bar connects its start button by looking the window up during
  // the window's set-up: a click must reach the start request.
  RecordingLessonWindow* window = Open(Call());
  QObject* panel = nullptr;
  for (QObject* child : window->findChildren<QObject*>())
    if (QString(child->metaObject()->className()) == "ClassOnlineExtraInfoFormEx") panel = child;
  ASSERT_NE(panel, nullptr);
  // The call by name returns true only if the panel has such an invokable method, so a renamed
  // slot fails here and not in the wait below.
  EXPECT_TRUE(QMetaObject::invokeMethod(panel, "OnNotifyStartCourse"));
  EXPECT_FALSE(window->start_enabled_);
  EXPECT_TRUE(testenv::SpinUntil(
      [] { return RequestCount("/course/external/online/start") == 1; }));
}

TEST_F(CoreTest, TheVersionGoesOutThreeSecondsAfterTheSetUp) {
  Open(Call());
  AdvanceSeconds(2);
  EXPECT_TRUE(PendingWithCode(13).empty());
  AdvanceSeconds(1);
  const auto versions = PendingWithCode(13);
  ASSERT_EQ(versions.size(), 1u);
  // 14 is the own version that SetUp puts in the settings.
  EXPECT_EQ(versions[0].args, CommandArgList{CommandArg::Int(14)});
}

TEST_F(CoreTest, APeerVersionIsJudgedAgainstTheOwnOne) {
  struct Case {
    const char* own;
    int peer;
    bool too_old;
  };
  // With own version 14, peer 12 is too old, while 13 and the newer 20 pass. With own version 12,
  // or none set, even the low peers 5 and 1 pass.
  const Case cases[] = {{"14", 12, true}, {"14", 13, false}, {"14", 20, false},
                        {"12", 5, false}, {"", 1, false}};
  RecordingLessonWindow* window = Open(Call());
  for (const Case& c : cases) {
    SetGlobalSettingValue(GetGlobalSetting(), "cmd_version", c.own);
    // One window serves all the cases, so the ends of the previous case must go first.
    window->ends.clear();
    bool asked = false;
    if (c.too_old) {
      // The question is modal: answer it as soon as it is up.
      QTimer::singleShot(0, [&asked] {
        if (QWidget* box = QApplication::activeModalWidget()) {
          asked = true;
          box->close();
        }
      });
    }
    window->SlotExchangePeerVersion(c.peer);
    EXPECT_EQ(window->peer_version_, c.peer);
    EXPECT_EQ(CommandManager::GetInstance()->GetPeerExchangeVersion(), c.peer);
    EXPECT_EQ(asked, c.too_old) << c.own << " " << c.peer;
    if (c.too_old) {
      // Closing the question is enough to end the lesson, here with the end command sent to the
      // student.
      EXPECT_EQ(window->ends, (std::vector<std::pair<bool, bool>>{{true, false}}));
    } else {
      EXPECT_TRUE(window->ends.empty()) << c.own << " " << c.peer;
    }
  }
}

TEST_F(CoreTest, NoVersionWithinFifteenSecondsEndsTheLessonWithoutTheEndCommand) {
  RecordingLessonWindow* window = Open(Call());
  AdvanceSeconds(14);
  EXPECT_TRUE(window->ends.empty());
  AdvanceSeconds(1);
  EXPECT_EQ(window->ends, (std::vector<std::pair<bool, bool>>{{false, false}}));
}

TEST_F(CoreTest, AVersionWithinFifteenSecondsCancelsTheWait) {
  RecordingLessonWindow* window = Open(Call());
  AdvanceSeconds(10);
  window->SlotExchangePeerVersion(14);
  // 10 and 10 seconds make 20, past the limit of 15, so a wait still running would have ended the
  // lesson by now.
  AdvanceSeconds(10);
  EXPECT_TRUE(window->ends.empty());
}

TEST_F(CoreTest, TheClockShowsTheValueBeforeEachTick) {
  struct Case {
    int lesson_kind;
    int seconds;
    std::vector<QString> shown;
    int after;
  };
  // Kind 0 counts up and kind 2 counts down. 3725 seconds are 1 hour, 2 minutes and 5 seconds, and
  // 360000 show that the hours may grow to three digits.
  const Case cases[] = {
      {0, 0, {"00:00:00", "00:00:01"}, 2},
      {0, 3725, {"01:02:05"}, 3726},
      {0, 360000, {"100:00:00"}, 360001},
      // An audition clock shows 0 once, then nothing while it is negative.
      {2, 1, {"00:00:01", "00:00:00"}, -1},
      {2, -1, {}, -3},
  };
  for (const Case& c : cases) {
    RecordingLessonWindow* window = Open(Call(kGo, 2, c.lesson_kind));
    QSignalSpy shown(window, &ClassOnlineWindow::OnNotifyOnlineTime);
    window->lesson_seconds_ = c.seconds;
    // An audition case always gets two ticks, since a tick below zero shows no text: counting the
    // texts would give the case starting at -1 no tick at all.
    const int ticks = c.lesson_kind == 2 ? 2 : static_cast<int>(c.shown.size());
    for (int i = 0; i < ticks; ++i) window->OnLessonClockTick();
    std::vector<QString> texts;
    for (const auto& args : shown) texts.push_back(args[0].toString());
    EXPECT_EQ(texts, c.shown) << c.seconds;
    EXPECT_EQ(window->lesson_seconds_, c.after) << c.seconds;
    delete window_;
    window_ = nullptr;
  }
}

TEST_F(CoreTest, TheLessonLogIsNamedAfterTheConfirmedLesson) {
  One2OneCallInfo call = Call();
  call.peer_uid = 5;
  RecordingLessonWindow* window = Open(call);
  EXPECT_EQ(window->LessonLogFilePath(88, 1700000000123LL),
            GetAppDataFolder() + L"class_online_log/88_Agora_1700000000123_5_o2o.log");
  window->call_info_.invite_method = 0;
  // The id is 2 to the power of 32 plus 5, so cutting it to 32 bits would put 5 in the name.
  // Invite method 0 changes the channel part from Agora to Nim.
  EXPECT_EQ(window->LessonLogFilePath(4294967301ULL, 1),
            GetAppDataFolder() + L"class_online_log/4294967301_Nim_1_5_o2o.log");
}

}  // namespace
}  // namespace lessontest
