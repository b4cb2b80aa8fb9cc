/*
 * Asks for entry to a chat room with a one-time holder of the callback, which the answer's wrapper
 * calls directly, without posting, and then frees.
 */
#include "nim/nim_plugin.h"

void NimPlugin::ChatroomRequestEnterAsync(int64_t room_id, const ChatRoomRequestEnterCallback& cb,
                                          const std::string& json_extension) {
  nim::CallOneShot(cb, [&](const void* holder) {
    auto request = NIM_CLIENT_EXPORT(nim_plugin_chatroom_request_enter_async);
    request.fn(room_id, json_extension.c_str(), &NimPlugin::ChatroomRequestEnterCallbackWrapper,
               holder);
    return request.found;
  });
}

void NimPlugin::ChatroomRequestEnterCallbackWrapper(int error_code, const char* result,
                                                    const char*, const void* user_data) {
  if (!user_data) return;
  // An empty callback is skipped, but its holder is still freed below.
  if (nim::HasFunction<ChatRoomRequestEnterCallback>(user_data))
    (*nim::HolderOf<ChatRoomRequestEnterCallback>(user_data))(error_code,
                                                               nim::PCharToString(result));
  // Comes last because the call above runs the function inside the holder.
  nim::FreeHolder<ChatRoomRequestEnterCallback>(user_data);
}
