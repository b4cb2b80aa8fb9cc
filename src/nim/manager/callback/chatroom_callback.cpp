/*
 * Moves chat-room events from the library's thread to task thread 3. The closures that
 * ChatroomManager installs call these relays with events already parsed; each relay logs a few
 * fields and posts a task that calls the matching Notify method, which runs the observers. No
 * state is kept here, and apart from the enter steps nothing is filtered.
 */
#include "nim/manager/callback/chatroom_callback.h"

#include "base/base_thread_manager.h"
#include "common/log.h"
#include "nim/manager/chatroom_manager.h"

namespace {

using nim_comp::ChatroomManager;
using namespace nim_chatroom;

// The step at which the library reports how entering ended.
constexpr int kEnterStepDone = 5;

}  // namespace

void ChatroomCallback::OnReceiveMsgCallback(int64_t room_id, const ChatRoomMessage& msg) {
  LOG_INF(L"Chatroom:OnReceiveMsgCallback: {0} from client: {1}") << msg.client_msg_id_
                                                                  << msg.from_client_type_;
  // The message is captured by value, since the reference may end with this call while the task
  // runs later. The manager is looked up inside the task, not on the library's thread.
  PostTask(kThreadUiHelper,
           [room_id, msg] { ChatroomManager::GetInstance()->NotifyReceiveMsg(room_id, msg); });
}

void ChatroomCallback::OnSendMsgCallback(int64_t room_id, int error_code,
                                         const ChatRoomMessage& msg) {
  // The message's own room id: the one the library acknowledges.
  LOG_MSG(L"Chatroom:OnSendMsgCallback: id={0} msg_id={1} code={2}") << msg.room_id_
                                                                     << msg.client_msg_id_
                                                                     << error_code;
  // The observers get the room id that came with the event, while the log shows the one inside the
  // message.
  PostTask(kThreadUiHelper, [room_id, error_code, msg] {
    ChatroomManager::GetInstance()->NotifySendMsgAck(room_id, error_code, msg);
  });
}

void ChatroomCallback::OnEnterCallback(int64_t room_id, int step, int error_code,
                                       const ChatRoomInfo& info, const ChatRoomMemberInfo& my_info) {
  LOG_MSG(L"Chatroom:OnEnterCallback: id={0} step={1} code={2}") << room_id << step << error_code;
  // Observers are told once entering has ended, well or badly: the error code is passed on, not
  // tested. A step such as 3 leaves only its log line.
  if (step != kEnterStepDone) return;
  PostTask(kThreadUiHelper, [room_id, step, error_code, info, my_info] {
    ChatroomManager::GetInstance()->NotifyEnter(
        room_id, static_cast<NIMChatRoomEnterStep>(step), error_code, info, my_info);
  });
}

void ChatroomCallback::OnExitCallback(int64_t room_id, int error_code,
                                      NIMChatRoomExitReason exit_reason) {
  LOG_MSG(L"Chatroom:OnExitCallback: id={0} code={1}") << room_id << error_code;
  // The exit reason is not logged, but it reaches the observers.
  PostTask(kThreadUiHelper, [room_id, error_code, exit_reason] {
    ChatroomManager::GetInstance()->NotifyExit(room_id, error_code, exit_reason);
  });
}

void ChatroomCallback::OnNotificationCallback(int64_t room_id,
                                              const ChatRoomNotification& notification) {
  LOG_MSG(L"Chatroom:OnNotificationCallback: id={0}") << room_id;
  // The whole notification is copied into the task; the log names only the room.
  PostTask(kThreadUiHelper, [room_id, notification] {
    ChatroomManager::GetInstance()->NotifyNotification(room_id, notification);
  });
}

void ChatroomCallback::OnRegLinkConditionCallback(int64_t room_id, int condition) {
  LOG_MSG(L"Chatroom:OnRegLinkConditionCallback: id={0} condition={1}") << room_id << condition;
  // The condition travels as a plain number and is turned back into the enum for the observers.
  PostTask(kThreadUiHelper, [room_id, condition] {
    ChatroomManager::GetInstance()->NotifyLinkCondition(
        room_id, static_cast<NIMChatRoomLinkCondition>(condition));
  });
}
