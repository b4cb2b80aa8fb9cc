/*
 * Carries chat traffic between the NIM managers and the chat windows, in both directions. The
 * manager callbacks only emit signals of the controller, and the slots connected to them do the
 * work on the controller's own thread. Received and sent messages alike become bubble records,
 * which are registered with MessageModuler before they are added to their session, while
 * ImEventHub tells the windows. Voice recording and playback go through AudioManager, and lists of
 * observers hear when either is stopped. The constructor sets the order of the wiring: meta types,
 * then signal connections, then manager callbacks.
 */
#include "im/chat_controller.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "api/file_fetcher.h"
#include "base/base_thread_manager.h"
#include "base/file_util.h"
#include "base/q_thread_manager.h"
#include "base/utf_util.h"
#include "common/log.h"
#include "common/picture_file.h"
#include "im/chat_bubble_external_parse.h"
#include "im/im_event_hub.h"
#include "im/im_global_config.h"
#include "im/im_meta_types.h"
#include "im/im_send_helper.h"
#include "im/message_moduler.h"
#include "im/user_cache.h"
#include "nim/manager/audio_manager.h"
#include "nim/manager/nim_init_manager.h"
#include "nim/manager/session_manager.h"
#include "nim/manager/team_manager.h"
#include "nim/manager/vchat_manager.h"

namespace {

constexpr int kAudioFormatAac = 0;
constexpr int kCaptureDeviceType = 0;

// Only 0 means a one-to-one chat; every other value counts as a team. QueryChatHistory maps the
// other way, to 0 or 1.
SessionType ToSessionType(int nimType) {
  return nimType == 0 ? kSessionTypeP2P : kSessionTypeTeam;
}

// Wall-clock milliseconds since the epoch. PlayAudioMessage names downloaded recordings with it,
// so it must not become a clock that restarts with the machine.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The composer's rich-text splitter; one per send, on the caller's stack.
class RichTextHandler : public QObject {
 public:
  std::vector<RichTextPart> Split(const QString& plainText, const QString& html) {
    return SplitRichText(plainText, ParseRichTextImages(html));
  }
};

ChatController* ChatController::GetInstance() {
  // Built by the first call. A QObject belongs to the thread that makes it, and the slots run on
  // that thread, so the first call decides where received messages are handled.
  static ChatController instance;
  return &instance;
}

ChatController::ChatController() {
  // A queued signal copies its arguments through Qt's meta-type system, so the types have to be
  // registered before a manager callback can emit from another thread.
  RegisterImMetaTypes();
  ConnectSignals();
  RegisterObservers();
}

ChatController::~ChatController() {
  captureTimerFlag_.Cancel();
  historyQueriesInFlight_.clear();
  openSessionObservers_.clear();
  captureObservers_.clear();
  audioPlayObservers_.clear();
  ReleaseWeakFlag();
}

void ChatController::ConnectSignals() {
  // The default connection type is automatic: an emit from another thread is queued to the
  // controller's thread, while an emit from that thread runs the slot at once, inside the emit.
  connect(this, &ChatController::SignalAfterGetChatHistory, this,
          &ChatController::SlotAfterGetChatHistory);
  connect(this, &ChatController::SignalReceiveMsg, this, &ChatController::SlotReceiveMsg);
  connect(this, &ChatController::SignalAfterCreateAudio, this,
          &ChatController::SlotAfterCreateAudio);
  connect(this, &ChatController::SignalStartPlayAudio, this, &ChatController::SlotStartPlayAudio);
  connect(this, &ChatController::SignalReceiveMsgs, this, &ChatController::SlotReceiveMsgs);
  connect(this, &ChatController::SignalAfterSendMsgSuccess, this,
          &ChatController::SlotAfterSendMsgSuccess);
  connect(this, &ChatController::SignalTeamEventCallback, this,
          &ChatController::SlotTeamEventCallback);
  connect(this, &ChatController::SignalAfterSendMsgFailed, this,
          &ChatController::SlotAfterSendMsgFailed);
  connect(this, &ChatController::SignalGetClassDetailInfo, this,
          &ChatController::SlotGetClassDetailInfo);
  connect(this, &ChatController::SignalGoClassDetail, this, &ChatController::SlotGoClassDetail);
}

// Each observer is a weak callback of the controller; the unregister closures are
// dropped, so the observers stay for the life of the process.
void ChatController::RegisterObservers() {
  nim_comp::SessionManager* sessions = nim_comp::SessionManager::GetInstance();
  sessions->RegQueryMsgCb(ToWeakCallback([this](nim::NIMResCode code, const std::string& id,
                                                nim::NIMSessionType type,
                                                const nim::QueryMsglogResult& result) {
    // Every answer, failed ones too: the session's in-flight mark must go either way.
    emit SignalAfterGetChatHistory(id, ToSessionType(type), result, code);
  }));
  sessions->RegReceiveMsgCb(ToWeakCallback(
      [this](const nim::IMMessage& message) { emit SignalReceiveMsg(message); }));
  nim_comp::AudioManager::GetInstance()->RegStopCaptureCb(ToWeakCallback(
      [this](int code, const std::string& sessionId, const std::string&,
             const std::string& filePath, const std::string&, int32_t, int duration) {
        // A recording that ended with an error stops here, so onAudioCreated runs for finished
        // files only.
        if (code == nim::kNIMResSuccess) emit SignalAfterCreateAudio(sessionId, filePath, duration);
      }));
  sessions->RegSendMsgCb(ToWeakCallback([this](const nim::SendMessageArc& arc) {
    // One callback reports both outcomes; the split here lets each slot assume its own result
    // without testing the code again.
    if (arc.rescode_ == nim::kNIMResSuccess) {
      emit SignalAfterSendMsgSuccess(arc);
    } else {
      emit SignalAfterSendMsgFailed(arc);
    }
  }));
  sessions->RegReceiveMsgsCb(ToWeakCallback(
      [this](const std::list<nim::IMMessage>& messages) { emit SignalReceiveMsgs(messages); }));
  nim_comp::TeamManager::GetInstance()->RegTeamEventCb(
      ToWeakCallback([this](const nim::TeamEvent& event) { emit SignalTeamEventCallback(event); }));
}

// ---- history ------------------------------------------------------------------------

void ChatController::QueryChatHistory(std::string sessionId, SessionType type, int count) {
  if (sessionId.empty()) return;
  // insert() reports false when the session is already in the set, so a second request during a
  // running query is dropped without a notice. The mark is taken off in SlotAfterGetChatHistory.
  if (!historyQueriesInFlight_.insert(sessionId).second) return;
  // The oldest message held is where the next older page starts. A negative time is raised to 0
  // before it is passed on as the anchor.
  int64_t anchor = MessageModuler::GetInstance()->GetEarliestMsgTime(sessionId);
  if (anchor < 0) anchor = 0;
  nim_comp::SessionManager::GetInstance()->QueryMsgLocal(
      sessionId, nim::NIMSessionType(type == kSessionTypeP2P ? 0 : 1), count, anchor);
}

void ChatController::SlotAfterGetChatHistory(std::string sessionId, SessionType type,
                                             nim::QueryMsglogResult result, int code) {
  // Cleared before any notice goes out, so a window that answers the notice with a new query is
  // not turned away by its own finished one.
  historyQueriesInFlight_.erase(sessionId);
  if (code != nim::kNIMResSuccess) {
    LOG_WAR(L"history query of {0} failed: {1}") << sessionId << code;
    ImEventHub::GetInstance()->NotifyChatHistory(sessionId, kChatHistoryFailed);
    return;
  }
  // Read before the move below, which may leave the result's list empty and would turn every
  // answer into kChatHistoryNone.
  const bool any = !result.msglogs_.empty();
  MessageModuler::GetInstance()->OnChatHistory(sessionId, type, std::move(result));
  ImEventHub::GetInstance()->NotifyChatHistory(sessionId,
                                               any ? kChatHistoryMessages : kChatHistoryNone);
}

// ---- receiving ----------------------------------------------------------------------

void ChatController::SlotReceiveMsg(const nim::IMMessage& message) { ReceiveMessages({message}); }

void ChatController::SlotReceiveMsgs(std::list<nim::IMMessage> messages) {
  ReceiveMessages(messages);
}

// Messages delivered together go on as one per session: one notice of the session, of its
// unread count and of its newest message, and its records in one hand-over, so that the
// open chat builds only the bubbles it keeps instead of building each one and dropping
// most of them again. The sessions go in the order of their last message in the delivery,
// so the session list ends as if the messages had come one by one.
void ChatController::ReceiveMessages(const std::list<nim::IMMessage>& messages) {
  // Holds a pointer into the delivered list, which is neither changed nor freed while the arrivals
  // are in use.
  struct Arrival {
    const nim::IMMessage* first = nullptr;  // names the session and its type
    BubbleList bubbles;
    BubblePtr newest;
    int64_t newestTime = 0;
    size_t last = 0;  // the place of its last message in the delivery
  };
  std::vector<Arrival> arrivals;
  std::unordered_map<std::string, size_t> bySession;
  size_t place = 0;
  for (const nim::IMMessage& message : messages) {
    // Counts every message, dropped ones too. Only the order of the places matters, so gaps do no
    // harm.
    ++place;
    const int sessionType = message.session_type_ == 0 ? 0 : 1;
    BubblePtr bubble(ChatBubbleExternalParse::ConvertMsgToBubbleInfo(message, sessionType));
    // A kind of message the chat does not show (video, location, tips) is dropped whole.
    if (!bubble) continue;
    bubble->isLive = true;
    // The index offered is that of the entry about to be appended. For a session already seen,
    // emplace() changes nothing and returns the old index. With the delivery A, B, A, session A
    // keeps index 0 and B gets 1.
    const auto slot = bySession.emplace(message.local_talk_id_, arrivals.size());
    if (slot.second) arrivals.emplace_back();
    // Valid for this pass only: the next emplace_back() may move the whole vector.
    Arrival& arrival = arrivals[slot.first->second];
    if (!arrival.first) arrival.first = &message;
    arrival.last = place;
    // The row shows the newest message, as it would after each one on its own.
    if (!arrival.newest || message.timetag_ >= arrival.newestTime) {
      arrival.newest = bubble;
      arrival.newestTime = message.timetag_;
    }
    // Moved last, since the newest entry above needs its own share of the bubble first.
    arrival.bubbles.push_back(std::move(bubble));
  }
  // For the delivery A, B, A the last places are A = 3 and B = 2, so B is handled first and A ends
  // on top. No two sessions share a place, so the order is fully determined. The indexes in
  // bySession are stale from here on.
  std::sort(arrivals.begin(), arrivals.end(),
            [](const Arrival& a, const Arrival& b) { return a.last < b.last; });
  MessageModuler* model = MessageModuler::GetInstance();
  for (Arrival& arrival : arrivals) {
    const std::string& sessionId = arrival.first->local_talk_id_;
    model->OnReceiveMessage(sessionId, *arrival.first);
    // Counts the bubbles rather than the messages delivered, so kinds without a bubble add nothing
    // to the unread number.
    model->AddUnread(sessionId, static_cast<int>(arrival.bubbles.size()));
    ImEventHub::GetInstance()->NotifyReceiveMsg(sessionId, arrival.newest->summary,
                                                arrival.newestTime);
    // Has to run before the next line, which moves the bubble list away. It also keeps the order
    // used for sent messages, registration first and then the session.
    for (const BubblePtr& bubble : arrival.bubbles) model->RegisterBubble(bubble);
    model->AddMessages(sessionId, std::move(arrival.bubbles));
  }
}

// ---- sending ------------------------------------------------------------------------

void ChatController::ShowSentBubble(const BubblePtr& bubble, int sessionType) {
  // A send helper's result is passed in unchecked by the callers, so a null one ends here, with
  // neither a record nor a notice to the windows.
  if (!bubble) return;
  MessageModuler* model = MessageModuler::GetInstance();
  model->RegisterBubble(bubble);
  model->AddMessages(bubble->GetSessionId(), {bubble});
  ImEventHub::GetInstance()->NotifyShowMessage(bubble->GetSessionId(), sessionType, false);
}

void ChatController::SendRichText(const QString& plainText, const QString& html,
                                  std::string sessionId, int sessionType) {
  const std::string own = ImGlobalConfig::GetInstance()->GetAccId();
  RichTextHandler handler;
  MessageModuler* model = MessageModuler::GetInstance();
  // Each part becomes a message of its own, sent in the order of the split. Text, picture, text
  // typed in one go therefore gives three bubbles.
  for (const RichTextPart& part : handler.Split(plainText, html)) {
    BubblePtr bubble;
    if (part.isText) {
      bubble = SendTextMsg(own, sessionId, QString::fromStdWString(part.content), sessionType);
    } else {
      // Decoded small: what a peer's bubble would refuse or fail on is not sent, and the
      // check never holds a whole large picture.
      if (ReadPictureThumbnail(part.content, QSize(64, 64)).isNull()) {
        for (const CaptureAudioObserver& observer : captureObservers_) {
          if (observer.onTip) observer.onTip(L"暂不支持该图片的发送");
        }
        // Only this picture is left out; the parts before and after it are still sent.
        continue;
      }
      bubble = SendImageMsg(own, sessionId, part.content, sessionType);
    }
    if (!bubble) continue;
    model->RegisterBubble(bubble);
    model->AddMessages(sessionId, {bubble});
  }
  // One notice after the loop covers all parts, and it goes out even if none of them could be
  // sent.
  ImEventHub::GetInstance()->NotifyShowMessage(sessionId, sessionType, false);
}

void ChatController::SendFile(std::string sessionId, const QFileInfo& file, int sessionType) {
  const QString path = file.absoluteFilePath();
  // A file that has vanished since it was picked is dropped silently, before any bubble exists.
  if (!PathExists(path.toStdWString())) return;
  // The file bubble installs its progress display in the holder; the SDK reports into
  // it for as long as the record (and so the holder) lives.
  auto holder = std::make_shared<NimTalk::FileUpPrgCallback>();
  // The helper gets a bare pointer. Ownership moves to the bubble just below, because the local
  // shared pointer ends with this function.
  BubblePtr bubble = SendFileMsg(ImGlobalConfig::GetInstance()->GetAccId(), sessionId, path,
                                 holder.get(), sessionType);
  // The cast also yields null for a null bubble, which ShowSentBubble then ignores, so no separate
  // test is needed.
  if (auto* fileBubble = dynamic_cast<FileBubbleInfo*>(bubble.get())) {
    fileBubble->uploadProgress = holder;
    fileBubble->transferFlag = true;
  }
  ShowSentBubble(bubble, sessionType);
}

void ChatController::SendCustomMessage(std::string sessionId, std::string text,
                                       std::string attach) {
  // No session type is passed in; the windows are told 0, the one-to-one kind.
  ShowSentBubble(SendCustomMsg(ImGlobalConfig::GetInstance()->GetAccId(), sessionId, text, attach),
                 0);
}

void ChatController::SendAudio(std::string sessionId, int sessionType, std::string filePath,
                               int durationMs) {
  const std::wstring path = UTF8ToUTF16(filePath);
  // The emptiness test comes first, so the file system is not asked about an empty path. Either
  // case ends the send without a bubble.
  if (path.empty() || !PathExists(path)) return;
  ShowSentBubble(SendAudioMsg(ImGlobalConfig::GetInstance()->GetAccId(), sessionId, path,
                              durationMs, sessionType),
                 sessionType);
}

// ---- send results -------------------------------------------------------------------

void ChatController::SlotAfterSendMsgFailed(nim::SendMessageArc arc) {
  ImEventHub::GetInstance()->NotifySendMsgFailed(arc.talk_id_, arc.msg_id_, arc.rescode_);
}

void ChatController::SlotAfterSendMsgSuccess(nim::SendMessageArc arc) {
  // The time comes from the send result, not from the local clock at the moment of sending.
  ImEventHub::GetInstance()->NotifySendMsgSuccess(arc.talk_id_, arc.msg_id_, arc.msg_timetag_);
  MessageModuler* model = MessageModuler::GetInstance();
  model->OnSendMsgSuccess(arc.msg_id_, arc.talk_id_, arc.msg_timetag_);
  // Looked up after the model has taken the result. The same notice as for a received message
  // refreshes the session's row; if no bubble is found, the row is left as it is.
  if (BubblePtr bubble = model->FindBubble(arc.msg_id_, arc.talk_id_)) {
    ImEventHub::GetInstance()->NotifyReceiveMsg(arc.talk_id_, bubble->summary, bubble->msgTime);
  }
}

void ChatController::SlotTeamEventCallback(nim::TeamEvent) {}

// ---- teams and open sessions ----------------------------------------------------------

void ChatController::InviteMembers(std::string teamId, std::list<std::string> accountIds) {
  nim_comp::TeamManager::GetInstance()->Invite(teamId, accountIds, "", "");
}

void ChatController::DismissTeam(std::string teamId) {
  nim_comp::TeamManager::GetInstance()->Dismiss(teamId, "");
}

void ChatController::LeaveTeam(std::string teamId) {
  nim_comp::TeamManager::GetInstance()->Leave(teamId, "");
}

void ChatController::NotifyOpenSession(std::string sessionId) {
  // A copy: an observer may register another while the list is walked.
  const auto observers = openSessionObservers_;
  for (const auto& observer : observers) {
    if (observer) observer(sessionId);
  }
}

void ChatController::AddOpenSessionObserver(std::function<void(std::string)> observer) {
  openSessionObservers_.push_back(std::move(observer));
}

// An entry could not be found by its value anyway, as two std::function objects cannot be
// compared.
void ChatController::RemoveOpenSessionObserver(std::function<void(std::string)>) {}

// ---- voice recording ------------------------------------------------------------------

void ChatController::AddCaptureAudioObserver(CaptureAudioObserver observer) {
  captureObservers_.push_back(std::move(observer));
}

void ChatController::RemoveCaptureAudioObserver(CaptureAudioObserver) {}

bool ChatController::StartCaptureAudio(std::string sessionId) {
  // Asked anew at every start, so a microphone plugged in or pulled out meanwhile is noticed. On
  // false nothing has been started and a pending automatic stop is untouched.
  if (nim_comp::VChatManager::GetInstance()->GetDeviceList(kCaptureDeviceType).empty()) {
    return false;
  }
  nim_comp::AudioManager::GetInstance()->StartCapture(sessionId, nim_comp::GetUuid(),
                                                      kAudioFormatAac, kCaptureVolume, 0, 0);
  // Only the newest recording's automatic stop may fire.
  captureTimerFlag_.Cancel();
  // The task is bound to the flag after the cancel above; bound earlier, it would be cancelled
  // along with the old one. The session id is captured by value because the task runs up to 60
  // seconds after this call has returned.
  PostDelayedTask(kThreadUiHelper,
                  captureTimerFlag_.ToWeakCallback([this, sessionId] { StopCaptureAudio(sessionId); }),
                  nbase::TimeDelta::FromSeconds(kMaxCaptureSeconds));
  return true;
}

void ChatController::StopCaptureAudio(std::string sessionId) {
  // Also reached from the automatic stop itself. After a manual stop, the cancel keeps the old
  // task from cutting short a later recording.
  captureTimerFlag_.Cancel();
  nim_comp::AudioManager::GetInstance()->StopCapture(sessionId);
  // Copied so that an observer may add another during the walk. This tells only that recording was
  // stopped; the finished file is reported separately through SlotAfterCreateAudio.
  const auto observers = captureObservers_;
  for (const CaptureAudioObserver& observer : observers) {
    if (observer.onCaptureStopped) observer.onCaptureStopped();
  }
}

void ChatController::SlotAfterCreateAudio(std::string sessionId, std::string filePath,
                                          int durationMs) {
  const auto observers = captureObservers_;
  for (const CaptureAudioObserver& observer : observers) {
    if (observer.onAudioCreated) observer.onAudioCreated(sessionId, filePath, durationMs);
  }
}

// ---- voice playback -------------------------------------------------------------------

void ChatController::AddAudioPlayObserver(std::function<void()> observer) {
  audioPlayObservers_.push_back(std::move(observer));
}

void ChatController::RemoveAudioPlayObserver(std::function<void()>) {}

void ChatController::StopPlayingAudio() {
  // The observers are told even when nothing was playing, so they must accept a stop without a
  // preceding start.
  nim_comp::AudioManager::GetInstance()->StopPlayAudio();
  const auto observers = audioPlayObservers_;
  for (const auto& observer : observers) {
    if (observer) observer();
  }
}

void ChatController::PlayAudioMessage(const AudioBubbleInfo& bubble) {
  // Comes before the checks below, so a message that turns out to be unplayable still silences the
  // one playing.
  StopPlayingAudio();
  if (!bubble.localPath.empty()) {
    SlotStartPlayAudio(bubble, bubble.localPath);
    return;
  }
  // Nothing to play and nothing to fetch.
  if (bubble.url.empty()) return;
  // Static because the download goes on after this function has returned; a local fetcher would be
  // destroyed while its request is still running.
  static FileFetcher fetcher;
  const std::string folder = UTF16ToUTF8(GetUserAudioDir(bubble.sessionId));
  // The callback keeps a copy of the bubble, since the caller's reference may be gone when the
  // file arrives. It emits a signal instead of playing directly, which brings the start back to
  // the controller's thread.
  fetcher.FetchFile(bubble.url, folder,
                    ToWeakCallback([this, bubble](std::string path) {
                      if (path.empty()) return;  // the download failed
                      emit SignalStartPlayAudio(bubble, UTF8ToUTF16(path));
                    }),
                    true, nullptr, std::to_string(NowMs()), ".aac");
}

void ChatController::SlotStartPlayAudio(AudioBubbleInfo bubble, std::wstring path) {
  if (path.empty()) return;
  nim_comp::AudioManager::GetInstance()->PlayAudio(UTF16ToUTF8(path), bubble.sessionId,
                                                   bubble.msgId, kAudioFormatAac);
}

// ---- class courses and calls ----------------------------------------------------------

void ChatController::GetClassDetailInfo(std::string sessionId, ClassDetailCallback callback) {
  const BaseSessionInfo session = MessageModuler::GetInstance()->GetSessionInfo(sessionId);
  // A known detail is answered through the event hub alone and the callback is not run, so a
  // caller must not wait for it.
  if (session.classDetail.hasDetail) {
    ImEventHub::GetInstance()->NotifyClassDetailInfo(sessionId, session.classDetail.dateRangeText,
                                                     session.classDetail.courseId);
    return;
  }
  RequestClassCourseDetail(
      sessionId, ToWeakCallback([this, callback, sessionId](int code, std::wstring message,
                                                            std::wstring range, int64_t courseId) {
        // The callback hears of failures too, while the signal goes out for code 0 only, so a
        // failed request leaves the model and the windows unchanged.
        if (callback) callback(code, message, courseId);
        if (code == 0) emit SignalGetClassDetailInfo(code, sessionId, range, courseId);
      }));
}

void ChatController::SlotGetClassDetailInfo(int code, std::string sessionId,
                                            std::wstring dateRange, qint64 courseId) {
  if (code != 0) return;
  MessageModuler::GetInstance()->SetClassDetail(sessionId, dateRange, courseId);
  ImEventHub::GetInstance()->NotifyClassDetailInfo(sessionId, dateRange, courseId);
}

void ChatController::CheckClassDetail(std::string sessionId) {
  const BaseSessionInfo session = MessageModuler::GetInstance()->GetSessionInfo(sessionId);
  if (session.classDetail.hasDetail) {
    ImGlobalConfig::GetInstance()->OpenClassCourse(session.classDetail.courseId);
    return;
  }
  // A null callback is allowed: the answer then goes only to the model and the windows.
  GetClassDetailInfo(sessionId, nullptr);
}

void ChatController::SlotGoClassDetail(qint64 courseId) {
  ImGlobalConfig::GetInstance()->OpenClassCourse(courseId);
}

void ChatController::StartCallWithPeer(std::string accountId) {
  // The call needs the member's record, not just the account id, so it is placed when the lookup
  // answers rather than inside this function.
  UserCache::GetInstance()->GetMemberInfo(
      accountId,
      ToWeakCallback([](const MemberInfo& member) { ImGlobalConfig::GetInstance()->CallMember(member); }));
}

void ChatController::ResetForTest() {
  captureTimerFlag_.Cancel();
  // Without this a session whose query never got its answer in one test would refuse new queries
  // in the next. The manager callbacks stay registered.
  historyQueriesInFlight_.clear();
  openSessionObservers_.clear();
  captureObservers_.clear();
  audioPlayObservers_.clear();
}

void ChatController::Shutdown() {
  // Cancelled first, so that the automatic stop cannot run once the shutdown has begun.
  captureTimerFlag_.Cancel();
  nim_comp::AudioManager* audio = nim_comp::AudioManager::GetInstance();
  audio->StopPlayAudio();
  // An empty id means that nothing is being recorded. The manager is called directly here and for
  // playback, so no observer runs during the exit.
  const std::string recording = audio->GetCaptureSessionId();
  if (!recording.empty()) audio->StopCapture(recording);
}
