// The user-resource endpoint: the demo teacher's manual library with in-memory state.
// GET lists one folder page ("parentId", "limit", "offset", optional "hasNull") or,
// without parameters, the whole library; POST creates; PUT moves ({"ids","parentId"})
// or renames ({"id","title"}); DELETE removes ({"ids"}, folders with their contents).
// The web host's manual editor: the page (fixtures/manual_editor.html) at
// /accessory/courseware/?id=N, and its data at /accessory/courseware/manual?id=N (GET the
// manual's title and saved text, POST a new text as the body).
// The demo manuals' files: GET /files/manual/<name>.gz (open, as the storage host serves
// them), what a lesson's manual load downloads.

#include "service_double.h"

#include <json/json.h>

#include <cstdlib>

namespace service_double {

namespace {
const char kPath[] = "/resource/external/user_resources/";
constexpr size_t kMaxBody = 256 * 1024;

bool ParseBody(const httplib::Request& req, Json::Value* body) {
  if (req.body.size() > kMaxBody) return false;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(req.body.data(), req.body.data() + req.body.size(), body, &errors);
}

long long ParamNumber(const httplib::Request& req, const char* key, long long fallback) {
  if (!req.has_param(key)) return fallback;
  const std::string text = req.get_param_value(key);
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  return (end && *end == '\0' && !text.empty()) ? value : fallback;
}
}  // namespace

void ServiceDouble::AddManualRoutes() {
  Add({"GET", kPath, false, Access::kSession, {},
       [this](const httplib::Request& req, httplib::Response& res) {
         if (!req.has_param("parentId")) {
           ReplyEnvelope(res, 0, "", manualLibrary_.ListAll());
           return;
         }
         const long long parentId = ParamNumber(req, "parentId", -1);
         const long long limit = ParamNumber(req, "limit", -1);
         const long long offset = ParamNumber(req, "offset", -1);
         if (parentId < 0 || limit < 0 || offset < 0) {
           ReplyEnvelope(res, 400, "参数不合法", Json::Value(), 400);
           return;
         }
         const bool nonEmpty = req.get_param_value("hasNull") == "false";
         ReplyEnvelope(res, 0, "",
                       manualLibrary_.ListFolder(parentId, static_cast<int>(std::min(limit, 1000LL)),
                                                 offset, nonEmpty));
       }});
  Add({"POST", kPath, false, Access::kSession, {},
       [this](const httplib::Request& req, httplib::Response& res) {
         Json::Value body;
         std::string error = "请求体不是 JSON";
         const int64_t id = ParseBody(req, &body) ? manualLibrary_.Create(body, &error) : 0;
         if (id == 0) {
           ReplyEnvelope(res, 40001, error, Json::Value());
           return;
         }
         ReplyEnvelope(res, 0, "", Json::Value(static_cast<Json::Int64>(id)));
       }});
  Add({"PUT", kPath, false, Access::kSession, {},
       [this](const httplib::Request& req, httplib::Response& res) {
         Json::Value body;
         std::string error = "请求体不是 JSON";
         bool ok = false;
         if (ParseBody(req, &body))
           ok = body.isObject() && body.isMember("ids") ? manualLibrary_.Move(body, &error)
                                                        : manualLibrary_.Rename(body, &error);
         if (!ok) {
           ReplyEnvelope(res, 40001, error, Json::Value());
           return;
         }
         ReplyEnvelope(res, 0, "", Json::Value(true));
       }});
  Add({"DELETE", kPath, false, Access::kSession, {},
       [this](const httplib::Request& req, httplib::Response& res) {
         Json::Value body;
         std::string error = "请求体不是 JSON";
         if (!ParseBody(req, &body) || !manualLibrary_.Delete(body, &error)) {
           ReplyEnvelope(res, 40001, error, Json::Value());
           return;
         }
         ReplyEnvelope(res, 0, "", Json::Value(true));
       }});

  Add({"GET", ManualLibrary::kFilePath, true, Access::kOpen, {},
       [](const httplib::Request& req, httplib::Response& res) {
         std::string content;
         if (!ManualLibrary::ManualFile(req.path.substr(std::string(ManualLibrary::kFilePath).size()),
                                        &content)) {
           res.status = 404;
           res.set_content("<html><body>404 Not Found</body></html>", "text/html");
           return;
         }
         res.set_content(content, "application/octet-stream");
       }});

  // The editor page is the web host's: open, as the client's embedded browser asks for it.
  Add({"GET", "/accessory/courseware/", false, Access::kOpen, {},
       [this](const httplib::Request&, httplib::Response& res) {
         const std::string page = FixtureText("manual_editor.html");
         if (page.empty()) {
           ReplyEnvelope(res, 404, "编辑页面缺失", Json::Value(), 404);
           return;
         }
         res.set_content(page, "text/html; charset=utf-8");
       }});
  Add({"GET", "/accessory/courseware/manual", false, Access::kOpen, {"id"},
       [this](const httplib::Request& req, httplib::Response& res) {
         const Json::Value view = manualLibrary_.EditorView(ParamNumber(req, "id", 0));
         if (view.isNull()) {
           ReplyEnvelope(res, 40001, "棋谱不存在", Json::Value());
           return;
         }
         ReplyEnvelope(res, 0, "", view);
       }});
  Add({"POST", "/accessory/courseware/manual", false, Access::kOpen, {"id"},
       [this](const httplib::Request& req, httplib::Response& res) {
         std::string error = "内容过长";
         if (req.body.size() > kMaxBody ||
             !manualLibrary_.SaveEditorText(ParamNumber(req, "id", 0), req.body, &error)) {
           ReplyEnvelope(res, 40001, error, Json::Value());
           return;
         }
         ReplyEnvelope(res, 0, "", Json::Value(true));
       }});
}

}  // namespace service_double
