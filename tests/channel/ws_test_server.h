#pragma once

// A scripted WebSocket server on 127.0.0.1 for the client's tests: it accepts one
// connection at a time, answers the opening handshake as told, then lets the test send
// raw bytes and read the client's frames. Every wait is bounded (a hang guard of 10 s
// of real time that only a broken client reaches); nothing waits for time to pass.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>
#include <cstring>
#include <string>

#include "channel/web_socket.h"

namespace wstest {

constexpr int kGuardMs = 10000;

// What callbacks on other threads saw, and a wait for it that ends when it happens.
class EventLog {
 public:
  void Add(const std::string& entry) {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      entries_.push_back(entry);
    }
    changed_.notify_all();
  }
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(kGuardMs),
                             [&] { return entries_.size() >= count; });
  }
  std::vector<std::string> entries() {
    std::lock_guard<std::mutex> guard(mutex_);
    return entries_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> entries_;
};

struct Frame {
  bool fin = false;
  int opcode = -1;  // -1: the connection ended (or the guard ran out) first
  bool masked = false;
  size_t headerSize = 0;
  uint8_t key[4] = {};
  std::string payload;  // unmasked
  int CloseCode() const {
    return payload.size() >= 2 ? (uint8_t(payload[0]) << 8) | uint8_t(payload[1]) : 0;
  }
};

class ScriptedServer {
 public:
  ScriptedServer() {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    listen(listenFd_, 4);
    socklen_t len = sizeof(addr);
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~ScriptedServer() {
    CloseClient();
    close(listenFd_);
  }

  int port() const { return port_; }
  std::string Url(const std::string& path = "chat", const char* scheme = "ws") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + "/" + path;
  }

  // Accepts the next connection and reads its request head.
  bool Accept() {
    CloseClient();
    if (!WaitReadable(listenFd_)) return false;
    fd_ = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd_ < 0) return false;
    request_.clear();
    while (request_.find("\r\n\r\n") == std::string::npos) {
      char c[1];
      if (!WaitReadable(fd_) || recv(fd_, c, 1, 0) != 1) return false;
      request_.push_back(c[0]);
    }
    return true;
  }
  const std::string& request() const { return request_; }
  // A header value of the request ("" when absent).
  std::string Header(const std::string& name) const {
    const std::string key = "\r\n" + name + ": ";
    const size_t at = request_.find(key);
    if (at == std::string::npos) return "";
    const size_t start = at + key.size();
    return request_.substr(start, request_.find("\r\n", start) - start);
  }
  std::string GoodReply() const {
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Accept: " +
           easywsclient::AcceptKeyFor(Header("Sec-WebSocket-Key")) + "\r\n\r\n";
  }
  bool AcceptAndUpgrade() { return Accept() && Send(GoodReply()); }

  bool Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }
  // An unmasked server frame; `first` is byte 0 as given (FIN, bits, opcode).
  static std::string FrameBytes(uint8_t first, const std::string& payload) {
    std::string frame = easywsclient::EncodeFrame(first & 0x0F, payload, nullptr);
    frame[0] = char(first);
    return frame;
  }
  bool SendFrame(uint8_t first, const std::string& payload) {
    return Send(FrameBytes(first, payload));
  }

  // The client's next frame.
  Frame ReadFrame() {
    Frame f;
    uint8_t h[2];
    if (!ReadExact(h, 2)) return f;
    f.fin = (h[0] & 0x80) != 0;
    f.masked = (h[1] & 0x80) != 0;
    uint64_t len = h[1] & 0x7F;
    f.headerSize = 2;
    if (len == 126) {
      uint8_t b[2];
      if (!ReadExact(b, 2)) return f;
      len = (b[0] << 8) | b[1];
      f.headerSize += 2;
    } else if (len == 127) {
      uint8_t b[8];
      if (!ReadExact(b, 8)) return f;
      len = 0;
      for (uint8_t x : b) len = (len << 8) | x;
      f.headerSize += 8;
    }
    if (f.masked) {
      if (!ReadExact(f.key, 4)) return f;
      f.headerSize += 4;
    }
    if (len > (64u << 20)) return f;
    f.payload.resize(size_t(len));
    if (len && !ReadExact(reinterpret_cast<uint8_t*>(&f.payload[0]), size_t(len))) return f;
    for (size_t i = 0; i < f.payload.size(); ++i)
      if (f.masked) f.payload[i] ^= char(f.key[i & 3]);
    f.opcode = h[0] & 0x0F;
    return f;
  }
  // True when the client closed the TCP connection (after reading nothing more).
  bool WaitForEof() {
    char c;
    return WaitReadable(fd_) && recv(fd_, &c, 1, 0) == 0;
  }
  void CloseClient() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  static bool WaitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, kGuardMs) == 1;
  }
  bool ReadExact(uint8_t* out, size_t n) {
    size_t done = 0;
    while (done < n) {
      if (!WaitReadable(fd_)) return false;
      const ssize_t got = recv(fd_, out + done, n - done, 0);
      if (got <= 0) return false;
      done += size_t(got);
    }
    return true;
  }

  int listenFd_ = -1;
  int fd_ = -1;
  int port_ = 0;
  std::string request_;
};

}  // namespace wstest
