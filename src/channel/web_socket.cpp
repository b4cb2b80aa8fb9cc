/*
 * Implements the client side of the WebSocket protocol over plain TCP or TLS. openUrl parses the
 * URL and runs a blocking Handshake (connect, TLS if asked for, HTTP upgrade), which hands its
 * socket to a Connection. From then on queue calls append encoded frames to outBuffer_, pumpIo
 * moves bytes between the non-blocking socket and the buffers, and dispatch cuts inBuffer_ into
 * frames and calls back with whole messages. The owner therefore has to keep calling pumpIo and
 * dispatch in turn. Connection takes no lock, so calls on one object must not overlap.
 */
#include "channel/web_socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/time.h"
#include "base/utf_util.h"

namespace easywsclient {

namespace {

// Fixed by RFC 6455 and joined to the client's key in AcceptKeyFor. With any other text CheckReply
// would refuse the replies of conforming servers.
constexpr char kGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
// The handshake reply is read up to this size; a longer head is refused.
constexpr size_t kMaxReplyHead = 16 * 1024;
// Bytes read per call.
constexpr size_t kReadChunk = 64 * 1024;
// The largest frame worth buffering: a message at the cap plus the longest header.
constexpr size_t kMaxBufferedFrame = kMaxMessageBytes + 14;
// Slice of a blocking wait, so that a replaced clock and a cancel are seen promptly.
constexpr int kWaitSliceMs = 20;

// EVP_EncodeBlock also writes a closing NUL, hence the extra byte, and returns the length without
// it. The 16-byte nonce gives 24 characters, a 20-byte SHA-1 digest 28.
std::string Base64(const unsigned char* bytes, size_t n) {
  std::string out(4 * ((n + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), bytes, int(n));
  out.resize(size_t(written));
  return out;
}

void RandomBytes(unsigned char* out, int n) {
  if (RAND_bytes(out, n) != 1) {
    // The generator never fails once seeded; fall back rather than send a fixed key.
    for (int i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(std::rand());
  }
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Looks for one entry of a comma-separated header value, ignoring case in the list; the token
// itself must be passed in lower case. "keep-alive, Upgrade" holds "upgrade", while "upgraded"
// does not.
bool HasToken(const std::string& list, const std::string& token) {
  size_t start = 0;
  const std::string lower = Lower(list);
  while (start <= lower.size()) {
    size_t comma = lower.find(',', start);
    if (comma == std::string::npos) comma = lower.size();
    if (Trim(lower.substr(start, comma - start)) == token) return true;
    start = comma + 1;
  }
  return false;
}

bool IsValidUtf8(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    // The lead byte gives the sequence length. A stray continuation byte (0x80 to 0xBF) gives 0
    // and is refused, and a sequence cut off by the end of the text fails the n > end - p test
    // before its bytes are read.
    const int n = *p >= 0xF0 ? 4 : *p >= 0xE0 ? 3 : *p >= 0xC0 ? 2 : 0;
    if (n == 0 || n > end - p || !IsWellFormedUTF8Sequence(p, n)) return false;
    p += n;
  }
  return true;
}

// Close codes a peer may send (RFC 6455 7.4).
bool IsValidCloseCode(int code) {
  if (code >= 3000 && code <= 4999) return true;
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011);
}

// Milliseconds on the tick clock, whose internal value is in microseconds; the deadlines in this
// code are compared with it.
int64_t NowMs() { return nbase::TimeTicks::Now().ToInternalValue() / 1000; }

// Writes on a socket never raise SIGPIPE in the writing thread (OpenSSL writes with
// write(2), which has no MSG_NOSIGNAL): the signal is blocked for the call and a pending
// one is taken back.
class SigpipeGuard {
 public:
  // Notes whether a SIGPIPE was already pending before blocking the signal, so that the destructor
  // can tell an earlier one from one raised under the guard.
  SigpipeGuard() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    blocked_ = pthread_sigmask(SIG_BLOCK, &pipe_, &old_) == 0;
  }
  ~SigpipeGuard() {
    if (!blocked_) return;
    // An earlier pending signal is left for its owner. One raised under the guard is taken out
    // before the old mask returns, since unblocking would otherwise deliver it, which by default
    // ends the process.
    if (!wasPending_) {
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        const timespec zero{0, 0};
        while (sigtimedwait(&pipe_, nullptr, &zero) < 0 && errno == EINTR) {
        }
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t pipe_, old_;
  bool wasPending_ = false;
  bool blocked_ = false;
};

}  // namespace

// Splits the URL into tls, host, port and path, and writes *out only on success. The path is kept
// without its leading slash, which Handshake::Open puts back; for the tail ":8443/room" the port
// is 8443 and the path "room".
bool ParseWsUrl(const std::string& url, bool tlsCapable, WsUrl* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (url.size() >= kMaxUrlLength) return fail("url size limit exceeded: " + url.substr(0, 200));
  // Refusing control characters and spaces keeps a URL from breaking the request line or adding
  // header lines when host and path are pasted into the request.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return fail("Could not parse WebSocket url: " + url.substr(0, 200));
  WsUrl parsed;
  size_t pos = 0;
  if (tlsCapable) {
    if (url.empty() || url[0] != 'w') return fail("Could not parse WebSocket url: " + url.substr(0, 200));
    pos = 1;
    while (pos < url.size() && url[pos] == 's') ++pos;
    // Counts the letters s after the w: one means plain, two mean TLS, and any other number is
    // refused.
    const size_t run = pos - 1;
    if (run != 1 && run != 2) return fail("Could not parse WebSocket url: " + url.substr(0, 200));
    parsed.tls = run == 2;
  } else {
    if (url.compare(0, 2, "ws") != 0) return fail("Could not parse WebSocket url: " + url.substr(0, 200));
    pos = 2;
  }
  if (url.compare(pos, 3, "://") != 0) return fail("Could not parse WebSocket url: " + url.substr(0, 200));
  pos += 3;
  const size_t hostEnd = url.find_first_of(":/", pos);
  parsed.host = url.substr(pos, hostEnd == std::string::npos ? std::string::npos : hostEnd - pos);
  if (parsed.host.empty()) return fail("Could not parse WebSocket url: " + url.substr(0, 200));
  parsed.port = parsed.tls ? 443 : 80;
  pos = hostEnd;
  if (pos != std::string::npos && url[pos] == ':') {
    ++pos;
    long port = 0;
    size_t digits = 0;
    // Stopping after six digits keeps the sum far from overflow. Six digits can still exceed 65535
    // and fail the range test, and a seventh digit fails because a slash or the end must follow.
    while (pos < url.size() && std::isdigit(static_cast<unsigned char>(url[pos])) && digits < 6) {
      port = port * 10 + (url[pos] - '0');
      ++pos;
      ++digits;
    }
    if (digits == 0 || port < 1 || port > 65535 || (pos < url.size() && url[pos] != '/'))
      return fail("Could not parse WebSocket url: " + url.substr(0, 200));
    parsed.port = int(port);
  }
  if (pos != std::string::npos && pos < url.size()) parsed.path = url.substr(pos + 1);
  *out = parsed;
  return true;
}

// Computes the Sec-WebSocket-Accept value that proves the server read this handshake's key: Base64
// of the SHA-1 of the key text, still in Base64, followed by kGuid.
std::string AcceptKeyFor(const std::string& key) {
  const std::string joined = key + kGuid;
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest);
  return Base64(digest, sizeof(digest));
}

// Builds one unfragmented frame, masked when a 4-byte key is given. The 14 spare bytes reserved
// cover the longest header: 2 fixed, 8 of length and 4 of key.
std::string EncodeFrame(int opcode, const std::string& payload, const uint8_t* key) {
  std::string frame;
  const uint64_t n = payload.size();
  frame.reserve(payload.size() + 14);
  frame.push_back(char(0x80 | (opcode & 0x0F)));
  const char maskBit = key ? char(0x80) : char(0);
  // Lengths below 126 fit in the second byte; 126 and 127 announce 2 or 8 length bytes, high byte
  // first. A payload of 300 bytes is written as 126, 0x01, 0x2C.
  if (n < 126) {
    frame.push_back(char(maskBit | char(n)));
  } else if (n < 65536) {
    frame.push_back(char(maskBit | 126));
    frame.push_back(char(n >> 8));
    frame.push_back(char(n & 0xFF));
  } else {
    frame.push_back(char(maskBit | 127));
    for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(char((n >> shift) & 0xFF));
  }
  if (!key) return frame + payload;
  frame.append(reinterpret_cast<const char*>(key), 4);
  const size_t start = frame.size();
  frame += payload;
  for (size_t i = 0; i < payload.size(); ++i) frame[start + i] ^= char(key[i & 3]);
  return frame;
}

// The transport and the protocol state of one connection.
class Connection {
 public:
  Connection(int fd, SSL_CTX* ctx, SSL* ssl, bool tlsClient, bool mask, int timeoutMs)
      : fd_(fd), ctx_(ctx), ssl_(ssl), tlsClient_(tlsClient), mask_(mask),
        timeoutMs_(timeoutMs) {}
  ~Connection() { CloseTransport(); }

  // May be called repeatedly, as released handles are reset. The TLS shutdown needs the socket
  // still open, so the descriptor is closed last. Both buffers stay, so input already received can
  // still be dispatched.
  void CloseTransport() {
    if (ssl_) {
      SigpipeGuard guard;
      if (!tlsBroken_) SSL_shutdown(ssl_);
      SSL_free(ssl_);
      ssl_ = nullptr;
    }
    if (ctx_) {
      SSL_CTX_free(ctx_);
      ctx_ = nullptr;
    }
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
    state_ = WebSocketBase::CLOSED;
  }

  // Drops the connection at once, without a close frame. The first reason recorded is kept,
  // because later errors are mostly its consequences.
  void Fail(const std::string& why) {
    if (failure_.empty()) failure_ = why;
    outBuffer_.clear();
    tlsBroken_ = true;
    CloseTransport();
  }

  // Only encodes and appends; the bytes leave with the next Write. Outside OPEN the frame is
  // dropped, so nothing can follow a close frame. Each masked frame gets a fresh key.
  void QueueFrame(int opcode, const std::string& payload) {
    if (state_ != WebSocketBase::OPEN) return;
    if (mask_) {
      uint8_t key[4];
      RandomBytes(key, 4);
      outBuffer_ += EncodeFrame(opcode, payload, key);
    } else {
      outBuffer_ += EncodeFrame(opcode, payload, nullptr);
    }
  }

  // Sends a close with `code` (none when 0) and waits for the server's.
  void BeginClose(int code) {
    if (state_ != WebSocketBase::OPEN) return;
    std::string payload;
    if (code != 0) {
      payload.push_back(char(code >> 8));
      payload.push_back(char(code & 0xFF));
    }
    // Queued before the state changes, because QueueFrame drops frames once the state is no longer
    // OPEN.
    QueueFrame(8, payload);
    state_ = WebSocketBase::CLOSING;
    closeSent_ = true;
    closeDeadlineMs_ = NowMs() + timeoutMs_;
    if (closeCode_ == 0) closeCode_ = code;
  }

  // A protocol violation: close with the code and do not wait for an answer.
  void ProtocolError(int code, const std::string& why) {
    // If a close is already under way or the transport is gone, no second close is sent and just
    // the reason is recorded.
    if (failure_.empty()) failure_ = why;
    if (state_ == WebSocketBase::OPEN) {
      BeginClose(code);
      closeAfterFlush_ = true;
    }
    // Drops the rest of the input: the stream can't be trusted to be in step after a violation,
    // and Dispatch would meet the same bad bytes again.
    readStart_ = 0;
    inBuffer_.clear();
    messageBuffer_.clear();
    inMessage_ = false;
  }

  // One round of waiting, reading and writing. A timeout of 0 skips the wait. Writability is
  // polled for just while output is queued, since an idle socket is nearly always writable and the
  // poll would return at once.
  void PumpIo(int timeoutMs) {
    if (state_ == WebSocketBase::CLOSED) return;
    if (timeoutMs > 0) {
      pollfd pfd{fd_, short(POLLIN | (outBuffer_.empty() ? 0 : POLLOUT)), 0};
      ::poll(&pfd, 1, timeoutMs);
    }
    Read();
    Write();
    if (state_ == WebSocketBase::CLOSING && outBuffer_.empty()) {
      // The close frame has left by now. After a protocol error the socket closes without waiting;
      // otherwise it closes once the server's close is in. The handshake counts as completed when
      // both closes were exchanged and the server's was well formed.
      if (closeAfterFlush_ || closeReceived_) {
        closeCompleted_ = closeSent_ && closeReceived_ && !badClose_;
        CloseTransport();
      } else if (NowMs() >= closeDeadlineMs_) {
        if (failure_.empty()) failure_ = "no close frame from the server in time";
        CloseTransport();
      }
    }
  }

  void Read() {
    // Stop reading once a whole largest frame is buffered: dispatch consumes it first.
    while (state_ != WebSocketBase::CLOSED && inBuffer_.size() - readStart_ < kMaxBufferedFrame) {
      if (!readChunk_) readChunk_.reset(new char[kReadChunk]);
      char* chunk = readChunk_.get();
      ssize_t got;
      bool wouldBlock = false;
      bool closed = false;
      if (ssl_) {
        // SSL_get_error also looks at the thread's error queue, so a stale entry from an earlier
        // call could turn a harmless "try again" into a failure.
        ERR_clear_error();
        const int r = SSL_read(ssl_, chunk, int(kReadChunk));
        got = r;
        if (r <= 0) {
          const int err = SSL_get_error(ssl_, r);
          wouldBlock = err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE;
          closed = err == SSL_ERROR_ZERO_RETURN;
        }
      } else {
        got = ::recv(fd_, chunk, kReadChunk, 0);
        if (got < 0) wouldBlock = errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        closed = got == 0;
      }
      if (got <= 0) {
        // Nothing more to read for now; an interrupted recv is treated the same way and tried
        // again in the next round.
        if (wouldBlock) return;
        TransportEnded(closed ? "Connection closed" : "Connection error");
        return;
      }
      inBuffer_.append(chunk, size_t(got));
    }
  }

  // Sends as much as the socket takes and keeps the rest for a later round. A hard error goes
  // through Fail, which empties the buffer and closes.
  void Write() {
    while (!outBuffer_.empty() && state_ != WebSocketBase::CLOSED) {
      ssize_t put;
      bool wouldBlock = false;
      if (ssl_) {
        SigpipeGuard guard;
        ERR_clear_error();
        // SSL_write takes an int length, so one call is capped at 2^30 bytes and the loop sends
        // the rest.
        const int r = SSL_write(ssl_, outBuffer_.data(), int(std::min<size_t>(outBuffer_.size(), 1 << 30)));
        put = r;
        if (r <= 0) {
          const int err = SSL_get_error(ssl_, r);
          wouldBlock = err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE;
        }
      } else {
        put = ::send(fd_, outBuffer_.data(), outBuffer_.size(), MSG_NOSIGNAL);
        if (put < 0) wouldBlock = errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
      }
      if (put <= 0) {
        if (wouldBlock) return;
        Fail("Connection error");
        return;
      }
      outBuffer_.erase(0, size_t(put));
    }
  }

  // The server ended the TCP connection (or it broke). After the server's close frame
  // this is the normal end: the server is the side that hangs up, once it has our answer
  // or, as some servers do, right after its own close. Otherwise frames that came before
  // the end are still delivered by Dispatch, and the end is a failure unless they hold
  // the server's close (see Failure()).
  void TransportEnded(const char* why) {
    // The reason is kept apart from failure_, because a close frame still waiting in inBuffer_ can
    // turn this end into a normal one when OnClose runs.
    peerEndReason_ = why;
    outBuffer_.clear();
    tlsBroken_ = true;
    CloseTransport();
    if (closeReceived_) closeCompleted_ = !badClose_;
  }

  // A recorded failure wins. After a completed close handshake the result is empty, unless a
  // failure had been recorded; otherwise it is the reason the transport ended, which is empty
  // while the connection lives.
  std::string Failure() const {
    if (!failure_.empty() || closeCompleted_) return failure_;
    return peerEndReason_;
  }

  // Frames that arrived before the server hung up are still delivered.
  void Dispatch(const MessageCallback& callback) {
    for (;;) {
      const size_t avail = inBuffer_.size() - readStart_;
      // Two bytes hold the flags, the opcode and the short length; the checks below need no more,
      // so a bad frame is refused before the rest of it arrives.
      if (avail < 2) break;
      const auto* p = reinterpret_cast<const unsigned char*>(inBuffer_.data() + readStart_);
      const bool fin = (p[0] & 0x80) != 0;
      const int rsv = p[0] & 0x70;
      const int opcode = p[0] & 0x0F;
      const bool masked = (p[1] & 0x80) != 0;
      const int code = p[1] & 0x7F;
      size_t headerLength = 2 + (code == 126 ? 2 : code == 127 ? 8 : 0) + (masked ? 4 : 0);
      // The reserved bits have a meaning only with an extension, and CheckReply accepts no
      // extension.
      if (rsv != 0) return ProtocolError(1002, "reserved bits set");
      if (masked) return ProtocolError(1002, "masked frame from the server");
      const bool control = (opcode & 0x08) != 0;
      if ((opcode > 2 && opcode < 8) || opcode > 10)
        return ProtocolError(1002, "unexpected opcode " + std::to_string(opcode));
      // Control frames may come between the fragments of a message, so they must be whole and
      // carry at most 125 bytes.
      if (control && (!fin || code > 125)) return ProtocolError(1002, "bad control frame");
      if (avail < headerLength) break;
      uint64_t length = uint64_t(code);
      if (code == 126) {
        length = (uint64_t(p[2]) << 8) | p[3];
      } else if (code == 127) {
        length = 0;
        for (int i = 0; i < 8; ++i) length = (length << 8) | p[2 + i];
        // The protocol requires the top bit of a 64-bit length to be 0.
        if (length >> 63) return ProtocolError(1002, "frame length out of range");
      }
      // Checked before any sum: the message so far plus this frame stays under the cap.
      if (!control && (length > kMaxMessageBytes ||
                       messageBuffer_.size() > kMaxMessageBytes - size_t(length)))
        return ProtocolError(1009, "message too big");
      // The frame is not complete yet. readStart_ has not moved, so the next Dispatch parses the
      // header again with more bytes behind it.
      if (uint64_t(avail - headerLength) < length) break;
      const std::string payload(inBuffer_.data() + readStart_ + headerLength, size_t(length));
      readStart_ += headerLength + size_t(length);
      // The frame has been skipped by moving readStart_ first, so the server's close behind it is
      // still found. This also holds when the callback itself begins the close.
      if (closeSent_ && opcode != 8) continue;  // after our close only the answer counts
      switch (opcode) {
        case 0:
        case 1:
        case 2: {
          // Only one message may be open at a time. A text frame "ab" without the final bit
          // followed by a final continuation "c" gives one callback with "abc"; a continuation
          // with no start, or a second start, is a violation.
          if (opcode == 0 && !inMessage_) return ProtocolError(1002, "continuation without a message");
          if (opcode != 0 && inMessage_) return ProtocolError(1002, "new message inside a fragmented one");
          if (opcode != 0) {
            inMessage_ = true;
            messageKind_ = opcode == 2 ? MessageKind::kBinary : MessageKind::kText;
            // A client opened through WebSockets takes text only, and refuses at the first binary
            // frame instead of collecting the message.
            if (opcode == 2 && tlsClient_) return ProtocolError(1003, "unexpected binary message");
          }
          messageBuffer_ += payload;
          if (!fin) break;
          inMessage_ = false;
          std::string message;
          message.swap(messageBuffer_);
          // Checked on the joined message and not per frame, because a character may be split
          // between two fragments.
          if (messageKind_ == MessageKind::kText && !IsValidUtf8(message))
            return ProtocolError(1007, "text message is not UTF-8");
          callback(message, messageKind_);
          break;
        }
        case 8:
          return OnClose(payload);
        case 9:
          // The answer must carry the ping's own payload. QueueFrame drops it if the connection is
          // already closing.
          QueueFrame(10, payload);
          break;
        case 10:
          // A pong frame is passed on as the text "pong", whatever its payload;
          // OwnDataChannel::OnMessage compares with this same word.
          callback("pong", MessageKind::kText);
          break;
      }
    }
    // Done once after the loop and not per frame, so a read that brought many small frames moves
    // the remaining bytes a single time.
    Compact();
  }

  // An empty payload is valid and means no code was given, a single byte can't hold a code, and
  // longer ones start with the code, high byte first: 0x03 0xE8 is 3 * 256 + 232 = 1000. Text
  // after the code must be UTF-8.
  void OnClose(const std::string& payload) {
    closeReceived_ = true;
    int code = 0;
    if (payload.size() == 1) {
      badClose_ = true;
    } else if (payload.size() >= 2) {
      code = (static_cast<unsigned char>(payload[0]) << 8) | static_cast<unsigned char>(payload[1]);
      badClose_ = !IsValidCloseCode(code) || !IsValidUtf8(payload.substr(2));
    }
    if (badClose_ && failure_.empty()) failure_ = "bad close frame";
    if (!closeSent_) {
      // Answer with the server's code (an empty close for an empty one).
      BeginClose(badClose_ ? 1002 : code);
      // Set after BeginClose so that an empty close is reported as 1005, a code that stands for
      // "none given" and is not sent. If our side closed first, closeCode_ keeps our code.
      closeCode_ = badClose_ ? 1002 : code == 0 ? 1005 : code;
    }
    // The server's close and its hang-up came in one read.
    if (!peerEndReason_.empty()) closeCompleted_ = !badClose_;
    readStart_ = 0;
    inBuffer_.clear();
  }

  void Compact() {
    if (readStart_ == 0) return;
    inBuffer_.erase(0, readStart_);
    readStart_ = 0;
  }

  // Connection owns the descriptor, the context and the session from construction on;
  // CloseTransport releases them and resets the fields.
  int fd_ = -1;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  const bool tlsClient_;
  const bool mask_;
  const int timeoutMs_;
  int state_ = WebSocketBase::OPEN;
  std::string inBuffer_;
  // Offset of the first byte in inBuffer_ not yet dispatched; it stays at or below the buffer's
  // size, which the unsigned subtractions rely on.
  size_t readStart_ = 0;
  std::unique_ptr<char[]> readChunk_;
  std::string outBuffer_;
  // Collects the fragments of the open message across Dispatch calls; control frames between them
  // leave it alone.
  std::string messageBuffer_;
  bool inMessage_ = false;
  MessageKind messageKind_ = MessageKind::kText;
  bool closeSent_ = false;
  bool closeReceived_ = false;
  bool closeCompleted_ = false;
  // Set after a protocol error: close as soon as the close frame is written, without waiting for
  // the answer.
  bool closeAfterFlush_ = false;
  bool badClose_ = false;
  bool tlsBroken_ = false;  // after a fatal TLS error no shutdown may be sent
  // Set by BeginClose and read just in the CLOSING state, so 0 before that has no effect.
  int64_t closeDeadlineMs_ = 0;
  int closeCode_ = 0;
  std::string failure_;
  std::string peerEndReason_;  // set when the transport ended from the server's side
};

namespace {

// Blocking steps of the handshake, each bounded by the time-out on the tick clock.
class Handshake {
 public:
  explicit Handshake(const OpenOptions& options) : options_(options) {}
  ~Handshake() {
    if (ssl_) SSL_free(ssl_);
    if (ctx_) SSL_CTX_free(ctx_);
    if (fd_ >= 0) ::close(fd_);
  }

  // Runs the steps in order and stops at the first that fails, returning null with its reason.
  // Whatever was opened by then is released by the destructor.
  std::unique_ptr<Connection> Open(const WsUrl& url, bool tlsClient, std::string* error) {
    if (!Connect(url)) return Fail(error);
    if (url.tls && !StartTls(url)) return Fail(error);
    unsigned char nonce[16];
    RandomBytes(nonce, sizeof(nonce));
    const std::string key = Base64(nonce, sizeof(nonce));
    std::string request = "GET /" + url.path + " HTTP/1.1\r\n";
    // The port is left out of the Host header for 80 alone; 443 is written out.
    request += url.port == 80 ? "Host: " + url.host + "\r\n"
                              : "Host: " + url.host + ":" + std::to_string(url.port) + "\r\n";
    request += "Upgrade: websocket\r\n";
    request += tlsClient ? "Connection: keep-alive, Upgrade\r\n" : "Connection: Upgrade\r\n";
    if (!options_.origin.empty()) request += "Origin: " + options_.origin + "\r\n";
    request += "Sec-WebSocket-Key: " + key + "\r\n";
    request += "Sec-WebSocket-Version: 13\r\n\r\n";
    if (!WriteAll(request)) return Fail(error);
    std::string head, rest;
    if (!ReadHead(&head, &rest)) return Fail(error);
    if (!CheckReply(head, key)) return Fail(error);

    // Lets small frames leave at once instead of waiting to be merged with later data.
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    auto connection = std::make_unique<Connection>(fd_, ctx_, ssl_, tlsClient,
                                                   options_.maskFrames, options_.timeoutMs);
    connection->inBuffer_ = rest;  // frames the server sent right after its reply
    // The Connection owns the handles now. Without this reset the destructor would release them a
    // second time.
    fd_ = -1;
    ssl_ = nullptr;
    ctx_ = nullptr;
    return connection;
  }

 private:
  std::unique_ptr<Connection> Fail(std::string* error) {
    if (error) *error = reason_;
    return nullptr;
  }
  bool Error(const std::string& why) {
    if (reason_.empty()) reason_ = why;
    return false;
  }
  bool Cancelled() const { return options_.cancelled && options_.cancelled(); }

  // Waits for the socket; false (with the reason) on time-out or cancel.
  bool Wait(short events) {
    // A positive poll result may also mean an error on the socket; the caller's next read, write
    // or SO_ERROR check finds that out.
    for (;;) {
      if (Cancelled()) return Error("cancelled");
      if (NowMs() >= deadlineMs_) return Error("handshake timed out");
      pollfd pfd{fd_, events, 0};
      const int r = ::poll(&pfd, 1, kWaitSliceMs);
      if (r > 0) return true;
      if (r < 0 && errno != EINTR) return Error(std::string("poll: ") + std::strerror(errno));
    }
  }
  // Gives the step that follows a full time-out of its own, so the handshake as a whole may take
  // several times timeoutMs.
  void StartStep() { deadlineMs_ = NowMs() + options_.timeoutMs; }

  // Tries the resolved addresses in order until one connects, each with a fresh time-out. The
  // socket is non-blocking from the start, as the later steps expect.
  bool Connect(const WsUrl& url) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const std::string port = std::to_string(url.port);
    const int rc = getaddrinfo(url.host.c_str(), port.c_str(), &hints, &result);
    if (rc != 0) return Error(std::string("getaddrinfo: ") + gai_strerror(rc));
    for (addrinfo* ai = result; ai && fd_ < 0 && !Cancelled(); ai = ai->ai_next) {
      const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                              ai->ai_protocol);
      if (fd < 0) continue;
      fd_ = fd;
      StartStep();
      if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) break;
      // A non-blocking connect is finished when the socket turns writable, but that happens on
      // failure too; SO_ERROR tells which it was.
      if (errno == EINPROGRESS && Wait(POLLOUT)) {
        int soError = 0;
        socklen_t len = sizeof(soError);
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0) break;
      }
      reason_.clear();  // try the next address
      ::close(fd);
      fd_ = -1;
    }
    freeaddrinfo(result);
    // Tested before the descriptor, so a cancel is reported as such and not as a failed connect.
    // It also applies when an address has just connected.
    if (Cancelled()) return Error("cancelled");
    if (fd_ < 0) return Error("Unable to connect to " + url.host + ":" + port);
    return true;
  }

  bool StartTls(const WsUrl& url) {
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_) return Error("TLS context: " + TlsError());
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_set_default_verify_paths(ctx_);
    struct stat st;
    // The CA file adds to the system's certificates. A path that does not exist is passed over,
    // while a file that exists but can't be loaded fails the handshake.
    if (!options_.caFile.empty() && ::stat(options_.caFile.c_str(), &st) == 0 &&
        SSL_CTX_load_verify_locations(ctx_, options_.caFile.c_str(), nullptr) != 1)
      return Error("cannot read CA file " + options_.caFile + ": " + TlsError());
    // Makes SSL_connect fail when the server's certificate chain does not verify. The name or
    // address set below becomes part of that verification.
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    ssl_ = SSL_new(ctx_);
    if (!ssl_) return Error("TLS session: " + TlsError());
    // Connection::Write depends on both modes: it erases what a partial write took, and outBuffer_
    // may grow and move in memory before a blocked write is repeated.
    SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    in6_addr addr;
    const bool ipLiteral = inet_pton(AF_INET, url.host.c_str(), &addr) == 1 ||
                           inet_pton(AF_INET6, url.host.c_str(), &addr) == 1;
    if (ipLiteral) {
      // An address is checked against the certificate's IP names; no SNI for addresses.
      if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), url.host.c_str()) != 1)
        return Error("bad address " + url.host);
    } else {
      // Sending the name lets the server choose its certificate; SSL_set1_host is the separate
      // step that checks the certificate against the name.
      SSL_set_tlsext_host_name(ssl_, url.host.c_str());
      if (SSL_set1_host(ssl_, url.host.c_str()) != 1) return Error("bad host name " + url.host);
    }
    if (SSL_set_fd(ssl_, fd_) != 1) return Error("TLS: " + TlsError());
    StartStep();
    for (;;) {
      ERR_clear_error();
      // The guard ends with this lambda, so SIGPIPE is not kept blocked during the waits below.
      const int r = [&] {
        SigpipeGuard guard;
        return SSL_connect(ssl_);
      }();
      if (r == 1) return true;
      const int err = SSL_get_error(ssl_, r);
      if (err == SSL_ERROR_WANT_READ) {
        if (!Wait(POLLIN)) return false;
      } else if (err == SSL_ERROR_WANT_WRITE) {
        if (!Wait(POLLOUT)) return false;
      } else {
        // A failed certificate check has its own result, which says more than the general TLS
        // error, so it is looked at first.
        const long verify = SSL_get_verify_result(ssl_);
        if (verify != X509_V_OK)
          return Error(std::string("certificate: ") + X509_verify_cert_error_string(verify));
        return Error("TLS handshake: " + TlsError());
      }
    }
  }

  // Takes the oldest entry off the thread's OpenSSL error queue; an empty queue gives the plain
  // word "failed".
  static std::string TlsError() {
    const unsigned long e = ERR_get_error();
    if (e == 0) return "failed";
    char text[256];
    ERR_error_string_n(e, text, sizeof(text));
    return text;
  }

  // Loops until the whole request is out, waiting whenever the socket is full. The time-out covers
  // the request as a whole, not each write.
  bool WriteAll(const std::string& bytes) {
    StartStep();
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t put;
      short waitFor = POLLOUT;
      if (ssl_) {
        SigpipeGuard guard;
        ERR_clear_error();
        const int r = SSL_write(ssl_, bytes.data() + done, int(bytes.size() - done));
        put = r;
        if (r <= 0) {
          const int err = SSL_get_error(ssl_, r);
          // TLS may have to read before it can go on writing, so the wait follows what the session
          // asks for and not the direction of the call.
          if (err == SSL_ERROR_WANT_READ) waitFor = POLLIN;
          else if (err != SSL_ERROR_WANT_WRITE) return Error("write failed");
        }
      } else {
        put = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
          return Error(std::string("write failed: ") + std::strerror(errno));
      }
      if (put > 0) {
        done += size_t(put);
      } else if (!Wait(waitFor)) {
        return false;
      }
    }
    return true;
  }

  // Reads up to the blank line that ends the reply's head; bytes after it go to *rest.
  bool ReadHead(std::string* head, std::string* rest) {
    StartStep();
    std::string data;
    char chunk[4096];
    for (;;) {
      const size_t end = data.find("\r\n\r\n");
      // The head keeps the line break of its last line, so CheckReply finds one even when the
      // reply is a status line alone. Bytes after the blank line are already frames, and Open puts
      // them into inBuffer_.
      if (end != std::string::npos) {
        *head = data.substr(0, end + 2);
        *rest = data.substr(end + 4);
        return true;
      }
      if (data.size() > kMaxReplyHead) return Error("handshake reply too long");
      ssize_t got;
      short waitFor = POLLIN;
      bool closed = false;
      if (ssl_) {
        ERR_clear_error();
        const int r = SSL_read(ssl_, chunk, sizeof(chunk));
        got = r;
        if (r <= 0) {
          const int err = SSL_get_error(ssl_, r);
          if (err == SSL_ERROR_WANT_WRITE) waitFor = POLLOUT;
          else if (err == SSL_ERROR_ZERO_RETURN) closed = true;
          else if (err != SSL_ERROR_WANT_READ) return Error("read failed during the handshake");
        }
      } else {
        got = ::recv(fd_, chunk, sizeof(chunk), 0);
        if (got == 0) closed = true;
        else if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
          return Error(std::string("read failed during the handshake: ") + std::strerror(errno));
      }
      if (closed) return Error("connection closed during the handshake");
      if (got > 0) {
        data.append(chunk, size_t(got));
      } else if (!Wait(waitFor)) {
        return false;
      }
    }
  }

  // Accepts the upgrade only with status 101, both upgrade headers and the right accept value.
  // Header names are compared without regard to case; for a repeated header the last value counts.
  bool CheckReply(const std::string& head, const std::string& key) {
    const size_t lineEnd = head.find("\r\n");
    const std::string status = head.substr(0, lineEnd);
    if (status.compare(0, 13, "HTTP/1.1 101 ") != 0 && status != "HTTP/1.1 101")
      return Error("Got bad status: " + status.substr(0, 200));
    std::string accept, upgrade, connection;
    bool extensions = false;
    // ReadHead left a line break at the end of the status line, so lineEnd is a real position
    // here.
    size_t pos = lineEnd + 2;
    while (pos < head.size()) {
      size_t next = head.find("\r\n", pos);
      if (next == std::string::npos) next = head.size();
      const std::string line = head.substr(pos, next - pos);
      pos = next + 2;
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      const std::string name = Lower(Trim(line.substr(0, colon)));
      const std::string value = Trim(line.substr(colon + 1));
      if (name == "sec-websocket-accept") accept = value;
      else if (name == "upgrade") upgrade = value;
      else if (name == "connection") connection = value;
      else if (name == "sec-websocket-extensions" && !value.empty()) extensions = true;
    }
    if (Lower(upgrade) != "websocket") return Error("reply without Upgrade: websocket");
    if (!HasToken(connection, "upgrade")) return Error("reply without Connection: Upgrade");
    // Compared exactly, since Base64 is case-sensitive. A mismatch means that the reply does not
    // belong to this key.
    if (accept != AcceptKeyFor(key)) return Error("wrong Sec-WebSocket-Accept");
    // The request offers no extensions, and Dispatch could not read frames changed by one.
    if (extensions) return Error("the server chose an extension that was not offered");
    return true;
  }

  // Held by reference, so the options must outlive this object; OpenConnection uses it within a
  // single call.
  const OpenOptions& options_;
  int fd_ = -1;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  int64_t deadlineMs_ = 0;
  std::string reason_;
};

// The shared path of both openUrl methods. tlsClient selects the accepted URL schemes, the form of
// the Connection header and whether binary messages are refused.
std::unique_ptr<Connection> OpenConnection(const std::string& url, bool tlsClient,
                                           const OpenOptions& options, std::string* error) {
  if (options.origin.size() >= kMaxOriginLength) {
    if (error) *error = "origin size limit exceeded";
    return nullptr;
  }
  WsUrl parsed;
  if (!ParseWsUrl(url, tlsClient, &parsed, error)) return nullptr;
  Handshake handshake(options);
  return handshake.Open(parsed, tlsClient, error);
}

}  // namespace

WebSocketBase::WebSocketBase(std::unique_ptr<Connection> connection, bool)
    : connection_(std::move(connection)) {}
WebSocketBase::~WebSocketBase() = default;

void WebSocketBase::pumpIo(int timeoutMs) { connection_->PumpIo(timeoutMs); }
void WebSocketBase::queueText(const std::string& text) { connection_->QueueFrame(1, text); }
// Writes queued output without waiting or reading; what the socket does not take stays queued for
// the next pumpIo or flush.
void WebSocketBase::flush() {
  if (connection_->state_ != CLOSED) connection_->Write();
}
void WebSocketBase::queuePing() { connection_->QueueFrame(9, std::string()); }
void WebSocketBase::beginClose(uint16_t code) { connection_->BeginClose(code); }
int WebSocketBase::readyState() const { return connection_->state_; }
void WebSocketBase::dispatch(const MessageCallback& callback) { connection_->Dispatch(callback); }
int WebSocketBase::fd() const { return connection_->fd_; }
bool WebSocketBase::hasPendingOutput() const { return !connection_->outBuffer_.empty(); }
int WebSocketBase::closeCode() const { return connection_->closeCode_; }
bool WebSocketBase::closeHandshakeCompleted() const { return connection_->closeCompleted_; }
std::string WebSocketBase::failure() const { return connection_->Failure(); }
void WebSocketBase::queueFrame(int opcode, const std::string& payload) {
  connection_->QueueFrame(opcode, payload);
}

// Takes plain ws URLs only, as it passes false for tlsClient; a wss URL fails in ParseWsUrl. On
// failure the result is null and *error, if given, holds the reason.
WebSocket::pointer WebSocket::openUrl(const std::string& url, const OpenOptions& options,
                                      std::string* error) {
  auto connection = OpenConnection(url, false, options, error);
  if (!connection) return nullptr;
  return pointer(new WebSocket(std::move(connection), false));
}

void WebSocket::queueBinary(const std::vector<uint8_t>& bytes) {
  queueFrame(2, std::string(bytes.begin(), bytes.end()));
}
void WebSocket::queueBinary(const std::string& bytes) { queueFrame(2, bytes); }

// Takes both ws and wss URLs. With a ws URL the connection is unencrypted, but the other tlsClient
// rules still apply, such as refusing binary messages.
WebSockets::pointer WebSockets::openUrl(const std::string& url, const OpenOptions& options,
                                        std::string* error) {
  auto connection = OpenConnection(url, true, options, error);
  if (!connection) return nullptr;
  return pointer(new WebSockets(std::move(connection), true));
}

}  // namespace easywsclient
