#pragma once

// The SDK's real-time sessions (RTS): data channels between two accounts, or among the
// members of a named conference, that carry invitations, control texts and raw data.
// Each command calls its export once, from the caller's thread; its result reaches the
// caller's function once, on task thread 3, and never when the function is empty or
// the export is missing. The notifications (incoming session, answers, connection,
// members, control texts, hang-ups, data) reach the function registered for their kind
// on task thread 3, in the order the SDK reported them. Texts are UTF-8 as the SDK
// gave them; data is a byte string whose length, not a terminator, bounds it.

#include <cstdint>
#include <functional>
#include <string>

#include "nim/nim_sdk_instance.h"

namespace nim {

// The options of a session start; every member is written to the start's JSON under
// its own name.
struct RtsStartOptions {
  bool custom_video = false;
  bool custom_audio = false;
  bool data_record = false;
  bool audio_record = false;
  std::string apns;         // push text shown to the invited account
  std::string custom_info;  // free text handed to the invited account
  bool push_enable = true;
  bool need_badge = true;
  bool need_nick = true;
  std::string payload;
  std::string sound;
  bool keepcalling = true;

  // All twelve members, compact, keys in ascending order.
  std::string ToJsonString() const;
};

}  // namespace nim

class NimRts {
 public:
  // (code, session id, channel type, account, channel id as text).
  using StartCallback = std::function<void(nim::NIMResCode, const std::string&, int,
                                           const std::string&, const std::string&)>;
  // (code, session id, channel type, accepted).
  using AckCallback = std::function<void(nim::NIMResCode, const std::string&, int, bool)>;
  // (code, session id, control text).
  using ControlCallback =
      std::function<void(nim::NIMResCode, const std::string&, const std::string&)>;
  using CreateConfCallback = std::function<void(nim::NIMResCode)>;
  // (code, session id, channel id, custom info).
  using JoinConfCallback =
      std::function<void(nim::NIMResCode, const std::string&, int64_t, const std::string&)>;
  // (code, session id).
  using HangupCallback = std::function<void(nim::NIMResCode, const std::string&)>;

  // (session id, channel type, calling account, custom info, channel id as text).
  using StartNotifyCallback = std::function<void(const std::string&, int, const std::string&,
                                                 const std::string&, const std::string&)>;
  // (session id, channel type, accepted, answering account).
  using AckNotifyCallback =
      std::function<void(const std::string&, int, bool, const std::string&)>;
  // (session id, channel type, accepted, the SDK's JSON extension).
  using SyncAckNotifyCallback =
      std::function<void(const std::string&, int, bool, const std::string&)>;
  // (session id, channel type, code, the SDK's JSON extension).
  using ConnectNotifyCallback =
      std::function<void(const std::string&, int, int, const std::string&)>;
  // (session id, channel type, account, member-change code).
  using MemberChangeCallback =
      std::function<void(const std::string&, int, const std::string&, int)>;
  // (session id, control text, account).
  using ControlNotifyCallback =
      std::function<void(const std::string&, const std::string&, const std::string&)>;
  // (session id, account).
  using HangupNotifyCallback = std::function<void(const std::string&, const std::string&)>;
  // (session id, channel type, account, data).
  using RecDataCallback =
      std::function<void(const std::string&, int, const std::string&, const std::string&)>;

  static void Start(int channel_type, const std::string& uid, nim::RtsStartOptions options,
                    const StartCallback& cb);
  static void Ack(const std::string& session_id, int channel_type, bool accept,
                  bool data_record, bool audio_record, const AckCallback& cb);
  static void Control(const std::string& session_id, const std::string& info,
                      const ControlCallback& cb);
  static void CreateConf(const std::string& name, const std::string& custom_info,
                         const CreateConfCallback& cb);
  static void JoinConf(const std::string& name, bool record, const JoinConfCallback& cb);
  static void Hangup(const std::string& session_id, const HangupCallback& cb);
  // To one member (uid) or, with an empty uid, to every member. Data beyond what the
  // SDK's 32-bit length can state is not sent at all, rather than cut short.
  static void SendData(const std::string& session_id, int channel_type, const std::string& data,
                       const std::string& uid);

  // Each replaces the function of its kind; an empty one drops that kind.
  static void SetStartNotifyCbFunc(const StartNotifyCallback& cb);
  static void SetAckNotifyCbFunc(const AckNotifyCallback& cb);
  static void SetSyncAckNotifyCbFunc(const SyncAckNotifyCallback& cb);
  static void SetConnectNotifyCbFunc(const ConnectNotifyCallback& cb);
  static void SetMemberChangeCbFunc(const MemberChangeCallback& cb);
  static void SetControlNotifyCbFunc(const ControlNotifyCallback& cb);
  static void SetHangupNotifyCbFunc(const HangupNotifyCallback& cb);
  static void SetRecDataCbFunc(const RecDataCallback& cb);

  // Callbacks of the SDK.
  static void StartCallbackWrapper(int code, const char* session_id, int channel_type,
                                   const char* uid, const char* json_extension,
                                   const void* user_data);
  static void AckCallbackWrapper(int code, const char* session_id, int channel_type, bool accept,
                                 const char* json_extension, const void* user_data);
  static void ControlCallbackWrapper(int code, const char* session_id, const char* info,
                                     const char* json_extension, const void* user_data);
  static void CreateConfCallbackWrapper(int code, const char* json_extension,
                                        const void* user_data);
  static void JoinConfCallbackWrapper(int code, const char* session_id,
                                      const char* json_extension, const void* user_data);
  static void HangupCallbackWrapper(int code, const char* session_id, const char* json_extension,
                                    const void* user_data);

  static void StartNotifyCallbackWrapper(const char* session_id, int channel_type,
                                         const char* uid, const char* json_extension,
                                         const void* user_data);
  static void AckNotifyCallbackWrapper(const char* session_id, int channel_type, bool accept,
                                       const char* uid, const char* json_extension,
                                       const void* user_data);
  static void SyncAckNotifyCallbackWrapper(const char* session_id, int channel_type, bool accept,
                                           const char* json_extension, const void* user_data);
  static void ConnectNotifyCallbackWrapper(const char* session_id, int channel_type, int code,
                                           const char* json_extension, const void* user_data);
  static void MemberChangeCallbackWrapper(const char* session_id, int channel_type, int type,
                                          const char* uid, const char* json_extension,
                                          const void* user_data);
  static void ControlNotifyCallbackWrapper(const char* session_id, const char* info,
                                           const char* uid, const char* json_extension,
                                           const void* user_data);
  static void HangupNotifyCallbackWrapper(const char* session_id, const char* uid,
                                          const char* json_extension, const void* user_data);
  static void RecDataCallbackWrapper(const char* session_id, int channel_type, const char* uid,
                                     const char* data, unsigned int size,
                                     const char* json_extension, const void* user_data);
};
