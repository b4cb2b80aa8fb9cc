#pragma once

// The call manager under test: the service double for the call requests and the log
// reports, the task threads and the manual clock, the signalling stand-in for what goes
// to a peer, and doubles of the windows the manager opens (call window, missed-call
// notice, lesson window, classroom), which record what they were asked.

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QUrl>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "agora/ag_login_manager.h"
#include "agora/agora_device_manager.h"
#include "api/endpoint_table.h"
#include "base/time.h"
#include "call/call_manager.h"
#include "channel/call_session.h"
#include "channel/channel_test_support.h"
#include "channel/scripted_channels.h"
#include "common/meta_types.h"
#include "log_upload/log_report.h"
#include "sdk/agora/agora_sig_sim_control.h"
#include "support/service_suite.h"
#include "support/signalling_start_thread.h"
#include "support/test_env.h"
#include "ui/msg_box.h"

namespace calltest {

constexpr char kAgoraAppId[] = "0123456789abcdef0123456789abcdef";
constexpr char kReportPath[] = "/member/external/log/upload";

// What the manager asked of the windows around it.
struct WindowDoubles {
  bool callWindowOpen = false;
  bool lessonOpen = false;
  bool classroomOpen = false;
  std::vector<One2OneCallInfo> shownCallWindows;
  std::vector<int64_t> imIds;
  std::vector<std::string> peerNames;
  std::vector<std::pair<PeerCallBasicInfo, int64_t>> missedCalls;
  std::vector<One2OneCallInfo> openedLessons;
  int commandResets = 0;
  // (account, text, attachment) of each custom message.
  std::vector<std::vector<std::string>> customMessages;
  bool chatInstalled = true;
};

class CallManagerTest : public testenv::ServiceDoubleThreadsSuite {
 protected:
  static void SetUpTestSuite() {
    testenv::ServiceDoubleThreadsSuite::SetUpTestSuite();
    RegisterMetaTypes();
    AGLoginManager::GetInstance()->SetAppId(kAgoraAppId);
    AgoraDeviceManager::GetInstance()->SetAppId(kAgoraAppId);
    SetKeyConfig(deployment::kKeyAgoraAppId, kAgoraAppId);
  }
  static void TearDownTestSuite() {
    AgoraDeviceManager::GetInstance()->ReleaseEngine();
    testenv::ServiceDoubleThreadsSuite::TearDownTestSuite();
  }

  void SetUp() override {
    testenv::ServiceDoubleThreadsSuite::SetUp();
    PointClientAtServiceAsDemoTeacher();
    SetReportUrls(PATH_LOG_UPLOAD, PATH_QINIU_UPLOAD_TOKEN);
    SetLogReportSettings({PATH_LOG_UPLOAD, 1});
    nbase::TimeTicks::SetClockForTesting(&clock_);
    agora_sig_sim::Reset();
    // The signalling instance exists before anything is sent through it, as after start-up.
    AGLoginManager::GetInstance()->GetState();
    signalling_.Start();
    holder_ = std::make_unique<ScriptedHolder>();
    CallSession* session = CallSession::GetInstance();
    session->Close();
    session->SetInviteStatus(false);
    session->SetDataChannelStatus(false);
    session->SetMediaChannelStatus(false);
    Manager()->ResetForTesting();
    Manager()->SetHooks(MakeHooks());
    Manager()->RegisterCallbacks();
  }

  void TearDown() override {
    // Whatever is still under way answers a manager that no longer listens.
    Manager()->ResetForTesting();
    CallSession::GetInstance()->Close();
    holder_.reset();
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<MsgBox*>(widget)) delete widget;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    nbase::TimeTicks::SetClockForTesting(nullptr);
    signalling_.Stop();
  }

  static CallManager* Manager() { return CallManager::GetInstance(); }

  // A call in progress: the manager's record, and the session's invitation made for it
  // (an outgoing Agora call's invitation learns its channel when the channels join).
  void StartSessionWith(const One2OneCallInfo& info) {
    Manager()->SetCallInfoForTesting(info);
    CallSession* session = CallSession::GetInstance();
    session->SetCallInfo(info);
    if (info.invite_method == 1 && info.is_caller) session->JoinChannels();
  }

  CallManagerHooks MakeHooks() {
    WindowDoubles* w = &windows_;
    CallManagerHooks hooks;
    hooks.isCallWindowOpen = [w] { return w->callWindowOpen; };
    hooks.showCallWindow = [w](const One2OneCallInfo& info) {
      w->shownCallWindows.push_back(info);
    };
    hooks.setCallWindowImId = [w](int64_t id) { w->imIds.push_back(id); };
    hooks.setCallWindowPeerName = [w](const std::string& name) { w->peerNames.push_back(name); };
    hooks.showMissedCallsForm = [w](const PeerCallBasicInfo& info, int64_t ms) {
      w->missedCalls.emplace_back(info, ms);
    };
    hooks.isClassOnlineWindowOpen = [w] { return w->lessonOpen; };
    hooks.resetCommandManager = [w] { ++w->commandResets; };
    hooks.openClassOnlineWindow = [w](const One2OneCallInfo& info) {
      w->openedLessons.push_back(info);
    };
    hooks.isClassRoomWindowOpen = [w] { return w->classroomOpen; };
    hooks.sendCustomMessage = [w](const std::string& account, const std::string& text,
                                  const std::string& attachment) {
      if (!w->chatInstalled) return false;
      w->customMessages.push_back({account, text, attachment});
      return true;
    };
    return hooks;
  }

  // Signs the teacher in to the signalling stand-in, as the teacher's sign-in does.
  static void LogInToSignalling() {
    AGLoginManager::GetInstance()->Login(kAgoraAppId, "tea_4294967297", "key", 0, "");
    ASSERT_TRUE(testenv::SpinUntil([] { return AGLoginManager::GetInstance()->GetState() == 2; }));
  }

  // Moves the manual clock and lets task thread 3 and the UI thread run what fell due.
  void Step(int64_t ms) {
    clock_.Advance(nbase::TimeDelta::FromMilliseconds(ms));
    FlushThread3();
    QCoreApplication::processEvents();
  }
  // Waits until task thread 3 has run everything posted to it before this call.
  static void FlushThread3() {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    ASSERT_TRUE(PostTask(kThreadUiHelper, [flag] { flag->store(true); }));
    ASSERT_TRUE(testenv::SpinUntil([flag] { return flag->load(); }));
  }

  static bool BoxSays(const QString& text) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<MsgBox*>(widget);
      if (!box || !box->isVisible()) continue;
      for (QLabel* label : box->findChildren<QLabel*>())
        if (label->text() == text) return true;
    }
    return false;
  }
  static int OpenBoxCount() {
    int n = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<MsgBox*>(widget); box && box->isVisible()) ++n;
    return n;
  }

  // The log reports the double received, each as "type|content|source|bizId".
  static std::vector<std::string> Reports() {
    std::vector<std::string> out;
    for (const Json::Value& r : Service().Requests(kReportPath)) {
      const Json::Value& f = r["fields"];
      auto field = [&f](const char* key) {
        return QUrl::fromPercentEncoding(QByteArray::fromStdString(f[key].asString()))
            .toStdString();
      };
      out.push_back(field("type") + "|" + field("content") + "|" + field("source") + "|" +
                    field("bizId"));
    }
    return out;
  }
  // Waits for `count` reports, then gives them all.
  static std::vector<std::string> WaitForReports(size_t count) {
    std::vector<std::string> got;
    testenv::SpinUntil([&] {
      got = Reports();
      return got.size() >= count;
    });
    return got;
  }
  static size_t RequestCount(const std::string& path) { return Service().Requests(path).size(); }

  static std::vector<std::string> SigCalls(const std::string& op) {
    return channeltest::SigCalls(op);
  }

  nbase::ManualTickClock clock_;
  WindowDoubles windows_;
  std::unique_ptr<ScriptedHolder> holder_;
  testenv::SignallingStartThread signalling_;
};

}  // namespace calltest
