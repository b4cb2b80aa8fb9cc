// The creation manager against the local service double: config then draft on the first
// refresh, saving a step's section, saves answered in the order they were asked for,
// creating from the saved draft once the saves are answered, and never creating after a
// failed save.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "api/endpoint_table.h"
#include "class_course/create/class_course_creation_manager.h"
#include "class_course_service_suite.h"
#include "common/json_util.h"
#include "support/test_env.h"

namespace {

// The manager's signals in the order they came, as "name" or "name:arg".
class SignalLog {
 public:
  explicit SignalLog(ClassCourseCreationManager* m) {
    auto add = [this](std::string e) {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back(std::move(e));
      changed_.notify_all();
    };
    const auto direct = Qt::DirectConnection;
    using M = ClassCourseCreationManager;
    QObject::connect(m, &M::SignalClassCourseCreationConfigUpdated, m, [add] { add("config"); }, direct);
    QObject::connect(m, &M::SignalClassCourseCreationCacheUpdated, m, [add] { add("cache"); }, direct);
    QObject::connect(m, &M::SignalCacheResponsed, m,
                     [add](bool ok, std::wstring) { add(ok ? "responsed:ok" : "responsed:fail"); }, direct);
    QObject::connect(m, &M::SignalClassCourseCachedOK, m, [add] { add("saved"); }, direct);
    QObject::connect(m, &M::SignalClassCourseCachedFailed, m,
                     [add](int code, std::wstring msg) {
                       add("save-failed:" + std::to_string(code) + ":" + QString::fromStdWString(msg).toStdString());
                     }, direct);
    QObject::connect(m, &M::SignalClassCourseCreatedOK, m, [add] { add("created"); }, direct);
    QObject::connect(m, &M::SignalClassCourseCreatedFailed, m,
                     [add](int code, std::wstring) { add("create-failed:" + std::to_string(code)); }, direct);
  }
  // The events once there are n of them.
  std::vector<std::string> WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return events_.size() >= n; }))
      ADD_FAILURE() << "only " << events_.size() << " of " << n << " signals";
    return events_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

class CreationManagerTest : public cctest::ClassCourseServiceSuite {
 protected:
  void SetUp() override {
    ClassCourseServiceSuite::SetUp();
    manager_ = ClassCourseCreationManager::Create();
    log_ = std::make_unique<SignalLog>(manager_.get());
  }
  void TearDown() override {
    // The manager first: answers still on their way are then dropped, not logged.
    manager_.reset();
    log_.reset();
  }
  // A first refresh, answered: config, then the (empty) draft.
  void Load() {
    manager_->Refresh();
    EXPECT_EQ(log_->WaitFor(3), (std::vector<std::string>{"config", "cache", "responsed:ok"}));
    log_->Clear();
  }
  // A draft whose lessons start a week after now on the double's clock.
  ClassCourseCreationCache Draft(int lessons) const {
    ClassCourseCreationCache d;
    d.title = L"周末围棋班";
    d.desc = L"每周一次的围棋课，循序渐进。";
    d.countTotal = lessons;
    d.totalAmount = 50000;
    d.minNum = 2;
    d.maxNum = 6;
    d.minAge = 6;
    d.maxAge = 10;
    const int64_t start = manager_->GetServerTime() + 7 * 24 * 3600;
    for (int i = 0; i < lessons; ++i)
      d.coursePlanItemList.push_back({L"第" + std::to_wstring(i + 1) + L"课",
                                      start + i * 86400, start + i * 86400 + 3600});
    d.gmtBegin = d.coursePlanItemList.empty() ? 0 : d.coursePlanItemList.front().gmtBegin;
    d.gmtEnd = d.coursePlanItemList.empty() ? 0 : d.coursePlanItemList.back().gmtEnd;
    return d;
  }
  // The draft saves the double has received, once there are `count`.
  static Json::Value SavesSent(unsigned count) {
    Json::Value posts(Json::arrayValue);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      posts = Json::Value(Json::arrayValue);
      for (const Json::Value& r : Service().Requests(PATH_COURSE_PLAN_CACHE))
        if (r["method"].asString() == "POST") posts.append(r);
    } while (posts.size() < count && std::chrono::steady_clock::now() < deadline);
    return posts;
  }
  std::shared_ptr<ClassCourseCreationManager> manager_;
  std::unique_ptr<SignalLog> log_;
};

TEST_F(CreationManagerTest, FirstRefreshAsksConfigThenDraftLaterOnesOnlyTheDraft) {
  EXPECT_FALSE(manager_->HasCreationConfig());
  EXPECT_EQ(manager_->GetServerTime(), 0);
  EXPECT_EQ(manager_->GetCreationConfig().lessonTitleMax, 0);
  Load();
  EXPECT_TRUE(manager_->HasCreationConfig());
  EXPECT_EQ(manager_->GetCreationConfig().lessonTitleMax, 22);
  manager_->Refresh();
  EXPECT_EQ(log_->WaitFor(2), (std::vector<std::string>{"cache", "responsed:ok"}));
  EXPECT_EQ(Service().Requests(PATH_COURSE_PLAN_CONFIG).size(), 1u);
  EXPECT_EQ(RequestsAt(PATH_COURSE_PLAN_CACHE, 2).size(), 2u);
}

TEST_F(CreationManagerTest, FailedConfigIsSilentAndFailedDraftOnlyAnswers) {
  SetFault(PATH_COURSE_PLAN_CONFIG, "server_error");
  manager_->Refresh();
  RequestsAt(PATH_COURSE_PLAN_CONFIG);
  ASSERT_TRUE(Service().Reset());
  Load();  // nothing came of the failed one: the first answered config is "the first"
  SetFault(PATH_COURSE_PLAN_CACHE, "server_error");
  manager_->Refresh();
  EXPECT_EQ(log_->WaitFor(1), (std::vector<std::string>{"responsed:fail"}));
}

TEST_F(CreationManagerTest, ServerTimeRunsOnFromTheConfigsTime) {
  QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000);
  manager_->SetClockForTest([&now] { return now; });
  Load();
  const int64_t t = manager_->GetCreationConfig().curTime;
  EXPECT_EQ(manager_->GetServerTime(), t);
  now = now.addSecs(90);
  EXPECT_EQ(manager_->GetServerTime(), t + 90);
}

TEST_F(CreationManagerTest, SavesTheStepsSectionAndReadsItBack) {
  Load();
  const ClassCourseCreationCache draft = Draft(5);
  EXPECT_FALSE(manager_->UpdateCreationDraft(ClassCourseCreationCache(), 0));
  ASSERT_TRUE(manager_->UpdateCreationDraft(draft, 0));
  manager_->SaveCreationCache();
  EXPECT_EQ(log_->WaitFor(1), (std::vector<std::string>{"saved"}));
  EXPECT_FALSE(manager_->IsSavingCache());
  EXPECT_EQ(manager_->GetCreationCache(), draft);
  const Json::Value sent = SavesSent(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["body"].asString(), draft.ToJson(0));
  // Same content again: nothing to save, but the step is recorded.
  EXPECT_FALSE(manager_->UpdateCreationDraft(draft, 1));
  manager_->SaveCreationCache();  // the lessons' section of the working draft
  log_->WaitFor(2);
  EXPECT_EQ(SavesSent(2)[1]["body"].asString(), draft.ToJson(1));

  // A second manager (a restarted client) reads the saved draft back.
  auto other = ClassCourseCreationManager::Create();
  SignalLog otherLog(other.get());
  other->Refresh();
  otherLog.WaitFor(3);
  EXPECT_EQ(other->GetCreationCache(), draft);
}

TEST_F(CreationManagerTest, CreateWaitsForPendingSavesThenGoes) {
  Load();
  ClassCourseCreationCache draft = Draft(5);
  draft.coursePlanItemList.clear();
  ASSERT_TRUE(manager_->UpdateCreationDraft(draft, 0));
  manager_->SaveCreationCache();
  log_->WaitFor(1);
  SetFault(PATH_COURSE_PLAN_CACHE, "hold");
  draft = Draft(5);  // the lessons, as the time setting step adds them
  ASSERT_TRUE(manager_->UpdateCreationDraft(draft, 1));
  manager_->SaveCreationCache();
  manager_->SaveCreationCache();
  WaitHeld(1);  // the second goes once the first is answered
  EXPECT_TRUE(manager_->IsSavingCache());
  manager_->SubmitClassCourse();
  manager_->SubmitClassCourse();  // while deferred: changes nothing
  EXPECT_EQ(Service().Requests(PATH_COURSE_PLAN).size(), 0u);
  Release();
  log_->WaitFor(2);
  WaitHeld(1);
  EXPECT_TRUE(manager_->IsSavingCache());
  EXPECT_EQ(Service().Requests(PATH_COURSE_PLAN).size(), 0u);
  Release();
  EXPECT_EQ(log_->WaitFor(4),
            (std::vector<std::string>{"saved", "saved", "saved", "created"}));
  EXPECT_EQ(RequestsAt(PATH_COURSE_PLAN).size(), 1u);
  const Json::Value courses = FetchJson("/__test/class_course")["courses"];
  EXPECT_EQ(courses[courses.size() - 1]["title"].asString(), "周末围棋班");
  EXPECT_EQ(courses[courses.size() - 1]["lessons"].asInt(), 5);
  EXPECT_TRUE(FetchJson("/__test/class_course")["draft"].isNull());
}

TEST_F(CreationManagerTest, NoCreateAfterAFailedSave) {
  Load();
  ClassCourseCreationCache draft = Draft(5);
  ASSERT_TRUE(manager_->UpdateCreationDraft(draft, 0));
  manager_->SaveCreationCache();
  log_->WaitFor(1);
  log_->Clear();
  // Lessons in the past: the double refuses them with 538.
  for (auto& item : draft.coursePlanItemList) item.gmtBegin -= 30 * 86400, item.gmtEnd -= 30 * 86400;
  SetFault(PATH_COURSE_PLAN_CACHE, "hold");
  ASSERT_TRUE(manager_->UpdateCreationDraft(draft, 1));
  manager_->SaveCreationCache();
  WaitHeld(1);
  manager_->SubmitClassCourse();
  Release();
  const auto events = log_->WaitFor(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].rfind("save-failed:538:", 0), 0u) << events[0];
  EXPECT_EQ(events[1], "create-failed:538");
  EXPECT_EQ(Service().Requests(PATH_COURSE_PLAN).size(), 0u);
  EXPECT_NE(manager_->GetCreationCache(), draft);  // the saved cache kept its last state

  // An empty server message gets the manager's own text.
  ASSERT_TRUE(Service().Reset());
  log_->Clear();
  ASSERT_EQ(Service().Fetch("POST", std::string("/__test/fault?path=") + PATH_COURSE_PLAN_CACHE +
                                        "&kind=body", R"({"code":7,"msg":"","data":null})").status, 200);
  ASSERT_TRUE(manager_->UpdateCreationDraft(Draft(4), 0));
  manager_->SaveCreationCache();
  EXPECT_EQ(log_->WaitFor(1), (std::vector<std::string>{"save-failed:7:数据设置有误"}));
}

// A course of 1,000 lessons, the most the wizard lays out, with names as long as they
// may be, is saved and created; a course of 1,001 lessons is refused when its lessons are
// saved, and nothing is created.
TEST_F(CreationManagerTest, ACourseOfAThousandLessonsIsMadeAndOneMoreIsRefused) {
  Load();
  struct Case {
    int lessons;
    std::vector<std::string> events;
    int made;  // courses the double holds afterwards, beyond the demo ones
  };
  const int demoCourses = static_cast<int>(FetchJson("/__test/class_course")["courses"].size());
  const Case cases[] = {
      {1000, {"saved", "saved", "created"}, 1},
      {1001, {"saved", "save-failed:30001:课时数据格式错误", "create-failed:30001"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lessons);
    log_->Clear();
    ClassCourseCreationCache draft = Draft(c.lessons);
    for (CoursePlanItem& item : draft.coursePlanItemList)
      item.title = std::wstring(22, L'讲');
    ClassCourseCreationCache base = draft;
    base.coursePlanItemList.clear();
    ASSERT_TRUE(manager_->UpdateCreationDraft(base, 0));
    manager_->SaveCreationCache();
    ASSERT_TRUE(manager_->UpdateCreationDraft(draft, 1));
    manager_->SaveCreationCache();
    manager_->SubmitClassCourse();
    EXPECT_EQ(log_->WaitFor(c.events.size()), c.events);
    const Json::Value courses = FetchJson("/__test/class_course")["courses"];
    ASSERT_EQ(static_cast<int>(courses.size()), demoCourses + c.made);
    EXPECT_EQ(courses[courses.size() - 1]["lessons"].asInt(), 1000);
  }
}

// Two saves asked for one after the other are reported, and stored by the server, in that
// order whichever answer the network would bring first: the double holds every save and
// frees, each time, the newest or the oldest it holds. The second save is refused (its
// lessons lie in the past), so the order shows in what the teacher is told.
TEST_F(CreationManagerTest, SavesAreAnsweredInTheOrderOfTheEditsWhicheverComesBackFirst) {
  Load();
  const std::string heldSaves = std::string("/__test/held?path=") + PATH_COURSE_PLAN_CACHE;
  for (const char* freed : {"newest", "oldest"}) {
    SCOPED_TRACE(freed);
    // A course of its own each time: the saved cache holds the last one's.
    ClassCourseCreationCache past = Draft(5);
    past.title += QString(freed).toStdWString();
    for (auto& item : past.coursePlanItemList) item.gmtBegin -= 30 * 86400, item.gmtEnd -= 30 * 86400;
    ClassCourseCreationCache base = past;
    base.coursePlanItemList.clear();
    ASSERT_TRUE(Service().Reset());
    log_->Clear();
    SetFault(PATH_COURSE_PLAN_CACHE, "hold");
    ASSERT_TRUE(manager_->UpdateCreationDraft(base, 0));
    manager_->SaveCreationCache();
    ASSERT_TRUE(manager_->UpdateCreationDraft(past, 1));
    manager_->SaveCreationCache();
    manager_->SubmitClassCourse();
    for (size_t answered = 1; answered <= 2; ++answered) {
      ASSERT_TRUE(testenv::SpinUntil([&] { return FetchJson(heldSaves)["held"].asInt() > 0; },
                                     std::chrono::seconds(10)))
          << "no save held";
      ASSERT_EQ(Service().Fetch("POST", std::string("/__test/release?path=") +
                                            PATH_COURSE_PLAN_CACHE + "&which=" + freed).status,
                200);
      log_->WaitFor(answered);
    }
    const auto events = log_->WaitFor(3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], "saved");
    EXPECT_EQ(events[1].rfind("save-failed:538:", 0), 0u) << events[1];
    EXPECT_EQ(events[2], "create-failed:538");
    EXPECT_FALSE(manager_->IsSavingCache());
    const Json::Value sent = SavesSent(2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["body"].asString(), base.ToJson(0));
    EXPECT_EQ(sent[1]["body"].asString(), past.ToJson(1));
    EXPECT_EQ(Service().Requests(PATH_COURSE_PLAN).size(), 0u);
  }
}

TEST_F(CreationManagerTest, CreateFailureReportsTheServersCode) {
  Load();
  manager_->SubmitClassCourse();  // nothing saved: the double has no draft
  const auto events = log_->WaitFor(1);
  EXPECT_EQ(events, (std::vector<std::string>{"create-failed:30010"}));
  manager_->ResetCreationCache();
  EXPECT_EQ(manager_->GetCreationCache(), ClassCourseCreationCache());
}

}  // namespace
