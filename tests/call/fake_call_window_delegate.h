/*
 * Sits between a test and the window in both directions: the window's requests become text in ops,
 * and the test's emits and stored callbacks go back into the window. ConnectWindow must have run
 * before an emit can reach a window. Answers come from public fields that a test sets beforehand.
 * The getters, ConnectWindow and the registrations add no line, so ops holds requests but no
 * reads.
 */
#pragma once

// A call window delegate that records what the window asks of the call manager, the call
// API, the call session and the reports, in order, as short lines ("AcceptCall",
// "ActionIm 42 0 scholar_cancel", "Report Im TeaImMiss Agora", ...). It carries the
// manager's nine signals of the window so that a test emits them as the manager would,
// and it keeps the two session observers the window registers so that a test calls them.

#include <QObject>

#include <string>
#include <vector>

#include "call/call_window.h"
#include "log_upload/log_upload_info.h"

// QObject has to be the first base, as Qt's moc requires.
class FakeCallWindowDelegate : public QObject, public CallWindowDelegate {
  Q_OBJECT

 public:
  // Tests compare these lines as exact strings in exact order, so a change of wording here breaks
  // their lists.
  std::vector<std::string> ops;
  // Inverted by CheckNoLessonWindow: true here makes the check fail.
  bool lessonWindowOpen = false;
  One2OneCallInfo callInfo;
  // Keeps the full infos, because the recorded line says only "CallStudent".
  std::vector<One2OneCallInfo> calledStudents;
  // Holds the observer registered last; a test may call it only after a window has registered one.
  nim_comp::RtsHangupNotifyCb rtsHangup;
  AGInviteManager::InviteCallback inviteEnd;

  // Swapping with an empty list hands over the lines and clears ops in one go, so a second call
  // returns nothing new.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(ops);
    return taken;
  }

  // With the window as receiver, Qt drops the connections when it is deleted, so a late emit
  // reaches nobody. On one thread the slots run inside the emit, and tests can check right after
  // it.
  void ConnectWindow(CallWindow* w) override {
    connect(this, &FakeCallWindowDelegate::SignalNimFailCall, w, &CallWindow::SlotNimFailCall);
    connect(this, &FakeCallWindowDelegate::SignalAcceptByPeer, w, &CallWindow::SlotAcceptByPeer);
    connect(this, &FakeCallWindowDelegate::SignalRejectByPeer, w, &CallWindow::SlotRejectByPeer);
    connect(this, &FakeCallWindowDelegate::SignalFailCall, w, &CallWindow::SlotFailCall);
    connect(this, &FakeCallWindowDelegate::SignalNimAcceptSucc, w,
            &CallWindow::SlotNimAcceptSucc);
    connect(this, &FakeCallWindowDelegate::SignalNimAcceptFail, w,
            &CallWindow::SlotNimAcceptFail);
    connect(this, &FakeCallWindowDelegate::SignalNimSyncAckNotify, w,
            &CallWindow::SlotNimSyncAckNotify);
    connect(this, &FakeCallWindowDelegate::SignalNimContorlBusy, w,
            &CallWindow::SlotNimContorlBusy);
    connect(this, &FakeCallWindowDelegate::SignalAgoraInviteBusy, w,
            &CallWindow::SlotAgoraInviteBusy);
  }

  bool CheckNoLessonWindow() override {
    // Recorded before the answer is given, so a refused check shows up too.
    ops.push_back("CheckNoLessonWindow");
    return !lessonWindowOpen;
  }
  void AcceptCall() override { ops.push_back("AcceptCall"); }
  void RejectCall() override { ops.push_back("RejectCall"); }
  void CancelCall() override { ops.push_back("CancelCall"); }
  void HangupCall() override { ops.push_back("HangupCall"); }
  void ResetCall() override { ops.push_back("ResetCall"); }
  void CloseCall() override { ops.push_back("CloseCall"); }
  void MarkCallFinished() override { ops.push_back("MarkCallFinished"); }
  void OnEnterOnlineClass() override { ops.push_back("OnEnterOnlineClass"); }
  void SendCallEndMessage(int endStatus) override {
    ops.push_back("SendCallEndMessage " + std::to_string(endStatus));
  }
  void ShowMissedCall() override { ops.push_back("ShowMissedCall"); }
  One2OneCallInfo GetCallInfo() override { return callInfo; }
  // Read from the same callInfo that GetCallInfo copies out, so the two cannot disagree.
  int32_t GetServiceType() override { return callInfo.invite_method; }
  void CallStudent(const One2OneCallInfo& info) override {
    ops.push_back("CallStudent");
    calledStudents.push_back(info);
  }

  void ActionIm(int64_t imId, bool flag, const std::string& action) override {
    // The flag is written as 1 or 0: accepting gives "ActionIm 42 1 scholar_accept", cancelling
    // "ActionIm 42 0 scholar_cancel".
    ops.push_back("ActionIm " + std::to_string(imId) + " " + (flag ? "1 " : "0 ") + action);
  }
  void AcceptIm(int64_t imId, int64_t peerId) override {
    ops.push_back("AcceptIm " + std::to_string(imId) + " " + std::to_string(peerId));
  }
  void RejectIm(int64_t imId, int64_t peerId, int type) override {
    ops.push_back("RejectIm " + std::to_string(imId) + " " + std::to_string(peerId) + " " +
                  std::to_string(type));
  }

  void RegRtsHangupNotifyCb(const nim_comp::RtsHangupNotifyCb& cb) override { rtsHangup = cb; }
  void RegInviteEndByPeerCb(const AGInviteManager::InviteCallback& cb) override {
    inviteEnd = cb;
  }
  // Worded differently from HangupCall and ResetCall, so a list shows whether the session or the
  // manager was asked.
  void SessionHangup() override { ops.push_back("SessionHangup"); }
  void SessionReset() override { ops.push_back("SessionReset"); }
  void DropInvite(const std::string& account) override { ops.push_back("DropInvite " + account); }

  void ReportLogUploadInfo(const LogUploadInfo& info) override {
    std::string line = "Report " + info.type + " " + info.content + " " + info.source;
    // The id is added only when present, which avoids a trailing space: "Report ImFail
    // NeteaseImError Netease", or the same with " 408" after it.
    if (!info.bizId.empty()) line += " " + info.bizId;
    ops.push_back(line);
  }
  void UploadLogsAsync() override { ops.push_back("UploadLogs"); }

 signals:
  // Each signal here has its connect in ConnectWindow; one added without it would be emitted to no
  // effect.
  void SignalNimFailCall(nim::NIMResCode code);
  void SignalAcceptByPeer();
  void SignalRejectByPeer();
  void SignalFailCall();
  void SignalNimAcceptSucc();
  void SignalNimAcceptFail();
  void SignalNimSyncAckNotify(bool accepted);
  void SignalNimContorlBusy();
  void SignalAgoraInviteBusy();
};
