#pragma once

// A WebSocket client connection (RFC 6455, client side) over a POSIX socket, with TLS
// through OpenSSL for "wss" URLs. One connection is driven by one thread at a time
// (pumpIo, dispatch); queueing frames from other threads needs the caller's own lock.
//
// What a caller may rely on:
//  - openUrl blocks for the whole handshake, at most OpenOptions::timeoutMs on the
//    replaceable tick clock (nbase::TimeTicks) per step, and returns null on any failure
//    (with the reason in *error). TLS peers are verified (system store plus caFile) and
//    the host name is checked; the reply must be "HTTP/1.1 101" with the right
//    Sec-WebSocket-Accept.
//  - After the handshake the socket is non-blocking: pumpIo(0) never waits.
//  - Every frame sent is final, masked with a fresh random key; every connection uses a
//    fresh random Sec-WebSocket-Key.
//  - A connection the server closes ends normally (closeHandshakeCompleted, no failure)
//    once the server's close frame has been read: the client answers it, and the server
//    hanging up then, after our answer or before it (as some servers do), is the end.
//    The server hanging up before its close frame is a failure, also after ours.
//  - Whatever the server sends, the connection never reads or writes out of bounds: a
//    frame the protocol forbids ends it with a close frame (1002; 1003 binary on the TLS
//    client; 1007 text that is not UTF-8; 1009 a message over kMaxMessageBytes).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace easywsclient {

enum class MessageKind { kText, kBinary };

// A message as delivered: its bytes and the kind of its first frame.
using MessageCallback = std::function<void(const std::string& message, MessageKind kind)>;

// One message (all its fragments) may not exceed this; the client closes with 1009.
constexpr size_t kMaxMessageBytes = 16u * 1024u * 1024u;
// URLs of this length or more are refused.
constexpr size_t kMaxUrlLength = 128;
constexpr size_t kMaxOriginLength = 200;

struct OpenOptions {
  bool maskFrames = true;
  std::string origin;
  // Certificates trusted besides the system store (PEM); empty or missing: none.
  std::string caFile;
  // Bound of each handshake step (connect, TLS, request, reply) and of the wait for the
  // server's close frame, on the replaceable tick clock.
  int timeoutMs = 10000;
  // Polled while blocking; true ends the handshake at once with no connection.
  std::function<bool()> cancelled;
};

// The parts of a WebSocket URL.
struct WsUrl {
  bool tls = false;
  std::string host;
  int port = 0;
  std::string path;  // without the leading "/"
};

// Parses a URL as the TLS-capable client does ("ws" or "wss", tls when "wss") or, with
// tlsCapable false, as the plain client does ("ws" only). False with a reason.
bool ParseWsUrl(const std::string& url, bool tlsCapable, WsUrl* out, std::string* error);

// The Sec-WebSocket-Accept value for a key.
std::string AcceptKeyFor(const std::string& key);

// The bytes of one client frame (tests use it to check header sizes): FIN set, masked
// with `key` when given.
std::string EncodeFrame(int opcode, const std::string& payload, const uint8_t* key);

class Connection;

// The shared core of both clients.
class WebSocketBase {
 public:
  enum readyStateValues { CLOSING = 0, CLOSED = 1, CONNECTING = 2, OPEN = 3 };

  virtual ~WebSocketBase();
  WebSocketBase(const WebSocketBase&) = delete;
  WebSocketBase& operator=(const WebSocketBase&) = delete;

  // Reads what is readable and writes what is queued. timeoutMs > 0 first waits up to
  // that long (real time) for the socket; 0 never waits.
  void pumpIo(int timeoutMs);
  void queueText(const std::string& text);
  void queuePing();
  // Writes what is queued as far as the socket takes it now, without waiting.
  void flush();
  // Starts the close handshake with this code: the close frame is sent, the server's
  // close awaited (at most the handshake time-out), then the socket closed.
  void beginClose(uint16_t code = 1000);
  int readyState() const;

  // Decodes every complete frame received and calls back for each complete message.
  void dispatch(const MessageCallback& callback);

  // The socket, for waiting on it from outside (-1 once closed).
  int fd() const;
  bool hasPendingOutput() const;
  // How the connection ended: the close code received or sent (0 when none), whether
  // both close frames went (the close handshake completed), and a failure reason.
  int closeCode() const;
  bool closeHandshakeCompleted() const;
  std::string failure() const;

 protected:
  WebSocketBase(std::unique_ptr<Connection> connection, bool tlsClient);
  void queueFrame(int opcode, const std::string& payload);

  std::unique_ptr<Connection> connection_;
};

// The plain client: "ws" URLs, delivers binary frames.
class WebSocket : public WebSocketBase {
 public:
  using pointer = std::unique_ptr<WebSocket>;
  static pointer openUrl(const std::string& url, const OpenOptions& options,
                         std::string* error = nullptr);
  void queueBinary(const std::vector<uint8_t>& bytes);
  void queueBinary(const std::string& bytes);

 private:
  using WebSocketBase::WebSocketBase;
};

// The TLS-capable client: "ws" and "wss" URLs; a binary frame closes it with 1003.
class WebSockets : public WebSocketBase {
 public:
  using pointer = std::unique_ptr<WebSockets>;
  static pointer openUrl(const std::string& url, const OpenOptions& options,
                         std::string* error = nullptr);

 private:
  using WebSocketBase::WebSocketBase;
};

}  // namespace easywsclient
