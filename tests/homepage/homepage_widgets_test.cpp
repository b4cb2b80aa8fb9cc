// The homepage's cards and rows on their own: what they show of a record and the
// heights they estimate from their texts.

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "common/meta_types.h"
#include "homepage/authentication_form_ex.h"
#include "homepage/evaluation_item_form_ex.h"
#include "homepage/homepage_style.h"
#include "homepage/profile_form_ex.h"
#include "homepage/score_form_ex.h"
#include "homepage/success_case_form_ex.h"
#include "homepage/success_case_item_form_ex.h"
#include "homepage/teacher_info_form_ex.h"
#include "ui/widget_test_util.h"

namespace {

// These tests build the homepage's cards, rows and panels directly, feed them records or call
// their answer slots by hand, and read the result back through the child widgets. No request is
// sent, so the order of the calls in a test stands for the order in which answers arrive. Several
// tests keep one widget through a series of inputs, which also shows that each input replaces what
// the last one left. The fixture prepares the UI and registers the meta types before each test.
class HomepageWidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::SetUpUi();
    RegisterMetaTypes();
  }
};

TEST_F(HomepageWidgetsTest, StarsAreTheScoreInFifthsTruncated) {
  struct Case {
    // The bar runs from 0 to 100. 4.99 is 99.8 and shows 99; 4.1 would be 82 on paper, but the
    // floating-point result falls just short of it and truncation leaves 81.
    double score;
    int value;
  } cases[] = {{0, 0}, {5, 100}, {2.5, 50}, {4.1, 81}, {4.99, 99}, {3.3, 66}, {4.5, 90}};
  for (const Case& c : cases) EXPECT_EQ(StarValue(c.score), c.value) << c.score;
}

TEST_F(HomepageWidgetsTest, TheTeacherCardShowsScorePriceAndFigures) {
  struct Case {
    double score;
    double price;
    const char* scoreText;
    int stars;
    const char* priceText;
  } cases[] = {
      {4.8, 0.0, "4.80", 96, "暂无定价"},
      {5, 120.0, "5.00", 100, "120.0元/课时"},
      {4.99, 0.01, "4.99", 99, "0.0元/课时"},
      {0, 123.45, "0.00", 0, "123.5元/课时"},
  };
  TeacherInfoFormEx card;
  // One decimal here, two once a record is set, so this text can be told from a real score of
  // zero, "0.00".
  EXPECT_EQ(card.score_label()->text(), QStringLiteral("0.0")) << "before any detail";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scoreText);
    PeerExtInfo info;
    info.name = "王老师";
    info.score = c.score;
    info.peerAmount = c.price;
    info.teachAge = 6;
    info.stuNumber = 128;
    info.teachMinites = 90;
    card.SetInfo(info);
    EXPECT_EQ(card.score_label()->text(), QString::fromUtf8(c.scoreText));
    EXPECT_EQ(card.star_bar()->value(), c.stars);
    EXPECT_EQ(card.price_label()->text(), QString::fromUtf8(c.priceText));
    EXPECT_EQ(card.teach_age_label()->text(), QStringLiteral("6年")) << "no teaching-age item";
    EXPECT_EQ(card.students_label()->text(), QStringLiteral("128人"));
    EXPECT_EQ(card.minutes_label()->text(), QStringLiteral("90分钟"));
  }
}

TEST_F(HomepageWidgetsTest, VerificationsAreMatchedWholeAndSetTheLook) {
  // The cases run on one card, so the empty list must take back both marks set by the case before
  // it. The last case differs from the known entries by a trailing space alone, which is enough to
  // fail the match.
  struct Case {
    std::vector<std::wstring> entries;
    bool qualification;
    bool identity;
  } cases[] = {
      {{L"考试审核认证"}, true, false},
      {{L"基本信息审核认证", L"考试审核认证"}, true, true},
      {{}, false, false},
      {{L"考试审核认证 ", L"基本信息审核认证 "}, false, false},
  };
  AuthenticationFormEx card;
  for (const Case& c : cases) {
    card.SetVerifyInfo(c.entries);
    EXPECT_EQ(card.qualification_label()->text(),
              c.qualification ? QStringLiteral("资质已认证") : QStringLiteral("资质未认证"));
    // The object name is what the style sheet's rules select by, so renaming one of these changes
    // the look unless the sheet follows.
    EXPECT_EQ(card.qualification_label()->objectName(),
              c.qualification ? QStringLiteral("lb_text_42") : QStringLiteral("lb_text_unid"));
    EXPECT_EQ(card.qualification_icon()->objectName(),
              c.qualification ? QStringLiteral("lb_auth_img") : QStringLiteral("lb_unauth"));
    EXPECT_EQ(card.identity_label()->text(),
              c.identity ? QStringLiteral("身份已认证") : QStringLiteral("身份未认证"));
    EXPECT_EQ(card.identity_icon()->objectName(),
              c.identity ? QStringLiteral("lb_id_img") : QStringLiteral("lb_unid"));
  }
}

TEST_F(HomepageWidgetsTest, TagsAreReplacedAndAnEmptyIntroductionShowsTheBlankText) {
  ProfileFormEx card;
  auto tags = [&] {
    QStringList shown;
    // The card is never shown, so isVisible() would be false for every label; isHidden() leaves
    // out just those hidden themselves, such as replaced tags that may still be children of the
    // card.
    for (QLabel* label : card.findChildren<QLabel*>(QStringLiteral("label_tags")))
      if (!label->isHidden()) shown << label->text();
    return shown;
  };
  card.SetTags({L"耐心", L"细致"});
  EXPECT_EQ(tags(), (QStringList{QStringLiteral("耐心"), QStringLiteral("细致")}));
  card.SetTags({L"幽默"});
  EXPECT_EQ(tags(), QStringList{QStringLiteral("幽默")}) << "the first call's tags are gone";
  card.SetTags({});
  EXPECT_TRUE(tags().isEmpty());

  card.SetIntroduce(L"擅长<b>死活</b>");
  EXPECT_TRUE(card.introduce_label()->text().contains(QStringLiteral("<b>死活</b>")));
  card.SetIntroduce(L"");
  EXPECT_EQ(card.introduce_label()->text(), QStringLiteral("老师还没有填写个人简介哦~"));
  EXPECT_EQ(card.introduce_label()->alignment(), Qt::AlignCenter);
}

// The case text's lines are estimated from its characters, markup included, in 708 px
// lines of 20 px: the row is the text's height plus 40.
TEST_F(HomepageWidgetsTest, ACaseRowIsSizedFromItsText) {
  SuccessCaseItemFormEx row;
  row.SetInfo({L"升段", L"2025-10-18", L""});
  // Empty text still counts as one line: 20 + 40 gives the label's 60, and 40 more the row's 100.
  EXPECT_EQ(row.FitHeight(), 100);
  EXPECT_EQ(row.text_label()->height(), 60);
  EXPECT_TRUE(row.dotted_line()->isHidden()) << "no text, no dotted line";

  row.SetInfo({L"升段", L"2025-10-18", std::wstring(400, L'棋')});
  EXPECT_FALSE(row.dotted_line()->isHidden());
  // The expected height is worked out with the label's own font and final text, so the test holds
  // whatever font the machine has.
  const QFontMetrics metrics(row.text_label()->font());
  const QString text = row.text_label()->text();
  int lines = 1, width = 0;
  // This has to repeat the row's estimate exactly: the last character is left out, and the one
  // that reaches 708 closes its line without carrying any width over. With characters 20 px wide,
  // the 36th reaches 720 and starts a new line.
  for (int i = 0; i + 1 < text.size(); ++i) {
    width += metrics.horizontalAdvance(text.at(i));
    if (width >= 708) {
      ++lines;
      width = 0;
    }
  }
  // Without real wrapping, the checks below would prove no more than the empty text did.
  ASSERT_GT(lines, 3) << "400 characters take several lines in any font";
  EXPECT_EQ(row.FitHeight(), lines * 20 + 80);
  EXPECT_EQ(row.height(), lines * 20 + 80);
}

TEST_F(HomepageWidgetsTest, TheCasePanelShowsTheFirstCaseOrItsBlankState) {
  SuccessCaseFormEx panel;
  panel.resize(744, 200);
  panel.show();
  panel.SlotGetCases(0, L"", {});
  EXPECT_TRUE(panel.more_button()->isHidden());
  EXPECT_FALSE(panel.blank_label()->isHidden());
  EXPECT_EQ(panel.blank_label()->text(), QStringLiteral("老师还没有上传成功案例哦~"));
  // The label's top edge, not its centre, lies at half the panel's height.
  EXPECT_EQ(panel.blank_label()->y(), panel.height() / 2);

  panel.SlotGetCases(0, L"", {{L"第一", L"2025", L"内容"}, {L"第二", L"2024", L""}});
  EXPECT_FALSE(panel.more_button()->isHidden());
  EXPECT_TRUE(panel.blank_label()->isHidden());
  EXPECT_EQ(panel.row()->title_label()->text(), QStringLiteral("第一"));

  // The list is empty here too, so a panel that ignored the code would take the error for a
  // teacher without cases and go blank.
  panel.SlotGetCases(7, L"出错了", {});
  EXPECT_EQ(panel.row()->title_label()->text(), QStringLiteral("第一")) << "errors change nothing";
  EXPECT_FALSE(panel.more_button()->isHidden());

  panel.SlotGetCases(0, L"", {{L"", L"2025", L"内容"}});
  // The blank label and the button part ways here: an untitled case brings the label back but
  // leaves the button, which an empty list hid.
  EXPECT_FALSE(panel.blank_label()->isHidden()) << "a case without a title is no case";
  EXPECT_FALSE(panel.more_button()->isHidden());
}

TEST_F(HomepageWidgetsTest, AnEvaluationRowIsAtLeast68PixelsAndDatedInLocalTime) {
  const char* oldTz = std::getenv("TZ");
  // Copied, because setenv may invalidate the pointer getenv returned.
  const std::string saved = oldTz ? oldTz : "";
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  // 1520212020 is 01:07 UTC, eight hours behind Shanghai. EXPECT rather than ASSERT, so that the
  // time zone is restored even after a failure.
  EXPECT_EQ(EvaluationTimeText(1520212020), L"2018-03-05 09:07");
  // An unset TZ must be unset again: an empty one would mean UTC instead of the system's zone.
  if (oldTz) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();

  for (const char* comment : {"", "好"}) {
    EvaluationItemFormEx row;
    row.SetCompact();
    EvaluateDetail detail;
    detail.comment = comment;
    detail.score = 4.1;
    row.SetInfo(detail);
    EXPECT_EQ(row.FitHeight(), 68) << comment;
    EXPECT_EQ(row.star_bar()->value(), 81);
  }
  EvaluationItemFormEx wrapped;
  EvaluateDetail detail;
  detail.comment = "第一行\n第二行";
  wrapped.SetInfo(detail);
  // In rich text a bare newline is mere white space, so the row has to turn it into a break.
  EXPECT_TRUE(wrapped.comment_label()->text().contains(QStringLiteral("第一行<br/>第二行")));

  EvaluationItemFormEx longName;
  detail.studentName = std::wstring(40, L'名');
  longName.SetInfo(detail);
  // Three plain dots, not the single ellipsis character.
  EXPECT_TRUE(longName.name_label()->text().endsWith(QStringLiteral("...")));
}

// The ratings panel's answers in isolation: the summary, the mode switch and the rows.
TEST_F(HomepageWidgetsTest, TheRatingsPanelFillsItsSummaryAndSwitchesMode) {
  ScoreFormEx panel;
  panel.SetListMode(false);
  BaseEvaluationInfo info;
  info.appraiseCnt = 3;
  info.goodAppraiseCnt = 2;
  info.midAppraiseCnt = 1;
  info.appraiseUserCnt = 2;
  info.avgCourseAppraiseScore = 4.25;
  // The last argument is the mode the answer belongs to; true does not match the summary mode set
  // above, so the answer is dropped.
  panel.SlotSetAppraiseList(0, L"", info, true);
  EXPECT_EQ(panel.score_label()->text(), QStringLiteral("0.0")) << "an answer of the other mode";

  panel.SlotSetAppraiseList(0, L"", info, false);
  EXPECT_EQ(panel.score_label()->text(), QStringLiteral("4.25"));
  EXPECT_EQ(panel.star_bar()->value(), 85);
  EXPECT_EQ(panel.all_button()->text(), QStringLiteral("全部(3)"));
  EXPECT_EQ(panel.good_button()->text(), QStringLiteral("好评(2)"));
  EXPECT_EQ(panel.mid_button()->text(), QStringLiteral("中评(1)"));
  EXPECT_EQ(panel.bad_button()->text(), QStringLiteral("差评(0)"));
  EXPECT_EQ(panel.students_label()->text(), QStringLiteral("2个学生"));
  // Two good out of three evaluations is 66.7%, shown as 67, whereas the stars truncate. Dividing
  // by the two students would give 100%.
  EXPECT_EQ(panel.rate_label()->text(), QStringLiteral("67%好评率")) << "rounded here";
  EXPECT_FALSE(panel.list_mode());
  EXPECT_FALSE(panel.more_button()->isHidden());

  std::vector<EvaluateDetail> seven(7);
  panel.SlotGetAppraiseList(0, L"", seven);
  ASSERT_EQ(panel.list()->count(), 5) << "the summary shows five rows";
  int heights = 0;
  for (int i = 0; i < panel.list()->count(); ++i)
    heights += panel.list()->itemWidget(panel.list()->item(i))->height();
  // Rows differ in height with their texts, so the list's height is summed from the rows
  // themselves.
  EXPECT_EQ(panel.list()->height(), heights + 16);
  EXPECT_EQ(panel.page(), 2);

  BaseEvaluationInfo none;
  panel.SlotSetAppraiseList(0, L"", none, false);
  // The answer came for summary mode, but a count of zero makes the panel switch itself. The rate
  // must also cope with zero out of zero.
  EXPECT_TRUE(panel.list_mode()) << "no evaluations: the list grows in place";
  EXPECT_TRUE(panel.more_button()->isHidden());
  EXPECT_EQ(panel.rate_label()->text(), QStringLiteral("0%好评率"));
  // This relies on the switch just made: the panel is now in list mode, where an empty answer
  // leaves the blank label hidden.
  panel.SlotGetAppraiseList(0, L"", {});
  EXPECT_TRUE(panel.blank_label()->isHidden()) << "the blank label is for summary mode";
}

}  // namespace
