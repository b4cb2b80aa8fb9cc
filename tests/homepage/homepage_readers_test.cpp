// The reply readers of the appraisal and demand requests, the star bar's press table,
// the countdown ring's time text and the tooltip's wrapping.

#include <gtest/gtest.h>

#include <algorithm>

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "api/api_result.h"
#include "common/json_util.h"
#include "homepage/appraise_manager.h"
#include "homepage/case_manager.h"
#include "homepage/case_tooltip_form_ex.h"
#include "homepage/dictionary_manager.h"
#include "homepage/evaluate_form_ex.h"
#include "homepage/round_process_bar.h"
#include "widget_test_util.h"

namespace {

// Checks code that needs no service: JSON texts go through Reply, which parses them and wraps the
// result, into the static reply readers, whose structures are compared field by field. A text that
// does not parse is reported as a failure of the test. The star bar and countdown ring are driven
// directly through presses and times, and the tooltip's wrapping is measured with a font of the
// same size. The dictionary cache is the one piece of state shared through a singleton, so its
// test clears it before and after use.
ApiResult Reply(const std::string& json) {
  Json::Value root;
  EXPECT_TRUE(json_util::ParseJson(json, root)) << json;
  return ApiResult(root);
}

TEST(AppraisalReaders, BillNeedAndLessons) {
  // The reply's keys differ from the fields they fill: scholarName becomes teacherName, parentName
  // becomes studentName, gmtCreate becomes startTime and scholarGet becomes teacherGet. The time
  // is kept in milliseconds, as sent.
  const AppraiseBillInfo bill = AppraiseManager::ReadOnlineCourse(Reply(
      R"({"code":0,"msg":"","data":{"scholarName":"王老师","gmtCreate":1700000000000,"gmtEnd":1700000600000,
          "price":30,"parentPay":30,"dealCharge":6,"parentName":"小明","parentPortrait":"https://x/p.png"}})"));
  EXPECT_EQ(bill.teacherName, L"王老师");
  EXPECT_EQ(bill.studentName, L"小明");
  EXPECT_EQ(bill.startTime, 1700000000000);
  EXPECT_EQ(bill.teacherGet, 0) << "no scholarGet";
  EXPECT_EQ(bill.dealCharge, 6);
  EXPECT_EQ(bill.courseId, 0) << "not in this reply";
  // A code other than 0 makes the reader ignore data even when it is present and well formed.
  const AppraiseBillInfo failed = AppraiseManager::ReadOnlineCourse(
      Reply(R"({"code":5,"msg":"x","data":{"scholarGet":9,"parentName":"小明"}})"));
  EXPECT_EQ(failed.teacherGet, 0);
  EXPECT_TRUE(failed.studentName.empty());

  struct NeedCase {
    const char* reply;
    bool need;
  };
  // Only code 0 together with data true means an appraisal is needed; absent or null data and a
  // failed reply all count as no.
  const NeedCase needs[] = {
      {R"({"code":0,"data":true})", true},
      {R"({"code":0})", false},
      {R"({"code":0,"data":null})", false},
      {R"({"code":-1,"data":true})", false},
  };
  for (const NeedCase& c : needs) EXPECT_EQ(AppraiseManager::ReadNeedAppraise(Reply(c.reply)), c.need) << c.reply;

  EXPECT_TRUE(AppraiseManager::ReadUncommentedLessons(Reply(R"({"code":0,"data":null})")).empty());
  EXPECT_TRUE(AppraiseManager::ReadUncommentedLessons(Reply(R"({"code":0,"data":[]})")).empty());
  const auto lessons = AppraiseManager::ReadUncommentedLessons(Reply(
      R"({"code":0,"data":[{"courseId":12345.9,"teacherGet":8,"dealCharge":2,"studentName":"甲"},
                           {"courseId":5000000001,"studentName":"乙","scholarName":"不读"}]})"));
  ASSERT_EQ(lessons.size(), 2u);
  // A fractional id loses its fraction and is not rounded: 12345.9 becomes 12345.
  EXPECT_EQ(lessons[0].courseId, 12345);
  EXPECT_EQ(lessons[1].courseId, 5000000001LL) << "an id above 32 bits stays whole";
  EXPECT_TRUE(lessons[1].teacherName.empty());
  const AppraiseFormInfo info = AppraiseManager::MakeFormInfo(lessons[0]);
  EXPECT_EQ(info.studentName, "甲");
  EXPECT_DOUBLE_EQ(info.income, 8);
  EXPECT_DOUBLE_EQ(info.serviceFee, 2);
  // The gross income is the sum of what the teacher gets and the charge, 8 + 2.
  EXPECT_DOUBLE_EQ(info.grossIncome, 10);

  EXPECT_TRUE(AppraiseManager::ReadStandardAppraises(Reply(R"({"code":0,"data":{"id":1}})")).empty());
  StandardAppraiseQueue texts = AppraiseManager::ReadStandardAppraises(
      Reply(R"({"code":0,"data":[{"id":3,"content":"A"},{"id":1,"content":"B"}]})"));
  ASSERT_EQ(texts.size(), 2u);
  // The queue keeps the order of the reply, so id 3 comes before id 1.
  EXPECT_EQ(texts.front().content, L"A");
  EXPECT_EQ(texts.front().id, 3);
}

TEST(AppraisalReaders, AmountsKeepTwoDecimalsWithoutTheSign) {
  EXPECT_EQ(AbsAmountText(80), "80.00");
  EXPECT_EQ(AbsAmountText(-3.5), "3.50");
  EXPECT_EQ(AbsAmountText(-12.5), "12.50");
  EXPECT_EQ(AbsAmountText(0), "0.00");
  // The double nearest to 2.345 lies slightly above it, so two decimals give 2.35.
  EXPECT_EQ(AbsAmountText(2.345), "2.35");
  // A negative amount that rounds to nothing must not show as "-0.00".
  EXPECT_EQ(AbsAmountText(-0.001), "0.00");
  EXPECT_EQ(AbsAmountText(12345678901.23), "12345678901.23");
  EXPECT_EQ(AbsAmountText(-98765432109876.5), "98765432109876.50");
  // Whole however long: never cut at a buffer's end.
  const std::string huge = AbsAmountText(-1e70);
  // 1e70 has 71 digits before the point, and ".00" adds three. Only the leading digits are
  // compared, since a double cannot hold this number exactly.
  EXPECT_EQ(huge.size(), 74u);
  EXPECT_EQ(huge.substr(0, 10), "1000000000");
  EXPECT_EQ(huge.substr(71), ".00");
}

TEST(DemandReaders, PageKeepsTheFirstOfARepeatedIdAndReadsEveryField) {
  const StudentCaseInfoMap demands = CaseManager::ReadDemandPage(Reply(
      R"({"code":0,"data":[{"id":9,"age":7,"parentName":"张女士","portraiUrl":"u","priceMin":"1.5",
          "priceMax":2,"remainSeconds":7260,"pickCount":2,"isPicked":true,"remainPicks":0},
          {"id":9,"parentName":"重复"},{"id":3,"comment":"备注"},"not an object"]})"));
  // Four elements give two demands: the second with id 9 is dropped and the string is skipped
  // without spoiling the rest.
  ASSERT_EQ(demands.size(), 2u);
  const StudentCaseInfo& first = demands.at(9);
  EXPECT_EQ(first.parentName, L"张女士");
  // Prices and ages are held as text, whether the reply sends a number or a string.
  EXPECT_EQ(first.age, "7") << "a number arrives as its text";
  EXPECT_EQ(first.priceMax, "2");
  EXPECT_EQ(first.portraiUrl, "u");
  EXPECT_EQ(first.remainSeconds, 7260);
  EXPECT_TRUE(first.isPicked);
  EXPECT_FALSE(first.isNew);
  EXPECT_EQ(demands.at(3).comment, L"备注");
  EXPECT_EQ(demands.at(3).remainPicks, 0);
  EXPECT_TRUE(CaseManager::ReadDemandPage(Reply(R"({"code":0,"data":{}})")).empty());
  EXPECT_TRUE(CaseManager::ReadDemandPage(Reply(R"({"code":7,"data":[{"id":1}]})")).empty());
}

TEST(ContentItems, MergeAddsOverwritesAndKeeps) {
  DictionaryManager& cache = DictionaryManager::Instance();
  // The cache is shared by the whole process, so items left by other code could otherwise change
  // the lookups below.
  cache.ClearForTesting();
  Json::Value first;
  json_util::ParseJson(R"([{"id":2,"content":"乙"},{"id":1,"content":"甲","flag":4,"itemIndex":9},
                          {"id":2,"content":"乙二"}])", first);
  cache.MergeType(900, first);
  EXPECT_FALSE(cache.IsEmpty());
  EXPECT_EQ(cache.GetItemContent(900, 2), L"乙二") << "the later element of one id wins";
  Json::Value second;
  json_util::ParseJson(R"([{"id":3,"content":"丙"},{"id":1,"content":"乙二"}])", second);
  cache.MergeType(900, second);
  EXPECT_EQ(cache.GetItemContent(900, 1), L"乙二");
  EXPECT_EQ(cache.GetItemContent(900, 2), L"乙二") << "ids missing from a reload stay";
  EXPECT_EQ(cache.GetItemContent(900, 3), L"丙");
  // After the second merge ids 1 and 2 carry the same text, so the reverse lookup has to choose
  // between them.
  EXPECT_EQ(cache.GetItemIdByContent(900, L"乙二"), 1) << "the smallest id of equal texts";
  EXPECT_EQ(cache.GetItemIdByContent(900, L"无"), -1);
  EXPECT_EQ(cache.GetItemContent(900, 7), L"");
  EXPECT_EQ(cache.GetItemContent(901, 1), L"");
  cache.MergeType(902, Json::Value(Json::objectValue));
  // The type gets no set at all, which callers of FindSet must expect as a null pointer.
  EXPECT_EQ(cache.FindSet(902), nullptr) << "an object is not a list of items";
  std::vector<int> order;
  cache.FindSet(900)->ForEach([&order](const DictionaryManager::Item& item) { order.push_back(item.id); });
  // Items are visited by ascending id, although id 2 arrived first and id 3 in a later merge.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  cache.ClearForTesting();
}

TEST(StarBar, APressChoosesWholeStarsByItsX) {
  struct Case {
    int x;
    int stars;
    int value;
  };
  // The positions come in pairs around each border: 44 is the last x of one star and 45 the first
  // of two. The bar's fill values are a table of their own and not multiples of 20.
  const Case cases[] = {{9, 0, 0},    {10, 1, 19},   {44, 1, 19},  {45, 2, 42},
                        {96, 2, 42},  {97, 3, 64},   {140, 3, 64}, {141, 4, 85},
                        {185, 4, 85}, {186, 5, 100}, {209, 5, 100}};
  BigStarFormEx bar(true);
  QSignalSpy spy(&bar, &BigStarFormEx::SignalPercent);
  for (const Case& c : cases) {
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(c.x, 16));
    ASSERT_FALSE(spy.isEmpty());
    // Taking the signal out of the spy empties it for the next round, so a press that emitted
    // nothing would be noticed.
    EXPECT_EQ(spy.takeLast().at(0).toInt(), c.stars) << c.x;
    EXPECT_EQ(bar.bar()->value(), c.value) << c.x;
  }
  // A bar built with false ignores presses: it sends no signal and stays at its full starting
  // value.
  BigStarFormEx still(false);
  QSignalSpy stillSpy(&still, &BigStarFormEx::SignalPercent);
  QTest::mouseClick(&still, Qt::LeftButton, Qt::NoModifier, QPoint(50, 16));
  EXPECT_TRUE(stillSpy.isEmpty());
  EXPECT_EQ(still.bar()->value(), 100);
  still.SetScore(3.3);
  // A score fills the bar in proportion, 3.3 / 5 = 66 percent, unlike a press, where three stars
  // give 64.
  EXPECT_EQ(still.bar()->value(), 66);
}

TEST(CountdownRing, TimeTextAndArc) {
  struct Case {
    int64_t seconds;
    const char* text;
  };
  // Hours and minutes are shown where there are minutes, as 7260 s is two hours and one minute. 59
  // s appears as seconds, and a single digit is padded with a blank.
  const Case cases[] = {{7260, "02:01"}, {60, "00:01"}, {59, "00:59"},
                        {5, "00: 5"},    {0, "00: 0"},  {3605, "00: 5"}};
  for (const Case& c : cases) {
    RoundProcessBar ring;
    ring.SetTime(c.seconds, true);
    EXPECT_EQ(ring.timeLabel()->text(), QString::fromUtf8(c.text)) << c.seconds;
  }
  EXPECT_EQ(RoundProcessBar::SpanOf(0), 0);
  // Qt measures arcs in sixteenths of a degree, so a full turn is 5760 units for the 86400 s of a
  // day, or 15 s a unit.
  EXPECT_EQ(RoundProcessBar::SpanOf(43200), 180 * 16);
  EXPECT_EQ(RoundProcessBar::SpanOf(86400), 360 * 16);
}

// A ring repaints when its arc moves (every 15 s of a day's turn), not on every tick.
TEST(CountdownRing, RepaintsOnlyWhenTheArcMoves) {
  struct Paints : QObject {
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++count;
      // Returning false lets the event go on to the ring; the filter only counts it.
      return false;
    }
    int count = 0;
  } paints;
  RoundProcessBar ring;
  ring.SetTime(140, true);  // span 9 down to 135 s, 8 from 134 s; the text stays "00:02"
  ring.installEventFilter(&paints);
  ring.show();
  // The first paint after show() must be over before counting starts, or it would be taken for one
  // caused by a step.
  ASSERT_TRUE(uitest::WaitUntil([&paints] { return paints.count > 0; }));
  const struct {
    int64_t seconds;
    // The span is the seconds divided by 15 and truncated: 135 gives 9, 134 gives 8, and 120 still
    // gives 8. The steps stop there because at 119 the minute text would change as well.
    bool repaints;
  } steps[] = {{139, false}, {137, false}, {135, false}, {134, true}, {130, false}, {120, false}};
  for (const auto& step : steps) {
    const int before = paints.count;
    ring.SetTime(step.seconds, false);
    // A repaint is only scheduled by the change, so the event loop has to run before the count is
    // compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.count > before, step.repaints) << step.seconds;
  }
}

TEST(CountdownRing, TextChangesOnlyWhenAMinuteFallsOrUnderOne) {
  RoundProcessBar ring;
  ring.SetTime(125, true);
  EXPECT_EQ(ring.timeLabel()->text(), "00:02");
  // From 125 down to 120 the minute value stays 2; 119 is the first second with the value 1.
  for (int64_t s = 124; s >= 120; --s) ring.SetTime(s, false);
  EXPECT_EQ(ring.timeLabel()->text(), "00:02");
  ring.SetTime(119, false);
  EXPECT_EQ(ring.timeLabel()->text(), "00:01");
  ring.SetTime(59, false);
  EXPECT_EQ(ring.timeLabel()->text(), "00:59");
  ring.SetTime(58, false);
  EXPECT_EQ(ring.timeLabel()->text(), "00:58");

  // Across an hour: the minute value rises at 3599, so the text stays until it falls.
  ring.SetTime(3601, false);
  EXPECT_EQ(ring.timeLabel()->text(), "00: 1");
  ring.SetTime(3600, false);
  EXPECT_EQ(ring.timeLabel()->text(), "00: 0");
  for (int64_t s = 3599; s >= 3540; --s) ring.SetTime(s, false);
  EXPECT_EQ(ring.timeLabel()->text(), "00: 0");
  ring.SetTime(3539, false);
  EXPECT_EQ(ring.timeLabel()->text(), "00:58");

  // Elapsed time arrives in milliseconds and counts in whole seconds per call. 1500 takes one
  // second off 3539, and its other 500 are not carried over, as with the next 999 they would have
  // made another second.
  ring.changeCurrentTime(1500);
  EXPECT_EQ(ring.secondsLeft(), 3538);
  ring.changeCurrentTime(999);
  EXPECT_EQ(ring.secondsLeft(), 3538);
  EXPECT_EQ(ring.timeLabel()->text(), "00:58");
}

TEST(DemandTooltip, WrapsAfterTheCharacterThatReachesTheLimit) {
  QFont font(QStringLiteral("Microsoft YaHei"));
  font.setPixelSize(13);
  const QFontMetrics metrics(font);
  QString text = QString(60, QChar(0x5B57));  // 60 CJK characters, far beyond one line
  const QString original = text;
  // The text is changed in place and the needed width is returned. If a character is 13 pixels
  // wide, 22 of them reach exactly 286, and the 60 split into 22, 22 and 16.
  const int width = CaseTooltipFormEx::WrapTextToWidth(text, 14, 13, 286);
  const QStringList lines = text.split('\n');
  ASSERT_GT(lines.size(), 1);
  // Wrapping may only insert line feeds; taking them out has to give back the same text.
  EXPECT_EQ(QString(text).remove('\n'), original);
  int widest = 0;
  for (int i = 0; i < lines.size(); ++i) {
    const int w = metrics.horizontalAdvance(lines[i]);
    widest = std::max(widest, w);
    if (i + 1 < lines.size()) {
      EXPECT_GE(w, 286) << "a line ends only once it reaches the limit";
      EXPECT_LT(metrics.horizontalAdvance(lines[i].left(lines[i].size() - 1)), 286)
          << "right after the character that reached it";
    }
  }
  // The width follows the widest line, which may exceed the limit by part of a character, plus a
  // fixed 36 pixels for these arguments.
  EXPECT_EQ(width, widest + 36);

  QString broken = QStringLiteral("短\n") + QString(10, QChar(0x5B57));
  CaseTooltipFormEx::WrapTextToWidth(broken, 0, 13, 286);
  EXPECT_EQ(broken.count('\n'), 1) << "an existing line feed starts a new line";

  // A text whose last character reaches the limit gets no trailing line feed.
  QString exact;
  while (metrics.horizontalAdvance(exact) < 286) exact.append(QChar(0x5B57));
  CaseTooltipFormEx::WrapTextToWidth(exact, 0, 13, 286);
  EXPECT_FALSE(exact.contains('\n'));

  QString before = QStringLiteral("x");
  CaseTooltipFormEx::SetTooltipText(before);  // no instance yet: nothing happens
  EXPECT_EQ(before, QStringLiteral("x"));
}

}  // namespace
