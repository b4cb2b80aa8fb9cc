#pragma once

#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QString>

#include "log_upload/log_api_services.h"

// Plays the service's API and the storage for the log uploads: answers token requests
// and reports as configured, on a completion thread of its own, and keeps what it was
// sent. Installed for its lifetime.
class LogApiDouble : public LogApiServices {
 public:
  struct Request {
    std::string kind;  // "GET", "POST" or "EVENT"
    std::string path;
    Params params;
    bool escape = false;
  };
  struct Upload {
    std::string key;  // UTF-8
    std::wstring localPath;
    std::string token;
    std::string baseUrl;
    std::string content;  // the file as it was when uploaded
  };

  std::string tokenUrl = "/third/external/qiniu/get-uploadToken";
  std::string token = "tok-1";
  std::string baseUrl = "https://store.test/";
  std::atomic<bool> tokenOk{true};
  std::atomic<bool> uploadOk{true};
  std::atomic<bool> reportOk{true};

  LogApiDouble() : worker_([this] { Run(); }) { SetLogApiServicesForTesting(this); }
  ~LogApiDouble() override {
    SetLogApiServicesForTesting(nullptr);
    {
      std::unique_lock<std::mutex> lock(mutex_);
      gateOpen_ = true;
      cond_.notify_all();
      // Detached upload threads may still be on their way out of the double.
      cond_.wait_for(lock, std::chrono::seconds(10), [this] { return activeCalls_ == 0; });
      stopping_ = true;
      cond_.notify_all();
    }
    worker_.join();
  }

  // While closed, uploads wait before reporting their end.
  void CloseGate() {
    std::lock_guard<std::mutex> guard(mutex_);
    gateOpen_ = false;
  }
  void OpenGate() {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      gateOpen_ = true;
    }
    cond_.notify_all();
  }

  void AsyncGet(const std::string& path, const Params& params, Completion completion,
                bool escape) override {
    CallScope scope(this);
    Answer({"GET", path, params, escape}, std::move(completion));
  }
  void AsyncPost(const std::string& path, const Params& params, Completion completion,
                 bool escape) override {
    CallScope scope(this);
    Answer({"POST", path, params, escape}, std::move(completion));
  }
  void ReportBurialPoint(const std::string& path, const Params& params,
                         Completion completion) override {
    CallScope scope(this);
    Answer({"EVENT", path, params, false}, std::move(completion));
  }

  void UploadFile(QiNiuUploadInfo info, const UploadDone& done) override {
    CallScope scope(this);
    Upload upload;
    upload.key = QString::fromStdWString(info.key).toStdString();
    upload.localPath = info.localPath;
    upload.token = info.token;
    upload.baseUrl = info.baseUrl;
    std::ifstream in(QString::fromStdWString(info.localPath).toStdString(), std::ios::binary);
    const bool readable = in.good();
    std::stringstream buffer;
    buffer << in.rdbuf();
    upload.content = buffer.str();
    {
      std::unique_lock<std::mutex> lock(mutex_);
      uploads_.push_back(upload);
      cond_.wait(lock, [this] { return gateOpen_; });
    }
    const bool ok = uploadOk && readable && info.token == token;
    if (!ok) {
      std::lock_guard<std::mutex> guard(mutex_);
      --inFlight_;  // no report follows
    }
    if (done) done(ok, ok ? info.baseUrl + upload.key : std::string("upload error"));
  }

  std::vector<Request> Requests() {
    std::lock_guard<std::mutex> guard(mutex_);
    return requests_;
  }
  std::vector<Request> Reports() {
    std::vector<Request> reports;
    for (const Request& r : Requests())
      if (r.path != tokenUrl) reports.push_back(r);
    return reports;
  }
  std::vector<Upload> Uploads() {
    std::lock_guard<std::mutex> guard(mutex_);
    return uploads_;
  }
  size_t RequestCount() {
    std::lock_guard<std::mutex> guard(mutex_);
    return requests_.size();
  }
  // Most uploads under way at once, from the token request to the report's answer.
  int MaxInFlight() const { return maxInFlight_; }
  bool Idle() {
    std::lock_guard<std::mutex> guard(mutex_);
    return queue_.empty() && inFlight_ == 0 && !busyRunning_ && activeCalls_ == 0;
  }
  // Nothing queued and nobody inside the double, even when an upload still waits for a
  // report that is never sent.
  bool Quiet() {
    std::lock_guard<std::mutex> guard(mutex_);
    return queue_.empty() && !busyRunning_ && activeCalls_ == 0;
  }

 private:
  // Counts a caller inside the double, so that the double outlives it.
  struct CallScope {
    explicit CallScope(LogApiDouble* d) : d_(d) {
      std::lock_guard<std::mutex> guard(d_->mutex_);
      ++d_->activeCalls_;
    }
    ~CallScope() {
      std::lock_guard<std::mutex> guard(d_->mutex_);
      --d_->activeCalls_;
      d_->cond_.notify_all();
    }
    LogApiDouble* d_;
  };

  void Answer(Request request, Completion completion) {
    Json::Value root;
    const bool isToken = request.path == tokenUrl;
    const bool ok = isToken ? tokenOk.load() : reportOk.load();
    root["code"] = ok ? 0 : 1001;
    root["msg"] = ok ? "" : "refused";
    if (isToken && ok) {
      root["data"]["token"] = token;
      root["data"]["baseUrl"] = baseUrl;
    }
    {
      std::lock_guard<std::mutex> guard(mutex_);
      requests_.push_back(request);
      if (isToken) {
        ++inFlight_;
        maxInFlight_ = std::max(maxInFlight_.load(), inFlight_);
      }
      // A refused token or any report ends the upload that asked for it.
      const bool ends = !isToken || !ok;
      queue_.push_back([completion, root, ends, this] {
        if (ends) {
          std::lock_guard<std::mutex> guard(mutex_);
          --inFlight_;
        }
        if (completion) completion(ApiResult(root));
      });
      cond_.notify_all();
    }
  }

  void Run() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        cond_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        task = std::move(queue_.front());
        queue_.pop_front();
        busyRunning_ = true;
      }
      // Completions come a little later, as over a network.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      task();
      std::lock_guard<std::mutex> guard(mutex_);
      busyRunning_ = false;
    }
  }

  std::mutex mutex_;
  std::condition_variable cond_;
  std::deque<std::function<void()>> queue_;
  std::vector<Request> requests_;
  std::vector<Upload> uploads_;
  int inFlight_ = 0;
  std::atomic<int> maxInFlight_{0};
  bool busyRunning_ = false;
  int activeCalls_ = 0;
  bool gateOpen_ = true;
  bool stopping_ = false;
  std::thread worker_;
};
