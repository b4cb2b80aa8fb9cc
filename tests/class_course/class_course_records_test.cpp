// Reading the class-course replies and writing the creation draft: the type rules that
// keep a wrong-typed value out, the sections each wizard step sends, byte for byte.
#include <gtest/gtest.h>

#include <json/json.h>

#include "class_course/create/class_course_creation_records.h"
#include "class_course/create/class_course_records.h"
#include "common/json_util.h"

namespace {

// These tests push JSON literals through Parse into the FromJson of the course, detail, bill,
// share, appraise, intent, config and draft records, then compare the fields. Parse records a
// failure when the text itself is malformed, so a wrong-typed value is a matter for the record and
// not for the parser. Several tests read twice into one object to show what a second read clears
// or keeps. The draft tests also go the other way: SampleDraft supplies a filled draft,
// ToJson(step) turns part of it into text, and the last test reads two such parts back and
// compares.
Json::Value Parse(const std::string& text) {
  Json::Value v;
  EXPECT_TRUE(json_util::ParseJson(text, v)) << text;
  return v;
}

TEST(ClassCourseRecordsTest, ScalarFieldsTakeOnlyValuesOfTheirType) {
  struct Case {
    const char* json;
    uint32_t courseId;
    int32_t status;
    // The field is 64 bits wide, but the accepted values end at the unsigned 32-bit limit:
    // 4294967295 passes and 4294967296 gives 0.
    uint64_t startTime;
    std::wstring title;
  };
  const Case cases[] = {
      // A missing key reads as null: 0, not the default -1.
      {R"({})", 0, 0, 0, L""},
      {R"({"courseId":12,"status":5,"startTime":4294967295,"title":"围棋"})", 12, 5,
       4294967295u, L"围棋"},
      // An id sent as text, a time in milliseconds, a negative time: refused.
      {R"({"courseId":"12","startTime":1700000000000})", 0, 0, 0, L""},
      {R"({"startTime":4294967296})", 0, 0, 0, L""},
      {R"({"startTime":-1})", 0, 0, 0, L""},
      // A number where text is read is its decimal text; a real is truncated.
      {R"({"title":5,"status":5.9,"courseId":true})", 1, 5, 0, L"5"},
      // Arrays and objects never pass; the field keeps its default.
      {R"({"status":[1],"title":{"a":1}})", 0, -1, 0, L""},
      // Not valid UTF-8: empty.
      {"{\"title\":\"\xff\xfe\"}", 0, 0, 0, L""},
  };
  for (const Case& c : cases) {
    // A fresh record for each case keeps the default visible. With a reused one, the array case
    // would find the 5 left by the case before it instead of -1.
    ClassCourseInfo info;
    info.FromJson(Parse(c.json));
    EXPECT_EQ(info.courseId, c.courseId) << c.json;
    EXPECT_EQ(info.status, c.status) << c.json;
    EXPECT_EQ(info.startTime, c.startTime) << c.json;
    // The invalid UTF-8 case still has to get through Parse, which expects success, so the bytes
    // are dropped when the title is read.
    EXPECT_EQ(info.title, c.title) << c.json;
  }
}

TEST(ClassCourseRecordsTest, DetailReadsItsViewOnlyWhenItIsAnObject) {
  ClassCourseDetailInfo detail;
  detail.FromJson(Parse(R"({"itemList":[{"id":3,"phase":0},{"id":4}],"canBuy":1,
                           "incoming":-150,"nickName":"王老师","teachAge":6})"));
  // Without a classCourseView object the view's fields are not read at all and stay at -1. That
  // differs from a key missing inside an object that is read, which gives 0.
  EXPECT_EQ(detail.status, -1);
  EXPECT_EQ(detail.courseItem.phase, -1);
  ASSERT_EQ(detail.itemList.size(), 2u);
  EXPECT_EQ(detail.itemList[0].id, 3u);
  EXPECT_EQ(detail.itemList[0].phase, 0);
  EXPECT_EQ(detail.itemList[1].phase, 0);  // absent in an element that was read: 0
  EXPECT_TRUE(detail.canBuy);
  EXPECT_EQ(detail.incoming, -150);
  EXPECT_EQ(detail.nickName, L"王老师");

  // The same object is read again, this time with text where the list belongs, so the two items of
  // the first read must go.
  detail.FromJson(Parse(R"({"classCourseView":{"courseId":9,"status":2,
                           "courseItem":{"id":7,"phase":3}},"itemList":"x"})"));
  EXPECT_EQ(detail.courseId, 9u);
  EXPECT_EQ(detail.status, 2);
  EXPECT_EQ(detail.courseItem.id, 7u);
  EXPECT_EQ(detail.courseItem.phase, 3);
  EXPECT_TRUE(detail.itemList.empty());  // read again: replaced, not appended
}

TEST(ClassCourseRecordsTest, ListsSkipElementsThatAreNotObjects) {
  ClassCourseBillInfo bill;
  bill.FromJson(Parse(R"({"income":300,"courseItemList":[{"id":1,"money":100},7,null,
                         {"id":2,"money":200,"itemIndex":2}]})"));
  // Four elements go in; 7 and null are dropped without leaving a gap, so the item with id 2 moves
  // from position 3 to index 1.
  ASSERT_EQ(bill.courseItemList.size(), 2u);
  EXPECT_EQ(bill.courseItemList[1].id, 2u);
  EXPECT_EQ(bill.courseItemList[1].itemIndex, 2);
  // Reply data that is no object reads as an empty one.
  bill.FromJson(Parse("[1,2]"));
  // The 300 of the first read is overwritten by 0, not kept.
  EXPECT_EQ(bill.income, 0);
  EXPECT_TRUE(bill.courseItemList.empty());
}

TEST(ClassCourseRecordsTest, ShareReadsTheDescriptionTwiceAndScoresAsReals) {
  ClassCourseShareInfo share;
  share.FromJson(Parse(R"({"desc":"班课","id":7001,"url":"https://x/s","state":"12"})"));
  // One key fills two fields: desc holds the UTF-8 bytes, descW the wide text.
  EXPECT_EQ(share.desc, "班课");
  EXPECT_EQ(share.descW, L"班课");
  EXPECT_EQ(share.id, "7001");
  EXPECT_EQ(share.state, "12");

  ClassCourseAppraiseInfo appraise;
  appraise.FromJson(Parse(R"({"appraiseInfos":[{"score":4,"name":"林"},{"score":"4.5"}]})"));
  ASSERT_EQ(appraise.appraiseInfos.size(), 2u);
  EXPECT_FLOAT_EQ(appraise.appraiseInfos[0].score, 4.0f);
  EXPECT_FLOAT_EQ(appraise.appraiseInfos[1].score, 0.0f);  // text is not a score

  ClassCourseIntentInfo intent;
  intent.FromJson(Parse(R"({"teamId":31001,"intentStuViewList":[{"accid":2001,"name":"林"}]})"));
  // An id sent as a number lands in a text field as its decimal digits.
  EXPECT_EQ(intent.teamId, "31001");
  ASSERT_EQ(intent.intentStuViewList.size(), 1u);
  EXPECT_EQ(intent.intentStuViewList[0].accid, 2001u);
}

TEST(ClassCourseCreationRecordsTest, ConfigReading) {
  ClassCourseCreationConfig config;
  config.FromJson(Parse(R"({"titleMin":2,"descMax":300,"curTime":1700000000,
                           "totalRange":[6,8,"x",10],"numRange":{"a":1}})"));
  EXPECT_EQ(config.titleMax, 0);
  // The lesson title limit is titleMax plus 2: 0 gives 2 here, and 20 gives 22 after the second
  // read.
  EXPECT_EQ(config.lessonTitleMax, 2);
  EXPECT_EQ(config.curTime, 1700000000);
  // The text element is skipped and the numbers around it keep their order.
  EXPECT_EQ(config.totalRange, (std::vector<int32_t>{6, 8, 10}));
  EXPECT_TRUE(config.numRange.empty());
  config.FromJson(Parse(R"({"titleMax":20,"curTime":4294967296})"));
  EXPECT_EQ(config.lessonTitleMax, 22);
  EXPECT_EQ(config.curTime, 1700000000);  // out of range: kept
  // Unlike curTime, a range missing from the second read is emptied.
  EXPECT_TRUE(config.totalRange.empty());
}

TEST(ClassCourseCreationRecordsTest, DraftReading) {
  ClassCourseCreationCache draft;
  draft.FromJson(Parse(R"({"title":null,"countTotal":"8","gmtBegin":1800000000,
                          "coursePlanItemList":[{"gmtBegin":1800000000,"gmtEnd":1800003600},
                                                {"title":"第二课"}]})"));
  EXPECT_EQ(draft.title, L"");
  EXPECT_EQ(draft.countTotal, 0);
  EXPECT_EQ(draft.gmtBegin, 1800000000);
  ASSERT_EQ(draft.coursePlanItemList.size(), 2u);
  EXPECT_EQ(draft.coursePlanItemList[0].title, L"");
  EXPECT_EQ(draft.coursePlanItemList[1].title, L"第二课");
  draft.FromJson(Parse(R"({"coursePlanItemList":null})"));
  EXPECT_TRUE(draft.coursePlanItemList.empty());
}

// The values written by step 0 all differ, so two swapped fields would show in the text. The
// overall times match the first lesson's begin and the last lesson's end.
ClassCourseCreationCache SampleDraft() {
  ClassCourseCreationCache d;
  d.title = L"abc";
  d.desc = L"围棋入门";
  d.countTotal = 2;
  d.totalAmount = 12000;
  d.minNum = 1;
  d.maxNum = 6;
  d.minAge = 5;
  d.maxAge = 10;
  d.gmtBegin = 1800000000;
  d.gmtEnd = 1800090000;
  d.coursePlanItemList = {{L"第一课", 1800000000, 1800003600}, {L"第二课", 1800086400, 1800090000}};
  return d;
}

TEST(ClassCourseCreationRecordsTest, EachStepWritesItsOwnSectionAsStyledJson) {
  const ClassCourseCreationCache d = SampleDraft();
  // Members come out in alphabetical order because jsoncpp sorts object keys, so the order of
  // assignment cannot change these bytes.
  EXPECT_EQ(d.ToJson(0),
            "{\n"
            "   \"countTotal\" : 2,\n"
            "   \"desc\" : \"围棋入门\",\n"
            "   \"maxAge\" : 10,\n"
            "   \"maxNum\" : 6,\n"
            "   \"minAge\" : 5,\n"
            "   \"minNum\" : 1,\n"
            "   \"title\" : \"abc\",\n"
            "   \"totalAmount\" : 12000\n"
            "}\n");
  const std::string lessons =
      "{\n"
      // jsoncpp's styled layout puts an array of objects on a line of its own.
      "   \"coursePlanItemList\" : \n"
      "   [\n"
      "      {\n"
      "         \"gmtBegin\" : 1800000000,\n"
      "         \"gmtEnd\" : 1800003600,\n"
      "         \"title\" : \"第一课\"\n"
      "      },\n"
      "      {\n"
      "         \"gmtBegin\" : 1800086400,\n"
      "         \"gmtEnd\" : 1800090000,\n"
      "         \"title\" : \"第二课\"\n"
      "      }\n"
      "   ],\n"
      "   \"gmtBegin\" : 1800000000,\n"
      "   \"gmtEnd\" : 1800090000\n"
      "}\n";
  EXPECT_EQ(d.ToJson(1), lessons);
  EXPECT_EQ(d.ToJson(2), lessons);
  // Steps on either side of 0 to 2 have no section and write a bare JSON null.
  EXPECT_EQ(d.ToJson(3), "null\n");
  EXPECT_EQ(d.ToJson(-1), "null\n");

  ClassCourseCreationCache empty;
  // An empty lesson list is written as null rather than []; DraftReading shows that null reads
  // back as an empty list.
  EXPECT_EQ(empty.ToJson(1),
            "{\n"
            "   \"coursePlanItemList\" : null,\n"
            "   \"gmtBegin\" : 0,\n"
            "   \"gmtEnd\" : 0\n"
            "}\n");
}

TEST(ClassCourseCreationRecordsTest, DraftsAreEqualOnlyWithEqualLessonLists) {
  const ClassCourseCreationCache a = SampleDraft();
  ClassCourseCreationCache b = a;
  EXPECT_TRUE(a == b);
  // One second in the last lesson, with equal list lengths, must be enough to tell the drafts
  // apart.
  b.coursePlanItemList[1].gmtEnd += 1;
  EXPECT_TRUE(a != b);
  b = a;
  b.coursePlanItemList.pop_back();  // a prefix of the other list
  EXPECT_TRUE(a != b);
  b = a;
  b.title = L"abd";
  EXPECT_TRUE(a != b);
  // A draft read back from its own sections is the same draft.
  ClassCourseCreationCache read;
  read.FromJson(Parse(a.ToJson(0)));
  Json::Value times = Parse(a.ToJson(1));
  // The times are read into a separate draft, so the title and counts missing from that section
  // cannot disturb those already read.
  ClassCourseCreationCache timesOnly;
  timesOnly.FromJson(times);
  read.gmtBegin = timesOnly.gmtBegin;
  read.gmtEnd = timesOnly.gmtEnd;
  read.coursePlanItemList = timesOnly.coursePlanItemList;
  // This holds only if sections 0 and 1 together carry each compared field that SampleDraft sets.
  EXPECT_TRUE(read == a);
}

}  // namespace
