#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>

#include "base/weak_callback.h"
#include "common/call_records.h"
#include "nim/nim_sdk_instance.h"

// What the call manager reaches outside its own library: the call window and
// the missed-call notice, the one-to-one lesson window, and two subsystems that
// install themselves at start-up (the classroom window and the IM chat). A
// member left empty falls back to its default: the real call window, notice and
// lesson manager; for the classroom "no classroom window can be open"; for the
// chat custom message "not sent" (logged). Tests replace members with doubles.
struct CallManagerHooks {
  // The call window.
  std::function<bool()> isCallWindowOpen;
  std::function<void(const One2OneCallInfo&)> showCallWindow;
  std::function<void(int64_t im_id)> setCallWindowImId;
  std::function<void(const std::string& peer_name)> setCallWindowPeerName;
  // The missed-call notice: (caller, call time in ms since the epoch).
  std::function<void(const PeerCallBasicInfo&, int64_t)> showMissedCallsForm;
  // The one-to-one lesson window.
  std::function<bool()> isClassOnlineWindowOpen;
  std::function<void()> resetCommandManager;
  std::function<void(const One2OneCallInfo&)> openClassOnlineWindow;
  // The classroom window (installed by the classroom at start-up).
  std::function<bool()> isClassRoomWindowOpen;
  // A custom message to a NIM account's one-to-one chat: (account, text,
  // attachment JSON); true when it was handed to the chat (installed by the IM
  // chat at start-up).
  std::function<bool(const std::string&, const std::string&, const std::string&)> sendCustomMessage;
};

// Fills the call window and missed-call notice members with the real ones.
void InstallCallWindowHooks(CallManagerHooks& hooks);

// The teacher's side of a one-to-one call: the outgoing call to a student, the
// incoming call from a student, the logins and the media channel key a call
// needs, the busy answer, the per-call log file and analytics, and the
// hand-over of an accepted call to the lesson window. The call window shows the
// call and drives its end; the invitation, the status flags and the channels
// live in CallSession, which the manager drives.
//
// Every asynchronous result (REST reply, login result, delayed task, call
// event) is a weak callback on the manager, which lives on the UI thread: a
// result arriving on another thread is queued to the UI thread before it runs,
// so call_info_ is only read and written there. The signals continue the flows
// on the UI thread and reach the call window.
class CallManager : public QObject, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static CallManager* GetInstance();
  // A one-to-one lesson carries its commands over the IM session or the signalling
  // channel; a call that names another data service (the lesson socket, which has no
  // address in a call) is refused with this text, as its lesson would reach nobody.
  static bool SupportsDataService(int32_t kind);
  static const wchar_t kUnsupportedDataServiceText[];

  // Start-up: once, right after the manager is made. The session keeps the
  // registrations for the life of the process.
  void RegisterCallbacks();

  // Replaces the hooks' non-empty members (see CallManagerHooks).
  void SetHooks(CallManagerHooks hooks);

  // Operations of the callers and the call window (UI thread).
  void CallStudent(One2OneCallInfo info);
  void AcceptCall();
  void RejectCall();
  void CancelCall();
  void HangupCall();
  void ResetCall();
  void CloseCall();
  void FailCall();
  void MarkCallFinished();
  void OnEnterOnlineClass();
  bool CheckNoLessonWindow();
  void SendCallEndMessage(int flag);
  void ShowMissedCall();
  One2OneCallInfo GetCallInfo() const;
  int32_t GetServiceType() const;
  std::string GetCallStatusText() const;

  // The invitation description of the current call record, and its reader.
  std::string BuildInviteExtra();
  void ParseInviteExtra(One2OneCallInfo& info, std::string text);

  // The path of the per-call log file the last call opened ("" before any
  // call).
  std::wstring GetCallLogPath() const;

  // Back to a fresh manager: record, counter, start time and hooks; every closure handed
  // out before (the registrations included) goes inert, so a test registers again.
  // Tests only.
  void ResetForTesting();
  void SetCallInfoForTesting(const One2OneCallInfo& info) { call_info_ = info; }
  int32_t GetStartAttemptsForTesting() const { return start_attempts_; }

  // Call events (registered by RegisterCallbacks; public so that tests drive
  // them).
  void OnSignallingInviteReceived(std::string channel_id, std::string account, uint32_t uid,
                                  std::string extra);
  void OnRtsStartNotify(std::string session_id, int channel_type, std::string uid,
                        std::string custom, std::string extra);
  void OnRestartCalling();
  void OnSessionId(std::string session_id);
  void OnSignallingAcceptCallback(std::string channel_id, std::string account, uint32_t uid,
                                  std::string extra);
  void OnSignallingRefusedCallback(std::string channel_id, std::string account, uint32_t uid,
                                   std::string extra);
  void OnSignallingReceivedByPeerCallback(std::string channel_id, std::string account,
                                          uint32_t uid);
  void OnSignallingInviteFailCb(std::string channel_id, std::string account, uint32_t uid,
                                int32_t error);
  void OnJoinMediaChannelSuccess(std::string channel_id, uint32_t uid);
  void OnMediaChannelError(int32_t error, std::string message);
  void OnAckCallback(nim::NIMResCode code, std::string session_id, int channel_type, bool accepted);
  void OnAckNotifyCallback(std::string session_id, int channel_type, bool accepted,
                           std::string uid);
  void OnSyncAckNotifyCallback(std::string session_id, int channel_type, bool accepted);
  void OnControlNotify(std::string session_id, std::string uid, std::string info);
  void OnRtsConnectNotify(std::string session_id, int channel_type, int code, std::string text);
  void OnRtsMemberChange(std::string session_id, int type, std::string uid, int code);
  void OnSignallingMessageInstantReceive(std::string account, uint32_t uid, std::string message);
  void OnResult(nim::NIMResCode code);

  // Results of the call requests and the logins.
  void OnPrepareImResult(int32_t code, std::wstring message, One2OneCallInfo info, bool replied);
  void OnGetThirtyLoginInfo(int32_t code, std::wstring message, AgoraNimAccount account);
  void OnLoginAgoraResult(int32_t code, std::wstring message, uint32_t agora_uid);
  void OnNetEaseLoginResult(int32_t code, std::wstring message);
  void OnGetAgoraChatChannelKey(int32_t code, std::wstring message, AgoraNimAccount account);

 signals:
  void SignalStartImError(bool use_message, std::wstring message);
  void SignalStartImSuccess(One2OneCallInfo info);
  void SignalDelayShowMiss(PeerCallBasicInfo info);
  void SignalReceiveCalling(NetworkServiceType type, One2OneCallInfo info, std::string extra);
  void SignalNimFailCall(nim::NIMResCode code);
  void SignalAcceptByPeer();
  void SignalRejectByPeer();
  void SignalFailCall();
  void SignalPeerEndCall();
  void SignalNimAcceptSucc();
  void SignalNimAcceptFail();
  void SignalNimSyncAckNotify(bool accepted);
  void SignalNimContorlBusy();
  void SignalAgoraInviteBusy();
  void SignalHangupByPeer();
  void SignalRestartCalling();
  void SignalGetThirtyLoginInfo(AgoraNimAccount account);
  void SignalGetAgoraChatChannelKey(AgoraNimAccount account);
  void SignalInviteAfterLogin(uint32_t uid);
  void SignalMsgError(int code, std::wstring message);

 private slots:
  void SlotStartImError(bool use_message, std::wstring message);
  void SlotStartImSuccess(One2OneCallInfo info);
  void SlotDelayShowMiss(PeerCallBasicInfo info);
  void SlotReceiveCalling(NetworkServiceType type, One2OneCallInfo info, std::string extra);
  void SlotRestartCalling();
  void SlotGetThirtyLoginInfo(AgoraNimAccount account);
  void SlotInviteAfterLogin(uint32_t uid);
  void SlotGetAgoraChatChannelKey(AgoraNimAccount account);
  void SlotMsgError(int code, std::wstring message);

 private:
  CallManager();

  // The busy check of both directions: false (with a 3 s message box) while a
  // call window, a one-to-one lesson or a classroom is open.
  bool CheckIdle();
  void PrepareCallWindow();
  void RequestStartIm();
  void EnsureImLogin();
  void StartSession();
  void OpenCallLog();
  void AnswerBusy(NetworkServiceType type, const One2OneCallInfo& info);
  void Report(const char* type, const char* content, const std::string& biz_id);
  bool IsCurrentChannel(const std::string& channel_id) const;
  bool IsCurrentSession(const std::string& session_id) const;
  void InstallDefaultHooks();

  One2OneCallInfo call_info_;
  int32_t start_attempts_ = 0;
  int64_t call_start_ms_ = 0;
  std::wstring call_log_path_;
  CallManagerHooks hooks_;
  // Voids the result closures of an earlier login: only the latest login's
  // first result moves a call on.
  nbase::WeakCallbackFlag login_flag_{this};
  // Voids the request and login results of a call that has ended or been replaced: a
  // late reply must not start the session of a call nobody is in any more.
  nbase::WeakCallbackFlag call_flag_{this};
  // Invitations sent again after a failure, in the current call: a signalling service
  // that fails every invitation must not be asked again for ever.
  int32_t reinvites_ = 0;
  // The teacher accepted an incoming call before its invitation was ready (the media key
  // was still on its way): the acceptance is carried out once the invitation exists.
  bool accept_pending_ = false;
  void AcceptWhenPending();
  void EndCallResults();
};
