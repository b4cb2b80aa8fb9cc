// The teacher homepage's requests: the teacher's detail, success cases, evaluations
// (paged, by rating level) and their statistics. The evaluations are state: they start
// from fixtures/homepage.json and a lesson appraisal adds the newest one.

#include "service_double.h"

#include <json/json.h>

#include <algorithm>
#include <ctime>
#include <regex>
#include <sstream>

namespace service_double {

namespace {

constexpr int kMaxPageSize = 100;

// The six-digit shape keeps std::stoi from overflowing or throwing. On a bad shape *out is
// untouched, but a number over the limit is still stored: "250" with limit 100 sets 250 and
// returns false, so callers must go by the result.
bool ParsePositive(const std::string& text, int limit, int* out) {
  static const std::regex kShape("^[1-9]\\d{0,5}$");
  if (!std::regex_match(text, kShape)) return false;
  *out = std::stoi(text);
  return *out <= limit;
}

// The rating level of a score: good from 4, middle from 3, bad below.
std::string LevelOfScore(double score) {
  // The list's filter and the statistics share these bounds, so their counts agree; 3.9 is still
  // "mid".
  if (score >= 4.0) return "good";
  if (score >= 3.0) return "mid";
  return "bad";
}

}  // namespace

// Parses the fixture on first use and keeps it; the caller holds mutex_. An unreadable fixture
// becomes an empty object, which is no longer null, so it is not parsed again and missing members
// simply read as null.
const Json::Value& ServiceDouble::HomepageLocked() {
  if (homepage_.isNull()) {
    Json::CharReaderBuilder builder;
    std::string errs;
    std::istringstream in(FixtureText("homepage.json"));
    if (!Json::parseFromStream(builder, in, &homepage_, &errs) || !homepage_.isObject())
      homepage_ = Json::Value(Json::objectValue);
  }
  return homepage_;
}

// Copies the fixture's list, so appraisals added later never alter the cached fixture and a reset
// drops them. A missing or malformed list becomes an empty array, which also marks the state as
// loaded.
void ServiceDouble::ResetHomepageLocked() {
  evaluations_ = HomepageLocked()["evaluations"];
  if (!evaluations_.isArray()) evaluations_ = Json::Value(Json::arrayValue);
}

void ServiceDouble::AddTeacherEvaluationLocked(double score, const std::string& comment,
                                               const std::string& studentName) {
  // Loads the fixture's evaluations first; otherwise the new entry would make the list an array
  // and the later isArray checks would never load them.
  if (!evaluations_.isArray()) ResetHomepageLocked();
  Json::Value e;
  e["studentName"] = studentName;
  e["studentPortrait"] = "";
  e["score"] = score;
  e["comment"] = comment;
  e["title"] = "一对一课程评价";
  // Includes the lesson clock's offset, so an appraisal given after a test moved the clock carries
  // the moved time.
  e["rateTime"] = static_cast<Json::Int64>(std::time(nullptr) + lessonClockOffset_);
  // A fresh array lets the new entry stand first, with the old ones copied behind it. The new
  // entry counts towards kMaxEvaluations, so a full list loses its last one.
  Json::Value list(Json::arrayValue);
  list.append(e);
  // Newest first; the oldest go once the list is full.
  for (Json::ArrayIndex i = 0; i < evaluations_.size() && list.size() < kMaxEvaluations; ++i)
    list.append(evaluations_[i]);
  evaluations_ = list;
}

void ServiceDouble::AddHomepageRoutes() {
  // The handlers capture this lambda by value because they outlive this function. The id is
  // compared as text, so "007" does not match "7".
  auto isDemoTeacher = [this](const std::string& id) { return id == demo_["userId"].asString(); };

  // Only the demo teacher has a homepage here.
  Add({"GET", "/member/external/teacher/teachers/detail-view", false, Access::kSession,
       {"teacherId"},
       [this, isDemoTeacher](const httplib::Request& req, httplib::Response& res) {
         if (!isDemoTeacher(req.get_param_value("teacherId"))) {
           ReplyEnvelope(res, 30004, "老师不存在", Json::Value());
           return;
         }
         std::lock_guard<std::mutex> lock(mutex_);
         ReplyEnvelope(res, 0, "", HomepageLocked()["detail"]);
       }});

  Add({"GET", "/member/external/teacher/case", false, Access::kSession, {"teacherId"},
       [this, isDemoTeacher](const httplib::Request& req, httplib::Response& res) {
         std::lock_guard<std::mutex> lock(mutex_);
         // Another teacher gets an empty list with code 0, unlike the detail request, which
         // refuses.
         const Json::Value cases = isDemoTeacher(req.get_param_value("teacherId"))
                                       ? HomepageLocked()["cases"]
                                       : Json::Value(Json::arrayValue);
         ReplyEnvelope(res, 0, "", cases);
       }});

  // Pages count from 1; "rateLevel" "" (all), "good", "mid" or "bad".
  Add({"GET", "/rate/external/course-appraise", false, Access::kSession,
       {"teacherId", "page", "pageSize", "rateLevel", "rateType"},
       [this, isDemoTeacher](const httplib::Request& req, httplib::Response& res) {
         int page = 0;
         int pageSize = 0;
         const std::string level = req.get_param_value("rateLevel");
         if (!ParsePositive(req.get_param_value("page"), 1000000, &page) ||
             !ParsePositive(req.get_param_value("pageSize"), kMaxPageSize, &pageSize) ||
             req.get_param_value("rateType") != "appraise" ||
             (level != "" && level != "good" && level != "mid" && level != "bad")) {
           ReplyEnvelope(res, 30001, "参数有误", Json::Value());
           return;
         }
         Json::Value out(Json::arrayValue);
         if (isDemoTeacher(req.get_param_value("teacherId"))) {
           std::lock_guard<std::mutex> lock(mutex_);
           if (!evaluations_.isArray()) ResetHomepageLocked();
           // Number of matching evaluations to skip: page 3 of size 10 skips 20.
           const long long first = static_cast<long long>(page - 1) * pageSize;
           long long index = 0;
           for (const Json::Value& e : evaluations_) {
             // The level filter must run before the counting, so that pages are made of matching
             // entries only. With five "good" entries, page 2 of size 2 skips matches 0 and 1,
             // returns 2 and 3, and stops at the fifth.
             if (!level.empty() && LevelOfScore(e["score"].asDouble()) != level) continue;
             if (index++ < first) continue;
             if (out.size() >= static_cast<Json::ArrayIndex>(pageSize)) break;
             out.append(e);
           }
         }
         ReplyEnvelope(res, 0, "", out);
       }});

  // "teacherIds" is the service's bracket list: "[1,2]".
  Add({"GET", "/rate/external/course-appraise/stats", false, Access::kSession, {"teacherIds"},
       [this, isDemoTeacher](const httplib::Request& req, httplib::Response& res) {
         // Takes 1 to 100 ids of up to 19 digits, each with an optional minus; "[]" and spaces are
         // refused.
         static const std::regex kList("^\\[(-?\\d{1,19}(,-?\\d{1,19}){0,99})\\]$");
         std::smatch match;
         // Must stay a named string: match points into it and is read again below.
         const std::string ids = req.get_param_value("teacherIds");
         if (!std::regex_match(ids, match, kList)) {
           ReplyEnvelope(res, 30001, "参数有误", Json::Value());
           return;
         }
         Json::Value out(Json::arrayValue);
         std::istringstream in(match[1].str());
         std::string id;
         std::lock_guard<std::mutex> lock(mutex_);
         if (!evaluations_.isArray()) ResetHomepageLocked();
         // Gives one entry per id in the order asked, repeated ids included. An id other than the
         // demo teacher's gets zeros rather than an error.
         while (std::getline(in, id, ',')) {
           Json::Value entry;
           entry["teacherId"] = id;
           int all = 0, good = 0, mid = 0, bad = 0;
           double sum = 0;
           std::set<std::string> students;
           if (isDemoTeacher(id)) {
             for (const Json::Value& e : evaluations_) {
               const double score = e["score"].asDouble();
               const std::string level = LevelOfScore(score);
               ++all;
               sum += score;
               // Each comparison adds 0 or 1, and a score has exactly one level, so the three
               // counts add up to all.
               good += level == "good";
               mid += level == "mid";
               bad += level == "bad";
               // Students are told apart by name alone, so several evaluations under one name
               // count as one user.
               students.insert(e["studentName"].asString());
             }
           }
           entry["appraiseCnt"] = all;
           entry["goodAppraiseCnt"] = good;
           entry["midAppraiseCnt"] = mid;
           entry["badAppraiseCnt"] = bad;
           entry["appraiseUserCnt"] = static_cast<int>(students.size());
           // Avoids dividing by zero when there are no evaluations; scores 5, 3 and 1 give 3.0.
           entry["avgCourseAppraiseScore"] = all ? sum / all : 0.0;
           out.append(entry);
         }
         ReplyEnvelope(res, 0, "", out);
       }});
}

}  // namespace service_double
