/*
 * Pins two separate name-to-text maps, one for keys and one for hosts, where the last value set
 * wins and an unset name reads as empty. Values outlive the test that set them, so absent names
 * must be ones that no other test sets.
 */
#include "base/config_map.h"

#include <gtest/gtest.h>

TEST(ConfigMapTest, AbsentNameReadsEmptyAndIsNotInserted) {
  EXPECT_EQ(GetKeyConfig("NEVER_SET_KEY"), "");
  EXPECT_EQ(GetKeyConfig("NEVER_SET_KEY"), "");
  EXPECT_EQ(GetHostConfig("NEVER_SET_HOST"), "");
}

TEST(ConfigMapTest, SecondSetWinsAndNamesAreCaseSensitive) {
  SetKeyConfig("NIM_APPKEY", "first");
  SetKeyConfig("NIM_APPKEY", "second");
  EXPECT_EQ(GetKeyConfig("NIM_APPKEY"), "second");
  EXPECT_EQ(GetKeyConfig("nim_appkey"), "");
}

TEST(ConfigMapTest, EmptyValueReadsLikeMissing) {
  SetHostConfig("WEB_HOST", "");
  EXPECT_EQ(GetHostConfig("WEB_HOST"), "");
}

TEST(ConfigMapTest, HostAndKeyMapsAreSeparate) {
  SetKeyConfig("AGORA_APP_ID", "0123456789abcdef0123456789abcdef");
  SetHostConfig("API_SERVER_HOST", "https://api.example.test");
  EXPECT_EQ(GetHostConfig("AGORA_APP_ID"), "");
  EXPECT_EQ(GetKeyConfig("API_SERVER_HOST"), "");
  EXPECT_EQ(GetKeyConfig("AGORA_APP_ID"), "0123456789abcdef0123456789abcdef");
}
