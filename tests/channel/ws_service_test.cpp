/*
 * Runs a service on its own thread against a scripted loopback server and checks which callbacks
 * fire, in what order, and which frames go out. Messages, closes and the return of the run go into
 * one shared log, so a test can compare a single ordered list across threads. The test thread
 * plays the server: it accepts, upgrades and sends frames, then waits for a log count before it
 * reads the entries.
 */
#include "channel/ws_service.h"

#include <gtest/gtest.h>

#include <thread>

#include "ws_test_server.h"

using wstest::Frame;
using wstest::ScriptedServer;

namespace {

using Log = wstest::EventLog;

class WsServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service_.AddMessageCallback([this](std::string text) { log_.Add("a:" + text); });
    service_.AddMessageCallback([this](std::string text) { log_.Add("b:" + text); });
    service_.AddCloseCallback([this] { log_.Add("closed"); });
  }
  void TearDown() override {
    // The stop must come before the join, because a run with an open connection would otherwise
    // keep the join waiting. Some tests join themselves or start no thread, hence the joinable
    // check; destroying a thread that is still joinable would terminate the process.
    service_.Stop();
    if (run_.joinable()) run_.join();
  }
  void StartRun(const std::string& url) {
    run_ = std::thread([this, url] {
      service_.Run(url);
      log_.Add("returned");
    });
  }
  // Opens a connection and waits until the service has delivered a first message.
  void Connect() {
    StartRun(server_.Url());
    ASSERT_TRUE(server_.AcceptAndUpgrade());
    ASSERT_TRUE(server_.SendFrame(0x81, "hello"));
    // One message makes two entries, one for each callback added in SetUp, so later counts start
    // from 2.
    ASSERT_TRUE(log_.WaitFor(2));
  }

  ScriptedServer server_;
  WsService service_;
  Log log_;
  std::thread run_;
};

}  // namespace

TEST_F(WsServiceTest, MessagesReachEveryCallbackInOrderAndACallbackMaySend) {
  service_.AddMessageKindCallback([this](const std::string& text, easywsclient::MessageKind kind) {
    if (kind == easywsclient::MessageKind::kText && text == "hello") service_.Send("re:" + text);
  });
  Connect();
  EXPECT_EQ(server_.ReadFrame().payload, "re:hello");
  service_.SendPing();
  EXPECT_EQ(server_.ReadFrame().opcode, 9);
  // 0x8A is FIN plus opcode 10, a pong. Its payload is empty, yet the message callbacks get the
  // text "pong".
  server_.SendFrame(0x8A, "");
  ASSERT_TRUE(log_.WaitFor(4));
  EXPECT_EQ(log_.entries(), (std::vector<std::string>{"a:hello", "b:hello", "a:pong", "b:pong"}));
}

TEST_F(WsServiceTest, StopDuringAReadEndsTheRunWithoutACloseFrame) {
  Connect();
  EXPECT_TRUE(service_.IsConnected());
  service_.Stop();
  ASSERT_TRUE(log_.WaitFor(4));
  run_.join();
  EXPECT_EQ(log_.entries()[2], "closed");
  EXPECT_EQ(log_.entries()[3], "returned");
  EXPECT_EQ(server_.ReadFrame().opcode, -1);  // the connection ended with no frame
  EXPECT_FALSE(service_.IsConnected());
  service_.Send("nobody");  // no connection: nothing happens
}

TEST_F(WsServiceTest, StopDuringTheHandshakeEndsTheRun) {
  StartRun(server_.Url());
  // The request head has been read, so the client is now waiting for a reply when the stop
  // arrives.
  ASSERT_TRUE(server_.Accept());  // no reply
  service_.Stop();
  ASSERT_TRUE(log_.WaitFor(2));
  EXPECT_EQ(log_.entries(), (std::vector<std::string>{"closed", "returned"}));
}

TEST_F(WsServiceTest, ServerCloseEndsTheRunOnce) {
  Connect();
  // 0x03E8 is 3 * 256 + 232 = 1000, and the client must answer with the same code.
  server_.SendFrame(0x88, std::string("\x03\xE8", 2));
  EXPECT_EQ(server_.ReadFrame().CloseCode(), 1000);
  ASSERT_TRUE(log_.WaitFor(4));
  run_.join();
  EXPECT_EQ(log_.entries(),
            (std::vector<std::string>{"a:hello", "b:hello", "closed", "returned"}));
}

TEST_F(WsServiceTest, RunsThatOpenNothing) {
  // These runs are made on the test thread, so each must return by itself. The last two log one
  // "closed" each.
  service_.Run("");  // no run at all: no close callbacks
  service_.Run("ws://127.0.0.1/" + std::string(113, 'x'));  // 128 characters
  service_.Run("wsss://127.0.0.1/");
  EXPECT_EQ(log_.entries(), (std::vector<std::string>{"closed", "closed"}));
}

TEST_F(WsServiceTest, RemovedCallbacksNoLongerRun) {
  const int id = service_.AddMessageCallback([this](std::string) { log_.Add("removed"); });
  const int closeId = service_.AddCloseCallback([this] { log_.Add("removed"); });
  service_.RemoveCallback(id);
  service_.RemoveCallback(closeId);
  service_.RemoveCallback(12345);  // unknown: nothing
  Connect();
  service_.Stop();
  ASSERT_TRUE(log_.WaitFor(4));
  run_.join();
  EXPECT_EQ(log_.entries(),
            (std::vector<std::string>{"a:hello", "b:hello", "closed", "returned"}));
}
