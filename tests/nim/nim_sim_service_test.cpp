// The stand-in IM library as a service: what it refuses while nobody is logged in, how
// much it keeps (call records, sessions, system messages) and that receiving stays cheap
// however long a conversation's history grows.
#include <gtest/gtest.h>

#include <QFile>

#include <string>
#include <vector>

#include "nim/nim_sdk_fixture.h"
#include "sdk/nim/nim_nos_sdk.h"
#include "sdk/nim/nim_sdk.h"
#include "sdk/nim/nim_team_sdk.h"
#include "support/test_env.h"

namespace {

using nimtest::NimSdkTest;
using nimtest::Results;
using nimtest::Sim;

constexpr int kNotLoggedIn = 1000;

#define SIM_EXPORT(fn) Sim::Get<decltype(&fn)>(#fn)

std::string Message(const std::string& from, const std::string& id) {
  return R"({"from_id":")" + from + R"(","to_accid":"teacher1","to_type":0,"client_msg_id":")" +
         id + R"(","msg_type":0,"msg_body":"hi"})";
}

// The result codes each call reports, by a name of the test's own.
struct Codes {
  Results<std::pair<std::string, int>> seen;
  static void Ack(const char* result, const void* user_data) {
    Json::Value v;
    nim::ParseJsonString(result ? result : "", v);
    Self(user_data)->seen.Add({"send", v["rescode"].asInt()});
  }
  static void Query(int code, const char*, int, const char*, const char*, const void* user_data) {
    Self(user_data)->seen.Add({"history", code});
  }
  static void SessionChange(int code, const char*, int, const char*, const void* user_data) {
    Self(user_data)->seen.Add({"session", code});
  }
  static void Sessions(int unread, const char* result, const char*, const void* user_data) {
    Json::Value v;
    nim::ParseJsonString(result ? result : "", v);
    Self(user_data)->seen.Add({"sessions", unread * 1000 + v["count"].asInt()});
  }
  static void Team(int code, int, const char*, const char*, const char*, const void* user_data) {
    Self(user_data)->seen.Add({"team", code});
  }
  static void Upload(int code, const char*, const char*, const void* user_data) {
    Self(user_data)->seen.Add({"upload", code});
  }
  static Codes* Self(const void* user_data) {
    return static_cast<Codes*>(const_cast<void*>(user_data));
  }
};

class NimSimServiceTest : public NimSdkTest {
 protected:
  // Sends, reads history and sessions, deletes a session, creates a team and uploads a
  // file; the codes in that order.
  std::vector<std::pair<std::string, int>> TryAccountCalls(Codes& codes) {
    const QString file = testenv::MakeTempDir("nos") + "a.txt";
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("abc");
    out.close();
    SIM_EXPORT(nim_talk_reg_ack_cb)("", &Codes::Ack, &codes);
    SIM_EXPORT(nim_talk_send_msg)(
        R"({"to_accid":"s1","to_type":0,"client_msg_id":"c1","msg_type":0,"msg_body":"x"})", "",
        nullptr, nullptr);
    Sim::Drain();
    SIM_EXPORT(nim_msglog_query_msg_async)("s1", 0, 10, 0, "", &Codes::Query, &codes);
    Sim::Drain();
    SIM_EXPORT(nim_session_query_all_recent_session_async)("", &Codes::Sessions, &codes);
    Sim::Drain();
    SIM_EXPORT(nim_session_delete_recent_session_async)(0, "s1", "", &Codes::SessionChange,
                                                        &codes);
    Sim::Drain();
    SIM_EXPORT(nim_team_create_team_async)(R"({"name":"t","type":1})", R"(["s1"])", "", "",
                                           &Codes::Team, &codes);
    Sim::Drain();
    SIM_EXPORT(nim_nos_upload)(file.toUtf8().constData(), &Codes::Upload, &codes, nullptr,
                               nullptr);
    EXPECT_TRUE(codes.seen.WaitFor(6));
    Sim::Drain();
    return codes.seen.values();
  }
};

TEST_F(NimSimServiceTest, AccountCallsAreRefusedUntilLoginAndAnsweredAfter) {
  Codes before;
  EXPECT_EQ(TryAccountCalls(before), (std::vector<std::pair<std::string, int>>{
                                         {"send", kNotLoggedIn},
                                         {"history", kNotLoggedIn},
                                         {"sessions", 0},
                                         {"session", kNotLoggedIn},
                                         {"team", kNotLoggedIn},
                                         {"upload", kNotLoggedIn},
                                     }));
  LogIn();
  Codes after;
  // The sent message made a session with no unread message; deleting it works.
  EXPECT_EQ(TryAccountCalls(after), (std::vector<std::pair<std::string, int>>{
                                        {"send", 200},
                                        {"history", 200},
                                        {"sessions", 1},
                                        {"session", 200},
                                        {"team", 200},
                                        {"upload", 200},
                                    }));
}

TEST_F(NimSimServiceTest, CallRecordIsKeptOnlyWhileAskedForAndBounded) {
  LogIn();
  auto record = SIM_EXPORT(nim_sim_record_calls);
  record(false);
  SIM_EXPORT(nim_client_get_login_state)("");
  EXPECT_EQ(Sim::TakeCalls().size(), 0u);

  record(true);
  for (int i = 0; i < 5000; ++i) SIM_EXPORT(nim_client_get_login_state)(std::to_string(i).c_str());
  const Json::Value calls = Sim::TakeCalls();
  ASSERT_EQ(calls.size(), 4096u);
  EXPECT_EQ(calls[0]["args"][0].asString(), "904");  // the oldest ones went
  EXPECT_EQ(calls[4095]["args"][0].asString(), "4999");
  EXPECT_EQ(Sim::TakeCalls().size(), 0u);
}

// Sessions and system messages are bounded: the oldest go, and the unread total counts
// only what is kept.
TEST_F(NimSimServiceTest, SessionsAndSystemMessagesAreBounded) {
  LogIn();
  for (int i = 0; i < 1005; ++i) {
    Json::Value msg;
    nim::ParseJsonString(Message("p" + std::to_string(i), "m" + std::to_string(i)), msg);
    msg["time"] = static_cast<Json::Int64>(1000 + i);
    ASSERT_TRUE(Sim::ReceiveMessage(nim::JsonToCompactString(msg)));
  }
  for (int i = 0; i < 1005; ++i)
    ASSERT_TRUE(Sim::ReceiveSysmsg(R"({"msg_type":5,"from_account":"p","to_account":"teacher1"})"));
  Sim::Drain();
  Codes codes;
  SIM_EXPORT(nim_session_query_all_recent_session_async)("", &Codes::Sessions, &codes);
  ASSERT_TRUE(codes.seen.WaitFor(1));
  EXPECT_EQ(codes.seen.at(0).second, 1000 * 1000 + 1000);  // 1000 sessions, one unread each
  // The five oldest peers are gone with their history.
  SIM_EXPORT(nim_msglog_query_msg_async)("p0", 0, 10, 0, "", &Codes::Query, &codes);
  SIM_EXPORT(nim_session_delete_recent_session_async)(0, "p4", "", &Codes::SessionChange,
                                                      &codes);
  SIM_EXPORT(nim_session_delete_recent_session_async)(0, "p5", "", &Codes::SessionChange,
                                                      &codes);
  ASSERT_TRUE(codes.seen.WaitFor(4));
  EXPECT_EQ(codes.seen.at(2), std::make_pair(std::string("session"), 404));
  EXPECT_EQ(codes.seen.at(3), std::make_pair(std::string("session"), 200));

  Results<int> counts;
  auto query = SIM_EXPORT(nim_sysmsg_query_msg_async);
  query(2000, 0, "",
        [](int count, const char*, const char*, const void* user_data) {
          static_cast<Results<int>*>(const_cast<void*>(user_data))->Add(count);
        },
        &counts);
  ASSERT_TRUE(counts.WaitFor(1));
  EXPECT_EQ(counts.at(0), 1000);
}

// The unread total is kept as sessions change rather than recounted: every change that
// adds, zeroes or drops a session's unread messages moves it.
TEST_F(NimSimServiceTest, UnreadTotalFollowsEveryChange) {
  LogIn();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Sim::ReceiveMessage(Message("a", "a" + std::to_string(i))));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(Sim::ReceiveMessage(Message("b", "b" + std::to_string(i))));
  Sim::Drain();
  Codes codes;
  auto sessions = [&] {
    const size_t n = codes.seen.size();
    SIM_EXPORT(nim_session_query_all_recent_session_async)("", &Codes::Sessions, &codes);
    EXPECT_TRUE(codes.seen.WaitFor(n + 1));
    return codes.seen.at(n).second;
  };
  EXPECT_EQ(sessions(), 5 * 1000 + 2);
  SIM_EXPORT(nim_session_set_unread_count_zero_async)(0, "a", "", &Codes::SessionChange, &codes);
  Sim::Drain();
  EXPECT_EQ(sessions(), 2 * 1000 + 2);
  SIM_EXPORT(nim_session_delete_recent_session_async)(0, "b", "", &Codes::SessionChange, &codes);
  Sim::Drain();
  EXPECT_EQ(sessions(), 0 * 1000 + 1);
  ASSERT_TRUE(Sim::ReceiveMessage(Message("b", "b9")));
  Sim::Drain();
  EXPECT_EQ(sessions(), 1 * 1000 + 2);
  SIM_EXPORT(nim_session_delete_all_recent_session_async)("", &Codes::SessionChange, &codes);
  Sim::Drain();
  EXPECT_EQ(sessions(), 0);
}

}  // namespace
