#pragma once

// The service double as the sign-in tests use it: the chain's paths, a fresh client per
// test, scripted faults and the count of requests that reached a path.

#include <gtest/gtest.h>

#include <string>

#include "api/https_client.h"
#include "common/meta_types.h"
#include "homepage/dictionary_manager.h"
#include "support/service_suite.h"

namespace logintest {

inline constexpr char kLogin[] = "/member/external/teacher/login";
inline constexpr char kContent[] = "/member/external/common-member/content-item/type";
inline constexpr char kFinished[] = "/member/external/teacher/getFinished";
inline constexpr char kDetail[] = "/member/external/teacher/detail";
inline constexpr char kConfig[] = "/member/external/getConfigByType";
inline constexpr char kToken[] = "/im/external/im/ext-login-token";

class LoginServiceSuite : public testenv::ServiceDoubleSuite {
 protected:
  static void SetUpTestSuite() {
    ServiceDoubleSuite::SetUpTestSuite();
    RegisterMetaTypes();
    // As start-up does: the sign-in loads its content items into the homepage's cache.
    InstallContentItemLoader();
  }
  void SetUp() override {
    ServiceDoubleSuite::SetUp();
    PointClientAtService();
    CHttpClient::GetInstance().SetTimeouts(20000, 30000);
    DictionaryManager::Instance().ClearForTesting();
    demo_ = Service().DemoTeacher();
  }
  void TearDown() override { CHttpClient::GetInstance().SetTimeouts(20000, 30000); }

  // The endpoint answers with `kind` (server_error, not_json, missing_field, timeout,
  // hold, body) until the next reset.
  void SetFault(const std::string& path, const std::string& kind, const std::string& body = "",
                long delayMs = 3000) {
    ASSERT_EQ(Service()
                  .Fetch("POST", "/__test/fault?path=" + path + "&kind=" + kind +
                                     "&delay_ms=" + std::to_string(delayMs),
                         body)
                  .status,
              200);
  }
  int Count(const std::string& path) { return static_cast<int>(Service().Requests(path).size()); }
  // Requests the double holds for a "hold" fault, and their release.
  int HeldRequests() {
    Json::Value reply;
    Json::Reader().parse(Service().Fetch("GET", "/__test/held").body, reply);
    return reply.isObject() ? reply["held"].asInt() : -1;
  }
  void ReleaseHeld() { ASSERT_EQ(Service().Fetch("POST", "/__test/release").status, 200); }

  Json::Value demo_;
};

}  // namespace logintest
