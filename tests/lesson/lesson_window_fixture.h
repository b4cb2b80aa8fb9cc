#pragma once

// A lesson window over test doubles: the task threads on a hand-moved clock, the lesson's
// channels recording what the window asks of them, the command store's real singleton,
// the window's services recording into the same call list, and the service double for
// the lesson's requests.

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "api/api_caller.h"
#include "api/api_settings.h"
#include "api/endpoint_table.h"
#include "base/base_thread_manager.h"
#include "base/time.h"
#include "channel/lesson_channel_holder.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "lesson/class_online_close_services.h"
#include "lesson/class_online_window.h"
#include "lesson/forms/class_online_msg_box.h"
#include "lesson_window_channels.h"
#include "log_upload/log_upload_info.h"
#include "support/service_suite.h"
#include "support/test_env.h"
#include "ui/msg_box.h"

class LessonWindowFixture : public testenv::ServiceDoubleSuite {
 protected:
  static constexpr int kGo = 1047;
  static constexpr int kChess = 1048;

  void SetUp() override {
    testenv::ServiceDoubleSuite::SetUp();
    PointClientAtServiceAsDemoTeacher();
    nbase::TimeTicks::SetClockForTesting(&clock_);
    threads_.StartThreads();
    CommandManager::GetInstance()->Reset();

    calls_ = std::make_shared<RecordingCalls>();
    seen_ = 0;
    LessonChannelHolder* holder = LessonChannelHolder::GetInstance();
    auto calls = calls_;
    holder->SetMakersForTesting(
        [calls](int32_t kind, int32_t) -> std::shared_ptr<BaseDataChannel> {
          return std::make_shared<LessonTestDataChannel>(kind, calls);
        },
        [calls](int32_t kind, int32_t) -> std::shared_ptr<BaseChatChannel> {
          return std::make_shared<LessonTestChatChannel>(kind, calls);
        });

    ClassOnlineWindowServices reports;
    reports.report_log_upload = [calls](const LogUploadInfo& info) {
      calls->Add("report " + info.type + " " + info.content + " " + info.source + " " +
                 info.bizId);
    };
    reports.report_event = [calls](const std::string& name, const std::string& properties) {
      calls->Add("event " + name + " " + properties);
    };
    SetClassOnlineWindowServices(std::move(reports));
    ClassOnlineCloseServices close;
    close.open_appraisal = [calls](uint64_t id) { calls->Add("appraisal " + std::to_string(id)); };
    close.close_device_check = [calls] { calls->Add("close device check"); };
    close.refresh_main_page = [calls] { calls->Add("main page"); };
    close.send_custom_message = [calls](const std::string& session, const std::string& content,
                                        const std::string& attachment) {
      calls->Add("notice " + session + " " + content + "\n" + attachment);
    };
    SetClassOnlineCloseServices(std::move(close));
  }

  void TearDown() override {
    delete window_.data();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<MsgBox*>(widget)) delete widget;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CommandManager::GetInstance()->StopTimers();
    CommandManager::GetInstance()->Reset();
    threads_.StopThreads();
    nbase::TimeTicks::SetClockForTesting(nullptr);
    LessonChannelHolder* holder = LessonChannelHolder::GetInstance();
    holder->ReleaseDataChannel();
    holder->ReleaseChatChannel();
    holder->SetMakersForTesting(nullptr, nullptr);
    SetClassOnlineWindowServices({});
    SetClassOnlineCloseServices({});
    SetApiHeaderValues({});
    ClassOnlineWindow::s_closing_ = false;
  }

  // data_kind / chat_kind: 0 NIM, 1 Agora (the chat channel's recording), -1 none.
  void OpenWindow(int subject, int data_kind = 1, int chat_kind = 1, bool init = true) {
    LessonChannelHolder* holder = LessonChannelHolder::GetInstance();
    if (data_kind >= 0) data_ = std::static_pointer_cast<LessonTestDataChannel>(
                            holder->CreateDataChannel(data_kind, 1));
    if (chat_kind >= 0) holder->CreateChatChannel(chat_kind, 1);
    info_.channel_name = "lesson-channel-7";
    info_.peer_agora_user = "student-agora";
    info_.peer_accid = "student-nim";
    info_.peer_signal_uid = 4242;
    info_.im_id = 900001;
    info_.peer_uid = 2001;  // a student the double keeps an account of
    info_.is_caller = true;
    info_.subject_id = subject;
    info_.data_service = 0;  // raw frames, so tests read what is queued as it is
    window_ = new ClassOnlineWindow(subject, info_, nullptr);
    if (!init) return;
    window_->InitWindow();
    window_->show();
    // The peer's version arrives, so the version wait does not end the lesson.
    window_->SlotExchangePeerVersion(14);
    Calls();
  }

  // The calls recorded since the last look.
  std::vector<std::string> Calls() {
    std::vector<std::string> all = calls_->Get();
    std::vector<std::string> out(all.begin() + static_cast<std::ptrdiff_t>(std::min(seen_, all.size())), all.end());
    seen_ = all.size();
    return out;
  }

  // Moves the clock, waits until task thread 3 ran what fell due, then lets the UI thread
  // take the queued signals and closures that came of it.
  // Task thread 0 (the command store's countdown) is waited for the same way.
  void Advance(nbase::TimeDelta delta) {
    auto ran = std::make_shared<std::atomic<int>>(0);
    for (int thread : {kThreadApi, kThreadUiHelper})
      ASSERT_TRUE(PostDelayedTask(thread, [ran] { ++*ran; }, delta));
    clock_.Advance(delta);
    ASSERT_TRUE(testenv::SpinUntil([ran] { return ran->load() == 2; }));
    Pump();
  }
  void Seconds(int n) {
    for (int i = 0; i < n; ++i) Advance(nbase::TimeDelta::FromSeconds(1));
  }
  static void Pump() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Runs the UI loop until done holds (replies of the service double arrive queued).
  static bool WaitFor(const std::function<bool()>& done) { return testenv::SpinUntil(done); }

  // The end commands (8, 58) queued for the student, with their text argument.
  static std::vector<std::pair<int, std::string>> QueuedCommands() {
    LessonCommandList commands;
    ParseCommandFrames(CommandManager::GetInstance()->GetPendingSend(), kTransportRaw, &commands);
    std::vector<std::pair<int, std::string>> out;
    for (const LessonCommand& c : commands) {
      if (c.code != 8 && c.code != 58) continue;  // only the end commands
      out.emplace_back(c.code, !c.args.empty() ? c.args[0].text : std::string());
    }
    return out;
  }

  // A lesson started at the service; its course id.
  static uint64_t StartServiceLesson() {
    auto done = std::make_shared<std::promise<uint64_t>>();
    ApiParams params{{"parentId", "2001"},
                     {"imId", "900001"},
                     {"channelName", "lesson-channel-7"},
                     {"type", "balance"}};
    ApiCaller().AsyncPost(PATH_ONLINE_START, params,
                          [done](ApiResult result) {
                            done->set_value(
                                static_cast<uint64_t>(result.GetDataInt64("courseId")));
                          },
                          false);
    auto future = done->get_future();
    EXPECT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    return future.get();
  }

  // Requests the double received on one path.
  static Json::Value RequestsTo(const std::string& path) { return Service().Requests(path); }

  // The lesson notices the window shows (its ClassOnlineMsgBox children), by their text.
  std::vector<QString> Notices() const {
    std::vector<QString> out;
    if (!window_) return out;
    for (ClassOnlineMsgBox* box : window_->findChildren<ClassOnlineMsgBox*>()) {
      if (!box->isVisible()) continue;
      for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->text().contains(QStringLiteral("结束")) ||
            label->text().contains(QStringLiteral("成功")))
          out.push_back(label->text());
      }
    }
    return out;
  }

  // The open program message boxes (questions and notices), by their message.
  static std::vector<MsgBox*> OpenMsgBoxes() {
    std::vector<MsgBox*> out;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<MsgBox*>(widget);
      if (box && box->isVisible()) out.push_back(box);
    }
    return out;
  }
  static bool BoxSays(MsgBox* box, const QString& text) {
    for (QLabel* label : box->findChildren<QLabel*>())
      if (label->text() == text) return true;
    return false;
  }

  nbase::ManualTickClock clock_;
  BaseThreadManager threads_;
  std::shared_ptr<RecordingCalls> calls_;
  size_t seen_ = 0;
  std::shared_ptr<LessonTestDataChannel> data_;
  One2OneCallInfo info_;
  QPointer<ClassOnlineWindow> window_;
};
