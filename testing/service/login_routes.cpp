// The sign-in chain after the login itself, the captcha switch and the password reset.

#include <algorithm>

#include "service_double.h"

#include <json/json.h>

namespace service_double {

void ServiceDouble::AddLoginRoutes() {
  // The returned handler keeps its own copy of name, since the parameter is gone by the time a
  // request arrives.
  auto fixture = [this](std::string name) {
    return [this, name](const httplib::Request&, httplib::Response& res) { ReplyFixture(res, name); };
  };
  // The content items of one type (fixtures/content_items.json holds them by type; an
  // unknown type has none).
  Add({"GET", "/member/external/common-member/content-item/type", false, Access::kSession,
       {"type"},
       [this](const httplib::Request& req, httplib::Response& res) {
         Json::Value all;
         Json::Reader().parse(FixtureText("content_items.json"), all);
         // An unknown type reads as null here and so goes out as an empty array below. The
         // conditional yields a temporary copy, which the const reference keeps alive to the end
         // of the handler.
         const Json::Value& items = all.isObject() ? all[req.get_param_value("type")] : Json::Value();
         ReplyEnvelope(res, 0, "", items.isArray() ? items : Json::Value(Json::arrayValue));
       }});
  // The demo teacher's profile is complete; any other id is not.
  Add({"GET", "/member/external/teacher/getFinished", false, Access::kSession, {"teacherId"},
       [this](const httplib::Request& req, httplib::Response& res) {
         const bool finished = req.get_param_value("teacherId") == demo_["userId"].asString();
         ReplyEnvelope(res, 0, "", Json::Value(finished));
       }});
  Add({"GET", "/member/external/teacher/detail", false, Access::kSession, {"teacherId"},
       fixture("teacher_detail.json")});
  Add({"GET", "/member/external/getConfigByType", false, Access::kSession, {"type"},
       fixture("common_config.json")});
  Add({"POST", "/im/external/im/ext-login-token", false, Access::kSession, {},
       fixture("ext_login_token.json")});
  // The remote configuration answers flat, without the envelope.
  Add({"GET", "/config/kmv-config-public/online/TECH.share-kmv-cs", false, Access::kSigned, {},
       fixture("captcha_config.json")});

  Add({"POST", "/member/external/common-member/send-verify-code", false, Access::kSigned,
       {"mobile"},
       [this](const httplib::Request& req, httplib::Response& res) {
         // The number is checked before the captcha, so any other mobile gets 20002 even with the
         // right captcha values.
         if (req.get_param_value("mobile") != demo_["mobile"].asString()) {
           ReplyEnvelope(res, 20002, "该手机号尚未注册", Json::Value());
           return;
         }
         // With the captcha headers (the request sends no "type" then), the values must be
         // those the captcha page (files/captcha.html) hands out.
         if (req.has_header("gt-challenge") || req.has_header("gt-validate")) {
           // Only gt-validate is compared with the demo value; gt-challenge and gt-seccode need
           // only be non-empty. Either of the first two headers leads here, while gt-seccode alone
           // leaves the request to the "type" check.
           if (req.get_header_value("gt-validate") != demo_["captchaValidate"].asString() ||
               req.get_header_value("gt-challenge").empty() ||
               req.get_header_value("gt-seccode").empty()) {
             ReplyEnvelope(res, 20004, "图形验证未通过，请重试", Json::Value());
             return;
           }
         } else if (!req.has_param("type")) {
           ReplyEnvelope(res, 400, "缺少参数 type", Json::Value(), 400);
           return;
         }
         // Nothing is stored for the reset: reset-password compares with the fixed
         // demo_["verifyCode"], so it also works without this call.
         ReplyEnvelope(res, 0, "验证码已发送", Json::Value("sent"));
       }});
  Add({"POST", "/member/external/common-member/reset-password", false, Access::kSigned,
       {"mobile", "password", "vcode", "domainCode", "userTypeCode"},
       [this](const httplib::Request& req, httplib::Response& res) {
         if (req.get_param_value("mobile") != demo_["mobile"].asString()) {
           ReplyEnvelope(res, 20002, "该手机号尚未注册", Json::Value());
           return;
         }
         if (req.get_param_value("vcode") != demo_["verifyCode"].asString()) {
           ReplyEnvelope(res, 20003, "验证码错误", Json::Value());
           return;
         }
         {
           // Requests run on several server threads, so the shared password is written under
           // mutex_. The block ends the lock before the reply is made.
           std::lock_guard<std::mutex> lock(mutex_);
           demoPassword_ = req.get_param_value("password");
         }
         ReplyEnvelope(res, 0, "密码修改成功", Json::Value());
       }});
}

// Finds the faults_ key that asks for a held answer, trying path before endpoint, so path wins
// when both are set. Returns an empty string when neither is set to "hold_answer".
std::string ServiceDouble::HeldAnswerKey(const std::string& path,
                                        const std::string& endpoint) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string& key : {path, endpoint}) {
    const auto it = faults_.find(key);
    if (it != faults_.end() && it->second == "hold_answer") return key;
  }
  return std::string();
}

// Blocks the calling thread until the double stops, or everything, this key or this one ticket is
// released. The counters are read under the lock before waiting, so only later releases count: a
// caller that finds keyReleases_[key] at 2 waits for it to change from 2.
void ServiceDouble::HoldUntilReleased(const std::string& key) {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t generation = releases_;
  const uint64_t keyGeneration = keyReleases_[key];
  // Tickets grow with arrival and are appended, so each key's queue runs from oldest to newest.
  const uint64_t ticket = ++nextTicket_;
  std::deque<uint64_t>& tickets = heldTickets_[key];
  tickets.push_back(ticket);
  ++held_;
  ++heldByKey_[key];
  // The wait gives up mutex_, and the condition is tested again at each wake-up, so a spurious one
  // does not end the hold. If stopping_ is already set, it does not block at all.
  stopCond_.wait(lock, [&] {
    return stopping_ || releases_ != generation || keyReleases_[key] != keyGeneration ||
           releasedTickets_.count(ticket);
  });
  --held_;
  --heldByKey_[key];
  // Does nothing unless this ticket was released singly; otherwise it keeps spent tickets from
  // piling up.
  releasedTickets_.erase(ticket);
  // Looked up again because other threads could change heldTickets_ during the wait. The ticket
  // may already have left the queue, in which case the erase below removes nothing.
  std::deque<uint64_t>& left = heldTickets_[key];
  left.erase(std::remove(left.begin(), left.end(), ticket), left.end());
}

// Returns true when res already holds the faulty answer, and false when the request is to be
// handled as usual.
bool ServiceDouble::ReplyFault(const std::string& path, httplib::Response& res) {
  std::string fault;
  long delay = 0;
  {
    // Fault and delay are copied out so that the lock ends here: HoldUntilReleased takes the same
    // mutex_ and would deadlock, and a pause would stall the other requests.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = faults_.find(path);
    if (it == faults_.end()) return false;
    fault = it->second;
    delay = faultDelayMs_;
  }
  if (fault == "server_error") {
    ReplyEnvelope(res, 500, "服务器内部错误", Json::Value(), 500);
  } else if (fault == "not_json") {
    res.status = 502;
    res.set_content("<html><body>502 Bad Gateway</body></html>", "text/html");
  } else if (fault == "missing_field") {
    // A success code with an empty object, so whatever field the client looks for in the data is
    // absent.
    ReplyEnvelope(res, 0, "", Json::Value(Json::objectValue));
  } else if (fault == "timeout") {
    Pause(delay);
    ReplyEnvelope(res, 0, "", Json::Value(Json::objectValue));
  } else if (fault == "hold") {
    // Held until POST /__test/release (or the double stops), then answered as usual:
    // a request in flight for exactly as long as a test needs it.
    HoldUntilReleased(path);
    return false;
  } else if (fault.compare(0, 5, "body:") == 0) {
    // The text after the five characters of "body:" is sent as it stands, without the envelope:
    // "body:[]" answers [].
    res.set_content(fault.substr(5), "application/json;charset=UTF-8");
  } else {
    // Other values, "hold_answer" among them, do not change the request at this point.
    return false;
  }
  return true;
}

}  // namespace service_double
