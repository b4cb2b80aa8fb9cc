// A class course's detail against the local service double: the detail manager's
// per-id stores and signals, and the detail page opened from a card as a teacher does,
// with its lesson list, income, students and evaluations, cancelling and deleting.
#include <gtest/gtest.h>

#include <atomic>

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegExp>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <vector>

#include "class_course/class_course_cards.h"
#include "class_course/class_course_detail_frame.h"
#include "class_course/class_course_detail_manager.h"
#include "class_course/class_course_management_entrance_form.h"
#include "class_course/class_detail_left_frame.h"
#include "class_course/class_detail_right_frame.h"
#include "class_course/classcourse_balance_form.h"
#include "class_course/classcourse_eval_form.h"
#include "class_course/classcourse_stu_list_form.h"
#include "class_course/course_detail_lessons.h"
#include "class_course/course_manage_list_forms.h"
#include "class_course/create/classcourse_dialog_msg_form_ex.h"
#include "class_course/create/class_course_formatting.h"
#include "class_course_service_suite.h"
#include "common/base_session_info.h"
#include "homepage/dictionary_manager.h"
#include "ui/msg_box.h"
#include "ui_msg_box.h"
#include "widget_test_util.h"
#include "support/wait_for.h"

namespace {

// Two fixtures drive class course details through the service double. In the first, a test asks
// the detail manager for a record, the answer comes back as a signal, its id is logged, and the
// test waits on that log before reading the store. In the second, clicks on real widgets lead to
// requests, page changes and popups, with shell hooks taking the main window's part. The double's
// state steers both: a fault or hold must be set before the request it should affect, and requests
// are counted after the answer. Checks without a wait cover what must happen within the call
// itself.
const std::string kPlan = "/class/external/course_plan/";

// The signals of one manager, as the ids they carried, in order of arrival.
struct Heard {
  // One entry is added per signal, so a vector's size is what the tests wait on, and an id
  // announced twice stays visible as two entries. Nothing clears them within a test, so expected
  // sizes are running totals.
  std::vector<unsigned> detail, detailFailed, students, appraisals, income, incomeFailed, share,
      shareFailed;
  // Filled only by the income failure handler, so messages[0] belongs to incomeFailed[0]. The
  // other failure handlers drop their text.
  std::vector<std::wstring> messages;
};

// Tests the manager without any page. The handlers hang on a separate receiver object, so that
// they can be cut off before the manager goes.
class DetailManagerTest : public cctest::ClassCourseServiceSuite {
 protected:
  // The receiver is created on the test's thread and the connections use Qt's default type. A
  // signal emitted from another thread is therefore queued to the test's thread, which is why
  // heard_ needs no lock and why the waits must let events run.
  void SetUp() override {
    ClassCourseServiceSuite::SetUp();
    RegisterMetaTypesOnce();
    manager_ = ClassCourseDetailManager::Create();
    ClassCourseDetailManager* m = manager_.get();
    receiver_ = std::make_unique<QObject>();
    QObject* r = receiver_.get();
    using M = ClassCourseDetailManager;
    QObject::connect(m, &M::SignalGotDetailInfo, r, [this](unsigned id) { heard_.detail.push_back(id); });
    QObject::connect(m, &M::SignalGotDetailInfoFailed, r,
                     [this](unsigned id, std::wstring) { heard_.detailFailed.push_back(id); });
    QObject::connect(m, &M::SignalGotStuList, r, [this](unsigned id) { heard_.students.push_back(id); });
    QObject::connect(m, &M::SignalGotAppraiseList, r, [this](unsigned id) { heard_.appraisals.push_back(id); });
    QObject::connect(m, &M::SignalGotIncomeDetail, r, [this](unsigned id) { heard_.income.push_back(id); });
    QObject::connect(m, &M::SignalGotIncomeDetailFailed, r, [this](unsigned id, std::wstring msg) {
      heard_.incomeFailed.push_back(id);
      heard_.messages.push_back(msg);
    });
    QObject::connect(m, &M::SignalGotShareInfo, r, [this](unsigned id) { heard_.share.push_back(id); });
    QObject::connect(m, &M::SignalGotShareInfoFailed, r,
                     [this](unsigned id, std::wstring) { heard_.shareFailed.push_back(id); });
  }
  void TearDown() override {
    // Deleting the receiver first disconnects every handler, so a signal emitted while the manager
    // is released can no longer write to heard_.
    receiver_.reset();
    manager_.reset();
  }

  std::shared_ptr<ClassCourseDetailManager> manager_;
  std::unique_ptr<QObject> receiver_;
  Heard heard_;
};

// Walks one manager through an unknown id, a success, an answer without data and a failure, each
// with its own id, so a record filed under the wrong key would show.
TEST_F(DetailManagerTest, EachKindIsStoredUnderTheIdItWasAskedFor) {
  const ClassCourseDetailInfo none = manager_->GetDetailInfo(880001);
  // An id that was never asked for gives a default record, not an error: course id 0, status -1
  // and no lessons. Status -1 therefore tells "nothing known" from a real status such as 6.
  EXPECT_EQ(none.courseId, 0u);
  EXPECT_EQ(none.status, -1);
  EXPECT_TRUE(none.itemList.empty());

  manager_->RequestDetailInfo(880005);
  ASSERT_WAIT_EQ(heard_.detail.size(), size_t{1}, 10000);
  EXPECT_EQ(heard_.detail[0], 880005u);
  const ClassCourseDetailInfo ended = manager_->GetDetailInfo(880005);
  EXPECT_EQ(ended.status, 6);
  ASSERT_EQ(ended.itemList.size(), 8u);

  // Evaluations belong to a lesson: stored under the lesson's id, not the course's.
  const uint32_t lesson = ended.itemList[0].id;
  manager_->RequestAppraiseList(lesson);
  ASSERT_WAIT_EQ(heard_.appraisals.size(), size_t{1}, 10000);
  EXPECT_EQ(heard_.appraisals[0], lesson);
  EXPECT_EQ(manager_->GetAppraiseList(lesson).appraiseInfos.size(), 3u);
  // Asking with the course's id gives an empty list even though its lesson's evaluations are held.
  // The two kinds of id must not be mixed when reading the store.
  EXPECT_TRUE(manager_->GetAppraiseList(880005).appraiseInfos.empty());

  // A reply with code 0 and no data is still a record: the defaults, announced.
  SetFault(kPlan + "880002", "missing_field");
  manager_->RequestDetailInfo(880002);
  // The count is 2 because the detail of 880005 has already been announced in this test; the new
  // id is at index 1.
  ASSERT_WAIT_EQ(heard_.detail.size(), size_t{2}, 10000);
  EXPECT_EQ(heard_.detail[1], 880002u);
  EXPECT_EQ(manager_->GetDetailInfo(880002).status, -1);

  // A failed request is announced through its own signal, so the wait is on detailFailed and the
  // success list stays at two entries.
  SetFault(kPlan + "880003", "server_error");
  manager_->RequestDetailInfo(880003);
  ASSERT_WAIT_EQ(heard_.detailFailed.size(), size_t{1}, 10000);
  EXPECT_EQ(heard_.detailFailed[0], 880003u);
}

TEST_F(DetailManagerTest, AFailureKeepsTheRecordOfAnEarlierSuccess) {
  manager_->RequestIncomeDetail(880005);
  ASSERT_WAIT_EQ(heard_.income.size(), size_t{1}, 10000);
  // The amount is remembered rather than written out, so the later comparison shows that the same
  // record survived, whatever sum the double holds.
  const int income = manager_->GetIncomeDetail(880005).income;
  EXPECT_GT(income, 0);

  // The 200 checked here answers the call that sets the fault. The income request that follows
  // gets the given body, whose code 30004 makes it a failure.
  ASSERT_EQ(Service().Fetch("POST", "/__test/fault?path=" + kPlan + "bill/880005&kind=body",
                            R"({"code":30004,"msg":"班课不存在","data":null})").status, 200);
  manager_->RequestIncomeDetail(880005);
  ASSERT_WAIT_EQ(heard_.incomeFailed.size(), size_t{1}, 10000);
  EXPECT_EQ(heard_.incomeFailed[0], 880005u);
  // The failure text is the msg of the reply's body, passed on unchanged with the signal.
  EXPECT_EQ(heard_.messages[0], L"班课不存在");
  EXPECT_EQ(manager_->GetIncomeDetail(880005).income, income);

  // Share information: held from its first success on, through later failures.
  EXPECT_FALSE(manager_->HasShareInfo(880003));
  manager_->RequestShareInfo(880003);
  ASSERT_WAIT_EQ(heard_.share.size(), size_t{1}, 10000);
  EXPECT_TRUE(manager_->HasShareInfo(880003));
  const std::string link = BuildClassCourseShareLink(manager_->GetShareInfo(880003));
  // Only the query part is compared, so the host and path may differ between setups. The link must
  // contain a '?': without one, find gives npos and substr throws.
  EXPECT_EQ(link.substr(link.find('?')), "?id=70880003&courseId=880003");
  const Json::Value shares = RequestsAt("/activity/external/share");
  ASSERT_EQ(shares.size(), 1u);
  // The course's id travels as text in the state field, and useType says what kind of thing is
  // shared.
  EXPECT_EQ(shares[0]["fields"]["state"].asString(), "880003");
  EXPECT_EQ(shares[0]["fields"]["useType"].asString(), "series_course");
  SetFault("/activity/external/share", "server_error");
  manager_->RequestShareInfo(880003);
  ASSERT_WAIT_EQ(heard_.shareFailed.size(), size_t{1}, 10000);
  EXPECT_TRUE(manager_->HasShareInfo(880003));
}

TEST_F(DetailManagerTest, TwoRequestsInFlightForOneIdAreBothSentAndBothAnnounced) {
  // Holding the answers keeps the first request open while the second is made. WaitHeld(2) can
  // then be met only if the second is sent without waiting for the first.
  SetFault(kPlan + "intent_list/880001", "hold");
  manager_->RequestStuList(880001);
  manager_->RequestStuList(880001);
  WaitHeld(2);
  Release();
  ASSERT_WAIT_EQ(heard_.students.size(), size_t{2}, 10000);
  EXPECT_EQ(heard_.students, (std::vector<unsigned>{880001, 880001}));
  // Two answers for one id leave one list of three students, not six: the later answer replaces
  // the earlier one instead of being added to it.
  EXPECT_EQ(manager_->GetStuList(880001).intentStuViewList.size(), 3u);
}

// ---- the detail page, driven through its widgets ----

class DetailPageTest : public cctest::ClassCourseServiceSuite {
 protected:
  // Sets up the page with hooks that record what it asks of its shell. The window is shown at the
  // end because isVisible on any child is false while an ancestor is hidden, and many tests read
  // it.
  void SetUp() override {
    ClassCourseServiceSuite::SetUp();
    RegisterMetaTypesOnce();
    window_ = std::make_unique<QWidget>();
    ClassCourseShellHooks hooks;
    hooks.main_window = [this]() -> QWidget* { return window_.get(); };
    // The call is recorded before the refresh, so a switch caused by the refresh comes after it in
    // switches_. The page_ check matters while the page's constructor runs, when page_ is still
    // null, and after TearDown has cleared it.
    hooks.switch_form = [this](int form, int sub, const QVariant& data) {
      switches_.push_back({form, sub});
      lastData_ = data;
      if (form == kClassCourseFormId && page_) page_->Refresh();  // as the main window does
    };
    hooks.show_shadow_form = [this](QWidget* popup) {
      // Deleting the old overlay deletes the popup inside it too, and popup_ then reads as null.
      // The first call deletes a null pointer, which does nothing.
      delete overlay_;  // the overlay deletes its previous content
      overlay_ = new QWidget(window_.get());
      overlay_->resize(window_->size());
      // setParent hides a widget, so the popup has to be shown again after it has been moved into
      // the overlay.
      popup->setParent(overlay_);
      overlay_->show();
      popup->show();
      popup_ = popup;
    };
    page_ = new ClassCourseManagementEntranceForm(window_.get(), hooks);
    window_->resize(808, 626);
    window_->show();
  }
  void TearDown() override {
    // Cleared before the window goes, so a switch_form call made during its destruction finds no
    // page to refresh.
    page_ = nullptr;
    overlay_ = nullptr;
    window_.reset();
    // The hooks capture this fixture by pointer. They are replaced with empty ones so that no
    // later caller reaches a fixture that is gone.
    SetClassCourseShellHooks({});
    // Message boxes are top-level windows and do not go with window_. OpenBox searches the whole
    // application, so one left open here would be taken for the next test's box. The list is a
    // copy, which allows deleting while looping.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<MsgBox*>(w)) delete w;
  }

  // Presses the card of the course in the list of the tab, as the teacher does.
  void OpenFromCard(const char* tab, int list, uint32_t id) {
    // The list page must be in front when this is called. The current page is checked right after
    // the press, without a wait, so the switch must happen within the press itself; only the
    // loaded detail is waited for. The method returns void because the ASSERT macros need that.
    QTest::mouseClick(page_->Frame()->findChild<QToolButton*>(tab), Qt::LeftButton);
    page_->Frame()->Refresh();
    ClassCourseBaseItemForm* card = nullptr;
    ASSERT_WAIT_TRUE((card = Card(list, id)) != nullptr, 10000);
    QTest::mousePress(card, Qt::LeftButton);
    ASSERT_EQ(page_->CurrentPage(), 1);
    ASSERT_WAIT_EQ(Detail()->CourseIdShown(), id, 10000);
  }
  // Gives null until the list has loaded the course, which lets callers poll it. Hidden cards are
  // passed over, so the right tab has to be selected first.
  ClassCourseBaseItemForm* Card(int list, uint32_t id) {
    for (auto* card : page_->Frame()->List(list)->findChildren<ClassCourseBaseItemForm*>())
      if (card->CourseId() == id && card->isVisible()) return card;
    return nullptr;
  }
  ClassCourseDetailMainFrameFormEx* Detail() { return page_->Detail(); }
  // Searches all descendants by object name and type, and gives null if there is none. Names can
  // repeat in different frames, so pass the nearest root that holds the wanted one.
  template <typename T = QWidget>
  T* In(QWidget* root, const char* name) {
    return root->findChild<T*>(QString::fromLatin1(name));
  }
  // The name must belong to a label below root, since the result is used without a null check.
  QString Text(QWidget* root, const char* name) { return In<QLabel>(root, name)->text(); }
  // Checks that the button exists and can be seen before pressing it, so a wrong page state fails
  // here with the button's name. Whether it is enabled is not checked.
  void Click(QWidget* root, const char* name) {
    auto* button = In<QPushButton>(root, name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isVisible()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Gives the last popup only if it is of the asked type and its overlay is still visible. The
  // popup is tested first, so overlay_ is not touched when nothing has been shown or the popup is
  // already deleted.
  template <typename Popup>
  Popup* Shown() {
    Popup* p = qobject_cast<Popup*>(popup_.data());
    return p && overlay_->isVisible() ? p : nullptr;
  }
  // The question box now shown, answered with OK or Cancel.
  static void Answer(bool ok) {
    MsgBox* box = nullptr;
    ASSERT_WAIT_TRUE((box = OpenBox()) != nullptr, 10000);
    QTest::mouseClick(ok ? box->form()->btn_ok : box->form()->btn_cancel, Qt::LeftButton);
    ASSERT_WAIT_TRUE(OpenBox() == nullptr, 10000);
  }
  // Returns the first visible box found, so the tests keep no more than one open at a time.
  static MsgBox* OpenBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<MsgBox*>(w); box && box->isVisible()) return box;
    return nullptr;
  }
  // Reads the style name kept in the widget's "qss" property, not the colours or images it leads
  // to.
  static QString Style(QWidget* w) { return w->property("qss").toString(); }

  std::unique_ptr<QWidget> window_;
  ClassCourseManagementEntranceForm* page_ = nullptr;
  QWidget* overlay_ = nullptr;
  // A QPointer, because the popup can be deleted together with its overlay while the fixture still
  // refers to it.
  QPointer<QWidget> popup_;
  std::vector<std::pair<int, int>> switches_;
  QVariant lastData_;
};

// Follows one course through its whole page. Each popup is closed or replaced before the next
// part, and the rows fetched from the lesson list are used again at the end for the evaluations.
TEST_F(DetailPageTest, ACourseInProgressShowsItsFactsLessonsIncomeStudentsAndEvaluations) {
  // Provinces come from the content-item cache that the sign-in fills from the service.
  std::atomic<int> provincesLoaded{-2};
  ContentItemCache::Instance().ClearForTesting();
  // The starting value -2 cannot be mistaken for success, so the wait for 0 passes only once the
  // callback has run. The value is atomic, so the callback may come on another thread.
  ASSERT_TRUE(ContentItemCache::Instance().RequestTypes(
      {kContentProvince}, [&provincesLoaded](int code, std::wstring) { provincesLoaded = code; }));
  ASSERT_WAIT_EQ(provincesLoaded.load(), 0, 10000);
  OpenFromCard("tbtn_inprogress", 0, 880001);
  EXPECT_EQ(RequestsAt(kPlan + "880001").size(), 1u);
  ClassDetailLeftFrameFormEx* left = Detail()->LeftFrame();
  EXPECT_EQ(Text(left, "lb_class_name"), QString::fromUtf8("围棋启蒙班（周六上午）"));
  EXPECT_EQ(Text(left, "lb_age"), QString::fromUtf8("6-12岁"));
  EXPECT_EQ(Text(left, "lb_price"), QString::fromUtf8("1200元"));
  EXPECT_EQ(Text(left, "lb_num"), QString::fromUtf8("3人"));  // its team's three members
  EXPECT_EQ(Detail()->StateWord(), QString::fromUtf8("进行中"));
  // The fourth lesson, a make-up, is due now and not begun: the bar offers the classroom.
  EXPECT_TRUE(In(left, "btn_get_in_class")->isVisible());
  EXPECT_FALSE(In(left, "btn_continue_teach")->isVisible());
  EXPECT_EQ(Text(left, "lb_course_name"), QString::fromUtf8("#启蒙第四课（补课）"));

  const QList<CourseListItemFormEx*> rows = left->LessonList()->Rows();
  ASSERT_EQ(rows.size(), 10);
  struct RowCase {
    int row;
    const char* number;
    const char* state;
    bool enabled;
  };
  // The rows are counted from 0, so row 3 is "第四讲". Rows 0 and 2 are lessons that are over and
  // offer their evaluations; rows 3 and 9 have not been held, so their button only states that and
  // is disabled.
  for (const RowCase& c : {RowCase{0, "第一讲", "查看评价>>", true}, RowCase{2, "第三讲", "查看评价>>", true},
                           RowCase{3, "第四讲", "未开课", false}, RowCase{9, "第十讲", "未开课", false}}) {
    EXPECT_EQ(Text(rows[c.row], "lb_number"), QString::fromUtf8(c.number));
    EXPECT_EQ(rows[c.row]->StatusButton()->text(), QString::fromUtf8(c.state)) << c.row;
    EXPECT_EQ(rows[c.row]->StatusButton()->isEnabled(), c.enabled) << c.row;
  }

  ClassDetailRightFrameFormEx* right = Detail()->RightFrame();
  EXPECT_EQ(right->height(), 561);
  // The surrounding frame is 20 higher than the block it holds: 561 + 20 = 581. The two must
  // change together.
  EXPECT_EQ(In(Detail(), "fr_right")->height(), 581);
  EXPECT_EQ(right->IncomeText(), QString::fromUtf8("3600元"));  // 1200 × 3 buyers
  ASSERT_WAIT_TRUE(right->HasShareCode(), 10000);

  // Income: three lessons over, each 120元 × 3 students.
  Click(right, "btn_incoming_detail");
  auto* income = Shown<ClasscourseBalanceFormEx>();
  ASSERT_NE(income, nullptr);
  // All ten lessons get a row, including those not yet held, which show "0元". The total of 1080
  // thus comes from the first three rows alone, 3 × 360.
  ASSERT_WAIT_EQ(income->RowCount(), 10, 10000);
  EXPECT_EQ(income->TotalText(), QString::fromUtf8("+1080元"));
  QWidget* third = income->List()->itemWidget(income->List()->item(2));
  EXPECT_EQ(Text(third, "lb_lesson"), QString::fromUtf8("第三讲 启蒙第三课"));
  EXPECT_EQ(Text(third, "lb_money"), QString::fromUtf8("360元"));
  EXPECT_EQ(Text(income->List()->itemWidget(income->List()->item(3)), "lb_money"), QString::fromUtf8("0元"));
  Click(income, "btn_close");
  EXPECT_FALSE(overlay_->isVisible());

  // Students, and their group chat.
  Click(right, "btn_stu_list");
  auto* students = Shown<ClasscourseStuListFormEx>();
  ASSERT_NE(students, nullptr);
  ASSERT_WAIT_EQ(students->RowCount(), 3, 10000);
  EXPECT_EQ(students->CountText(), QStringLiteral("(3)"));
  QWidget* first = students->List()->itemWidget(students->List()->item(0));
  EXPECT_EQ(Text(first, "lb_number"), QStringLiteral("1"));
  EXPECT_EQ(Text(first, "lb_province"), QString::fromUtf8("北京"));
  // Only the form of the time is checked, since its value is not fixed by this test.
  EXPECT_TRUE(QRegExp(QString::fromUtf8("\\d\\d月\\d\\d日 \\d\\d:\\d\\d")).exactMatch(Text(first, "lb_time")));
  EXPECT_EQ(Text(students->List()->itemWidget(students->List()->item(1)), "lb_province"),
            QString::fromUtf8("上海"));
  Click(students, "btn_enter_chat");
  ASSERT_FALSE(switches_.empty());
  // Entering the chat is a switch to form 2 with the session as its data. The session must be of
  // the team type, as the id alone would not tell a group from a single person.
  EXPECT_EQ(switches_.back(), std::make_pair(2, 0));
  ASSERT_TRUE(lastData_.canConvert<BaseSessionInfo>());
  EXPECT_EQ(lastData_.value<BaseSessionInfo>().sessionId, "31001");
  EXPECT_EQ(lastData_.value<BaseSessionInfo>().type, kSessionTypeTeam);
  EXPECT_FALSE(overlay_->isVisible());

  // The evaluations of the first lesson, filtered without rebuilding rows.
  QTest::mouseClick(rows[0]->StatusButton(), Qt::LeftButton);
  auto* evals = Shown<ClasscourseEvalFormEx>();
  ASSERT_NE(evals, nullptr);
  ASSERT_WAIT_EQ(evals->RowCount(), 3, 10000);
  // The request carries the id of the pressed row's lesson, and opening the popup asks for it
  // exactly once.
  EXPECT_EQ(RequestsAt("/rate/external/course-appraise/item/" + std::to_string(rows[0]->LessonId())).size(), 1u);
  EXPECT_EQ(Text(evals, "lb_count"), QString::fromUtf8("(3条)"));
  struct Filter {
    const char* button;
    const char* text;
    int visible;
  };
  // "中评" is pressed twice in a row: a second press must keep the filter, not switch it off. The
  // counts in the texts add up, 2 + 1 + 0 = 3, and are read before each press because they do not
  // depend on the filter chosen.
  for (const Filter& f : {Filter{"btn_mid", "中评(1)", 1}, Filter{"btn_mid", "中评(1)", 1},
                          Filter{"btn_good", "好评(2)", 2}, Filter{"btn_bad", "差评(0)", 0},
                          Filter{"btn_all", "全部(3)", 3}}) {
    auto* button = In<QPushButton>(evals, f.button);
    EXPECT_EQ(button->text(), QString::fromUtf8(f.text));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(evals->VisibleRowCount(), f.visible) << f.button;
    EXPECT_EQ(Style(button), QStringLiteral("btn_text_300")) << f.button;
    // Each comparison adds 0 or 1, so a sum of 1 means that the newly pressed button took the
    // selected style and the previous one lost it.
    int selected = 0;
    for (const char* name : {"btn_all", "btn_good", "btn_mid", "btn_bad"})
      selected += Style(In(evals, name)) == QStringLiteral("btn_text_300");
    EXPECT_EQ(selected, 1);
  }
  auto* stars = evals->List()->itemWidget(evals->List()->item(0))->findChild<QProgressBar*>();
  EXPECT_EQ(stars->value(), 100);
  EXPECT_EQ(Text(evals->List()->itemWidget(evals->List()->item(0)), "lb_score"), QString::fromUtf8("5.0分"));
}

// The reply is replaced by a refusal, so the test sees the request and the message without a
// classroom being opened. The box stays open at the end and is deleted by TearDown.
TEST_F(DetailPageTest, EnteringTheClassroomAsksForTheCoursesRoom) {
  ASSERT_EQ(Service().Fetch("POST", "/__test/fault?path=/class/external/class_room/enter/course/880001&kind=body",
                            R"({"code":30100,"msg":"教室尚未开放","data":null})").status, 200);
  OpenFromCard("tbtn_inprogress", 0, 880001);
  Click(Detail()->LeftFrame(), "btn_get_in_class");
  const Json::Value enters = RequestsAt("/class/external/class_room/enter/course/880001");
  ASSERT_EQ(enters.size(), 1u);
  EXPECT_EQ(enters[0]["method"].asString(), "POST");
  MsgBox* box = nullptr;
  ASSERT_WAIT_TRUE((box = OpenBox()) != nullptr, 10000);
  EXPECT_EQ(box->form()->lab_msg->text(), QString::fromUtf8("教室尚未开放"));
}

// Takes one course through viewing, a refused cancelling, an accepted one and the deletion. The
// order matters, because each part starts from the state the service and the page were left in.
TEST_F(DetailPageTest, ACourseNotStartedIsCancelledThenDeleted) {
  OpenFromCard("tbtn_unstarted", 1, 880003);
  ClassDetailRightFrameFormEx* right = Detail()->RightFrame();
  EXPECT_EQ(Detail()->StateWord(), QString::fromUtf8("未开课"));
  EXPECT_EQ(right->height(), 532);
  EXPECT_FALSE(In(right, "btn_incoming_detail")->isVisible());
  // Not started: the bar has no height, so no lesson button can be reached.
  EXPECT_EQ(In(Detail()->LeftFrame(), "fr_insertable")->height(), 0);
  ASSERT_WAIT_TRUE(right->HasShareCode(), 10000);

  // Opened again: the share code is drawn from what the manager holds, not asked again.
  const size_t shares = Service().Requests("/activity/external/share").size();
  // Goes back to the list, where OpenFromCard has to start.
  GetClassCourseShellHooks().switch_form(kClassCourseFormId, kClassCourseSubList, QVariant());
  OpenFromCard("tbtn_unstarted", 1, 880003);
  EXPECT_TRUE(right->HasShareCode());
  // The count is compared with the one taken before reopening, so the test does not depend on how
  // many requests the first opening needed.
  EXPECT_EQ(Service().Requests("/activity/external/share").size(), shares);

  const std::string cancelPath = kPlan + "880003/status/7";
  // Answered "取消": nothing is sent.
  Click(right, "btn_cancel");
  Answer(false);
  // Refused by the service: its message, and the page as it was.
  ASSERT_EQ(Service().Fetch("POST", "/__test/fault?path=" + cancelPath + "&kind=body",
                            R"({"code":30006,"msg":"班课已开始，不能取消","data":null})").status, 200);
  Click(right, "btn_cancel");
  Answer(true);
  MsgBox* box = nullptr;
  ASSERT_WAIT_TRUE((box = OpenBox()) != nullptr, 10000);
  EXPECT_EQ(box->form()->lab_msg->text(), QString::fromUtf8("班课已开始，不能取消"));
  // The message box has to go before the next question is asked, or Answer would find this one
  // first and press its button.
  delete box;
  EXPECT_EQ(right->height(), 532);
  // Cancel has been pressed twice by now, but only the question answered with OK led to a request.
  EXPECT_EQ(RequestsAt(cancelPath).size(), 1u);
  ASSERT_TRUE(Service().Reset());  // the fault goes; the course is still not started

  // Accepted: the page reloads and shows the cancelled course's delete block.
  Click(right, "btn_cancel");
  Answer(true);
  // The height changes to that of the cancelled blocks only after the reload has been answered,
  // hence the wait.
  ASSERT_WAIT_EQ(right->height(), 199, 10000);
  EXPECT_TRUE(In(right, "btn_delete")->isVisible());
  EXPECT_FALSE(right->HasShareCode());
  EXPECT_EQ(Detail()->StateWord(), QString::fromUtf8("未开课"));  // the kind it was opened with

  // Emptied so that the wait below can be ended only by the switch that follows the deletion, not
  // by an earlier one.
  switches_.clear();
  Click(right, "btn_delete");
  Answer(true);
  ASSERT_WAIT_TRUE(!switches_.empty(), 10000);
  EXPECT_EQ(switches_.back(), std::make_pair(kClassCourseFormId, kClassCourseSubList));
  EXPECT_EQ(page_->CurrentPage(), 0);
  EXPECT_EQ(RequestsAt(kPlan + "880003/status/4").size(), 1u);
}

// The opener's kind shapes the page before the detail arrives.
TEST_F(DetailPageTest, EachDetailKindHasItsStateWordAndBlocks) {
  // One kind with the look it must give: the state word, the right block's height, whether the
  // lesson bar shows, and whether the bar offers to continue a lesson.
  struct Case {
    int kind;
    const char* word;
    int rightHeight;
    bool bar;
    bool underway;
  };
  ClassCourseDetailMainFrameFormEx* detail = Detail();
  // Brings the detail page to the front without a course, so visibility can be tested while no
  // detail is loaded.
  page_->ShowPage(1, QVariant());
  // Kind 2 comes after 7 on purpose of order: the page then goes from the cancelled look, height
  // 199, back to 561, so blocks that were hidden must also return.
  for (const Case& c : {Case{0, "进行中", 561, true, true}, Case{1, "进行中", 561, true, false},
                        Case{3, "未开课", 532, false, false}, Case{4, "未开课", 423, false, false},
                        Case{5, "已结束", 344, false, false}, Case{6, "已取消", 199, false, false},
                        Case{7, "已取消", 199, false, false}, Case{2, "进行中", 561, true, true}}) {
    detail->SetDetailKind(c.kind);
    EXPECT_EQ(detail->StateWord(), QString::fromUtf8(c.word)) << c.kind;
    EXPECT_EQ(detail->RightFrame()->height(), c.rightHeight) << c.kind;
    EXPECT_EQ(In(detail, "fr_right")->height(), c.rightHeight + 20) << c.kind;
    // The bar is compared for kinds up to 4 only. The false given for 5, 6 and 7 is not checked
    // here.
    if (c.kind <= 4) {
      EXPECT_EQ(In(detail->LeftFrame(), "fr_insertable")->isVisible(), c.bar) << c.kind;
      // A button in a hidden bar is never visible, so its state says something only when the bar
      // shows.
      if (c.bar) {
        EXPECT_EQ(In(detail->LeftFrame(), "btn_continue_teach")->isVisible(), c.underway);
      }
    }
    // Setting a kind changes the look alone. The shown id stays 0 because no detail has been
    // loaded.
    EXPECT_EQ(detail->CourseIdShown(), 0u);
  }
  // A course link from a chat: the id alone loads at once; the refresh after it sends nothing more.
  page_->ShowPage(1, QVariant(qlonglong(880002)));
  page_->Refresh();
  ASSERT_WAIT_EQ(detail->CourseIdShown(), 880002u, 10000);
  EXPECT_EQ(RequestsAt(kPlan + "880002").size(), 1u);
  EXPECT_EQ(detail->RightFrame()->height(), 561);  // the loaded status 5
}

// While a load is open, a refresh must not send a second request. Once the loading page gives up,
// a refresh asks again, even though the first request is still unanswered at the service.
TEST_F(DetailPageTest, ARefreshDuringALoadSendsNothingUntilTheLoadingPageGivesUp) {
  uitest::ManualClock clock;  // the loading page's 10 s timeout runs on it
  const std::string path = kPlan + "880002";
  SetFault(path, "hold");
  page_->ShowPage(1, QVariant(qlonglong(880002)));  // a course link from a chat
  page_->Refresh();
  WaitHeld(1);
  EXPECT_TRUE(Detail()->Loading());
  page_->Refresh();
  // One millisecond short of the timeout: at 9999 the page still counts as loading, and the
  // Advance(1) further down reaches 10000.
  clock.Advance(9999);
  page_->Refresh();
  EXPECT_EQ(Service().Requests(path).size(), 0u);  // recorded once answered
  // Requests are recorded only when answered, so the number held is what shows that the three
  // refreshes led to one request.
  EXPECT_EQ(FetchJson("/__test/held")["held"].asInt(), 1);
  clock.Advance(1);
  EXPECT_FALSE(Detail()->Loading());
  page_->Refresh();
  // The abandoned request is still held and the new one joins it, which makes two. Both are then
  // released, and the late answer to the first must do no harm.
  WaitHeld(2);
  Release();
  ASSERT_WAIT_EQ(Detail()->CourseIdShown(), 880002u, 10000);
  EXPECT_FALSE(Detail()->Loading());
  EXPECT_EQ(RequestsAt(path, 2).size(), 2u);
}

// The loaded status and next lesson's phase correct the bar the kind gave.
TEST_F(DetailPageTest, TheLoadedDetailSetsTheBarTheFactsAndTheExpectedIncome) {
  // The bar's visibility and texts are followed only while the detail page is in front, so it is
  // shown before details are put in directly.
  page_->ShowPage(1, QVariant());
  ClassCourseDetailMainFrameFormEx* detail = Detail();
  ClassDetailLeftFrameFormEx* left = detail->LeftFrame();
  ClassCourseDetailInfo info;
  info.courseId = 42;
  info.title = L"象棋入门";
  info.minAge = 5;
  info.maxAge = 12;
  // The times are built from local dates because the page shows days; the year does not appear in
  // the label.
  info.startTime = QDateTime(QDate(2027, 3, 3), QTime(9, 0)).toSecsSinceEpoch();
  info.endTime = QDateTime(QDate(2027, 4, 28), QTime(9, 0)).toSecsSinceEpoch();
  // Amounts are in hundredths of a yuan: 19950 is shown as "199.50元".
  info.totalAmount = 19950;
  info.intentNum = 7;
  info.courseItem.title = L"第二课";
  // The kind gives the starting look, then the status and the next lesson's phase are applied over
  // it. The remaining fields say what must be seen afterwards.
  struct Case {
    int kind;
    int status;
    int phase;
    bool bar;
    bool underway;
    const char* statusText;
    const char* clock;
  };
  // Phase 1 turns on the look of a lesson under way and phase 0 turns it off, whatever the kind
  // gave: kind 1 starts without it and gains it, kind 2 starts with it and loses it. Phase 3
  // decides nothing, so kinds 1 and 0 keep their own looks. Status 7 hides the bar but leaves the
  // look of its buttons as phase 1 set it.
  for (const Case& c : {Case{1, 5, 1, true, true, "上课中", "lb_clock_402"},
                        Case{2, 5, 0, true, false, "下一课时", "lb_clock_401"},
                        Case{1, 5, 3, true, false, "下一课时", "lb_clock_401"},  // keeps the kind's look
                        Case{0, 5, 3, true, true, "上课中", "lb_clock_402"},
                        Case{0, 7, 1, false, true, "上课中", "lb_clock_402"}}) {
    detail->SetDetailKind(c.kind);
    info.status = c.status;
    info.courseItem.phase = c.phase;
    left->SetDetailInfo(info);
    EXPECT_EQ(In(left, "fr_insertable")->isVisible(), c.bar) << c.kind << "/" << c.phase;
    // The buttons' own look (a hidden bar hides them all).
    EXPECT_EQ(!In(left, "btn_continue_teach")->isHidden(), c.underway);
    EXPECT_EQ(!In(left, "btn_get_reward")->isHidden(), c.underway);
    EXPECT_EQ(!In(left, "btn_get_in_class")->isHidden(), !c.underway);
    EXPECT_EQ(Text(left, "lb_status_txt"), QString::fromUtf8(c.statusText));
    EXPECT_EQ(Style(In(left, "lb_status")), QString::fromLatin1(c.clock));
  }
  EXPECT_EQ(Text(left, "lb_age"), QString::fromUtf8("5-12岁"));
  EXPECT_EQ(Text(left, "lb_time"), QString::fromUtf8("3月3日-4月28日"));
  EXPECT_EQ(Text(left, "lb_price"), QString::fromUtf8("199.50元"));
  EXPECT_EQ(Text(left, "lb_num"), QString::fromUtf8("7人"));
  EXPECT_EQ(left->CourseId(), 42);

  // While the page is hidden the bar's texts wait; the rest is filled.
  detail->SetDetailKind(1);
  info.status = 5;
  info.courseItem.phase = 0;
  info.courseItem.title = L"第三课";
  left->SetDetailInfo(info);
  EXPECT_EQ(Text(left, "lb_course_name"), QString::fromUtf8("#第三课"));
  page_->ShowPage(0, QVariant());
  info.courseItem.title = L"第四课";
  info.title = L"象棋提高";
  left->SetDetailInfo(info);
  EXPECT_EQ(Text(left, "lb_course_name"), QString::fromUtf8("#第三课"));
  EXPECT_EQ(Text(left, "lb_class_name"), QString::fromUtf8("象棋提高"));

  // Expected income: price × buyers; an ended course keeps no share code.
  ClassDetailRightFrameFormEx* right = detail->RightFrame();
  detail->SetDetailKind(5);
  info.totalAmount = 9900;
  info.intentNum = 3;
  info.status = 6;
  right->SetDetailInfo(info);
  // 9900 × 3 = 29700 hundredths, which is 297 yuan. A whole amount is written without decimals,
  // unlike the 199.50 above.
  EXPECT_EQ(right->IncomeText(), QString::fromUtf8("297元"));
  EXPECT_EQ(right->height(), 344);
  EXPECT_FALSE(right->HasShareCode());
}

// The cases sit on both sides of each edge, and an edge belongs to the lower scores: 1.0 is still
// category 3 while 1.1 is 2, and 3.0 is still 2 while 3.1 is 1.
TEST(AppraisalCategory, ScoresFallIntoTheirCategories) {
  struct Case {
    float score;
    AppraisalCategory category;
  };
  for (const Case& c : {Case{0.0f, 3}, Case{1.0f, 3}, Case{1.1f, 2}, Case{3.0f, 2}, Case{3.1f, 1}, Case{5.0f, 1}})
    EXPECT_EQ(AppraisalCategoryOfScore(c.score), c.category) << c.score;
}

// Each course starts from its own blocks: after a cancelled course, a course whose
// detail fails (opened from its card, or by its id from a chat) shows no delete block.
TEST_F(DetailPageTest, ACourseDoesNotKeepThePreviousCoursesBlocks) {
  // The same right frame serves every course, so the pointer stays good across the page changes
  // below, and so would blocks left over from the course before.
  ClassDetailRightFrameFormEx* right = Detail()->RightFrame();
  OpenFromCard("tbtn_already_end", 2, 880006);
  ASSERT_EQ(right->height(), 199);
  ASSERT_TRUE(In(right, "btn_delete")->isVisible());

  // The text in what labels a failure and also selects the way the course is opened, so it must
  // match the comparison in the loop.
  struct Case {
    const char* what;
    uint32_t id;
    const char* fault;
  };
  for (const Case& c : {Case{"from its card", 880002, "server_error"},
                        Case{"from a chat", 880001, "server_error"},
                        Case{"without a status", 880002, "missing_field"}}) {
    SCOPED_TRACE(c.what);
    // Back to the cancelled course first, then the failing one.
    GetClassCourseShellHooks().switch_form(kClassCourseFormId, kClassCourseSubList, QVariant());
    OpenFromCard("tbtn_already_end", 2, 880006);
    ASSERT_EQ(right->height(), 199);
    // The fault covers only this course's detail, so its card still arrives with the list.
    SetFault(kPlan + std::to_string(c.id), c.fault);
    // Course 880002 occurs twice in the table, so the wait compares with the number of requests
    // before this opening instead of expecting a fixed one.
    const size_t asked = Service().Requests(kPlan + std::to_string(c.id)).size();
    if (std::string(c.what) == "from a chat") {
      GetClassCourseShellHooks().switch_form(kClassCourseFormId, 1 /* the detail */,
                                             QVariant::fromValue<qint64>(c.id));
    } else {
      // These are OpenFromCard's steps without its wait for the shown id, which a failed detail
      // cannot be relied on to meet.
      GetClassCourseShellHooks().switch_form(kClassCourseFormId, kClassCourseSubList, QVariant());
      QTest::mouseClick(page_->Frame()->findChild<QToolButton*>("tbtn_inprogress"), Qt::LeftButton);
      ClassCourseBaseItemForm* card = nullptr;
      ASSERT_WAIT_TRUE((card = Card(0, c.id)) != nullptr, 10000);
      QTest::mousePress(card, Qt::LeftButton);
    }
    ASSERT_EQ(page_->CurrentPage(), 1);
    // The end of a failed load shows in no id, so two things are awaited: the service has answered
    // a new request, and the page has finished with it. Loading alone could be read before the
    // load had begun.
    ASSERT_WAIT_TRUE(Service().Requests(kPlan + std::to_string(c.id)).size() > asked &&
                         !Detail()->Loading(), 10000);
    // This is the id the page was opened with. It is set even when the detail fails, unlike the
    // shown id, which the other tests use to see that a detail has loaded.
    EXPECT_EQ(Detail()->CourseId(), c.id);
    EXPECT_FALSE(In(right, "fr_delete")->isVisible());
    EXPECT_FALSE(In(right, "btn_delete")->isVisible());
    // 561 is the height of a course in progress, the look left when no usable status arrives.
    EXPECT_EQ(right->height(), 561);
    // Removes this case's fault, so the next one starts from the double's normal answers.
    ASSERT_TRUE(Service().Reset());
  }
}

// A course opened from a chat link after a cancelled one: the breadcrumb and the badge
// drop the cancelled course's state at once and show the linked course's state when its
// detail arrives, as its card would.
TEST_F(DetailPageTest, AChatLinkAfterACancelledCourseShowsTheLinkedCoursesState) {
  struct Case {
    uint32_t id;
    const char* word;
    bool bar;
  };
  for (const Case& c : {Case{880001, "进行中", true}, Case{880003, "未开课", true},
                        Case{880005, "已结束", false}}) {
    SCOPED_TRACE(c.id);
    GetClassCourseShellHooks().switch_form(kClassCourseFormId, kClassCourseSubList, QVariant());
    OpenFromCard("tbtn_already_end", 2, 880006);
    ASSERT_EQ(Detail()->StateWord(), QString::fromUtf8("已取消"));
    GetClassCourseShellHooks().switch_form(kClassCourseFormId, 1 /* the detail */,
                                           QVariant::fromValue<qint64>(c.id));
    ASSERT_EQ(page_->CurrentPage(), 1);
    // Read directly after the switch, with no wait between, so the old state must be dropped by
    // the opening itself and not by the arriving detail.
    EXPECT_NE(Text(Detail(), "lb_second"), QString::fromUtf8("已取消"));
    EXPECT_NE(Detail()->StateWord(), QString::fromUtf8("已取消"));
    ASSERT_WAIT_EQ(Detail()->CourseIdShown(), c.id, 10000);
    EXPECT_EQ(Text(Detail(), "lb_second"), QString::fromUtf8(c.word));
    EXPECT_EQ(Detail()->StateWord(), QString::fromUtf8(c.word));
    // The left frame has an "lb_status" of its own, so the badge is looked up inside fr_right_top;
    // a search from the whole page could return the other one.
    EXPECT_TRUE(In(In(Detail(), "fr_right_top"), "lb_status")->isVisible());
    EXPECT_EQ(In(Detail()->LeftFrame(), "fr_insertable")->isVisible(), c.bar);
  }
}

// A course of 1,000 lessons, the most the wizard makes, lists every one of them.
TEST_F(DetailPageTest, ACourseOfAThousandLessonsListsThemAll) {
  Json::Value reply;
  reply["code"] = 0;
  reply["msg"] = "";
  Json::Value& data = reply["data"];
  // The id must be that of the card pressed below, because OpenFromCard waits until the shown id
  // equals it.
  data["classCourseView"]["courseId"] = 880003;
  data["classCourseView"]["status"] = 2;
  data["classCourseView"]["title"] = "千课班";
  for (int i = 0; i < 1000; ++i) {
    Json::Value lesson;
    lesson["id"] = 990001 + i;
    lesson["title"] = "课" + std::to_string(i + 1);
    data["itemList"].append(lesson);
  }
  ASSERT_EQ(Service().Fetch("POST", "/__test/fault?path=" + kPlan + "880003&kind=body",
                            Json::FastWriter().write(reply), {"Content-Type: application/json"})
                .status, 200);
  OpenFromCard("tbtn_unstarted", 1, 880003);
  const QList<CourseListItemFormEx*> rows = Detail()->LeftFrame()->LessonList()->Rows();
  // This has to be an ASSERT: the next lines index row 998 and the last row, which a shorter list
  // would not have.
  ASSERT_EQ(rows.size(), 1000);
  // Row 998 is lesson 999, since rows count from 0. It checks the Chinese numeral with all three
  // places filled.
  EXPECT_EQ(Text(rows[998], "lb_number"), QString::fromUtf8("第九百九十九讲"));
  EXPECT_EQ(Text(rows.back(), "lb_title"), QString::fromUtf8("课1000"));
}

// A lesson under way offers "已完成,领取报酬": the confirmation asks, its "确认" ends the
// course's classroom at the service, says "领取课酬成功" and the page shows the ended course.
TEST_F(DetailPageTest, TheRewardIsTakenAfterTheConfirmation) {
  // Puts the course's lesson under way at the service before the page is opened. Otherwise the bar
  // would offer entering the classroom and the reward button would not show.
  ASSERT_EQ(Service().Fetch("POST", "/__test/class_course?action=underway&id=880001").status, 200);
  OpenFromCard("tbtn_inprogress", 0, 880001);
  ClassDetailLeftFrameFormEx* left = Detail()->LeftFrame();
  ASSERT_TRUE(In(left, "btn_get_reward")->isVisible());
  EXPECT_EQ(In<QPushButton>(left, "btn_get_reward")->text(), QString::fromUtf8("已完成,领取报酬"));

  // Cancelled first: nothing is sent.
  Click(left, "btn_get_reward");
  auto* ask = Shown<ClasscourseDialogMsgFormEx>();
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(Text(ask, "lb_title"), QString::fromUtf8("确认课程已结束，领取课酬吗？"));
  EXPECT_EQ(In<QPushButton>(ask, "btn_confirm")->text(), QString::fromUtf8("确认"));
  EXPECT_EQ(In<QPushButton>(ask, "btn_cancel")->text(), QString::fromUtf8("取消"));
  Click(ask, "btn_cancel");
  EXPECT_FALSE(overlay_->isVisible());
  EXPECT_TRUE(Service().Requests("/class/external/class_room/end/880001").empty());

  Click(left, "btn_get_reward");
  // The dialog is fetched again because a new popup replaces the overlay and deletes the old
  // dialog with it; the earlier pointer must not be used after the second click.
  ask = Shown<ClasscourseDialogMsgFormEx>();
  ASSERT_NE(ask, nullptr);
  Click(ask, "btn_confirm");
  MsgBox* box = nullptr;
  ASSERT_WAIT_TRUE((box = OpenBox()) != nullptr, 10000);
  EXPECT_EQ(box->form()->lab_msg->text(), QString::fromUtf8("领取课酬成功"));
  EXPECT_FALSE(overlay_->isVisible());
  // The reward button was pressed twice, but only the confirmed question ended the classroom.
  EXPECT_EQ(RequestsAt("/class/external/class_room/end/880001").size(), 1u);
  // The page reloads: the course has ended.
  ASSERT_WAIT_EQ(Detail()->RightFrame()->height(), 344, 10000);
  EXPECT_FALSE(In(left, "fr_insertable")->isVisible());
  // Deleted only now, so the reload above was seen to happen with the message still open; it does
  // not wait for the box to be closed.
  delete box;
}

// The confirm dialog as a plain question: "是" and "否" unless told otherwise, the button
// reported through the callback, and its host hidden either way.
TEST_F(DetailPageTest, TheConfirmDialogsDefaultsAndAnswers) {
  struct Case {
    const char* button;
    int answer;
  };
  // Cancel reports -1 and confirm reports 0, so a callback must not read 0 as "no".
  for (const Case& c : {Case{"btn_cancel", -1}, Case{"btn_confirm", 0}}) {
    // The host lives for one round and owns the dialog through setParent, so both are gone before
    // the next button is tried and before window_ is destroyed.
    QWidget host(window_.get());
    std::vector<int> answers;
    ClasscourseDialogMsgParam param;
    param.message = L"确定吗？";
    param.callback = [&answers](int a) { answers.push_back(a); };
    auto* dialog = new ClasscourseDialogMsgFormEx(param);
    dialog->setParent(&host);
    host.show();
    dialog->show();
    EXPECT_EQ(Text(dialog, "lb_title"), QString::fromUtf8("确定吗？"));
    EXPECT_EQ(In<QPushButton>(dialog, "btn_confirm")->text(), QString::fromUtf8("是"));
    EXPECT_EQ(In<QPushButton>(dialog, "btn_cancel")->text(), QString::fromUtf8("否"));
    QTest::mouseClick(In<QPushButton>(dialog, c.button), Qt::LeftButton);
    // Comparing the whole vector also checks that the callback ran exactly once.
    EXPECT_EQ(answers, std::vector<int>{c.answer}) << c.button;
    EXPECT_FALSE(host.isVisible()) << c.button;
  }
}

}  // namespace
