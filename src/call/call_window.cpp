/*
 * Runs the single call window from the first ring to the delayed close. Construction builds the
 * widgets and links the window to the delegate's signals and session callbacks; OnInitWindow then
 * starts the sound and the timers. The outcome slots update sound, buttons, header and
 * `endStatus`, tell the delegate what happened and finish in EndCall, which posts the close.
 * `accepted` has to be set before EndCall, because that flag decides whether the call is also
 * declined and closed as unanswered.
 */
#include "call/call_window.h"

#include <QPushButton>

#include <utility>

#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "call/call_api.h"
#include "call/call_header.h"
#include "call/call_resources.h"
#include "common/log.h"
#include "log_upload/log_upload_info.h"
#include "ui/msg_box.h"
#include "ui/window_compositing.h"
#include "ui/window_registry.h"
#include "ui_call_window.h"

namespace {

const wchar_t kCallWindowKey[] = L"CallWindow";

// These delays are in microseconds: 60 * 1000 * 1000 is 60,000,000, or 60 s.
constexpr int64_t kInviteTimeoutUs = 60 * 1000 * 1000;
constexpr int64_t kRefreshUs = 1000 * 1000;
constexpr int64_t kDelayRingUs = 3 * 1000 * 1000;
constexpr int64_t kDelayCloseUs = 4 * 1000 * 1000;
// Rounded corners of the window's card.
constexpr int kCardRadius = 8;

// Returned by reference so that the getter can fill the same pointer the test setter replaces. The
// static is built on first use, so it does not depend on the order in which globals are
// initialised.
std::unique_ptr<CallWindowDelegate>& InstalledDelegate() {
  static std::unique_ptr<CallWindowDelegate> delegate;
  return delegate;
}

}  // namespace

// The program's own delegate (call_window_delegate.cpp).
std::unique_ptr<CallWindowDelegate> MakeProgramCallWindowDelegate();

CallWindowDelegate* GetCallWindowDelegate() {
  std::unique_ptr<CallWindowDelegate>& delegate = InstalledDelegate();
  if (!delegate) delegate = MakeProgramCallWindowDelegate();
  return delegate.get();
}

// Destroys the delegate installed before, so a pointer taken earlier from GetCallWindowDelegate
// must not be used after this. With null, the next getter call makes the program's own again.
void SetCallWindowDelegateForTesting(std::unique_ptr<CallWindowDelegate> delegate) {
  InstalledDelegate() = std::move(delegate);
}

CallWindow* ShowCallWindow(const CallWindowInfo& info) {
  return ShowSingleWindow<CallWindow>(kCallWindowKey, info);
}

CallWindow* GetCallWindow() {
  // The cast also gives null for a window of another type registered under this key.
  return dynamic_cast<CallWindow*>(
      WindowRegistry::GetInstance()->GetWindow(kCallWindowKey, kCallWindowKey));
}

// Takes `info` by value so that its strings can be moved into the members. The order in the body
// matters: setupUi creates the widgets InitUi changes, and InitUi creates the `header` that
// OnInitWindow connects to.
CallWindow::CallWindow(CallWindowInfo info, QWidget* parent)
    : BaseWindow(parent),
      form(new Ui::CallForm),
      isCaller(info.isCaller),
      peerName(std::move(info.peerName)),
      peerHeadUrl(std::move(info.peerHeadUrl)),
      isAudition(info.isAudition),
      trialBalance(info.trialBalance),
      peerId(info.peerId) {
  setWindowFlags(Qt::FramelessWindowHint);
  form->setupUi(this);
  InitUi();
  RegisterSessionObservers();
  GetCallWindowDelegate()->ConnectWindow(this);
  // These two signals are emitted by the session observers, OnRtsHangupNotify and
  // OnInviteEndByPeer, once they have matched the event to the current call.
  connect(this, &CallWindow::SignalHangupByPeer, this, &CallWindow::SlotHangupByPeer);
  connect(this, &CallWindow::SignalPeerEndCall, this, &CallWindow::SlotPeerEndCall);
}

CallWindow::~CallWindow() {
  // The ring's output goes before the widgets it is a child of.
  ring.Close();
  // Frees only the generated struct of widget pointers; the widgets are children of the window and
  // are destroyed with it.
  delete form;
}

std::wstring CallWindow::GetWindowClassName() const { return kCallWindowKey; }

// Class name and id are the same constant that GetCallWindow looks up. If either changed alone,
// the open window would no longer be found.
std::wstring CallWindow::GetWindowId() const { return kCallWindowKey; }

void CallWindow::InitUi() {
  setWindowTitle(QStringLiteral("一对一呼叫"));
  ApplyCallStyleSheet(this);
  ring.Init(this);

  // Style sheet rules can select widgets by object name, so the names set here choose the look.
  // Two buttons share each name and so get the same rules; code keeps reaching them through the
  // `form` pointers, which the renaming does not touch.
  form->frame_call->setObjectName(QStringLiteral("wid_call"));
  form->frame_call->setFixedSize(414, 608);
  form->fr_top->setFixedSize(407, 430);
  form->btn_reject->setObjectName(QStringLiteral("btn_light_style300"));
  form->btn_cancel->setObjectName(QStringLiteral("btn_light_style300"));
  form->btn_accept->setObjectName(QStringLiteral("btn_300"));
  form->btn_confirm->setObjectName(QStringLiteral("btn_300"));
  form->btn_reject->setText(QStringLiteral("拒绝"));
  form->btn_accept->setText(QStringLiteral("接受"));
  form->btn_cancel->setText(QStringLiteral("取消"));
  form->btn_confirm->setText(QStringLiteral("确定"));
  for (QPushButton* button :
       {form->btn_reject, form->btn_accept, form->btn_cancel, form->btn_confirm}) {
    button->setFixedSize(116, 44);
    button->setCursor(Qt::PointingHandCursor);
  }

  header = new CallGifHeadFormEx(peerName, peerHeadUrl, isAudition, trialBalance);
  header->setFixedSize(387, 430);
  // Adding the header to the layout gives it a parent widget, which then owns and deletes it.
  form->layout_top->addWidget(header);

  // A rounded card: translucent where windows are composited, else cut to its shape so
  // that no black corners show.
  MakeTranslucentCardWindow(this, form->frame_call, kCardRadius);
}

void CallWindow::RegisterSessionObservers() {
  CallWindowDelegate* delegate = GetCallWindowDelegate();
  // Bound to the window, these run on the UI thread whichever thread the session calls
  // them on, and not at all once the window is gone.
  delegate->RegRtsHangupNotifyCb(ToWeakCallback(
      [this](const std::string& sessionId, const std::string& uid) {
        OnRtsHangupNotify(sessionId, uid);
      }));
  delegate->RegInviteEndByPeerCb(ToWeakCallback(
      [this](std::string channel, std::string account, uint32_t uid, std::string extra) {
        OnInviteEndByPeer(std::move(channel), std::move(account), uid, std::move(extra));
      }));
}

// Ends the call when the other side ended its invitation. The call info is a copy taken at the
// start, so the account names stay usable whatever the session reset does.
void CallWindow::OnInviteEndByPeer(std::string channelId, std::string account, uint32_t uid,
                                   std::string extra) {
  CallWindowDelegate* delegate = GetCallWindowDelegate();
  const One2OneCallInfo info = delegate->GetCallInfo();
  // Ignores a late event for an earlier call, which would otherwise reset the session of the
  // current one.
  if (channelId != info.channel_name) return;
  CLOG_CALL(L"OnSignallingInviteEndCb, s_channel_id: {0} s_account: {1}  uid: {2} s_extra: {3}")
      << channelId << account << std::to_string(uid) << extra;
  // With accounts A and B invited, an end from A drops B's invitation and an end from B drops A's.
  // An account that matches neither drops nothing, but the session is still reset.
  if (info.is_caller) {
    // The student may have been invited on two accounts: the other invitation goes too.
    if (account == info.peer_agora_user) {
      delegate->DropInvite(info.peer_agora_user2);
    } else if (account == info.peer_agora_user2) {
      delegate->DropInvite(info.peer_agora_user);
    }
  }
  delegate->SessionReset();
  emit SignalPeerEndCall();
}

// Must run once per window: a second run would repeat every connection, and one click would then
// reach its slot twice.
void CallWindow::OnInitWindow() {
  connect(this, &CallWindow::SignalInviteTimeOut, this, &CallWindow::SlotInviteTimeOut);
  connect(this, &CallWindow::SignalDelayClose, this, &CallWindow::SlotDelayClose);
  connect(this, &CallWindow::SignalDelayPalyRing, this, &CallWindow::SlotDelayPalyRing);
  connect(this, &CallWindow::SignalRefreshTime, header, &CallGifHeadFormEx::SlotRefreshTime);
  connect(form->btn_accept, &QPushButton::clicked, this, &CallWindow::SlotOnAccept);
  connect(form->btn_cancel, &QPushButton::clicked, this, &CallWindow::SlotOnCancel);
  connect(form->btn_confirm, &QPushButton::clicked, this, &CallWindow::SlotOnConfirm);
  connect(form->btn_reject, &QPushButton::clicked, this, &CallWindow::SlotOnReject);

  inviteTimeoutFlag.Cancel();
  // The task emits on the helper thread. As the window lives on the UI thread, the automatic
  // connection queues the signal, and SlotInviteTimeOut can touch widgets.
  auto timeout = inviteTimeoutFlag.ToWeakCallback([this] { emit SignalInviteTimeOut(); });
  PostDelayedTask(kThreadUiHelper, ToWeakCallback(timeout),
                  nbase::TimeDelta(kInviteTimeoutUs));

  refreshFlag.Cancel();
  PostRepeatedTask(kThreadUiHelper,
                   refreshFlag.ToWeakCallback(std::function<void()>([this] {
                     emit SignalRefreshTime();
                   })),
                   nbase::TimeDelta(kRefreshUs));

  // An outgoing call plays the connecting sound once and changes to the looping ring after 3 s,
  // unless the call has been accepted or has ended by then. An incoming call loops its ring from
  // the start.
  if (isCaller) {
    ring.Play(nim_comp::kRingVoipConnecting, false);
    PostDelayedTask(kThreadUiHelper, ToWeakCallback([this] { emit SignalDelayPalyRing(); }),
                    nbase::TimeDelta(kDelayRingUs));
    SetButtonMode(kButtonsOutgoing);
    SetHeaderState(CallGifHeadFormEx::kCalling);
  } else {
    ring.Play(nim_comp::kRingVoipRing, true);
    SetButtonMode(kButtonsIncoming);
    SetHeaderState(CallGifHeadFormEx::kIncoming);
  }
}

// The id goes out with each action report; until it is set here the reports carry 0.
void CallWindow::SetImId(int64_t id) { imId = id; }

// The member is kept in step with the header, which got its own name when it was built.
void CallWindow::SetPeerName(const std::string& name) {
  peerName = name;
  if (header) header->SetPeerName(name);
}

// Shows the buttons of one mode and hides the rest: mode 1, an outgoing call, leaves only Cancel
// visible. An unknown mode returns early and keeps the current buttons.
void CallWindow::SetButtonMode(int mode) {
  bool incoming = false;
  bool outgoing = false;
  bool over = false;
  switch (mode) {
    case kButtonsIncoming:
      incoming = true;
      break;
    case kButtonsOutgoing:
      outgoing = true;
      break;
    case kButtonsOver:
      over = true;
      break;
    default:
      return;
  }
  form->btn_accept->setVisible(incoming);
  form->btn_reject->setVisible(incoming);
  form->btn_cancel->setVisible(outgoing);
  form->btn_confirm->setVisible(over);
}

// Acts on hidden buttons too. SetButtonMode changes only visibility, so a button disabled here
// stays disabled when a later mode shows it.
void CallWindow::SetButtonsEnabled(bool enabled) {
  for (QPushButton* button :
       {form->btn_reject, form->btn_accept, form->btn_cancel, form->btn_confirm})
    button->setEnabled(enabled);
}

void CallWindow::SetHeaderState(int state) {
  if (header) header->SetState(state);
}

void CallWindow::SlotDelayPalyRing() {
  // The looping ring never starts for a call that has already ended or been accepted.
  if (closing || accepted) return;
  ring.Play(nim_comp::kRingVoipRing, true);
}

// Starts the acceptance but does not end the window's work: EndCall follows when the service's
// answer arrives, for instance in SlotNimAcceptSucc. A refused lesson-window check leaves the
// buttons and timers as they were, so the user can try again.
void CallWindow::SlotOnAccept() {
  CallWindowDelegate* delegate = GetCallWindowDelegate();
  if (!delegate->CheckNoLessonWindow() || closing) return;
  accepted = true;
  SetButtonsEnabled(false);
  delegate->AcceptCall();
  endStatus = kEndAccepted;
  // Without this the invitation could still time out while the acceptance is under way and end an
  // answered call.
  inviteTimeoutFlag.Cancel();
  refreshFlag.Cancel();
  delegate->ActionIm(imId, true, CallApi::kActionScholarAccept);
  delegate->AcceptIm(imId, peerId);
  ReportCallEvent("TeaImAccept");
}

// Tells the call manager first, then the call API. Since `accepted` is still false, EndCall
// afterwards also sends the decline action and shows the missed-call notice.
void CallWindow::SlotOnReject() {
  if (closing) return;
  CallWindowDelegate* delegate = GetCallWindowDelegate();
  SetButtonsEnabled(false);
  delegate->RejectCall();
  endStatus = kEndRejected;
  inviteTimeoutFlag.Cancel();
  refreshFlag.Cancel();
  ReportCallEvent("TeaImReject");
  delegate->ActionIm(imId, false, CallApi::kActionScholarCancel);
  delegate->RejectIm(imId, peerId, 3);
  SendEndMessageOnce();
  EndCall();
}

void CallWindow::SlotOnCancel() {
  if (closing) return;
  SetButtonsEnabled(false);
  // The button only shows for an outgoing call.
  if (!isCaller) return;
  CallWindowDelegate* delegate = GetCallWindowDelegate();
  // Set before SendEndMessageOnce, which sends the current value: the student's client gets 2 for
  // a cancelled call.
  endStatus = kEndCancelled;
  delegate->ActionIm(imId, false, CallApi::kActionScholarCancel);
  ReportCallEvent("TeaLanuchCancel");
  delegate->CancelCall();
  SendEndMessageOnce();
  EndCall();
}

void CallWindow::SlotOnConfirm() {
  if (closing) return;
  SetButtonsEnabled(false);
  EndCall();
}

// Treats closing the window as hanging up. The window itself stays until the delayed close that
// EndCall posts.
void CallWindow::SlotOnClose() {
  if (closing) return;
  GetCallWindowDelegate()->HangupCall();
  EndCall();
}

void CallWindow::SlotOnMin() { showMinimized(); }

// The caller is told that nobody answered and the call is hung up; the called side only resets its
// call, and EndCall then reports it as missed. The status is set before the branches so that the
// end message carries 5.
void CallWindow::SlotInviteTimeOut() {
  if (closing) return;
  CallWindowDelegate* delegate = GetCallWindowDelegate();
  delegate->ActionIm(imId, false, CallApi::kActionScholarWaitTimeout);
  endStatus = kEndTimeout;
  if (isCaller) {
    ring.Play(nim_comp::kRingVoipNoResponse, false);
    // Stops the refresh signal before the header changes to its final state.
    refreshFlag.Cancel();
    ReportCallEvent("TeaLanuchTimeOut");
    SetButtonMode(kButtonsOver);
    SetHeaderState(CallGifHeadFormEx::kNoAnswer);
    delegate->HangupCall();
    ShowMsgBoxWithCallback(L"对方暂时没有接听，建议您直接电话联系。", MsgBoxCallback(), L"提示",
                           L"确认", L"", 0, false);
  } else {
    ring.Play(nim_comp::kRingNewMessage, false);
    delegate->ResetCall();
  }
  SendEndMessageOnce();
  EndCall();
}

// The student accepted an outgoing call. The lesson is entered first, then the window shows that
// it is connecting.
void CallWindow::SlotAcceptByPeer() {
  CallWindowDelegate* delegate = GetCallWindowDelegate();
  if (!delegate->CheckNoLessonWindow() || closing) return;
  delegate->OnEnterOnlineClass();
  ReportCallEvent("StuImAccepted");
  ring.Stop();
  SetButtonMode(kButtonsOver);
  SetHeaderState(CallGifHeadFormEx::kConnecting);
  // Must come before EndCall, which would otherwise decline the call, upload the logs and close
  // the call that has just been accepted.
  accepted = true;
  endStatus = kEndAccepted;
  CLOG_CALL(L"CallWindow::SlotAcceptByPeer connect success {0}")
      << "Peer user accepted invite,current user start enter class room.";
  EndCall();
}

// The window is updated without looking at `closing`; SendEndMessageOnce and EndCall guard
// themselves, so a repeated refusal sends no second message and posts no second close.
void CallWindow::SlotRejectByPeer() {
  SetButtonMode(kButtonsOver);
  SetHeaderState(CallGifHeadFormEx::kBusy);
  ReportCallEvent("StuImRejected");
  endStatus = kEndRejected;
  ring.Play(nim_comp::kRingVoipPeerReject, false);
  SendEndMessageOnce();
  EndCall();
}

// The header depends on the direction: a hang-up shows as busy to the caller and as hung up to the
// called side. Status 1 is recorded here, but this path sends no end message.
void CallWindow::SlotHangupByPeer() {
  ReportCallEvent("StuImHanguped");
  endStatus = kEndHangupByPeer;
  if (isCaller) {
    ring.Play(nim_comp::kRingVoipPeerBusy, false);
    SetButtonMode(kButtonsOver);
    SetHeaderState(CallGifHeadFormEx::kBusy);
  } else {
    SetButtonMode(kButtonsOver);
    SetHeaderState(CallGifHeadFormEx::kHungUp);
  }
  EndCall();
}

// OnInviteEndByPeer has already reset the session when this runs, so only the window is left to
// finish. `endStatus` keeps its earlier value.
void CallWindow::SlotPeerEndCall() {
  ring.Play(nim_comp::kRingNewMessage, false);
  SetButtonMode(kButtonsOver);
  SetHeaderState(CallGifHeadFormEx::kHungUp);
  EndCall();
}

void CallWindow::SlotFailCall() {
  ring.Play(nim_comp::kRingNewMessage, false);
  SetButtonMode(kButtonsOver);
  SetHeaderState(CallGifHeadFormEx::kHungUp);
  EndCall();
}

void CallWindow::SlotAgoraInviteBusy() { OnBusy(); }

// Shared by the busy signals of both services. The busy action goes out before the decline action
// that EndCall adds for a call not accepted.
void CallWindow::OnBusy() {
  ring.Play(nim_comp::kRingVoipPeerBusy, false);
  SetButtonMode(kButtonsOver);
  SetHeaderState(CallGifHeadFormEx::kBusy);
  endStatus = kEndBusy;
  GetCallWindowDelegate()->ActionIm(imId, false, CallApi::kActionBusy);
  EndCall();
}

void CallWindow::SlotDelayClose() { CloseNow(); }

void CallWindow::SendEndMessageOnce() {
  if (!isCaller || endMessageSent) return;
  // Set before the send, so that a call back into this method during it cannot send twice.
  endMessageSent = true;
  GetCallWindowDelegate()->SendCallEndMessage(endStatus);
}

// Finishes the call in two ways. An accepted one is marked finished and goes straight to the
// delayed close. Any other is also declined, its logs are uploaded and the call is closed; if it
// was incoming, it is reported as "TeaImMiss" with a missed-call notice in between. The time-out
// may still fire during the delay, but its slot returns because `closing` is set.
void CallWindow::EndCall() {
  if (closing) return;
  // Set before the delegate is called, so that a slot reached from one of those calls finds the
  // ending already under way.
  closing = true;
  CallWindowDelegate* delegate = GetCallWindowDelegate();
  delegate->MarkCallFinished();
  if (!accepted) {
    delegate->ActionIm(imId, false, CallApi::kActionScholarDecline);
    delegate->UploadLogsAsync();
    if (!isCaller) {
      ReportCallEvent("TeaImMiss");
      delegate->ShowMissedCall();
    }
    delegate->CloseCall();
  }
  // The delay leaves the final text and sound in place for 4 s. If the window is destroyed sooner,
  // the weak callback does nothing.
  PostDelayedTask(kThreadUiHelper, ToWeakCallback([this] { emit SignalDelayClose(); }),
                  nbase::TimeDelta(kDelayCloseUs));
}

// Cancels the timers and stops the sound before close(), so that neither goes on behind a closed
// window.
void CallWindow::CloseNow() {
  if (header) header->StopAnimation();
  inviteTimeoutFlag.Cancel();
  refreshFlag.Cancel();
  ring.Stop();
  close();
}

void CallWindow::ReportCallEvent(const std::string& event) {
  LogUploadInfo info;
  info.type = "Im";
  info.content = event;
  // Service type 1 is reported as "Agora" and any other value as "Netease". A refusal under type 1
  // goes out as type "Im", content "TeaImReject", source "Agora".
  info.source = GetCallWindowDelegate()->GetServiceType() == 1 ? "Agora" : "Netease";
  GetCallWindowDelegate()->ReportLogUploadInfo(info);
}

// The source is fixed here, unlike in ReportCallEvent, because only the NIM slots use this report.
void CallWindow::ReportNimFailure(const std::string& bizId) {
  LogUploadInfo info;
  info.type = "ImFail";
  info.content = "NeteaseImError";
  info.source = "Netease";
  info.bizId = bizId;
  GetCallWindowDelegate()->ReportLogUploadInfo(info);
}
