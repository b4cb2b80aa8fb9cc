#pragma once

// The tutoring service as the client sees it, on 127.0.0.1: signed REST endpoints
// answered from JSON fixtures, the storage upload host, file downloads, endpoints
// that provoke each outcome a client must handle, and a small control surface for
// tests (/__test/...). Endpoints live in one table (routes.cpp); adding one is a
// line there and, for a plain reply, a fixture file.

#include <httplib.h>
#include <json/json.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lesson_socket.h"
#include "manual_library.h"
#include "request_check.h"
#include "server_threads.h"
#include "tls_identity.h"

namespace service_double {

struct Config {
  int port = 0;               // 0: any free port
  std::string caOut;          // where the CA certificate is written as PEM
  std::string fixturesDir;    // JSON replies
  std::string filesDir;       // static downloads
  long tsWindowSeconds = 600; // accepted age of a time stamp; 0: any
  bool quiet = false;         // no line per request on stderr
  std::string pathPrefix;     // API path prefix: signed endpoints answer only below it
  long keepAliveSeconds = 30; // how long an idle connection is kept before the double closes it
};

// Who may call an endpoint.
enum class Access {
  kOpen,             // anyone: downloads, storage host, provoking endpoints
  kSigned,           // signed request: signature, "zr-" headers, time stamp, client
  kSession,          // signed, plus the "token" and "auth" of a signed-in teacher
  kSessionToken,     // signed, plus "token" (the analytics report sends no "auth")
  kUnsignedSession,  // access key, "token" and "auth" without a signature (uploads)
};

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

struct Route {
  std::string method;  // "GET", "POST", "PUT", "DELETE", or "*" for any
  std::string path;    // the exact path, or a prefix when `prefix` is set
  bool prefix = false;
  Access access = Access::kSigned;
  std::vector<std::string> required;  // form or query fields that must be present
  Handler handler;
};

class ServiceDouble {
 public:
  explicit ServiceDouble(Config config);
  ~ServiceDouble();

  // Makes the CA and certificates, writes the CA file, binds both ports and starts
  // serving. False with a reason when any step fails.
  bool Start(std::string* error);
  void Stop();

  int Port() const { return port_; }
  // A second port whose certificate (same CA) names another host only.
  int WrongHostPort() const { return wrongHostPort_; }
  // The lesson socket's port (wss, same CA and names as Port()).
  int SocketPort() const { return lessonSocket_.Port(); }
  std::string BaseUrl() const;

 private:
  struct StoredObject {
    std::string content;
    std::string token;
    std::string fileName;
    std::string contentType;
    std::string via;  // "form" or "resumable"
    int blocks = 0;
  };

  // routes.cpp: the service's API endpoints and the provoking test endpoints.
  void AddApiRoutes();
  void AddTestRoutes();
  // service_double.cpp: downloads, storage host, control surface.
  void AddFileRoutes();
  void AddStorageRoutes();
  void Add(Route route);

  void Dispatch(const httplib::Request& req, httplib::Response& res);
  const Route* FindRoute(const std::string& method, const std::string& path) const;
  // The request's path without the configured prefix; *prefixed tells whether it had it.
  std::string EndpointPath(const std::string& path, bool* prefixed) const;
  // "METHOD path" of every route ("path..." for a prefix route), for refusals.
  Json::Value KnownPaths() const;
  Rejection Admit(const Route& route, const httplib::Request& req) const;
  void Record(const httplib::Request& req, const httplib::Response& res, const Route* route,
              const Rejection& rejection);
  void HandleControl(const httplib::Request& req, httplib::Response& res);
  // The rest of the sign-in chain and the password reset (login_routes.cpp).
  void AddLoginRoutes();
  // The lesson price of a student (price_routes.cpp); PricesJson for /__test/prices.
  void AddPriceRoutes();
  Json::Value PricesJson() const;
  // The one-to-one lesson's course requests (course_routes.cpp).
  void AddCourseRoutes();
  // The user-resource endpoint of the manual library (manual_routes.cpp).
  void AddManualRoutes();
  // The lesson's start, billing check and end with their state (lesson_routes.cpp);
  // /__test/lesson shows and scripts them. The *Locked helpers want mutex_ held.
  struct Lesson {
    std::string parentId;
    std::string imId;
    std::string channelName;
    std::string type;          // "balance" or "trial-lesson"
    long long beginTime = 0;   // seconds, on the lesson clock
    double price = 0;          // yuan a minute; 0 in a trial lesson
    double balance = 0;        // the student's balance when the lesson began
    long long trialSeconds = 0;
    int checks = 0;
    bool ended = false;
    bool autoEnd = false;
    int endBy = 0;
    long long gmtEnd = 0;      // milliseconds, as the client sent it
    double cost = 0;           // billed at the end
    bool appraise = false;     // ended with "forceAppraise": waits for an evaluation
  };
  void AddLessonRoutes();
  void HandleLessonControl(const httplib::Request& req, httplib::Response& res);
  void ResetLessonsLocked();
  // The running lesson of a course id, or null after replying 30004 (unknown) or 30005
  // (ended).
  Lesson* RunningLessonLocked(const std::string& courseId, httplib::Response& res);
  long long LessonNowSeconds() const;
  double StudentPrice(const std::string& parentId) const;
  bool StudentAccount(const std::string& parentId, double* balance, int* trialMinutes) const;
  double LessonCost(const Lesson& lesson, long long now) const;
  Json::Value LessonJson(uint64_t courseId, const Lesson& lesson) const;
  // Feedback, contact telephone and the agreement page (setting_routes.cpp).
  void AddSettingRoutes();
  // The call requests with their state (call_routes.cpp): prepared calls by im id with
  // what the client did with them; /__test/call shapes the next prepares, /__test/calls
  // lists the calls. The *Locked helpers want mutex_ held.
  struct CallEvent {
    std::string kind;    // "action", "accept", "reject" or "channel-token"
    Json::Value fields;  // the request's fields
    bool refused = false;
  };
  struct Call {
    std::string from;  // "teacher" (prepare-im) or "student" (/__test/call?action=incoming)
    std::string peerId;
    std::string launchFrom;
    std::string type;
    std::string channelName;
    std::string channel;
    std::string state = "prepared";  // then "accepted" or "rejected"
    std::vector<CallEvent> events;
  };
  // What the next prepares answer: the "channel" digits, the peer's accounts (empty:
  // made from the student id), the names, and a refusal code (0: none).
  struct CallScript {
    std::string channel = "111";
    std::string agoraUser;
    std::string agoraUser2;
    std::string accId;
    std::string parentName = "模拟学生";
    std::string scholarName = "王老师";
    int subjectId = 1047;
    int chessBoardType = 2;
    int code = 0;
    std::string msg;
  };
  void AddCallRoutes();
  void HandleCallControl(const httplib::Request& req, httplib::Response& res);
  void ResetCallsLocked();
  uint64_t NewCallLocked(Call call);
  Json::Value CallsJsonLocked() const;
  // Records an event of the call named by the request's im id (a call the double did
  // not prepare is listed too, marked "from":"unknown"); false when the call had ended.
  bool RecordCallEventLocked(const std::string& imId, CallEvent event);
  // The chat's requests (im_routes.cpp), answered from the demo teacher's IM world
  // (fixtures/demo_im.json, read on first use); the *Locked helpers want mutex_ held.
  void AddImRoutes();
  const Json::Value& ImWorldLocked();
  // The student whose `field` ("accId", "userId") reads `key`; null when none.
  const Json::Value* ImStudentLocked(const std::string& key, const char* field);
  Json::Value ImStateLocked() const;  // for /__test/im
  // The classroom requests with their state (classroom_routes.cpp): rooms by class-course
  // id; /__test/classroom lists them and scripts the heartbeat. *Locked want mutex_ held.
  struct Classroom {
    long long roomId = 0;  // the chat room
    long long itemId = 0;
    std::string dataChannelName;
    int subjectId = 1047;
    int chessBoardType = 2;
    std::string state;     // "entered", "starting", "started", "ended"
    long long startTime = 0;
    long long lessonId = 0;
    int lessonCount = 0;
    int heartbeats = 0;
    std::vector<std::string> events;
  };
  struct ClassroomScript {
    int subjectId = 1047;
    int chessBoardType = 2;
    std::string title = "围棋提高班";
    // Set by a test's config; otherwise a class course's room carries the course's title.
    bool titleGiven = false;
    std::string teacherName = "王老师";
    int enterCode = 0;
    std::string enterMsg = "教室不可用";
    int leaveCode = 0;
    // A start refused with this code (0: started) and message.
    int startCode = 0;
    std::string startMsg = "开课失败";
  };
  void AddClassroomRoutes();
  // The teacher's students (my_student_routes.cpp): 45 of them, the first 12 charged;
  // remark names and removals persist until a reset. MyStudentLocked wants mutex_ held.
  void AddMyStudentRoutes();
  Json::Value MyStudentLocked(int index);
  void HandleClassroomControl(const httplib::Request& req, httplib::Response& res);
  Classroom& ClassroomLocked(const std::string& courseId);
  // False, after replying 30004, for a room never entered.
  bool KnownClassroomLocked(std::map<std::string, Classroom>::iterator it,
                            httplib::Response& res);
  Json::Value ClassroomJsonLocked() const;
  void ResetClassroomsLocked();
  // The wallet (account_routes.cpp): balance, total income and the number of demo bills
  // (25 by default: pages of ten give 10/10/5); /__test/account shows and sets them.
  struct AccountState {
    double balance = 1234.5;
    double totalGain = 86500;
    int bills = 25;
    // The newest bill's signed amount in fen when set (amounts beyond 32 bits).
    bool firstAmountSet = false;
    long long firstAmount = 0;
  };
  static constexpr int kMaxAccountBills = 1000;
  void AddAccountRoutes();
  void HandleAccountControl(const httplib::Request& req, httplib::Response& res);
  void ResetAccountLocked();
  Json::Value AccountJsonLocked() const;
  // The after-lesson appraisal (appraisal_routes.cpp): bills and evaluations of the
  // lessons above and of demo lessons seeded through /__test/appraisal. *Locked want
  // mutex_ held.
  void AddAppraisalRoutes();
  void HandleAppraisalControl(const httplib::Request& req, httplib::Response& res);
  // The bill in the lesson-bill reply's shape, or in the uncommented list's; null for a
  // course the double does not know.
  Json::Value AppraisalBillLocked(uint64_t courseId, bool uncommentedShape) const;
  bool NeedsAppraisalLocked(uint64_t courseId) const;
  Json::Value UncommentedLocked() const;
  void ResetAppraisalsLocked();
  // Tutoring demands (demand_routes.cpp), on the lesson clock. *Locked want mutex_ held.
  struct Demand {
    long long createdAt = 0;  // seconds, lesson clock
    long long lifetime = 0;   // seconds in which it can be picked
    int pickCount = 0;
    int remainPicks = 1;
    bool picked = false;
    int demo = 0;             // which demo text it shows
  };
  void AddDemandRoutes();
  void HandleDemandControl(const httplib::Request& req, httplib::Response& res);
  void AddDemandLocked(long long createdAt);
  void AgeDemandsLocked();
  void ResetDemandsLocked();
  Json::Value DemandJsonLocked(int id, const Demand& demand, long long now) const;
  // The homepage's requests (homepage_routes.cpp): the demo teacher's detail and cases
  // from fixtures/homepage.json, and the evaluations as state, newest first.
 public:
  // A lesson appraisal becomes the teacher's newest evaluation; wants mutex_ held.
  void AddTeacherEvaluationLocked(double score, const std::string& comment,
                                  const std::string& studentName);

 private:
  void AddHomepageRoutes();
  const Json::Value& HomepageLocked();
  void ResetHomepageLocked();
  // Class courses: creation config, the draft, the courses by status, detail, income,
  // students, evaluations, share, cancel, delete, end (class_course_routes.cpp);
  // /__test/class_course shows them. *Locked want mutex_ held.
  struct ClassCourseWorld;
  void AddClassCourseRoutes();
  void HandleClassCourseControl(const httplib::Request& req, httplib::Response& res);
  void ResetClassCoursesLocked();
  Json::Value ClassCourseJsonLocked(uint32_t id, bool detail);
  // What other routes tell of a class course, from the one set of class-course data:
  // its title, the start of its first and the end of its last lesson, its students.
  // False for an id that names no class course.
  struct ClassCourseFacts {
    std::string title;
    long long start = 0;
    long long end = 0;
    int students = 0;
  };
  bool ClassCourseFactsLocked(const std::string& courseId, ClassCourseFacts* facts);
  // A fault set for a path through /__test/fault answers in place of its handler; true
  // when it did.
  bool ReplyFault(const std::string& path, httplib::Response& res);
  // The fault key ("path" or the prefix endpoint's) whose answer is to be held back after
  // the handler ran ("hold_answer"), else "".
  std::string HeldAnswerKey(const std::string& path, const std::string& endpoint) const;
  // Waits until a release frees requests held under the key (all, or that key's).
  void HoldUntilReleased(const std::string& key);

  // Reply helpers for handlers.
  std::string FixtureText(const std::string& name) const;  // "" when missing
  void ReplyFixture(httplib::Response& res, const std::string& name, int status = 200) const;
  void ReplyEnvelope(httplib::Response& res, int code, const std::string& msg,
                     const Json::Value& data, int status = 200) const;
  void ReplyJson(httplib::Response& res, const Json::Value& value, int status = 200) const;
  Json::Value EchoOf(const httplib::Request& req) const;
  // Sleeps up to ms, ending early when the double stops.
  void Pause(long ms) const;

  bool LoadDemoTeacher(std::string* error);

  Config config_;
  ThrowAwayCa ca_;
  Identity serverIdentity_;
  Identity wrongHostIdentity_;
  LessonSocket lessonSocket_;
  // Before the servers: their connections report to these until the servers end.
  ConnectionTracker serverConnections_;
  ConnectionTracker wrongHostConnections_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::unique_ptr<httplib::SSLServer> wrongHostServer_;
  std::thread serverThread_;
  std::thread wrongHostThread_;
  int port_ = 0;
  int wrongHostPort_ = 0;

  std::vector<Route> routes_;

  // Demo teacher and upload token, from the fixtures.
  Json::Value demo_;
  std::string uploadToken_;

  mutable std::mutex mutex_;
  mutable std::condition_variable stopCond_;
  bool stopping_ = false;
  bool sessionValid_ = true;
  // Faults by endpoint path: "server_error", "not_json", "missing_field", "timeout"
  // (the reply held back), or "body:<text>" (that text as a 200 reply).
  std::map<std::string, std::string> faults_;
  long faultDelayMs_ = 3000;
  // Requests held by the "hold" and "hold_answer" faults, and releases so far: of all
  // held requests, and of those held under one key.
  int held_ = 0;
  uint64_t releases_ = 0;
  std::map<std::string, int> heldByKey_;
  std::map<std::string, uint64_t> keyReleases_;
  // Each held request's ticket under its key, oldest first, and the tickets freed one by
  // one (a release of the oldest or the newest request held under a key).
  std::map<std::string, std::deque<uint64_t>> heldTickets_;
  std::set<uint64_t> releasedTickets_;
  uint64_t nextTicket_ = 0;
  std::string demoPassword_;  // changed by a password reset, restored by /__test/reset
  Json::Value records_{Json::arrayValue};
  std::map<std::string, StoredObject> storage_;
  std::map<std::string, std::string> blocks_;  // ctx -> bytes of a resumable block
  long long nextSeq_ = 1;
  // Lesson prices set by the teacher, by student id; bounded, cleared by a reset.
  static constexpr size_t kMaxPrices = 1000;
  std::map<std::string, std::string> prices_;
  // Remark names the teacher gave, by student id, and the students removed.
  std::map<int, std::string> myStudentRemarks_;
  std::set<int> myStudentsDeleted_;
  std::set<std::string> endedIms_;  // im ids ended through end-im
  // Lessons by course id; scripted check codes; money billed by student; the lesson
  // clock's offset in seconds (server time and checks); the end replies' forceAppraise.
  static constexpr double kDefaultLessonPrice = 1.5;
  static constexpr int kDefaultTrialMinutes = 30;
  std::map<uint64_t, Lesson> lessons_;
  std::deque<int> checkScript_;
  std::map<std::string, double> spent_;
  long long lessonClockOffset_ = 0;
  bool lessonClockPinned_ = false;  // the clock stands at lessonClockPinnedAt_ + offset
  long long lessonClockPinnedAt_ = 0;
  bool forceAppraise_ = false;
  // Course ids above 32 bits, so that a client that cuts them short is caught.
  static constexpr uint64_t kFirstCourseId = 5000000001ULL;
  uint64_t nextCourseId_ = kFirstCourseId;
  ManualLibrary manualLibrary_;  // locks itself; reset with the rest
  // Calls by im id (above 32 bits, like course ids); bounded, the oldest go first.
  static constexpr uint64_t kFirstImId = 7000000001ULL;
  static constexpr size_t kMaxCalls = 1000;
  static constexpr size_t kMaxCallEvents = 100;
  std::map<uint64_t, Call> calls_;
  uint64_t nextImId_ = kFirstImId;
  CallScript callScript_;
  Json::Value imWorld_;  // null until read
  // The chats the teacher opened, oldest first; bounded, cleared by a reset.
  static constexpr Json::ArrayIndex kMaxChatsStarted = 1000;
  Json::Value chatsStarted_{Json::arrayValue};
  // Appraisals: demo lessons by course id (value: their demo index), the courses
  // evaluated, and the evaluations received (bounded).
  static constexpr uint64_t kFirstSeededCourseId = 9000000001ULL;
  static constexpr size_t kMaxSeededLessons = 100;
  static constexpr size_t kMaxCommentBytes = 3000;  // 1000 characters of Chinese text
  static constexpr Json::ArrayIndex kMaxFeedbacks = 1000;
  std::map<uint64_t, size_t> seededLessons_;
  std::set<uint64_t> appraised_;
  Json::Value feedbacks_{Json::arrayValue};
  // Demands by id; 45 demo ones at start and after a reset, a new one every interval.
  static constexpr int kFirstDemandId = 1001;
  static constexpr int kDemoDemandCount = 45;
  static constexpr long long kDemandIntervalSeconds = 120;
  static constexpr size_t kMaxDemands = 500;
  std::map<int, Demand> demands_;
  int nextDemandId_ = kFirstDemandId;
  long long lastDemandAt_ = 0;
  long long demandIntervalSeconds_ = kDemandIntervalSeconds;
  std::map<std::string, Classroom> classrooms_;
  std::deque<std::string> heartbeatScript_;
  ClassroomScript classroomScript_;
  AccountState account_;
  long long classroomSerial_ = 0;
  Json::Value homepage_;  // fixtures/homepage.json, null until read
  static constexpr Json::ArrayIndex kMaxEvaluations = 1000;
  Json::Value evaluations_;  // null until first used or reset
  std::shared_ptr<ClassCourseWorld> classCourses_;  // shared: the type is private to its file
};

}  // namespace service_double
