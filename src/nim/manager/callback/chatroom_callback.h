#pragma once

// The relays of the chat-room events: called on the library's thread with the parsed
// event, each logs it and posts it to task thread 3, where the chat-room manager calls
// its observers. Enter steps other than 5 are only logged.

#include <cstdint>

#include "nim/nim_chatroom.h"

class ChatroomCallback {
 public:
  static void OnReceiveMsgCallback(int64_t room_id, const nim_chatroom::ChatRoomMessage& msg);
  static void OnSendMsgCallback(int64_t room_id, int error_code,
                                const nim_chatroom::ChatRoomMessage& msg);
  static void OnEnterCallback(int64_t room_id, int step, int error_code,
                              const nim_chatroom::ChatRoomInfo& info,
                              const nim_chatroom::ChatRoomMemberInfo& my_info);
  static void OnExitCallback(int64_t room_id, int error_code,
                             nim_chatroom::NIMChatRoomExitReason exit_reason);
  static void OnNotificationCallback(int64_t room_id,
                                     const nim_chatroom::ChatRoomNotification& notification);
  static void OnRegLinkConditionCallback(int64_t room_id, int condition);
};
