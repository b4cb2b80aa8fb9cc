// The IM start-up: the system accounts the filter learns, the configuration the services
// read, and the two callbacks into the rest of the program.
#include "im/im_controller_linker.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <string>
#include <vector>

#include "im/im_global_config.h"
#include "login/login_user_info.h"
#include "nim/manager/msg_filter_manager.h"

namespace {

class ImControllerLinkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoginUserInfo::GetInstance()->SetAccId("teacher7s");
    linker()->SetPageSwitcher([this](int page, int sub, const QVariant& data) {
      switches.push_back(std::to_string(page) + "/" + std::to_string(sub) + "/" +
                         std::to_string(data.toLongLong()) + (data.type() == QVariant::LongLong ? "L" : "?"));
    });
    linker()->SetCallStarterForTest([this](const One2OneCallInfo& info) { calls.push_back(info); });
    linker()->Init();
  }
  void TearDown() override {
    MsgFilterManager* filter = MsgFilterManager::GetInstance();
    filter->RemoveSystemAccount(ImControllerLinker::kSystemAccount);
    filter->RemoveSystemAccount("teacher7s");
    linker()->SetPageSwitcher(nullptr);
    linker()->SetCallStarterForTest(nullptr);
    ImGlobalConfig::GetInstance()->SetCallbacks(ImUiCallbacks());
    ImGlobalConfig::GetInstance()->SetApiPaths(ImApiPaths());
    ImGlobalConfig::GetInstance()->Init("", "");
    LoginUserInfo::GetInstance()->SetAccId("");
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

TEST_F(ImControllerLinkerTest, OpeningAClassCourseSwitchesToItsPageWithTheItemId) {
  ImGlobalConfig::GetInstance()->OpenClassCourse(0);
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
  ImGlobalConfig::GetInstance()->CallMember(member);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].peer_uid, 42);
  EXPECT_EQ(calls[0].parent_name, "小明");
  EXPECT_EQ(calls[0].peer_head_url, "https://img/1.png");
  EXPECT_EQ(calls[0].peer_accid, "stu1");
  EXPECT_EQ(calls[0].launch_from, "pc_chat");
  EXPECT_EQ(calls[1].parent_name, "");
}

}  // namespace
