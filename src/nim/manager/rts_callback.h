#pragma once

// The SDK-wide RTS notifications, as installed once at IM start-up through the NimRts
// setters (OnStartNotify with SetStartNotifyCbFunc, and so on). They run on task
// thread 3 and hand their values unchanged to the RTS manager, creating it if needed.

#include <string>

class RtsCallback {
 public:
  // The eight setters, in the start-up's order.
  static void RegisterAll();

  static void OnStartNotify(const std::string& session_id, int channel_type,
                            const std::string& uid, const std::string& custom_info,
                            const std::string& channel_id);
  static void OnAckNotify(const std::string& session_id, int channel_type, bool accept,
                          const std::string& uid);
  static void OnSyncAckNotify(const std::string& session_id, int channel_type, bool accept,
                              const std::string& json_extension);
  static void OnConnectNotify(const std::string& session_id, int channel_type, int code,
                              const std::string& json_extension);
  static void OnMemberChange(const std::string& session_id, int channel_type,
                             const std::string& uid, int type);
  static void OnHangupNotify(const std::string& session_id, const std::string& uid);
  static void OnControlNotify(const std::string& session_id, const std::string& info,
                              const std::string& uid);
  static void OnRecData(const std::string& session_id, int channel_type, const std::string& uid,
                        const std::string& data);
};
