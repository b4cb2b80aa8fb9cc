// Class courses at the service: the creation config, the teacher's draft saved section
// by section and read back, the course made from the draft, the lists by status with
// paging, the detail, income, signed-up students, lesson evaluations, share, cancel,
// delete and the end of a course's classroom. Kept in memory; a reset brings back the
// demo teacher's courses (in progress, one of them with a lesson due now; not started;
// ended; cancelled), laid out around the double's clock. /__test/class_course shows them.
#include "service_double.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace service_double {

namespace {

// Paths that end in a slash are prefixes followed by an id. Several others begin with this one,
// among them bill/ and intent_list/, so dispatch has to prefer the more specific path:
// "bill/880001" given to this handler would fail ParseId and answer 30001.
const char kPlanPath[] = "/class/external/course_plan/";
const char kListPath[] = "/class/external/course_plan/list";
const char kConfigPath[] = "/class/external/course_plan/config";
const char kCachePath[] = "/class/external/course_plan/cache";
const char kCreatePath[] = "/class/external/course_plan";
const char kBillPath[] = "/class/external/course_plan/bill/";
const char kIntentPath[] = "/class/external/course_plan/intent_list/";
const char kAppraisePath[] = "/rate/external/course-appraise/item/";
const char kSharePath[] = "/activity/external/share";
const char kEndPath[] = "/class/external/class_room/end/";

// Course states as the service numbers them.
constexpr int kWaiting = 2;
// A course leaves this state only through the end route, which makes it kEnded; it can be neither
// cancelled nor deleted before that.
constexpr int kRunning = 5;
constexpr int kEnded = 6;
constexpr int kCancelled = 7;
// A deleted course stays in the map with this state. Find and the lists pass over it, but it still
// counts towards kMaxCourses.
constexpr int kDeleted = 4;

// Checked by both ways of adding courses, the create route and the fill action.
constexpr size_t kMaxCourses = 20000;
// A course has at most 1,000 lessons, as many as the wizard lays out and sends.
constexpr Json::ArrayIndex kMaxLessons = 1000;
// The lessons' section of a draft at that bound, as the client writes it (indented, a
// 22-character title escaped to 6 bytes a character), takes about 260 KiB.
constexpr size_t kMaxDraftBody = 1024 * 1024;
constexpr int kMaxPageSize = 100;
constexpr long long kWeek = 7 * 24 * 3600;

// The creation limits: titles 2 to 20 characters, descriptions 10 to 300, prices 1 to
// 10000 yuan, lesson counts, student numbers and ages to choose from.
Json::Value CreationConfig(long long now) {
  Json::Value c(Json::objectValue);
  c["titleMin"] = 2;
  c["titleMax"] = 20;
  c["descMin"] = 10;
  c["descMax"] = 300;
  // Amounts are in hundredths of a yuan, so 100 stands for 1 yuan and 1000000 for 10000.
  c["totalAmountMin"] = 100;
  c["totalAmountMax"] = 1000000;
  // The same clock that the draft and create routes compare lesson starts with.
  c["curTime"] = static_cast<Json::Int64>(now);
  for (int n : {4, 5, 6, 8, 10, 12, 16, 20, 24, 30, 40, 50, 100, 200, 500, 1000})
    c["totalRange"].append(n);
  // The members need no set-up: the first append turns the null value into an array.
  for (int n = 1; n <= 12; ++n) c["numRange"].append(n);
  for (int n = 4; n <= 18; ++n) c["ageRange"].append(n);
  return c;
}

// Accepts plain digits from 1 to 4294967295 and leaves *id alone otherwise. Zero is refused, so a
// parameter that may be 0, such as the list's offset, needs its own test. Leading zeros pass
// within the ten characters.
bool ParseId(const std::string& text, uint32_t* id) {
  if (text.empty() || text.size() > 10) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  // Cleared first because strtoull sets errno only on failure and would leave an older value
  // standing.
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  // Ten digits can still be too large: "4294967296" passes the length check and is refused here,
  // before the cast would cut it to 0.
  if (errno != 0 || v == 0 || v > 0xFFFFFFFFULL) return false;
  *id = static_cast<uint32_t>(v);
  return true;
}

// Characters (UTF-16 code units, as the client counts them) of a UTF-8 text.
size_t Utf16Length(const std::string& utf8) {
  // Continuation bytes are skipped and a lead byte stands for the character. From 0xF0 on it
  // starts a four-byte character, which takes two UTF-16 units. So "围A" counts 2, and a single
  // emoji of four bytes also 2.
  size_t units = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if ((c & 0xC0) == 0x80) continue;
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

// A missing member reads as null, which isn't integral, so absent times fail too. The type comes
// first because asLargestInt throws on an object or a string. The upper bound is the largest
// unsigned 32-bit number of seconds.
bool IsTime(const Json::Value& v) {
  return v.isIntegral() && v.asLargestInt() >= 0 && v.asLargestInt() <= 4294967295LL;
}

// The local calendar of the double's zone, which is the client's on this machine.
std::tm LocalDate(long long seconds) {
  // The _r form writes to its own result, while std::localtime shares one buffer among threads.
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

// The moment of a local date and time; days past the month's end run into the next.
long long LocalMoment(int year, int month, int day, int hour, int minute) {
  // Takes the year and month as people write them and shifts them to tm's counting from 1900 and
  // from 0. Day 38 of January comes out as 7 February, which the weekly and daily series rely on.
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  // Lets mktime find out whether daylight-saving time holds on that date; a fixed 0 would put
  // summer lessons an hour off.
  t.tm_isdst = -1;
  return static_cast<long long>(std::mktime(&t));
}

// The first moment at or after `from` on `weekday` (0 Sunday) at hour:minute.
long long NextLocalWeekday(long long from, int weekday, int hour, int minute) {
  // k starts as the days to the wanted weekday, 0 to 6: from a Wednesday (3) to Saturday (6) it is
  // 3. If today is the day but the hour has passed, k = 0 gives a moment before `from` and the
  // next pass takes the following week.
  const std::tm d = LocalDate(from);
  for (int k = (weekday - d.tm_wday + 7) % 7;; k += 7) {
    const long long t = LocalMoment(d.tm_year + 1900, d.tm_mon + 1, d.tm_mday + k, hour, minute);
    if (t >= from) return t;
  }
}

// `count` starts `days` apart from `first`, at its local time of day whatever the
// daylight-saving changes between them.
std::vector<long long> LocalSeries(long long first, int count, int days) {
  // Only the date, hour and minute are carried over, so `first` should lie on a whole minute; a
  // start with seconds would come back without them. Adding days to the calendar date, not seconds
  // to the moment, is what keeps the hour.
  const std::tm d = LocalDate(first);
  std::vector<long long> starts;
  for (int i = 0; i < count; ++i)
    starts.push_back(LocalMoment(d.tm_year + 1900, d.tm_mon + 1, d.tm_mday + i * days, d.tm_hour,
                                 d.tm_min));
  return starts;
}


// The `past` weekly meetings (weekday 0 Sunday, at hour:minute, an hour long) that end by
// `from`, then the `ahead` ones that start at or after `to`: none is under way between.
std::vector<long long> WeeklyAround(long long from, long long to, int weekday, int hour,
                                    int minute, int past, int ahead) {
  // Begins past + 1 weeks back, so that at least `past` meetings are over by `from`; the four
  // extra ones make up for a surplus old meeting and for one dropped in the gap. With past 3 and
  // ahead 6 it lays out 13 starts to pick from.
  const std::vector<long long> series =
      LocalSeries(NextLocalWeekday(from - (past + 1) * kWeek, weekday, hour, minute),
                  past + ahead + 4, 7);
  std::vector<long long> before;
  std::vector<long long> after;
  for (long long start : series) {
    // A meeting that ends after `from` but starts before `to` goes into neither list. That is how
    // the result keeps the time between them free.
    if (start + 3600 <= from)
      before.push_back(start);
    else if (start >= to && static_cast<int>(after.size()) < ahead)
      after.push_back(start);
  }
  // The early start can yield one meeting too many; the oldest goes, so the ones kept are those
  // nearest to `from`.
  if (static_cast<int>(before.size()) > past) before.erase(before.begin(), before.end() - past);
  before.insert(before.end(), after.begin(), after.end());
  return before;
}
}  // namespace

// All the state of the class courses, guarded by mutex_. The map is ordered by id, and new ids
// only grow, so its order is also the order of creation; the list route turns it round. The demo
// courses use ids below nextCourseId, so created ones can't collide with them.
struct ServiceDouble::ClassCourseWorld {
  struct Lesson {
    uint32_t id = 0;
    std::string title;
    long long start = 0;
    long long end = 0;
    // Stored, not derived from the clock at reading: it changes through a reset, the "underway"
    // action or the end route, and a lesson whose time has passed keeps its phase until then.
    int phase = 0;  // 0 not begun, 1 under way, 3 over
  };
  struct Course {
    uint32_t id = 0;
    int subjectId = 1047;
    int minNum = 1;
    int maxNum = 6;
    int minAge = 6;
    int maxAge = 12;
    int status = kWaiting;
    // What one student pays for the whole course, in hundredths of a yuan. The price of a lesson
    // is this divided by the number of lessons.
    int totalAmount = 0;
    std::string title;
    std::string desc;
    // Filled in for the two running demo courses only; created and generated ones keep it empty.
    std::string teamId;
    std::vector<Lesson> lessons;
    // Readers check each index against the list of students in the IM world, which may be shorter.
    std::vector<int> students;  // indexes into the demo students
    long long created = 0;
  };
  Json::Value draft;  // null: no draft
  std::map<uint32_t, Course> courses;
  uint32_t nextCourseId = 880101;
  uint32_t nextLessonId = 990001;
  long long serial = 0;

  // Gives null for a deleted course as for an unknown one, so the routes that use it answer both
  // with 30004. The pointer is good only while mutex_ is held, as a reset replaces the map.
  Course* Find(uint32_t id) {
    auto it = courses.find(id);
    return it == courses.end() || it->second.status == kDeleted ? nullptr : &it->second;
  }
};

void ServiceDouble::ResetClassCoursesLocked() {
  // The object is made on the first call and refilled on later ones, so the pointer stays set from
  // then on.
  if (!classCourses_) classCourses_ = std::make_shared<ClassCourseWorld>();
  ClassCourseWorld& w = *classCourses_;
  // Also restarts the id counters, so the demo lessons get the same ids after each reset.
  w = ClassCourseWorld();
  // Read once, so that all the courses are laid out around the same moment.
  const long long now = LessonNowSeconds();
  // A course's lessons at the given starts, an hour each, named "<stem>第N课"; phases by
  // the clock, except that a lesson due now stays "not begun" until the teacher starts it.
  auto lessons = [&w, now](const std::string& stem, const std::vector<long long>& starts) {
    std::vector<ClassCourseWorld::Lesson> out;
    static const char* const kNumerals[] = {"一", "二", "三", "四", "五", "六",
                                            "七", "八", "九", "十", "十一", "十二"};
    // The lessons take their ids from the shared counter in the order the courses are built, so
    // moving a course changes the lesson ids after it. The modulo keeps the numeral in range; no
    // demo course has more than twelve lessons.
    for (size_t i = 0; i < starts.size(); ++i) {
      ClassCourseWorld::Lesson l;
      l.id = w.nextLessonId++;
      l.title = stem + "第" + kNumerals[i % 12] + "课";
      l.start = starts[i];
      l.end = l.start + 3600;
      // Only the end counts: the make-up lesson began two minutes ago and ends in 58, so it gets 0
      // and not 1.
      l.phase = l.end <= now ? 3 : 0;
      out.push_back(l);
    }
    return out;
  };
  auto add = [&w](ClassCourseWorld::Course c) { w.courses[c.id] = std::move(c); };
  // The demo courses meet when their names and descriptions say, on the local calendar
  // (the client shows lesson times in the same zone), whatever the date the double starts.
  ClassCourseWorld::Course due;
  due.id = 880001;
  due.status = kRunning;
  due.title = "围棋启蒙班（周六上午）";
  due.desc = "从零开始认识围棋：棋盘、气、提子、打劫，每课配有练习题。";
  due.teamId = "31001";
  due.totalAmount = 120000;
  // Saturdays at ten: three lessons over, then a make-up lesson due now (so that a
  // newcomer can open its classroom at once), then the Saturdays after it.
  const long long makeUp = now - 120;
  // The free hour from makeUp to makeUp + 3600 keeps the regular Saturday lessons from overlapping
  // the make-up lesson, even if the double starts on a Saturday morning.
  std::vector<long long> starts = WeeklyAround(makeUp, makeUp + 3600, 6, 10, 0, 3, 6);
  // Relies on WeeklyAround returning exactly three past meetings before the others. Inserted here,
  // the lesson keeps the ten starts in time order, and the title change below finds it at index 3.
  starts.insert(starts.begin() + 3, makeUp);
  due.lessons = lessons("启蒙", starts);
  due.lessons[3].title += "（补课）";
  due.students = {0, 1, 2};  // the members of its team in demo_im.json
  add(due);
  ClassCourseWorld::Course chess;
  chess.id = 880002;
  chess.subjectId = 1049;
  chess.status = kRunning;
  chess.title = "国际象棋提高班";
  chess.desc = "开局原理、战术组合与残局基本功，适合已掌握规则的学生。";
  chess.teamId = "31002";
  chess.totalAmount = 96000;
  chess.minAge = 8;
  chess.maxAge = 14;
  // Wednesday evenings: two lessons over, six to come.
  chess.lessons = lessons("提高", WeeklyAround(now, now, 3, 19, 0, 2, 6));
  chess.students = {3, 4};  // the members of its team in demo_im.json
  add(chess);
  ClassCourseWorld::Course waiting;
  waiting.id = 880003;
  waiting.status = kWaiting;
  waiting.title = "围棋入门班（寒假）";
  waiting.desc = "寒假集训：吃子、死活与简单定式，十二课掌握入门技能。";
  waiting.totalAmount = 150000;
  {
    // Every morning for twelve days from the next 20 January at least a week away.
    const int year = LocalDate(now + kWeek).tm_year + 1900;
    // The year is that of the day a week ahead: on 28 December that is already the new year, whose
    // 20 January will do.
    long long first = LocalMoment(year, 1, 20, 9, 0);
    // On 15 January the 20th is only five days off, so the course moves to the next year.
    if (first < now + kWeek) first = LocalMoment(year + 1, 1, 20, 9, 0);
    waiting.lessons = lessons("入门", LocalSeries(first, 12, 1));
  }
  waiting.students = {0};
  add(waiting);
  ClassCourseWorld::Course chinese;
  chinese.id = 880004;
  chinese.subjectId = 1048;
  chinese.status = kWaiting;
  chinese.title = "象棋残局专项";
  chinese.desc = "实用残局与杀法训练，帮助学生把优势转化为胜势。";
  chinese.totalAmount = 80000;
  // Sunday afternoons, from the first Sunday a week away.
  chinese.lessons = lessons("残局", LocalSeries(NextLocalWeekday(now + kWeek, 0, 14, 0), 6, 7));
  add(chinese);
  ClassCourseWorld::Course ended;
  ended.id = 880005;
  ended.status = kEnded;
  ended.title = "围棋中级班（秋季）";
  ended.desc = "布局与中盘作战，复盘学生对局，提高整体棋力。";
  ended.totalAmount = 160000;
  {
    // Saturday afternoons from the first Saturday of September of the last autumn whose
    // eight lessons are over.
    int year = LocalDate(now).tm_year + 1900;
    // The search starts with this year and goes back. The eighth Saturday falls between 20 and 26
    // October, so on 1 October this year's course would still be running and last year's is taken.
    std::vector<long long> starts;
    for (;; --year) {
      starts = LocalSeries(NextLocalWeekday(LocalMoment(year, 9, 1, 0, 0), 6, 14, 0), 8, 7);
      // The last lesson's end decides, so that `lessons` marks all eight as over and fits the
      // kEnded state.
      if (starts.back() + 3600 <= now) break;
    }
    ended.lessons = lessons("中级", starts);
  }
  ended.students = {0, 1, 2};
  add(ended);
  ClassCourseWorld::Course cancelled;
  cancelled.id = 880006;
  cancelled.subjectId = 1049;
  cancelled.status = kCancelled;
  cancelled.title = "国际象棋入门";
  cancelled.desc = "认识棋子与走法，适合零基础的学生。";
  cancelled.totalAmount = 60000;
  // Friday evenings, planned about twenty weeks ago and cancelled before the first.
  cancelled.lessons = lessons("入门", LocalSeries(NextLocalWeekday(now - 20 * kWeek, 5, 18, 0), 6, 7));
  // The starts lie in the past, so `lessons` marked them as over; a cancelled course held none of
  // them, and phase 3 would count them as taught in the bill.
  for (auto& l : cancelled.lessons) l.phase = 0;
  add(cancelled);
}

// Gives other routes the basics of a course without showing them the world's types. On false, for
// a malformed, unknown or deleted id or before the first reset, *facts is untouched. mutex_ must
// be held.
bool ServiceDouble::ClassCourseFactsLocked(const std::string& courseId, ClassCourseFacts* facts) {
  uint32_t id = 0;
  if (!classCourses_ || !ParseId(courseId, &id)) return false;
  const ClassCourseWorld::Course* c = classCourses_->Find(id);
  if (!c) return false;
  facts->title = c->title;
  // Front and back give the span because lessons are kept in time order; the draft route refuses
  // any other order. A course without lessons gives 0 for both.
  facts->start = c->lessons.empty() ? 0 : c->lessons.front().start;
  facts->end = c->lessons.empty() ? 0 : c->lessons.back().end;
  facts->students = static_cast<int>(c->students.size());
  return true;
}

// Builds the list entry, and for `detail` wraps it as "classCourseView" beside the lessons, the
// income and what may be done with the course. The id must exist, since at() throws otherwise, and
// mutex_ must be held.
Json::Value ServiceDouble::ClassCourseJsonLocked(uint32_t id, bool detail) {
  ClassCourseWorld& w = *classCourses_;
  const ClassCourseWorld::Course& c = w.courses.at(id);
  Json::Value v(Json::objectValue);
  v["courseId"] = c.id;
  v["subjectId"] = c.subjectId;
  v["minNum"] = c.minNum;
  v["maxNum"] = c.maxNum;
  v["minAge"] = c.minAge;
  v["maxAge"] = c.maxAge;
  v["status"] = c.status;
  v["intentNum"] = static_cast<int>(c.students.size());
  v["totalAmount"] = c.totalAmount;
  v["countTotal"] = static_cast<int>(c.lessons.size());
  v["startTime"] = static_cast<Json::Int64>(c.lessons.empty() ? 0 : c.lessons.front().start);
  v["endTime"] = static_cast<Json::Int64>(c.lessons.empty() ? 0 : c.lessons.back().end);
  v["title"] = c.title;
  v["desc"] = c.desc;
  static const std::map<int, std::string> kWords = {
      {kWaiting, "未开始"}, {kRunning, "进行中"}, {kEnded, "已结束"}, {kCancelled, "已取消"}};
  v["statusStr"] = kWords.count(c.status) ? kWords.at(c.status) : "";
  // Whole division drops the remainder: 80000 over 6 lessons gives 13333 each. The empty case is
  // kept apart to avoid dividing by zero.
  const int price = c.lessons.empty() ? 0 : c.totalAmount / static_cast<int>(c.lessons.size());
  auto lessonJson = [&c, price](const ClassCourseWorld::Lesson& l) {
    Json::Value item(Json::objectValue);
    item["id"] = l.id;
    item["courseId"] = c.id;
    item["scholarId"] = 0;
    item["price"] = price;
    item["phase"] = l.phase;
    item["startTime"] = static_cast<Json::Int64>(l.start);
    item["endTime"] = static_cast<Json::Int64>(l.end);
    item["gmtUpdate"] = static_cast<Json::Int64>(l.start);
    item["title"] = l.title;
    item["url"] = "";
    return item;
  };
  // The next lesson: the first one not over.
  for (const auto& l : c.lessons) {
    // A lesson under way still counts as the next one. When all are over, "courseItem" is missing
    // from the reply.
    if (l.phase == 3) continue;
    v["courseItem"] = lessonJson(l);
    break;
  }
  if (!detail) return v;
  Json::Value d(Json::objectValue);
  d["classCourseView"] = v;
  d["itemList"] = Json::Value(Json::arrayValue);
  for (const auto& l : c.lessons) d["itemList"].append(lessonJson(l));
  d["canBuy"] = c.status == kWaiting || c.status == kRunning;
  int income = 0;
  // Only lessons that are over earn, once per student: the first demo course has 120000 / 10 =
  // 12000 a lesson, so three lessons with three students give 108000.
  for (const auto& l : c.lessons)
    if (l.phase == 3) income += price * static_cast<int>(c.students.size());
  d["incoming"] = income;
  d["nickName"] = "王老师";
  d["portraitUrl"] = BaseUrl() + "/files/portrait.png";
  d["teachAge"] = 6;
  // The same condition as the cancel request checks; the two have to change together.
  d["canCancel"] = c.status == kWaiting;
  return d;
}

void ServiceDouble::AddClassCourseRoutes() {
  {
    // The world must exist before a request comes in, because the handlers use classCourses_
    // without testing it.
    std::lock_guard<std::mutex> lock(mutex_);
    ResetClassCoursesLocked();
  }
  // The id at the end of a prefix route's path; false after replying 30001/30004.
  auto courseOf = [this](const httplib::Request& req, const char* prefix, uint32_t* id,
                         httplib::Response& res) {
    bool prefixed = false;
    // The path has to begin with the prefix, which holds for handlers of its own prefix route;
    // substr throws if the path is shorter. Anything after the id, such as "880001/x", makes
    // ParseId fail.
    const std::string rest = EndpointPath(req.path, &prefixed).substr(std::string(prefix).size());
    if (!ParseId(rest, id)) {
      ReplyEnvelope(res, 30001, "参数格式错误", Json::Value());
      return false;
    }
    return true;
  };
  // A handler of <prefix><id> that runs `fn` on the course, under the lock; an unknown
  // course is answered here.
  using CourseFn = std::function<void(ClassCourseWorld::Course&, const httplib::Request&,
                                      httplib::Response&)>;
  // The handlers outlive this method, so the local courseOf and fn are captured by value. The
  // prefix is kept as a pointer, which works because the paths are constants that last as long as
  // the program.
  auto withCourse = [this, courseOf](const char* prefix, CourseFn fn) {
    return [this, courseOf, prefix, fn](const httplib::Request& req, httplib::Response& res) {
      uint32_t id = 0;
      if (!courseOf(req, prefix, &id, res)) return;
      // Taken after the id is checked and held until `fn` returns, which keeps the Course
      // reference valid. `fn` must therefore not lock mutex_ again and may call the methods that
      // expect it held.
      std::lock_guard<std::mutex> lock(mutex_);
      ClassCourseWorld::Course* c = classCourses_->Find(id);
      if (!c) {
        ReplyEnvelope(res, 30004, "班课不存在", Json::Value());
        return;
      }
      fn(*c, req, res);
    };
  };
  Add({"GET", kConfigPath, false, Access::kSession, {},
       [this](const httplib::Request&, httplib::Response& res) {
         std::lock_guard<std::mutex> lock(mutex_);
         ReplyEnvelope(res, 0, "", CreationConfig(LessonNowSeconds()));
       }});
  Add({"GET", kCachePath, false, Access::kSession, {},
       [this](const httplib::Request&, httplib::Response& res) {
         std::lock_guard<std::mutex> lock(mutex_);
         // Null when nothing has been saved, or once the draft has become a course.
         ReplyEnvelope(res, 0, "", classCourses_->draft);
       }});
  // One section of the draft: the base information, or the times with the lessons.
  Add({"POST", kCachePath, false, Access::kSession, {},
       [this](const httplib::Request& req, httplib::Response& res) {
         Json::Value body;
         Json::CharReaderBuilder builder;
         std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
         // The size is tested first, so that an oversized body is never parsed. The object test
         // comes last, since valid JSON may also be an array or a plain value.
         if (req.body.size() > kMaxDraftBody ||
             !reader->parse(req.body.data(), req.body.data() + req.body.size(), &body,
                            nullptr) ||
             !body.isObject()) {
           ReplyEnvelope(res, 30001, "数据格式错误", Json::Value());
           return;
         }
         std::lock_guard<std::mutex> lock(mutex_);
         // One reading serves all the lessons of the request, so they are judged against the same
         // moment.
         const long long now = LessonNowSeconds();
         // All the checks come before the merge at the end, so a refused save leaves the earlier
         // draft whole. A missing key passes, because a request carries only one section.
         for (const char* key : {"countTotal", "totalAmount", "minNum", "maxNum", "minAge", "maxAge"}) {
           if (body.isMember(key) && !body[key].isInt()) {
             ReplyEnvelope(res, 30001, "数据格式错误", Json::Value());
             return;
           }
         }
         if ((body.isMember("desc") && !body["desc"].isString()) ||
             (body.isMember("gmtBegin") && !IsTime(body["gmtBegin"])) ||
             (body.isMember("gmtEnd") && !IsTime(body["gmtEnd"]))) {
           ReplyEnvelope(res, 30001, "数据格式错误", Json::Value());
           return;
         }
         if (body.isMember("title")) {
           // The type comes first, since asString throws on an array or object. Lengths are in
           // UTF-16 units, so ten four-byte characters already reach the 20.
           if (!body["title"].isString() || Utf16Length(body["title"].asString()) < 2 ||
               Utf16Length(body["title"].asString()) > 20) {
             ReplyEnvelope(res, 30011, "班课名称需为2到20个字", Json::Value());
             return;
           }
         }
         if (body.isMember("coursePlanItemList")) {
           const Json::Value& list = body["coursePlanItemList"];
           // A null list is accepted and has nothing to loop over; it then replaces the saved
           // lessons, and the create route refuses the draft until a real list comes.
           if (!list.isNull() && (!list.isArray() || list.size() > kMaxLessons)) {
             ReplyEnvelope(res, 30001, "课时数据格式错误", Json::Value());
             return;
           }
           // Starts at 0, which no accepted time lies below, so the first lesson can't clash.
           long long lastEnd = 0;
           for (const Json::Value& item : list) {
             // The first test guards the lookups after it. Titles here may have 22 units, two more
             // than a course title.
             if (!item.isObject() || !IsTime(item["gmtBegin"]) || !IsTime(item["gmtEnd"]) ||
                 !item["title"].isString() || Utf16Length(item["title"].asString()) > 22) {
               ReplyEnvelope(res, 30001, "课时数据格式错误", Json::Value());
               return;
             }
             const long long begin = item["gmtBegin"].asLargestInt();
             const long long end = item["gmtEnd"].asLargestInt();
             // A lesson that starts exactly now is still accepted.
             if (begin < now) {
               ReplyEnvelope(res, 538, "上课时间不能早于当前时间", Json::Value());
               return;
             }
             // Comparing with the previous end alone is enough because the list has to be in time
             // order. Lessons may touch: after one from 9:00 to 10:00, a start at 10:00 passes and
             // one at 9:30 gives 552.
             if (end <= begin || begin < lastEnd) {
               ReplyEnvelope(res, 552, "课时时间有冲突", Json::Value());
               return;
             }
             lastEnd = end;
           }
         }
         Json::Value& draft = classCourses_->draft;
         // The first section saved turns the null draft into an object; later ones add to it.
         if (!draft.isObject()) draft = Json::Value(Json::objectValue);
         // Merged by top-level key: keys not sent keep their saved value, and a sent lesson list
         // replaces the old one as a whole.
         for (const std::string& key : body.getMemberNames()) draft[key] = body[key];
         ReplyEnvelope(res, 0, "保存成功", Json::Value());
       }});
  // The course is made from the saved draft; the request carries none of it.
  Add({"POST", kCreatePath, false, Access::kSession, {},
       [this](const httplib::Request&, httplib::Response& res) {
         std::lock_guard<std::mutex> lock(mutex_);
         ClassCourseWorld& w = *classCourses_;
         const Json::Value& d = w.draft;
         // The draft is null before the first save, and this gives a null list for it, which the
         // test below refuses.
         const Json::Value& list = d.isObject() ? d["coursePlanItemList"] : Json::Value();
         // A positive countTotal equal to the list's size also proves that the list isn't empty,
         // which the access to list[0] below depends on. The sign is tested before the cast to an
         // unsigned count.
         if (!d.isObject() || !d["title"].isString() || !d["countTotal"].isInt() ||
             d["countTotal"].asInt() <= 0 || !list.isArray() ||
             list.size() != static_cast<Json::ArrayIndex>(d["countTotal"].asInt())) {
           ReplyEnvelope(res, 30010, "班课信息不完整", Json::Value());
           return;
         }
         // Checked again because time has passed since the draft was saved. The first lesson is
         // enough, as the saved list is in time order.
         if (list[0]["gmtBegin"].asLargestInt() < LessonNowSeconds()) {
           ReplyEnvelope(res, 538, "上课时间不能早于当前时间", Json::Value());
           return;
         }
         if (w.courses.size() >= kMaxCourses) {
           ReplyEnvelope(res, 30012, "班课数量已达上限", Json::Value());
           return;
         }
         ClassCourseWorld::Course c;
         c.id = w.nextCourseId++;
         c.status = kWaiting;
         c.title = d["title"].asString();
         // A key the draft never received reads as null, which becomes "" here and 0 for the
         // numbers below, in place of the defaults in Course.
         c.desc = d["desc"].asString();
         c.totalAmount = d["totalAmount"].asInt();
         c.minNum = d["minNum"].asInt();
         c.maxNum = d["maxNum"].asInt();
         c.minAge = d["minAge"].asInt();
         c.maxAge = d["maxAge"].asInt();
         c.created = ++w.serial;
         for (const Json::Value& item : list) {
           ClassCourseWorld::Lesson l;
           l.id = w.nextLessonId++;
           l.title = item["title"].asString();
           // The times were checked when the draft was saved, so they are read without another
           // test.
           l.start = item["gmtBegin"].asLargestInt();
           l.end = item["gmtEnd"].asLargestInt();
           c.lessons.push_back(l);
         }
         // Kept apart because the next line moves the course away, while the reply still needs its
         // id.
         const uint32_t id = c.id;
         w.courses[id] = std::move(c);
         // Dropped only on success, so after a refusal the draft can be completed and sent again.
         // A repeated create finds no draft and answers 30010 instead of making a second course.
         w.draft = Json::Value();
         Json::Value data(Json::objectValue);
         data["courseId"] = id;
         ReplyEnvelope(res, 0, "创建成功", data);
       }});
  Add({"GET", kListPath, false, Access::kSession, {"limit", "offset", "status"},
       [this](const httplib::Request& req, httplib::Response& res) {
         const std::string word = req.get_param_value("status");
         uint32_t limit = 0;
         uint32_t offset = 0;
         // "0" is tested by itself because ParseId refuses it; offset then keeps its starting
         // value.
         const bool offsetOk =
             req.get_param_value("offset") == "0" || ParseId(req.get_param_value("offset"), &offset);
         // ParseId already excludes 0, so the limit is 1 to 100.
         if (!ParseId(req.get_param_value("limit"), &limit) || limit > kMaxPageSize ||
             !offsetOk || (word != "ing" && word != "waiting" && word != "end")) {
           ReplyEnvelope(res, 30001, "参数格式错误", Json::Value());
           return;
         }
         std::lock_guard<std::mutex> lock(mutex_);
         std::vector<uint32_t> ids;
         for (const auto& entry : classCourses_->courses) {
           const int s = entry.second.status;
           // The "end" list holds cancelled courses along with ended ones; a deleted course
           // matches none of the three words.
           if ((word == "ing" && s == kRunning) || (word == "waiting" && s == kWaiting) ||
               (word == "end" && (s == kEnded || s == kCancelled)))
             ids.push_back(entry.first);
         }
         std::reverse(ids.begin(), ids.end());  // newest first
         Json::Value page(Json::objectValue);
         // Counts all the matches, not those on the page, so the client can tell whether more
         // follow.
         page["total"] = static_cast<Json::UInt>(ids.size());
         page["data"] = Json::Value(Json::arrayValue);
         // The sum is made in size_t so that a large offset doesn't wrap in 32 bits. An offset
         // past the end gives an empty page with the right total.
         for (size_t i = offset; i < ids.size() && i < static_cast<size_t>(offset) + limit; ++i)
           page["data"].append(ClassCourseJsonLocked(ids[i], false));
         ReplyEnvelope(res, 0, "", page);
       }});
  Add({"GET", kPlanPath, true, Access::kSession, {},
       withCourse(kPlanPath, [this](ClassCourseWorld::Course& c, const httplib::Request&,
                             httplib::Response& res) {
         // withCourse already holds the lock, as ClassCourseJsonLocked needs, and has made sure
         // that the id exists.
         ReplyEnvelope(res, 0, "", ClassCourseJsonLocked(c.id, true));
       })});
  // PUT <id>/status/7 cancels a course not started; <id>/status/4 deletes an ended one.
  Add({"PUT", kPlanPath, true, Access::kSession, {},
       [this](const httplib::Request& req, httplib::Response& res) {
         bool prefixed = false;
         const std::string rest =
             EndpointPath(req.path, &prefixed).substr(std::string(kPlanPath).size());
         // Cuts "880003/status/7" at the first slash into the id "880003" and the action
         // "/status/7", which keeps its slash. A path without a slash is refused.
         const size_t slash = rest.find('/');
         uint32_t id = 0;
         const std::string action = slash == std::string::npos ? "" : rest.substr(slash);
         if (slash == std::string::npos || !ParseId(rest.substr(0, slash), &id) ||
             (action != "/status/7" && action != "/status/4")) {
           ReplyEnvelope(res, 30001, "参数格式错误", Json::Value());
           return;
         }
         std::lock_guard<std::mutex> lock(mutex_);
         ClassCourseWorld::Course* c = classCourses_->Find(id);
         if (!c) {
           ReplyEnvelope(res, 30004, "班课不存在", Json::Value());
           return;
         }
         if (action == "/status/7") {
           // Cancelling twice fails here as well, since the first time sets kCancelled.
           if (c->status != kWaiting) {
             ReplyEnvelope(res, 30006, "班课已开始，不能取消", Json::Value());
             return;
           }
           c->status = kCancelled;
           ReplyEnvelope(res, 0, "班课已取消", Json::Value());
         } else {
           // Cancelled courses can be deleted too; those waiting or running can't.
           if (c->status != kEnded && c->status != kCancelled) {
             ReplyEnvelope(res, 30007, "只能删除已结束的班课", Json::Value());
             return;
           }
           // Only the state changes. Removing the entry would also take its lessons from the
           // evaluation route, which searches the whole map.
           c->status = kDeleted;
           ReplyEnvelope(res, 0, "班课已删除", Json::Value());
         }
       }});
  Add({"GET", kBillPath, true, Access::kSession, {},
       withCourse(kBillPath, [this](ClassCourseWorld::Course& c, const httplib::Request&,
                             httplib::Response& res) {
         // The same division as in ClassCourseJsonLocked; the two must agree, or the bill's income
         // would differ from the "incoming" of the detail.
         const int price = c.lessons.empty() ? 0 : c.totalAmount / static_cast<int>(c.lessons.size());
         Json::Value bill(Json::objectValue);
         bill["title"] = c.title;
         bill["totalCount"] = static_cast<int>(c.lessons.size());
         bill["gmtBegin"] = static_cast<Json::Int64>(c.lessons.empty() ? 0 : c.lessons.front().start);
         bill["gmtEnd"] = static_cast<Json::Int64>(c.lessons.empty() ? 0 : c.lessons.back().end);
         bill["courseItemList"] = Json::Value(Json::arrayValue);
         int income = 0;
         int index = 0;
         for (const auto& l : c.lessons) {
           Json::Value row(Json::objectValue);
           row["id"] = l.id;
           row["courseId"] = c.id;
           row["title"] = l.title;
           row["startTime"] = static_cast<Json::Int64>(l.start);
           row["endTime"] = static_cast<Json::Int64>(l.end);
           row["price"] = price;
           row["phase"] = l.phase;
           row["gmtUpdate"] = static_cast<Json::Int64>(l.start);
           row["url"] = "";
           // A lesson not yet over is listed with its price but earns 0, so the rows' money adds
           // up to the income.
           const int money = l.phase == 3 ? price * static_cast<int>(c.students.size()) : 0;
           row["money"] = money;
           // Counts from 1, so the first lesson has itemIndex 1.
           row["itemIndex"] = ++index;
           income += money;
           bill["courseItemList"].append(row);
         }
         bill["income"] = income;
         ReplyEnvelope(res, 0, "", bill);
       })});
  Add({"GET", kIntentPath, true, Access::kSession, {},
       withCourse(kIntentPath, [this](ClassCourseWorld::Course& c, const httplib::Request&,
                             httplib::Response& res) {
         // A reference into the shared IM world, good while withCourse holds the lock.
         const Json::Value& students = ImWorldLocked()["students"];
         Json::Value intent(Json::objectValue);
         intent["title"] = c.title;
         intent["teamId"] = c.teamId;
         intent["intentStuViewList"] = Json::Value(Json::arrayValue);
         int n = 0;
         for (int index : c.students) {
           // An index with no student behind it is skipped without raising n, so the join dates
           // stay one day apart.
           if (!students.isArray() || index >= static_cast<int>(students.size())) continue;
           const Json::Value& s = students[index];
           Json::Value row(Json::objectValue);
           row["name"] = s["name"];
           row["provinceId"] = s["provinceId"];
           // Counted back from the first lesson: the first student joined three days before it,
           // the second four. A course without lessons is counted back from now.
           row["gmtJoin"] = static_cast<Json::Int64>(
               (c.lessons.empty() ? LessonNowSeconds() : c.lessons.front().start) -
               (3 + n++) * 24 * 3600);
           row["accid"] = s["userId"];
           row["portraitUrl"] = s["portraitUrl"];
           intent["intentStuViewList"].append(row);
         }
         ReplyEnvelope(res, 0, "", intent);
       })});
  Add({"GET", kAppraisePath, true, Access::kSession, {},
       [this, courseOf](const httplib::Request& req, httplib::Response& res) {
         uint32_t id = 0;
         // The id in this path is a lesson's, not a course's; courseOf only parses it, which is
         // why withCourse isn't used.
         if (!courseOf(req, kAppraisePath, &id, res)) return;
         std::lock_guard<std::mutex> lock(mutex_);
         const Json::Value& students = ImWorldLocked()["students"];
         // A lesson doesn't know how to be found by id, so all the courses are searched, deleted
         // ones included. The first match is enough, because lesson ids come from one counter for
         // all courses.
         for (const auto& entry : classCourses_->courses) {
           const ClassCourseWorld::Course& c = entry.second;
           for (const auto& l : c.lessons) {
             if (l.id != id) continue;
             Json::Value a(Json::objectValue);
             a["title"] = l.title;
             a["gmtBegin"] = static_cast<Json::Int64>(l.start);
             a["gmtEnd"] = static_cast<Json::Int64>(l.end);
             a["appraiseInfos"] = Json::Value(Json::arrayValue);
             static const char* const kComments[] = {
                 "老师讲得很清楚，孩子很喜欢。", "练习题有难度，收获很大。",
                 "课堂气氛活跃，希望多一些对局练习。"};
             static const double kScores[] = {5.0, 4.5, 2.5};
             int n = 0;
             for (int index : c.students) {
               // Before the lesson is over the list stays empty, still with code 0. Three is the
               // length of both tables above, so n can't run past them.
               if (l.phase != 3 || n >= 3) break;
               if (!students.isArray() || index >= static_cast<int>(students.size())) continue;
               Json::Value e(Json::objectValue);
               e["score"] = kScores[n];
               // The evaluations follow the end of the lesson by 10, 20 and 30 minutes.
               e["gmtCreate"] = static_cast<Json::Int64>(l.end + 600 * (n + 1));
               e["comment"] = kComments[n];
               e["name"] = students[index]["name"];
               e["portraitUrl"] = students[index]["portraitUrl"];
               a["appraiseInfos"].append(e);
               ++n;
             }
             ReplyEnvelope(res, 0, "", a);
             // Leaves both loops at once; the 30004 below is reached only if no course has the
             // lesson.
             return;
           }
         }
         ReplyEnvelope(res, 30004, "课时不存在", Json::Value());
       }});
  Add({"POST", kSharePath, false, Access::kSession, {"useType", "shareType", "state"},
       [this](const httplib::Request& req, httplib::Response& res) {
         uint32_t id = 0;
         // Only this pair of types is answered, and "state" carries the course's id.
         if (req.get_param_value("useType") != "series_course" ||
             req.get_param_value("shareType") != "QR_Code" ||
             !ParseId(req.get_param_value("state"), &id)) {
           ReplyEnvelope(res, 30001, "参数格式错误", Json::Value());
           return;
         }
         std::lock_guard<std::mutex> lock(mutex_);
         const ClassCourseWorld::Course* c = classCourses_->Find(id);
         if (!c) {
           ReplyEnvelope(res, 30004, "班课不存在", Json::Value());
           return;
         }
         Json::Value share(Json::objectValue);
         share["desc"] = c->desc;
         // The share's id is "70" put before the course's id, as in "70880001". The url is the
         // same for all courses, so "state" is what tells them apart.
         share["id"] = "70" + std::to_string(id);
         share["url"] = BaseUrl() + "/files/share/series_course";
         share["title"] = c->title;
         share["icon"] = BaseUrl() + "/files/portrait.png";
         share["useType"] = "series_course";
         share["state"] = std::to_string(id);
         ReplyEnvelope(res, 0, "", share);
       }});
  // The teacher confirms that the course's lessons are over: it ends and pays out.
  Add({"POST", kEndPath, true, Access::kSession, {},
       withCourse(kEndPath, [this](ClassCourseWorld::Course& c, const httplib::Request&,
                             httplib::Response& res) {
         // A second confirmation finds the course ended and gets 30008, so the pay is collected
         // once.
         if (c.status != kRunning) {
           ReplyEnvelope(res, 30008, "班课不在进行中", Json::Value());
           return;
         }
         c.status = kEnded;
         // Lessons still to come are marked as over too, so the income then covers the whole
         // course: for the first demo course 10 x 12000 x 3 students = 360000.
         for (auto& l : c.lessons) l.phase = 3;
         ReplyEnvelope(res, 0, "课酬已领取", Json::Value(true));
       })});
}

// GET: the draft and every course (id, status, title, lesson count, first start, last
// end). POST action=fill&count=N&status=ing|waiting|end adds N generated courses
// (benchmarks); action=underway&id=N puts course N's first lesson not begun under way.
void ServiceDouble::HandleClassCourseControl(const httplib::Request& req, httplib::Response& res) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Needs the world that AddClassCourseRoutes or a reset has made.
  ClassCourseWorld& w = *classCourses_;
  if (req.method == "POST" && req.get_param_value("action") == "fill") {
    // Text that is no number gives 0, and the loop then adds nothing.
    const int count = std::atoi(req.get_param_value("count").c_str());
    const std::string word = req.get_param_value("status");
    // A missing or unknown word falls back to waiting.
    const int status = word == "ing" ? kRunning : word == "end" ? kEnded : kWaiting;
    const long long now = LessonNowSeconds();
    // Stops without an error once the map is full, so fewer than `count` courses may be added; the
    // listing below shows how many there are.
    for (int i = 0; i < count && w.courses.size() < kMaxCourses; ++i) {
      ClassCourseWorld::Course c;
      c.id = w.nextCourseId++;
      c.status = status;
      c.title = "批量班课" + std::to_string(c.id);
      c.desc = "用于测量列表的班课。";
      c.totalAmount = 50000;
      // Five weekly lessons from next week on. They keep phase 0 whatever the status, and the
      // course has no students, so even one filled as ended shows no income.
      for (int k = 0; k < 5; ++k) {
        ClassCourseWorld::Lesson l;
        l.id = w.nextLessonId++;
        l.title = "第" + std::to_string(k + 1) + "课";
        l.start = now + (k + 1) * kWeek;
        l.end = l.start + 3600;
        c.lessons.push_back(l);
      }
      w.courses[c.id] = std::move(c);
    }
  }
  if (req.method == "POST" && req.get_param_value("action") == "underway") {
    uint32_t id = 0;
    // A malformed id and an unknown or deleted course all end in the same 404.
    ClassCourseWorld::Course* c = ParseId(req.get_param_value("id"), &id) ? w.Find(id) : nullptr;
    if (!c) {
      res.status = 404;
      res.set_content("{\"error\":\"no such course\"}", "application/json");
      return;
    }
    // Stops after one lesson: the first call on course 880001 starts its make-up lesson, a second
    // one the Saturday after it. With no lesson left to begin, nothing changes and the reply is
    // the usual listing.
    for (auto& l : c->lessons)
      if (l.phase == 0) {
        l.phase = 1;
        break;
      }
  }
  Json::Value out(Json::objectValue);
  out["draft"] = w.draft;
  out["courses"] = Json::Value(Json::arrayValue);
  // Goes through the map itself and not through Find, so a test also sees deleted courses here,
  // with status 4.
  for (const auto& entry : w.courses) {
    Json::Value c(Json::objectValue);
    c["courseId"] = entry.first;
    c["status"] = entry.second.status;
    c["title"] = entry.second.title;
    c["lessons"] = static_cast<int>(entry.second.lessons.size());
    const auto& lessons = entry.second.lessons;
    c["start"] = static_cast<Json::Int64>(lessons.empty() ? 0 : lessons.front().start);
    c["end"] = static_cast<Json::Int64>(lessons.empty() ? 0 : lessons.back().end);
    out["courses"].append(c);
  }
  ReplyJson(res, out);
}

}  // namespace service_double
