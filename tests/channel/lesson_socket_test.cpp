// The client against the service double's lesson socket (wss over the double's CA).
#include <gtest/gtest.h>

#include <zlib.h>

#include <thread>

#include "api/https_client.h"
#include "channel/web_socket.h"
#include "channel/ws_service.h"
#include "testing/service/launcher/service_launcher.h"

using easywsclient::MessageKind;
using easywsclient::OpenOptions;
using easywsclient::WebSocketBase;
using easywsclient::WebSockets;

namespace {

class LessonSocketTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    service_ = new kmvtest::ServiceDoubleProcess;
    std::string error;
    ASSERT_TRUE(service_->Start(&error)) << error;
  }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(service_->Reset()); }

  struct Member {
    WebSockets::pointer client;
    std::vector<std::string> messages;
    std::string error;
  };

  static Member Join(const std::string& room, const std::string& user) {
    Member m;
    OpenOptions options;
    options.caFile = service_->CaFile();
    m.client = WebSockets::openUrl(service_->LessonSocketUrl(room, user), options, &m.error);
    return m;
  }
  // Pumps every member until `done` holds (bounded by a guard no working run reaches).
  template <typename Pred>
  static bool PumpUntil(std::vector<Member*> members, Pred done) {
    for (int i = 0; i < 1000; ++i) {
      for (Member* m : members) {
        if (m->client->readyState() == WebSocketBase::CLOSED) continue;
        m->client->pumpIo(members.size() == 1 ? 10 : 2);
        m->client->dispatch(
            [m](const std::string& text, MessageKind) { m->messages.push_back(text); });
        m->client->flush();
      }
      if (done()) return true;
    }
    return false;
  }
  // Waits until the double lists `count` members of the room (bounded by a hang guard).
  static bool WaitForMembers(const std::string& room, size_t count) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < guard) {
      const auto reply = service_->Fetch("GET", "/__test/socket");
      Json::Value members;
      Json::Reader().parse(reply.body, members);
      if (members.isObject() && members[room].size() == count) return true;
      std::this_thread::yield();
    }
    return false;
  }

  inline static kmvtest::ServiceDoubleProcess* service_ = nullptr;
};

// The bytes of a gzip body ("" when it is none).
std::string Gunzip(const std::string& gz) {
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::string();
  std::string out;
  char buffer[4096];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  z.avail_in = static_cast<uInt>(gz.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : std::string();
}

// What the double says to a member as it joins, before anything else.
std::string Greeting(const std::string& user) {
  return "{\"msg\":\"kmv_1\",\"type\":1,\"userId\":\"" + user + "\"}";
}

}  // namespace

// A member alone in a room hears the greeting at once, and only its own: the first to
// enter a room hears a first word too. The greeting is no lesson message, so the channel
// record keeps only the joins.
TEST_F(LessonSocketTest, EachMemberIsGreetedAloneAsItJoins) {
  Member first = Join("808", "1001");
  ASSERT_TRUE(first.client) << first.error;
  ASSERT_TRUE(PumpUntil({&first}, [&] { return first.messages.size() == 1; }));
  EXPECT_EQ(first.messages[0], Greeting("1001"));
  Member second = Join("808", "2002");
  ASSERT_TRUE(second.client) << second.error;
  ASSERT_TRUE(PumpUntil({&second}, [&] { return second.messages.size() == 1; }));
  EXPECT_EQ(second.messages[0], Greeting("2002"));
  // The first member heard nothing of the second's greeting: its next message is a text
  // sent after it.
  second.client->queueText("after");
  ASSERT_TRUE(PumpUntil({&first, &second}, [&] { return first.messages.size() == 2; }));
  EXPECT_EQ(first.messages[1], "after");
  // The record: the two joins, each [u32 length 13][u32 sequence]"kmv_1", and nothing else.
  const std::string record = Gunzip(service_->Fetch("GET", "/tablet/external/channel/808.gz").body);
  ASSERT_EQ(record.size(), 26u);
  EXPECT_EQ(record.substr(8, 5), "kmv_1");
  EXPECT_EQ(record.substr(21, 5), "kmv_1");
  Json::Value members;
  Json::Reader().parse(service_->Fetch("GET", "/__test/socket").body, members);
  EXPECT_EQ(members["808"].size(), 2u);
}

TEST_F(LessonSocketTest, EveryMessageReachesTheWholeRoomSenderIncluded) {
  Member teacher = Join("501", "1001");
  Member student = Join("501", "2002");
  Member other = Join("777", "3003");
  ASSERT_TRUE(teacher.client) << teacher.error;
  ASSERT_TRUE(student.client) << student.error;
  ASSERT_TRUE(other.client) << other.error;
  ASSERT_TRUE(WaitForMembers("501", 2));
  // Each has heard its greeting first.
  ASSERT_TRUE(PumpUntil({&teacher, &student, &other}, [&] {
    return teacher.messages.size() == 1 && student.messages.size() == 1 && other.messages.size() == 1;
  }));
  teacher.client->queueText("board:1");
  student.client->queueText("board:2");
  ASSERT_TRUE(PumpUntil({&teacher, &student, &other}, [&] {
    return teacher.messages.size() == 3 && student.messages.size() == 3;
  }));
  for (Member* m : {&teacher, &student}) {
    std::sort(m->messages.begin() + 1, m->messages.end());
    EXPECT_EQ(std::vector<std::string>(m->messages.begin() + 1, m->messages.end()),
              (std::vector<std::string>{"board:1", "board:2"}));
  }
  other.client->queueText("alone");
  ASSERT_TRUE(PumpUntil({&other}, [&] { return other.messages.size() == 2; }));
  EXPECT_EQ(other.messages[1], "alone");  // only its own echo
  teacher.client->queuePing();
  ASSERT_TRUE(PumpUntil({&teacher}, [&] { return teacher.messages.size() == 4; }));
  EXPECT_EQ(teacher.messages[3], "pong");
}

TEST_F(LessonSocketTest, DropCutsTheMemberAndSilenceStopsItsPongs) {
  Member a = Join("9", "1");
  Member b = Join("9", "2");
  ASSERT_TRUE(a.client && b.client) << a.error << b.error;
  ASSERT_TRUE(WaitForMembers("9", 2));
  EXPECT_EQ(service_->Fetch("POST", "/__test/socket?action=silent&room=9&user=2").body,
            "{\"affected\":1}");
  b.client->queuePing();
  b.client->queueText("unheard");
  a.client->queueText("to all");
  ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return a.messages.size() == 2 && b.messages.size() == 1; }));
  EXPECT_EQ(a.messages[1], "to all");  // b's text was not read, nor relayed to b
  EXPECT_EQ(b.messages, (std::vector<std::string>{Greeting("2")}));
  EXPECT_EQ(service_->Fetch("POST", "/__test/socket?action=drop&room=9&user=1").body,
            "{\"affected\":1}");
  ASSERT_TRUE(PumpUntil({&a}, [&] { return a.client->readyState() == WebSocketBase::CLOSED; }));
  EXPECT_FALSE(a.client->closeHandshakeCompleted());
  EXPECT_EQ(b.messages.size(), 1u);
}

// For what one member was handed, the double says which connection of another member was
// handed it too: his first connection took what came before its drop, nothing while he was
// away or silent, his second what came while it listened.
TEST_F(LessonSocketTest, TheHandOffLogSaysWhichConnectionOfAMemberTookWhatAnotherWasHanded) {
  Member observer = Join("12", "1");
  Member first = Join("12", "2");
  ASSERT_TRUE(observer.client && first.client) << observer.error << first.error;
  ASSERT_TRUE(WaitForMembers("12", 2));
  observer.client->queueText("while he is there");
  ASSERT_TRUE(PumpUntil({&observer, &first}, [&] { return first.messages.size() == 2; }));
  ASSERT_EQ(service_->Fetch("POST", "/__test/socket?action=drop&room=12&user=2").body, "{\"affected\":1}");
  observer.client->queueText("while he is away");
  ASSERT_TRUE(PumpUntil({&observer}, [&] { return observer.messages.size() == 3; }));
  Member second = Join("12", "2");
  ASSERT_TRUE(second.client) << second.error;
  ASSERT_TRUE(WaitForMembers("12", 2));
  observer.client->queueText("while he is back");
  ASSERT_TRUE(PumpUntil({&observer, &second}, [&] { return second.messages.size() == 2; }));
  ASSERT_EQ(service_->Fetch("POST", "/__test/socket?action=silent&room=12&user=2").body, "{\"affected\":1}");
  observer.client->queueText("while he is silent");
  ASSERT_TRUE(PumpUntil({&observer}, [&] { return observer.messages.size() == 5; }));
  Json::Value handed;
  Json::Reader().parse(service_->Fetch("GET", "/__test/socket?action=handed&room=12&user=2&as=1").body, handed);
  // The observer's greeting, then its four texts.
  Json::Value expected(Json::arrayValue);
  for (int connection : {0, 1, 0, 2, 0}) expected.append(connection);
  EXPECT_EQ(handed["handed"], expected) << handed.toStyledString();
  EXPECT_TRUE(handed["complete"].asBool());
  ASSERT_TRUE(service_->Reset());
  Json::Reader().parse(service_->Fetch("GET", "/__test/socket?action=handed&room=12&user=2&as=1").body, handed);
  EXPECT_EQ(handed["handed"].size(), 0u) << "a reset forgets the log";
}

TEST_F(LessonSocketTest, TlsIsVerified) {
  OpenOptions options;
  std::string error;
  // Without the double's CA the certificate is not trusted.
  EXPECT_EQ(WebSockets::openUrl(service_->LessonSocketUrl("1", "1"), options, &error), nullptr);
  EXPECT_NE(error.find("certificate"), std::string::npos) << error;
  // A certificate for another host is refused even from a trusted CA.
  options.caFile = service_->CaFile();
  const std::string wrongHost =
      "wss://127.0.0.1:" + std::to_string(service_->WrongHostPort()) + "/tablet/socket/channel/1/1";
  EXPECT_EQ(WebSockets::openUrl(wrongHost, options, &error), nullptr);
  EXPECT_NE(error.find("certificate"), std::string::npos) << error;
  // "localhost" is one of the names of the double's certificate (SNI and name check).
  const std::string byName = "wss://localhost:" + std::to_string(service_->SocketPort()) +
                             "/tablet/socket/channel/1/1";
  EXPECT_NE(WebSockets::openUrl(byName, options, &error), nullptr) << error;
}

TEST_F(LessonSocketTest, AnUnknownPathIsRefused) {
  OpenOptions options;
  options.caFile = service_->CaFile();
  std::string error;
  auto client = WebSockets::openUrl(
      "wss://" + service_->SocketHost() + "/tablet/socket/other/1/1", options, &error);
  if (client) {  // the double closes right after the upgrade
    Member m{std::move(client), {}, ""};
    EXPECT_TRUE(PumpUntil({&m}, [&] { return m.client->readyState() == WebSocketBase::CLOSED; }));
    EXPECT_EQ(m.client->closeCode(), 1008);
    // The server hangs up once our answer is in: the normal end of its close.
    EXPECT_TRUE(m.client->closeHandshakeCompleted());
    EXPECT_EQ(m.client->failure(), "");
  }
}

TEST_F(LessonSocketTest, TheServiceRunsAgainstTheDouble) {
  CHttpClient::SetCaFile(service_->CaFile());
  WsService service;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> seen;
  service.AddMessageCallback([&](std::string text) {
    {
      std::lock_guard<std::mutex> guard(mutex);
      seen.push_back(text);
    }
    changed.notify_all();
  });
  service.AddCloseCallback([&] {
    {
      std::lock_guard<std::mutex> guard(mutex);
      seen.push_back("closed");
    }
    changed.notify_all();
  });
  std::thread run([&] { service.Run(service_->LessonSocketUrl("42", "7")); });
  // However the test ends, the run ends before its thread is joined.
  std::unique_ptr<std::thread, std::function<void(std::thread*)>> joiner(&run, [&](std::thread* t) {
    service.Stop();
    t->join();
  });
  // Texts sent before the handshake has completed on the client's side are dropped.
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!service.IsConnected() && std::chrono::steady_clock::now() < guard)
    std::this_thread::yield();
  ASSERT_TRUE(service.IsConnected());
  service.Send("hello room");
  service.SendPing();
  auto waitFor = [&](size_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return seen.size() >= n; });
  };
  ASSERT_TRUE(waitFor(3));
  service_->Fetch("POST", "/__test/socket?action=drop&room=42");
  ASSERT_TRUE(waitFor(4));
  EXPECT_EQ(seen, (std::vector<std::string>{Greeting("7"), "hello room", "pong", "closed"}));
  CHttpClient::SetCaFile("");
}
