// The requests of a one-to-one call: prepare a call, the login tokens and the media
// channel key of a call, the action report, accept and reject. Calls are kept by im id
// with every request made on them, so tests can see what the client did with a call.
#include "service_double.h"

namespace service_double {

namespace {

// An array and not a pointer, because the handler takes the prefix length from sizeof, less one
// for the closing zero.
const char kActionPath[] = "/v3/common/action-im/";

// The match is exact and case-sensitive; another word makes the action report fail with 30001.
bool IsActionWord(const std::string& action) {
  for (const char* word :
       {"scholar_accept", "scholar_decline", "scholar_cancel", "scholar_wait_timeout", "busy"})
    if (action == word) return true;
  return false;
}

// Texts a test sets for the next prepares stay short.
constexpr size_t kMaxScriptText = 128;

}  // namespace

// The im ids start over too, so a test that begins with a reset sees the same ids on each run. The
// script goes back to its defaults with the calls.
void ServiceDouble::ResetCallsLocked() {
  calls_.clear();
  nextImId_ = kFirstImId;
  callScript_ = CallScript();
}

// Makes room first by dropping the lowest im ids, which among the calls numbered here are the
// oldest. The call is taken by value: the channel name filled in below exists only in the stored
// copy, so callers read it back from calls_. mutex_ must be held.
uint64_t ServiceDouble::NewCallLocked(Call call) {
  while (calls_.size() >= kMaxCalls) calls_.erase(calls_.begin());
  const uint64_t imId = nextImId_++;
  // Done after the id is drawn because the default name contains it: call 12 gets "call_12". A
  // name given by the caller is kept.
  if (call.channelName.empty()) call.channelName = "call_" + std::to_string(imId);
  calls_[imId] = std::move(call);
  return imId;
}

// Adds the event to the call and, for accept and reject, moves the call's state. Returns false
// when the event is refused; it is recorded even then. The id is parsed without a check, so
// callers verify its digits first, and mutex_ must be held.
bool ServiceDouble::RecordCallEventLocked(const std::string& imId, CallEvent event) {
  const uint64_t id = std::strtoull(imId.c_str(), nullptr, 10);
  auto it = calls_.find(id);
  if (it == calls_.end()) {
    // A call prepared elsewhere (or forgotten): listed all the same, so that a wrong id
    // shows in the test that sent it.
    while (calls_.size() >= kMaxCalls) calls_.erase(calls_.begin());
    Call unknown;
    unknown.from = "unknown";
    it = calls_.emplace(id, std::move(unknown)).first;
  }
  Call& call = it->second;
  // Only these two kinds answer a call; an "action" event is noted without touching the state.
  const bool answer = event.kind == "accept" || event.kind == "reject";
  // An event that comes in already refused leaves the state alone, so a wrong student's answer
  // doesn't use up the call.
  if (answer && !event.refused) {
    // After an accept the state is "accepted", so a later reject, or a second accept, is marked
    // refused and the state stays as it was.
    if (call.state != "prepared") event.refused = true;
    else call.state = event.kind == "accept" ? "accepted" : "rejected";
  }
  // Read before the push below moves the event away.
  const bool refused = event.refused;
  // A full list drops the event itself, but the state change and the result still hold.
  if (call.events.size() < kMaxCallEvents) call.events.push_back(std::move(event));
  return !refused;
}

Json::Value ServiceDouble::CallsJsonLocked() const {
  Json::Value out(Json::objectValue);
  Json::Value calls(Json::arrayValue);
  for (const auto& entry : calls_) {
    const Call& call = entry.second;
    Json::Value c(Json::objectValue);
    // Sent as text, which keeps all 64 bits for readers that hold numbers as doubles.
    c["imId"] = std::to_string(entry.first);
    c["from"] = call.from;
    c["peerId"] = call.peerId;
    c["launchFrom"] = call.launchFrom;
    c["type"] = call.type;
    c["channelName"] = call.channelName;
    c["channel"] = call.channel;
    c["state"] = call.state;
    Json::Value events(Json::arrayValue);
    for (const CallEvent& event : call.events) {
      // Starts from a copy of the event's own fields; kind and refused are written last and so win
      // over fields of the same name.
      Json::Value e = event.fields;
      e["kind"] = event.kind;
      e["refused"] = event.refused;
      events.append(e);
    }
    c["events"] = events;
    calls.append(c);
  }
  out["calls"] = calls;
  // The script is shown as stored: an empty agoraUser here means that the prepare route will
  // derive one from the student's id.
  Json::Value script(Json::objectValue);
  script["channel"] = callScript_.channel;
  script["agoraUser"] = callScript_.agoraUser;
  script["agoraUser2"] = callScript_.agoraUser2;
  script["accId"] = callScript_.accId;
  script["parentName"] = callScript_.parentName;
  script["scholarName"] = callScript_.scholarName;
  script["subjectId"] = callScript_.subjectId;
  script["chessBoardType"] = callScript_.chessBoardType;
  script["code"] = callScript_.code;
  script["msg"] = callScript_.msg;
  out["script"] = script;
  return out;
}

void ServiceDouble::AddCallRoutes() {
  // Prepares a call to a student: the call record the client rings with.
  Add({"GET", "/im/external/im/prepare-im", false, Access::kSession, {"peerId", "launchFrom"},
       [this](const httplib::Request& req, httplib::Response& res) {
         const std::string peerId = req.get_param_value("peerId");
         const bool hasType = req.has_param("type");
         const std::string type = req.get_param_value("type");
         // The type may be left out, but once sent it must be "trial-lesson"; even an empty one is
         // refused.
         if (!IsSignedDecimal(peerId, 64) || (hasType && type != "trial-lesson")) {
           ReplyEnvelope(res, 30001, "参数格式错误", Json::Value());
           return;
         }
         double balance = 0;
         int trialMinutes = kDefaultTrialMinutes;
         StudentAccount(peerId, &balance, &trialMinutes);
         std::lock_guard<std::mutex> lock(mutex_);
         const CallScript& script = callScript_;
         // A scripted error answers before NewCallLocked, so a failed prepare leaves no call
         // behind and uses up no im id.
         if (script.code != 0) {
           ReplyEnvelope(res, script.code, script.msg, Json::Value());
           return;
         }
         Call call;
         call.from = "teacher";
         call.peerId = peerId;
         call.launchFrom = req.get_param_value("launchFrom");
         call.type = type;
         call.channel = script.channel;
         const uint64_t imId = NewCallLocked(call);
         Json::Value peer(Json::objectValue);
         // An empty script text means "derive it from the student": peer 12 gets "student_12",
         // "student_12_pc" and "kmvstu12". A text set through /__test/call is sent unchanged,
         // whoever the peer is.
         peer["agoraUser"] = script.agoraUser.empty() ? "student_" + peerId : script.agoraUser;
         peer["agoraUser2"] =
             script.agoraUser2.empty() ? "student_" + peerId + "_pc" : script.agoraUser2;
         peer["accId"] = script.accId.empty() ? "kmvstu" + peerId : script.accId;
         Json::Value data(Json::objectValue);
         data["scholarName"] = script.scholarName;
         data["parentName"] = script.parentName;
         data["price"] = StudentPrice(peerId);
         data["relBalance"] = balance;
         data["rank"] = "业余5段";
         data["subjectId"] = script.subjectId;
         data["chessBoardType"] = script.chessBoardType;
         data["imId"] = static_cast<Json::UInt64>(imId);
         data["peerAccount"] = peer;
         data["curAccount"] = Json::Value(Json::objectValue);
         data["trialBalance"] = trialMinutes;
         // Read from the stored call, since the local one still has an empty channel name.
         data["channelName"] = calls_[imId].channelName;
         data["channel"] = script.channel;
         ReplyEnvelope(res, 0, "", data);
       }});
  // The teacher's IM and signalling logins for a call (the sign-in chain's POST of the
  // same path answers the sign-in's own spelling).
  Add({"GET", "/im/external/im/ext-login-token", false, Access::kSession, {},
       [this](const httplib::Request&, httplib::Response& res) {
         Json::Value fixture;
         // Parsed on each request. If the text gives no object, the reply is still code 0 with an
         // empty data object.
         Json::Reader().parse(FixtureText("ext_login_token.json"), fixture);
         // The type is tested before the lookup because indexing an array or a string by name
         // throws in JsonCpp.
         const Json::Value& login =
             fixture.isObject() ? fixture["data"] : Json::Value::nullSingleton();
         Json::Value data(Json::objectValue);
         if (login.isObject()) {
           // The spelling changes on the way: the fixture's "accId" goes out as "accid".
           data["accid"] = login["accId"];
           data["token"] = login["token"];
           data["agoraUser2"] = login["agoraUser2"];
           data["agoraUser2SignalKey"] = login["agoraUser2SignalKey"];
         }
         ReplyEnvelope(res, 0, "", data);
       }});
  // The media channel key of a call's channel, for the teacher's Agora uid.
  Add({"GET", "/im/external/im/ext-im-channel-token", false, Access::kSession,
       {"extUid", "channelName", "channelType"},
       [this](const httplib::Request& req, httplib::Response& res) {
         const std::string uid = req.get_param_value("extUid");
         const std::string channelName = req.get_param_value("channelName");
         // The uid must fit 32 unsigned bits, unlike the im and peer ids of the other routes,
         // which may take 64.
         if (!IsUnsignedDecimal(uid, 32) || channelName.empty() ||
             req.get_param_value("channelType") != "agora") {
           ReplyEnvelope(res, 30001, "参数格式错误", Json::Value());
           return;
         }
         {
           std::lock_guard<std::mutex> lock(mutex_);
           // Searched from the highest im id down, and one match is enough: if a test gave two
           // calls the same channel name, the later one gets the event. An unknown channel records
           // nothing and is still given a key below.
           for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
             if (it->second.channelName != channelName) continue;
             CallEvent event{"channel-token", Json::Value(Json::objectValue), false};
             event.fields["extUid"] = uid;
             // The same bound as in RecordCallEventLocked, which isn't used here because the call
             // is found by channel name and not by im id.
             if (it->second.events.size() < kMaxCallEvents) it->second.events.push_back(event);
             break;
           }
         }
         Json::Value data(Json::objectValue);
         // Built from the request alone, so a test can predict it: channel "call_5" and uid 7 give
         // "channel-key-call_5-7".
         data["channelKey"] = "channel-key-" + channelName + "-" + uid;
         data["recordingKey"] = "recording-key-" + channelName;
         data["channelName"] = channelName;
         ReplyEnvelope(res, 0, "", data);
       }});
  // What the teacher did with a call: /v3/common/action-im/<imId>.
  Add({"POST", kActionPath, true, Access::kSession, {"flag", "action"},
       [this](const httplib::Request& req, httplib::Response& res) {
         bool prefixed = false;
         const std::string imId =
             EndpointPath(req.path, &prefixed).substr(sizeof(kActionPath) - 1);
         const std::string flag = req.get_param_value("flag");
         const std::string action = req.get_param_value("action");
         // The flag is compared as text, so "1" or "True" is refused.
         if (!IsUnsignedDecimal(imId, 64) || (flag != "true" && flag != "false") ||
             !IsActionWord(action)) {
           ReplyEnvelope(res, 30001, "参数格式错误", Json::Value());
           return;
         }
         CallEvent event{"action", Json::Value(Json::objectValue), false};
         event.fields["flag"] = flag;
         event.fields["action"] = action;
         std::lock_guard<std::mutex> lock(mutex_);
         // The result can be ignored, since an "action" event is never refused. An im id not on
         // record is added with "unknown" as its origin.
         RecordCallEventLocked(imId, event);
         ReplyEnvelope(res, 0, "", Json::Value(true));
       }});
  // Accept and reject answer a call once; a second answer is refused (and recorded).
  for (const char* kind : {"accept", "reject"}) {
    // Worked out per pass and captured by value, because the handler outlives the loop. Capturing
    // kind as a pointer is enough, as it points to a string literal.
    const bool reject = std::string(kind) == "reject";
    std::vector<std::string> required{"imId", "peerId"};
    // Only reject must carry a type, and its handler checks it as a signed 32-bit number.
    if (reject) required.push_back("type");
    Add({"PUT", std::string("/im/external/im/") + kind + "-im", false, Access::kSession, required,
         [this, kind, reject](const httplib::Request& req, httplib::Response& res) {
           const std::string imId = req.get_param_value("imId");
           const std::string peerId = req.get_param_value("peerId");
           const std::string type = req.get_param_value("type");
           if (!IsUnsignedDecimal(imId, 64) || !IsUnsignedDecimal(peerId, 64) ||
               (reject && !IsSignedDecimal(type, 32))) {
             ReplyEnvelope(res, 30001, "参数格式错误", Json::Value());
             return;
           }
           CallEvent event{kind, Json::Value(Json::objectValue), false};
           event.fields["peerId"] = peerId;
           if (reject) event.fields["type"] = type;
           std::lock_guard<std::mutex> lock(mutex_);
           // Looked up before recording, because the peer has to be compared first. A call with no
           // peer id, such as one added for an unknown im id, skips the comparison.
           const auto call = calls_.find(std::strtoull(imId.c_str(), nullptr, 10));
           if (call != calls_.end() && !call->second.peerId.empty() &&
               call->second.peerId != peerId) {
             // Set before recording, so the event is listed but the state doesn't move and the
             // right student's call can still be answered.
             event.refused = true;
             RecordCallEventLocked(imId, event);
             ReplyEnvelope(res, 30001, "呼叫与学生不符", Json::Value());
             return;
           }
           // False here means that the call had already been answered.
           if (!RecordCallEventLocked(imId, event)) {
             ReplyEnvelope(res, 30003, "该呼叫已结束", Json::Value());
             return;
           }
           ReplyEnvelope(res, 0, "", Json::Value(true));
         }});
  }
}

void ServiceDouble::HandleCallControl(const httplib::Request& req, httplib::Response& res) {
  // Held for the whole handler, as the methods called below expect; none of them may take mutex_
  // itself.
  std::lock_guard<std::mutex> lock(mutex_);
  if (req.method == "GET" && req.path == "/__test/calls") {
    ReplyJson(res, CallsJsonLocked());
    return;
  }
  if (req.method != "POST" || req.path != "/__test/call") {
    res.status = 404;
    res.set_content("GET /__test/calls or POST /__test/call", "text/plain");
    return;
  }
  Json::Value out(Json::objectValue);
  if (req.get_param_value("action") == "incoming") {
    // A call the student's client prepared: the teacher's client learns its im id from the
    // invitation.
    const std::string peerId = req.get_param_value("peerId");
    const std::string channelName = req.get_param_value("channelName");
    // The channel name may be empty: NewCallLocked then makes one from the new id, and the reply
    // tells the test which.
    if (!IsSignedDecimal(peerId, 64) || channelName.size() > kMaxScriptText) {
      out["error"] = "peerId: a decimal student id; channelName: at most 128 bytes";
      ReplyJson(res, out, 400);
      return;
    }
    Call call;
    call.from = "student";
    call.peerId = peerId;
    call.channelName = channelName;
    call.channel = callScript_.channel;
    const uint64_t imId = NewCallLocked(call);
    out["imId"] = std::to_string(imId);
    out["channelName"] = calls_[imId].channelName;
    ReplyJson(res, out);
    return;
  }
  // The parameters are applied to a copy, so a bad one returns before the assignment below and the
  // request takes effect as a whole or not at all.
  CallScript script = callScript_;
  for (const auto& param : req.params) {
    const std::string& name = param.first;
    const std::string& value = param.second;
    if (value.size() > kMaxScriptText) {
      out["error"] = name + ": at most 128 bytes";
      ReplyJson(res, out, 400);
      return;
    }
    // At most one of the two pointers is set for a name. An empty value is accepted for a text
    // and, for agoraUser, agoraUser2 and accId, brings back the derived value.
    std::string* text = name == "channel"       ? &script.channel
                        : name == "agoraUser"   ? &script.agoraUser
                        : name == "agoraUser2"  ? &script.agoraUser2
                        : name == "accId"       ? &script.accId
                        : name == "parentName"  ? &script.parentName
                        : name == "scholarName" ? &script.scholarName
                        : name == "msg"         ? &script.msg
                                                : nullptr;
    // These fields take numbers; the 32-bit check below comes before atoi, which can't report a
    // bad or oversized number.
    int* number = name == "subjectId"        ? &script.subjectId
                  : name == "chessBoardType" ? &script.chessBoardType
                  : name == "code"           ? &script.code
                                             : nullptr;
    if (text) {
      *text = value;
    } else if (number && IsSignedDecimal(value, 32)) {
      *number = std::atoi(value.c_str());
    } else {
      // Also reached by an "action" other than "incoming", since action isn't among the script's
      // names.
      out["error"] = "unknown or malformed parameter " + name;
      ReplyJson(res, out, 400);
      return;
    }
  }
  callScript_ = script;
  // Answers with the whole script, including the values this request didn't touch.
  ReplyJson(res, CallsJsonLocked()["script"]);
}

}  // namespace service_double
