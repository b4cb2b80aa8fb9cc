/*
 * Checks the WebSocket clients against a scripted server on the loopback address, from URL parsing
 * and the opening handshake through framing to the closing handshake. Opening a connection blocks
 * until the server replies, so it runs on a second thread while the test thread plays the server.
 * After that the client does nothing by itself: Session pumps it, normally on the test thread, and
 * helper threads come in where a payload may be too big for the socket buffers. Most cases use
 * WebSocket, the plain client; WebSockets, the one that can do TLS, appears where the two differ.
 */
#include "channel/web_socket.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <future>
#include <set>
#include <thread>

#include "base/time.h"
#include "ws_test_server.h"

using easywsclient::MessageKind;
using easywsclient::OpenOptions;
using easywsclient::WebSocket;
using easywsclient::WebSocketBase;
using easywsclient::WebSockets;
using wstest::Frame;
using wstest::ScriptedServer;

namespace {

struct Received {
  std::string text;
  MessageKind kind;
};

// A client connected to a scripted server, driven by the test thread.
template <typename Client>
class Session {
 public:
  // The opening and AcceptAndUpgrade must overlap, since each waits for the other side. get() ends
  // the overlap before the constructor returns, so the references held by the lambda stay valid. A
  // failed handshake leaves client null and the reason in error, so tests check client before
  // anything else.
  explicit Session(ScriptedServer& server, const std::string& path = "chat",
                   const char* scheme = "ws") {
    auto opening = std::async(std::launch::async, [&] {
      return Client::openUrl(server.Url(path, scheme), OpenOptions(), &error);
    });
    upgraded = server.AcceptAndUpgrade();
    client = opening.get();
  }

  // Pumps until `done` holds or the connection is closed (bounded by the hang guard).
  template <typename Pred>
  bool PumpUntil(Pred done) {
    // kGuardMs / 20 rounds with a 20 ms pump each add up to about the guard time, so a condition
    // that never comes true fails the test instead of hanging it.
    for (int i = 0; i < wstest::kGuardMs / 20; ++i) {
      client->pumpIo(20);
      client->dispatch([&](const std::string& text, MessageKind kind) {
        messages.push_back({text, kind});
      });
      // Flushed before the condition is asked, so that output queued in this round, such as the
      // answer to a ping, gets its chance to leave before the loop ends.
      client->flush();
      if (done()) return true;
      // A closed client receives nothing more, so the loop stops here rather than running out the
      // guard; the result is still that of the condition.
      if (client->readyState() == WebSocketBase::CLOSED) return done();
    }
    return false;
  }
  bool PumpUntilClosed() {
    return PumpUntil([&] { return client->readyState() == WebSocketBase::CLOSED; });
  }

  std::string error;
  bool upgraded = false;
  typename Client::pointer client;
  std::vector<Received> messages;
};

// A repeating alphabet, so lost or shifted bytes show in a comparison: Bytes(28) ends in "zab".
// Being ASCII it is also valid UTF-8, which text frames must be.
std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char('a' + i % 26);
  return s;
}

}  // namespace

// A missing port becomes 80 for ws and 443 for wss, and the path is kept without its leading
// slash. Spaces and line breaks are refused because the path goes into the request line, where
// they could end it or add headers.
TEST(WsUrlTest, ParsesAsEachClientDoes) {
  struct Case {
    std::string url;
    // True parses as WebSockets does and false as WebSocket, which takes no wss URL.
    bool tlsCapable;
    bool ok;
    bool tls;
    std::string host;
    int port;
    std::string path;
  };
  const std::string long127 = "ws://h/" + std::string(127 - 7, 'p');
  const std::string long128 = "ws://h/" + std::string(128 - 7, 'p');
  const Case cases[] = {
      {"ws://example.org", true, true, false, "example.org", 80, ""},
      {"ws://example.org", false, true, false, "example.org", 80, ""},
      {"wss://example.org/a/b?c=1", true, true, true, "example.org", 443, "a/b?c=1"},
      {"wss://example.org:8443/x", true, true, true, "example.org", 8443, "x"},
      {"ws://example.org:80/x", false, true, false, "example.org", 80, "x"},
      {"ws://h:9000", false, true, false, "h", 9000, ""},
      {"wss://h:9000/", true, true, true, "h", 9000, ""},
      {"wss://example.org", false, false, false, "", 0, ""},  // the plain client: ws only
      {"wsss://example.org", true, false, false, "", 0, ""},
      {"http://example.org", true, false, false, "", 0, ""},
      {"w://example.org", true, false, false, "", 0, ""},
      {"ws://", true, false, false, "", 0, ""},
      {"ws://h:0/x", true, false, false, "", 0, ""},
      {"ws://h:70000/x", true, false, false, "", 0, ""},
      {"ws://h:80x/x", true, false, false, "", 0, ""},
      {"ws://h/a b", true, false, false, "", 0, ""},
      {"ws://h/a\r\nX: y", true, false, false, "", 0, ""},
      {"ws://a.example/wss://b.example", true, true, false, "a.example", 80, "wss://b.example"},
      {long127, false, true, false, "h", 80, std::string(120, 'p')},
      {long128, false, false, false, "", 0, ""},
  };
  for (const Case& c : cases) {
    easywsclient::WsUrl url;
    std::string error;
    const bool ok = easywsclient::ParseWsUrl(c.url, c.tlsCapable, &url, &error);
    EXPECT_EQ(ok, c.ok) << c.url << " " << error;
    // For a refused URL the result fields aren't compared, so the empty strings and zeros in those
    // cases are mere fillers.
    if (!ok || !c.ok) continue;
    EXPECT_EQ(url.tls, c.tls) << c.url;
    EXPECT_EQ(url.host, c.host) << c.url;
    EXPECT_EQ(url.port, c.port) << c.url;
    EXPECT_EQ(url.path, c.path) << c.url;
  }
}

// The handshake test below uses AcceptKeyFor to build its replies, so an error in it would cancel
// out there. This fixed pair checks the function by itself.
TEST(WebSocketTest, AcceptKeyMatchesTheRfcExample) {
  EXPECT_EQ(easywsclient::AcceptKeyFor("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WebSocketTest, RequestCarriesTheHeadersAndAFreshKeyPerConnection) {
  ScriptedServer server;
  // Three connections must leave three entries, which proves that no key was used twice.
  std::set<std::string> keys;
  for (int i = 0; i < 2; ++i) {
    Session<WebSocket> plain(server, "room/7");
    ASSERT_TRUE(plain.client) << plain.error;
    EXPECT_EQ(server.request().substr(0, server.request().find("\r\n")), "GET /room/7 HTTP/1.1");
    EXPECT_EQ(server.Header("Host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(server.Header("Upgrade"), "websocket");
    EXPECT_EQ(server.Header("Connection"), "Upgrade");
    EXPECT_EQ(server.Header("Sec-WebSocket-Version"), "13");
    // 16 random bytes in Base64 take 24 characters, padding included.
    EXPECT_EQ(server.Header("Sec-WebSocket-Key").size(), 24u);
    keys.insert(server.Header("Sec-WebSocket-Key"));
  }
  // Still plain ws: the different Connection header comes from the client class, not from
  // encryption. The empty path is requested as "/".
  Session<WebSockets> tlsCapable(server, "");
  ASSERT_TRUE(tlsCapable.client) << tlsCapable.error;
  EXPECT_EQ(server.request().substr(0, server.request().find("\r\n")), "GET / HTTP/1.1");
  EXPECT_EQ(server.Header("Connection"), "keep-alive, Upgrade");
  keys.insert(server.Header("Sec-WebSocket-Key"));
  EXPECT_EQ(keys.size(), 3u);
}

// Each reply is wrong in one respect: the status, the HTTP version, a status that merely starts
// with 101, a missing or wrong accept value, a missing Upgrade or Connection header, an extension
// nobody asked for, a header that never ends, and one cut short. The accept value is filled in
// correctly where it isn't the point, so that it can't be the cause of the refusal.
TEST(WebSocketTest, BadHandshakeRepliesOpenNoConnection) {
  // %s stands for the right accept value.
  const std::string cases[] = {
      "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
      "HTTP/1.0 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: %s\r\n\r\n",
      "HTTP/1.1 1010 Odd\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: %s\r\n\r\n",
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n",
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYCMlxzHxOo+xo=\r\n\r\n",
      "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: %s\r\n\r\n",
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
      "Sec-WebSocket-Accept: %s\r\n\r\n",
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: %s\r\nSec-WebSocket-Extensions: permessage-deflate\r\n\r\n",
      "HTTP/1.1 101 Switching Protocols\r\n" + std::string(20000, 'x'),
      "HTTP/1.1 101 Swi",  // then the server hangs up
  };
  ScriptedServer server;
  // Taken by value because the placeholder is replaced in place.
  for (std::string reply : cases) {
    std::string error;
    auto opening = std::async(std::launch::async, [&] {
      return WebSocket::openUrl(server.Url(), OpenOptions(), &error);
    });
    ASSERT_TRUE(server.Accept());
    const size_t mark = reply.find("%s");
    if (mark != std::string::npos)
      reply.replace(mark, 2, easywsclient::AcceptKeyFor(server.Header("Sec-WebSocket-Key")));
    server.Send(reply);
    // Hanging up ends the cases whose header never completes; otherwise the client would go on
    // waiting for the rest.
    server.CloseClient();
    EXPECT_EQ(opening.get(), nullptr) << reply.substr(0, 60);
    EXPECT_FALSE(error.empty());
  }
}

// The time-out is measured on a manual clock, so the test needs no real waiting. The cancelled
// hook never cancels; it serves as a sign that the client is polling for the reply.
TEST(WebSocketTest, SilentServerTimesOutOnTheTickClock) {
  nbase::ManualTickClock clock;
  nbase::TimeTicks::SetClockForTesting(&clock);
  ScriptedServer server;
  // Atomic because the opening thread sets it while the test thread reads and clears it.
  std::atomic<bool> waiting{false};
  std::string error;
  OpenOptions options;
  options.cancelled = [&] {
    waiting = true;
    return false;
  };
  auto opening =
      std::async(std::launch::async, [&] { return WebSocket::openUrl(server.Url(), options, &error); });
  ASSERT_TRUE(server.Accept());  // the request arrived; no reply follows
  waiting = false;               // from here the client can only wait for the reply
  // A wait of 0 ms just looks whether the opening has finished. The clock moves 10 s each time the
  // client has polled again, so an advance can't be spent before the client is waiting.
  while (opening.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    // Moves the clock past the time-out once the client waits for the reply.
    if (waiting.exchange(false)) clock.Advance(nbase::TimeDelta::FromSeconds(10));
    std::this_thread::yield();
  }
  EXPECT_EQ(opening.get(), nullptr);
  EXPECT_NE(error.find("timed out"), std::string::npos) << error;
  // The clock is a local object, so the global pointer to it is taken back before it goes out of
  // scope.
  nbase::TimeTicks::SetClockForTesting(nullptr);
}

// The flag is raised after the request has arrived and no reply is ever sent, so the client is
// stopped in the middle of the handshake.
TEST(WebSocketTest, CancelEndsTheHandshake) {
  ScriptedServer server;
  std::atomic<bool> cancel{false};
  OpenOptions options;
  options.cancelled = [&] { return cancel.load(); };
  std::string error;
  auto opening =
      std::async(std::launch::async, [&] { return WebSocket::openUrl(server.Url(), options, &error); });
  ASSERT_TRUE(server.Accept());
  cancel = true;
  EXPECT_EQ(opening.get(), nullptr);
  EXPECT_EQ(error, "cancelled");
}

TEST(WebSocketTest, UnreachableHostOpensNoConnection) {
  int port;
  {
    // A server is started just to learn a port, and it is gone at the end of the block. Nothing
    // listens there any more and the connection is refused.
    ScriptedServer closed;
    port = closed.port();
  }
  std::string error;
  EXPECT_EQ(WebSocket::openUrl("ws://127.0.0.1:" + std::to_string(port) + "/", OpenOptions(), &error),
            nullptr);
  EXPECT_NE(error.find("Unable to connect"), std::string::npos) << error;
}

TEST(WebSocketTest, SentFramesAreMaskedWithAFreshKeyAndTheRightHeader) {
  struct Case {
    size_t length;
    size_t header;
  };
  // Two header bytes and the 4-byte mask key make 6. From 126 on a 16-bit length adds 2, giving 8,
  // and from 65536 on a 64-bit length adds 8, giving 14. The lengths sit on both sides of each
  // border.
  const Case cases[] = {{0, 6}, {125, 6}, {126, 8}, {65535, 8}, {65536, 14}, {200000, 14}};
  ScriptedServer server;
  std::set<std::string> keys;
  for (const Case& c : cases) {
    Session<WebSocket> s(server);
    ASSERT_TRUE(s.client) << s.error;
    const std::string payload = Bytes(c.length);
    s.client->queueText(payload);
    // The pump writes what the socket takes while the server reads; the server's close
    // ends it.
    std::thread pump([&] { s.PumpUntilClosed(); });
    // Read while the pump thread writes, because 200000 bytes may not fit into the socket buffers.
    // Until the join below the client belongs to that thread.
    const Frame f = server.ReadFrame();
    server.SendFrame(0x88, "");
    pump.join();
    EXPECT_TRUE(f.fin);
    EXPECT_EQ(f.opcode, 1);
    EXPECT_TRUE(f.masked);
    EXPECT_EQ(f.headerSize, c.header) << c.length;
    EXPECT_EQ(f.payload, payload) << c.length;
    keys.insert(std::string(reinterpret_cast<const char*>(f.key), 4));
  }
  EXPECT_GE(keys.size(), 5u);  // random keys (a repeat of 4 random bytes is negligible)
}

TEST(WebSocketTest, ReceivedFramesOfEveryLengthFormAreDelivered) {
  ScriptedServer server;
  Session<WebSocket> s(server);
  ASSERT_TRUE(s.client) << s.error;
  // The borders of the three length forms, plus one payload well beyond the last. All six frames
  // are sent before the client reads, so they also have to be told apart in one stream.
  const size_t lengths[] = {0, 125, 126, 65535, 65536, 300000};
  for (size_t n : lengths) ASSERT_TRUE(server.SendFrame(0x81, Bytes(n)));
  ASSERT_TRUE(s.PumpUntil([&] { return s.messages.size() == 6; }));
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(s.messages[i].text, Bytes(lengths[i]));
    EXPECT_EQ(s.messages[i].kind, MessageKind::kText);
  }
  // A small length written in the 64-bit form is read as such.
  std::string longForm = {char(0x81), char(127), 0, 0, 0, 0, 0, 0, 0, 3};
  ASSERT_TRUE(server.Send(longForm + "abc"));
  ASSERT_TRUE(s.PumpUntil([&] { return s.messages.size() == 7; }));
  EXPECT_EQ(s.messages[6].text, "abc");
}

TEST(WebSocketTest, AFrameSplitAcrossReadsIsDeliveredWhenComplete) {
  ScriptedServer server;
  Session<WebSocket> s(server);
  ASSERT_TRUE(s.client) << s.error;
  const std::string frame = ScriptedServer::FrameBytes(0x81, Bytes(70000));
  // The payload of 70000 needs a 10-byte header. The cuts fall after its first byte, inside the
  // length, one byte before the header's end, and within the payload.
  for (size_t cut : {size_t(1), size_t(3), size_t(9), size_t(40000)}) {
    ASSERT_TRUE(server.Send(frame.substr(0, cut)));
    // Everything sent so far has been read by the client: nothing is delivered.
    ASSERT_TRUE(s.PumpUntil([&] {
      // Starts at -1 so that a failing ioctl isn't taken for an empty socket.
      int pending = -1;
      ioctl(s.client->fd(), FIONREAD, &pending);
      return pending == 0;
    }));
    EXPECT_TRUE(s.messages.empty()) << cut;
    ASSERT_TRUE(server.Send(frame.substr(cut)));
    ASSERT_TRUE(s.PumpUntil([&] { return s.messages.size() == 1; }));
    EXPECT_EQ(s.messages[0].text, Bytes(70000));
    // The next cut waits for exactly one message, so the list has to start empty again.
    s.messages.clear();
  }
}

// 0x01 opens a text message without the final bit, 0x00 continues it and 0x80 ends it. The ping
// between them, 0x89, must be answered without disturbing the message being put together.
TEST(WebSocketTest, FragmentsWithAPingBetweenMakeOneMessage) {
  ScriptedServer server;
  Session<WebSocket> s(server);
  ASSERT_TRUE(s.client) << s.error;
  ASSERT_TRUE(server.SendFrame(0x01, "Hel"));
  ASSERT_TRUE(server.SendFrame(0x89, "abc"));
  ASSERT_TRUE(server.SendFrame(0x00, "lo, "));
  ASSERT_TRUE(server.SendFrame(0x80, "world"));
  // One message, not two: the ping itself isn't handed to the application.
  ASSERT_TRUE(s.PumpUntil([&] { return s.messages.size() == 1; }));
  EXPECT_EQ(s.messages[0].text, "Hello, world");
  // The pong has to bring back the ping's own payload.
  const Frame pong = server.ReadFrame();
  EXPECT_EQ(pong.opcode, 10);
  EXPECT_EQ(pong.payload, "abc");
  EXPECT_TRUE(pong.masked);
  // A pong from the server, whatever its payload, is the message "pong".
  ASSERT_TRUE(server.SendFrame(0x8A, "xyz"));
  ASSERT_TRUE(s.PumpUntil([&] { return s.messages.size() == 2; }));
  EXPECT_EQ(s.messages[1].text, "pong");
}

TEST(WebSocketTest, ServerCloseIsAnsweredWithItsCode) {
  struct Case {
    std::string payload;
    int answer;
    bool completed;
  };
  // The code is the first two bytes, high byte first: 03 E9 is 3 * 256 + 233 = 1001, and 0F A0 is
  // 4000. A valid code is sent back and an empty close gets an empty answer, written as 0 here. A
  // malformed close is answered with 1002 and doesn't count as a completed handshake.
  const Case cases[] = {
      {std::string("\x03\xE9", 2) + "bye", 1001, true},
      {std::string("\x0F\xA0", 2), 4000, true},
      {"", 0, true},
      {std::string("\x03\xE7", 2), 1002, false},  // 999 is no close code
      {std::string("\x03\xED", 2), 1002, false},  // 1005 may not be sent
      {"\x03", 1002, false},
      {std::string("\x03\xE8\xFF", 3), 1002, false},  // reason not UTF-8
  };
  ScriptedServer server;
  for (const Case& c : cases) {
    Session<WebSocket> s(server);
    ASSERT_TRUE(s.client) << s.error;
    ASSERT_TRUE(server.SendFrame(0x88, c.payload));
    // Already on its way behind the close frame; the client must ignore it, which the empty
    // message list below confirms.
    ASSERT_TRUE(server.SendFrame(0x81, "after close"));
    EXPECT_TRUE(s.PumpUntilClosed());
    const Frame close = server.ReadFrame();
    EXPECT_EQ(close.opcode, 8);
    EXPECT_TRUE(close.masked);
    EXPECT_EQ(close.CloseCode(), c.answer);
    if (c.answer == 0) {
      EXPECT_TRUE(close.payload.empty());
    }
    EXPECT_TRUE(server.WaitForEof());
    EXPECT_EQ(s.client->closeHandshakeCompleted(), c.completed) << c.answer;
    EXPECT_TRUE(s.messages.empty());
  }
}

TEST(WebSocketTest, ClientCloseWaitsForTheServersAnswer) {
  ScriptedServer server;
  Session<WebSocket> s(server);
  ASSERT_TRUE(s.client) << s.error;
  s.client->beginClose(1000);
  s.client->queueText("dropped");  // nothing is queued once closing
  s.client->pumpIo(0);
  const Frame close = server.ReadFrame();
  EXPECT_EQ(close.CloseCode(), 1000);
  // Sending its own close isn't enough: the client stays open for the server's answer, here 03 E8,
  // which is 1000.
  EXPECT_NE(s.client->readyState(), WebSocketBase::CLOSED);
  ASSERT_TRUE(server.SendFrame(0x88, std::string("\x03\xE8", 2)));
  EXPECT_TRUE(s.PumpUntilClosed());
  EXPECT_TRUE(s.client->closeHandshakeCompleted());
  EXPECT_TRUE(s.client->failure().empty());
  EXPECT_TRUE(server.WaitForEof());
}

// Real servers end the TCP connection once both close frames have gone (the server is
// the side that hangs up), some right after their own close; either end is the normal
// one. A server hanging up without its close frame fails the connection.
TEST(WebSocketTest, ServerHangingUpAfterItsCloseIsTheNormalEnd) {
  enum class Who { kServer, kClient };
  struct Case {
    const char* what;
    Who begins;
    bool serverAnswers;  // the other side's close frame comes (the server's own, first)
    bool waitForOurs;    // the server reads our close before it hangs up
    int code;            // closeCode afterwards
    bool completed;
  };
  const Case cases[] = {
      {"server closes, hangs up after our answer", Who::kServer, true, true, 1001, true},
      {"client closes, server answers and hangs up at once", Who::kClient, true, true, 1000, true},
      {"server closes and hangs up before our answer", Who::kServer, true, false, 1001, true},
      {"client closes, server hangs up without answering", Who::kClient, false, true, 1000, false},
  };
  const std::string goingAway("\x03\xE9", 2);
  ScriptedServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session<WebSocket> s(server);
    ASSERT_TRUE(s.client) << s.error;
    if (c.begins == Who::kServer) {
      ASSERT_TRUE(server.SendFrame(0x88, goingAway));
      // Without this wait the client isn't pumped at all before the hang-up, so it later finds the
      // close frame and the end of the stream together, with its own answer still unsent.
      if (c.waitForOurs) {
        // Our answer is written whole before the server reads it and hangs up.
        ASSERT_TRUE(s.PumpUntil([&] {
          return s.client->readyState() == WebSocketBase::CLOSING && !s.client->hasPendingOutput();
        }));
        EXPECT_EQ(server.ReadFrame().CloseCode(), 1001);
      }
    } else {
      s.client->beginClose(1000);
      s.client->flush();
      EXPECT_EQ(server.ReadFrame().CloseCode(), 1000);
      if (c.serverAnswers) {
        ASSERT_TRUE(server.SendFrame(0x88, std::string("\x03\xE8", 2)));
      }
    }
    server.CloseClient();
    // The hang-up is there to be read before the client looks again.
    if (s.client->readyState() != WebSocketBase::CLOSED) {
      pollfd readable{s.client->fd(), POLLIN, 0};
      ASSERT_EQ(poll(&readable, 1, wstest::kGuardMs), 1);
    }
    EXPECT_TRUE(s.PumpUntilClosed());
    EXPECT_EQ(s.client->closeCode(), c.code);
    EXPECT_EQ(s.client->closeHandshakeCompleted(), c.completed);
    // A completed handshake leaves no failure text, even when the server hung up first; a missing
    // close frame leaves one.
    EXPECT_EQ(s.client->failure().empty(), c.completed) << s.client->failure();
    EXPECT_TRUE(s.messages.empty());
  }
}

// The plain client delivers binary frames and can send them. The TLS-capable one closes with 1003,
// unsupported data, even on a plain ws connection as here.
TEST(WebSocketTest, BinaryFramesDeliveredByThePlainClientRefusedByTheTlsClient) {
  ScriptedServer server;
  {
    Session<WebSocket> plain(server);
    ASSERT_TRUE(plain.client) << plain.error;
    // The explicit length is needed because the payload begins with a NUL byte.
    ASSERT_TRUE(server.SendFrame(0x82, std::string("\x00\xFF\x10", 3)));
    ASSERT_TRUE(plain.PumpUntil([&] { return plain.messages.size() == 1; }));
    EXPECT_EQ(plain.messages[0].text, std::string("\x00\xFF\x10", 3));
    EXPECT_EQ(plain.messages[0].kind, MessageKind::kBinary);
    plain.client->queueBinary(std::vector<uint8_t>{1, 2, 3});
    plain.client->pumpIo(0);
    const Frame echo = server.ReadFrame();
    EXPECT_EQ(echo.opcode, 2);
    EXPECT_EQ(echo.payload, "\x01\x02\x03");
  }
  Session<WebSockets> tls(server);
  ASSERT_TRUE(tls.client) << tls.error;
  ASSERT_TRUE(server.SendFrame(0x82, "data"));
  EXPECT_TRUE(tls.PumpUntilClosed());
  EXPECT_EQ(server.ReadFrame().CloseCode(), 1003);
  EXPECT_TRUE(tls.messages.empty());
}

TEST(WebSocketTest, ForbiddenFramesCloseWithTheProtocolCode) {
  struct Case {
    const char* what;
    std::string bytes;
    int code;
  };
  // A correctly masked "abc": 0x83 is the mask bit plus length 3, followed by the key 1, 2, 3, 4
  // and the XORed letters. The one thing wrong is that a server may not mask.
  std::string masked = {char(0x81), char(0x83), 1, 2, 3, 4, 'a' ^ 1, 'b' ^ 2, 'c' ^ 3};
  // A 64-bit length whose highest bit is set, which the protocol forbids.
  std::string topBit = {char(0x81), char(127), char(0x80), 0, 0, 0, 0, 0, 0, 1};
  // No payload follows, so the client has to refuse the frame from its header alone instead of
  // waiting for the data.
  std::string overCap = {char(0x82), char(127), 0, 0, 0, 0, 1, 0, 0, 1};  // 16 MiB + 1
  // Control frames may carry at most 125 bytes, so this ping is one too long.
  std::string pingOf126 = ScriptedServer::FrameBytes(0x89, std::string(126, 'p'));
  // 1002 stands for a protocol error, 1009 for a message too big and 1007 for text that isn't
  // valid UTF-8. 0xC1 and 0x91 are a final text frame with one reserved bit added, 0x40 and 0x10.
  // Of the bad texts, C3 28 lacks a continuation byte, ED A0 80 encodes the surrogate U+D800, and
  // C0 AF spells "/" in two bytes.
  const Case cases[] = {
      {"masked", masked, 1002},
      {"rsv1", ScriptedServer::FrameBytes(0xC1, "x"), 1002},
      {"rsv3", ScriptedServer::FrameBytes(0x91, "x"), 1002},
      {"opcode 3", ScriptedServer::FrameBytes(0x83, "x"), 1002},
      {"opcode 11", ScriptedServer::FrameBytes(0x8B, "x"), 1002},
      {"fragmented ping", ScriptedServer::FrameBytes(0x09, "x"), 1002},
      {"long ping", pingOf126, 1002},
      {"continuation first", ScriptedServer::FrameBytes(0x80, "x"), 1002},
      {"text inside a message", ScriptedServer::FrameBytes(0x01, "a") +
                                    ScriptedServer::FrameBytes(0x81, "b"), 1002},
      {"length top bit", topBit, 1002},
      {"over the cap", overCap, 1009},
      {"bad UTF-8", ScriptedServer::FrameBytes(0x81, "ok\xC3\x28"), 1007},
      {"surrogate", ScriptedServer::FrameBytes(0x81, "\xED\xA0\x80"), 1007},
      {"overlong", ScriptedServer::FrameBytes(0x81, "\xC0\xAF"), 1007},
  };
  ScriptedServer server;
  for (const Case& c : cases) {
    Session<WebSocket> s(server);
    ASSERT_TRUE(s.client) << s.error;
    ASSERT_TRUE(server.Send(c.bytes));
    EXPECT_TRUE(s.PumpUntilClosed()) << c.what;
    const Frame close = server.ReadFrame();
    EXPECT_EQ(close.opcode, 8) << c.what;
    EXPECT_EQ(close.CloseCode(), c.code) << c.what;
    EXPECT_FALSE(s.client->failure().empty()) << c.what;
    EXPECT_TRUE(s.messages.empty()) << c.what;
  }
}

TEST(WebSocketTest, FragmentsAddingUpOverTheCapClose) {
  ScriptedServer server;
  Session<WebSocket> s(server);
  ASSERT_TRUE(s.client) << s.error;
  // The two fragments come to the cap - 4 + 5, one byte over. Neither breaks the limit alone, so
  // the client has to check the running total.
  const std::string big(easywsclient::kMaxMessageBytes - 4, 'x');
  // Sent from a second thread because the first fragment is too big for the socket buffers: the
  // client must read while the server writes.
  std::thread sender([&] {
    server.SendFrame(0x01, big);
    server.SendFrame(0x00, "12345");
  });
  EXPECT_TRUE(s.PumpUntilClosed());
  // Joined before the close frame is read, so that two threads never use the server at once.
  sender.join();
  EXPECT_EQ(server.ReadFrame().CloseCode(), 1009);
  EXPECT_TRUE(s.messages.empty());
}

// Data that arrived before the hang-up is still delivered. The connection nevertheless counts as
// failed, since no close frame was exchanged.
TEST(WebSocketTest, ServerHangingUpClosesWithoutAHandshake) {
  ScriptedServer server;
  Session<WebSocket> s(server);
  ASSERT_TRUE(s.client) << s.error;
  server.SendFrame(0x81, "last");
  server.CloseClient();
  EXPECT_TRUE(s.PumpUntilClosed());
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_EQ(s.messages[0].text, "last");
  EXPECT_FALSE(s.client->closeHandshakeCompleted());
  EXPECT_FALSE(s.client->failure().empty());
}
