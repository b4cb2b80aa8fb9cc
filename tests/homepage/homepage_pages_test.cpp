// The homepage, its ratings panel and the evaluation and success-case pages against the
// service double: what they ask for, what they show of the answers, paging and failures.

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "common/meta_types.h"
#include "homepage/all_evaluation_form_ex.h"
#include "homepage/all_success_case_form_ex.h"
#include "homepage/authentication_form_ex.h"
#include "homepage/eva_list_form_ex.h"
#include "homepage/evaluation_item_form_ex.h"
#include "homepage/homepage_manager.h"
#include "homepage/homepage_shell_hooks.h"
#include "homepage/main_homepage_form_ex.h"
#include "homepage/profile_form_ex.h"
#include "homepage/score_form_ex.h"
#include "homepage/success_case_form_ex.h"
#include "homepage/success_case_item_form_ex.h"
#include "homepage/teacher_info_form_ex.h"
#include "support/service_suite.h"
#include "ui/msg_box.h"
#include "ui/widget_test_util.h"

namespace {

// Drives the homepage widgets against a service double: a page or panel sends its requests, the
// event loop runs until the answer shows in the widgets, and the requests the double recorded are
// then compared field by field. Calls into the shell land in counters and a list on the fixture,
// by way of hooks set before a test and cleared after it. The teacher whose data is asked for sits
// in the HomepageManager singleton, so it is shared by whatever a test creates. Widgets can show
// an answer before the double has recorded its request, so a wait for the record precedes the
// checks of sent fields.
constexpr char kDetailPath[] = "/member/external/teacher/teachers/detail-view";
constexpr char kCasePath[] = "/member/external/teacher/case";
constexpr char kListPath[] = "/rate/external/course-appraise";
constexpr char kStatsPath[] = "/rate/external/course-appraise/stats";
// This is 2^32 + 1, so an id squeezed into 32 bits anywhere on its way would come out as 1 and
// fail the comparisons below.
constexpr long long kDemoTeacher = 4294967297LL;
// The double's demo teacher has 26 evaluations: 21 good, 3 middle, 2 bad.
constexpr int kDemoEvaluations = 26;

class HomepagePagesTest : public testenv::ServiceDoubleSuite {
 protected:
  void SetUp() override {
    ServiceDoubleSuite::SetUp();
    uitest::SetUpUi();
    RegisterMetaTypes();
    PointClientAtServiceAsDemoTeacher();
    loadingShown_ = 0;
    loadingHidden_ = 0;
    switches_.clear();
    HomepageShellHooks hooks;
    // The hooks capture this fixture by pointer, so they must not outlive it; TearDown replaces
    // them with empty ones before the fixture is destroyed.
    hooks.show_loading = [this](bool show) { ++(show ? loadingShown_ : loadingHidden_); };
    hooks.switch_form = [this](int form, int sub, QVariant data) {
      switches_.push_back({form, sub, data});
    };
    SetHomepageShellHooks(hooks);
    // The singleton keeps its value from test to test, and one test below changes it to 1001, so
    // each test has to start by setting it.
    HomepageManager::GetInstance()->teacherId = kDemoTeacher;
  }
  // The order matters: requests run out first, then queued events are delivered, and only then are
  // the hooks dropped, so that a last answer still finds the counters it reports to.
  void TearDown() override {
    // Nothing of this test is still on its way: a late answer would reach the next test's
    // pages through the manager's signals, and its request the next test's record.
    EXPECT_TRUE(uitest::WaitUntil([] { return HomepageManager::RequestsInFlight() == 0; }));
    // An answer may have queued further events by the time the request count reaches zero; they
    // are delivered here while the hooks are still in place.
    QCoreApplication::sendPostedEvents();
    SetHomepageShellHooks({});
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<MsgBox*>(w)) w->close();
    // A box left open would make the next test's wait for a message box end at once, before its
    // own failure was reported.
    uitest::WaitUntil([] { return OpenMsgBoxes().empty(); });
  }

  // Message boxes are found among the application's top-level windows, as the pages hand out no
  // pointer to them. A closed box that still exists is not counted.
  static std::vector<MsgBox*> OpenMsgBoxes() {
    std::vector<MsgBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<MsgBox*>(w); box && box->isVisible()) boxes.push_back(box);
    return boxes;
  }
  // The text may be part of any label inside the box, so a caller need not know which label
  // carries the message.
  static bool MsgBoxSays(const QString& text) {
    for (MsgBox* box : OpenMsgBoxes())
      for (QLabel* label : box->findChildren<QLabel*>())
        if (label->text().contains(text)) return true;
    return false;
  }
  // Gives the double's record for one path as an array, in the order the requests were recorded.
  // Tests that expect an exact size rely on the record holding nothing from before them.
  static Json::Value Requests(const std::string& path) {
    return FetchJson("/__test/requests?path=" + path);
  }
  // True once at least this many requests are recorded, so it does not rule out more. A test that
  // means exactly that many checks the size afterwards.
  static bool WaitForRequests(const std::string& path, Json::ArrayIndex count) {
    return uitest::WaitUntil([&] { return Requests(path).size() >= count; });
  }
  // From now on the service answers every evaluation page with these comments, five stars
  // each; true once it has them.
  static bool ServeComments(const std::vector<QString>& comments) {
    Json::Value body;
    body["code"] = 0;
    body["msg"] = "";
    for (const QString& comment : comments) {
      Json::Value row;
      row["studentName"] = "学生";
      row["score"] = 5;
      row["rateTime"] = 1520211000;
      row["comment"] = comment.toStdString();
      // The first append turns the absent data value into an array; with an empty list of comments
      // the reply would have no data key at all.
      body["data"].append(row);
    }
    // The body does not depend on the page number asked for, so a test that loaded a second page
    // would get the same rows again.
    return Service()
               .Fetch("POST", std::string("/__test/fault?path=") + kListPath + "&kind=body",
                      Json::FastWriter().write(body), {"Content-Type: application/json"})
               .status == 200;
  }
  // Counts rows at any depth below the parent. isHidden() looks only at the row's own flag, so
  // rows scrolled out of sight, or inside a parent not yet shown, still count.
  template <typename Row>
  static int VisibleRows(QWidget* parent) {
    int n = 0;
    for (Row* row : parent->findChildren<Row*>())
      if (!row->isHidden()) ++n;
    return n;
  }

  // One call to the shell's switch hook, kept with its data as a QVariant so that a test can check
  // the type as well as the value.
  struct Switch {
    int form;
    int sub;
    QVariant data;
  };
  int loadingShown_ = 0;
  int loadingHidden_ = 0;
  std::vector<Switch> switches_;
};

TEST_F(HomepagePagesTest, ARefreshAsksOnceForDetailAndCasesAndFillsEveryCard) {
  MainHomepageFormEx page;
  page.show();
  // Moves away from the top first; without this the check for 0 after the refresh would pass on a
  // page that had never scrolled.
  page.scroll_area()->verticalScrollBar()->setValue(200);
  page.Refresh();
  EXPECT_EQ(page.scroll_area()->verticalScrollBar()->value(), 0) << "a refresh shows the top";
  EXPECT_EQ(loadingShown_, 1);
  ASSERT_TRUE(uitest::WaitUntil(
      [&] { return page.teacher_card()->name_label()->text() == QStringLiteral("王老师"); }));
  // The double records a request once it has answered it.
  ASSERT_TRUE(WaitForRequests(kDetailPath, 1));
  const Json::Value detail = Requests(kDetailPath);
  ASSERT_EQ(detail.size(), 1u);
  EXPECT_EQ(detail[0]["fields"]["teacherId"].asString(), "4294967297");
  // The double records a request once it has answered it.
  ASSERT_TRUE(WaitForRequests(kCasePath, 1));
  const Json::Value cases = Requests(kCasePath);
  ASSERT_EQ(cases.size(), 1u);
  EXPECT_EQ(cases[0]["fields"]["teacherId"].asString(), "4294967297");

  EXPECT_EQ(page.teacher_card()->score_label()->text(), QStringLiteral("4.86"));
  EXPECT_EQ(page.teacher_card()->price_label()->text(), QStringLiteral("120.0元/课时"));
  EXPECT_EQ(page.authentication_card()->identity_label()->text(), QStringLiteral("身份已认证"));
  // The tag labels share one object name, and unused ones may exist hidden, so only those not
  // hidden are counted.
  int tags = 0;
  for (QLabel* label : page.profile_card()->findChildren<QLabel*>(QStringLiteral("label_tags")))
    tags += !label->isHidden();
  EXPECT_EQ(tags, 5);
  ASSERT_TRUE(uitest::WaitUntil([&] {
    return page.success_case_card()->row()->title_label()->text() ==
           QStringLiteral("8岁学员半年从15级升到5级");
  }));

  // The ratings panel reloads once the detail has come: statistics and ten of all levels.
  ASSERT_TRUE(uitest::WaitUntil(
      [&] { return page.score_card()->all_button()->text() == QStringLiteral("全部(26)"); }));
  // The double records a request once it has answered it.
  ASSERT_TRUE(WaitForRequests(kStatsPath, 1));
  const Json::Value stats = Requests(kStatsPath);
  ASSERT_EQ(stats.size(), 1u);
  EXPECT_EQ(stats[0]["fields"]["teacherIds"].asString(), "[4294967297]");
  // The double records a request once it has answered it.
  ASSERT_TRUE(WaitForRequests(kListPath, 1));
  const Json::Value list = Requests(kListPath);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["fields"]["page"].asString(), "1");
  EXPECT_EQ(list[0]["fields"]["pageSize"].asString(), "10");
  EXPECT_EQ(list[0]["fields"]["rateLevel"].asString(), "");
  EXPECT_EQ(list[0]["fields"]["rateType"].asString(), "appraise");
  // The request asked for ten rows, yet the panel is expected to hold five.
  ASSERT_TRUE(uitest::WaitUntil([&] { return page.score_card()->list()->count() == 5; }));
  EXPECT_EQ(page.score_card()->good_button()->text(), QStringLiteral("好评(21)"));
  EXPECT_FALSE(page.score_card()->more_button()->isHidden());
}

TEST_F(HomepagePagesTest, AFailedDetailIsReportedAndTheRatingsStillReload) {
  // The fault has to be in place before the refresh, or the detail request could be answered
  // normally.
  SetFault(kDetailPath, "server_error");
  MainHomepageFormEx page;
  page.Refresh();
  ASSERT_TRUE(uitest::WaitUntil([] { return !OpenMsgBoxes().empty(); }));
  EXPECT_TRUE(MsgBoxSays(QString()));  // a box over the page
  EXPECT_TRUE(page.teacher_card()->name_label()->text().isEmpty()) << "the card keeps its state";
  EXPECT_TRUE(WaitForRequests(kStatsPath, 1)) << "the ratings panel reloads all the same";
  EXPECT_GE(loadingHidden_, 1);
}

TEST_F(HomepagePagesTest, AFilterAsksForFiveOfItsLevelAndTheChosenFilterAsksNothing) {
  ScoreFormEx panel;
  panel.SetListMode(false);
  panel.show();
  panel.Reload();
  ASSERT_TRUE(WaitForRequests(kListPath, 1));
  ASSERT_TRUE(uitest::WaitUntil([&] { return panel.list()->count() == 5; }));

  QTest::mouseClick(panel.good_button(), Qt::LeftButton);
  ASSERT_TRUE(WaitForRequests(kListPath, 2));
  Json::Value list = Requests(kListPath);
  EXPECT_EQ(list[1]["fields"]["rateLevel"].asString(), "good");
  EXPECT_EQ(list[1]["fields"]["page"].asString(), "1");
  EXPECT_EQ(list[1]["fields"]["pageSize"].asString(), "5");
  EXPECT_EQ(panel.chosen_button(), panel.good_button());
  // The chosen filter is marked by its object name: btn_text_2 for the chosen button, btn_text_1
  // for the one it replaced.
  EXPECT_EQ(panel.good_button()->objectName(), QStringLiteral("btn_text_2"));
  EXPECT_EQ(panel.all_button()->objectName(), QStringLiteral("btn_text_1"));
  ASSERT_TRUE(WaitForRequests(kStatsPath, 2));

  // That a click sends nothing cannot be waited for, so the click on the bad filter serves as a
  // marker: had the repeated click sent a request, the third record would be "good" or there would
  // be a fourth.
  QTest::mouseClick(panel.good_button(), Qt::LeftButton);
  QTest::mouseClick(panel.bad_button(), Qt::LeftButton);
  ASSERT_TRUE(WaitForRequests(kListPath, 3));
  list = Requests(kListPath);
  ASSERT_EQ(list.size(), 3u) << "the chosen filter sent nothing";
  EXPECT_EQ(list[2]["fields"]["rateLevel"].asString(), "bad");
  // The teacher has only two bad evaluations, so the list ends below the five asked for.
  ASSERT_TRUE(uitest::WaitUntil([&] { return panel.list()->count() == 2; }));

  QTest::mouseClick(panel.more_button(), Qt::LeftButton);
  ASSERT_EQ(switches_.size(), 1u);
  EXPECT_EQ(switches_[0].form, 8);
  // toLongLong() would also convert from other types, so the type is checked on its own; a 32-bit
  // int could not hold this id.
  EXPECT_EQ(switches_[0].data.type(), QVariant::LongLong);
  EXPECT_EQ(switches_[0].data.toLongLong(), kDemoTeacher);
}

// Traces 26 evaluations through the pages: 20 rows move the next page to 2, the remaining 6 move
// it to 3, and the empty third answer leaves it there.
TEST_F(HomepagePagesTest, TheEvaluationListPagesByTwentyUntilAnEmptyPage) {
  AllEvaluationFormEx page;
  page.show();
  page.ShowFor(kDemoTeacher);
  EXPECT_EQ(HomepageManager::GetInstance()->GetTeacherId(), kDemoTeacher);
  EXPECT_TRUE(Requests(kListPath).empty()) << "ShowFor alone sends nothing";
  page.Reload();
  EvaListFormEx* list = page.list();
  // This wait relies on Reload raising loading() before it returns; were it raised later, the wait
  // would end at once and the rows would be counted too early.
  ASSERT_TRUE(uitest::WaitUntil([&] { return !list->loading(); }));
  EXPECT_EQ(VisibleRows<AllEvaItemFormEx>(list), 20);
  EXPECT_EQ(list->page(), 2);
  ASSERT_TRUE(uitest::WaitUntil(
      [&] { return list->all_button()->text() == QStringLiteral("全部(26)"); }));
  EXPECT_EQ(list->bad_button()->text(), QStringLiteral("差评(2)"));
  // 21 of 26 is 80.77 percent, so rounding to the nearest would show 81.
  EXPECT_EQ(list->rate_label()->text(), QStringLiteral("80%好评率")) << "21 of 26, truncated";

  list->LoadItems();
  list->LoadItems();  // while the first is under way: nothing more
  ASSERT_TRUE(uitest::WaitUntil([&] { return !list->loading(); }));
  EXPECT_EQ(VisibleRows<AllEvaItemFormEx>(list), kDemoEvaluations);
  EXPECT_EQ(list->page(), 3);
  list->LoadItems();
  ASSERT_TRUE(uitest::WaitUntil([&] { return !list->loading(); }));
  EXPECT_EQ(list->page(), 3) << "an empty page asks for the same page next time";

  ASSERT_TRUE(WaitForRequests(kListPath, 3));
  const Json::Value sent = Requests(kListPath);
  // Three requests for four loads: the call made while another was under way left no record.
  ASSERT_EQ(sent.size(), 3u);
  for (Json::ArrayIndex i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i]["fields"]["page"].asString(), std::to_string(i + 1));
    EXPECT_EQ(sent[i]["fields"]["pageSize"].asString(), "20");
  }
}

// Each card of the list is as high as its comment needs at the card's real width: a
// comment of 204 characters and more lost its last line when the flow placed the cards
// at their preferred sizes.
TEST_F(HomepagePagesTest, EveryEvaluationCardShowsItsWholeComment) {
  const QString words = QStringLiteral("老师讲解耐心细致，孩子的棋力进步很快，每节课都有收获。");
  std::vector<QString> comments;
  for (int i = 0; i < 20; ++i) {
    QString comment;
    while (comment.size() < 204 + 7 * i) comment += words;
    // The lengths run from 204 to 337 in steps of 7. No two are equal, which makes each text
    // unique for the count below, and the last line is filled to a different degree each time.
    comment.truncate(204 + 7 * i);
    comments.push_back(comment);
  }
  ASSERT_TRUE(ServeComments(comments));
  AllEvaluationFormEx page;
  page.resize(820, 640);
  page.show();
  page.ShowFor(kDemoTeacher);
  page.Reload();
  EvaListFormEx* list = page.list();
  ASSERT_TRUE(uitest::WaitUntil([&] { return !list->loading(); }));
  QList<AllEvaItemFormEx*> cards = list->findChildren<AllEvaItemFormEx*>();
  ASSERT_EQ(cards.size(), 20);
  // Every layout placed what it holds.
  for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // findChildren gives no order by position, so the cards are sorted from top to bottom before
  // neighbours are compared.
  std::sort(cards.begin(), cards.end(),
            [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
  int bottom = 0;
  for (AllEvaItemFormEx* card : cards) {
    const QLabel* comment = card->comment_label();
    SCOPED_TRACE(comment->text().size());
    EXPECT_EQ(std::count(comments.begin(), comments.end(), comment->text()), 1)
        << "shown whole, as written";
    EXPECT_GE(comment->height(), comment->heightForWidth(comment->width()))
        << "the comment's last line is cut";
    EXPECT_GE(card->height(), card->heightForWidth(card->width()));
    EXPECT_GE(card->y(), bottom) << "the cards overlap";
    // QRect::bottom() is the last row inside the rectangle, so one more is the first free row: a
    // card at 0 that is 100 high has bottom 99, and the next may start at 100.
    bottom = card->geometry().bottom() + 1;
  }
}

// The homepage's first rows show each comment on one line, as written up to where it is
// cut, and a cut comment ends in "…": line feeds, carriage returns and tabs join the lines
// with a space, never stack them in a row one line high.
TEST_F(HomepagePagesTest, TheHomepagesRowsShowEachCommentOnOneLine) {
  const QString words = QStringLiteral("老师讲解耐心细致，孩子的棋力进步很快。");
  const QChar ellipsis(0x2026);
  struct Case {
    const char* name;
    QString comment;
    QString oneLine;  // the comment on one line, before any cut
    bool cut;
  };
  // There are five cases because the panel shows five rows, and row i is checked against case i.
  // Runs of breaks and blanks count as one space, and those at either end vanish.
  const Case cases[] = {
      {"line feeds", words + "\n" + words + "\n\n" + words + "\n" + words,
       words + " " + words + " " + words + " " + words, true},
      {"CR LF", QStringLiteral("第一行\r\n第二行\r\n\r\n第三行"),
       QStringLiteral("第一行 第二行 第三行"), false},
      {"tabs and breaks at the ends", QStringLiteral("\n\n好\t\t老师\u2028 谢谢\n"),
       QStringLiteral("好 老师 谢谢"), false},
      {"a long line", QString(200, QChar(u'好')), QString(200, QChar(u'好')), true},
      {"short text", QStringLiteral("老师很好"), QStringLiteral("老师很好"), false},
  };
  std::vector<QString> comments;
  for (const Case& c : cases) comments.push_back(c.comment);
  ASSERT_TRUE(ServeComments(comments));
  MainHomepageFormEx page;
  page.resize(1000, 1400);
  page.show();
  page.Refresh();
  QListWidget* list = page.score_card()->list();
  ASSERT_TRUE(uitest::WaitUntil([&] { return list->count() == 5; }));
  // Handling a layout request can post further ones for nested layouts, so several rounds run
  // before widths and heights are read.
  for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  for (int i = 0; i < list->count(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    auto* row = qobject_cast<EvaluationItemFormEx*>(list->itemWidget(list->item(i)));
    ASSERT_NE(row, nullptr);
    const QLabel* comment = row->comment_label();
    const QString shown = comment->text();
    for (const QChar breaking : {QChar('\n'), QChar('\r'), QChar('\t'), QChar(0x2028)})
      EXPECT_FALSE(shown.contains(breaking)) << "one line: " << shown.toStdString();
    EXPECT_LE(comment->fontMetrics().horizontalAdvance(shown), comment->contentsRect().width())
        << "the line fits its label: " << shown.toStdString();
    EXPECT_EQ(row->height(), 68) << "a row one line high";
    if (c.cut) {
      ASSERT_TRUE(shown.endsWith(ellipsis)) << shown.toStdString();
      EXPECT_TRUE(c.oneLine.startsWith(shown.chopped(1))) << shown.toStdString();
      // Without a lower bound, a row showing the ellipsis alone would pass both checks above.
      EXPECT_GE(shown.size(), 10) << "the line is used";
    } else {
      EXPECT_EQ(shown, c.oneLine);
    }
  }
}

// A filter change starts over at once; the rows of the request under way still come.
TEST_F(HomepagePagesTest, AFilterChosenDuringARequestAsksAtOnce) {
  AllEvaluationFormEx page;
  page.show();
  page.ShowFor(kDemoTeacher);
  // Held requests stay unanswered until the release below, which keeps the first one under way
  // while the filter is clicked.
  SetFault(kListPath, "hold");
  page.Reload();
  ASSERT_TRUE(uitest::WaitUntil([] { return FetchJson("/__test/held")["held"].asInt() >= 1; }));
  EvaListFormEx* list = page.list();
  EXPECT_TRUE(list->loading());
  QTest::mouseClick(list->good_button(), Qt::LeftButton);
  EXPECT_EQ(list->level(), 1);
  ASSERT_TRUE(uitest::WaitUntil([] { return FetchJson("/__test/held")["held"].asInt() >= 2; }))
      << "the new level's request goes out at once";
  ASSERT_EQ(Service().Fetch("POST", "/__test/release").status, 200);
  // Twenty of the 26 evaluations of all levels and twenty of the 21 good ones make forty.
  ASSERT_TRUE(uitest::WaitUntil(
      [&] { return VisibleRows<AllEvaItemFormEx>(list) == 20 + 20; }))
      << "both answers are appended";
  ASSERT_TRUE(WaitForRequests(kListPath, 2));
  const Json::Value sent = Requests(kListPath);
  ASSERT_EQ(sent.size(), 2u);
  // Both were held and answered together, so they are recorded in either order.
  std::set<std::string> levels;
  for (const Json::Value& r : sent) {
    levels.insert(r["fields"]["rateLevel"].asString());
    EXPECT_EQ(r["fields"]["page"].asString(), "1");
  }
  EXPECT_EQ(levels, (std::set<std::string>{"", "good"}));
}

TEST_F(HomepagePagesTest, TheCasePageListsEveryCaseAndReportsAFailure) {
  AllSuccessCaseFormEx page;
  page.show();
  page.ShowFor(kDemoTeacher);
  page.Refresh();
  EXPECT_EQ(loadingShown_, 1);
  ASSERT_TRUE(uitest::WaitUntil([&] { return VisibleRows<SuccessCaseItemFormEx>(&page) == 5; }));
  EXPECT_EQ(loadingHidden_, 1);
  for (SuccessCaseItemFormEx* row : page.findChildren<SuccessCaseItemFormEx*>())
    EXPECT_EQ(row->width(), 744);

  SetFault(kCasePath, "server_error");
  page.Refresh();
  ASSERT_TRUE(uitest::WaitUntil([] { return !OpenMsgBoxes().empty(); }));
  // The first refresh left five rows; had the second one cleared them on sending its request, the
  // count would now be 0.
  EXPECT_EQ(VisibleRows<SuccessCaseItemFormEx>(&page), 5) << "the rows stay";
}

TEST_F(HomepagePagesTest, AnotherTeacherWithoutEvaluationsTurnsTheListModeOn) {
  HomepageManager::GetInstance()->teacherId = 1001;
  ScoreFormEx panel;
  panel.SetListMode(false);
  panel.show();
  panel.Reload();
  // The panel was put out of list mode above, so finding it on can only come from the answers to
  // Reload.
  ASSERT_TRUE(uitest::WaitUntil([&] { return panel.list_mode(); }));
  EXPECT_TRUE(panel.more_button()->isHidden());
  EXPECT_EQ(panel.all_button()->text(), QStringLiteral("全部(0)"));
  ASSERT_TRUE(WaitForRequests(kStatsPath, 1));
  EXPECT_EQ(Requests(kStatsPath)[0]["fields"]["teacherIds"].asString(), "[1001]");
}

}  // namespace
