#include "api/raw_tls_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <zlib.h>

#include "support/test_env.h"

namespace {

std::string Lower(std::string s) {
  // The parameter is unsigned because tolower is undefined for negative char values.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

int ListenOnLoopback(int* port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back below.
  addr.sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(fd, 64) != 0) {
    close(fd);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  socklen_t len = sizeof(addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  *port = ntohs(addr.sin_port);
  return fd;
}

// Feeds count bytes made by fill (in pieces of at most 1 MiB) through gzip.
template <typename Fill>
std::string GzipStream(size_t count, Fill fill) {
  z_stream z{};
  // 15 is the largest window, and adding 16 selects the gzip wrapper instead of zlib's.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  std::string out;
  std::string piece;
  char buffer[1 << 16];
  size_t done = 0;
  int flush = Z_NO_FLUSH;
  do {
    // For 2,500,000 bytes the pieces are 1,048,576, 1,048,576 and 402,848, and the last one sets
    // Z_FINISH. A count of 0 finishes in the first round and still yields a valid empty stream.
    const size_t take = std::min(count - done, size_t(1) << 20);
    fill(done, take, &piece);
    done += take;
    flush = done == count ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = reinterpret_cast<Bytef*>(piece.data());
    z.avail_in = uInt(piece.size());
    // A completely filled buffer means deflate may hold more output, so it is called again until
    // it leaves room.
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof(buffer);
      deflate(&z, flush);
      out.append(buffer, sizeof(buffer) - z.avail_out);
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::string GzipOfZeros(size_t count) {
  return GzipStream(count, [](size_t, size_t n, std::string* piece) { piece->assign(n, '\0'); });
}

std::string Gzip(const std::string& bytes) {
  return GzipStream(bytes.size(), [&](size_t at, size_t n, std::string* piece) {
    piece->assign(bytes, at, n);
  });
}

// Names match without regard to case and the first match wins. nullopt means the header is absent,
// which differs from a header with an empty value.
std::optional<std::string> RawRequest::Header(const std::string& name) const {
  const std::string wanted = Lower(name);
  for (const auto& line : headerLines) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || Lower(line.substr(0, colon)) != wanted) continue;
    size_t start = colon + 1;
    while (start < line.size() && line[start] == ' ') ++start;
    return line.substr(start);
  }
  return std::nullopt;
}

// Without a '?' find returns npos, and substr then takes the whole target.
std::string RawRequest::Path() const { return target.substr(0, target.find('?')); }

std::string RawRequest::Query() const {
  const size_t q = target.find('?');
  return q == std::string::npos ? std::string() : target.substr(q + 1);
}

// Closing the listener leaves a port number that refuses connections, as long as nothing else
// binds it in the meantime.
int ClosedPort() {
  int port = 0;
  const int fd = ListenOnLoopback(&port);
  close(fd);
  return port;
}

RawTlsServer::RawTlsServer(const std::string& san) {
  std::signal(SIGPIPE, SIG_IGN);  // peers may close while a reply is written
  dir_ = testenv::MakeTempDir("tls").toStdString();
  certFile_ = dir_ + "cert.pem";
  keyFile_ = dir_ + "key.pem";
  // The certificate is self-signed, so a client can use the same file as its trusted CA. With
  // -nodes the key has no passphrase and loads without a prompt.
  const std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
      "-subj /CN=kmv-test -addext subjectAltName=" + san + " -keyout '" + keyFile_ +
      "' -out '" + certFile_ + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl req failed");

  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx || SSL_CTX_use_certificate_file(ctx, certFile_.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, keyFile_.c_str(), SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("cannot load the test certificate");
  ctx_ = ctx;
  handler_ = [](const RawRequest&) { return RawReply{200, R"({"code":0,"msg":"","data":{}})"}; };
  listenFd_ = ListenOnLoopback(&port_);
  // Started last, because the thread and those it starts use the context, the handler and the
  // listening socket.
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

RawTlsServer::~RawTlsServer() {
  {
    // The shutdown ends reads that block in Serve, and the notification wakes requests held
    // without a reply. The lock must be released before the joins, since Serve takes it once more
    // on its way out.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (int fd : openFds_) shutdown(fd, SHUT_RDWR);
    changed_.notify_all();
  }
  // On Linux the shutdown wakes a blocked accept, which close alone does not do.
  shutdown(listenFd_, SHUT_RDWR);
  close(listenFd_);
  // Only the accept thread adds to threads_, so once it has ended the list can be walked without
  // the lock.
  acceptThread_.join();
  for (auto& t : threads_) t.join();
  SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

void RawTlsServer::SetHandler(Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handler_ = std::move(handler);
}

std::vector<RawRequest> RawTlsServer::Requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

// Counts every request since the server started, not just those that arrive after the call.
bool RawTlsServer::WaitForRequests(size_t count, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

void RawTlsServer::AcceptLoop() {
  for (;;) {
    const int fd = accept(listenFd_, nullptr, nullptr);
    // The lock is taken after accept returns, so a connection that races with the stop is either
    // listed in openFds_ in time for the shutdown there or closed here.
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd < 0 || stopping_) {
      if (fd >= 0) close(fd);
      return;
    }
    openFds_.push_back(fd);
    threads_.emplace_back([this, fd] { Serve(fd); });
  }
}

void RawTlsServer::Serve(int fd) {
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) == 1) {
    std::string buffer;
    char chunk[16384];
    bool open = true;
    while (open) {
      // One request: head up to the blank line, then Content-Length bytes of body.
      size_t headEnd;
      // The buffer outlives each request and may already hold the next head, so it is searched
      // before anything is read.
      while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        const int n = SSL_read(ssl, chunk, sizeof(chunk));
        if (n <= 0) { open = false; break; }
        buffer.append(chunk, size_t(n));
      }
      if (!open) break;
      RawRequest request;
      const std::string head = buffer.substr(0, headEnd);
      size_t lineEnd = head.find("\r\n");
      const std::string requestLine = head.substr(0, lineEnd);
      // The target lies between the first and the last space: in "GET /a?b=1 HTTP/1.1" these are
      // at 3 and 10, which gives the six characters "/a?b=1".
      const size_t sp1 = requestLine.find(' ');
      const size_t sp2 = requestLine.rfind(' ');
      request.method = requestLine.substr(0, sp1);
      request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
      size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
      while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        if (end == std::string::npos) end = head.size();
        request.headerLines.push_back(head.substr(pos, end - pos));
        pos = end + 2;
      }
      size_t length = 0;
      if (auto cl = request.Header("Content-Length")) length = std::stoul(*cl);
      buffer.erase(0, headEnd + 4);
      while (buffer.size() < length) {
        const int n = SSL_read(ssl, chunk, sizeof(chunk));
        if (n <= 0) { open = false; break; }
        buffer.append(chunk, size_t(n));
      }
      if (!open) break;
      request.body = buffer.substr(0, length);
      // Bytes past the body belong to the next request and stay in the buffer.
      buffer.erase(0, length);

      Handler handler;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before the handler runs, so WaitForRequests can return while the reply is still
        // held back. The handler is copied and called without the lock, so one that blocks does
        // not stop Requests or SetHandler.
        requests_.push_back(request);
        handler = handler_;
        changed_.notify_all();
      }
      const std::optional<RawReply> reply = handler(request);
      if (!reply) {
        // Hold the request until the client gives up or the server stops.
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return stopping_; });
        break;
      }
      std::string response = "HTTP/1.1 " + std::to_string(reply->status) +
                             " X\r\nContent-Type: " + reply->contentType + "\r\n";
      // Without a Content-Length the client learns the end of the body only from the close, so the
      // connection cannot serve another request.
      response += reply->closeDelimited
                      ? std::string("Connection: close\r\n")
                      : "Content-Length: " + std::to_string(reply->body.size()) + "\r\n";
      for (const auto& line : reply->headers) response += line + "\r\n";
      response += "\r\n" + reply->body;
      if (SSL_write(ssl, response.data(), int(response.size())) <= 0) break;
      if (reply->closeDelimited) {
        SSL_shutdown(ssl);
        break;
      }
    }
  }
  SSL_free(ssl);
  std::lock_guard<std::mutex> lock(mutex_);
  // The descriptor leaves the list before it is closed, both under the lock. Otherwise the
  // destructor could shut down a number the system has already given to another socket.
  openFds_.erase(std::remove(openFds_.begin(), openFds_.end(), fd), openFds_.end());
  close(fd);
}
