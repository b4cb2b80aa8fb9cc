#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A small HTTPS server on 127.0.0.1 for the client's tests. It records every request
// byte for byte (request line, header lines in wire order, body) and answers with
// what the handler returns; a handler that returns nothing leaves the request
// unanswered until the server stops (to test time limits). Its certificate is made
// at start (openssl CLI) and names the given subject alternative name.
struct RawRequest {
  std::string method;
  std::string target;                    // path and query as sent
  std::vector<std::string> headerLines;  // "Name: value", wire order
  std::string body;

  // Value of the first header with that name (case-insensitive); nullopt if absent.
  std::optional<std::string> Header(const std::string& name) const;
  std::string Path() const;   // target without the query
  std::string Query() const;  // text after "?", "" if none
};

struct RawReply {
  RawReply(int status = 200, std::string body = {}, std::string contentType = "application/json",
           std::vector<std::string> headers = {}, bool closeDelimited = false)
      : status(status),
        body(std::move(body)),
        contentType(std::move(contentType)),
        headers(std::move(headers)),
        closeDelimited(closeDelimited) {}

  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::string> headers;  // further header lines, e.g. "Location: ..."
  bool closeDelimited = false;       // no Content-Length: the body ends with the connection
};

// count zero bytes, gzip-encoded (about a thousandth of count): a decompression bomb
// for "Content-Encoding: gzip" when count is large.
std::string GzipOfZeros(size_t count);
// The bytes gzip-encoded.
std::string Gzip(const std::string& bytes);

class RawTlsServer {
 public:
  using Handler = std::function<std::optional<RawReply>(const RawRequest&)>;

  // san: "IP:127.0.0.1" or "DNS:other.example" and the like.
  explicit RawTlsServer(const std::string& san = "IP:127.0.0.1");
  ~RawTlsServer();

  int port() const { return port_; }
  // The self-signed certificate, to be trusted by the client.
  const std::string& certFile() const { return certFile_; }
  std::string BaseUrl() const { return "https://127.0.0.1"; }

  void SetHandler(Handler handler);
  std::vector<RawRequest> Requests();
  bool WaitForRequests(size_t count, std::chrono::milliseconds limit);

 private:
  void AcceptLoop();
  void Serve(int fd);

  std::string dir_;
  std::string certFile_;
  std::string keyFile_;
  int listenFd_ = -1;
  int port_ = 0;
  void* ctx_ = nullptr;  // SSL_CTX
  bool stopping_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  Handler handler_;
  std::vector<RawRequest> requests_;
  std::vector<int> openFds_;
  std::vector<std::thread> threads_;
  std::thread acceptThread_;
};

// A port on 127.0.0.1 where nothing listens.
int ClosedPort();
