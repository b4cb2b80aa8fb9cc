// The demo teacher's students as the my-students page reads them: the whole list (charged
// and uncharged), the class simple details of the groups, remark names that persist until
// a reset, and the removal of a student.

#include "service_double.h"

#include <json/json.h>

#include <QString>

#include <regex>
#include <sstream>

namespace service_double {

namespace {

// Ids are this plus the index, so with 45 students they run from 2001 to 2045; the remark and
// removal handlers check against the same range.
constexpr int kFirstStudentId = 2001;
constexpr int kStudentCount = 45;
constexpr int kChargedCount = 12;  // the first ones pay; the rest still have trial time
constexpr size_t kMaxItemIds = 1000;

// MyStudentLocked indexes these tables with the literal moduli 10, 12 and 7, so a change to a
// table's length needs the matching modulus changed too.
const char* const kFamily[] = {"林", "陈", "王", "李", "张", "刘", "赵", "黄", "周", "吴"};
const char* const kGiven[] = {"小雨", "子轩", "一诺", "浩然", "思涵", "雨桐", "梓萱", "宇航",
                              "欣怡", "俊杰", "若曦", "明哲"};
const char* const kProvinces[] = {"浙江", "北京", "上海", "广东", "江苏", "四川", ""};

// A remark name the service takes: empty, or two to six common Chinese characters.
bool ValidRemark(const std::string& text) {
  // The length has to count characters, and in UTF-8 a Chinese character takes three bytes; as
  // UTF-16 each accepted one is a single unit.
  const QString remark = QString::fromStdString(text);
  if (remark.isEmpty()) return true;
  if (remark.size() < 2 || remark.size() > 6) return false;
  // Surrogate halves lie outside this range, so a character that needs two units is refused as
  // well.
  for (const QChar c : remark)
    if (c.unicode() < 0x4E00 || c.unicode() > 0x9FA5) return false;
  return true;
}

}  // namespace

// Builds one student purely from the index, apart from the IM world's name and the stored remark,
// so repeated calls agree. The caller must hold mutex_, since myStudentRemarks_ is shared with the
// remark handler.
Json::Value ServiceDouble::MyStudentLocked(int index) {
  const int id = kFirstStudentId + index;
  Json::Value student;
  student["id"] = id;
  student["accId"] = "kmvstu" + std::to_string(id);
  const Json::Value* demo = ImStudentLocked(std::to_string(id), "userId");
  // Index 13, for example, takes family entry 3 and given entry (1 + 13) % 12 = 2, which makes
  // 李一诺.
  std::string name = std::string(kFamily[index % 10]) + kGiven[(index / 10 + index) % 12];
  // A student who also exists in the demo IM world goes by the name there, so both views show the
  // same person alike.
  if (demo && (*demo)["name"].isString()) name = (*demo)["name"].asString();
  student["name"] = name;
  const auto remark = myStudentRemarks_.find(id);
  student["remarkName"] = remark != myStudentRemarks_.end() ? remark->second : "";
  student["remark"] = index % 3 == 0 ? "周末上课，喜欢死活题" : "";
  student["portraitUrl"] = BaseUrl() + "/files/portrait.png";
  student["gender"] = index % 2;
  student["age"] = 3 + index % 4;
  student["grade"] = "";
  student["province"] = kProvinces[index % 7];
  student["personalSign"] = "";
  student["currentStatus"] = 0;
  student["onlineStatus"] = index % 9 == 4;
  // Every fourth student costs 1.5; the others range from 2.0 to 4.0, so index 3 gives 2.0 + 3 *
  // 0.5 = 3.5.
  student["priceOnline"] = index % 4 == 0 ? 1.5 : 2.0 + (index % 5) * 0.5;
  student["accountBalance"] = index < kChargedCount ? 120.0 + index : 0.0;
  // Uncharged students cycle through 60, 45 and 30: index 12 has 60, index 13 has 45, index 14 has
  // 30.
  student["trialBalance"] = index < kChargedCount ? 0 : 60 - (index % 3) * 15;
  return student;
}

void ServiceDouble::AddMyStudentRoutes() {
  Add({"GET", "/im/external/tea-stu/my-student/list/v2", false, Access::kSession, {},
       [this](const httplib::Request&, httplib::Response& res) {
         Json::Value data;
         // Both arrays exist from the start, so a group left without students is sent as an empty
         // array and not as a missing member.
         data["chargedParent"] = Json::Value(Json::arrayValue);
         data["unchargedParent"] = Json::Value(Json::arrayValue);
         std::lock_guard<std::mutex> lock(mutex_);
         for (int i = 0; i < kStudentCount; ++i) {
           // A removed student leaves a gap; the others keep their index and with it their name,
           // price and balances.
           if (myStudentsDeleted_.count(kFirstStudentId + i)) continue;
           data[i < kChargedCount ? "chargedParent" : "unchargedParent"].append(
               MyStudentLocked(i));
         }
         ReplyEnvelope(res, 0, "", data);
       }});

  // "itemIds" as the client writes it: "[id,id]", unquoted; the groups of the demo IM world
  // that are asked for, in the order asked.
  Add({"GET", "/class/external/course_plan/item_ids/", false, Access::kSession, {"itemIds"},
       [this](const httplib::Request& req, httplib::Response& res) {
         // Accepts "[]" and "[a,b]", but refuses empty entries such as "[a,,b]" or "[a,]".
         static const std::regex kShape("^\\[([^\\[\\],]+(,[^\\[\\],]+)*)?\\]$");
         const std::string text = req.get_param_value("itemIds");
         if (!std::regex_match(text, kShape)) {
           ReplyEnvelope(res, 30001, "参数有误", Json::Value());
           return;
         }
         std::vector<std::string> ids;
         // The shape check guarantees both brackets, so size() - 2 cannot wrap around; "[]" leaves
         // an empty text and thus no ids.
         std::istringstream in(text.substr(1, text.size() - 2));
         for (std::string id; std::getline(in, id, ',');) ids.push_back(id);
         if (ids.size() > kMaxItemIds) {
           ReplyEnvelope(res, 30001, "参数有误", Json::Value());
           return;
         }
         Json::Value data(Json::arrayValue);
         std::lock_guard<std::mutex> lock(mutex_);
         // Looping over the ids on the outside keeps the order asked. An id without a group adds
         // nothing, and one asked for twice is answered twice.
         for (const std::string& id : ids)
           for (const Json::Value& group : ImWorldLocked()["groups"]) {
             if (!group.isObject() || group["tid"].asString() != id) continue;
             Json::Value item;
             item["itemId"] = id;
             item["scholarName"] = group["name"];
             item["startTime"] = group["startTime"];
             item["endTime"] = group["endTime"];
             // The team's dates are its class course's.
             ClassCourseFacts facts;
             // The group's own times set above stay in place when no course facts are found.
             if (ClassCourseFactsLocked(group["courseId"].asString(), &facts)) {
               item["startTime"] = static_cast<Json::Int64>(facts.start);
               item["endTime"] = static_cast<Json::Int64>(facts.end);
             }
             data.append(item);
           }
         ReplyEnvelope(res, 0, "", data);
       }});

  Add({"POST", "/im/external/tea-stu/remark-name", false, Access::kSession,
       {"peerId", "peerType", "remarkName"},
       [this](const httplib::Request& req, httplib::Response& res) {
         const std::string peer = req.get_param_value("peerId");
         const std::string remark = req.get_param_value("remarkName");
         if (req.get_param_value("peerType") != "0") {
           ReplyEnvelope(res, 30001, "参数有误", Json::Value());
           return;
         }
         if (!ValidRemark(remark)) {
           ReplyEnvelope(res, 30003, "备注名需为2到6个中文字符", Json::Value());
           return;
         }
         std::lock_guard<std::mutex> lock(mutex_);
         const int id = std::atoi(peer.c_str());
         // atoi gives 0 for text that is no number and ignores trailing characters, so converting
         // back and comparing refuses "02001" or "2001x".
         if (peer != std::to_string(id) || id < kFirstStudentId ||
             id >= kFirstStudentId + kStudentCount || myStudentsDeleted_.count(id)) {
           ReplyEnvelope(res, 30002, "学生不存在", Json::Value());
           return;
         }
         // An empty remark is stored like any other; MyStudentLocked reports it the same as having
         // none.
         myStudentRemarks_[id] = remark;
         ReplyEnvelope(res, 0, "修改成功", Json::Value(true));
       }});

  Add({"DELETE", "/im/external/tea-stu/my-sudent", false, Access::kSession, {"parentId"},
       [this](const httplib::Request& req, httplib::Response& res) {
         const std::string peer = req.get_param_value("parentId");
         std::lock_guard<std::mutex> lock(mutex_);
         const int id = std::atoi(peer.c_str());
         if (peer != std::to_string(id) || id < kFirstStudentId ||
             id >= kFirstStudentId + kStudentCount || myStudentsDeleted_.count(id)) {
           ReplyEnvelope(res, 30002, "学生不存在", Json::Value());
           return;
         }
         // From here on the list skips this id, and a further remark or removal for it is answered
         // with 30002.
         myStudentsDeleted_.insert(id);
         ReplyEnvelope(res, 0, "删除成功", Json::Value(true));
       }});
}

}  // namespace service_double
