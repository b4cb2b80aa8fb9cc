// The chats', class courses' and students' widgets that show what a peer, a parent or the
// service wrote, fed the hostile texts (outside_text_probe.h), as the homepage's are.
#include <gtest/gtest.h>

#include <functional>

#include "class_course/class_course_cards.h"
#include "class_course/class_detail_left_frame.h"
#include "class_course/classcourse_balance_form.h"
#include "class_course/classcourse_eval_form.h"
#include "class_course/classcourse_stu_list_form.h"
#include "class_course/course_detail_lessons.h"
#include "im/ui/session_item_form.h"
#include "my_student/student_item_form_ex.h"
#include "outside_text_probe.h"
#include "widget_test_util.h"

using namespace outsidetext;

namespace {

// A course's detail as it arrives from the service (a group chat's course link opens it
// too), with one of its texts written by the outside; an in-progress course, so the next
// lesson's bar is on the screen.
QWidget* CourseDetail(const std::function<void(ClassCourseDetailInfo&)>& fill) {
  auto* form = new ClassDetailLeftFrameFormEx(nullptr);
  form->show();
  ClassCourseDetailInfo detail;
  detail.courseId = 1;
  detail.status = 5;
  detail.courseItem.phase = 0;
  fill(detail);
  form->SetDetailInfo(detail);
  return Sized(form);
}

std::vector<WidgetCase> Widgets() {
  return {
      {"class-course detail, title",
       [](const QString& t) {
         return CourseDetail([&](ClassCourseDetailInfo& d) { d.title = W(t); });
       }},
      {"class-course detail, next lesson",
       [](const QString& t) {
         return CourseDetail([&](ClassCourseDetailInfo& d) { d.courseItem.title = W(t); });
       }},
      {"class-course detail, lesson list",
       [](const QString& t) {
         return CourseDetail([&](ClassCourseDetailInfo& d) {
           ClassCourseItemInfo lesson;
           lesson.title = W(t);
           d.itemList.push_back(lesson);
         });
       }},
      {"class-course detail, description",
       [](const QString& t) {
         return CourseDetail([&](ClassCourseDetailInfo& d) { d.desc = W(t); });
       }},
      {"class-course income row",
       [](const QString& t) {
         auto* form = new ClasscourseBalanceItemFormEx(nullptr);
         ClassCourseBillItemInfo item;
         item.title = W(t);
         form->SetData(0, item);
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
         // As the list builds a row and then hands it the session once the team is known.
         auto* row = new SessionItemForm(session);
         row->UpdateLastMessage(session.lastMsgText, session.lastMsgTime);
         row->UpdateSession(session);
         return Sized(row);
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

TEST(OutsideTextWidgets, ChatsClassCoursesAndStudentsShowHostileTextAsPlainText) {
  uitest::SetUpUi();
  ExpectPlainAndBounded(Widgets());
}

}  // namespace
