// ws_echo as a process against the scripted server: what it prints, what it sends back
// and how it exits.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <future>

#include "testing/service/launcher/service_launcher.h"
#include "ws_test_server.h"

using wstest::Frame;
using wstest::ScriptedServer;

namespace {

struct Outcome {
  std::string output;
  int status = -1;
};

// Starts ws_echo on the URL; the result is ready once it has exited.
std::future<Outcome> StartEcho(const std::string& url, const std::string& caFile = "") {
  return std::async(std::launch::async, [url, caFile] {
    Outcome out;
    std::string command = std::string(WS_ECHO_PATH) + " '" + url + "'";
    if (!caFile.empty()) command += " --ca '" + caFile + "'";
    command += " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.output.append(buffer, n);
    const int status = pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
  });
}

}  // namespace

TEST(WsEchoTool, EchoesInKindAndExitsZeroAfterTheServersClose) {
  ScriptedServer server;
  auto echo = StartEcho(server.Url());
  ASSERT_TRUE(server.AcceptAndUpgrade());
  server.SendFrame(0x81, "hello");
  server.SendFrame(0x82, std::string("\x00\x01", 2));
  const Frame text = server.ReadFrame();
  const Frame binary = server.ReadFrame();
  EXPECT_EQ(text.opcode, 1);
  EXPECT_EQ(text.payload, "hello");
  EXPECT_EQ(binary.opcode, 2);
  EXPECT_EQ(binary.payload, std::string("\x00\x01", 2));
  server.SendFrame(0x88, std::string("\x03\xE9", 2));
  EXPECT_EQ(server.ReadFrame().CloseCode(), 1001);
  server.CloseClient();  // as real servers do once both close frames have gone
  const Outcome out = echo.get();
  EXPECT_EQ(out.output, "open\nmessage text 5\nmessage binary 2\nclose 1001\n");
  EXPECT_EQ(out.status, 0);
}

TEST(WsEchoTool, FailuresExitOne) {
  struct Case {
    const char* what;
    std::string reply;   // handshake reply; empty: the good one
    std::string frames;  // sent after the reply
    const char* expect;  // the output's last line starts with this
    int closeCode;       // the close frame the tool sends first (0: none)
  };
  const Case cases[] = {
      {"bad status", "HTTP/1.1 403 Forbidden\r\n\r\n", "", "error Got bad status", 0},
      {"masked frame", "", std::string("\x81\x81\x01\x02\x03\x04\x60", 7), "error masked frame", 1002},
      {"hang-up", "", "", "error Connection closed", 0},
  };
  for (const Case& c : cases) {
    ScriptedServer server;
    auto echo = StartEcho(server.Url());
    ASSERT_TRUE(server.Accept());
    server.Send(c.reply.empty() ? server.GoodReply() : c.reply);
    server.Send(c.frames);
    if (c.closeCode) {
      EXPECT_EQ(server.ReadFrame().CloseCode(), c.closeCode) << c.what;
    }
    server.CloseClient();
    const Outcome out = echo.get();
    EXPECT_EQ(out.status, 1) << c.what;
    const size_t last = out.output.rfind('\n', out.output.size() - 2);
    const std::string lastLine = out.output.substr(last == std::string::npos ? 0 : last + 1);
    EXPECT_EQ(lastLine.rfind(c.expect, 0), 0u) << c.what << ": " << out.output;
  }
}

// Over wss:// against the service double's socket (a Qt server): a path it does not
// serve is closed by the server with 1008 right after the upgrade; the tool answers,
// the server hangs up, and that is a completed close.
TEST(WsEchoTool, ACloseTheTlsServerBeginsEndsCleanly) {
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  const Outcome out =
      StartEcho("wss://" + service.SocketHost() + "/tablet/socket/other/1/1", service.CaFile()).get();
  EXPECT_EQ(out.output, "open\nclose 1008\n");
  EXPECT_EQ(out.status, 0);
}
