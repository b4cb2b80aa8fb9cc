// The settings page's requests: feedback, the customer-service telephone and hours, and
// the service agreement page that the agreement window shows.
#include "service_double.h"

#include <json/json.h>

namespace service_double {

namespace {

// Characters (not bytes) of UTF-8 text; the service counts what the teacher typed.
size_t Utf8Characters(const std::string& text) {
  size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

constexpr size_t kMaxFeedbackCharacters = 1000;
constexpr size_t kMaxContactCharacters = 50;

}  // namespace

void ServiceDouble::AddSettingRoutes() {
  // Feedback: "feedbackType" 0 (suggestion) or 1 (issue), "msg" 1 to 1000 characters,
  // "tel" (may be empty) up to 50. Data true when taken.
  Add({"POST", "/rate/external/add-meeting", false, Access::kSession, {"feedbackType", "msg"},
       [this](const httplib::Request& req, httplib::Response& res) {
         const std::string type = req.get_param_value("feedbackType");
         const std::string msg = req.get_param_value("msg");
         const std::string tel = req.get_param_value("tel");
         if (type != "0" && type != "1") {
           ReplyEnvelope(res, 40101, "反馈类型有误", Json::Value());
           return;
         }
         if (msg.empty() || Utf8Characters(msg) > kMaxFeedbackCharacters) {
           ReplyEnvelope(res, 40102, "反馈内容需在1到1000字之间", Json::Value());
           return;
         }
         if (Utf8Characters(tel) > kMaxContactCharacters) {
           ReplyEnvelope(res, 40103, "联系方式过长", Json::Value());
           return;
         }
         ReplyEnvelope(res, 0, "", Json::Value(true));
       }});

  // The hotline and its hours.
  Add({"GET", "/member/external/common-member/v2/client-contact-tel", false, Access::kSession, {},
       [this](const httplib::Request&, httplib::Response& res) {
         ReplyFixture(res, "client_contact_tel.json");
       }});

  // The agreement page of the web host.
  Add({"GET", "/accessory/service-agreement/student/", false, Access::kOpen, {},
       [this](const httplib::Request&, httplib::Response& res) {
         std::string page = FixtureText("service_agreement.html");
         if (page.empty()) page = "<html><body>服务协议</body></html>";
         res.set_content(page, "text/html; charset=utf-8");
       }});
}

}  // namespace service_double
