// The call window's delegate of the running program: the call manager, the call API, the
// call session and the log facade.

#include <memory>
#include <mutex>

#include "call/call_api.h"
#include "call/call_manager.h"
#include "call/call_window.h"
#include "channel/call_session.h"
#include "log_upload/log_facade.h"
#include "log_upload/log_upload_info.h"

namespace {

// Keeps no call state of its own, only the observers of the current window and whether the session
// registration was made. The observers sit in a shared block, so the session's callbacks stay
// valid even if this delegate is replaced and destroyed.
class ProgramCallWindowDelegate : public CallWindowDelegate {
 public:
  // Each new window needs this call once. Qt removes the connections when the window is destroyed,
  // so the long-lived manager never signals a dead window.
  void ConnectWindow(CallWindow* w) override {
    CallManager* m = CallManager::GetInstance();
    QObject::connect(m, &CallManager::SignalNimFailCall, w, &CallWindow::SlotNimFailCall);
    QObject::connect(m, &CallManager::SignalAcceptByPeer, w, &CallWindow::SlotAcceptByPeer);
    QObject::connect(m, &CallManager::SignalRejectByPeer, w, &CallWindow::SlotRejectByPeer);
    QObject::connect(m, &CallManager::SignalFailCall, w, &CallWindow::SlotFailCall);
    QObject::connect(m, &CallManager::SignalNimAcceptSucc, w, &CallWindow::SlotNimAcceptSucc);
    QObject::connect(m, &CallManager::SignalNimAcceptFail, w, &CallWindow::SlotNimAcceptFail);
    QObject::connect(m, &CallManager::SignalNimSyncAckNotify, w,
                     &CallWindow::SlotNimSyncAckNotify);
    QObject::connect(m, &CallManager::SignalNimContorlBusy, w, &CallWindow::SlotNimContorlBusy);
    QObject::connect(m, &CallManager::SignalAgoraInviteBusy, w,
                     &CallWindow::SlotAgoraInviteBusy);
  }

  bool CheckNoLessonWindow() override { return CallManager::GetInstance()->CheckNoLessonWindow(); }
  void AcceptCall() override { CallManager::GetInstance()->AcceptCall(); }
  void RejectCall() override { CallManager::GetInstance()->RejectCall(); }
  void CancelCall() override { CallManager::GetInstance()->CancelCall(); }
  void HangupCall() override { CallManager::GetInstance()->HangupCall(); }
  void ResetCall() override { CallManager::GetInstance()->ResetCall(); }
  void CloseCall() override { CallManager::GetInstance()->CloseCall(); }
  void MarkCallFinished() override { CallManager::GetInstance()->MarkCallFinished(); }
  void OnEnterOnlineClass() override { CallManager::GetInstance()->OnEnterOnlineClass(); }
  void SendCallEndMessage(int endStatus) override {
    CallManager::GetInstance()->SendCallEndMessage(endStatus);
  }
  void ShowMissedCall() override { CallManager::GetInstance()->ShowMissedCall(); }
  One2OneCallInfo GetCallInfo() override { return CallManager::GetInstance()->GetCallInfo(); }
  int32_t GetServiceType() override { return CallManager::GetInstance()->GetServiceType(); }
  void CallStudent(const One2OneCallInfo& info) override {
    CallManager::GetInstance()->CallStudent(info);
  }

  void ActionIm(int64_t imId, bool flag, const std::string& action) override {
    // The window keeps ids signed and the API takes them unsigned. Non-negative ids pass
    // unchanged, but -1 would become 18446744073709551615.
    CallApi::ActionIm(static_cast<uint64_t>(imId), flag, action);
  }
  void AcceptIm(int64_t imId, int64_t peerId) override {
    CallApi::AcceptIm(static_cast<uint64_t>(imId), static_cast<uint64_t>(peerId));
  }
  void RejectIm(int64_t imId, int64_t peerId, int type) override {
    CallApi::RejectIm(static_cast<uint64_t>(imId), static_cast<uint64_t>(peerId), type);
  }

  // The session keeps its registrations for the life of the process: one pair is made,
  // and it forwards to the observers of the current window.
  void RegRtsHangupNotifyCb(const nim_comp::RtsHangupNotifyCb& cb) override {
    // Called before the lock is taken. If the session calls back before the observer is stored,
    // the callback finds it empty and does nothing.
    RegisterOnce();
    std::lock_guard<std::mutex> lock(observers_->mutex);
    // Replaces the previous window's observer, so only the window registered last hears of a
    // hang-up.
    observers_->rtsHangup = cb;
  }
  void RegInviteEndByPeerCb(const AGInviteManager::InviteCallback& cb) override {
    RegisterOnce();
    std::lock_guard<std::mutex> lock(observers_->mutex);
    observers_->inviteEnd = cb;
  }
  void SessionHangup() override { CallSession::GetInstance()->Hangup(); }
  void SessionReset() override { CallSession::GetInstance()->Reset(); }
  void DropInvite(const std::string& account) override {
    CallSession::GetInstance()->DropInvite(account);
  }

  // The leading :: picks the global function; without it the method would call itself without end.
  void ReportLogUploadInfo(const LogUploadInfo& info) override { ::ReportLogUploadInfo(info); }
  void UploadLogsAsync() override { LogFacade::Instance().UploadLogsAsync(); }

 private:
  // Shared with the session's callbacks, which run on task thread 3.
  struct Observers {
    // Guards both callbacks: the UI thread replaces them while the session's thread may be reading
    // them.
    std::mutex mutex;
    nim_comp::RtsHangupNotifyCb rtsHangup;
    AGInviteManager::InviteCallback inviteEnd;
  };

  // Has no lock around `registered_`, so it may run only on the UI thread. The flag covers both
  // registrations, whichever observer is set first.
  void RegisterOnce() {
    if (registered_) return;
    registered_ = true;
    // The lambdas capture this copy of the pointer and not `this`, which keeps the block alive for
    // as long as the session holds them.
    std::shared_ptr<Observers> observers = observers_;
    CallSession::GetInstance()->RegRtsHangupNotifyCb(
        [observers](const std::string& sessionId, const std::string& uid) {
          nim_comp::RtsHangupNotifyCb cb;
          {
            std::lock_guard<std::mutex> lock(observers->mutex);
            // Copied under the lock and called after it is released. Calling it while locked would
            // block the UI thread for the whole callback, and would deadlock if the callback
            // registered an observer itself.
            cb = observers->rtsHangup;
          }
          if (cb) cb(sessionId, uid);
        });
    CallSession::GetInstance()->RegInviteEndByPeerCb(
        [observers](std::string channel, std::string account, uint32_t uid, std::string extra) {
          AGInviteManager::InviteCallback cb;
          {
            std::lock_guard<std::mutex> lock(observers->mutex);
            cb = observers->inviteEnd;
          }
          // The strings are this callback's own copies, so they can be moved on to the observer.
          if (cb) cb(std::move(channel), std::move(account), uid, std::move(extra));
        });
  }

  std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
  bool registered_ = false;
};

}  // namespace

std::unique_ptr<CallWindowDelegate> MakeProgramCallWindowDelegate() {
  return std::make_unique<ProgramCallWindowDelegate>();
}
