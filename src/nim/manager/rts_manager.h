#pragma once

// The program's one entry to the SDK's real-time sessions (RTS). Commands go straight
// to NimRts, on the caller's thread; each result comes once, on task thread 3, to the
// callback given with the command (none for an empty one). The SDK's eight kinds of
// notification reach the manager through RtsCallback and fan out to the observers
// registered for that kind, on task thread 3, one after another in ascending
// registration-id order (ids are addresses, so no observer may rely on running before
// another). Registering, unregistering and notifying are safe from any thread; an
// observer may unregister itself or another one while it runs. The manager keeps no
// session state: callers keep their session ids.

#include <cstdint>
#include <functional>
#include <string>

#include "base/weak_callback.h"
#include "nim/manager/observer_table.h"
#include "nim/nim_rts.h"

namespace nim_comp {

using RtsStartOptions = nim::RtsStartOptions;

using RtsStartCb = NimRts::StartCallback;
using RtsAckCb = NimRts::AckCallback;
using RtsControlCb = NimRts::ControlCallback;
using RtsCreateConfCb = NimRts::CreateConfCallback;
using RtsJoinConfCb = NimRts::JoinConfCallback;
using RtsHangupCb = NimRts::HangupCallback;

// (session id, channel type, calling account, custom info, channel id as text).
using RtsStartNotifyCb = std::function<void(const std::string&, int, const std::string&,
                                            const std::string&, const std::string&)>;
// (session id, channel type, accepted, answering account); for a sync-ack the fourth
// value is the SDK's JSON extension instead.
using RtsAckNotifyCb = std::function<void(const std::string&, int, bool, const std::string&)>;
// (session id, channel type, code, the SDK's JSON extension).
using RtsConnectNotifyCb = std::function<void(const std::string&, int, int, const std::string&)>;
// (session id, channel type, member's account, member-change code).
using RtsMemberChangeCb = std::function<void(const std::string&, int, const std::string&, int)>;
// (session id, account that hung up).
using RtsHangupNotifyCb = std::function<void(const std::string&, const std::string&)>;
// (session id, control text, sender's account).
using RtsControlNotifyCb =
    std::function<void(const std::string&, const std::string&, const std::string&)>;
// (session id, channel type, sender's account, data: every byte, zero bytes included).
using RtsRecDataCb =
    std::function<void(const std::string&, int, const std::string&, const std::string&)>;

class RtsManager : public nbase::SupportWeakCallback {
 public:
  // Erases its observer; does nothing once the manager is gone, or a second time.
  using UnregisterCallback = std::function<void()>;

  // The one manager, made on first use and destroyed with the static objects at exit.
  static RtsManager* GetInstance();

  // The program uses GetInstance; a manager of its own serves a test.
  RtsManager();
  ~RtsManager() override;
  RtsManager(const RtsManager&) = delete;
  RtsManager& operator=(const RtsManager&) = delete;

  // ---- commands ----
  void Start(int channel_type, const std::string& uid, RtsStartOptions options,
             const RtsStartCb& cb);
  void Ack(const std::string& session_id, int channel_type, bool accept, bool data_record,
           bool audio_record, const RtsAckCb& cb);
  void Control(const std::string& session_id, const std::string& info, const RtsControlCb& cb);
  void CreateConf(const std::string& name, const std::string& custom_info,
                  const RtsCreateConfCb& cb);
  void JoinConf(const std::string& name, bool record, const RtsJoinConfCb& cb);
  void Hangup(const std::string& session_id, const RtsHangupCb& cb);
  // To the member `uid`, or to every member when it is empty.
  void SendData(const std::string& session_id, int channel_type, const std::string& data,
                const std::string& uid);

  // ---- observers (none may be empty) ----
  UnregisterCallback RegStartNotifyCb(const RtsStartNotifyCb& cb);
  UnregisterCallback RegAckNotifyCb(const RtsAckNotifyCb& cb);
  UnregisterCallback RegSyncAckNotifyCb(const RtsAckNotifyCb& cb);
  UnregisterCallback RegConnectNotifyCb(const RtsConnectNotifyCb& cb);
  UnregisterCallback RegMemberChangeCb(const RtsMemberChangeCb& cb);
  UnregisterCallback RegHangupNotifyCb(const RtsHangupNotifyCb& cb);
  UnregisterCallback RegControlNotifyCb(const RtsControlNotifyCb& cb);
  UnregisterCallback RegRecDataCb(const RtsRecDataCb& cb);

  // ---- notifiers: call every observer of their kind ----
  void NotifyStart(const std::string& session_id, int channel_type, const std::string& uid,
                   const std::string& custom_info, const std::string& channel_id);
  void NotifyAck(const std::string& session_id, int channel_type, bool accept,
                 const std::string& uid);
  void NotifySyncAck(const std::string& session_id, int channel_type, bool accept,
                     const std::string& json_extension);
  void NotifyConnect(const std::string& session_id, int channel_type, int code,
                     const std::string& json_extension);
  void NotifyMemberChange(const std::string& session_id, int channel_type,
                          const std::string& uid, int type);
  void NotifyHangup(const std::string& session_id, const std::string& uid);
  void NotifyControl(const std::string& session_id, const std::string& info,
                     const std::string& uid);
  void NotifyRecData(const std::string& session_id, int channel_type, const std::string& uid,
                     const std::string& data);

 private:
  template <typename Fn>
  UnregisterCallback Register(ObserverTable<Fn>& table, const Fn& cb);

  ObserverTable<RtsStartNotifyCb> start_observers_;
  ObserverTable<RtsAckNotifyCb> ack_observers_;
  ObserverTable<RtsAckNotifyCb> sync_ack_observers_;
  ObserverTable<RtsConnectNotifyCb> connect_observers_;
  ObserverTable<RtsMemberChangeCb> member_change_observers_;
  ObserverTable<RtsHangupNotifyCb> hangup_observers_;
  ObserverTable<RtsControlNotifyCb> control_observers_;
  ObserverTable<RtsRecDataCb> rec_data_observers_;
};

}  // namespace nim_comp
