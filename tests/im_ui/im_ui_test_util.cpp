/*
 * Stands in for the chat service behind the widgets' hooks and builds the records and input that
 * the tests feed them. The fake fills the shared hooks with lambdas that note calls in its own
 * fields, answer from fields a test sets, or keep callbacks for the test to run later. Profile
 * requests take another path: they come through UserCache and wait until AnswerProfiles replies.
 * Because hooks and cache are shared by the process and the lambdas hold the fake's address, it
 * must be created before the widgets and outlive their use of the hooks.
 */
#include "im_ui_test_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "api/api_result.h"
#include "common/json_util.h"
#include "im/im_event_hub.h"
#include "im/ui/im_ui_hooks.h"
#include "im/user_cache.h"
#include "support/test_env.h"

namespace imuitest {

// The hooks are reset before they are filled, so one that is not set here does not keep a lambda
// from an earlier fake. The current directory is changed for the whole process and is not put
// back.
FakeImService::FakeImService() {
  QDir::setCurrent(QStringLiteral(KMV_SOURCE_DIR));
  uitest::SetUpUi();
  ResetImUiHooks();
  ImUiHooks& hooks = GetImUiHooks();
  // Observers run before the message is noted, so a voice that is already playing is stopped
  // before the new one starts.
  hooks.playAudio = [this](const AudioBubbleInfo& info) {
    for (auto& observer : play_observers) observer();
    played.push_back(info.msgId);
  };
  hooks.addAudioPlayObserver = [this](std::function<void()> observer) {
    play_observers.push_back(std::move(observer));
  };
  hooks.startCallWithPeer = [this](const std::string& acc) { calls.push_back(acc); };
  // The query is kept twice: with its fields in history, and as a line in session_calls, where its
  // order among the other session calls can be checked.
  hooks.queryChatHistory = [this](const std::string& id, int type, int count) {
    history.push_back({id, type, count});
    session_calls.push_back("history " + id + " " + std::to_string(count));
    return 0;
  };
  // Nothing is fetched. The completion is stored and the download stays open until a test calls
  // it; images have no name or progress, so those fields stay empty.
  hooks.fetchImage = [this](const std::string& url, const std::string& folder,
                            const FetchCompletion& completion) {
    images.push_back({url, folder, std::string(), completion, FetchProgress()});
  };
  hooks.fetchFile = [this](const std::string& url, const std::string& folder,
                           const FetchCompletion& completion, const FetchProgress& progress,
                           const std::string& name) {
    files.push_back({url, folder, name, completion, progress});
  };
  hooks.openFile = [this](const QString& path) {
    opened.push_back(path);
    return true;
  };
  hooks.showImage = [this](const std::wstring& path) { shown_images.push_back(path); };
  // The time is read from the field on each call, so a test moves the clock by writing now_ms.
  hooks.nowMs = [this] { return now_ms; };
  hooks.sendRichText = [this](const QString& plain, const QString& html, const std::string& id,
                              int type) { rich_texts.push_back({plain, html, id, type}); };
  hooks.sendAudio = [this](const std::string& id, int, const std::string& path, int ms) {
    audios.push_back({id, path, ms});
  };
  // The start is noted even when has_microphone is false, so a test can see an attempt that was
  // refused.
  hooks.startCaptureAudio = [this](const std::string& id) {
    capture_starts.push_back(id);
    return has_microphone;
  };
  hooks.stopCaptureAudio = [this](const std::string& id) { capture_stops.push_back(id); };
  hooks.addCaptureAudioObserver = [this](std::function<void()> stopped,
                                         std::function<void(std::string, std::string, int)> done) {
    capture_observers.push_back({std::move(stopped), std::move(done)});
  };
  hooks.handleCommand = [this](const std::string& text) { return text == consumed_command; };
  // The chosen file is returned at once, with no dialog that would block the test.
  hooks.getOpenFileName = [this](const QString&, const QString&, const QString&) {
    return chosen_file;
  };
  hooks.grabScreen = [this] { return screen; };
  // The helper is a local variable, so the hooks below capture it by copy; a reference would
  // dangle once the constructor returns.
  auto record = [this](const std::string& what) { session_calls.push_back(what); };
  // The call is noted before the observers run, so whatever they trigger is listed after it.
  hooks.openSession = [this, record](const std::string& id) {
    record("open " + id);
    for (auto& observer : open_observers) observer(id);
  };
  hooks.addOpenSessionObserver = [this](std::function<void(std::string)> observer) {
    open_observers.push_back(std::move(observer));
  };
  hooks.queryChatList = [record] { record("chat list"); };
  hooks.selectSession = [record](const std::string& id, int type) {
    record("select " + id + " " + std::to_string(type));
    // An empty id is noted but selects nothing, so no event is sent for it. For other ids type 0
    // means a P2P session and any other value a team.
    if (id.empty()) return;
    BaseSessionInfo session;
    session.sessionId = id;
    session.type = type == 0 ? kSessionTypeP2P : kSessionTypeTeam;
    ImEventHub::GetInstance()->NotifySelectSession(session);
  };
  // The session is reported as existing within the call itself, before control returns to the
  // caller.
  hooks.getTeamSessionInfo = [record](const std::string& id, int type) {
    record("exists " + id + " " + std::to_string(type));
    ImEventHub::GetInstance()->NotifyCheckExist(id);
  };
  // The reply is kept and not called, so a test decides when the class details arrive.
  hooks.getClassDetailInfo = [this, record](const std::string& id,
                                            std::function<void(int, std::wstring, int64_t)> reply) {
    record("class detail " + id);
    class_detail_replies.push_back(std::move(reply));
  };
  hooks.getSessionInfo = [this](const std::string& id) {
    auto it = known_sessions.find(id);
    return it == known_sessions.end() ? BaseSessionInfo() : it->second;
  };
  hooks.setChatWindowReady = [record] { record("ready"); };
  hooks.setChatWindowActive = [this](bool active) { chat_window_active = active; };
  hooks.setCurrentSessionId = [this](const std::string& id) { current_session = id; };
  hooks.showLoading = [this](bool show) { loading.push_back(show); };
  // Here the type comes before the id in the noted line, unlike in the select, exists and delete
  // lines.
  hooks.markSessionRead = [record](int type, const std::string& id) {
    record("read " + std::to_string(type) + " " + id);
  };
  hooks.queryTeamInfo = [record](const std::string& id) { record("team " + id); };
  hooks.getTeamMembers = [record](const std::string& id) { record("members " + id); };
  hooks.deleteRecentSession = [record](const std::string& id, int type) {
    record("delete " + id + " " + std::to_string(type));
  };
  hooks.setSessionTop = [record](const std::string& id, int, bool top) {
    record(std::string(top ? "pin " : "unpin ") + id);
  };
  hooks.checkClassDetail = [record](const std::string& id) { record("detail " + id); };
  hooks.reloadChatList = [record] { record("next page"); };
  // The accounts follow the team in list order: team "t" with "a" and "b" is noted as "invite t a
  // b".
  hooks.inviteMembers = [record](const std::string& team, const std::list<std::string>& accs) {
    std::string all;
    for (const std::string& a : accs) all += " " + a;
    record("invite " + team + all);
  };
  hooks.dismissTeam = [record](const std::string& team) { record("dismiss " + team); };
  hooks.leaveTeam = [record](const std::string& team) { record("leave " + team); };
  hooks.showStudent = [record](int64_t, const std::string& acc, const std::string&,
                               const std::string&, const std::string&) {
    record("student " + acc);
  };
  // The cache is one object for the whole process. It is reset first so that profiles from an
  // earlier test do not answer for this one, and then its requests are led to this fake.
  UserCache::GetInstance()->ResetForTest();
  UserCache::GetInstance()->SetRequesterForTest(
      [this](const std::string&, const ApiParams& params, const ApiResultCallback& reply) {
        auto ids = params.find("accIds");
        profile_requests_.push_back(
            {ids == params.end() ? std::string() : ids->second, reply});
      });
}

// The hooks and the cache's requester hold this object's address, so both are cleared before its
// fields go away.
FakeImService::~FakeImService() {
  ResetImUiHooks();
  UserCache::GetInstance()->ResetForTest();
}

// Replies to each waiting request that names at least one of the listed profiles. The reply
// follows the order of profiles, not of the request: for "stuB,stuC,stuD" with stuC and stuB
// listed it holds those two in that order. A request answered in part is finished and does not
// wait for the rest.
void FakeImService::AnswerProfiles(
    const std::vector<std::pair<std::string, std::string>>& profiles) {
  SendQueuedProfileRequests();
  // A request is answered with the listed profiles it asked for; others stay pending.
  std::vector<ProfileRequest> pending;
  for (ProfileRequest& request : profile_requests_) {
    Json::Value root;
    root["code"] = 0;
    root["data"] = Json::Value(Json::arrayValue);
    for (const auto& p : profiles) {
      // This is a plain text search, so "stu1" would also be found in a request for "stu12"; ids
      // used in one test must not contain one another.
      if (request.accIds.find(p.first) == std::string::npos) continue;
      Json::Value one;
      one["accId"] = p.first;
      one["userId"] = 1;
      one["name"] = p.second;
      one["portraitUrl"] = "";
      root["data"].append(one);
    }
    if (root["data"].empty()) {
      pending.push_back(request);
      continue;
    }
    request.reply(ApiResult(root));
  }
  // The list must be replaced before the wait, which compares the cache's count of open requests
  // with the number still pending here.
  profile_requests_ = pending;
  uitest::WaitUntil([this] {
    return UserCache::GetInstance()->GetRequestsUnderWay() <= profile_requests_.size();
  });
}

// Only queued calls to the cache are delivered, so other posted events, such as layout requests,
// stay in the queue.
void FakeImService::SendQueuedProfileRequests() {
  // The cache sends what was asked at the next turn of the event loop.
  QCoreApplication::sendPostedEvents(UserCache::GetInstance(), QEvent::MetaCall);
}

RichTextBubbleInfo TextRecord(const std::string& id, int64_t time, const std::string& text,
                              int side, bool live) {
  RichTextBubbleInfo info;
  info.msgId = id;
  info.msgTime = time;
  info.side = side;
  info.isLive = live;
  info.sessionId = "stu1";
  // The sender follows the side, so an own message and the other person's message differ in sender
  // as well.
  info.senderId = side == kBubbleSideOwn ? "tea1s" : "stu1";
  info.sendState = kSendStateDone;
  info.SetText(text);
  return info;
}

ImageBubbleInfo ImageRecord(const std::string& id, int64_t time, int w, int h,
                            const std::string& url, const std::wstring& path) {
  ImageBubbleInfo info;
  info.msgId = id;
  info.msgTime = time;
  info.sessionId = "stu1";
  info.senderId = "stu1";
  info.SetDisplaySize(w, h);
  info.url = url;
  info.localPath = path;
  return info;
}

AudioBubbleInfo AudioRecord(const std::string& id, int duration_ms, int side) {
  AudioBubbleInfo info;
  info.msgId = id;
  info.side = side;
  info.sessionId = "stu1";
  info.durationMs = duration_ms;
  // Started seconds are rounded up: 1000 ms gives 1, 1001 ms gives 2, and 0 stays 0.
  info.durationSeconds = (duration_ms + 999) / 1000;
  return info;
}

// The local path and the upload flag are left alone, so a card made from this record starts as not
// downloaded unless a test sets them.
FileBubbleInfo FileRecord(const std::string& id, const std::string& name, int64_t size) {
  FileBubbleInfo info;
  info.msgId = id;
  info.sessionId = "stu1";
  info.url = "https://files.example/" + name;
  info.fileName = name;
  info.fileSize = size;
  // The extension keeps its dot and starts at the last one, so "a.zip" gives ".zip" and "a.tar.gz"
  // gives ".gz". A name without a dot leaves the field as it was.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) info.fileExt = name.substr(dot);
  return info;
}

// The press and release go straight to the given widget, even if a child covers its centre.
void Click(QWidget* widget, Qt::MouseButton button) {
  QTest::mouseClick(widget, button, Qt::NoModifier, widget->rect().center());
}

// The name is appended directly, so the folder path has to end with a separator. The file is
// closed when the function returns, so its bytes are written out before the caller opens it.
QString WriteFile(const QString& name, const QByteArray& bytes) {
  const QString path = testenv::MakeTempDir() + name;
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  return path;
}

// PNG keeps pixels without loss, so the picture reads back in exactly the colour it was filled
// with.
QString WritePicture(int w, int h, Qt::GlobalColor colour) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(colour);
  const QString path = testenv::MakeTempDir() + "picture.png";
  image.save(path, "PNG");
  return path;
}

}  // namespace imuitest
