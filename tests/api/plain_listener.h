#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

// A plain-TCP port on 127.0.0.1 that accepts nothing by itself and never answers: after
// a request, Received() tells whether a client connected and what it sent there in
// clear (for "nothing may be redirected to an http host").
class PlainListener {
 public:
  PlainListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) == 0 && listen(fd_, 16) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
      port_ = ntohs(addr.sin_port);
  }
  ~PlainListener() { close(fd_); }
  PlainListener(const PlainListener&) = delete;
  PlainListener& operator=(const PlainListener&) = delete;

  int port() const { return port_; }
  int fd() const { return fd_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // The bytes of every connection made so far (each read until it pauses briefly).
  std::string Received() {
    std::string all;
    for (int c; (c = accept(fd_, nullptr, nullptr)) >= 0;) {
      all += "<connection>";
      char buffer[4096];
      pollfd p{c, POLLIN, 0};
      while (poll(&p, 1, 200) > 0) {
        const ssize_t n = read(c, buffer, sizeof(buffer));
        if (n <= 0) break;
        all.append(buffer, size_t(n));
      }
      close(c);
    }
    return all;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};
