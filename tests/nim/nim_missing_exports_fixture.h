#pragma once

// A started libnim.so that lacks nearly every export (the partial library of this
// folder): operations must print the missing names and never call back.

#include <gtest/gtest.h>

#include <string>

#include "base/base_thread_manager.h"
#include "nim/nim_client.h"

#ifndef NIM_PARTIAL_SDK_DIR
#error NIM_PARTIAL_SDK_DIR names the folder of the partial libnim.so
#endif

namespace nimtest {

class NimMissingExports : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BaseThreadManager::GetInstance().StartThreads(); }
  static void TearDownTestSuite() { BaseThreadManager::GetInstance().StopThreads(); }
  void SetUp() override {
    ASSERT_TRUE(NimClient::Init("k", "Kalmorvend_tea", std::string(NIM_PARTIAL_SDK_DIR) + "/",
                                NimClientConfig()));
  }
  void TearDown() override { NimClient::Cleanup(); }
};

}  // namespace nimtest
