#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "api/api_caller.h"
#include "api/api_log.h"
#include "api/api_settings.h"
#include "api/https_client.h"
#include "api/raw_tls_server.h"

// Points the API settings and the trusted CA file at a RawTlsServer for one test,
// and restores them afterwards.
class LoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings_ = GetApiSettings();
    savedHeaders_ = GetApiHeaderValues();
    savedCa_ = CHttpClient::GetCaFile();
    InitApiSettings();
    server_ = std::make_unique<RawTlsServer>();
    SetApiBaseUrl(server_->BaseUrl());
    SetApiPort(server_->port());
    SetApiHeaderValues({});
    CHttpClient::SetCaFile(server_->certFile());
  }
  void TearDown() override {
    server_.reset();
    SetApiSettings(savedSettings_);
    SetApiHeaderValues(savedHeaders_);
    CHttpClient::SetCaFile(savedCa_);
  }

  std::unique_ptr<RawTlsServer> server_;

 private:
  ApiSettings savedSettings_;
  ApiHeaderValues savedHeaders_;
  std::string savedCa_;
};

// A callback that keeps the results it receives, for waiting on them.
class ResultSink {
 public:
  ApiResultCallback Callback() {
    return [this](ApiResult r) {
      std::lock_guard<std::mutex> lock(mutex_);
      results_.push_back(std::move(r));
      changed_.notify_all();
    };
  }
  // The first result, waiting up to the limit; a default result if none came.
  ApiResult Wait(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, limit, [this] { return !results_.empty(); })) {
      ADD_FAILURE() << "no result within the limit";
      return ApiResult();
    }
    return results_.front();
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ApiResult> results_;
};
