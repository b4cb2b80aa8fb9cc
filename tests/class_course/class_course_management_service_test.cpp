// The management page against the local service double: the page manager's pages per
// state, the lists' cards and blank page, the tabs, and the create button that opens
// the wizard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "api/endpoint_table.h"
#include "class_course/class_course_cards.h"
#include "class_course/class_course_detail_manager.h"
#include "class_course/class_course_management_entrance_form.h"
#include "class_course/class_course_page_manager.h"
#include "class_course/course_manage_list_forms.h"
#include "class_course/create/creation_navigation_form_ex.h"
#include "class_course/qr_code_form_ex.h"
#include "class_course_service_suite.h"
#include "support/zbar_decode.h"
#include "ui/loading_page.h"
#include "support/wait_for.h"

namespace {

// Gives each test its own host window and management page, with hooks that record instead of a
// real shell: form switches go to switches_ and lastData_, and the loading state goes to loading_.
class ManagementTest : public cctest::ClassCourseServiceSuite {
 protected:
  void SetUp() override {
    ClassCourseServiceSuite::SetUp();
    RegisterMetaTypesOnce();
    // The singleton's pages outlive a test, so states 0 to 2 are cleared here; otherwise a test's
    // first pull would not start at offset 0.
    for (int s = 0; s < 3; ++s) ClassCoursePageManager::GetInstance()->ClearPages(s);
    window_ = std::make_unique<QWidget>();
    ClassCourseShellHooks hooks;
    hooks.main_window = [this]() -> QWidget* { return window_.get(); };
    hooks.switch_form = [this](int form, int sub, const QVariant& data) {
      switches_.push_back({form, sub});
      lastData_ = data;
      // page_ is null until the constructor below has returned and again in TearDown, so the hook
      // must check it before refreshing.
      if (page_) page_->Refresh();  // as the main window does after ShowPage
    };
    hooks.show_loading = [this](bool show) { loading_ = show; };
    page_ = new ClassCourseManagementEntranceForm(window_.get(), hooks);
    window_->resize(808, 626);
    window_->show();
  }
  void TearDown() override {
    // Cleared before the window goes, so a form switch during destruction cannot refresh a page
    // that is being torn down.
    page_ = nullptr;
    window_.reset();
    // The hooks capture this, so they must be dropped before the fixture dies.
    SetClassCourseShellHooks({});
  }
  CourseManageBaseForm* List(int tab) { return page_->Frame()->List(tab); }
  // Pages the double has answered for the list path.
  static std::vector<std::string> Offsets() {
    // Writes each recorded list request as status:offset, so a second page of waiting courses
    // reads "waiting:10".
    std::vector<std::string> out;
    for (const Json::Value& r : Service().Requests(PATH_COURSE_PLAN_LIST))
      out.push_back(r["fields"]["status"].asString() + ":" + r["fields"]["offset"].asString());
    return out;
  }

  std::unique_ptr<QWidget> window_;
  ClassCourseManagementEntranceForm* page_ = nullptr;
  std::vector<std::pair<int, int>> switches_;
  QVariant lastData_;
  bool loading_ = false;
};

TEST_F(ManagementTest, EachTabListsItsCoursesAsCards) {
  page_->ShowPage(-1, QVariant());
  page_->Refresh();
  List(0)->Refresh();  // a second refresh while one is pending sends nothing
  EXPECT_TRUE(loading_);
  ASSERT_WAIT_EQ(List(0)->CardCount(), 2, 10000);
  EXPECT_FALSE(loading_);
  EXPECT_FALSE(List(0)->RefreshPending());
  // A single entry shows that the second Refresh sent no request of its own.
  EXPECT_EQ(Offsets(), (std::vector<std::string>{"ing:0"}));

  struct Case {
    const char* tab;
    int index;
    int cards;
  };
  for (const Case& c : {Case{"tbtn_unstarted", 1, 2}, Case{"tbtn_already_end", 2, 2}}) {
    // The tab is found by its object name, so renaming the button in the form breaks this lookup.
    QTest::mouseClick(page_->Frame()->findChild<QToolButton*>(c.tab), Qt::LeftButton);
    EXPECT_EQ(page_->Frame()->CurrentTab(), c.index);
    ASSERT_WAIT_EQ(List(c.index)->CardCount(), c.cards, 10000);
  }
  // The ended list: one ended, one cancelled course.
  const QList<QLabel*> states = List(2)->findChildren<QLabel*>(QStringLiteral("lb_status"));
  QStringList words;
  for (QLabel* l : states) words << l->text();
  // Sorting makes the check independent of card order; the cancelled text comes first because its
  // fourth character has the lower code point.
  words.sort();
  EXPECT_EQ(words, (QStringList{QString::fromUtf8("班课已取消"), QString::fromUtf8("班课已结束")}));

  // A left press on a card opens its detail with [kind, id].
  auto* card = List(2)->findChild<ClassCardEndFormEx*>();
  ASSERT_NE(card, nullptr);
  QTest::mousePress(card, Qt::RightButton);
  EXPECT_TRUE(switches_.empty());
  QTest::mousePress(card, Qt::LeftButton);
  ASSERT_EQ(switches_.size(), 1u);
  EXPECT_EQ(switches_[0], std::make_pair(kClassCourseFormId, 1));
  const QStringList data = lastData_.toStringList();
  ASSERT_EQ(data.size(), 2);
  EXPECT_EQ(data[1].toUInt(), card->CourseId());
  // findChild may return either ended card, so the expected kind follows the id: 880006 gives "6",
  // the other course "5".
  EXPECT_EQ(data[0], card->CourseId() == 880006 ? QStringLiteral("6") : QStringLiteral("5"));
  // The switch hook never calls ShowPage, so the page must have moved to its detail by itself.
  EXPECT_EQ(page_->CurrentPage(), 1);
}

TEST_F(ManagementTest, AStateWithoutCoursesShowsTheBlankPage) {
  // The service has no course in progress.
  ASSERT_EQ(Service().Fetch("POST", std::string("/__test/fault?path=") + PATH_COURSE_PLAN_LIST +
                                        "&kind=body", R"({"code":0,"msg":"","data":{"data":[]}})").status, 200);
  page_->Refresh();
  // Waits on the pending flag because the card count is already 0 before the reply and would prove
  // nothing.
  ASSERT_WAIT_TRUE(!List(0)->RefreshPending(), 10000);
  EXPECT_TRUE(List(0)->BlankShown());
  EXPECT_EQ(List(0)->CardCount(), 0);
  // An empty reply does not count as a pulled page, so the state still stands before page 0.
  EXPECT_EQ(ClassCoursePageManager::GetInstance()->GetLastPulledPage(0), -1);
}

TEST_F(ManagementTest, PagesFollowOneAnotherAndEmptyRepliesAreAskedAgain) {
  // The 15 added courses join the 2 waiting ones, making 17: ten on page 0, seven on page 1 and
  // none on page 2.
  ASSERT_EQ(Service().Fetch("POST", "/__test/class_course?action=fill&count=15&status=waiting").status, 200);
  auto manager = ClassCoursePageManager::Create();
  std::vector<unsigned> pulled;
  QObject::connect(manager.get(), &ClassCoursePageManager::SingalPagePulled, manager.get(),
                   [&pulled](bool ok, int, unsigned page) { if (ok) pulled.push_back(page); });
  // Page 2 comes back empty and does not advance the manager, so the fourth pull asks for page 2
  // again.
  for (unsigned expected : {0u, 1u, 2u, 2u}) {
    manager->PullNextPage(1);
    ASSERT_WAIT_EQ(pulled.size() > 0 && pulled.back() == expected, true, 10000);
    // Emptied after each round, so the second expected 2 has to come from a new signal and not
    // from the previous one.
    pulled.clear();
  }
  EXPECT_EQ(manager->GetLastPulledPage(1), 1);
  EXPECT_EQ(manager->GetPageItems(1, 0).size(), 10u);
  EXPECT_EQ(manager->GetPageItems(1, 1).size(), 7u);
  EXPECT_TRUE(manager->GetPageItems(1, 5).empty());
  // The offset is the page number times ten, and the repeated "waiting:20" is the empty page being
  // asked for twice.
  EXPECT_EQ(Offsets(), (std::vector<std::string>{"waiting:0", "waiting:10", "waiting:20", "waiting:20"}));
  // Clearing one state must leave the pages of the others alone; state 1 is reset only by its own
  // call.
  manager->ClearPages(0);
  EXPECT_EQ(manager->GetLastPulledPage(1), 1);
  manager->ClearPages(1);
  EXPECT_EQ(manager->GetLastPulledPage(1), -1);
  manager->PullNextPage(3);  // no such state: nothing goes out
  EXPECT_EQ(Offsets().size(), 4u);
}

TEST_F(ManagementTest, CreateButtonOpensTheWizardAtItsFirstStep) {
  QTest::mouseClick(page_->Frame()->findChild<QPushButton*>(QStringLiteral("btn_create")), Qt::LeftButton);
  ASSERT_EQ(switches_.size(), 1u);
  EXPECT_EQ(switches_[0], std::make_pair(kClassCourseFormId, kClassCourseSubCreation));
  EXPECT_EQ(page_->CurrentPage(), 2);
  EXPECT_TRUE(page_->Wizard()->isVisible());
  EXPECT_EQ(page_->Wizard()->CurrentStep(), 0);
  // Waits for the wizard's loading page to stop, so the test does not end while it is still
  // loading.
  ASSERT_WAIT_TRUE(page_->Wizard()->LoadingPage()->IsStopped(), 10000);
}

TEST_F(ManagementTest, InviteShowsTheCoursesShareCodeAndAsksForItOnce) {
  QTest::mouseClick(page_->Frame()->findChild<QToolButton*>(QStringLiteral("tbtn_unstarted")),
                    Qt::LeftButton);
  ASSERT_WAIT_EQ(List(1)->CardCount(), 2, 10000);
  QList<ClassCardFormEx*> cards = List(1)->findChildren<ClassCardFormEx*>();
  ASSERT_EQ(cards.size(), 2);
  ClassCourseDetailManager* manager = ClassCourseDetailManager::GetInstance();
  // The manager keeps share information for the whole run (also from an earlier repeat).
  const bool held = manager->HasShareInfo(cards[0]->CourseId());
  const auto shares = [] { return Service().Requests("/activity/external/share").size(); };
  // Share information kept from an earlier double of the run names that double's address.
  const std::string where = "/files/share/series_course?id=70" + std::to_string(cards[0]->CourseId()) +
                            "&courseId=" + std::to_string(cards[0]->CourseId());
  // Cuts the link down to its tail so the host part is ignored. A shorter link, such as one not
  // yet filled in, is returned whole, because the unsigned subtraction would wrap and substr would
  // throw.
  const auto shown_where = [&where](const QRCodeFormEx* popup) {
    const std::string url = popup->ShareUrl();
    return url.size() >= where.size() ? url.substr(url.size() - where.size()) : url;
  };

  QTest::mouseClick(cards[0]->InviteButton(), Qt::LeftButton);
  // This pointer is used again after the popup has hidden, so the card must keep the same popup
  // object alive.
  QRCodeFormEx* first = cards[0]->SharePopup();
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(switches_.size(), 0u) << "the invite does not open the detail";
  ASSERT_WAIT_EQ(shown_where(first), where, 10000);
  // Information held from an earlier repeat means no request at all; otherwise the click must send
  // exactly one.
  EXPECT_EQ(shares(), held ? 0u : 1u);
  const Json::Value asked = Service().Requests("/activity/external/share");
  if (!held) {
    EXPECT_EQ(asked[0]["fields"]["state"].asString(), std::to_string(cards[0]->CourseId()));
  }
  if (zbar_decode::Available()) {
    const QPixmap code = first->CodeLabel()->pixmap(Qt::ReturnByValue);
    EXPECT_EQ(zbar_decode::Decode(code.toImage(), "invite", 1, 28), first->ShareUrl());
  } else {
    std::printf("zbarimg is not installed: the decode check is skipped\n");
  }

  // The second card's popup takes the focus: the first one goes; the first card's code is
  // shown again without asking.
  QTest::mouseClick(cards[1]->InviteButton(), Qt::LeftButton);
  ASSERT_WAIT_TRUE(!first->isVisible(), 5000);
  EXPECT_TRUE(cards[1]->SharePopup()->isVisible());
  ASSERT_WAIT_TRUE(cards[1]->SharePopup()->ShareUrl().find(
                               "courseId=" + std::to_string(cards[1]->CourseId())) !=
                               std::string::npos, 10000);
  EXPECT_EQ(shown_where(first), where);
  // Taken after the second card's link has arrived, so any increase below could only come from
  // reopening the first card.
  const size_t before = shares();
  QTest::mouseClick(cards[0]->InviteButton(), Qt::LeftButton);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(shown_where(first), where);
  EXPECT_EQ(shares(), before);
}

// A page the service fails is announced: the list stops loading, keeps what it showed,
// and the next refresh asks again and shows the courses.
TEST_F(ManagementTest, AFailedPageIsAnnouncedAndARefreshTriesAgain) {
  // An error reply and an unreadable body must both end in the same failed signal and leave the
  // list able to retry.
  for (const char* kind : {"server_error", "not_json"}) {
    SCOPED_TRACE(kind);
    for (int s = 0; s < 3; ++s) ClassCoursePageManager::GetInstance()->ClearPages(s);
    std::vector<std::pair<bool, int>> heard;
    auto connection = QObject::connect(
        ClassCoursePageManager::GetInstance(), &ClassCoursePageManager::SingalPagePulled,
        window_.get(), [&heard](bool ok, int state, unsigned) { heard.push_back({ok, state}); });
    SetFault(PATH_COURSE_PLAN_LIST, kind);
    page_->ShowPage(-1, QVariant());
    QTest::mouseClick(page_->Frame()->findChild<QToolButton*>(QStringLiteral("tbtn_inprogress")),
                      Qt::LeftButton);
    EXPECT_TRUE(loading_);
    ASSERT_WAIT_EQ(heard.size(), size_t{1}, 10000);
    EXPECT_EQ(heard[0], std::make_pair(false, 0));
    // The flag must be released on failure too: while it is set a refresh sends nothing, and the
    // retry below would be swallowed.
    EXPECT_FALSE(List(0)->RefreshPending());
    EXPECT_FALSE(loading_);
    // Used only in the failure message below; the count itself is not asserted.
    const int before = List(0)->CardCount();

    // The service is back: a click on the tab loads the list.
    SetFault(PATH_COURSE_PLAN_LIST, "none");
    QTest::mouseClick(page_->Frame()->findChild<QToolButton*>(QStringLiteral("tbtn_inprogress")),
                      Qt::LeftButton);
    EXPECT_TRUE(List(0)->RefreshPending());
    ASSERT_WAIT_EQ(heard.size(), size_t{2}, 10000);
    EXPECT_EQ(heard[1], std::make_pair(true, 0));
    EXPECT_EQ(List(0)->CardCount(), 2) << "before: " << before;
    EXPECT_FALSE(loading_);
    // heard belongs to this round, so the connection must go before the next round's signals would
    // write into a destroyed vector.
    QObject::disconnect(connection);
  }
}

}  // namespace
