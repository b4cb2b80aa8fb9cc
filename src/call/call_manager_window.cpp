// The manager's default way to the call window and the missed-call notice.

#include "call/call_manager.h"
#include "call/call_window.h"
#include "call/missed_call_form.h"

// The hooks capture nothing and look the window up on each call, so they stay valid when one
// window closes and another opens.
void InstallCallWindowHooks(CallManagerHooks& hooks) {
  hooks.isCallWindowOpen = [] { return GetCallWindow() != nullptr; };
  hooks.showCallWindow = [](const One2OneCallInfo& call) {
    CallWindowInfo info;
    info.isCaller = call.is_caller;
    info.peerName = call.parent_name;
    info.peerHeadUrl = call.peer_head_url;
    info.peerId = call.peer_uid;
    // Only course type 2 opens the window as a trial lesson; other types leave the flag false.
    info.isAudition = call.course_type == 2;
    info.trialBalance = call.trial_balance;
    ShowCallWindow(info);
  };
  hooks.setCallWindowImId = [](int64_t im_id) {
    // An id that arrives when no window is open is dropped.
    if (CallWindow* window = GetCallWindow()) window->SetImId(im_id);
  };
  hooks.setCallWindowPeerName = [](const std::string& name) {
    if (CallWindow* window = GetCallWindow()) window->SetPeerName(name);
  };
  hooks.showMissedCallsForm = [](const PeerCallBasicInfo& info, int64_t call_ms) {
    ShowMissedCallsForm(info, call_ms);
  };
}
