// The classroom (group lesson) at the service: entering a class course's room, the
// lesson start and its IM start, the lesson heartbeat, leaving; and the channel record
// of a room, the gzip of what its lesson socket relayed. Rooms are kept in memory by
// class-course id; /__test/classroom shows them and scripts the heartbeat.
#include "service_double.h"

#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace service_double {

namespace {

// Each path ends in a slash and is followed by the id or record name. The handlers cut that off by
// the path's length, so the same constant must be used to register a route and to parse it.
const char kEnterPath[] = "/class/external/class_room/enter/course/";
const char kHeartbeatPath[] = "/class/external/class_room/heartbeat/";
const char kStartPath[] = "/class/external/class_room/start/course/";
const char kStartImPath[] = "/class/external/class_room/start_im/course/";
const char kLeavePath[] = "/class/external/class_room/leave_room/";
const char kChannelRecordPath[] = "/tablet/external/channel/";

// Caps on what stays in memory. Reaching the room cap evicts a room, while steps over the script
// cap and events over the event cap (counted per room) are dropped without failing the request.
constexpr size_t kMaxRooms = 1000;
constexpr size_t kMaxScript = 1000;
constexpr size_t kMaxEvents = 10000;
// Chat-room ids lie above 31 bits, so that a client reading them signed is caught.
constexpr long long kFirstChatRoomId = 3000000000LL;
// Also above 2147483647, and 500000000 below the chat-room ids, so a client that mixes up a room's
// two ids sends a visibly different number.
constexpr long long kFirstItemId = 2500000000LL;

// Accepts decimal digits that fit a positive signed 64-bit number. Nineteen digits can still
// overflow: 9223372036854775807 passes, while 9999999999999999999 makes strtoll set ERANGE and is
// refused, as is 0.
bool IsCourseId(const std::string& text) {
  if (text.empty() || text.size() > 19) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  // strtoll sets errno only on failure, so a value left by an earlier call has to be cleared
  // first.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  return errno == 0 && v > 0;
}


}  // namespace

// Finds the room or creates it with an empty state, which the caller must set before the other
// routes accept it. The caller holds mutex_, and the reference is good only until the room is
// erased, by eviction or a reset.
ServiceDouble::Classroom& ServiceDouble::ClassroomLocked(const std::string& courseId) {
  auto it = classrooms_.find(courseId);
  if (it != classrooms_.end()) return it->second;
  // The map is ordered by id as text, so the room dropped is the one that sorts first, not the
  // oldest: "10" goes before "9".
  if (classrooms_.size() >= kMaxRooms) classrooms_.erase(classrooms_.begin());
  Classroom room;
  // The number grows with both the map size and the serial. From an empty map and a serial of 0,
  // the first room gets 1 and the second 1 + 1 + 1 = 3, giving room ids 3000000001 and 3000000003.
  const long long n = static_cast<long long>(classrooms_.size()) + 1 + classroomSerial_++;
  room.roomId = kFirstChatRoomId + n;
  room.itemId = kFirstItemId + n;
  room.dataChannelName = "class_" + courseId;
  // Copied at creation, so a later config changes these two only for rooms not yet created. The
  // title and the reply codes are read from the script on each request instead.
  room.subjectId = classroomScript_.subjectId;
  room.chessBoardType = classroomScript_.chessBoardType;
  return classrooms_.emplace(courseId, room).first->second;
}

// The caller holds mutex_, since this walks the live rooms and script.
Json::Value ServiceDouble::ClassroomJsonLocked() const {
  Json::Value out(Json::objectValue);
  Json::Value rooms(Json::objectValue);
  for (const auto& entry : classrooms_) {
    const Classroom& r = entry.second;
    Json::Value room(Json::objectValue);
    // The cast picks one JsonCpp constructor; a plain long long is ambiguous where Int64 is a
    // long.
    room["roomId"] = static_cast<Json::Int64>(r.roomId);
    room["itemId"] = static_cast<Json::Int64>(r.itemId);
    room["dataChannelName"] = r.dataChannelName;
    room["subjectId"] = r.subjectId;
    room["chessBoardType"] = r.chessBoardType;
    room["state"] = r.state;
    room["lessonId"] = static_cast<Json::Int64>(r.lessonId);
    room["heartbeats"] = r.heartbeats;
    Json::Value events(Json::arrayValue);
    for (const std::string& e : r.events) events.append(e);
    room["events"] = events;
    rooms[entry.first] = room;
  }
  out["rooms"] = rooms;
  Json::Value script(Json::arrayValue);
  // Steps are popped as heartbeats use them, so this lists only those still to come.
  for (const std::string& s : heartbeatScript_) script.append(s);
  out["heartbeatScript"] = script;
  return out;
}

// On false the error reply has already been written and the caller must simply return. An ended
// room still counts as known, so it can be started again or answer a heartbeat after leaving.
bool ServiceDouble::KnownClassroomLocked(std::map<std::string, Classroom>::iterator it,
                                         httplib::Response& res) {
  if (it != classrooms_.end() && !it->second.state.empty()) return true;
  ReplyEnvelope(res, 30004, "教室不存在", Json::Value());
  return false;
}

// Needs mutex_ held. Afterwards a room must be entered again before start, heartbeat or leave
// accepts it.
void ServiceDouble::ResetClassroomsLocked() {
  classrooms_.clear();
  heartbeatScript_.clear();
  classroomScript_ = ClassroomScript();
}

void ServiceDouble::AddClassroomRoutes() {
  // Each request names its class course at the end of the path.
  auto courseOf = [this](const httplib::Request& req, const char* path) {
    bool prefixed = false;
    // The path must be at least as long as the route's prefix, as substr throws past the end. The
    // handlers capture this lambda by copy because they outlive this function.
    return EndpointPath(req.path, &prefixed).substr(std::string(path).size());
  };
  Add({"POST", kEnterPath, true, Access::kSession, {},
       [this, courseOf](const httplib::Request& req, httplib::Response& res) {
         const std::string courseId = courseOf(req, kEnterPath);
         // Checked here because this route creates rooms from the id; the routes below only look
         // it up, and a malformed one is simply not found.
         if (!IsCourseId(courseId)) {
           ReplyEnvelope(res, 30001, "参数格式错误", Json::Value());
           return;
         }
         std::lock_guard<std::mutex> lock(mutex_);
         // A scripted refusal comes before the room is created or touched, so it leaves no room
         // and no event behind.
         if (classroomScript_.enterCode != 0) {
           ReplyEnvelope(res, classroomScript_.enterCode, classroomScript_.enterMsg, Json::Value());
           return;
         }
         Classroom& room = ClassroomLocked(courseId);
         // Coming back after leaving reopens the room but keeps its ids and lesson count. A
         // started room keeps its state, so entering again midway reports status 1.
         if (room.state == "ended") room.state = "entered";
         if (room.state.empty()) room.state = "entered";
         if (room.events.size() < kMaxEvents) room.events.push_back("enter");
         Json::Value data(Json::objectValue);
         data["curTime"] = static_cast<Json::Int64>(LessonNowSeconds());
         data["roomId"] = static_cast<Json::Int64>(room.roomId);
         data["itemId"] = static_cast<Json::Int64>(room.itemId);
         data["dataChannelName"] = room.dataChannelName;
         data["channelName"] = room.dataChannelName;
         data["status"] = room.state == "started" ? 1 : 0;
         data["subjectId"] = room.subjectId;
         data["chessBoardType"] = room.chessBoardType;
         ClassCourseFacts facts;
         // A configured title wins, even an empty one; then the class course's own title if it is
         // known; then the script's default.
         data["title"] = !classroomScript_.titleGiven && ClassCourseFactsLocked(courseId, &facts)
                             ? facts.title
                             : classroomScript_.title;
         data["lessonCount"] = room.lessonCount;
         Json::Value param(Json::objectValue);
         param["teaId"] = demo_["userId"];
         param["teaNickName"] = classroomScript_.teacherName;
         param["teaPortrait"] = "";
         data["param"] = param;
         ReplyEnvelope(res, 0, "", data);
       }});
  Add({"POST", kStartPath, true, Access::kSession, {},
       [this, courseOf](const httplib::Request& req, httplib::Response& res) {
         const std::string courseId = courseOf(req, kStartPath);
         std::lock_guard<std::mutex> lock(mutex_);
         auto it = classrooms_.find(courseId);
         if (!KnownClassroomLocked(it, res)) return;
         Classroom& room = it->second;
         // A refused start is logged but leaves state, start time and lesson id as they were.
         if (classroomScript_.startCode != 0) {
           if (room.events.size() < kMaxEvents) room.events.push_back("start refused");
           ReplyEnvelope(res, classroomScript_.startCode, classroomScript_.startMsg, Json::Value());
           return;
         }
         if (room.events.size() < kMaxEvents) room.events.push_back("start");
         const long long now = LessonNowSeconds();
         // Starting a lesson that already runs changes nothing and repeats its start time and id.
         // From any other state a new lesson opens, and it waits in "starting" until start_im.
         if (room.state != "started") {
           room.state = "starting";
           room.startTime = now;
           // The lesson's ordinal is added to ten times the item id: item 2500000001 with the
           // count going from 0 to 1 gives 25000000011.
           room.lessonId = room.itemId * 10 + (++room.lessonCount);
         }
         Json::Value data(Json::objectValue);
         data["startTime"] = static_cast<Json::Int64>(room.startTime);
         data["curTime"] = static_cast<Json::Int64>(now);
         data["lessonId"] = static_cast<Json::Int64>(room.lessonId);
         data["maxCourseDragTime"] = 600;
         data["lessonCount"] = room.lessonCount;
         ReplyEnvelope(res, 0, "", data);
       }});
  Add({"POST", kStartImPath, true, Access::kSession, {},
       [this, courseOf](const httplib::Request& req, httplib::Response& res) {
         const std::string courseId = courseOf(req, kStartImPath);
         std::lock_guard<std::mutex> lock(mutex_);
         auto it = classrooms_.find(courseId);
         if (!KnownClassroomLocked(it, res)) return;
         // Logged before the state check, so a start_im that is then refused shows up among the
         // events too.
         if (it->second.events.size() < kMaxEvents) it->second.events.push_back("start_im");
         // Only start_im completes the start. Repeating it on a started room succeeds again, while
         // an entered or ended room gets 30005.
         if (it->second.state == "starting") it->second.state = "started";
         if (it->second.state != "started") {
           ReplyEnvelope(res, 30005, "课程未开始", Json::Value());
           return;
         }
         ReplyEnvelope(res, 0, "", Json::Value(true));
       }});
  // The heartbeat answers the running lesson: its item and phase 1 while started. A
  // scripted entry answers in its place: a code, "item" (code 0 for another item) or
  // "idle" (code 0, phase 2).
  Add({"POST", kHeartbeatPath, true, Access::kSession, {},
       [this, courseOf](const httplib::Request& req, httplib::Response& res) {
         const std::string courseId = courseOf(req, kHeartbeatPath);
         std::lock_guard<std::mutex> lock(mutex_);
         auto it = classrooms_.find(courseId);
         if (!KnownClassroomLocked(it, res)) return;
         Classroom& room = it->second;
         ++room.heartbeats;
         std::string step;
         // One queue serves all rooms: whichever known room beats next takes the front step. A
         // heartbeat for an unknown room has returned above and uses none up.
         if (!heartbeatScript_.empty()) {
           step = heartbeatScript_.front();
           heartbeatScript_.pop_front();
         }
         Json::Value data(Json::objectValue);
         data["curTime"] = static_cast<Json::Int64>(LessonNowSeconds());
         // The "item" step reports the room's item id plus one, so the client sees an id that is
         // not its own.
         data["itemId"] = static_cast<Json::Int64>(room.itemId + (step == "item" ? 1 : 0));
         data["phase"] = step == "idle" ? 2 : (room.state == "started" ? 1 : 0);
         // "0" counts as an ordinary heartbeat, which lets a script delay a failure: "0,0,-207"
         // answers two beats normally and fails the third. A failing code changes only the reply,
         // not the room's state.
         if (!step.empty() && step != "item" && step != "idle" && step != "0") {
           const int code = std::atoi(step.c_str());
           ReplyEnvelope(res, code, code == -207 ? "课程已结束" : "心跳失败", Json::Value());
           return;
         }
         ReplyEnvelope(res, 0, "", data);
       }});
  Add({"POST", kLeavePath, true, Access::kSession, {},
       [this, courseOf](const httplib::Request& req, httplib::Response& res) {
         const std::string courseId = courseOf(req, kLeavePath);
         std::lock_guard<std::mutex> lock(mutex_);
         auto it = classrooms_.find(courseId);
         if (!KnownClassroomLocked(it, res)) return;
         // A refused leave keeps the state and logs no event.
         if (classroomScript_.leaveCode != 0) {
           ReplyEnvelope(res, classroomScript_.leaveCode, "离开教室失败", Json::Value());
           return;
         }
         if (it->second.events.size() < kMaxEvents) it->second.events.push_back("leave");
         // The room stays in the map, so its events remain listed and a later enter finds the same
         // ids.
         it->second.state = "ended";
         ReplyEnvelope(res, 0, "", Json::Value(true));
       }});
  // The channel record: the gzip of the records the room's lesson socket relayed.
  Add({"GET", kChannelRecordPath, true, Access::kOpen, {},
       [this](const httplib::Request& req, httplib::Response& res) {
         bool prefixed = false;
         // sizeof counts the terminating zero, hence the minus one. It works because the constant
         // is an array, not a pointer. A path ending in "class_7.gz" leaves that as the name.
         std::string name =
             EndpointPath(req.path, &prefixed).substr(sizeof(kChannelRecordPath) - 1);
         const std::string suffix = ".gz";
         // The size test refuses a bare ".gz" and keeps the subtraction after it from wrapping
         // below zero.
         if (name.size() <= suffix.size() ||
             name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
           res.status = 404;
           res.set_content("no such record", "text/plain");
           return;
         }
         name.resize(name.size() - suffix.size());
         res.set_content(GzipBytes(lessonSocket_.ChannelRecord(name)), "application/octet-stream");
       }});
}

// /__test/classroom: GET lists the rooms; POST action=script&steps=S1,S2 (codes, "item",
// "idle") scripts the next heartbeats; action=config&subjectId=&chessBoardType=&title=
// &enterCode=&enterMsg=&leaveCode=&startCode=&startMsg= shapes the rooms entered next and
// the replies.
void ServiceDouble::HandleClassroomControl(const httplib::Request& req, httplib::Response& res) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (req.method == "GET") {
    ReplyJson(res, ClassroomJsonLocked());
    return;
  }
  const std::string action = req.get_param_value("action");
  if (action == "script") {
    std::stringstream steps(req.get_param_value("steps"));
    std::string step;
    while (std::getline(steps, step, ',')) {
      // Skips empty steps, as from "a,,b", overlong ones, and whatever comes once the queue is
      // full. Accepted steps go behind those already waiting.
      if (step.empty() || step.size() > 16 || heartbeatScript_.size() >= kMaxScript) continue;
      heartbeatScript_.push_back(step);
    }
  } else if (action == "config") {
    auto intParam = [&req](const char* key, int* out) {
      // An absent parameter keeps its earlier value. Sending a code as 0 lifts that refusal, since
      // the handlers refuse only on a nonzero code.
      if (req.has_param(key)) *out = std::atoi(req.get_param_value(key).c_str());
    };
    intParam("subjectId", &classroomScript_.subjectId);
    intParam("chessBoardType", &classroomScript_.chessBoardType);
    intParam("enterCode", &classroomScript_.enterCode);
    intParam("leaveCode", &classroomScript_.leaveCode);
    intParam("startCode", &classroomScript_.startCode);
    if (req.has_param("startMsg"))
      classroomScript_.startMsg = req.get_param_value("startMsg").substr(0, 128);
    if (req.has_param("title")) {
      classroomScript_.title = req.get_param_value("title").substr(0, 128);
      // Stays set until a reset, so from here on the class course's own title is no longer used.
      classroomScript_.titleGiven = true;
    }
    if (req.has_param("enterMsg"))
      classroomScript_.enterMsg = req.get_param_value("enterMsg").substr(0, 128);
  } else {
    res.status = 400;
    res.set_content("{\"error\":\"action must be script or config\"}", "application/json");
    return;
  }
  // Both actions answer with the resulting rooms and pending steps; the config values themselves
  // are not listed.
  ReplyJson(res, ClassroomJsonLocked());
}

}  // namespace service_double
