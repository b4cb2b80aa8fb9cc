// The chat's requests: the profiles of IM accounts, the teacher's roster, the class-course
// item of a group and the notice that the teacher opened a chat. They answer from the
// demo teacher's IM world (fixtures/demo_im.json), which the IM stand-in loads too, so
// that the names, groups and class courses of the two agree.
#include <cstdio>
#include <sstream>

#include "service_double.h"

namespace service_double {

namespace {

const char kCoursePlanPath[] = "/class/external/course_plan/item_id/";
constexpr size_t kMaxAskedAccounts = 100;  // accounts one profile request may ask for

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(text);
  while (std::getline(in, item, ','))
    if (!item.empty()) out.push_back(item);
  return out;
}

}  // namespace

const Json::Value& ServiceDouble::ImWorldLocked() {
  if (!imWorld_.isNull()) return imWorld_;
  Json::CharReaderBuilder builder;
  std::string errs;
  std::istringstream in(FixtureText("demo_im.json"));
  if (!Json::parseFromStream(builder, in, &imWorld_, &errs) || !imWorld_.isObject()) {
    if (!config_.quiet) fprintf(stderr, "fixture demo_im.json unreadable: %s\n", errs.c_str());
    imWorld_ = Json::Value(Json::objectValue);
  }
  return imWorld_;
}

const Json::Value* ServiceDouble::ImStudentLocked(const std::string& key, const char* field) {
  if (key.empty()) return nullptr;
  for (const Json::Value& student : ImWorldLocked()["students"])
    if (student.isObject() && student[field].isConvertibleTo(Json::stringValue) &&
        student[field].asString() == key)
      return &student;
  return nullptr;
}

void ServiceDouble::AddImRoutes() {
  // Profiles by IM account: "accIds" names one account or several, separated by commas
  // (at most 100); data lists those known, in the order asked. 30001 for none or too many.
  Add({"GET", "/member/external/clients/list", false, Access::kSession, {"accIds"},
       [this](const httplib::Request& req, httplib::Response& res) {
         const std::vector<std::string> asked = SplitCommas(req.get_param_value("accIds"));
         if (asked.empty() || asked.size() > kMaxAskedAccounts) {
           ReplyEnvelope(res, 30001, "账号列表有误", Json::Value());
           return;
         }
         Json::Value data(Json::arrayValue);
         std::lock_guard<std::mutex> lock(mutex_);
         for (const std::string& accId : asked)
           if (const Json::Value* s = ImStudentLocked(accId, "accId")) {
             Json::Value profile;
             profile["accId"] = (*s)["accId"];
             profile["userId"] = (*s)["userId"];
             profile["name"] = (*s)["name"];
             profile["portraitUrl"] = (*s)["portraitUrl"];
             data.append(profile);
           }
         ReplyEnvelope(res, 0, "", data);
       }});

  // The teacher's own students among the accounts of "accids" (a JSON array of at most
  // 100 texts; 30001 for anything else).
  Add({"GET", "/im/external/tea-stu/my-student/accid", false, Access::kSession, {"accids"},
       [this](const httplib::Request& req, httplib::Response& res) {
         Json::Value asked;
         Json::CharReaderBuilder builder;
         std::string errs;
         std::istringstream in(req.get_param_value("accids"));
         bool ok = Json::parseFromStream(builder, in, &asked, &errs) && asked.isArray() &&
                   !asked.empty() && asked.size() <= kMaxAskedAccounts;
         for (const Json::Value& id : asked) ok = ok && id.isString();
         if (!ok) {
           ReplyEnvelope(res, 30001, "账号列表有误", Json::Value());
           return;
         }
         Json::Value data(Json::arrayValue);
         std::lock_guard<std::mutex> lock(mutex_);
         for (const Json::Value& id : asked)
           if (const Json::Value* s = ImStudentLocked(id.asString(), "accId")) {
             Json::Value student;
             student["accId"] = (*s)["accId"];
             student["id"] = (*s)["userId"];
             student["nickName"] = (*s)["name"];
             student["remarkName"] = "";
             student["portraitUrl"] = (*s)["portraitUrl"];
             student["currentStatus"] = 0;
             data.append(student);
           }
         ReplyEnvelope(res, 0, "", data);
       }});

  // The class course of a group (its team id after the path): data.classCourseView with
  // courseId and the start and end in seconds; 30004 for a team that is no class course.
  Add({"GET", kCoursePlanPath, true, Access::kSession, {},
       [this](const httplib::Request& req, httplib::Response& res) {
         bool prefixed = false;
         const std::string tid =
             EndpointPath(req.path, &prefixed).substr(sizeof(kCoursePlanPath) - 1);
         std::lock_guard<std::mutex> lock(mutex_);
         for (const Json::Value& group : ImWorldLocked()["groups"])
           if (group.isObject() && group["tid"].isString() && group["tid"].asString() == tid &&
               !tid.empty()) {
             Json::Value data;
             data["classCourseView"]["courseId"] = group["courseId"];
             data["classCourseView"]["startTime"] = group["startTime"];
             data["classCourseView"]["endTime"] = group["endTime"];
             // The team's dates are its class course's.
             ClassCourseFacts facts;
             if (ClassCourseFactsLocked(group["courseId"].asString(), &facts)) {
               data["classCourseView"]["startTime"] = static_cast<Json::Int64>(facts.start);
               data["classCourseView"]["endTime"] = static_cast<Json::Int64>(facts.end);
             }
             ReplyEnvelope(res, 0, "", data);
             return;
           }
         ReplyEnvelope(res, 30004, "班课不存在", Json::Value());
       }});

  // The teacher opened a chat with a student: "peerUid" the student's user id, "peerType"
  // 0 (one student). Kept for /__test/im; 30001 for bad fields, 30002 for a user id that
  // is not the teacher's student.
  Add({"POST", "/im/external/chat/start", false, Access::kSession, {"peerUid", "peerType"},
       [this](const httplib::Request& req, httplib::Response& res) {
         const std::string uid = req.get_param_value("peerUid");
         const std::string type = req.get_param_value("peerType");
         if (!IsSignedDecimal(uid, 64) || type != "0") {
           ReplyEnvelope(res, 30001, "参数有误", Json::Value());
           return;
         }
         std::lock_guard<std::mutex> lock(mutex_);
         if (!ImStudentLocked(uid, "userId")) {
           ReplyEnvelope(res, 30002, "学生不存在", Json::Value());
           return;
         }
         Json::Value chat;
         chat["peerUid"] = uid;
         chat["peerType"] = type;
         chatsStarted_.append(chat);
         if (chatsStarted_.size() > kMaxChatsStarted) {
           Json::Value kept(Json::arrayValue);
           for (Json::ArrayIndex i = 1; i < chatsStarted_.size(); ++i)
             kept.append(chatsStarted_[i]);
           chatsStarted_.swap(kept);
         }
         ReplyEnvelope(res, 0, "", Json::Value(true));
       }});
}

Json::Value ServiceDouble::ImStateLocked() const {
  Json::Value state;
  state["chats"] = chatsStarted_;
  return state;
}

}  // namespace service_double
