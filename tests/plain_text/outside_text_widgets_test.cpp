// Every widget that shows what a student, a parent, a peer or the service wrote, fed the
// same hostile texts: each shows them as plain text, asks for no resource, opens no
// file, holds a bounded text and is built in bounded time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <string>

#include "account/account_balance_detail_form_ex.h"
#include "account/main_bill_detail_form_ex.h"
#include "base/utf_util.h"
#include "class_course/class_course_cards.h"
#include "class_course/classcourse_eval_form.h"
#include "class_course/classcourse_stu_list_form.h"
#include "class_course/course_detail_lessons.h"
#include "homepage/case_item.h"
#include "homepage/evaluation_item_form_ex.h"
#include "homepage/profile_form_ex.h"
#include "homepage/success_case_item_form_ex.h"
#include "homepage/teacher_info_form_ex.h"
#include "im/ui/session_item_form.h"
#include "my_student/student_item_form_ex.h"
#include "outside_text_probe.h"
#include "ui/plain_text.h"
#include "widget_test_util.h"

using namespace outsidetext;

namespace {

// Builds a widget and hands it the outside text in the fields the service fills.
struct WidgetCase {
  const char* name;
  std::function<QWidget*(const QString& text)> make;
  bool richByDesign = false;  // the Part shows this text's inline markup
};

std::wstring W(const QString& text) { return text.toStdWString(); }
std::string U8(const QString& text) { return text.toStdString(); }

template <typename Form>
QWidget* Sized(Form* form) {
  form->resize(800, 200);
  return form;
}

std::vector<WidgetCase> Widgets() {
  return {
      {"homepage evaluation row",
       [](const QString& t) {
         auto* form = new EvaluationItemFormEx;
         EvaluateDetail info;
         info.studentName = W(t);
         info.comment = U8(t);
         form->SetInfo(info);
         return Sized(form);
       }},
      {"homepage evaluation row, compact",
       [](const QString& t) {
         auto* form = new EvaluationItemFormEx;
         form->SetCompact();
         EvaluateDetail info;
         info.comment = U8(t);
         form->SetInfo(info);
         return Sized(form);
       }},
      {"all-evaluations row",
       [](const QString& t) {
         auto* form = new AllEvaItemFormEx;
         EvaluateDetail info;
         info.studentName = W(t);
         info.comment = U8(t);
         form->SetInfo(info);
         return Sized(form);
       }},
      {"demand tile",
       [](const QString& t) {
         auto* form = new CaseItem;
         StudentCaseInfo info;
         info.id = 1;
         info.parentName = W(t);
         info.parentProvince = W(t);
         info.subject = W(t);
         info.comment = W(t);
         info.age = U8(t);
         info.priceMin = U8(t);
         form->SetCaseInfo(info);
         return Sized(form);
       }},
      {"success case",
       [](const QString& t) {
         auto* form = new SuccessCaseItemFormEx;
         SuccessCaseInfomation info;
         info.title = W(t);
         info.content = W(t);
         form->SetInfo(info);
         return Sized(form);
       }},
      {"teacher card",
       [](const QString& t) {
         auto* form = new TeacherInfoFormEx;
         PeerExtInfo info;
         info.name = U8(t);
         info.rank = U8(t);
         info.chessType = W(t);
         form->SetInfo(info);
         return Sized(form);
       }},
      {"profile tags",
       [](const QString& t) {
         auto* form = new ProfileFormEx;
         form->SetTags({W(t)});
         return Sized(form);
       }},
      {"profile introduction",
       [](const QString& t) {
         auto* form = new ProfileFormEx;
         form->SetIntroduce(W(t));
         return Sized(form);
       },
       true},
      {"bill row",
       [](const QString& t) {
         auto* form = new BillDetailItemFormEx;
         BillItemInfo bill;
         bill.title = W(t);
         bill.description = W(t);
         form->SetBillInfo(bill);
         return Sized(form);
       }},
      {"balance detail row",
       [](const QString& t) {
         auto* form = new AccountBalanceItemFormEx;
         BillItemInfo bill;
         bill.title = W(t);
         bill.description = W(t);
         form->SetBillInfo(bill);
         return Sized(form);
       }},
      {"chat session row",
       [](const QString& t) {
         BaseSessionInfo session;
         session.sessionId = "team1";
         session.type = kSessionTypeTeam;
         session.name = W(t);
         session.lastMsgText = W(t);
         session.lastMsgTime = 1000;
         return Sized(new SessionItemForm(session));
       }},
      {"class-course card",
       [](const QString& t) {
         auto* form = new ClassCardFormEx(nullptr);
         ClassCourseBriefInfo info;
         info.title = W(t);
         info.courseItem.title = W(t);
         form->SetBriefInfo(info);
         return Sized(form);
       }},
      {"class-course lesson row",
       [](const QString& t) {
         auto* form = new CourseListItemFormEx(nullptr);
         ClassCourseItemInfo lesson;
         lesson.title = W(t);
         form->SetData(0, lesson);
         return Sized(form);
       }},
      {"class-course description",
       [](const QString& t) {
         auto* form = new CourseClarifyFormEx(nullptr);
         form->SetDescription(W(t));
         return Sized(form);
       }},
      {"class-course evaluation row",
       [](const QString& t) {
         auto* form = new ClasscourseEvaItemFormEx(nullptr);
         ClassCourseAppraiseItemInfo info;
         info.name = W(t);
         info.comment = W(t);
         form->SetData(info);
         return Sized(form);
       }},
      {"class-course student row",
       [](const QString& t) {
         auto* form = new ClasscourseStuItemFormEx(nullptr);
         ClassCourseIntentStudentInfo info;
         info.name = W(t);
         form->SetData(0, info);
         return Sized(form);
       }},
      {"my student row",
       [](const QString& t) {
         auto* form = new StudentItemFormEx;
         PeerInfo peer;
         peer.name = U8(t);
         peer.remarkName = U8(t);
         peer.province = U8(t);
         form->SetStudentInfo(peer);
         return Sized(form);
       }},
  };
}

// What a QTextEdit shows is its document, never a guess: its plain text is what it holds.
void AddTextEdits(QWidget* widget, Shown* shown) {
  for (QTextEdit* edit : widget->findChildren<QTextEdit*>()) {
    shown->texts << edit->toPlainText();
    shown->longestText = std::max(shown->longestText, static_cast<int>(edit->toPlainText().size()));
  }
}

class OutsideTextWidgets : public ::testing::Test {
 protected:
  void SetUp() override { uitest::SetUpUi(); }
};

TEST_F(OutsideTextWidgets, ShowHostileTextAsPlainTextWithoutResourcesInBoundedTime) {
  OpenWatch watch;
  for (const WidgetCase& widget : Widgets()) {
    for (const HostileText& hostile : HostileTexts(watch.path())) {
      SCOPED_TRACE(std::string(widget.name) + ", " + hostile.name);
      QElapsedTimer timer;
      timer.start();
      std::unique_ptr<QWidget> form(widget.make(hostile.text));
      form->show();
      form->adjustSize();
      form->grab();  // lays out and paints every label
      Shown shown = ReadShown(form.get());
      AddTextEdits(form.get(), &shown);
      const qint64 ms = timer.elapsed();

      EXPECT_TRUE(shown.resources.isEmpty()) << shown.resources.join(", ").toStdString();
      EXPECT_FALSE(watch.TakeOpened()) << "a file named in the text was opened";
      EXPECT_FALSE(shown.richImageOrLink);
      if (!widget.richByDesign) EXPECT_FALSE(shown.richBold);
      // Cut before layout: a line of 1 MB never reaches a label whole.
      EXPECT_LE(shown.longestText, 2 * kMaxShownTextUnits + 200);
      // A generous bound for a loaded machine: a read of /dev/zero took 25 s, a
      // 1 MB line laid out whole seconds.
      EXPECT_LT(ms, 5000);
      if (!hostile.literal.isEmpty() && !(widget.richByDesign && hostile.literal == "<b>")) {
        bool literal = false;
        for (const QString& text : shown.texts) literal = literal || text.contains(hostile.literal);
        EXPECT_TRUE(literal) << "the markup does not show as written";
      }
      form.reset();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
}

// The one text the homepage shows as rich text keeps its inline emphasis and nothing
// else: no picture, no link, no style sheet, no attribute.
TEST_F(OutsideTextWidgets, ProfileIntroductionKeepsInlineTagsOnly) {
  const struct {
    const char* in;
    const char* shown;
    bool bold;
  } cases[] = {
      {"我是<b>围棋</b>老师", "我是围棋老师", true},
      {"<strong style='background-image:url(/dev/zero)'>强</strong>", "强", true},
      {"<img src='/dev/zero'>", "<img src='/dev/zero'>", false},
      {"<u>下划线</u>", "下划线", false},
      {"<a href='https://example.com/'>链接</a>", "<a href='https://example.com/'>链接</a>", false},
      {"1 < 2 > 0", "1 < 2 > 0", false},
      {"<i", "<i", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    ProfileFormEx form;
    form.SetIntroduce(QString::fromUtf8(c.in).toStdWString());
    form.grab();
    const Shown shown = ReadShown(&form);
    EXPECT_TRUE(shown.resources.isEmpty());
    EXPECT_FALSE(shown.richImageOrLink);
    EXPECT_EQ(shown.richBold, c.bold);
    EXPECT_TRUE(shown.texts.contains(QString::fromUtf8(c.shown)))
        << shown.texts.join(" | ").toStdString();
  }
}

}  // namespace
