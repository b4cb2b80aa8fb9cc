// The appraisal after a lesson and at start-up, driven through the windows as the
// teacher does it, against the service double.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include "homepage/appraise_manager.h"
#include "homepage/bill_form_ex.h"
#include "homepage/dictionary_manager.h"
#include "homepage/evaluate_form_ex.h"
#include "homepage_service_suite.h"
#include "ui/msg_box.h"
#include "ui/s_toast.h"

namespace {

constexpr char kFeedback[] = "/rate/external/course-appraise/course-feedback";
constexpr char kContent[] = "/member/external/common-member/content-item/type";

// Requests for the standard evaluation texts (content type 54).
int StandardTextLoads() {
  // Other content types are requested under the same path, so a plain count of the path would be
  // too high.
  int loads = 0;
  for (const Json::Value& r : testenv::ServiceDoubleThreadsSuite::Service().Requests(kContent))
    if (r["fields"]["type"].asString() == "54") ++loads;
  return loads;
}

// The windows are looked up anew through Evaluation() at each step, because one evaluation
// replaces another and a kept pointer may be stale. It gives null when none is open.
class AppraisalFlowTest : public hometest::HomepageServiceSuite {
 protected:
  // The id of the first lesson the service double seeds; the next one follows by adding 1.
  static constexpr int64_t kFirstSeeded = 9000000001LL;
  static LargeEvaluateFormEx* Evaluation() { return LargeEvaluateFormEx::GetOpenWindow(); }
  // Types the comment as key presses and clicks the button, as a user would. The box is cleared
  // first, so exactly the given text is sent.
  static void Submit(EvaluateFormEx* form, const QString& comment) {
    form->commentBox()->setFocus();
    form->commentBox()->clear();
    QTest::keyClicks(form->commentBox(), comment);
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
  }
};

TEST_F(AppraisalFlowTest, StartUpLessonsComeOneAfterAnotherUntilEachIsEvaluated) {
  Control("POST", "/__test/appraisal?action=seed&count=3");
  AppraiseManager::GetInstance()->CheckUncommentedLessons();
  ASSERT_TRUE(uitest::WaitUntil([] { return Evaluation() != nullptr; }));
  const int64_t first = Evaluation()->form()->info().courseId;
  // Of the three seeded lessons one is on screen and two are waiting.
  EXPECT_EQ(AppraiseManager::GetInstance()->PendingLessonCount(), 2u);

  // The teacher cannot close it.
  Evaluation()->close();
  uitest::WaitUntil([] { return true; });
  ASSERT_NE(Evaluation(), nullptr);
  EXPECT_EQ(Evaluation()->form()->info().courseId, first);

  std::vector<int64_t> shown{first};
  for (int lesson = 0; lesson < 3; ++lesson) {
    EvaluateFormEx* form = Evaluation()->form();
    EXPECT_FALSE(form->nameLabel()->text().isEmpty());
    EXPECT_TRUE(form->incomeLabel()->text().endsWith(QStringLiteral("元")));
    // Four stars: a press in the fourth star's box.
    QTest::mouseClick(form->starBar(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 16));
    // The press position decides the score: x = 150 gives four stars, while the tests below use x
    // = 5 for none and x = 200 for five.
    EXPECT_EQ(form->score(), 4);
    EXPECT_EQ(form->scoreText()->text(), QStringLiteral("综合评分：4.0分"));
    Submit(form, QStringLiteral("Focused & improving=clearly"));
    const int sent = lesson + 1;
    // Waits for the request and for its effect on the windows together. After the first two
    // lessons a different form must be open; after the third there must be none.
    ASSERT_TRUE(uitest::WaitUntil([&] {
      LargeEvaluateFormEx* open = Evaluation();
      return Count(kFeedback) == sent &&
             (lesson == 2 ? open == nullptr : open && open->form() != form);
    })) << lesson;
    EXPECT_EQ(LastField(kFeedback, "score"), "4");
    // An unescaped "&" or "=" would split the comment into further form fields, so the text is
    // chosen to contain both.
    EXPECT_EQ(LastField(kFeedback, "comment"), "Focused & improving=clearly") << "escaped on the way";
    if (Evaluation()) shown.push_back(Evaluation()->form()->info().courseId);
  }
  // The first lesson plus the two that followed it; nothing is added after the last, as no window
  // is open then.
  EXPECT_EQ(shown.size(), 3u);
  EXPECT_NE(shown[0], shown[1]);
  const Json::Value state = Control("GET", "/__test/appraisal");
  EXPECT_EQ(state["feedbacks"].size(), 3u);
  EXPECT_TRUE(state["uncommented"].empty());
}

TEST_F(AppraisalFlowTest, AClosedLessonOpensItsEvaluationThenOnlyItsBill) {
  Control("POST", "/__test/appraisal?action=seed&count=2");
  AppraiseManager* manager = AppraiseManager::GetInstance();
  // No start-up check is made here: the closing of a lesson alone must open the evaluation.
  manager->OnOneToOneLessonClosed(kFirstSeeded);
  ASSERT_TRUE(uitest::WaitUntil([] { return Evaluation() != nullptr; }));
  EXPECT_EQ(Evaluation()->form()->info().courseId, kFirstSeeded);
  EXPECT_EQ(BillFormEx::GetOpenWindow(), nullptr);

  // Another lesson closing meanwhile only raises the open window.
  QSignalSpy opened(manager, &AppraiseManager::SignalOpenEvaluateForm);
  manager->OnOneToOneLessonClosed(kFirstSeeded + 1);
  ASSERT_TRUE(uitest::WaitUntil([&] { return opened.size() == 1; }));
  // The signal carries the id of the lesson that has just closed, while the window keeps the one
  // it was opened for. A half-written evaluation is therefore not lost.
  EXPECT_EQ(opened.at(0).at(0).toLongLong(), kFirstSeeded + 1);
  EXPECT_EQ(Evaluation()->form()->info().courseId, kFirstSeeded);

  Submit(Evaluation()->form(), QStringLiteral("Great"));
  ASSERT_TRUE(uitest::WaitUntil([] { return Evaluation() == nullptr; }));
  // The feedback belongs to the lesson in the window, not to the one that closed later.
  EXPECT_EQ(LastField(kFeedback, "courseId"), std::to_string(kFirstSeeded));

  // Evaluated: the same lesson now shows its bill, the income without a sign.
  manager->OnOneToOneLessonClosed(kFirstSeeded);
  ASSERT_TRUE(uitest::WaitUntil([] { return BillFormEx::GetOpenWindow() != nullptr; }));
  EXPECT_EQ(BillFormEx::GetOpenWindow()->amountLabel()->text(), QStringLiteral("36.00元"));
  EXPECT_EQ(Evaluation(), nullptr);

  QTest::mouseClick(BillFormEx::GetOpenWindow()->okButton(), Qt::LeftButton);
  ASSERT_TRUE(uitest::WaitUntil([] { return BillFormEx::GetOpenWindow() == nullptr; }));
}

TEST_F(AppraisalFlowTest, NothingIsSentWithoutStarsOrComment) {
  Control("POST", "/__test/appraisal?action=seed&count=1");
  AppraiseManager::GetInstance()->CheckUncommentedLessons();
  ASSERT_TRUE(uitest::WaitUntil([] { return Evaluation() != nullptr; }));
  EvaluateFormEx* form = Evaluation()->form();
  EXPECT_EQ(form->score(), 5) << "five stars until the first press";

  // The stars are already at five, so the missing comment is the only thing that stops this one.
  QTest::mouseClick(form->submitButton(), Qt::LeftButton);
  EXPECT_EQ(SToast::Instance()->message(), QStringLiteral("请先填写评语哦~"));

  QTest::mouseClick(form->starBar(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 16));
  EXPECT_EQ(form->score(), 0);
  QTest::mouseClick(form->submitButton(), Qt::LeftButton);
  EXPECT_EQ(SToast::Instance()->message(), QStringLiteral("请先为学生选择星级哦~"))
      << "the stars are checked before the comment";

  QTest::mouseClick(form->starBar(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 16));
  // U+FFFC is the character Qt's text documents use in place of an embedded object. A comment of
  // nothing else has no text and is not sent.
  form->commentBox()->setPlainText(QString(QChar(0xFFFC)));
  QTest::mouseClick(form->submitButton(), Qt::LeftButton);
  uitest::WaitUntil([] { return true; });
  EXPECT_EQ(Count(kFeedback), 0);
  EXPECT_NE(Evaluation(), nullptr);

  // Spaces alone are a comment.
  Submit(form, QStringLiteral("   "));
  ASSERT_TRUE(uitest::WaitUntil([] { return Count(kFeedback) == 1 && Evaluation() == nullptr; }));
  EXPECT_EQ(LastField(kFeedback, "score"), "5");
}

TEST_F(AppraisalFlowTest, ARefusedEvaluationStillMovesOnAndSaysItFailed) {
  Control("POST", "/__test/appraisal?action=seed&count=2");
  // Only the feedback path is made to fail, so the lessons themselves still load and the second
  // window can open.
  Service().Fetch("POST", std::string("/__test/fault?path=") + kFeedback + "&kind=server_error");
  AppraiseManager::GetInstance()->CheckUncommentedLessons();
  ASSERT_TRUE(uitest::WaitUntil([] { return Evaluation() != nullptr; }));
  EvaluateFormEx* first = Evaluation()->form();
  Submit(first, QStringLiteral("Good"));
  // The form is compared with the first one, because a window being open proves nothing: the first
  // was open already.
  ASSERT_TRUE(uitest::WaitUntil([first] { return Evaluation() && Evaluation()->form() != first; }));
  bool failureShown = false;
  // The message may sit in any top-level window, so all are searched. Only visible ones count, or
  // a label left over in a hidden window would pass.
  for (QWidget* w : QApplication::topLevelWidgets())
    for (QLabel* label : w->findChildren<QLabel*>())
      if (w->isVisible() && label->text() == QStringLiteral("评价提交失败，请稍后在课程记录中重新评价"))
        failureShown = true;
  EXPECT_TRUE(failureShown);
}

TEST_F(AppraisalFlowTest, BillWindowIsSingleAndOpenedFromTheEvaluation) {
  // The negative amount also shows that the sign is dropped: -3.5 becomes "3.50元".
  BillFormEx::ShowBill(-3.5, 1, 2);
  BillFormEx::ShowBill(80, 1, 2);
  BillFormEx* bill = BillFormEx::GetOpenWindow();
  ASSERT_NE(bill, nullptr);
  EXPECT_EQ(bill->amountLabel()->text(), QStringLiteral("3.50元")) << "the first amounts stay";
  QTest::mouseClick(bill->okButton(), Qt::LeftButton);
  ASSERT_TRUE(uitest::WaitUntil([] { return BillFormEx::GetOpenWindow() == nullptr; }));

  Control("POST", "/__test/appraisal?action=seed&count=1");
  AppraiseManager::GetInstance()->CheckUncommentedLessons();
  ASSERT_TRUE(uitest::WaitUntil([] { return Evaluation() != nullptr; }));
  EvaluateFormEx* form = Evaluation()->form();
  QTest::mouseClick(form->billLink(), Qt::LeftButton);
  // The click opens the bill at once, so no wait is needed here. Closing it does take one.
  bill = BillFormEx::GetOpenWindow();
  ASSERT_NE(bill, nullptr);
  EXPECT_EQ(bill->amountLabel()->text(),
            QString::fromStdString(AbsAmountText(form->info().income)) + QStringLiteral("元"));
  QTest::mouseClick(form->billLink(), Qt::LeftButton);
  EXPECT_EQ(BillFormEx::GetOpenWindow(), bill) << "the link does nothing while one is open";
  QTest::mouseClick(bill->closeButton(), Qt::LeftButton);
  ASSERT_TRUE(uitest::WaitUntil([] { return BillFormEx::GetOpenWindow() == nullptr; }));
}

TEST_F(AppraisalFlowTest, StandardTextsRotate) {
  AppraiseManager* manager = AppraiseManager::GetInstance();
  std::vector<std::wstring> handed;
  QObject owner;
  // Setting a receiver already asks for a text: the first one arrives before any call of
  // RequestStandardAppraise. The four calls below bring the total to five.
  manager->SetStandardAppraiseReceiver([&handed](std::wstring text) { handed.push_back(text); });
  ASSERT_TRUE(uitest::WaitUntil([&] { return !handed.empty(); }));
  for (int i = 0; i < 4; ++i) manager->RequestStandardAppraise();
  ASSERT_TRUE(uitest::WaitUntil([&] { return handed.size() == 5u; }));
  // The fixture has four texts: the fifth starts the rotation again.
  EXPECT_EQ(handed[4], handed[0]);
  EXPECT_NE(handed[1], handed[0]);
  // The receiver holds a reference to the local list, so it must be removed before the test
  // returns.
  manager->SetStandardAppraiseReceiver(nullptr);
}

// The colour a button is filled with beside its text, as the program's style draws it.
QColor FillOf(QPushButton* button) {
  const QImage image = button->grab().toImage();
  return image.pixelColor(4, image.height() / 2);
}

// One rule for every OK button: the bill's "确定" and the evaluation's "提交评价" have the
// program's orange, as every other "btn_ok".
TEST_F(AppraisalFlowTest, TheOkButtonsOfTheBillAndTheEvaluationAreTheProgramsOrange) {
  const QColor orange(QStringLiteral("#FF5E00"));
  QWidget elsewhere;
  auto* other = new QPushButton(QStringLiteral("确定"), &elsewhere);
  other->setObjectName(QStringLiteral("btn_ok"));
  other->setFixedSize(120, 27);
  elsewhere.show();
  // An ordinary button is checked first. If the style sheet were not applied at all, the test
  // would stop here and not blame the two windows.
  ASSERT_EQ(FillOf(other), orange);

  BillFormEx::ShowBill(80, 1, 81);
  BillFormEx* bill = BillFormEx::GetOpenWindow();
  ASSERT_NE(bill, nullptr);
  EXPECT_EQ(bill->okButton()->text(), QStringLiteral("确定"));
  EXPECT_EQ(FillOf(bill->okButton()), orange);

  Control("POST", "/__test/appraisal?action=seed&count=1");
  AppraiseManager::GetInstance()->CheckUncommentedLessons();
  ASSERT_TRUE(uitest::WaitUntil([] { return Evaluation() != nullptr; }));
  QPushButton* submit = Evaluation()->form()->submitButton();
  EXPECT_EQ(submit->text(), QStringLiteral("提交评价"));
  EXPECT_EQ(FillOf(submit), orange);
}

// The texts are loaded when an evaluation window needs them; a load that failed is tried
// again by the next window, not given up for the rest of the session.
TEST_F(AppraisalFlowTest, AFailedLoadOfTheStandardTextsIsTriedAgainByTheNextEvaluation) {
  AppraiseManager* manager = AppraiseManager::GetInstance();
  // A load started earlier could finish after the texts are forgotten and fill them in again, so
  // it has to end first.
  ASSERT_TRUE(uitest::WaitUntil([&] { return !manager->LoadingStandardAppraises(); }));
  manager->ForgetStandardAppraisesForTesting();
  // The dictionary is emptied as well as the manager, so that texts it still holds cannot stand in
  // for a request to the service.
  DictionaryManager::Instance().ClearForTesting();
  Control("POST", std::string("/__test/fault?path=") + kContent + "&kind=server_error");
  Control("POST", "/__test/appraisal?action=seed&count=2");

  // Requests made earlier may already be on the service's list, so only the increase is judged.
  const int before = StandardTextLoads();
  manager->CheckUncommentedLessons();
  // All three conditions are needed. Without the last one, a count of zero could just mean that
  // the answer had not arrived yet.
  ASSERT_TRUE(uitest::WaitUntil([&] {
    return Evaluation() != nullptr && StandardTextLoads() > before &&
           !manager->LoadingStandardAppraises();
  }));
  EXPECT_EQ(manager->StandardAppraiseCount(), 0u);

  // The service is back; the teacher evaluates the first lesson and the next one opens.
  Control("POST", std::string("/__test/fault?path=") + kContent + "&kind=none");
  EvaluateFormEx* first = Evaluation()->form();
  QTest::mouseClick(first->starBar(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 16));
  Submit(first, QStringLiteral("Steady progress"));
  ASSERT_TRUE(uitest::WaitUntil([&] {
    return Evaluation() != nullptr && Evaluation()->form() != first &&
           manager->StandardAppraiseCount() > 0;
  }));
  // One failed request and one successful one: the failure is not retried in between, and the
  // second window asks just once.
  EXPECT_EQ(StandardTextLoads(), before + 2);
  EXPECT_EQ(manager->StandardAppraiseCount(), 4u) << "the fixture's four texts";
}

}  // namespace
