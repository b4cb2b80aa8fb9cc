#pragma once

// The SDK's recent sessions (the chat list): the query, deleting one or all, zeroing a
// session's unread count, sticking on top, extension data and the change callback.
// Results reach the callbacks on task thread 3.

#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include <json/value.h>

#include "nim/nim_sdk_instance.h"

namespace nim {

struct SessionData {
  std::string id_;
  NIMSessionType type_ = NIMSessionType(0);
  int32_t unread_count_ = 0;
  int32_t command_ = 0;
  std::string msg_id_;  // "msg_client_id"
  std::string msg_sender_accid_;  // "msg_from_account"
  int64_t msg_timetag_ = 0;
  int32_t msg_type_ = 1000;
  std::string msg_content_;  // "msg_body"
  std::string msg_attach_;
  int32_t msg_status_ = 0;
  int32_t msg_sub_status_ = 0;
  bool last_updated_msg_ = true;
  bool placed_on_top_ = false;  // "top"
  std::string extend_data_;
};

struct SessionDataList {
  int32_t count_ = 0;
  int32_t unread_count_ = 0;  // "unread_counts"
  std::list<SessionData> sessions_;
};

// Every key is read; a missing one gives "", 0 or false.
void ParseSessionData(const Json::Value& value, SessionData& out);
// False (record untouched) unless the text is a JSON object.
bool ParseSessionDataJson(const std::string& text, SessionData& out);
// False unless a JSON object; sessions are appended.
bool ParseSessionDataList(const std::string& text, SessionDataList& out);

}  // namespace nim

class NimSession {
 public:
  // (code, session, total unread count).
  using ChangeCallback = std::function<void(nim::NIMResCode, const nim::SessionData&, int)>;
  using DeleteRecentSessionCallback = ChangeCallback;
  using DeleteAllRecentSessionCallback = ChangeCallback;
  using SetUnreadCountZeroCallback = ChangeCallback;
  using SetTopCallback = ChangeCallback;
  using SetExtendDataCallback = ChangeCallback;
  // (total unread count, sessions).
  using QueryRecentSessionCallback = std::function<void(int, const nim::SessionDataList&)>;

  // The largest extension data SetExtendData takes, in bytes.
  static constexpr size_t kMaxExtendDataBytes = 4096;

  static void QueryAllRecentSessionAsync(const QueryRecentSessionCallback& cb,
                                         const std::string& json_extension = "");
  // False, with no call, for an empty id (or too long data) or a missing export.
  static bool DeleteRecentSessionAsync(nim::NIMSessionType to_type, const std::string& id,
                                       const DeleteRecentSessionCallback& cb,
                                       const std::string& json_extension = "");
  static void DeleteAllRecentSessionAsync(const DeleteAllRecentSessionCallback& cb,
                                          const std::string& json_extension = "");
  static bool SetUnreadCountZeroAsync(nim::NIMSessionType to_type, const std::string& id,
                                      const SetUnreadCountZeroCallback& cb,
                                      const std::string& json_extension = "");
  static bool SetTop(nim::NIMSessionType to_type, const std::string& id, bool top,
                     const SetTopCallback& cb, const std::string& json_extension = "");
  static bool SetExtendData(nim::NIMSessionType to_type, const std::string& id,
                            const std::string& data, const SetExtendDataCallback& cb,
                            const std::string& json_extension = "");
  static void RegChangeCb(const ChangeCallback& cb, const std::string& json_extension = "");
  // Releases the registered callback; after NimClient::Cleanup only.
  static void UnregisterCallbacks();

  // Callbacks of the SDK.
  static void SessionOperationCallbackWrapper(int rescode, const char* result, int total_unread,
                                              const char* json_extension, const void* user_data);
  static void ChangeCallbackWrapper(int rescode, const char* result, int total_unread,
                                    const char* json_extension, const void* user_data);
  static void QueryAllRecentSessionCallbackWrapper(int total_unread, const char* result,
                                                   const char* json_extension,
                                                   const void* user_data);
};
