#pragma once

// The SDK's chat-room plug-in: asks the IM server for the token that enters a chat
// room. Its answer runs on the SDK's thread, not on task thread 3.

#include <cstdint>
#include <functional>
#include <string>

#include "nim/nim_sdk_instance.h"

class NimPlugin {
 public:
  // (error code, result text: the room's token).
  using ChatRoomRequestEnterCallback = std::function<void(int, const std::string&)>;

  static void ChatroomRequestEnterAsync(int64_t room_id, const ChatRoomRequestEnterCallback& cb,
                                        const std::string& json_extension = "");

  static void ChatroomRequestEnterCallbackWrapper(int error_code, const char* result,
                                                  const char* json_extension,
                                                  const void* user_data);
};
