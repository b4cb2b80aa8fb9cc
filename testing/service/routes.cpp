// The endpoints of the service. A plain endpoint is one line: method, path, who may
// call it, required fields and the fixture it answers with. Stateful ones get a
// small handler.
#include "service_double.h"

#include "api/deployment.h"

#include <zlib.h>

#include <cstring>
#include <sstream>

namespace service_double {

void ServiceDouble::AddApiRoutes() {
  AddLoginRoutes();
  AddPriceRoutes();
  AddMyStudentRoutes();
  AddCourseRoutes();
  AddLessonRoutes();
  AddCallRoutes();
  AddClassroomRoutes();
  AddManualRoutes();
  AddSettingRoutes();
  AddImRoutes();
  AddAccountRoutes();
  AddHomepageRoutes();
  AddAppraisalRoutes();
  AddDemandRoutes();
  AddClassCourseRoutes();
  auto fixture = [this](std::string name) {
    return [this, name](const httplib::Request&, httplib::Response& res) { ReplyFixture(res, name); };
  };

  // Sign-in of the demo teacher; a successful one also restores a signed-out session.
  Add({"POST", "/member/external/teacher/login", false, Access::kSigned,
       {"mobile", "password", "domainCode"},
       [this](const httplib::Request& req, httplib::Response& res) {
         const std::string mobile = req.get_param_value("mobile");
         const std::string password = req.get_param_value("password");
         if (mobile == demo_["serverErrorMobile"].asString()) {
           ReplyEnvelope(res, 500, "服务器内部错误", Json::Value(), 500);
           return;
         }
         if (mobile != demo_["mobile"].asString()) {
           ReplyEnvelope(res, 20002, "该手机号尚未注册", Json::Value());
           return;
         }
         bool passwordOk;
         {
           std::lock_guard<std::mutex> lock(mutex_);
           passwordOk = password == demoPassword_;
         }
         if (!passwordOk) {
           ReplyEnvelope(res, 20001, "账号或密码错误", Json::Value());
           return;
         }
         {
           std::lock_guard<std::mutex> lock(mutex_);
           sessionValid_ = true;
         }
         Json::Value data(Json::objectValue);
         data["auth"] = demo_["auth"];
         data["token"] = demo_["token"];
         data["userId"] = demo_["userId"];
         ReplyEnvelope(res, 0, "", data);
       }});
  // Sign-out ends the session: later session requests are refused until a sign-in.
  Add({"POST", "/member/external/teacher/teacher/logout", false, Access::kSession, {},
       [this](const httplib::Request&, httplib::Response& res) {
         {
           std::lock_guard<std::mutex> lock(mutex_);
           sessionValid_ = false;
         }
         ReplyFixture(res, "logout.json");
       }});

  Add({"GET", "/member/external/app-version/v3/winpc", false, Access::kSigned, {},
       fixture("app_version.json")});
  Add({"GET", "/third/external/qiniu/get-uploadToken", false, Access::kSession, {"fileName"},
       fixture("upload_token.json")});
  Add({"POST", "/third/external/qiniu/get-uploadToken", false, Access::kSession, {"fileName"},
       fixture("upload_token.json")});
  // Log reports go before any sign-in too (a failed sign-in, a crash report of a
  // relaunch that holds no session): signed, no session asked for.
  Add({"POST", "/member/external/log/upload", false, Access::kSigned,
       {"bizId", "content", "type", "source", "courseId", "logUrls", "param1"},
       fixture("log_upload.json")});
  // The analytics report carries a second signature over its body, and no "auth".
  Add({"POST", "/analysis/external/report/kmv", false, Access::kSessionToken, {"timestamp"},
       [this](const httplib::Request& req, httplib::Response& res) {
         const Rejection r = CheckReportBody(req.body, deployment::kBurialPointSecretKey);
         if (r) {
           ReplyEnvelope(res, r.code, r.msg, Json::Value());
           return;
         }
         ReplyFixture(res, "analysis_report.json");
       }});
}

void ServiceDouble::AddTestRoutes() {
  auto echo = [this](const httplib::Request& req, httplib::Response& res) {
    ReplyEnvelope(res, 0, "", EchoOf(req));
  };
  // Echo of what arrived, signed (any method) and signed with a session.
  Add({"*", "/test/external/echo", false, Access::kSigned, {}, echo});
  Add({"*", "/test/external/echo-session", false, Access::kSession, {}, echo});
  // Echo without any check, for requests to absolute URLs, which go unsigned.
  Add({"*", "/test/external/echo-open", false, Access::kOpen, {}, echo});
  // A JSON body comes back as data; anything else is refused.
  Add({"*", "/test/external/echo-json", false, Access::kSigned, {},
       [this](const httplib::Request& req, httplib::Response& res) {
         Json::Value data;
         Json::CharReaderBuilder builder;
         std::string errs;
         std::istringstream in(req.body);
         if (req.get_header_value("Content-Type").find("application/json") == std::string::npos ||
             !Json::parseFromStream(builder, in, &data, &errs)) {
           ReplyEnvelope(res, 400, "请求体不是JSON", Json::Value());
           return;
         }
         ReplyEnvelope(res, 0, "", data);
       }});
  // Multipart upload as the client's own uploads send it (no signature).
  Add({"POST", "/test/external/upload", false, Access::kUnsignedSession, {}, echo});
  // An error page instead of JSON.
  Add({"*", "/test/external/not-json", false, Access::kOpen, {},
       [](const httplib::Request&, httplib::Response& res) {
         res.status = 502;
         res.set_content("<html><head><title>502 Bad Gateway</title></head><body>502</body></html>",
                         "text/html");
       }});
  // A reply without a body.
  Add({"*", "/test/external/empty", false, Access::kOpen, {},
       [](const httplib::Request&, httplib::Response& res) { res.status = 200; }});
  // A reply after ?ms=N milliseconds (at most two minutes), for time-outs.
  Add({"*", "/test/external/delay", false, Access::kOpen, {},
       [this](const httplib::Request& req, httplib::Response& res) {
         long ms = 0;
         try {
           ms = std::stol(req.get_param_value("ms"));
         } catch (...) {
         }
         ms = std::max(0L, std::min(ms, 120000L));
         Pause(ms);
         Json::Value data(Json::objectValue);
         data["delayedMs"] = static_cast<Json::Int64>(ms);
         ReplyEnvelope(res, 0, "", data);
       }});
  // /test/external/fixture/<name>[/...][?status=S]: the fixture test/<name>.json as it
  // stands, with HTTP status S (default 200), so tests provoke any envelope they need.
  // What follows the name is ignored, so that the address can stand for a whole host
  // (a storage host that answers every upload with the fixture).
  Add({"*", "/test/external/fixture/", true, Access::kOpen, {},
       [this](const httplib::Request& req, httplib::Response& res) {
         std::string name = req.path.substr(std::strlen("/test/external/fixture/"));
         name = name.substr(0, name.find('/'));
         int status = 200;
         try {
           if (req.has_param("status")) status = std::stoi(req.get_param_value("status"));
         } catch (...) {
         }
         ReplyFixture(res, "test/" + name + ".json", status);
       }});
  // /test/external/redirect/<status>[/...][?to=URL]: a redirect with that status (301,
  // 302, 303, 307 or 308; default 302) to URL, by default the unchecked echo of this
  // double under the host name "localhost", which its certificate also names: another
  // origin that would accept whatever a client replays to it.
  Add({"*", "/test/external/redirect/", true, Access::kOpen, {},
       [this](const httplib::Request& req, httplib::Response& res) {
         const std::string rest = req.path.substr(std::strlen("/test/external/redirect/"));
         int status = std::atoi(rest.substr(0, rest.find('/')).c_str());
         if (status != 301 && status != 303 && status != 307 && status != 308) status = 302;
         const std::string to = req.has_param("to")
                                    ? req.get_param_value("to")
                                    : "https://localhost:" + std::to_string(port_) +
                                          "/test/external/echo-open";
         res.status = status;
         res.set_header("Location", to);
         res.set_content("redirected", "text/plain");
       }});
  // /test/external/gzip?bytes=N: N zero bytes (at most 1 GiB) sent gzip-compressed with
  // "Content-Encoding: gzip", about a thousandth of N on the wire: a decompression bomb.
  Add({"*", "/test/external/gzip", false, Access::kOpen, {},
       [](const httplib::Request& req, httplib::Response& res) {
         long long bytes = 0;
         try {
           bytes = std::stoll(req.get_param_value("bytes"));
         } catch (...) {
         }
         if (bytes < 0 || bytes > (1LL << 30)) {
           res.status = 400;
           res.set_content("bad size", "text/plain");
           return;
         }
         z_stream z{};
         deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
         const std::string zeros(1 << 20, '\0');
         std::string out;
         char buffer[1 << 16];
         long long left = bytes;
         int flush = Z_NO_FLUSH;
         do {
           const size_t take = static_cast<size_t>(std::min<long long>(left, zeros.size()));
           left -= static_cast<long long>(take);
           flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
           z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
           z.avail_in = static_cast<uInt>(take);
           do {
             z.next_out = reinterpret_cast<Bytef*>(buffer);
             z.avail_out = sizeof buffer;
             deflate(&z, flush);
             out.append(buffer, sizeof buffer - z.avail_out);
           } while (z.avail_out == 0);
         } while (flush != Z_FINISH);
         deflateEnd(&z);
         res.set_header("Content-Encoding", "gzip");
         // Not a type the HTTP library compresses on its own.
         res.set_content(out, "application/octet-stream");
       }});
}

}  // namespace service_double
