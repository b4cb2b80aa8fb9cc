#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "agora/ag_invite_manager.h"
#include "base/weak_callback.h"
#include "common/call_records.h"
#include "nim/manager/ring.h"
#include "nim/manager/rts_manager.h"
#include "nim/nim_sdk_instance.h"
#include "ui/base_window.h"

namespace Ui {
class CallForm;
}
class CallGifHeadFormEx;
class CallWindow;
struct LogUploadInfo;

// What the call manager tells the call window about the call it opens.
struct CallWindowInfo {
  bool isCaller = true;     // the teacher places the call (outgoing)
  std::string peerName;     // UTF-8, the name shown for the called side
  std::string peerHeadUrl;  // the student's head image
  int64_t peerId = 0;       // the student's user id
  bool isAudition = false;  // a call to a free trial lesson
  int32_t trialBalance = 0;  // remaining trial time in minutes
};

// What the call window and the missed-call notice ask of the call controller, the call
// API, the call session and the log reports. The program's own forwards to CallManager,
// CallApi, CallSession and the log facade; tests install a recorder. All calls come
// from the UI thread except the two session registrations' callbacks, which the
// session calls on task thread 3.
class CallWindowDelegate {
 public:
  virtual ~CallWindowDelegate() = default;

  // Connects the call manager's signals to the window's slots (automatic connections).
  virtual void ConnectWindow(CallWindow* window) = 0;

  // The call manager's operations.
  virtual bool CheckNoLessonWindow() = 0;
  virtual void AcceptCall() = 0;
  virtual void RejectCall() = 0;
  virtual void CancelCall() = 0;
  virtual void HangupCall() = 0;
  virtual void ResetCall() = 0;
  virtual void CloseCall() = 0;
  virtual void MarkCallFinished() = 0;
  virtual void OnEnterOnlineClass() = 0;
  virtual void SendCallEndMessage(int endStatus) = 0;
  virtual void ShowMissedCall() = 0;
  virtual One2OneCallInfo GetCallInfo() = 0;
  virtual int32_t GetServiceType() = 0;
  virtual void CallStudent(const One2OneCallInfo& info) = 0;

  // The call API's requests (fire and forget).
  virtual void ActionIm(int64_t imId, bool flag, const std::string& action) = 0;
  virtual void AcceptIm(int64_t imId, int64_t peerId) = 0;
  virtual void RejectIm(int64_t imId, int64_t peerId, int type) = 0;

  // The call session.
  virtual void RegRtsHangupNotifyCb(const nim_comp::RtsHangupNotifyCb& cb) = 0;
  virtual void RegInviteEndByPeerCb(const AGInviteManager::InviteCallback& cb) = 0;
  virtual void SessionHangup() = 0;
  virtual void SessionReset() = 0;
  virtual void DropInvite(const std::string& account) = 0;

  // Log reports and the upload of the collected logs.
  virtual void ReportLogUploadInfo(const LogUploadInfo& info) = 0;
  virtual void UploadLogsAsync() = 0;
};

// The delegate in use: the installed one, else the program's own (made on first use).
CallWindowDelegate* GetCallWindowDelegate();
// Replaces the delegate (tests); null returns to the program's own.
void SetCallWindowDelegateForTesting(std::unique_ptr<CallWindowDelegate> delegate);

// Shows, raises and activates the open call window, or makes, registers and shows a new
// one for `info` (an open window keeps its own call; `info` is then not used).
CallWindow* ShowCallWindow(const CallWindowInfo& info);
// The open call window, or null.
CallWindow* GetCallWindow();

// The small frameless window of a call being set up: an outgoing call shows the student,
// a countdown and Cancel; an incoming one Accept and Reject. It rings, times the
// invitation out after 60 s, turns every outcome into a status text, a sound and a final
// Confirm button, reports the outcome (call API actions and call events) and closes 4 s
// after the call ended or was accepted. One at a time, registered as
// "CallWindow"/"CallWindow".
//
// Every outcome ends in EndCall, which runs once (`closing`); after it the buttons, the
// time-out, the header's close and the acceptance do nothing. The delayed and repeated
// tasks run on task thread 3 on the replaceable clock and only emit the window's own
// signals, each guarded by the window's weak flag (and the time-out and countdown by
// their own flags, which accepting, rejecting and closing cancel). UI thread only, except
// OnRtsHangupNotify and OnInviteEndByPeer (task thread 3).
class CallWindow : public BaseWindow, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  // Outcome codes kept in endStatus and sent with the end message.
  enum EndStatus {
    kEndNone = -1,
    kEndHangupByPeer = 1,
    kEndCancelled = 2,
    kEndRejected = 3,
    kEndAccepted = 4,
    kEndTimeout = 5,
    kEndBusy = 6,
  };
  // Button sets of SetButtonMode.
  enum ButtonMode { kButtonsIncoming = 0, kButtonsOutgoing = 1, kButtonsOver = 2 };

  explicit CallWindow(CallWindowInfo info, QWidget* parent = nullptr);
  ~CallWindow() override;

  std::wstring GetWindowClassName() const override;
  std::wstring GetWindowId() const override;
  void OnInitWindow() override;

  void SetImId(int64_t imId);
  // A name that arrives after the window opened.
  void SetPeerName(const std::string& name);

  void SetButtonMode(int mode);
  void SetButtonsEnabled(bool enabled);

  // Task thread 3: the student closed the NIM invitation / ended the Agora invitation.
  void OnRtsHangupNotify(const std::string& sessionId, const std::string& uid);
  void OnInviteEndByPeer(std::string channelId, std::string account, uint32_t uid,
                         std::string extra);

  // For tests and the gallery.
  Ui::CallForm* ui() const { return form; }
  CallGifHeadFormEx* GetHeader() const { return header; }
  bool IsClosing() const { return closing; }
  bool IsAccepted() const { return accepted; }
  int GetEndStatus() const { return endStatus; }
  int64_t GetImId() const { return imId; }

 signals:
  void SignalDelayClose();
  void SignalInviteTimeOut();
  void SignalDelayPalyRing();
  void SignalPeerEndCall();
  void SignalHangupByPeer();
  void SignalRefreshTime();

 public slots:
  void SlotDelayClose();
  void SlotInviteTimeOut();
  void SlotOnAccept();
  void SlotOnReject();
  void SlotOnConfirm();
  void SlotOnCancel();
  void SlotOnClose();
  void SlotOnMin();
  void SlotNimFailCall(nim::NIMResCode code);
  void SlotAcceptByPeer();
  void SlotRejectByPeer();
  void SlotFailCall();
  void SlotPeerEndCall();
  void SlotNimAcceptSucc();
  void SlotNimAcceptFail();
  void SlotNimSyncAckNotify(bool accepted);
  void SlotNimContorlBusy();
  void SlotHangupByPeer();
  void SlotAgoraInviteBusy();
  void SlotDelayPalyRing();

 private:
  void InitUi();
  void RegisterSessionObservers();
  // Every ending leads here; runs once.
  void EndCall();
  // Outgoing calls only, once: tells the student's client how the call ended.
  void SendEndMessageOnce();
  void CloseNow();
  void ReportCallEvent(const std::string& event);
  // The NIM failure report; `code` is sent as bizId when given.
  void ReportNimFailure(const std::string& bizId);
  void SetHeaderState(int state);
  // The busy answer of either service.
  void OnBusy();

  Ui::CallForm* form = nullptr;
  CallGifHeadFormEx* header = nullptr;
  bool closing = false;
  bool endMessageSent = false;
  bool accepted = false;
  int64_t imId = 0;
  bool isCaller = true;
  std::string peerName;
  std::string peerHeadUrl;
  int32_t endStatus = kEndNone;
  nbase::WeakCallbackFlag inviteTimeoutFlag{this};
  nbase::WeakCallbackFlag refreshFlag{this};
  nim_comp::Ring ring;
  bool isAudition = false;
  int32_t trialBalance = 0;
  int64_t peerId = 0;
};
