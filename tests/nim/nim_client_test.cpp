// NimClient against the stand-in: the init JSON, login reports, logout, the push
// switch, kicking other devices and the notice registrations.
#include "nim/nim_client.h"

#include <gtest/gtest.h>

#include "nim/nim_sdk_instance.h"
#include "nim_sdk_fixture.h"

namespace {

using nimtest::NimSdkTest;
using nimtest::Results;
using nimtest::Sim;

TEST(NimClientInitJson, StartUpConfigurationWritesExactlyTheGlobalConfig) {
  NimClientConfig config;
  config.database_encrypt_key_ = "0123456789abcdefghijklmnopq";
  const std::string text = NimClient::InitJson("key1", config);
  EXPECT_EQ(text.find(' '), std::string::npos);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  const Json::Value v = nim::StringToJsonValue(text);
  // Exactly these two names: without a private server or a configuration path, their keys must be
  // absent and not written empty.
  EXPECT_EQ(v.getMemberNames(), (std::vector<std::string>{"app_key", "global_config"}));
  EXPECT_EQ(v["app_key"].asString(), "key1");
  const Json::Value expected = nim::StringToJsonValue(
      R"({"db_encrypt_key":"0123456789abcdefghijklmnopq","preload_attach":true,)"
      R"("preload_image_quality":-1,"preload_image_resize":"","sdk_log_level":5,)"
      R"("sync_session_ack":true,"login_retry_max_times":0,"https_enabled":false,)"
      R"("team_notification_unread_count":false,"animated_image_thumbnail_enabled":false,)"
      R"("client_antispam":false,"team_msg_ack":false,"caching_markread_enabled":false,)"
      R"("caching_markread_time":1000,"caching_markread_count":10})");
  // Parsed values are compared, so the order of the keys doesn't matter, but an extra, missing or
  // differently typed setting fails the test.
  EXPECT_EQ(v["global_config"], expected);
}

TEST(NimClientInitJson, PrivateServerAndConfigPathOnlyWhenSet) {
  // The counterpart of the test above: each optional part is set, and its key must now appear. An
  // empty app key is still written, as "".
  NimClientConfig config;
  config.server_conf_file_path_ = "/etc/x.conf";
  config.use_private_server_ = true;
  config.lbs_address_ = "lbs";
  config.rsa_version_ = 3;
  const Json::Value v = nim::StringToJsonValue(NimClient::InitJson("", config));
  EXPECT_EQ(v["app_key"].asString(), "");
  EXPECT_EQ(v["server_conf_file_path"].asString(), "/etc/x.conf");
  EXPECT_EQ(v["private_server_setting"]["lbs"].asString(), "lbs");
  EXPECT_EQ(v["private_server_setting"]["version"].asInt(), 3);
  EXPECT_EQ(v["private_server_setting"].size(), 11u);
  // This setting appears with the options set here. The exact comparison in the test above shows
  // that it is left out of the default configuration.
  EXPECT_TRUE(v["global_config"]["is_upload_statistics_data"].asBool());
}

TEST(NimClientParse, LoginReportsFromHostileTexts) {
  // The trap is retrying_: it defaults to true, and a text that is no JSON object keeps that
  // default, while an object without the key gives false. So "[1,2]" expects true, but the first
  // case, a good report, expects false.
  struct Case {
    const char* text;
    int code;
    unsigned step;
    bool relogin;
    bool retrying;
    size_t others;
  } cases[] = {
      {R"({"err_code":200,"login_step":3})", 200, 3, false, false, 0},
      {"not json", 0, 0, false, true, 0},
      {"", 0, 0, false, true, 0},
      {"[1,2]", 0, 0, false, true, 0},
      {R"({"err_code":"302x","login_step":"2","relogin":"true","retrying":1})", 302, 2, false, true, 0},
      {R"({"err_code":{},"login_step":-5,"other_clients_pres":{"a":1}})", 0, 0, false, false, 0},
      {R"({"err_code":1e300,"other_clients_pres":[{"client_type":"7"},{}]})", 2147483647, 0, false,
       false, 2},
  };
  for (const Case& c : cases) {
    // Numbers are read leniently: "302x" gives 302, "2" gives 2, a step of -5 gives 0, and 1e300
    // is held at 2147483647, the largest int. Flags are strict: 1 sets retrying, but the text
    // "true" does not set relogin. Other clients must come as an array, where even an empty object
    // counts as an entry, so [{...},{}] gives 2.
    const nim::LoginRes r = NimClient::ParseLoginRes(c.text);
    EXPECT_EQ(r.res_code_, c.code) << c.text;
    EXPECT_EQ(r.login_step_, c.step) << c.text;
    EXPECT_EQ(r.relogin_, c.relogin) << c.text;
    EXPECT_EQ(r.retrying_, c.retrying) << c.text;
    EXPECT_EQ(r.other_clients_.size(), c.others) << c.text;
  }
  // Fields missing from one client leave the others intact, and a login time sent as text is
  // converted, "99" to 99.
  const nim::LoginRes two = NimClient::ParseLoginRes(
      R"({"other_clients_pres":[{"app_account":"a","client_type":4,"login_time":"99"},)"
      R"({"app_account":"b","device_id":"d"}]})");
  ASSERT_EQ(two.other_clients_.size(), 2u);
  EXPECT_EQ(two.other_clients_.front().app_account_, "a");
  EXPECT_EQ(two.other_clients_.front().client_type_, 4);
  EXPECT_EQ(two.other_clients_.front().login_time_, 99);
  EXPECT_EQ(two.other_clients_.back().device_id_, "d");
}

TEST(NimClientParse, LogoutAndNoticeRecords) {
  // No usable object means a successful logout, 200, both for an empty text and for an array. An
  // object without err_code is different: it gives 0.
  EXPECT_EQ(NimClient::ParseLogoutRes(""), 200);
  EXPECT_EQ(NimClient::ParseLogoutRes("{}"), 0);
  EXPECT_EQ(NimClient::ParseLogoutRes(R"({"err_code":"408"})"), 408);
  EXPECT_EQ(NimClient::ParseLogoutRes("[]"), 200);
  const nim::KickoutRes kick = NimClient::ParseKickoutRes(R"({"client_type":2,"reason_code":5})");
  EXPECT_EQ(kick.client_type_, 2u);
  EXPECT_EQ(kick.kick_reason_, 5u);
  const nim::KickOtherRes other =
      NimClient::ParseKickOtherRes(R"({"err_code":200,"device_ids":["x",3,null]})");
  // Ids that are not texts are converted and kept, 3 as "3" and null as "", so the list is as long
  // as the array that was sent.
  EXPECT_EQ(other.device_ids_, (std::list<std::string>{"x", "3", ""}));
  // The key is spelled notiy in the SDK's text and has to be read that way.
  EXPECT_EQ(NimClient::ParseMultiSpotLoginRes(R"({"multi_spot_notiy_type":1})").notify_type_, 1u);
}

class NimClientTest : public NimSdkTest {};

TEST_F(NimClientTest, InitHandsTheFoldersAndTheJsonToTheSdk) {
  // Released first, so that the Init below is the one whose arguments are checked.
  NimClient::Cleanup();
  NimClientConfig config;
  config.database_encrypt_key_ = "k";
  ASSERT_TRUE(NimClient::Init("app", "Kalmorvend_tea", "", config));
  const Json::Value args = Sim::LastArgs("nim_client_init");
  ASSERT_EQ(args.size(), 3u);
  // The app key is no argument of its own. It travels inside the JSON, and the two folders go
  // before it as they were given, the empty one included.
  EXPECT_EQ(args[0].asString(), "Kalmorvend_tea");
  EXPECT_EQ(args[1].asString(), "");
  EXPECT_EQ(args[2].asString(), NimClient::InitJson("app", config));
}

TEST_F(NimClientTest, InitReportsTheSdksRefusal) {
  NimClient::Cleanup();
  ASSERT_TRUE(NimClient::Init("app", "d", "", NimClientConfig()));
  // The failure is set after one good Init, so it applies to the second call alone, and false can
  // come only from the SDK's refusal.
  Sim::FailNext("nim_client_init", 1);
  EXPECT_FALSE(NimClient::Init("app", "d", "", NimClientConfig()));
}

TEST_F(NimClientTest, LoginReportsEveryStepOnTaskThread3) {
  Results<nim::LoginRes> reports;
  ASSERT_TRUE(NimClient::Login("app-key", "teacher1", "token",
                               [&](const nim::LoginRes& r) { reports.Add(r); }));
  const Json::Value args = Sim::LastArgs("nim_client_login");
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[0].asString(), "app-key");
  EXPECT_EQ(args[1].asString(), "teacher1");
  EXPECT_EQ(args[2].asString(), "token");
  EXPECT_EQ(args[3].asString(), "");
  EXPECT_TRUE(args[4].asBool());  // a holder as user data
  // One Login gives three reports, so the holder passed as user data must outlive the first two
  // and not be released after a single call.
  ASSERT_TRUE(reports.WaitFor(3));
  EXPECT_TRUE(reports.AllOnUiHelper());
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(reports.at(i).res_code_, 200);
    // The steps run from 1 to 3 while the index runs from 0, and each step carries the code 200,
    // so 200 alone does not mean that the login is complete.
    EXPECT_EQ(reports.at(i).login_step_, i + 1);
  }
  EXPECT_FALSE(reports.at(2).relogin_);
  EXPECT_FALSE(reports.at(2).retrying_);
  EXPECT_EQ(NimClient::GetLoginState(), 1);
}

TEST_F(NimClientTest, LoginRefusesEmptyFieldsWithoutCallingTheSdk) {
  // Each row leaves out one of the three required fields in turn.
  const char* fields[][3] = {{"", "a", "t"}, {"k", "", "t"}, {"k", "a", ""}};
  for (const auto& f : fields)
    EXPECT_FALSE(NimClient::Login(f[0], f[1], f[2], [](const nim::LoginRes&) {}));
  EXPECT_TRUE(Sim::LastArgs("nim_client_login").isNull());
}

TEST_F(NimClientTest, AFailedLoginEndsWithItsCode) {
  Sim::FailNext("nim_client_login", 302);
  Results<nim::LoginRes> reports;
  ASSERT_TRUE(NimClient::Login("k", "a", "t", [&](const nim::LoginRes& r) { reports.Add(r); }));
  ASSERT_TRUE(reports.WaitFor(1));
  // A good login reports three times. Draining first makes sure that no further report follows the
  // failed one before the count is checked.
  Sim::Drain();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports.at(0).res_code_, 302);
}

TEST_F(NimClientTest, LogoutPassesTheTypeAndDeliversTheCode) {
  // Without a login the state would be 0 from the start, and the last check would prove nothing
  // about Logout.
  LogIn();
  Results<nim::NIMResCode> codes;
  NimClient::Logout(6, [&](nim::NIMResCode c) { codes.Add(c); });
  EXPECT_EQ(Sim::LastArgs("nim_client_logout")[0].asInt(), 6);
  ASSERT_TRUE(codes.WaitFor(1));
  EXPECT_EQ(codes.at(0), 200);
  EXPECT_TRUE(codes.AllOnUiHelper());
  EXPECT_EQ(NimClient::GetLoginState(), 0);
}

TEST_F(NimClientTest, PushSwitchGoesAsOneOrTwoAndFailuresStillReachThread3) {
  Results<std::pair<int, bool>> results;
  auto cb = [&](int code, bool on) { results.Add({code, on}); };
  NimClient::SetMultiportPushConfig(false, cb);
  // Off is sent as 2, not as 0, and the answer must turn it back into false.
  EXPECT_EQ(Sim::LastArgs("nim_client_set_multiport_push_config")[0].asString(),
            R"({"switch_open":2})");
  ASSERT_TRUE(results.WaitFor(1));
  EXPECT_EQ(results.at(0), std::make_pair(200, false));
  NimClient::SetMultiportPushConfig(true, cb);
  ASSERT_TRUE(results.WaitFor(2));
  EXPECT_EQ(results.at(1), std::make_pair(200, true));
  Sim::FailNext("nim_client_get_multiport_push_config", 408);
  NimClient::GetMultiportPushConfig(cb);
  ASSERT_TRUE(results.WaitFor(3));
  // The switch was just turned on, yet a failed query reports false. The bool has a meaning only
  // when the code is 200.
  EXPECT_EQ(results.at(2), std::make_pair(408, false));
  EXPECT_TRUE(results.AllOnUiHelper());
}

TEST_F(NimClientTest, KickOtherClientSendsTheIdsAndTheNoticeComesBack) {
  // An empty list is refused before the SDK is called, as the missing call record shows.
  EXPECT_FALSE(NimClient::KickOtherClient({}));
  EXPECT_TRUE(Sim::LastArgs("nim_client_kick_other_client").isNull());
  Results<nim::KickOtherRes> results;
  // The outcome comes through this notice and not through the return value of KickOtherClient, so
  // the registration has to come first.
  NimClient::RegKickoutOtherClientCb([&](const nim::KickOtherRes& r) { results.Add(r); });
  EXPECT_TRUE(NimClient::KickOtherClient({"d1", "d2"}));
  EXPECT_EQ(Sim::LastArgs("nim_client_kick_other_client")[0].asString(),
            R"({"device_ids":["d1","d2"]})");
  ASSERT_TRUE(results.WaitFor(1));
  EXPECT_EQ(results.at(0).device_ids_, (std::list<std::string>{"d1", "d2"}));
}

TEST_F(NimClientTest, OnlyTheLastRegistrationIsCalled) {
  Results<int> first, second;
  NimClient::RegKickoutCb([&](const nim::KickoutRes&) { first.Add(1); });
  NimClient::RegKickoutCb([&](const nim::KickoutRes& r) { second.Add(int(r.kick_reason_)); });
  ASSERT_TRUE(Sim::Inject("nim_client_reg_kickout_cb", 0, 0, R"({"client_type":1,"reason_code":3})"));
  ASSERT_TRUE(second.WaitFor(1));
  // Lets a late call of the first closure arrive before its count of 0 is checked.
  Sim::Drain();
  EXPECT_EQ(first.size(), 0u);
  EXPECT_EQ(second.at(0), 3);
  EXPECT_TRUE(second.AllOnUiHelper());
}

TEST_F(NimClientTest, NoticesArriveWithTheirRecordsAndHostileTextsGiveDefaults) {
  Results<int> disconnects;
  Results<nim::MultiSpotLoginRes> spots;
  Results<nim::LoginRes> relogins;
  NimClient::RegDisconnectCb([&] { disconnects.Add(1); });
  NimClient::RegMultispotLoginNotifyCb([&](const nim::MultiSpotLoginRes& r) { spots.Add(r); });
  NimClient::RegAutoReloginCb([&](const nim::LoginRes& r) { relogins.Add(r); });
  // The disconnect closure takes no arguments, so a null text must not keep it from being called.
  Sim::Inject("nim_client_reg_disconnect_cb", 0, 0, nullptr);
  Sim::Inject("nim_client_reg_multispot_login_notify_cb", 0, 0,
              R"({"multi_spot_notiy_type":2,"other_clients_pres":[{"app_account":"x"}]})");
  // These bytes are neither valid UTF-8 nor JSON. The notice is still delivered, with default
  // values, so the listener learns of it.
  Sim::Inject("nim_client_reg_auto_relogin_cb", 0, 0, "\xff\xfe{");
  NimClient::Relogin();
  ASSERT_TRUE(disconnects.WaitFor(1));
  ASSERT_TRUE(spots.WaitFor(1));
  // The injected notice and the one caused by Relogin share one closure, so the broken text is
  // at(0) and the real report at(1).
  ASSERT_TRUE(relogins.WaitFor(2));
  EXPECT_EQ(spots.at(0).notify_type_, 2u);
  EXPECT_EQ(spots.at(0).other_clients_.size(), 1u);
  EXPECT_TRUE(relogins.at(0).retrying_);  // defaults of a text that is not JSON
  EXPECT_TRUE(relogins.at(1).relogin_);
  EXPECT_EQ(relogins.at(1).login_step_, 3u);
}

TEST_F(NimClientTest, AnEmptyRegistrationDeliversNothing) {
  NimClient::RegKickoutCb(nullptr);
  // The text is a valid object, so it is the empty function that ends the delivery here and not a
  // parsing failure.
  EXPECT_TRUE(Sim::Inject("nim_client_reg_kickout_cb", 0, 0, "{}"));
  Sim::Drain();  // nothing to see, and no crash on an empty function
}

}  // namespace
