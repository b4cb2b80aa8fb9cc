// The after-lesson appraisal: a lesson's bill, whether it waits for the teacher's
// evaluation, the lessons that still do, and the evaluation itself. Lessons are those of
// lesson_routes.cpp (ended with "forceAppraise" on, they wait for an evaluation) plus
// demo lessons seeded through /__test/appraisal.

#include "service_double.h"

#include <json/json.h>

#include <cstdlib>
#include <regex>

namespace service_double {

namespace {

// One to nineteen digits with no leading zero. The largest, 9999999999999999999, still fits 64
// unsigned bits, so callers can hand the text to strtoull without an overflow; "0" and "" are
// refused.
bool IsCourseId(const std::string& text) {
  static const std::regex kShape("^[1-9]\\d{0,18}$");
  return std::regex_match(text, kShape);
}

// What the teacher keeps of a lesson's cost; the rest is the service's charge.
constexpr double kTeacherShare = 0.8;

// The minutes are long long so that the step to milliseconds is computed in 64 bits.
struct SeededLesson {
  const char* student;
  double cost;
  long long minutes;
};

const SeededLesson kSeeds[] = {
    {"李小萌", 45.0, 30}, {"陈思远", 67.5, 45}, {"赵一诺", 30.0, 20},
    {"孙浩然", 90.0, 60}, {"周雨桐", 22.5, 15},
};

}  // namespace

// Looks the id up among the real lessons first, then among the seeded ones, and returns a null
// value when neither has it; callers test isNull() for "no such lesson". The flag changes only the
// names of the fields and which are sent, not the amounts or times. mutex_ must be held.
Json::Value ServiceDouble::AppraisalBillLocked(uint64_t courseId, bool uncommentedShape) const {
  Json::Value bill(Json::objectValue);
  const std::string portrait = BaseUrl() + "/files/portrait.png";
  // Times in milliseconds.
  auto fill = [&](const std::string& student, double cost, long long beginMs, long long endMs) {
    // The charge is taken as the remainder, so the two parts add up to the cost: 45.0 gives the
    // teacher 36 and the service 9.
    const double teacherGet = cost * kTeacherShare;
    const double charge = cost - teacherGet;
    // The uncommented list and the feedback route use this shape with its student names;
    // /course/external/online uses the other one, which speaks of parent and scholar.
    if (uncommentedShape) {
      bill["courseId"] = static_cast<Json::UInt64>(courseId);
      bill["startTime"] = static_cast<Json::Int64>(beginMs);
      bill["endTime"] = static_cast<Json::Int64>(endMs);
      bill["price"] = cost;
      bill["studentPay"] = cost;
      bill["teacherGet"] = teacherGet;
      bill["dealCharge"] = charge;
      bill["studentDealCharge"] = 0.0;
      bill["studentName"] = student;
      bill["studentPortrait"] = portrait;
    } else {
      bill["scholarName"] = callScript_.scholarName;
      bill["gmtCreate"] = static_cast<Json::Int64>(beginMs);
      bill["gmtEnd"] = static_cast<Json::Int64>(endMs);
      bill["scholarPortrait"] = portrait;
      bill["price"] = cost;
      bill["parentPay"] = cost;
      bill["scholarGet"] = teacherGet;
      bill["dealCharge"] = charge;
      bill["parentDealCharge"] = 0.0;
      bill["parentName"] = student;
      bill["parentPortrait"] = portrait;
    }
  };
  const auto lesson = lessons_.find(courseId);
  if (lesson != lessons_.end()) {
    // beginTime is scaled from seconds, while gmtEnd is passed on as it is, already in
    // milliseconds.
    fill(callScript_.parentName, lesson->second.cost, lesson->second.beginTime * 1000,
         lesson->second.gmtEnd);
    return bill;
  }
  const auto seeded = seededLessons_.find(courseId);
  if (seeded != seededLessons_.end()) {
    // The modulo lets more lessons be seeded than there are rows: index 7 reuses row 2, a
    // 20-minute lesson costing 30.0.
    const SeededLesson& seed = kSeeds[seeded->second % (sizeof(kSeeds) / sizeof(kSeeds[0]))];
    // Seeded lesson 0 ended one hour ago, lesson 2 three hours ago. The times are worked out anew
    // from the clock at each call, so they move along with it.
    const long long end = LessonNowSeconds() - 3600 * static_cast<long long>(seeded->second + 1);
    fill(seed.student, seed.cost, (end - seed.minutes * 60) * 1000, end * 1000);
    return bill;
  }
  return Json::Value();
}

// The evaluated mark is tested first, so it wins over both sources. A seeded lesson counts as
// ended from the start; a real one must have ended and have its appraise flag set. An unknown id
// gives false.
bool ServiceDouble::NeedsAppraisalLocked(uint64_t courseId) const {
  if (appraised_.count(courseId)) return false;
  if (seededLessons_.count(courseId)) return true;
  const auto lesson = lessons_.find(courseId);
  return lesson != lessons_.end() && lesson->second.ended && lesson->second.appraise;
}

void ServiceDouble::AddAppraisalRoutes() {
  Add({"GET", "/course/external/online", false, Access::kSession, {"id"},
       [this](const httplib::Request& req, httplib::Response& res) {
         const std::string id = req.get_param_value("id");
         if (!IsCourseId(id)) {
           ReplyEnvelope(res, 30001, "课程参数有误", Json::Value());
           return;
         }
         std::lock_guard<std::mutex> lock(mutex_);
         // False asks for the parent and scholar spelling of the bill.
         const Json::Value bill = AppraisalBillLocked(std::strtoull(id.c_str(), nullptr, 10), false);
         if (bill.isNull()) {
           ReplyEnvelope(res, 30004, "课程不存在", Json::Value());
           return;
         }
         ReplyEnvelope(res, 0, "", bill);
       }});

  Add({"GET", "/resource/external/course-record/needAppraise", false, Access::kSession,
       {"courseId"},
       [this](const httplib::Request& req, httplib::Response& res) {
         const std::string id = req.get_param_value("courseId");
         if (!IsCourseId(id)) {
           ReplyEnvelope(res, 30001, "课程参数有误", Json::Value());
           return;
         }
         std::lock_guard<std::mutex> lock(mutex_);
         // An unknown but well-formed id is answered with false and code 0 here, not with 30004 as
         // in the other routes that take an id.
         ReplyEnvelope(res, 0, "", Json::Value(NeedsAppraisalLocked(std::strtoull(id.c_str(), nullptr, 10))));
       }});

  Add({"GET", "/resource/external/course-record/uncomment", false, Access::kSession, {},
       [this](const httplib::Request&, httplib::Response& res) {
         std::lock_guard<std::mutex> lock(mutex_);
         ReplyEnvelope(res, 0, "", UncommentedLocked());
       }});

  // The teacher's evaluation of a lesson: once per lesson.
  Add({"POST", "/rate/external/course-appraise/course-feedback", false, Access::kSession,
       {"score", "comment", "courseId"},
       [this](const httplib::Request& req, httplib::Response& res) {
         const std::string scoreText = req.get_param_value("score");
         const std::string comment = req.get_param_value("comment");
         const std::string id = req.get_param_value("courseId");
         // A single digit, so the atoi calls below yield 1 to 5.
         static const std::regex kScore("^[1-5]$");
         if (!std::regex_match(scoreText, kScore)) {
           ReplyEnvelope(res, 40201, "评分需在1到5星之间", Json::Value());
           return;
         }
         // size() counts bytes, and a Chinese character takes three of them in UTF-8.
         if (comment.empty() || comment.size() > kMaxCommentBytes) {
           ReplyEnvelope(res, 40202, "评语不能为空，且不超过1000字", Json::Value());
           return;
         }
         if (!IsCourseId(id)) {
           ReplyEnvelope(res, 30001, "课程参数有误", Json::Value());
           return;
         }
         const uint64_t courseId = std::strtoull(id.c_str(), nullptr, 10);
         // Held from the lookup to the insert, so that two evaluations of one lesson arriving
         // together can't both pass the once-only check.
         std::lock_guard<std::mutex> lock(mutex_);
         // This shape is needed because the feedback takes studentName from it.
         const Json::Value bill = AppraisalBillLocked(courseId, true);
         if (bill.isNull()) {
           ReplyEnvelope(res, 30004, "课程不存在", Json::Value());
           return;
         }
         // Tested after the bill, so an unknown id gives 30004 and only a known lesson can give
         // 40203.
         if (appraised_.count(courseId)) {
           ReplyEnvelope(res, 40203, "该课程已评价", Json::Value());
           return;
         }
         // From here on NeedsAppraisalLocked is false for the lesson, which also takes it off the
         // uncommented list.
         appraised_.insert(courseId);
         Json::Value feedback(Json::objectValue);
         feedback["courseId"] = static_cast<Json::UInt64>(courseId);
         feedback["score"] = std::atoi(scoreText.c_str());
         feedback["comment"] = comment;
         feedback["studentName"] = bill["studentName"];
         // Beyond the bound the feedback is no longer listed for tests, but the lesson stays
         // marked and the rating still reaches the homepage.
         if (feedbacks_.size() < kMaxFeedbacks) feedbacks_.append(feedback);
         // The teacher's rating joins the evaluations the homepage lists, newest first.
         AddTeacherEvaluationLocked(std::atoi(scoreText.c_str()), comment,
                                    bill["studentName"].asString());
         ReplyEnvelope(res, 0, "评价成功", Json::Value(true));
       }});
}

// Seeded lessons come before real ones. A lesson that passes NeedsAppraisalLocked is in one of the
// two maps that AppraisalBillLocked searches, so no null bill gets into the list.
Json::Value ServiceDouble::UncommentedLocked() const {
  Json::Value lessons(Json::arrayValue);
  for (const auto& entry : seededLessons_)
    if (NeedsAppraisalLocked(entry.first)) lessons.append(AppraisalBillLocked(entry.first, true));
  for (const auto& entry : lessons_)
    if (NeedsAppraisalLocked(entry.first)) lessons.append(AppraisalBillLocked(entry.first, true));
  return lessons;
}

// GET /__test/appraisal: {"feedbacks":[{courseId, score, comment, studentName}],
// "uncommented":[...]}. POST with action=
//   seed&count=N   N demo lessons (ids from 9000000001) waiting for an evaluation
//   clear          forgets the seeded lessons and the evaluations
void ServiceDouble::HandleAppraisalControl(const httplib::Request& req, httplib::Response& res) {
  Json::Value out(Json::objectValue);
  std::lock_guard<std::mutex> lock(mutex_);
  if (req.method == "POST") {
    const std::string action = req.get_param_value("action");
    if (action == "seed") {
      const long count = std::strtol(req.get_param_value("count").c_str(), nullptr, 10);
      // A count that is no number parses as 0 and is refused here. The sign is tested before the
      // cast, since a negative count would turn into a huge size_t. The bound applies to the
      // lessons seeded so far plus the new ones.
      if (count < 1 || seededLessons_.size() + static_cast<size_t>(count) > kMaxSeededLessons) {
        out["error"] = "count: 1 to 100 lessons in all";
        ReplyJson(res, out, 400);
        return;
      }
      for (long i = 0; i < count; ++i) {
        // The size before the insert serves as the next free index, so a second seed continues the
        // first: after three lessons the next id is kFirstSeededCourseId + 3. This relies on
        // lessons being dropped all together, never singly.
        const size_t index = seededLessons_.size();
        seededLessons_[kFirstSeededCourseId + index] = index;
      }
    } else if (action == "clear") {
      ResetAppraisalsLocked();
    } else {
      out["error"] = "action must be seed or clear";
      ReplyJson(res, out, 400);
      return;
    }
  }
  out["feedbacks"] = feedbacks_;
  out["uncommented"] = UncommentedLocked();
  ReplyJson(res, out);
}

// Clearing appraised_ also lifts the mark from real lessons, so those ended with the appraise flag
// wait for an evaluation again. Ratings already handed to AddTeacherEvaluationLocked aren't
// withdrawn here.
void ServiceDouble::ResetAppraisalsLocked() {
  seededLessons_.clear();
  appraised_.clear();
  // An empty array instead of null, so that the control reply shows [] when there is no feedback.
  feedbacks_ = Json::Value(Json::arrayValue);
}

}  // namespace service_double
