// The IM start-up: the system accounts the filter learns, the configuration the services
// read, and the two callbacks into the rest of the program.
#include "im/im_controller_linker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QVariant>

#include <string>
#include <vector>

#include "im/im_global_config.h"
#include "im/user_cache.h"
#include "login/login_user_info.h"
#include "nim/manager/msg_filter_manager.h"

namespace {

class ImControllerLinkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoginUserInfo::GetInstance()->SetAccId("teacher7s");
    LoginUserInfo::GetInstance()->SetNickName("周老师");
    LoginUserInfo::GetInstance()->SetPortraitUrl("https://p.example/t7.png");
    LoginUserInfo::GetInstance()->userId = 7007;
    UserCache::GetInstance()->ResetForTest();
    // A switch is logged as page/sub/number plus a type mark: L when the variant holds a 64-bit
    // integer, ? for another type. An id passed as a plain int could convert to the same number,
    // so the mark is what tells the two apart.
    linker()->SetPageSwitcher([this](int page, int sub, const QVariant& data) {
      switches.push_back(std::to_string(page) + "/" + std::to_string(sub) + "/" +
                         std::to_string(data.toLongLong()) + (data.type() == QVariant::LongLong ? "L" : "?"));
    });
    // Calls land in a list, so CallMember can be checked without a real call being started.
    linker()->SetCallStarterForTest([this](const One2OneCallInfo& info) { calls.push_back(info); });
    linker()->Init();
  }
  void TearDown() override {
    MsgFilterManager* filter = MsgFilterManager::GetInstance();
    // The filter has its accounts taken out one by one: the fixed system account and the signed-in
    // teacher's, the same two the first test looks for after Init.
    filter->RemoveSystemAccount(ImControllerLinker::kSystemAccount);
    filter->RemoveSystemAccount("teacher7s");
    linker()->SetPageSwitcher(nullptr);
    linker()->SetCallStarterForTest(nullptr);
    ImGlobalConfig::GetInstance()->SetCallbacks(ImUiCallbacks());
    ImGlobalConfig::GetInstance()->SetApiPaths(ImApiPaths());
    ImGlobalConfig::GetInstance()->Init("", "");
    LoginUserInfo::GetInstance()->SetAccId("");
    LoginUserInfo::GetInstance()->SetNickName("");
    LoginUserInfo::GetInstance()->SetPortraitUrl("");
    LoginUserInfo::GetInstance()->userId = 0;
    UserCache::GetInstance()->ResetForTest();
  }
  static ImControllerLinker* linker() { return ImControllerLinker::GetInstance(); }

  std::vector<std::string> switches;
  std::vector<One2OneCallInfo> calls;
};

TEST_F(ImControllerLinkerTest, FillsTheConfigurationAndTheFilterForTheSignedInTeacher) {
  EXPECT_TRUE(MsgFilterManager::GetInstance()->IsSystemAccount(ImControllerLinker::kSystemAccount));
  EXPECT_TRUE(MsgFilterManager::GetInstance()->IsSystemAccount("teacher7s"));
  EXPECT_EQ(ImGlobalConfig::GetInstance()->GetAccId(), "teacher7s");
  EXPECT_EQ(ImGlobalConfig::GetInstance()->GetAppName(), "Kalmorvend_tea");
  const ImApiPaths paths = ImGlobalConfig::GetInstance()->GetApiPaths();
  EXPECT_EQ(paths.clientsListPath, "/member/external/clients/list");
  EXPECT_EQ(paths.myStudentAccidPath, "/im/external/tea-stu/my-student/accid");
  EXPECT_EQ(paths.coursePlanItemPath, "/class/external/course_plan/item_id/");
  EXPECT_EQ(paths.chatStartPath, "/im/external/chat/start");
}

// The clients list knows only students: the teacher's own rows (a team's member list,
// own bubbles) find the signed-in teacher's profile without asking it.
TEST_F(ImControllerLinkerTest, TheTeachersOwnProfileIsTheSignedInTeachers) {
  int requests = 0;
  // The requester counts and answers nothing, so a profile that does arrive can't have come from a
  // request.
  UserCache::GetInstance()->SetRequesterForTest(
      [&requests](const std::string&, const ApiParams&, const ApiResultCallback&) { ++requests; });
  std::vector<MemberInfo> got;
  UserCache::GetInstance()->GetMemberInfo("teacher7s",
                                          [&got](const MemberInfo& m) { got.push_back(m); });
  // Delivers the calls queued for the cache's thread object, so an answer posted that way is in
  // before the checks without an event loop running.
  QCoreApplication::sendPostedEvents(UserCache::GetInstance(), QEvent::MetaCall);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].nickName, L"周老师");
  EXPECT_EQ(got[0].portraitUrl, "https://p.example/t7.png");
  EXPECT_EQ(got[0].id, 7007);
  EXPECT_EQ(requests, 0);
}

TEST_F(ImControllerLinkerTest, OpeningAClassCourseSwitchesToItsPageWithTheItemId) {
  ImGlobalConfig::GetInstance()->OpenClassCourse(0);
  // This is 2^53 + 1, which a double can't hold: an id that passed through one would come out as
  // 9007199254740992.
  ImGlobalConfig::GetInstance()->OpenClassCourse(9007199254740993LL);
  EXPECT_EQ(switches, (std::vector<std::string>{"3/1/0L", "3/1/9007199254740993L"}));
}

TEST_F(ImControllerLinkerTest, CallingAMemberStartsACallFromTheChat) {
  MemberInfo member;
  member.accId = "stu1";
  member.id = 42;
  member.nickName = L"小明";
  member.portraitUrl = "https://img/1.png";
  ImGlobalConfig::GetInstance()->CallMember(member);
  member.nickName = std::wstring(1, wchar_t(0xD800)) + L"x";  // a lone surrogate
  // The second call reuses the record with a name that has no valid UTF-8 form.
  ImGlobalConfig::GetInstance()->CallMember(member);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].peer_uid, 42);
  EXPECT_EQ(calls[0].parent_name, "小明");
  EXPECT_EQ(calls[0].peer_head_url, "https://img/1.png");
  EXPECT_EQ(calls[0].peer_accid, "stu1");
  EXPECT_EQ(calls[0].launch_from, "pc_chat");
  // The unencodable name arrives empty, while the size check above shows that the call itself is
  // still started.
  EXPECT_EQ(calls[1].parent_name, "");
}

}  // namespace
