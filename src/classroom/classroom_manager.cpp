/*
 * Takes the teacher into a room in steps of request, reply and signal. The API callbacks only emit
 * a signal of this object, and the slots bound in the constructor do the work that follows.
 * EnterRoom leads through SlotApiEnterRoom to the window; RequestChannelKey leads through
 * SlotGetChatChannelKey to the channel join, whose outcome goes out as SignalJoinChannel.
 */
#include "classroom/classroom_manager.h"

#include "agora/agora_device_manager.h"
#include "base/utf_util.h"
#include "call/call_window.h"
#include "channel/classroom_channel_manager.h"
#include "classroom/classroom_window.h"
#include "classroom/model/chat_room_module.h"
#include "common/log.h"
#include "lesson/class_online_manager.h"
#include "login/login_user_info.h"
#include "ui/msg_box.h"

namespace {
constexpr int kBoxSeconds = 3;
}

ClassroomManager* ClassroomManager::GetInstance() {
  // Made on first use and not deleted here, so it outlives the windows that connect to it.
  static ClassroomManager* instance = new ClassroomManager();
  return instance;
}

ClassroomManager::ClassroomManager() {
  RegisterClassroomMetaTypes();
  // A queued connection copies its arguments by registered type name, so the names given here must
  // match those in the signal signatures.
  qRegisterMetaType<std::string>("std::string");
  qRegisterMetaType<std::wstring>("std::wstring");
  connect(this, &ClassroomManager::SignalGetChatChannelKey, this,
          &ClassroomManager::SlotGetChatChannelKey);
  connect(this, &ClassroomManager::SignalApiEnterRoom, this, &ClassroomManager::SlotApiEnterRoom);
}

// The order decides which text is given when several checks hold: a call comes before a one-to-one
// lesson, and that before an open classroom.
std::wstring ClassroomManager::BusyText() {
  if (GetCallWindow()) return L"您正在进行另一个语音呼叫";
  if (ClassOnlineManager::GetInstance()->IsClassOnlineWindowOpen()) return L"您正在进行一对一在线辅导";
  if (FindClassRoomWindow()) return L"您正在上班课";
  return std::wstring();
}

bool ClassroomManager::IsBusy() {
  const std::wstring text = BusyText();
  if (text.empty()) return false;
  ShowMsgBox(text, L"提示", kBoxSeconds);
  return true;
}

void ClassroomManager::EnterRoom(int64_t courseId) {
  if (IsBusy()) return;
  LOG_MSG(L"ClassroomManager::EnterRoom course {0}") << courseId;
  ClassroomApi::RequestEnterClassRoom(
      courseId, ToWeakCallback([this](int code, const std::wstring& msg, const ClassroomInfo& info) {
        emit SignalApiEnterRoom(code, msg, info);
      }));
}

void ClassroomManager::SlotApiEnterRoom(int code, std::wstring msg, ClassroomInfo info) {
  LOG_MSG(L"ClassroomManager::SlotApiEnterRoom code {0} msg {1}") << code << msg;
  if (code != 0) {
    ShowMsgBox(msg, tr("COMMON_HINT").toStdWString(), kBoxSeconds);
    return;
  }
  // Reached only when entry was granted, so a refused request leaves the engine mode as it was.
  AgoraDeviceManager::GetInstance()->SetEngineMode(2);
  OpenClassRoomWindow(info);
}

// Skips the busy check and the enter request, and the window opens without StartClassRoom. If a
// room is already open, that one stays and this info is not used.
void ClassroomManager::MockOpenClassroom(int32_t subjectId) {
  ClassroomInfo info;
  info.subjectId = subjectId;
  info.boardSize = 19;
  OpenTestClassRoomWindow("kmv-test1", info);
}

void ClassroomManager::RequestChannelKey(const std::string& channelName,
                                         const std::string& dataChannelUrl) {
  // An Agora token is bound to its channel and uid, so this must be the same uid that
  // SlotGetChatChannelKey joins with.
  const uint32_t uid = LoginUserInfo::GetInstance()->agoraUid;
  ClassroomApi::RequestChatRoomChannelToken(
      channelName, uid,
      ToWeakCallback([this, channelName, dataChannelUrl](int code, const std::wstring& msg,
                                                         const std::string& key) {
        // A failed key request ends the attempt before any join; listeners hear of it through the
        // same signal as a failed join, with the nonzero code.
        if (code != 0) {
          emit SignalJoinChannel(code, msg);
          return;
        }
        emit SignalGetChatChannelKey(channelName, key, dataChannelUrl);
      }));
}

void ClassroomManager::SlotGetChatChannelKey(std::string channelName, std::string key,
                                             std::string url) {
  ClassroomChannelInfo info;
  info.dataChannelType = 2;
  info.chatChannelType = 1;
  info.stateCallback = ToWeakCallback([this](int32_t state) { emit SignalDataChannelStateCb(state); });
  info.receiveCallback =
      ToWeakCallback([this](std::string text) { emit SignalDataChannelRevMsgCb(text); });
  info.isBroadcaster = true;
  info.channelName = channelName;
  info.uid = static_cast<int32_t>(LoginUserInfo::GetInstance()->agoraUid);
  info.chatChannelKey = key;
  info.socketUrl = url;
  // Success is reported as code 0 with an empty text. A failure carries its own code and a text
  // chosen by kind: 0 names the data channel, any other value the chat channel.
  ClassroomChannelManager::GetInstance()->JoinChannels(
      ToWeakCallback([this](std::string, uint32_t) { emit SignalJoinChannel(0, std::wstring()); }),
      ToWeakCallback([this](int kind, int code) {
        const QString text = kind == 0 ? tr("CLASSROOM_JOIN_DATA_FAIL") : tr("CLASSROOM_JOIN_VCHAT_FAIL");
        emit SignalJoinChannel(code, text.toStdWString());
      }),
      info);
}
