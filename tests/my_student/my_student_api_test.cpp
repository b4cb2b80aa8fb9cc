// The my-student requests against the local service double (what goes on the wire, what
// comes back, what persists) and the readers of their replies.
#include <gtest/gtest.h>

#include <QDate>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "api/api_result.h"
#include "base/utf_util.h"
#include "my_student/api_my_student.h"
#include "support/service_suite.h"
#include "support/test_env.h"

namespace {

// One reply handed over from the completion thread.
template <typename T>
class Reply {
 public:
  // Notifying under the lock keeps Get from returning, and the Reply on its caller's stack from
  // being destroyed, until notify_all has finished.
  void Set(T value) {
    std::lock_guard<std::mutex> lock(mutex_);
    value_ = std::move(value);
    done_ = true;
    changed_.notify_all();
  }
  // Waiting on done_ covers a reply that arrives before Get is called as well as a spurious
  // wake-up. After twenty seconds the test is marked as failed, yet the default value is returned,
  // so the caller carries on with an empty result instead of hanging.
  T Get() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(20), [this] { return done_; }))
      ADD_FAILURE() << "no reply within the limit";
    return value_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  // Tells a reply that equals the default value from no reply at all.
  bool done_ = false;
  T value_{};
};

using CodeMessage = std::pair<int, std::wstring>;

ApiResult Parsed(const std::string& body) {
  ApiResult result;
  ParseApiResult(body, result);
  return result;
}

// Wraps the asynchronous requests in blocking helpers, so a test reads as a sequence of calls.
// Each helper keeps its Reply on the stack and waits for the callback to fill it.
class MyStudentApiTest : public testenv::ServiceDoubleSuite {
 protected:
  void SetUp() override {
    ServiceDoubleSuite::SetUp();
    PointClientAtServiceAsDemoTeacher();
  }

  // A refused or failed request also ends in an empty vector, because the reader yields no
  // students for it; check the size before indexing.
  static std::vector<PeerInfo> List() {
    Reply<ApiResult> reply;
    RequestMyStudentListPage([&reply](ApiResult result) { reply.Set(result); });
    return ReadMyStudentList(reply.Get());
  }
  static CodeMessage Remark(int64_t id, const std::string& name) {
    Reply<CodeMessage> reply;
    RequestModifyRemarkName(id, 0, name, [&reply](int code, std::wstring message) {
      reply.Set({code, message});
    });
    return reply.Get();
  }
  // Arms a server error for a path and returns the status of the arming request itself. Tests
  // assert 200 first, since otherwise the following failure check would prove nothing.
  static long Fault(const std::string& path) {
    return Service().Fetch("POST", "/__test/fault?path=" + path + "&kind=server_error").status;
  }
  static std::string LastField(const std::string& path, const char* field) {
    const Json::Value requests = Service().Requests(path);
    // The marker separates a request that was never recorded from one whose field was sent empty.
    if (requests.empty()) return "<none>";
    return requests[requests.size() - 1]["fields"][field].asString();
  }
};

TEST_F(MyStudentApiTest, TheWholeListComesChargedFirstAndRemarksPersist) {
  std::vector<PeerInfo> students = List();
  ASSERT_EQ(students.size(), 45u);
  // Charged students are flagged with isStar and come first: indexes 0 to 11 have it, 12 to 44 do
  // not.
  for (size_t i = 0; i < students.size(); ++i)
    EXPECT_EQ(students[i].isStar, i < 12) << i;
  EXPECT_EQ(students[0].id, 2001);
  EXPECT_EQ(students[0].accId, "kmvstu2001");
  EXPECT_EQ(students[0].name, "林小雨");

  const CodeMessage changed = Remark(2003, "小棋迷");
  EXPECT_EQ(changed.first, 0);
  EXPECT_EQ(LastField("/im/external/tea-stu/remark-name", "peerId"), "2003");
  EXPECT_EQ(LastField("/im/external/tea-stu/remark-name", "peerType"), "0");
  students = List();
  ASSERT_EQ(students.size(), 45u);
  // Index 2 is student 2003. The list is fetched again, so the remark is read back from the
  // service and not from anything kept by the client.
  EXPECT_EQ(students[2].remarkName, "小棋迷");

  // An empty remark name is sent as it is, and clears the remark.
  EXPECT_EQ(Remark(2003, "").first, 0);
  EXPECT_EQ(List()[2].remarkName, "");
}

TEST_F(MyStudentApiTest, RefusalsReachTheCallbackWithTheServicesMessage) {
  // The service refuses the name, and its code and text must both reach the callback unchanged.
  const CodeMessage refused = Remark(2003, "abc");
  EXPECT_EQ(refused.first, 30003);
  EXPECT_EQ(refused.second, L"备注名需为2到6个中文字符");
  EXPECT_EQ(Remark(999, "小棋迷").first, 30002);

  ASSERT_EQ(Fault("/im/external/tea-stu/remark-name"), 200);
  // Only a non-zero code is required here, which leaves open how a server error is numbered.
  EXPECT_NE(Remark(2003, "小棋迷").first, 0);

  ASSERT_EQ(Fault("/im/external/tea-stu/my-student/list/v2"), 200);
  // The callback still has to run on a failure; if it did not, List would report the timeout.
  EXPECT_TRUE(List().empty());
}

TEST_F(MyStudentApiTest, DeleteRemovesTheStudentOnce) {
  auto remove = [](const std::string& id) {
    Reply<CodeMessage> reply;
    // The student is named by parentId here, while the remark request sends peerId.
    RequestDeleteMyStudent({{"parentId", id}}, [&reply](int code, std::wstring message) {
      reply.Set({code, message});
    });
    return reply.Get().first;
  };
  EXPECT_EQ(remove("2010"), 0);
  // A second removal is refused with 30002, the same code the remark request gets for the unknown
  // id 999.
  EXPECT_EQ(remove("2010"), 30002);
  const std::vector<PeerInfo> students = List();
  ASSERT_EQ(students.size(), 44u);
  for (const PeerInfo& peer : students) EXPECT_NE(peer.id, 2010);
}

TEST_F(MyStudentApiTest, ClassSimpleDetailsOfTheAskedGroups) {
  // Scoped: a service double a later repeat of the suite starts keeps the machine's zone.
  testenv::ScopedTimeZone shanghai("Asia/Shanghai");
  struct Case {
    std::vector<std::string> ids;
    std::string sent;
    size_t details;
  };
  // The second case asks for no groups: the request still goes out, with "[]", and succeeds with
  // no details.
  for (const Case& c : {Case{{"31002", "31001"}, "[31002,31001]", 2}, Case{{}, "[]", 0}}) {
    Reply<ApiResult> reply;
    RequestClassSimpleDetails(c.ids, [&reply](ApiResult result) { reply.Set(result); });
    const ApiResult result = reply.Get();
    // The ids travel as one bracketed text in the order given, so 31002 stays ahead of 31001.
    EXPECT_EQ(LastField("/class/external/course_plan/item_ids/", "itemIds"), c.sent);
    ASSERT_EQ(result.GetCode(), 0);
    const std::vector<TeamExtInfo> details = ReadClassSimpleDetails(result);
    ASSERT_EQ(details.size(), c.details);
    if (c.details) {
      EXPECT_EQ(details[0].itemId, "31002");
      EXPECT_EQ(details[0].title, L"国际象棋提高班");
      // The double lays the course's eight weekly lessons around today: two over, six to
      // come, so the range spans seven weeks and starts before today; eight weeks while
      // this week's lesson is under way, which it leaves out.
      const QStringList range = QString::fromStdWString(details[0].timeRange).split(" - ");
      ASSERT_EQ(range.size(), 2) << details[0].timeRange;
      const QDate first = QDate::fromString(range[0], "yyyy.MM.dd");
      const QDate last = QDate::fromString(range[1], "yyyy.MM.dd");
      // Both dates must parse before they are subtracted, because daysTo returns 0 when either is
      // invalid and would hide the real cause.
      ASSERT_TRUE(first.isValid() && last.isValid()) << details[0].timeRange;
      EXPECT_TRUE(first.daysTo(last) == 49 || first.daysTo(last) == 56) << first.daysTo(last);
      EXPECT_LT(first, QDate::currentDate());
    }
  }
}

TEST(MyStudentReaders, ListReplies) {
  struct Case {
    const char* body;
    std::vector<std::pair<int64_t, bool>> students;  // id, charged
  };
  // The two lists are read independently: one that is absent, null or not an array adds no
  // students and leaves the other intact. A non-zero code gives an empty result even when data is
  // filled in. Array entries that are not objects still take a place, with id 0, while the text
  // "9" is read as the number 9.
  const Case cases[] = {
      {R"({"code":0,"data":{"chargedParent":[{"id":1},{"id":2}],
           "unchargedParent":[{"id":3},{"id":4},{"id":5}]}})",
       {{1, true}, {2, true}, {3, false}, {4, false}, {5, false}}},
      {R"({"code":0,"data":{"chargedParent":[{"id":1}]}})", {{1, true}}},
      {R"({"code":0,"data":{"chargedParent":[{"id":1}],"unchargedParent":null}})", {{1, true}}},
      {R"({"code":0,"data":{"chargedParent":[{"id":1}],"unchargedParent":[]}})", {{1, true}}},
      {R"({"code":0,"data":{"chargedParent":{"id":1},"unchargedParent":[{"id":7}]}})",
       {{7, false}}},
      {R"({"code":30001,"msg":"x","data":{"chargedParent":[{"id":1}]}})", {}},
      // Values of other types than expected read as empty values; no crash.
      {R"({"code":0,"data":{"chargedParent":[3,"x",{"id":"9","name":5,"priceOnline":"a"}]}})",
       {{0, true}, {0, true}, {9, true}}},
  };
  for (const Case& c : cases) {
    const std::vector<PeerInfo> students = ReadMyStudentList(Parsed(c.body));
    ASSERT_EQ(students.size(), c.students.size()) << c.body;
    for (size_t i = 0; i < students.size(); ++i) {
      EXPECT_EQ(students[i].id, c.students[i].first) << c.body;
      EXPECT_EQ(students[i].isStar, c.students[i].second) << c.body;
    }
  }
}

// A reply of more students than the list holds keeps the first kMaxMyStudents in reply
// order, the charged ones first; the class details the same.
TEST(MyStudentReaders, AListPastTheCapKeepsItsFirstStudents) {
  // Writes a JSON array of count consecutive ids: ids(1, 2) gives [{"id":1},{"id":2}], and a count
  // of 0 gives [].
  const auto ids = [](int first, int count) {
    std::string list = "[";
    for (int i = 0; i < count; ++i)
      list += (i ? ",{\"id\":" : "{\"id\":") + std::to_string(first + i) + "}";
    return list + "]";
  };
  const int cap = static_cast<int>(kMaxMyStudents);
  struct Case {
    int charged;
    int uncharged;
  };
  // The cap falls in a different place each time: inside the charged list, one student into the
  // uncharged list, and inside the uncharged list with no charged students before it.
  for (const Case& c : {Case{cap + 1, 3}, Case{cap - 1, 5}, Case{0, cap + 10}}) {
    SCOPED_TRACE(std::to_string(c.charged) + " charged, " + std::to_string(c.uncharged) +
                 " not");
    const std::vector<PeerInfo> students = ReadMyStudentList(
        Parsed(R"({"code":0,"data":{"chargedParent":)" + ids(1, c.charged) +
               R"(,"unchargedParent":)" + ids(1000001, c.uncharged) + "}}"));
    ASSERT_EQ(students.size(), kMaxMyStudents);
    const int charged = std::min(c.charged, cap);
    EXPECT_EQ(students.front().id, charged > 0 ? 1 : 1000001);
    // Uncharged ids start at 1000001, so the last id shows which list it came from. With cap - 1
    // charged there is room for one more, and the last id is 1000001 + 1 - 1 = 1000001.
    EXPECT_EQ(students.back().id, charged == cap ? cap : 1000001 + (cap - charged) - 1);
    EXPECT_EQ(students.back().isStar, charged == cap);
  }
  std::string details = "[";
  for (int i = 0; i < cap + 2; ++i)
    details += (i ? ",{\"itemId\":\"" : "{\"itemId\":\"") + std::to_string(i + 1) + "\"}";
  const std::vector<TeamExtInfo> read =
      ReadClassSimpleDetails(Parsed(R"({"code":0,"data":)" + details + "]}"));
  ASSERT_EQ(read.size(), kMaxMyStudents);
  // Item ids run from 1 to cap + 2, so keeping the first ones leaves cap as the last and drops
  // two.
  EXPECT_EQ(read.back().itemId, std::to_string(cap));
}

TEST(MyStudentReaders, StudentFieldsAndTimeRanges) {
  const PeerInfo peer = ReadMyStudentList(Parsed(R"({"code":0,"data":{"unchargedParent":[
      {"id":123,"accId":"a1","name":"小明","remarkName":"明明","remark":"r","portraitUrl":"u",
       "gender":1,"age":5,"grade":"三年级","province":"浙江","personalSign":"s",
       "currentStatus":2,"onlineStatus":true,"priceOnline":12.5,"accountBalance":3.25,
       "trialBalance":45}]}})"))[0];
  EXPECT_EQ(peer.id, 123);
  EXPECT_EQ(peer.accId, "a1");
  EXPECT_EQ(peer.remarkName, "明明");
  EXPECT_EQ(peer.age, 5);
  EXPECT_EQ(peer.province, "浙江");
  EXPECT_TRUE(peer.onlineStatus);
  EXPECT_DOUBLE_EQ(peer.priceOnline, 12.5);
  EXPECT_EQ(peer.trialBalance, 45);
  // The student was listed under unchargedParent; the flag comes from the list, not from a field
  // of the student.
  EXPECT_FALSE(peer.isStar);

  // The range is formatted in local time. The first timestamp is 16:00 UTC on the day before, so
  // in UTC the text would start with 2027.02.28.
  testenv::ScopedTimeZone shanghai("Asia/Shanghai");
  // 2027-03-01 00:00 and 2027-05-31 23:59 in Shanghai.
  EXPECT_EQ(FormatTeamTimeRange(1803830400, 1811779140), L"2027.03.01 - 2027.05.31");
  // Equal start and end still give both dates; the text is not shortened to one.
  EXPECT_EQ(FormatTeamTimeRange(1803830400, 1803830400), L"2027.03.01 - 2027.03.01");
  EXPECT_TRUE(ReadClassSimpleDetails(Parsed(R"({"code":0,"data":{"itemId":"1"}})")).empty());
  // Ids are joined without quotes or spaces, and an empty list still gives the brackets.
  EXPECT_EQ(JoinItemIds({"1", "2"}), "[1,2]");
  EXPECT_EQ(JoinItemIds({}), "[]");
}

}  // namespace
