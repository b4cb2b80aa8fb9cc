// The call window's answers to the IM service's call events.

#include "call/call_header.h"
#include "call/call_window.h"
#include "common/log.h"
#include "ui/msg_box.h"

// Reports the failure before any window is shown. The number serves twice: code 500 goes out as
// bizId "500" and also ends the message text.
void CallWindow::SlotNimFailCall(nim::NIMResCode code) {
  ReportNimFailure(std::to_string(static_cast<int32_t>(code)));
  const std::wstring text = L"邀请失败：" + std::to_wstring(static_cast<int32_t>(code));
  ShowMsgBox(text, L"提示", 3);
  CLOG_CALL(L"CallWindow::SlotNimFailCall {0}") << text;
  ring.Play(nim_comp::kRingVoipNoResponse, false);
  EndCall();
}

void CallWindow::SlotNimAcceptSucc() {
  CallWindowDelegate* delegate = GetCallWindowDelegate();
  // A call that has already ended (the student hung up meanwhile) opens no lesson.
  if (!delegate->CheckNoLessonWindow() || closing) return;
  // Set before EndCall, so that the answered call is not declined or shown as missed.
  accepted = true;
  delegate->OnEnterOnlineClass();
  SetButtonMode(kButtonsOver);
  SetHeaderState(CallGifHeadFormEx::kConnecting);
  ring.Stop();
  CLOG_CALL(L"CallWindow::SlotNimAcceptSucc connect success {0}")
      << "Peer user accepted invite,current user start enter class room.";
  EndCall();
}

void CallWindow::SlotNimAcceptFail() {
  ring.Stop();
  ShowMsgBox(L"接收失败", L"提示", 3);
  // The signal brings no error code, so the bizId is empty.
  ReportNimFailure(std::string());
  CLOG_CALL(L"CallWindow::SlotNimAcceptFail {0}") << L"接收失败";
  EndCall();
}

// Closes this window after the call was answered elsewhere, with a sound only for a refusal. A
// parameter named `accepted` would hide the member of that name.
void CallWindow::SlotNimSyncAckNotify(bool acceptedElsewhere) {
  if (acceptedElsewhere) {
    SetHeaderState(CallGifHeadFormEx::kAcceptedElsewhere);
  } else {
    ring.Play(nim_comp::kRingVoipPeerReject, false);
    SetHeaderState(CallGifHeadFormEx::kRefusedElsewhere);
  }
  SetButtonMode(kButtonsOver);
  EndCall();
}

void CallWindow::SlotNimContorlBusy() { OnBusy(); }

void CallWindow::OnRtsHangupNotify(const std::string& sessionId, const std::string& uid) {
  (void)uid;
  CallWindowDelegate* delegate = GetCallWindowDelegate();
  // A hang-up of another session, such as an earlier call, must not end this one.
  if (sessionId != delegate->GetCallInfo().rts_session_id) return;
  // The session is hung up first; the signal then leads to SlotHangupByPeer, which finishes the
  // window.
  delegate->SessionHangup();
  CLOG_CALL(L"CallManager::OnHangupNotifyCallback {0}") << "Peer user close invite.";
  emit SignalHangupByPeer();
}
