/*
 * Connects the SDK layer's RTS notifications to the program's RtsManager. RegisterAll hands NimRts
 * one static function per kind of event; when one is called, it fetches the manager and runs the
 * matching Notify method, which calls that kind's observers before it returns. Nothing is stored,
 * filtered or converted on the way, so the handlers depend on no object of this class. An observer
 * that takes long therefore holds up the observers after it and the thread that delivered the
 * event.
 */
#include "nim/manager/rts_callback.h"

#include "nim/manager/rts_manager.h"
#include "nim/nim_rts.h"

using nim_comp::RtsManager;

// Until this has run, observers registered with the manager get no events from the SDK.
void RtsCallback::RegisterAll() {
  NimRts::SetStartNotifyCbFunc(&RtsCallback::OnStartNotify);
  NimRts::SetAckNotifyCbFunc(&RtsCallback::OnAckNotify);
  NimRts::SetSyncAckNotifyCbFunc(&RtsCallback::OnSyncAckNotify);
  NimRts::SetConnectNotifyCbFunc(&RtsCallback::OnConnectNotify);
  NimRts::SetMemberChangeCbFunc(&RtsCallback::OnMemberChange);
  NimRts::SetHangupNotifyCbFunc(&RtsCallback::OnHangupNotify);
  NimRts::SetControlNotifyCbFunc(&RtsCallback::OnControlNotify);
  NimRts::SetRecDataCbFunc(&RtsCallback::OnRecData);
}

void RtsCallback::OnStartNotify(const std::string& session_id, int channel_type,
                                const std::string& uid, const std::string& custom_info,
                                const std::string& channel_id) {
  RtsManager::GetInstance()->NotifyStart(session_id, channel_type, uid, custom_info, channel_id);
}

void RtsCallback::OnAckNotify(const std::string& session_id, int channel_type, bool accept,
                              const std::string& uid) {
  RtsManager::GetInstance()->NotifyAck(session_id, channel_type, accept, uid);
}

void RtsCallback::OnSyncAckNotify(const std::string& session_id, int channel_type, bool accept,
                                  const std::string& json_extension) {
  // Has the same argument types as NotifyAck, so a mix-up would compile, but the last string is
  // JSON and not an account.
  RtsManager::GetInstance()->NotifySyncAck(session_id, channel_type, accept, json_extension);
}

void RtsCallback::OnConnectNotify(const std::string& session_id, int channel_type, int code,
                                  const std::string& json_extension) {
  RtsManager::GetInstance()->NotifyConnect(session_id, channel_type, code, json_extension);
}

void RtsCallback::OnMemberChange(const std::string& session_id, int channel_type,
                                 const std::string& uid, int type) {
  RtsManager::GetInstance()->NotifyMemberChange(session_id, channel_type, uid, type);
}

void RtsCallback::OnHangupNotify(const std::string& session_id, const std::string& uid) {
  RtsManager::GetInstance()->NotifyHangup(session_id, uid);
}

void RtsCallback::OnControlNotify(const std::string& session_id, const std::string& info,
                                  const std::string& uid) {
  RtsManager::GetInstance()->NotifyControl(session_id, info, uid);
}

void RtsCallback::OnRecData(const std::string& session_id, int channel_type,
                            const std::string& uid, const std::string& data) {
  RtsManager::GetInstance()->NotifyRecData(session_id, channel_type, uid, data);
}
