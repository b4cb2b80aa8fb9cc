#pragma once

// Test suites that talk to the local service double: one double per suite, reset
// before each test, and the client's libraries pointed at it the way start-up points
// them at a deployment. Binaries that include this link kmv_api and
// kmv_service_launcher.

#include "base/base_thread_manager.h"
#include "testing/service/launcher/point_client.h"
#include "testing/service/launcher/service_launcher.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <string>
#include <vector>

namespace testenv {

class ServiceDoubleSuite : public ::testing::Test {
 public:
  static kmvtest::ServiceDoubleProcess& Service() { return *service_; }

  // The API client, the storage uploads and the HTTP tools reach the double and trust
  // its CA; no login headers are set.
  static void PointClientAtService() { kmvtest::PointClientAtService(*service_, false); }
  // As PointClientAtService, with the demo teacher's session headers set.
  static void PointClientAtServiceAsDemoTeacher() {
    kmvtest::PointClientAtService(*service_, true);
  }
  // The JSON answer of a GET to the double (null when the body is no JSON).
  static Json::Value FetchJson(const std::string& path) {
    const auto reply = service_->Fetch("GET", path);
    Json::Value value;
    Json::Reader().parse(reply.body, value);
    return value;
  }
  // The requests the double has seen at path, once there are `count` of them (what there
  // is after 10 s).
  static Json::Value RequestsAt(const std::string& path, unsigned count = 1) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    Json::Value requests;
    do {
      requests = service_->Requests(path);
      if (requests.size() >= count) break;
    } while (std::chrono::steady_clock::now() < deadline);
    return requests;
  }
  // The double answers the requests at `path` with the fault `kind` from now on.
  static void SetFault(const std::string& path, const std::string& kind) {
    ASSERT_EQ(service_->Fetch("POST", "/__test/fault?path=" + path + "&kind=" + kind).status, 200);
  }

 protected:
  static void SetUpTestSuite() { StartService({}); }
  // As SetUpTestSuite, with more arguments for the double (such as its own files folder).
  static void StartService(const std::vector<std::string>& extraArgs) {
    service_ = new kmvtest::ServiceDoubleProcess;
    std::string error;
    ASSERT_TRUE(service_->Start(&error, extraArgs)) << error;
    // Before other threads run: the SDK stand-ins read it when they connect.
    service_->TrustInThisProcess();
  }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(service_, nullptr);
    ASSERT_TRUE(service_->Reset());
  }

 private:
  inline static kmvtest::ServiceDoubleProcess* service_ = nullptr;
};

// As ServiceDoubleSuite, with the task threads running for the whole suite (fetches and
// uploads report on them).
class ServiceDoubleThreadsSuite : public ServiceDoubleSuite {
 protected:
  static void SetUpTestSuite() { StartServiceAndThreads({}); }
  static void StartServiceAndThreads(const std::vector<std::string>& extraArgs) {
    ServiceDoubleSuite::StartService(extraArgs);
    BaseThreadManager::GetInstance().StartThreads();
  }
  static void TearDownTestSuite() {
    BaseThreadManager::GetInstance().StopThreads();
    ServiceDoubleSuite::TearDownTestSuite();
  }
};

}  // namespace testenv
