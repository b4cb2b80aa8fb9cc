// The one-to-one lesson's course requests: server clock (seconds), end of the lesson's IM, the
// student's balance and the active-channel report.
#include "service_double.h"

#include <cerrno>
#include <cstdlib>

namespace service_double {

namespace {

// A whole decimal number, optionally signed, that fits 64 bits.
bool IsDecimal(const std::string& text, bool allowSign) {
  size_t i = (allowSign && !text.empty() && text[0] == '-') ? 1 : 0;
  if (i == text.size() || text.size() - i > 20) return false;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  errno = 0;
  if (allowSign) std::strtoll(text.c_str(), nullptr, 10);
  else std::strtoull(text.c_str(), nullptr, 10);
  return errno == 0;
}

}  // namespace

void ServiceDouble::AddCourseRoutes() {
  // The service's clock in seconds since 1970: the lesson clock, which tests move forward.
  Add({"GET", "/course/external/online/server-time", false, Access::kSession, {},
       [this](const httplib::Request&, httplib::Response& res) {
         long long now;
         {
           std::lock_guard<std::mutex> lock(mutex_);
           now = LessonNowSeconds();
         }
         ReplyEnvelope(res, 0, "", Json::Value(static_cast<Json::UInt64>(now)));
       }});
  // Ends an IM record once: data 1 the first time, a refusal afterwards.
  Add({"PUT", "/im/external/im/end-im/", false, Access::kSession, {"imId", "peerId"},
       [this](const httplib::Request& req, httplib::Response& res) {
         const std::string imId = req.get_param_value("imId");
         if (!IsDecimal(imId, false) || !IsDecimal(req.get_param_value("peerId"), true)) {
           ReplyEnvelope(res, 400, "参数格式错误", Json::Value(), 400);
           return;
         }
         bool first;
         {
           std::lock_guard<std::mutex> lock(mutex_);
           first = endedIms_.insert(imId).second;
         }
         if (first) ReplyEnvelope(res, 0, "", Json::Value(1));
         else ReplyEnvelope(res, 30001, "该辅导已结束", Json::Value(0));
       }});
  // Balances of the students the fixture knows, less what their ended lessons cost; any
  // other student has no account.
  Add({"GET", "/trade/external/account/rel", false, Access::kSession, {"peerId"},
       [this](const httplib::Request& req, httplib::Response& res) {
         Json::Value accounts;
         Json::Reader().parse(FixtureText("course_accounts.json"), accounts);
         const std::string peer = req.get_param_value("peerId");
         Json::Value account =
             accounts.isObject() ? accounts["accounts"][peer] : Json::Value::nullSingleton();
         if (!account.isObject()) {
           ReplyEnvelope(res, 30002, "未找到该学生的账户", Json::Value());
           return;
         }
         {
           std::lock_guard<std::mutex> lock(mutex_);
           const auto spent = spent_.find(peer);
           if (spent != spent_.end() && spent->second > 0)
             account["balance"] = account["balance"].asDouble() - spent->second;
         }
         ReplyEnvelope(res, 0, "", account);
       }});
  // The report of an active lesson channel (GET /__test/requests shows what arrived).
  Add({"POST", "/course/external/record/active-im", false, Access::kSession, {"channelName"},
       [this](const httplib::Request& req, httplib::Response& res) {
         const std::string channel = req.get_param_value("channelName");
         if (channel.empty()) {
           ReplyEnvelope(res, 400, "缺少参数 channelName", Json::Value(), 400);
           return;
         }
         ReplyEnvelope(res, 0, "", Json::Value(true));
       }});
}

}  // namespace service_double
