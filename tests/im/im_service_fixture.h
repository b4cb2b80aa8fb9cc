#pragma once

// The IM services against the stand-in IM libraries: task threads on a clock moved by
// hand, libnim.so started and signed in as the teacher, the voice library loaded, an
// empty message model and event hub, and every hub event recorded as one line.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "base/time.h"
#include "base/waitable_event.h"
#include "im/chat_controller.h"
#include "im/im_event_hub.h"
#include "im/im_global_config.h"
#include "im/message_moduler.h"
#include "im/session_controller.h"
#include "nim/loaded_library.h"
#include "nim/manager/audio_manager.h"
#include "nim/manager/session_callback.h"
#include "nim/nim_audio.h"
#include "nim/nim_client.h"
#include "nim/nim_sdk_fixture.h"
#include "nim/nim_talk.h"
#include "sdk/nim/nim_audio_sim.h"
#include "sdk/nim/nim_device_sim.h"
#include "support/test_env.h"

namespace imtest {

using nimtest::Sim;

#define IM_AUDIO_CONTROL(fn) nimtest::LoadedLibraryFunction<decltype(&fn)>("libnim_audio.so", #fn)

// The names of the voice library's exports called since the last look.
inline std::vector<std::string> TakeAudioCalls() {
  char* text = IM_AUDIO_CONTROL(nim_audio_sim_take_calls)();
  Json::Value calls;
  nim::ParseJsonString(text ? text : "", calls);
  free(text);
  std::vector<std::string> names;
  for (const Json::Value& call : calls) names.push_back(call["fn"].asString());
  return names;
}

// The libnim.so export calls of one name since the last look, their arguments in order.
inline std::vector<Json::Value> TakeCallsOf(const std::string& fn) {
  std::vector<Json::Value> found;
  for (const Json::Value& call : Sim::TakeCalls())
    if (call["fn"].asString() == fn) found.push_back(call["args"]);
  return found;
}

class ImServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nbase::TimeTicks::SetClockForTesting(&clock_);
    BaseThreadManager::GetInstance().StartThreads();
    NimClientConfig config;
    config.database_encrypt_key_ = "0123456789abcdefghijklmnopq";
    ASSERT_TRUE(NimClient::Init("app-key", "Kalmorvend_tea", "", config));
    // What the IM start-up registers with the library.
    NimTalk::RegAckCb(&TalkCallback::OnSendMsgCallback);
    NimTalk::RegReceiveCb(&TalkCallback::OnReceiveMsgCallback);
    NimTalk::RegReceiveMsgsCb(&TalkCallback::OnReceiveMsgsCallback);
    ImGlobalConfig::GetInstance()->Init("teacher1", "Kalmorvend_tea");
    ASSERT_TRUE(nim_comp::AudioManager::GetInstance()->InitAudio(
        testenv::MakeTempDir("voice").toStdWString()));

    model()->ResetForTest();
    ImEventHub::GetInstance()->ClearForTest();
    chat()->ResetForTest();
    SessionController::GetInstance()->RegDataSyncObserver();
    SessionController::GetInstance()->InstallModelHooks();
    RecordHub();

    nimtest::Results<nim::LoginRes> reports;
    ASSERT_TRUE(NimClient::Login("app-key", "teacher1", "token",
                                 [&](const nim::LoginRes& r) { reports.Add(r); }));
    ASSERT_TRUE(reports.WaitFor(3));
    Settle();
    Sim::TakeCalls();
    TakeAudioCalls();
    log.clear();
  }

  void TearDown() override {
    Settle();
    chat()->Shutdown();
    Sim::Drain();
    NimClient::Cleanup("");
    NimAudio::UninitModule();
    nim_comp::AudioManager::GetInstance()->ClearCaptureIds();
    nim_comp::AudioManager::GetInstance()->ClearPlayIds();
    BaseThreadManager::GetInstance().StopThreads();
    Flush();
    chat()->ResetForTest();
    model()->ResetForTest();
    ImEventHub::GetInstance()->ClearForTest();
    ImGlobalConfig::GetInstance()->Init("", "");
    nbase::TimeTicks::SetClockForTesting(nullptr);
  }

  static MessageModuler* model() { return MessageModuler::GetInstance(); }
  static ChatController* chat() { return ChatController::GetInstance(); }
  static SessionController* sessions() { return SessionController::GetInstance(); }

  // Runs what the UI thread was handed.
  static void Flush() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Everything the libraries had to deliver has gone through task thread 3 and the UI
  // thread, including what the UI thread's handling asked the libraries for in turn.
  static void Settle() {
    for (int round = 0; round < 4; ++round) {
      Sim::Drain();
      IM_AUDIO_CONTROL(nim_audio_sim_wait_idle)();
      nimtest::WaitForUiHelper();
      Flush();
    }
  }
  // Moves the clock by `ms` and runs what fell due on task thread 3, then on the UI thread.
  void Step(int ms) {
    auto done = std::make_shared<WaitableEvent>(true, false);
    ASSERT_TRUE(PostDelayedTask(kThreadUiHelper, [done] { done->Signal(); },
                                nbase::TimeDelta::FromMilliseconds(ms)));
    clock_.Advance(nbase::TimeDelta::FromMilliseconds(ms));
    ASSERT_TRUE(done->TimedWait(nbase::TimeDelta::FromSeconds(20)));
    Flush();
  }

  // A message from a student as the library hands it in.
  static std::string FromStudent(const std::string& from, const std::string& id, int64_t time,
                                 const std::string& body = "hello") {
    Json::Value msg;
    msg["from_id"] = from;
    msg["to_accid"] = "teacher1";
    msg["talk_id"] = from;
    msg["to_type"] = 0;
    msg["client_msg_id"] = id;
    msg["msg_type"] = 0;
    msg["msg_body"] = body;
    msg["time"] = Json::Int64(time);
    return nim::JsonToCompactString(msg);
  }

  void RecordHub() {
    ChatFormObserver c;
    c.onAddMessages = [this](BubbleList list) {
      std::string line = "add:";
      for (const BubblePtr& b : list) line += " " + b->msgId;
      log.push_back(line);
      for (const BubblePtr& b : list) added.push_back(b);
    };
    c.onChatHistory = [this](std::string id, int status) {
      log.push_back("history " + id + " " + std::to_string(status));
    };
    c.onSendMsgFailed = [this](std::string id, std::string msg, int code) {
      log.push_back("failed " + id + " " + msg + " " + std::to_string(code));
    };
    c.onSendMsgSuccess = [this](std::string id, std::string msg, int64_t) {
      log.push_back("sent " + id + " " + msg);
    };
    ImEventHub::GetInstance()->AddChatFormObserver(c);
    SessionObserver s;
    s.onSessionList = [this](std::set<BaseSessionInfo> page, int flag) {
      std::string line = "list" + std::to_string(flag) + ":";
      for (const BaseSessionInfo& r : page) line += " " + r.sessionId;
      log.push_back(line);
    };
    s.onShowMessage = [this](std::string id, int type, bool) {
      log.push_back("show " + id + " " + std::to_string(type));
    };
    s.onSessionUnread = [this](std::string id, int n) {
      log.push_back("unread " + id + "=" + std::to_string(n));
    };
    s.onReceiveMsg = [this](std::string id, std::wstring text, int64_t) {
      log.push_back("receive " + id + " " + QString::fromStdWString(text).toStdString());
    };
    s.onSessionChange = [this](std::string id, bool top) {
      log.push_back("change " + id + (top ? " top" : ""));
    };
    s.onRemoveSession = [this](std::string id) { log.push_back("remove " + id); };
    ImEventHub::GetInstance()->AddSessionObserver(s);
    ImEventHub::GetInstance()->AddUnreadObserver(
        [this](int n) { log.push_back("total=" + std::to_string(n)); });
  }

  // The recorded lines that start with `prefix`.
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : log)
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }

  nbase::ManualTickClock clock_{1000};
  std::vector<std::string> log;
  std::vector<BubblePtr> added;
};

}  // namespace imtest
