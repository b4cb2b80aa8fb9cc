// The feedback form, the about page with the contact-telephone request and the agreement
// window, against the service double.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "api/api_settings.h"
#include "api/service_tel.h"
#include "class_course/classcourse_about_form_ex.h"
#include "base/config_map.h"
#include "common/global_setting.h"
#include "common/meta_types.h"
#include "sdk/webview/q_cef_view.h"
#include "setting/about_form_ex.h"
#include "setting/client_contact_tel.h"
#include "setting/feedback_form_ex.h"
#include "setting/service_protocol_form_ex.h"
#include "support/service_suite.h"
#include "ui/loading_page.h"
#include "ui/msg_box.h"
#include "ui/s_toast.h"
#include "ui/widget_test_util.h"
#include "ui/window_registry.h"

namespace {

// The same constant arms the fault and filters the recorded requests, so the tests cannot break
// one path and count calls on another.
constexpr char kFeedbackPath[] = "/rate/external/add-meeting";

// Windows are looked up through process-wide state, the window registry and Qt's list of top-level
// widgets. A box or form left open by one test would therefore be found by the next, which is why
// TearDown closes them.
class SettingFormsTest : public testenv::ServiceDoubleSuite {
 protected:
  void SetUp() override {
    ServiceDoubleSuite::SetUp();
    uitest::SetUpUi();
    RegisterMetaTypes();
    PointClientAtServiceAsDemoTeacher();
  }
  void TearDown() override {
    // topLevelWidgets() returns its own list, so windows leaving Qt's list as they close do not
    // upset the loop.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<MsgBox*>(w) || qobject_cast<BaseWindow*>(w)) w->close();
    // Closing may finish only once events have run, so wait until the lookups come back empty
    // before the next test starts. The result is not checked: a timeout here does not fail the
    // test.
    uitest::WaitUntil([] { return OpenMsgBoxes().empty() && !Feedback(); });
  }

  // Null when no such window is registered, which the tests use as the sign that the form has
  // closed.
  static FeedbackFormEx* Feedback() {
    return dynamic_cast<FeedbackFormEx*>(
        WindowRegistry::GetInstance()->GetWindow(L"FeedbackWindow", L"FeedbackWindow"));
  }
  // Hidden boxes are left out, so one that was closed but not yet deleted no longer counts as
  // open.
  static std::vector<MsgBox*> OpenMsgBoxes() {
    std::vector<MsgBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<MsgBox*>(w); box && box->isVisible()) boxes.push_back(box);
    return boxes;
  }
  // Looks for the text as a part of any label in any open box, so the callers need not know which
  // label carries the message.
  static bool MsgBoxSays(const QString& text) {
    for (MsgBox* box : OpenMsgBoxes())
      for (QLabel* label : box->findChildren<QLabel*>())
        if (label->text().contains(text)) return true;
    return false;
  }
  // The service double's own record of the calls it got on this path; size 0 means that nothing
  // was sent.
  static Json::Value Requests(const std::string& path) {
    return FetchJson("/__test/requests?path=" + path);
  }
};

// The limit counts UTF-16 units, as QString does, and the emoji takes two. 99 letters plus the
// emoji make 101 units and a cut at 100 would split the pair, so the whole emoji goes and 99
// remain. With 98 letters the pair ends exactly at 100, so it stays and only the "e" is dropped.
TEST_F(SettingFormsTest, TheContentIsCutToOneHundredUnitsNeverInsideAPair) {
  struct Case {
    QString typed;
    QString kept;
  } cases[] = {
      {QString(101, 'a'), QString(100, 'a')},
      {QString(100, 'b'), QString(100, 'b')},
      {QString(99, 'c') + QString::fromUtf8("😀"), QString(99, 'c')},
      {QString(98, 'd') + QString::fromUtf8("😀") + "e", QString(98, 'd') + QString::fromUtf8("😀")},
  };
  FeedbackFormEx* form = ShowFeedbackForm();
  for (const Case& c : cases) {
    form->content_edit()->setPlainText(c.typed);
    EXPECT_EQ(form->content_edit()->toPlainText(), c.kept);
    // Only a cut moves the cursor to a place worth checking: the end of the kept text. position()
    // counts the same UTF-16 units as size().
    if (c.typed != c.kept) {
      EXPECT_EQ(form->content_edit()->textCursor().position(), c.kept.size());
    }
  }
  EXPECT_EQ(ShowFeedbackForm(), form) << "one feedback window, raised";
}

// Nothing here waits, so the box has to be up by the time click() returns. The form stays open for
// the user to type into.
TEST_F(SettingFormsTest, EmptyContentAsksAndSendsNothing) {
  FeedbackFormEx* form = ShowFeedbackForm();
  form->send_button()->click();
  EXPECT_TRUE(MsgBoxSays(QStringLiteral("请提出您的宝贵意见或建议再提交信息哦~")));
  EXPECT_EQ(Feedback(), form);
  EXPECT_EQ(Requests(kFeedbackPath).size(), 0u);
}

// The first row leaves the radio buttons alone, so "1" is what a newly opened form sends; choosing
// the suggestion button turns it into "0". The form is opened again for each row because a
// successful send closes it.
TEST_F(SettingFormsTest, ASentFeedbackCarriesItsTypeAndThanksOnlyOnSuccess) {
  struct Case {
    bool suggestion;
    const char* type;
    const char* contact;
  } cases[] = {{false, "1", ""}, {true, "0", "qq 12345"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The check below expects exactly one request, so each row has to start with an empty record.
    ASSERT_TRUE(Service().Reset());
    FeedbackFormEx* form = ShowFeedbackForm();
    if (c.suggestion) form->suggestion_button()->setChecked(true);
    form->content_edit()->setPlainText(QStringLiteral(" 棋盘很好用"));
    form->contact_edit()->setText(QString::fromUtf8(c.contact));
    form->send_button()->click();
    // The form goes away only after a successful reply, so this wait also makes sure that the
    // request has reached the service before its record is read.
    ASSERT_TRUE(uitest::WaitUntil([] { return !Feedback(); }));
    EXPECT_TRUE(MsgBoxSays(QStringLiteral("感谢您提出的宝贵意见~")));
    const Json::Value sent = Requests(kFeedbackPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0]["accepted"].asBool());
    EXPECT_EQ(sent[0]["fields"]["feedbackType"].asString(), c.type);
    EXPECT_EQ(sent[0]["fields"]["msg"].asString(), " 棋盘很好用") << "no trimming";
    EXPECT_EQ(sent[0]["fields"]["tel"].asString(), c.contact);
    // A box left open would let the next row find this row's thanks and pass without its own.
    for (MsgBox* box : OpenMsgBoxes()) box->close();
  }
}

// A failure is reported and the text stays for another try: nothing typed is lost.
TEST_F(SettingFormsTest, AFailedFeedbackIsReportedAndKeepsTheText) {
  for (const char* kind : {"server_error", "not_json"}) {
    SCOPED_TRACE(kind);
    ASSERT_TRUE(Service().Reset());
    SetFault(kFeedbackPath, kind);
    // In the second round this gives back the window that the first failure left open;
    // setPlainText then replaces the whole text, so the rounds do not mix.
    FeedbackFormEx* form = ShowFeedbackForm();
    form->content_edit()->setPlainText(QStringLiteral("声音断断续续"));
    form->send_button()->click();
    EXPECT_FALSE(form->send_button()->isEnabled()) << "one request at a time";
    // The button is enabled again when the reply has been dealt with, so it serves as the signal
    // that the failure can be checked.
    ASSERT_TRUE(uitest::WaitUntil([&] { return form->send_button()->isEnabled(); }));
    EXPECT_EQ(Feedback(), form);
    EXPECT_EQ(form->content_edit()->toPlainText(), QStringLiteral("声音断断续续"));
    EXPECT_FALSE(MsgBoxSays(QStringLiteral("感谢")));
    EXPECT_FALSE(OpenMsgBoxes().empty()) << "the failure is reported";
    for (MsgBox* box : OpenMsgBoxes()) box->close();
  }
}

TEST_F(SettingFormsTest, TheContactRequestReportsSuccessAndEveryFailureApart) {
  struct Case {
    const char* fault;
    bool success;
  } cases[] = {{"", true}, {"server_error", false}, {"not_json", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_TRUE(Service().Reset());
    if (*c.fault) SetFault("/member/external/common-member/v2/client-contact-tel", c.fault);
    // The mutex guards the four results below, so the callback may run on a different thread from
    // the one that polls.
    std::mutex mutex;
    bool done = false;
    int code = 0;
    std::string tel, time;
    RequestClientContactTel([&](int got_code, std::wstring, std::string got_tel, std::string got_time) {
      std::lock_guard<std::mutex> lock(mutex);
      code = got_code;
      tel = got_tel;
      time = got_time;
      // Set last and under the same lock: once the poll sees it, the code, number and time are
      // complete.
      done = true;
    });
    // The lock is held only for the length of one poll, which leaves the callback room to take it
    // in between.
    ASSERT_TRUE(uitest::WaitUntil([&] {
      std::lock_guard<std::mutex> lock(mutex);
      return done;
    }));
    std::lock_guard<std::mutex> lock(mutex);
    // A failure only has to give a non-zero code, whichever it is, with number and time both
    // empty.
    EXPECT_EQ(code == 0, c.success) << code;
    EXPECT_EQ(tel, c.success ? "4008123456" : "");
    EXPECT_EQ(time, c.success ? "周一至周日 09:00-21:00" : "");
  }
}

// One customer-service number in the whole program: the compiled-in one until the
// service has given its own, then the service's, on every page that names it.
TEST_F(SettingFormsTest, EveryPageNamesTheServicesNumberOnceTheServiceGaveIt) {
  // The number is in the answer of the last list entry. If that entry has another widget type the
  // result is an empty string, which fails the contains() checks that expect a number.
  auto answerOf = [](const ClasscourseAboutFormEx& about) {
    QListWidget* list = about.List();
    auto* last = qobject_cast<ClasscourseAboutItemFormEx*>(list->itemWidget(list->item(list->count() - 1)));
    return last ? last->Answer() : QString();
  };
  // The number is kept for the whole process, so one fetched by an earlier test has to be dropped
  // first. The same call at the end keeps this test's number from the later ones.
  ForgetServiceTelForTesting();
  {
    // This page is gone before the service answers, and a second one is built afterwards. The test
    // thus covers the number a page takes when it is built, not an update of an open page.
    ClasscourseAboutFormEx about(nullptr);
    EXPECT_TRUE(answerOf(about).contains(QString::fromStdWString(ServiceTelText())));
  }
  EXPECT_EQ(ServiceTelText(), L"4008-123-456") << "the deployment's number before any reply";

  // The forced reply carries a number that differs from the compiled-in one, so the two can be
  // told apart on the page. It comes as bare digits and is shown in groups: 4006668888 becomes
  // 4006-668-888.
  ASSERT_EQ(Service()
                .Fetch("POST",
                       "/__test/fault?path=/member/external/common-member/v2/"
                       "client-contact-tel&kind=body",
                       R"({"code":0,"msg":"","data":{"tel":"4006668888","time":"全天"}})")
                .status,
            200);
  // What the main window asks once the teacher is signed in.
  std::atomic<bool> answered{false};
  // The callback only marks the arrival. ServiceTelText() is read right after it, so the number
  // must already be stored when the callback runs.
  RequestClientContactTel([&](int, std::wstring, std::string, std::string) { answered = true; });
  ASSERT_TRUE(uitest::WaitUntil([&] { return answered.load(); }));
  EXPECT_EQ(ServiceTelText(), L"4006-668-888");

  ClasscourseAboutFormEx about(nullptr);
  const QString answer = answerOf(about);
  EXPECT_TRUE(answer.contains(QStringLiteral("4006-668-888"))) << answer.toStdString();
  // The compiled-in number may not remain in either grouping of its digits.
  EXPECT_FALSE(answer.contains(QStringLiteral("400-812-3456")));
  EXPECT_FALSE(answer.contains(QStringLiteral("4008-123-456")));
  // A failed reply keeps the number the service gave.
  ASSERT_TRUE(Service().Reset());
  SetFault("/member/external/common-member/v2/client-contact-tel", "server_error");
  answered = false;
  RequestClientContactTel([&](int, std::wstring, std::string, std::string) { answered = true; });
  ASSERT_TRUE(uitest::WaitUntil([&] { return answered.load(); }));
  EXPECT_EQ(ServiceTelText(), L"4006-668-888");
  ForgetServiceTelForTesting();
}

TEST_F(SettingFormsTest, TheAboutPageShowsTheReplyOrReportsTheFailure) {
  AboutFormEx about;
  EXPECT_EQ(about.version_label()->text(), QStringLiteral("2.4.5.0"));
  EXPECT_EQ(about.service_time_label()->text(), QStringLiteral("周一至周日 09:00-21:00"));
  about.RequestServiceTel();
  // The number label stays empty until the reply comes, while the version and the service hours
  // are there from the start.
  ASSERT_TRUE(uitest::WaitUntil([&] { return !about.tel_label()->text().isEmpty(); }));
  EXPECT_EQ(about.tel_label()->text(), QStringLiteral("4008-123-456"));

  // Long numbers are split after the fourth and seventh digit with the rest in the last group:
  // 13812345678 becomes 1381-234-5678. The five digits of 12345 are shown as they came.
  struct Case {
    int code;
    const char* tel;
    const char* time;
    const char* shown_tel;
    const char* shown_time;
    bool box;
  } cases[] = {
      {0, "13812345678", "", "1381-234-5678", "", false},
      {0, "12345", "全天", "12345", "全天", false},
      {0, "", "", "", "", false},
      {-1, "4008123456", "x", "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tel);
    // An empty successful reply blanks both labels, so no row sees the text of the one before. In
    // the failing row, empty labels then prove that its number and time were not shown.
    about.SlotDealResult(0, L"", "", "");
    // The error text is passed in the successful rows too, which shows that the code alone decides
    // whether a box appears.
    about.SlotDealResult(c.code, L"连接服务器失败", c.tel, c.time);
    EXPECT_EQ(about.tel_label()->text(), QString::fromUtf8(c.shown_tel));
    EXPECT_EQ(about.service_time_label()->text(), QString::fromUtf8(c.shown_time));
    EXPECT_EQ(MsgBoxSays(QStringLiteral("连接服务器失败")), c.box);
    for (MsgBox* box : OpenMsgBoxes()) box->close();
  }
  about.feedback_button()->click();
  EXPECT_NE(Feedback(), nullptr);
}

// The head replaces the "www" at the front of the host, so "m" leads to the m. host. The numeric
// host has no such label and keeps its address and port unchanged.
TEST_F(SettingFormsTest, TheAgreementAddressFollowsTheWebHost) {
  struct Case {
    const char* web_host;
    const char* url_head;
    const char* url;
  } cases[] = {
      {"https://www.kalmorvend.example", "www",
       "https://www.kalmorvend.example/accessory/service-agreement/student/"},
      {"https://www.kalmorvend.example", "m",
       "https://m.kalmorvend.example/accessory/service-agreement/student/"},
      {"https://127.0.0.1:4443", "www", "https://127.0.0.1:4443/accessory/service-agreement/student/"},
  };
  for (const Case& c : cases) {
    SetHostConfig("WEB_HOST", c.web_host);
    SetApiUrlHead(c.url_head);
    EXPECT_EQ(AboutFormEx::AgreementUrl().toStdString(), c.url);
  }
  // The head is process-wide, so it is put back for the tests that follow.
  SetApiUrlHead("www");
}

// Stands in for the browser view and gives the test a loadFinished signal to emit by hand, so the
// test picks the moment a page load ends. Q_OBJECT in a .cpp file needs the .moc include at the
// end of the file.
class FakeCefView : public QCefView {
  Q_OBJECT
 public:
  FakeCefView(const QString& url, QWidget* parent) : QCefView(url, parent) {}
 signals:
  void loadFinished(bool ok);
};

// Adds a view factory that records each address and each view made, so a test can count the loads
// without a browser.
class AgreementWindowTest : public SettingFormsTest {
 protected:
  void SetUp() override {
    SettingFormsTest::SetUp();
    // Set again for every test, because one of them turns it to "false" to take the path without a
    // browser.
    SetGlobalSettingValue(GetGlobalSetting(), kSettingCefInitialized, "true");
    QCefView::SetFactoryForTesting([this](const QString& url, QWidget* parent) {
      urls.push_back(url);
      auto* view = new FakeCefView(url, parent);
      views.push_back(view);
      return view;
    });
  }
  void TearDown() override {
    // The factory holds a pointer to this fixture, so it must be gone before the fixture is
    // destroyed.
    QCefView::SetFactoryForTesting(nullptr);
    SettingFormsTest::TearDown();
    // The base TearDown waits only for the message boxes and the feedback form; the agreement
    // window needs a wait of its own.
    uitest::WaitUntil([] { return !Agreement(); });
  }
  static ServiceProtocolFormEx* Agreement() {
    return dynamic_cast<ServiceProtocolFormEx*>(WindowRegistry::GetInstance()->GetWindow(
        L"ServiceProtocolWindow", L"ServiceProtocolWindow"));
  }
  QStringList urls;
  // The views belong to their windows. QPointer turns null when a view is deleted, so a test can
  // check this without touching freed memory.
  std::vector<QPointer<FakeCefView>> views;
};

TEST_F(AgreementWindowTest, TheLinkOpensOneWindowThatLoadsOnceAfterItShows) {
  SetHostConfig("WEB_HOST", Service().Host());
  AboutFormEx about;
  about.protocol_button()->click();
  ServiceProtocolFormEx* window = Agreement();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(urls.isEmpty()) << "the load waits for the queued signal";
  ASSERT_TRUE(uitest::WaitUntil([&] { return urls.size() == 1; }));
  EXPECT_EQ(urls[0], AboutFormEx::AgreementUrl());
  EXPECT_TRUE(urls[0].endsWith("/accessory/service-agreement/student/"));
  EXPECT_TRUE(window->loading_page()->isVisible());
  emit views[0]->loadFinished(true);
  // Checked straight after the emit with no events run in between: the loading page must hide
  // within the signal itself.
  EXPECT_FALSE(window->loading_page()->isVisible());

  about.protocol_button()->click();
  window->showMinimized();
  window->showNormal();
  // Runs whatever the second click and the restore have queued; without it a second load would
  // still be pending and go unnoticed.
  QCoreApplication::processEvents();
  EXPECT_EQ(Agreement(), window);
  EXPECT_EQ(urls.size(), 1) << "raised, minimised and restored: never loaded again";

  window->agree_button()->click();
  ASSERT_TRUE(uitest::WaitUntil([] { return !Agreement(); }));
  EXPECT_TRUE(views[0].isNull()) << "the view goes with the window";
  // The page itself is served by the double.
  const auto page = Service().Fetch("GET", "/accessory/service-agreement/student/");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("服务协议"), std::string::npos);
}

TEST_F(AgreementWindowTest, WithoutTheBrowserTheWindowSaysSoOnceAndLoadsNothing) {
  SetGlobalSettingValue(GetGlobalSetting(), kSettingCefInitialized, "false");
  ServiceProtocolFormEx* window =
      ShowServiceProtocolForm(":/res/images/image_main/main_logo.svg", "https://127.0.0.1/x", true);
  // The count goes up even when no view can be made, so it tells that the queued load has run.
  // Only then do the missing view and the empty address list mean anything.
  ASSERT_TRUE(uitest::WaitUntil([&] { return window->load_count() == 1; }));
  EXPECT_EQ(window->view(), nullptr);
  EXPECT_TRUE(urls.isEmpty());
  EXPECT_EQ(SToast::Instance()->message(), QStringLiteral("CEF控件不支持！"));
  window->close();
}

}  // namespace

#include "setting_forms_test.moc"
