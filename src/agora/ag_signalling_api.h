#pragma once

#include <cstdint>
#include <string>

// The client's only contact with the signalling SDK. Instance creates the process's one
// SDK instance, the first time it is given a non-empty application id, and installs the
// client's event handler on it. Every operation forwards to the SDK, each text as its
// bytes and their full length; until the instance exists they do nothing (GetStatus is
// false). Outcomes come back only as events (AGSignallingCallBack). Any thread may call.
class AGSignallingApi {
 public:
  // The process-wide wrapper; the SDK instance is created once, from the first non-empty
  // id (later ids change nothing).
  static AGSignallingApi* Instance(std::string app_id);

  void Login(std::string vendor_key, std::string account, std::string token, uint32_t uid,
             std::string device_id);
  void Logout();
  void ChannelJoin(std::string channel);
  void ChannelLeave(std::string channel);
  void ChannelInviteUser2(std::string channel, std::string account, std::string extra);
  void ChannelInviteAccept(std::string channel, std::string account, uint32_t uid,
                           std::string extra);
  void ChannelInviteRefuse(std::string channel, std::string account, uint32_t uid,
                           std::string extra);
  void ChannelInviteEnd(std::string channel, std::string account, uint32_t uid);
  void MessageInstantSend(std::string account, uint32_t uid, std::string message,
                          std::string message_id);
  void MessageChannelSend(std::string channel, std::string message, std::string message_id);
  // Runs the SDK's event delivery; may last as long as the SDK runs.
  void Start();
  void Stop();
  // True while logged in.
  bool GetStatus();
  // The SDK's login state number; 0 without an instance.
  int32_t GetState();

 private:
  AGSignallingApi() = default;
};
