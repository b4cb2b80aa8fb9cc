#pragma once

// A lesson window over the service double, the real command store and the task threads
// on a hand-moved clock. The window's end sequence is recorded instead of run, so that a
// test sees which way a lesson was ended.

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>

#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/api_meta_types.h"
#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "base/time.h"
#include "channel/channel_meta_types.h"
#include "command/chess_cmd_info_vector.h"
#include "command/command_manager.h"
#include "command/lesson_command_frame.h"
#include "common/global_setting.h"
#include "common/meta_types.h"
#include "lesson/class_online_window.h"
#include "lesson/forms/class_online_mask_form_ex.h"
#include "support/service_suite.h"
#include "support/test_env.h"

namespace lessontest {

// The window with its two exits recorded.
class RecordingLessonWindow : public ClassOnlineWindow {
 public:
  using ClassOnlineWindow::ClassOnlineWindow;

  void EndLesson(bool b_send_cmd, bool b_server_out) override {
    ends.push_back({b_send_cmd, b_server_out});
  }
  void EndImAndDelayClose(int delay_seconds) override { delayed_closes.push_back(delay_seconds); }

  std::vector<std::pair<bool, bool>> ends;
  std::vector<int> delayed_closes;
};

class LessonWindowTest : public testenv::ServiceDoubleSuite {
 public:
  static constexpr int kGo = 1047;
  static constexpr int kChess = 1048;
  static constexpr int64_t kStudent = 2001;  // a student of the double with money

 protected:
  static void SetUpTestSuite() {
    testenv::ServiceDoubleSuite::SetUpTestSuite();
    RegisterMetaTypes();
    RegisterApiMetaTypes();
    RegisterCommandMetaTypes();
    RegisterChannelMetaTypes();
    RegisterCommandManagerMetaTypes();
  }

  void SetUp() override {
    testenv::ServiceDoubleSuite::SetUp();
    PointClientAtServiceAsDemoTeacher();
    nbase::TimeTicks::SetClockForTesting(&clock_);
    threads_.StartThreads();
    SetGlobalSettingValue(GetGlobalSetting(), "cmd_version", "14");
    CommandManager::GetInstance()->StopTimers();
    CommandManager::GetInstance()->Reset();
  }

  void TearDown() override {
    delete window_;
    window_ = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CommandManager::GetInstance()->StopTimers();
    threads_.StopThreads();
    nbase::TimeTicks::SetClockForTesting(nullptr);
    SetApiHeaderValues({});
  }

  static One2OneCallInfo Call(int subject = kGo, int road_type = 2, int lesson_kind = 0) {
    One2OneCallInfo call;
    call.invite_method = 1;
    call.peer_uid = kStudent;
    call.im_id = 7001;
    call.channel_name = "lesson-room-1";
    call.data_service = 1;
    call.course_type = lesson_kind;
    call.subject_id = subject;
    call.chess_board_type = road_type;
    call.price = 1.5;
    call.rel_balance = 356.5;
    call.trial_balance = 30;
    call.parent_name = "Student";
    return call;
  }

  // Builds, initialises and shows the window, and waits for the server time.
  RecordingLessonWindow* Open(One2OneCallInfo call) {
    const int subject = call.subject_id;
    window_ = new RecordingLessonWindow(subject, std::move(call));
    window_->InitWindow();
    window_->show();
    EXPECT_TRUE(testenv::SpinUntil([this] { return window_->server_time_ != 0; }));
    return window_;
  }

  // Moves the clock by whole seconds, one at a time, and lets every task thread the lesson
  // uses and then the UI thread run what came due.
  void AdvanceSeconds(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      const nbase::TimeDelta step = nbase::TimeDelta::FromSeconds(1);
      std::vector<std::shared_ptr<std::atomic<bool>>> marks;
      for (int thread : {kThreadHeartbeat, kThreadUiHelper, kThreadMoreTaskHelper}) {
        auto ran = std::make_shared<std::atomic<bool>>(false);
        ASSERT_TRUE(PostDelayedTask(thread, [ran] { *ran = true; }, step));
        marks.push_back(ran);
      }
      clock_.Advance(step);
      for (const auto& ran : marks) ASSERT_TRUE(testenv::SpinUntil([ran] { return ran->load(); }));
      QCoreApplication::sendPostedEvents();
    }
  }

  // The commands queued for the student and not yet sent.
  static LessonCommandList Pending() {
    LessonCommandList commands;
    EXPECT_TRUE(ParseFrameBytes(CommandManager::GetInstance()->GetPendingSend(), &commands));
    return commands;
  }
  static std::vector<LessonCommand> PendingWithCode(int code) {
    std::vector<LessonCommand> out;
    for (const LessonCommand& command : Pending())
      if (command.code == code) out.push_back(command);
    return out;
  }

  // Requests the double received on a path.
  static int RequestCount(const std::string& path) {
    return static_cast<int>(Service().Requests(path).size());
  }
  // The fields of the last request the double received on a path.
  static Json::Value LastFields(const std::string& path) {
    const Json::Value requests = Service().Requests(path);
    return requests.empty() ? Json::Value() : requests[requests.size() - 1]["fields"];
  }
  // The next billing checks answer these codes in order (0 as usual).
  static void ScriptCheckCodes(const std::string& codes) {
    ASSERT_EQ(Service().Fetch("POST", "/__test/lesson?action=script&codes=" + codes).status, 200);
  }

  nbase::ManualTickClock clock_;
  BaseThreadManager threads_;
  RecordingLessonWindow* window_ = nullptr;
};

}  // namespace lessontest
