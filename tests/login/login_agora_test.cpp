// The signalling login wrapper over the signalling stand-in: its messages, and a second
// login (a retry after a failed IM login) while logged in, which must answer at once.
#include <gtest/gtest.h>

#include "agora/agora_test_support.h"
#include "login/service_logins.h"

namespace {

using Result = std::tuple<int, std::wstring, uint32_t>;

class LoginAgoraTest : public agoratest::AgoraTest {};

TEST_F(LoginAgoraTest, FailureThenSuccessThenRetryWhileLoggedIn) {
  LoginAgora* agora = LoginAgora::GetInstance();
  agoratest::Recorder<Result> first;
  agora_sig_sim::FailNextLogin(201);
  agora->Login(agoratest::kAppId, "teacher", "key",
               [&](int code, std::wstring message, uint32_t uid) { first.Add({code, message, uid}); });
  ASSERT_TRUE(first.WaitFor(1));
  EXPECT_EQ(std::get<0>(first.Items()[0]), 201);
  EXPECT_EQ(std::get<1>(first.Items()[0]), L"您的网络出现问题，请检查网络");
  EXPECT_EQ(agora->GetLoginStatus(), 0);

  agoratest::Recorder<Result> second;
  agora->Login(agoratest::kAppId, "teacher", "key",
               [&](int code, std::wstring message, uint32_t uid) { second.Add({code, message, uid}); });
  ASSERT_TRUE(second.WaitFor(1));
  const uint32_t uid = std::get<2>(second.Items()[0]);
  EXPECT_NE(uid, 0u);
  EXPECT_EQ(second.Items()[0], Result(0, L"", uid));

  // Logged in: the retry is answered at once with the current uid, nothing is sent.
  agoratest::Settle();
  std::vector<Result> retry;
  agora->Login(agoratest::kAppId, "teacher", "key",
               [&](int code, std::wstring message, uint32_t id) { retry.emplace_back(code, message, id); });
  EXPECT_EQ(retry, std::vector<Result>{Result(0, L"", uid)});
  agora->Logout();
  agoratest::Settle();
  // Each sign-in heard its own result only: the first's observer left with its failure.
  EXPECT_EQ(first.Items().size(), 1u);
  EXPECT_EQ(second.Items().size(), 1u);
}

// Signing in, out and in again in one process: the first sign-in's observer is gone, so
// the second result reaches the second caller alone.
TEST_F(LoginAgoraTest, SecondSignInIsHeardOnlyByItsOwnCaller) {
  LoginAgora* agora = LoginAgora::GetInstance();
  // Signs in with a recorder of its own; the first result.
  auto signIn = [agora](agoratest::Recorder<Result>& heard) {
    agora->Login(agoratest::kAppId, "teacher", "key",
                 [&heard](int code, std::wstring message, uint32_t uid) {
                   heard.Add({code, message, uid});
                 });
    EXPECT_TRUE(heard.WaitFor(1));
    return heard.Items().empty() ? Result() : heard.Items()[0];
  };
  agoratest::Recorder<Result> first, second, third;
  EXPECT_EQ(std::get<0>(signIn(first)), 0);
  agora->Logout();
  agoratest::Settle();
  ASSERT_EQ(agora->GetLoginStatus(), 0);

  agora_sig_sim::FailNextLogin(207);
  const Result refused = signIn(second);
  EXPECT_EQ(std::get<0>(refused), 207);
  EXPECT_EQ(std::get<1>(refused), L"您已在其他地方登录");

  EXPECT_EQ(std::get<0>(signIn(third)), 0);
  agora->Logout();
  agoratest::Settle();
  EXPECT_EQ(first.Items().size(), 1u);
  EXPECT_EQ(second.Items().size(), 1u);
  EXPECT_EQ(third.Items().size(), 1u);
}

}  // namespace
