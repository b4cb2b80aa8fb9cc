// The one-to-one lesson's life at the service: start, the billing check (the teacher's
// heartbeat) and the end, with the lessons kept in memory. The lesson clock is the
// double's clock plus an offset that tests move forward (/__test/lesson?action=advance),
// so that a three-hour lesson is billed without waiting three hours.
#include "service_double.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>

namespace service_double {

namespace {

bool IsDecimalId(const std::string& text) {
  // Nineteen digits at most, with no sign and no leading zero. Even 9999999999999999999 fits an
  // unsigned 64-bit integer, so strtoull on an accepted id cannot overflow.
  static const std::regex kShape("^[1-9]\\d{0,18}$");
  return std::regex_match(text, kShape);
}

// "1" or "0", as the client sends flags.
bool IsFlag(const std::string& text) { return text == "0" || text == "1"; }

// Codes a test may script for the next checks: the service's own refusals, or 0 for an
// ordinary answer.
bool IsScriptableCheckCode(long code) {
  // A new code has to be added here, in CheckCodeMessage and in the error text of the script
  // action, or the three disagree.
  return code == 0 || code == -337 || code == -1010 || code == -207 || code == -1012;
}

// Also supplies the text when a real check or start is refused, so scripted and computed refusals
// read the same.
const char* CheckCodeMessage(int code) {
  switch (code) {
    case -337: return "学生余额不足";
    case -1010: return "免费试听时间已用完";
    case -207: return "学生已断开连接";
    case -1012: return "学生心跳超时";
    default: return "检查失败";
  }
}

// Ended lessons stay in the map and count towards this limit until ResetLessonsLocked empties it.
constexpr size_t kMaxLessons = 1000;
constexpr size_t kMaxScriptedCodes = 1000;
// Ten years of 365 days, 315360000 seconds. It bounds the sum of the advances, not a single one.
constexpr long long kMaxAdvanceSeconds = 10LL * 365 * 24 * 3600;
// The balance warning comes this many minutes before the money runs out.
constexpr int kAlertMinutes = 5;

}  // namespace

// Handlers call this with mutex_ held, since the pin and the offset change under it. The offset is
// added in both cases, so advance also works on a pinned clock.
long long ServiceDouble::LessonNowSeconds() const {
  if (lessonClockPinned_) return lessonClockPinnedAt_ + lessonClockOffset_;
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return now.count() + lessonClockOffset_;
}

// A price set for the parent wins over the default. It is kept as text, so "2.5" becomes 2.5 and
// text that is not a number becomes 0.
double ServiceDouble::StudentPrice(const std::string& parentId) const {
  const auto price = prices_.find(parentId);
  if (price != prices_.end()) return std::strtod(price->second.c_str(), nullptr);
  return kDefaultLessonPrice;
}

// Reads the fixture again on each call and reports its starting balance. What earlier lessons cost
// is not included; the start route subtracts that. The outputs are written only when true is
// returned.
bool ServiceDouble::StudentAccount(const std::string& parentId, double* balance,
                                   int* trialMinutes) const {
  Json::Value accounts;
  Json::Reader().parse(FixtureText("course_accounts.json"), accounts);
  const Json::Value& account =
      accounts.isObject() ? accounts["accounts"][parentId] : Json::Value::nullSingleton();
  // Covers both an unknown parent and a fixture that is not a JSON object.
  if (!account.isObject()) return false;
  *balance = account["balance"].isNumeric() ? account["balance"].asDouble() : 0.0;
  *trialMinutes = account["trialMinutes"].isInt() ? account["trialMinutes"].asInt()
                                                   : kDefaultTrialMinutes;
  return true;
}

// The balance shown is the one fixed at the start of the lesson, before its own cost. The closing
// fields appear only once the lesson has ended, so their absence marks a running one.
Json::Value ServiceDouble::LessonJson(uint64_t courseId, const Lesson& lesson) const {
  Json::Value out(Json::objectValue);
  out["courseId"] = static_cast<Json::UInt64>(courseId);
  out["parentId"] = lesson.parentId;
  out["imId"] = lesson.imId;
  out["channelName"] = lesson.channelName;
  out["type"] = lesson.type;
  out["beginTime"] = static_cast<Json::Int64>(lesson.beginTime);
  out["price"] = lesson.price;
  out["balance"] = lesson.balance;
  out["checks"] = lesson.checks;
  out["ended"] = lesson.ended;
  if (lesson.ended) {
    out["autoEnd"] = lesson.autoEnd;
    out["endBy"] = lesson.endBy;
    out["gmtEnd"] = static_cast<Json::Int64>(lesson.gmtEnd);
    out["cost"] = lesson.cost;
  }
  return out;
}

// The bill of a lesson at `now`: every begun minute at the price (trial lessons are free).
double ServiceDouble::LessonCost(const Lesson& lesson, long long now) const {
  if (lesson.type == "trial-lesson") return 0.0;
  // Clamped so that a system clock set back during the lesson cannot produce a negative bill.
  const long long elapsed = std::max(0LL, now - lesson.beginTime);
  // Adding 59 before the whole-number division rounds up to minutes: 0 s bills 0, 1 s and 60 s
  // bill 1, 61 s bills 2.
  return lesson.price * static_cast<double>((elapsed + 59) / 60);
}

// The caller must already hold mutex_ and keep it while using the returned pointer, because a
// reset empties the map. On nullptr the error reply has been written, so the caller just returns.
ServiceDouble::Lesson* ServiceDouble::RunningLessonLocked(const std::string& courseId,
                                                          httplib::Response& res) {
  // The shape is checked first, so text such as "12x" is treated as an unknown course instead of
  // being read as 12.
  const auto found = IsDecimalId(courseId)
                         ? lessons_.find(std::strtoull(courseId.c_str(), nullptr, 10))
                         : lessons_.end();
  if (found == lessons_.end()) {
    ReplyEnvelope(res, 30004, "课程不存在", Json::Value());
    return nullptr;
  }
  if (found->second.ended) {
    ReplyEnvelope(res, 30005, "课程已结束", Json::Value());
    return nullptr;
  }
  return &found->second;
}

void ServiceDouble::AddLessonRoutes() {
  // Starts a lesson: a new course id and the service's begin time in seconds.
  Add({"POST", "/course/external/online/start", false, Access::kSession,
       {"parentId", "imId", "channelName", "type"},
       [this](const httplib::Request& req, httplib::Response& res) {
         Lesson lesson;
         lesson.parentId = req.get_param_value("parentId");
         lesson.imId = req.get_param_value("imId");
         lesson.channelName = req.get_param_value("channelName");
         lesson.type = req.get_param_value("type");
         if (!IsDecimalId(lesson.parentId) || !IsDecimalId(lesson.imId) ||
             lesson.channelName.empty() || lesson.channelName.size() > 256) {
           ReplyEnvelope(res, 30001, "课程参数有误", Json::Value());
           return;
         }
         if (lesson.type != "balance" && lesson.type != "trial-lesson") {
           ReplyEnvelope(res, 30001, "课程类型有误", Json::Value());
           return;
         }
         int trialMinutes = 0;
         // Held from reading the balance to storing the lesson, so the limit check, the new id and
         // the insertion form one step.
         std::lock_guard<std::mutex> lock(mutex_);
         if (!StudentAccount(lesson.parentId, &lesson.balance, &trialMinutes)) {
           ReplyEnvelope(res, 30002, "未找到该学生的账户", Json::Value());
           return;
         }
         // spent_ holds the bills of this parent's ended lessons, while the fixture balance stays
         // as it was. The index creates a zero entry for a parent seen for the first time.
         lesson.balance -= spent_[lesson.parentId];
         lesson.price = lesson.type == "trial-lesson" ? 0.0 : StudentPrice(lesson.parentId);
         lesson.trialSeconds = static_cast<long long>(trialMinutes) * 60;
         // The balance must cover at least one minute. At a price of 2, a balance of 1.5 is
         // refused with -337 and exactly 2 is accepted.
         if (lesson.type == "balance" && lesson.balance < lesson.price) {
           ReplyEnvelope(res, -337, CheckCodeMessage(-337), Json::Value());
           return;
         }
         if (lessons_.size() >= kMaxLessons) {
           ReplyEnvelope(res, 30003, "开课过于频繁，请稍后再试", Json::Value());
           return;
         }
         lesson.beginTime = LessonNowSeconds();
         // The id is taken only after the refusals above, so a rejected start uses up no number.
         const uint64_t courseId = nextCourseId_++;
         lessons_[courseId] = lesson;
         Json::Value data(Json::objectValue);
         data["courseId"] = static_cast<Json::UInt64>(courseId);
         data["startTime"] = static_cast<Json::Int64>(lesson.beginTime);
         ReplyEnvelope(res, 0, "开课成功", data);
       }});

  // The teacher's heartbeat: checks and bills the lesson. Scripted codes answer first.
  Add({"PUT", "/course/external/online/check", false, Access::kSession, {"courseId"},
       [this](const httplib::Request& req, httplib::Response& res) {
         const std::string id = req.get_param_value("courseId");
         std::lock_guard<std::mutex> lock(mutex_);
         // Scripted codes come before the lesson lookup, so they answer even for an unknown or
         // ended course. Each check uses up one code.
         if (!checkScript_.empty()) {
           const int code = checkScript_.front();
           checkScript_.pop_front();
           // A scripted 0 is used up as well, but then falls through to the ordinary check. The
           // script "0,-207" thus lets one check pass and refuses the second.
           if (code != 0) {
             ReplyEnvelope(res, code, CheckCodeMessage(code), Json::Value());
             return;
           }
         }
         Lesson* const running = RunningLessonLocked(id, res);
         if (!running) return;
         Lesson& lesson = *running;
         // Counts the checks that reach a running lesson. Scripted refusals are left out, while a
         // trial that has run out still counts.
         ++lesson.checks;
         const long long now = LessonNowSeconds();
         const long long elapsed = std::max(0LL, now - lesson.beginTime);
         Json::Value data(Json::objectValue);
         data["beginTime"] = static_cast<Json::Int64>(lesson.beginTime);
         data["currentTime"] = static_cast<Json::Int64>(now);
         data["balance"] = lesson.balance;
         data["price"] = lesson.price;
         if (lesson.type == "trial-lesson") {
           // With 15 trial minutes, 900 s, a check after 840 s reports 60 left and one at 900 s
           // gets -1010. The refusal does not end the lesson; that takes the end request.
           const long long remain = lesson.trialSeconds - elapsed;
           if (remain <= 0) {
             ReplyEnvelope(res, -1010, CheckCodeMessage(-1010), Json::Value());
             return;
           }
           data["relBalance"] = lesson.balance;
           data["cost"] = 0.0;
           data["remainTime"] = static_cast<Json::Int64>(remain);
           data["alert"] = false;
           data["autoEnd"] = false;
         } else {
           const double cost = LessonCost(lesson, now);
           // Computed from the balance at the start each time, so repeated checks do not add up.
           // Nothing is written to spent_ until the end.
           const double rel = lesson.balance - cost;
           data["relBalance"] = rel;
           data["cost"] = cost;
           data["remainTime"] = 0;
           // Money for less than the warning's minutes left; nothing left for the
           // next minute ends the lesson.
           data["alert"] = rel < lesson.price * kAlertMinutes;
           // Take balance 12 and price 2. After 61 s the cost is 4 and 8 remains, which is below
           // 10 and sets alert only. After 300 s exactly 2 remains, enough for one more minute. At
           // 301 s the sixth minute begins, 0 remains and autoEnd turns true.
           data["autoEnd"] = rel < lesson.price;
         }
         ReplyEnvelope(res, 0, "", data);
       }});

  // Ends a lesson once; the bill is taken from the student's balance.
  Add({"PUT", "/course/external/online/end", false, Access::kSession,
       {"courseId", "autoEnd", "gmtEnd", "endBy"},
       [this](const httplib::Request& req, httplib::Response& res) {
         const std::string id = req.get_param_value("courseId");
         const std::string autoEnd = req.get_param_value("autoEnd");
         const std::string endBy = req.get_param_value("endBy");
         const std::string gmtEnd = req.get_param_value("gmtEnd");
         // Checked before the lesson is touched, so a bad request leaves it running and unbilled.
         if (!IsFlag(autoEnd) || !IsFlag(endBy) || !IsDecimalId(gmtEnd)) {
           ReplyEnvelope(res, 30001, "结束参数有误", Json::Value());
           return;
         }
         std::lock_guard<std::mutex> lock(mutex_);
         Lesson* const running = RunningLessonLocked(id, res);
         if (!running) return;
         Lesson& lesson = *running;
         // From here RunningLessonLocked refuses this course, which is what keeps a repeated end
         // request from billing twice.
         lesson.ended = true;
         lesson.autoEnd = autoEnd == "1";
         lesson.endBy = endBy == "1" ? 1 : 0;
         // The client's end time is only recorded. The bill below uses the service's lesson clock,
         // so a wrong client clock does not change the cost.
         lesson.gmtEnd = std::strtoll(gmtEnd.c_str(), nullptr, 10);
         lesson.cost = LessonCost(lesson, LessonNowSeconds());
         // Lowers the balance that this parent's later lessons start with. Lessons already running
         // keep the balance they began with.
         spent_[lesson.parentId] += lesson.cost;
         lesson.appraise = forceAppraise_;
         Json::Value data(Json::objectValue);
         data["courseId"] = static_cast<Json::UInt64>(std::strtoull(id.c_str(), nullptr, 10));
         data["forceAppraise"] = forceAppraise_ ? 1 : 0;
         ReplyEnvelope(res, 0, "", data);
       }});
}

// GET /__test/lesson: the lessons and the control state. POST with action=
//   script&codes=C1,C2,...  the next checks answer these codes in order (0: as usual)
//   clear                   forgets the scripted codes
//   advance&seconds=N       moves the lesson clock (and the server time) N s forward
//   pin                     stops the lesson clock where it is: only advance moves it
//   appraise&value=0|1      the "forceAppraise" that end replies carry
void ServiceDouble::HandleLessonControl(const httplib::Request& req, httplib::Response& res) {
  Json::Value out(Json::objectValue);
  std::lock_guard<std::mutex> lock(mutex_);
  if (req.method == "POST") {
    const std::string action = req.get_param_value("action");
    if (action == "script") {
      std::istringstream codes(req.get_param_value("codes"));
      // Collected apart from the live queue, so a bad item late in the list leaves the queued
      // codes unchanged.
      std::deque<int> parsed;
      for (std::string item; std::getline(codes, item, ',');) {
        char* end = nullptr;
        const long code = std::strtol(item.c_str(), &end, 10);
        // The end pointer catches trailing text such as "0x", which strtol alone would read as 0.
        // An empty item between two commas is refused too.
        if (item.empty() || *end != '\0' || !IsScriptableCheckCode(code)) {
          out["error"] = "codes: a comma-separated list of 0, -337, -1010, -207, -1012";
          ReplyJson(res, out, 400);
          return;
        }
        parsed.push_back(static_cast<int>(code));
      }
      if (parsed.empty() || checkScript_.size() + parsed.size() > kMaxScriptedCodes) {
        out["error"] = "codes: 1 to 1000 scripted codes";
        ReplyJson(res, out, 400);
        return;
      }
      // Appends to what is still queued. A test that wants only its own codes sends clear first.
      checkScript_.insert(checkScript_.end(), parsed.begin(), parsed.end());
    } else if (action == "clear") {
      checkScript_.clear();
    } else if (action == "advance") {
      char* end = nullptr;
      const std::string text = req.get_param_value("seconds");
      const long long seconds = std::strtoll(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || seconds < 0 ||
          lessonClockOffset_ + seconds > kMaxAdvanceSeconds) {
        out["error"] = "seconds: a whole number of seconds, at most ten years in all";
        ReplyJson(res, out, 400);
        return;
      }
      lessonClockOffset_ += seconds;
    } else if (action == "pin") {
      if (!lessonClockPinned_) {
        // The offset is taken out because LessonNowSeconds adds it back. With the system clock at
        // 1000 and an offset of 60, the clock reads 1060 and 1000 is stored. Advancing 30 more
        // then gives 1090. A second pin changes nothing.
        lessonClockPinnedAt_ = LessonNowSeconds() - lessonClockOffset_;
        lessonClockPinned_ = true;
      }
    } else if (action == "appraise") {
      forceAppraise_ = req.get_param_value("value") == "1";
    } else {
      out["error"] = "action must be script, clear, advance, pin or appraise";
      ReplyJson(res, out, 400);
      return;
    }
  }
  // GET and accepted POST requests both arrive here, still under the lock, so the reply to a POST
  // shows the state after its change.
  Json::Value lessons(Json::arrayValue);
  for (const auto& entry : lessons_) lessons.append(LessonJson(entry.first, entry.second));
  out["lessons"] = lessons;
  out["scriptedCodes"] = static_cast<Json::UInt64>(checkScript_.size());
  out["clockOffset"] = static_cast<Json::Int64>(lessonClockOffset_);
  out["clockPinned"] = lessonClockPinned_;
  out["now"] = static_cast<Json::Int64>(LessonNowSeconds());
  ReplyJson(res, out);
}

// The caller must hold mutex_, since nothing is locked here. Pointers into lessons_ are invalid
// afterwards.
void ServiceDouble::ResetLessonsLocked() {
  lessons_.clear();
  checkScript_.clear();
  spent_.clear();
  lessonClockOffset_ = 0;
  // The stored pin time can stay, as it is read only while this flag is set.
  lessonClockPinned_ = false;
  forceAppraise_ = false;
  // Numbering starts over, so an id from before the reset may later name a different lesson.
  nextCourseId_ = kFirstCourseId;
}

}  // namespace service_double
