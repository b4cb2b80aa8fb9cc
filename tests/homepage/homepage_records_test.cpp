// The homepage replies read into their records: prices in fen, lists of any shape, the
// statistics entry of the requested teacher only.

#include <gtest/gtest.h>

#include "common/json_util.h"
#include "homepage/homepage_records.h"

namespace {

// These tests hand JSON literals to the homepage's readers and compare the records that come back,
// with no window or service involved. Parse turns each literal into a value, which the Read
// functions map to a teacher, a statistics record or a list. Replies of the wrong shape have to
// give empty or zero records rather than an error. A malformed literal fails the test through
// EXPECT, yet the test runs on with whatever value was parsed.
Json::Value Parse(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(json_util::ParseJson(text, value)) << text;
  return value;
}

TEST(HomepageRecordsTest, TeacherDetailKeepsTheRequestedIdAndThePriceInYuan) {
  const PeerExtInfo info = ReadTeacherDetail(
      Parse(R"({"id":7,"userId":7,"nickName":"王老师","accid":"a1","photoUrl":"http://p",
                "longCoursePrice":12345,"score":4.5,"stuNumber":"12","teachAge":3,
                "teachMinites":90,"rank":"5段","chessType":"围棋","region":"杭州",
                "introduce":"你好"})"),
      4294967297LL);
  // 4294967297 is 2^32 + 1, so an id cut to 32 bits anywhere on the way would come back as 1, and
  // one taken from the reply as 7.
  EXPECT_EQ(info.id, 4294967297LL) << "never the id the reply carries";
  // 12345 fen are 123.45 yuan.
  EXPECT_DOUBLE_EQ(LongCoursePrice(info), 123.45);
  EXPECT_EQ(info.name, "王老师");
  EXPECT_EQ(info.accId, "a1");
  EXPECT_EQ(info.portraitUrl, "http://p");
  EXPECT_EQ(info.stuNumber, 12) << "a number sent as text";
  EXPECT_EQ(info.teachMinites, 90);
  EXPECT_EQ(info.chessType, L"围棋");
  EXPECT_EQ(info.introduce, L"你好");
  EXPECT_DOUBLE_EQ(LongCoursePrice(ReadTeacherDetail(Parse("{}"), 1)), 0.0);
}

TEST(HomepageRecordsTest, TagsAndVerificationsAreReadOnlyFromArrays) {
  // One expected list serves both fields, so each literal gives tagList and verifyInfo the same
  // content. A lone string must not become a one-element list, nor may an object's member values
  // be collected: a plain loop over the object would yield "b".
  struct Case {
    const char* json;
    std::vector<std::wstring> tags;
  } cases[] = {
      {R"({})", {}},
      {R"({"tagList":null,"verifyInfo":null})", {}},
      {R"({"tagList":"耐心","verifyInfo":"耐心"})", {}},
      {R"({"tagList":{"a":"b"},"verifyInfo":{"a":"b"}})", {}},
      {R"({"tagList":["耐心","细致","幽默"],"verifyInfo":["耐心","细致","幽默"]})",
       {L"耐心", L"细致", L"幽默"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const PeerExtInfo info = ReadTeacherDetail(Parse(c.json), 1);
    EXPECT_EQ(info.tagList, c.tags);
    EXPECT_EQ(info.verifyInfo, c.tags);
  }
}

TEST(HomepageRecordsTest, StatisticsAreThoseOfTheFirstEntryOfTheRequestedTeacher) {
  // The other teacher's entry stands first with larger counts, so a reader that ignores the id
  // would return 50, and one that lets a later duplicate win would return 9.
  const Json::Value data = Parse(R"([
    {"teacherId":"99","appraiseCnt":50,"goodAppraiseCnt":50},
    {"teacherId":1001,"appraiseCnt":3,"goodAppraiseCnt":2,"midAppraiseCnt":1,
     "badAppraiseCnt":0,"appraiseUserCnt":2,"avgCourseAppraiseScore":4.25},
    {"teacherId":"1001","appraiseCnt":9}])");
  const BaseEvaluationInfo info = ReadAppraiseStats(data, "1001");
  EXPECT_EQ(info.appraiseCnt, 3) << "a numeric id matches its text; the first entry wins";
  EXPECT_EQ(info.goodAppraiseCnt, 2);
  EXPECT_EQ(info.midAppraiseCnt, 1);
  EXPECT_EQ(info.appraiseUserCnt, 2);
  EXPECT_DOUBLE_EQ(info.avgCourseAppraiseScore, 4.25);

  // No match in four ways: another teacher, an object in place of the array although its id fits,
  // null, and an id that merely begins with the requested one.
  for (const char* other : {R"([{"teacherId":"99","appraiseCnt":5}])", R"({"teacherId":"1001"})",
                            "null", R"([{"teacherId":"10010","appraiseCnt":5}])"}) {
    SCOPED_TRACE(other);
    const BaseEvaluationInfo none = ReadAppraiseStats(Parse(other), "1001");
    EXPECT_EQ(none.appraiseCnt, 0);
    EXPECT_DOUBLE_EQ(none.avgCourseAppraiseScore, 0.0);
  }
}

TEST(HomepageRecordsTest, ListsKeepReplyOrderAndTextsTheirEncoding) {
  const std::vector<EvaluateDetail> list = ReadEvaluateList(Parse(R"([
    {"studentName":"李小萌","comment":"讲得好","score":4.5,"rateTime":1520212020,
     "studentPortrait":"http://s","title":"评价"},
    {"studentName":"张三","score":"3"}])"));
  // ASSERT stops the test here, since indexing a shorter list below would be undefined.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].studentName, L"李小萌");
  EXPECT_EQ(list[0].comment, "讲得好") << "the comment stays UTF-8";
  EXPECT_EQ(list[0].rateTime, 1520212020);
  EXPECT_EQ(list[0].studentPortrait, "http://s");
  EXPECT_EQ(list[0].title, L"评价");
  EXPECT_DOUBLE_EQ(list[1].score, 3.0);

  const SuccessCaseInfomationVec cases =
      ReadSuccessCases(Parse(R"([{"title":"升段","date":"2025-10-18","content":"半年"},{}])"));
  ASSERT_EQ(cases.size(), 2u);
  EXPECT_EQ(cases[0].title, L"升段");
  EXPECT_EQ(cases[0].date, L"2025-10-18");
  EXPECT_EQ(cases[0].content, L"半年");
  // An empty object still takes its place in the list, as a case with empty fields.
  EXPECT_TRUE(cases[1].title.empty());

  EXPECT_TRUE(ReadEvaluateList(Parse(R"({"a":1})")).empty());
  EXPECT_TRUE(ReadSuccessCases(Parse(R"({"a":1})")).empty());
}

// A hostile reply cannot make the client hold an unbounded list.
TEST(HomepageRecordsTest, ListsAreBounded) {
  Json::Value many(Json::arrayValue);
  // Empty objects count as items, so 1500 of them test the bound as long as kMaxHomepageListItems
  // stays below that number.
  for (int i = 0; i < 1500; ++i) many.append(Json::Value(Json::objectValue));
  EXPECT_EQ(ReadEvaluateList(many).size(), kMaxHomepageListItems);
  EXPECT_EQ(ReadSuccessCases(many).size(), kMaxHomepageListItems);
}

}  // namespace
