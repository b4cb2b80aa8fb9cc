// The class-course requests against the local service double: what goes on the wire
// (verbs, paths, fields) and what each callback gets from the double's replies.
#include <gtest/gtest.h>

#include <json/json.h>

#include <string>

#include "api/endpoint_table.h"
#include "class_course/create/api_class_course.h"
#include "class_course/create/class_course_json.h"
#include "class_course_service_suite.h"

namespace {

using namespace ClassCourseApi;
using cctest::Answer;
using cctest::ReplyAnswer;

// Adds nothing to the base suite; it only gives these tests their own suite name.
class ClassCourseApiTest : public cctest::ClassCourseServiceSuite {};

TEST_F(ClassCourseApiTest, PagesAskByOffsetAndLimitAndKeepTheServersOrder) {
  struct Case {
    int state;
    int page;
    const char* offset;
    size_t count;
  };
  // The demo teacher: two courses in progress, two not started, two ended (one cancelled).
  for (const Case& c : {Case{0, 0, "0", 2}, Case{1, 0, "0", 2}, Case{2, 0, "0", 2},
                        Case{1, 3, "30", 0}}) {
    // Each case begins with a reset double, and exactly one list request is expected at the path
    // afterwards.
    ASSERT_TRUE(Service().Reset());
    ReplyAnswer<ClassCourseList> page;
    GetClassCoursePage(StatusWordOf(c.state), c.page, 10, page.Callback());
    const auto [ok, msg, has, list] = page.Wait();
    EXPECT_TRUE(ok);
    EXPECT_EQ(list.size(), c.count) << c.state;
    const Json::Value sent = RequestsAt(PATH_COURSE_PLAN_LIST);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["method"].asString(), "GET");
    // The offset is the page times the limit: page 3 with a limit of 10 asks from 30. That is past
    // the end of the two courses, which still counts as a success with an empty list.
    EXPECT_EQ(sent[0]["fields"]["offset"].asString(), c.offset);
    EXPECT_EQ(sent[0]["fields"]["limit"].asString(), "10");
    EXPECT_EQ(sent[0]["fields"]["status"].asString(), StatusWordOf(c.state));
  }
  ReplyAnswer<ClassCourseList> running;
  GetClassCoursePage("ing", 0, 10, running.Callback());
  // The answer is a tuple of success, message, whether a record came, and the record itself, so
  // index 3 is the list.
  const auto list = std::get<3>(running.Wait());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_GT(list[0].courseId, list[1].courseId);  // newest first, as the double sends them
  EXPECT_EQ(list[1].status, 5);
  EXPECT_EQ(list[1].title, L"围棋启蒙班（周六上午）");
  EXPECT_EQ(list[1].courseItem.phase, 0);  // its lesson due now, not begun
  // A state outside 0 to 2 has no status word and gives an empty string.
  EXPECT_EQ(StatusWordOf(3), "");
}

TEST_F(ClassCourseApiTest, PageReplyWithoutAnArrayIsAnEmptySuccess) {
  // The three bodies lack the list in different ways: no inner "data" key, an object where the
  // array belongs, and a null outer "data". All have code 0, so the callback must still report
  // success with a record, only an empty one.
  for (const char* body : {R"({"code":0,"msg":"","data":{"total":3}})",
                           R"({"code":0,"msg":"","data":{"data":{"a":1}}})",
                           R"({"code":0,"msg":"","data":null})"}) {
    ASSERT_TRUE(Service().Reset());
    // The fault is set after the reset and before the request, so the page call gets this body in
    // place of the double's own list.
    ASSERT_EQ(Service().Fetch("POST", std::string("/__test/fault?path=") + PATH_COURSE_PLAN_LIST +
                                          "&kind=body", body).status, 200);
    ReplyAnswer<ClassCourseList> page;
    GetClassCoursePage("ing", 0, 10, page.Callback());
    const auto [ok, msg, has, list] = page.Wait();
    EXPECT_TRUE(ok) << body;
    EXPECT_TRUE(has);
    EXPECT_TRUE(list.empty());
  }
}

// A reply is never trusted beyond the page asked for: 100 courses for a page of ten
// give ten, the first ten in the reply's order; a detail keeps at most what its page
// shows of its lessons, students, evaluations and incomes.
TEST_F(ClassCourseApiTest, PagesAndDetailsKeepNoMoreThanThePageShows) {
  Json::Value courses(Json::arrayValue);
  for (int i = 0; i < 100; ++i) {
    Json::Value course;
    course["courseId"] = 100000 + i;
    course["title"] = "班" + std::to_string(i);
    courses.append(course);
  }
  Json::Value reply;
  reply["code"] = 0;
  reply["msg"] = "";
  reply["data"]["data"] = courses;
  ASSERT_EQ(Service().Fetch("POST", std::string("/__test/fault?path=") + PATH_COURSE_PLAN_LIST +
                                        "&kind=body", Json::FastWriter().write(reply)).status, 200);
  // The oversized body is set once and there is no reset in the loop, so the same 100 courses
  // answer all three requests. Size 0 checks that the limit is applied literally and doesn't mean
  // "no limit".
  for (int pageSize : {10, 1, 0}) {
    ReplyAnswer<ClassCourseList> page;
    GetClassCoursePage("ing", 0, pageSize, page.Callback());
    const auto [ok, msg, has, list] = page.Wait();
    EXPECT_TRUE(ok);
    ASSERT_EQ(list.size(), static_cast<size_t>(pageSize));
    // front() and back() are undefined on an empty list, so size 0 stops at the count check. For
    // size 10 the last id is 100000 + 10 - 1 = 100009; for size 1 both ends are 100000.
    if (pageSize > 0) {
      EXPECT_EQ(list.front().courseId, 100000u);
      EXPECT_EQ(list.back().courseId, 100000u + pageSize - 1);
    }
  }

  // One object carries all four lists under different keys, so each record type below can parse
  // the same value and pick out its own. With 3000 entries, every list is longer than its cap.
  Json::Value detail;
  for (int i = 0; i < 3000; ++i) {
    Json::Value lesson;
    lesson["id"] = i + 1;
    lesson["title"] = "第" + std::to_string(i + 1) + "讲";
    detail["itemList"].append(lesson);
    detail["courseItemList"].append(lesson);
    detail["appraiseInfos"].append(Json::Value(Json::objectValue));
    detail["intentStuViewList"].append(Json::Value(Json::objectValue));
  }
  ClassCourseDetailInfo info;
  info.FromJson(detail);
  // Every lesson a course can have (the wizard allows 1,000), and the income of each.
  ASSERT_EQ(info.itemList.size(), 1000u);
  // Ids start at 1, so a last id of 1000 shows that the first thousand lessons were kept, in
  // order.
  EXPECT_EQ(info.itemList.back().id, 1000u);
  ClassCourseBillInfo bill;
  bill.FromJson(detail);
  EXPECT_EQ(bill.courseItemList.size(), 1000u);
  ClassCourseAppraiseInfo appraisals;
  appraisals.FromJson(detail);
  // Evaluations and students share a named cap of their own, apart from the 1000 for lessons.
  // Empty objects are enough here, since they still count as entries.
  EXPECT_EQ(appraisals.appraiseInfos.size(), class_course_json::kMaxDetailListItems);
  ClassCourseIntentInfo students;
  students.FromJson(detail);
  EXPECT_EQ(students.intentStuViewList.size(), class_course_json::kMaxDetailListItems);
}

TEST_F(ClassCourseApiTest, DetailBillStudentsAndEvaluationsOfACourse) {
  ReplyAnswer<ClassCourseDetailInfo> detail;
  GetClassCourseDetailInfo(880005, detail.Callback());
  const auto d = std::get<3>(detail.Wait());
  EXPECT_EQ(d.courseId, 880005u);
  EXPECT_EQ(d.status, 6);
  ASSERT_EQ(d.itemList.size(), 8u);
  EXPECT_EQ(d.itemList[0].phase, 3);
  EXPECT_EQ(RequestsAt(PATH_COURSE_PLAN + "/880005").size(), 1u);

  ReplyAnswer<ClassCourseBillInfo> bill;
  RequestClassCourseBill(880005, bill.Callback());
  const auto b = std::get<3>(bill.Wait());
  ASSERT_EQ(b.courseItemList.size(), 8u);
  // The bill's total must equal the sum of its rows, and the course detail must report the same
  // amount, so the two replies are checked against each other.
  int sum = 0;
  for (const auto& row : b.courseItemList) sum += row.money;
  EXPECT_EQ(b.income, sum);
  EXPECT_EQ(d.incoming, b.income);

  ReplyAnswer<ClassCourseIntentInfo> intent;
  RequestClassCourseIntentList(880001, intent.Callback());
  const auto i = std::get<3>(intent.Wait());
  EXPECT_EQ(i.teamId, "31001");
  EXPECT_EQ(i.intentStuViewList.size(), 3u);

  ReplyAnswer<ClassCourseAppraiseInfo> appraise;
  // Evaluations are asked for by lesson id, not course id. The id comes from the detail reply, so
  // that request has to finish first.
  GetClassCourseAppraiseList(d.itemList[0].id, appraise.Callback());
  const auto a = std::get<3>(appraise.Wait());
  EXPECT_EQ(a.title, d.itemList[0].title);
  EXPECT_EQ(a.appraiseInfos.size(), 3u);
  EXPECT_EQ(RequestsAt(PATH_APPRAISE_ITEM + "/" + std::to_string(d.itemList[0].id)).size(), 1u);
}

TEST_F(ClassCourseApiTest, FailedReplyCallsBackWithoutARecord) {
  ReplyAnswer<ClassCourseDetailInfo> unknown;
  // The double knows no course 0 and refuses it. The callback must then say that there is no
  // record and still pass on a message.
  GetClassCourseDetailInfo(0, unknown.Callback());
  const auto [ok, msg, has, record] = unknown.Wait();
  EXPECT_FALSE(ok);
  EXPECT_FALSE(has);
  EXPECT_FALSE(msg.empty());
  // Id 0 still makes the path "<constant>/0".
  EXPECT_EQ(RequestsAt(PATH_COURSE_PLAN + "/0").size(), 1u);

  // A body that isn't JSON has no message field to read, so the callback has to receive a fixed
  // text instead.
  SetFault(PATH_COURSE_PLAN_CONFIG, "not_json");
  ReplyAnswer<ClassCourseCreationConfig> config;
  GetClassCourseCreationConfig(config.Callback());
  const auto [ok2, msg2, has2, c] = config.Wait();
  EXPECT_FALSE(ok2);
  EXPECT_FALSE(has2);
  EXPECT_EQ(msg2, L"服务器未响应");
}

TEST_F(ClassCourseApiTest, ShareAsksWithTheCourseAsState) {
  ReplyAnswer<ClassCourseShareInfo> share;
  // The numeric course id travels as the decimal string "880003" in the state field, and the
  // reply's state is expected to match it.
  GetClassCourseShareInfo("series_course", "QR_Code", 880003, share.Callback());
  const auto s = std::get<3>(share.Wait());
  EXPECT_EQ(s.state, "880003");
  EXPECT_EQ(s.url.rfind("https://", 0), 0u);
  EXPECT_EQ(s.descW, L"寒假集训：吃子、死活与简单定式，十二课掌握入门技能。");
  const Json::Value sent = RequestsAt(PATH_ACTIVITY_SHARE);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"].asString(), "POST");
  EXPECT_EQ(sent[0]["fields"]["useType"].asString(), "series_course");
  EXPECT_EQ(sent[0]["fields"]["shareType"].asString(), "QR_Code");
  EXPECT_EQ(sent[0]["fields"]["state"].asString(), "880003");
}

TEST_F(ClassCourseApiTest, CancelDeleteAndEndChangeTheCourse) {
  struct Case {
    // All three request functions take an id and a code callback, so one table can drive them.
    std::function<void(int64_t, ClassCourseCodeCallback)> request;
    int64_t id;
    std::string path;
    std::string method;
    bool ok;
  };
  // Cancel and delete are both a PUT of a status number, 7 and 4, while ending a classroom is a
  // POST whose id is appended straight to the path constant, with no slash added. The two false
  // cases are refused by the double, but their requests must still be sent.
  const Case cases[] = {
      {RequestCancelClassCourse, 880003, PATH_COURSE_PLAN + "/880003/status/7", "PUT", true},
      {RequestCancelClassCourse, 880001, PATH_COURSE_PLAN + "/880001/status/7", "PUT", false},
      {RequestDeleteClassCourse, 880005, PATH_COURSE_PLAN + "/880005/status/4", "PUT", true},
      {RequestEndClassRoom, 880002, PATH_CLASSROOM_END + "880002", "POST", true},
      {RequestEndClassRoom, 880004, PATH_CLASSROOM_END + "880004", "POST", false},
  };
  // No reset between cases: the changes pile up in the double and are checked together after the
  // loop. Every case has its own path, so one request per path still holds.
  for (const Case& c : cases) {
    // These callbacks carry only a code and a message, with no record; code 0 means success.
    Answer<int, std::wstring> answer;
    c.request(c.id, answer.Callback());
    const auto [code, msg] = answer.Wait();
    EXPECT_EQ(code == 0, c.ok) << c.path << " " << code;
    const Json::Value sent = RequestsAt(c.path);
    ASSERT_EQ(sent.size(), 1u) << c.path;
    EXPECT_EQ(sent[0]["method"].asString(), c.method);
  }
  // What the double now holds: 880003 cancelled (an ended course), 880005 gone, 880002 ended.
  ReplyAnswer<ClassCourseList> ended;
  GetClassCoursePage("end", 0, 10, ended.Callback());
  std::vector<uint32_t> ids;
  // The list is kept in a named variable because std::get on the temporary tuple returns a
  // reference into it, and before C++23 a range-for over that would outlive the tuple.
  const ClassCourseList endedList = std::get<3>(ended.Wait());
  for (const auto& course : endedList) ids.push_back(course.courseId);
  // Of the two courses that began as ended, 880006 remains and 880005 was deleted. The cancelled
  // 880003 and the ended 880002 join it, which makes three, highest id first.
  EXPECT_EQ(ids, (std::vector<uint32_t>{880006, 880003, 880002}));

  // No callback: the reply is dropped, the request still goes.
  RequestDeleteClassCourse(880006, nullptr);
  // With no callback there is no answer to wait for, so the double's record of the request is the
  // evidence that it was sent.
  EXPECT_EQ(RequestsAt(PATH_COURSE_PLAN + "/880006/status/4").size(), 1u);
}

}  // namespace
