#pragma once

// Starts the local service double for one test binary and stops it again.
//
//   static kmvtest::ServiceDoubleProcess* service;   // e.g. in SetUpTestSuite
//   service = new kmvtest::ServiceDoubleProcess;
//   ASSERT_TRUE(service->Start(&error)) << error;
//   ... point the client at service->Host() and service->Port(), trust service->CaFile()
//   ... service->Requests("/member/external/log/upload") lists what arrived
//
// The double runs with port 0 (a free port), writes its throw-away CA to a temporary
// folder of its own and ends when this object is destroyed, or at the latest when the
// test process ends (it watches its standard input).

#include <json/json.h>

#include <string>
#include <sys/types.h>
#include <vector>

namespace kmvtest {

class ServiceDoubleProcess {
 public:
  ServiceDoubleProcess() = default;
  ~ServiceDoubleProcess();
  ServiceDoubleProcess(const ServiceDoubleProcess&) = delete;
  ServiceDoubleProcess& operator=(const ServiceDoubleProcess&) = delete;

  // Starts the double and waits (at most 10 s) for its first line. extraArgs go to
  // its command line (e.g. {"--ts-window", "0"}). False with a reason on failure.
  bool Start(std::string* error = nullptr, const std::vector<std::string>& extraArgs = {});
  // Ends the double and removes its temporary folder with whatever was written there.
  // Safe to call twice.
  void Stop();
  bool IsRunning() const { return pid_ > 0; }
  // How the last Stop found the double's end: its exit code, or -1 when it had to be
  // killed (or had not run). A clean end is 0 (a sanitizer's report changes it).
  int LastExitCode() const { return lastExitCode_; }

  int Port() const { return port_; }
  // A port of the same double whose certificate names another host only.
  int WrongHostPort() const { return wrongHostPort_; }
  // "https://127.0.0.1", the API host without the port.
  std::string Host() const { return "https://127.0.0.1"; }
  // "https://127.0.0.1:<port>".
  std::string BaseUrl() const;
  std::string WrongHostBaseUrl() const;
  // The lesson socket (wss, the same CA): "127.0.0.1:<port>" is the deployment's
  // SOCKET_HOST; LessonSocketUrl gives a member's address.
  int SocketPort() const { return socketPort_; }
  std::string SocketHost() const { return "127.0.0.1:" + std::to_string(socketPort_); }
  std::string LessonSocketUrl(const std::string& room, const std::string& userId) const {
    return "wss://" + SocketHost() + "/tablet/socket/channel/" + room + "/" + userId;
  }
  // The double's CA certificate (PEM), named "all.pem", in the temporary folder.
  std::string CaFile() const { return caFile_; }
  // The temporary folder that holds CaFile().
  std::string Folder() const { return folder_; }
  // Upload host of the storage (form and resumable uploads).
  std::string StorageUploadHost() const { return BaseUrl() + "/storage"; }
  // URL of a download: a file of the double's files folder.
  std::string FileUrl(const std::string& name) const { return BaseUrl() + "/files/" + name; }

  // The demo teacher of the fixtures: mobile, password, auth, token, userId.
  static Json::Value DemoTeacher();
  // The upload token that the double hands out and its storage host accepts.
  static std::string DemoUploadToken();

  // A loopback port on which nothing listens (for "connection refused").
  static int UnusedPort();

  // Makes the SDK stand-ins of this process (storage uploads, HTTP tools) trust the
  // double's CA: sets KMV_EXTRA_CA_FILE to CaFile(). Call before other threads run.
  void TrustInThisProcess() const;

  // The control surface.
  // Forgets received requests and stored objects and restores the demo session.
  bool Reset();
  // Requests received so far (oldest first), all or those to one path. Each entry has
  // method, path, target, query (raw), headers (lower-case names), contentType,
  // bodySize, bodyMd5, body (when UTF-8 text of at most 64 KiB), fields (query and form
  // fields, raw; plain multipart fields), files (multipart file parts: name, filename,
  // contentType, size, md5, content when small text), endpoint (the matched route, ""
  // for none), accepted, rejectCode, rejectReason, status, seq.
  Json::Value Requests(const std::string& path = "") const;
  // Objects stored by the storage host: key -> size, md5, token, fileName, via, blocks.
  Json::Value Storage() const;

  struct Reply {
    long status = 0;    // HTTP status; 0 when the transfer failed
    std::string body;
    std::string error;  // libcurl's text when the transfer failed
  };
  // A plain request to the double (TLS checked against CaFile()); headers as "Name: value".
  Reply Fetch(const std::string& method, const std::string& pathAndQuery,
              const std::string& body = "", const std::vector<std::string>& headers = {}) const;

 private:
  pid_t pid_ = -1;
  int stdinFd_ = -1;
  int lastExitCode_ = -1;
  int port_ = 0;
  int wrongHostPort_ = 0;
  int socketPort_ = 0;
  std::string folder_;
  std::string caFile_;
};

}  // namespace kmvtest
