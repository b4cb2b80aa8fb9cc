/*
 * Passes RTS commands on to NimRts and spreads RTS notifications over the registered observers.
 * The two directions do not meet: a command's result goes to the callback given with it, while an
 * event enters through a Notify method and goes to the ObserverTable of its kind. Each Reg method
 * adds to one table and returns the closure that takes the entry out again. A new kind of event
 * needs its own table, Reg method and Notify method, and a handler with its setter in RtsCallback.
 */
#include "nim/manager/rts_manager.h"

#include <utility>

namespace nim_comp {

RtsManager* RtsManager::GetInstance() {
  // A function-local static is initialized once even if several threads make the first call
  // together.
  static RtsManager instance;
  return &instance;
}

RtsManager::RtsManager() {
  // Made here, once: registrations may then come from any thread, and each only reads it.
  GetWeakFlag();
}

// The observer tables, being members, are destroyed before the weak-callback base. Unregister
// closures held elsewhere may outlive both, because a table's closure holds the table's state only
// through a weak_ptr.
RtsManager::~RtsManager() = default;

// ---- commands ----

void RtsManager::Start(int channel_type, const std::string& uid, RtsStartOptions options,
                       const RtsStartCb& cb) {
  // The options arrive by value and are moved on, so the caller's own object is untouched unless
  // it was moved in.
  NimRts::Start(channel_type, uid, std::move(options), cb);
}

void RtsManager::Ack(const std::string& session_id, int channel_type, bool accept,
                     bool data_record, bool audio_record, const RtsAckCb& cb) {
  // Three bools stand side by side here, so the compiler would not notice a change in their order.
  NimRts::Ack(session_id, channel_type, accept, data_record, audio_record, cb);
}

void RtsManager::Control(const std::string& session_id, const std::string& info,
                         const RtsControlCb& cb) {
  NimRts::Control(session_id, info, cb);
}

void RtsManager::CreateConf(const std::string& name, const std::string& custom_info,
                            const RtsCreateConfCb& cb) {
  NimRts::CreateConf(name, custom_info, cb);
}

void RtsManager::JoinConf(const std::string& name, bool record, const RtsJoinConfCb& cb) {
  NimRts::JoinConf(name, record, cb);
}

void RtsManager::Hangup(const std::string& session_id, const RtsHangupCb& cb) {
  NimRts::Hangup(session_id, cb);
}

void RtsManager::SendData(const std::string& session_id, int channel_type,
                          const std::string& data, const std::string& uid) {
  // There is no callback and no return value: this call gives the caller no word on whether the
  // data went out.
  NimRts::SendData(session_id, channel_type, data, uid);
}

// ---- observers ----

template <typename Fn>
RtsManager::UnregisterCallback RtsManager::Register(ObserverTable<Fn>& table, const Fn& cb) {
  // The table keeps its own copy of cb, so the caller's may go away. The closure that erases the
  // entry is then tied to the manager's weak flag, on top of the table's own weak_ptr. All the Reg
  // methods pass through here, so a change to this line changes every kind.
  return ToWeakCallback(table.Add(cb));
}

RtsManager::UnregisterCallback RtsManager::RegStartNotifyCb(const RtsStartNotifyCb& cb) {
  return Register(start_observers_, cb);
}

RtsManager::UnregisterCallback RtsManager::RegAckNotifyCb(const RtsAckNotifyCb& cb) {
  return Register(ack_observers_, cb);
}

RtsManager::UnregisterCallback RtsManager::RegSyncAckNotifyCb(const RtsAckNotifyCb& cb) {
  // Acks and sync-acks share a callback type but not a table, so an observer wanting both must
  // register twice.
  return Register(sync_ack_observers_, cb);
}

RtsManager::UnregisterCallback RtsManager::RegConnectNotifyCb(const RtsConnectNotifyCb& cb) {
  return Register(connect_observers_, cb);
}

RtsManager::UnregisterCallback RtsManager::RegMemberChangeCb(const RtsMemberChangeCb& cb) {
  return Register(member_change_observers_, cb);
}

RtsManager::UnregisterCallback RtsManager::RegHangupNotifyCb(const RtsHangupNotifyCb& cb) {
  return Register(hangup_observers_, cb);
}

RtsManager::UnregisterCallback RtsManager::RegControlNotifyCb(const RtsControlNotifyCb& cb) {
  return Register(control_observers_, cb);
}

RtsManager::UnregisterCallback RtsManager::RegRecDataCb(const RtsRecDataCb& cb) {
  return Register(rec_data_observers_, cb);
}

// ---- notifiers ----

void RtsManager::NotifyStart(const std::string& session_id, int channel_type,
                             const std::string& uid, const std::string& custom_info,
                             const std::string& channel_id) {
  // The table calls the observers from a snapshot without holding its lock, so an observer may
  // call the Reg methods or its unregister closure from inside.
  start_observers_.Notify(session_id, channel_type, uid, custom_info, channel_id);
}

void RtsManager::NotifyAck(const std::string& session_id, int channel_type, bool accept,
                           const std::string& uid) {
  ack_observers_.Notify(session_id, channel_type, accept, uid);
}

void RtsManager::NotifySyncAck(const std::string& session_id, int channel_type, bool accept,
                               const std::string& json_extension) {
  sync_ack_observers_.Notify(session_id, channel_type, accept, json_extension);
}

void RtsManager::NotifyConnect(const std::string& session_id, int channel_type, int code,
                               const std::string& json_extension) {
  connect_observers_.Notify(session_id, channel_type, code, json_extension);
}

void RtsManager::NotifyMemberChange(const std::string& session_id, int channel_type,
                                    const std::string& uid, int type) {
  member_change_observers_.Notify(session_id, channel_type, uid, type);
}

void RtsManager::NotifyHangup(const std::string& session_id, const std::string& uid) {
  hangup_observers_.Notify(session_id, uid);
}

void RtsManager::NotifyControl(const std::string& session_id, const std::string& info,
                               const std::string& uid) {
  control_observers_.Notify(session_id, info, uid);
}

void RtsManager::NotifyRecData(const std::string& session_id, int channel_type,
                               const std::string& uid, const std::string& data) {
  rec_data_observers_.Notify(session_id, channel_type, uid, data);
}

}  // namespace nim_comp
