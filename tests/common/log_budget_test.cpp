// Lines caused by one outside party fill at most their share of the logs per minute.
#include "common/log_budget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/log.h"
#include "log_test_util.h"
#include "support/test_env.h"

namespace {

class LogBudgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::wstring dir = testenv::MakeTempDir(QStringLiteral("budget")).toStdWString();
    common_ = dir + L"log.txt";
    lesson_ = dir + L"lesson.log";
    LogCommon::Instance()->GetWriter()->SetPath(common_);
    LogClassOnline::Instance()->GetWriter()->SetPath(lesson_);
  }
  void TearDown() override {
    LogCommon::Instance()->GetWriter()->SetPath(L"");
    LogClassOnline::Instance()->GetWriter()->SetPath(L"");
  }
  // Lines of both logs with text in them.
  size_t Count(const std::string& text) const {
    size_t count = 0;
    for (const std::wstring& path : {common_, lesson_}) {
      const std::string all = logtest::ReadAll(path);
      for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
        ++count;
    }
    return count;
  }

  int64_t now_ = 1000;
  std::wstring common_, lesson_;
};

// A line of this message is about 100 characters; the share takes a few of them.
void Line(int i) { LOG_WAR(L"peer line {0} padded to some length ..................") << i; }
void LessonLine(int i) { CLOG_O2O(L"peer lesson line {0} ....................") << i; }

TEST_F(LogBudgetTest, ASideFillsItsShareThenItsLinesAreCountedUntilTheNextMinute) {
  LogBudget budget(L"the test peer", 1000, [this] { return now_; });
  {
    LogBudgetScope scope(&budget);
    for (int i = 0; i < 50; ++i) i % 2 ? Line(i) : LessonLine(i);
  }
  const size_t first = Count("peer line") + Count("peer lesson line");
  EXPECT_GE(first, 5u);
  EXPECT_LE(first, 12u) << "both logs draw on the one share";
  EXPECT_EQ(budget.LeftOutLines(), 50u - first);
  // Outside the scope, lines are written whatever the share.
  for (int i = 0; i < 20; ++i) LOG_WAR(L"outside line {0}") << i;
  EXPECT_EQ(Count("outside line"), 20u);
  now_ += 59999;
  {
    LogBudgetScope scope(&budget);
    Line(200);
  }
  EXPECT_EQ(Count("peer line 200"), 0u) << "still the same minute";
  EXPECT_EQ(Count("were left out"), 0u);
  now_ += 1;
  {
    LogBudgetScope scope(&budget);
    Line(201);
  }
  EXPECT_EQ(Count("peer line 201"), 1u);
  ASSERT_EQ(Count("were left out"), 1u);
  const std::string all = logtest::ReadAll(common_);
  EXPECT_NE(all.find(std::to_string(50 - first + 1) + " log lines"), std::string::npos);
  EXPECT_NE(all.find("the test peer"), std::string::npos);
  EXPECT_LT(all.find("were left out"), all.find("peer line 201")) << "the summary comes first";
}

TEST_F(LogBudgetTest, ScopesNestAndEachSideHasItsOwnShare) {
  LogBudget peer(L"peer", 300, [this] { return now_; });
  LogBudget own(L"own", 300, [this] { return now_; });
  {
    LogBudgetScope outer(&peer);
    for (int i = 0; i < 20; ++i) Line(i);
    {
      LogBudgetScope inner(&own);
      Line(1000);
    }
    Line(1001);  // the outer share again, spent
  }
  EXPECT_EQ(Count("peer line 1000"), 1u);
  EXPECT_EQ(Count("peer line 1001"), 0u);
  EXPECT_EQ(own.LeftOutLines(), 0u);
  // A clock set back starts a new minute; a reset forgets what was left out.
  now_ -= 5;
  {
    LogBudgetScope scope(&peer);
    Line(1002);
  }
  EXPECT_EQ(Count("peer line 1002"), 1u);
  peer.Reset();
  EXPECT_EQ(peer.LeftOutLines(), 0u);
  {
    LogBudgetScope scope(&peer);
    Line(1003);
  }
  EXPECT_EQ(Count("peer line 1003"), 1u);
  EXPECT_EQ(Count("were left out"), 1u) << "only the minute set back had one to say";
}

}  // namespace
