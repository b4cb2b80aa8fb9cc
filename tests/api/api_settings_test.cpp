#include <gtest/gtest.h>

#include "api/api_settings.h"
#include "api/deployment.h"
#include "api/log_capture.h"
#include "base/config_map.h"
#include "sdk/common/curl_policy.h"

namespace {

// Every request carries the login headers to the API base URL, so only https may
// become one; plain http only on loopback, where the local service double runs.
TEST(ApiSettingsTest, BaseUrlMustBeHttpsOrLoopback) {
  struct Case {
    const char* url;
    bool accepted;
  };
  const Case cases[] = {
      {"https://api.kalmorvend.example", true},
      {"HTTPS://api.kalmorvend.example", true},
      {"https://127.0.0.1", true},
      {"http://127.0.0.1", true},
      {"http://127.1.2.3", true},
      {"http://localhost", true},
      {"http://[::1]", true},
      {"http://api.kalmorvend.example", false},
      {"http://127.0.0.1.evil.example", false},
      {"http://localhost.evil.example", false},
      {"ftp://api.kalmorvend.example", false},
      {"wss://api.kalmorvend.example", false},
      {"api.kalmorvend.example", false},
      {"https://", false},
      {"", false},
  };
  // Start-up takes the built-in address without reading it: it must pass on its own.
  EXPECT_TRUE(kmv_sdk::CheckConfiguredUrl(deployment::kApiBaseUrl, nullptr));
  InitApiSettings();
  const std::string start = GetApiSettings().baseUrl;
  for (const auto& c : cases) {
    SetApiBaseUrl(start);
    LogCapture log;
    SetApiBaseUrl(c.url);
    EXPECT_EQ(GetApiSettings().baseUrl, c.accepted ? c.url : start) << c.url;
    const auto refusals = log.Starting(L"API base URL refused: ");
    ASSERT_EQ(refusals.size(), c.accepted ? 0u : 1u) << c.url;
    if (!c.accepted) {
      EXPECT_EQ(refusals[0].level, api_log::kErr);
    }

    // The whole-record setter keeps the other values and refuses the same.
    ApiSettings s = GetApiSettings();
    SetApiBaseUrl(start);
    s.baseUrl = c.url;
    s.port = 8443;
    SetApiSettings(s);
    EXPECT_EQ(GetApiSettings().baseUrl, c.accepted ? c.url : start) << c.url;
    EXPECT_EQ(GetApiSettings().port, 8443);
  }
  InitApiSettings();
}

// The host-map entries read from configuration pass the same check; a refused one is
// logged with its reason and the value already there (the compiled-in host) stays.
TEST(ApiSettingsTest, ConfiguredHostsMustBeHttpsOrLoopback) {
  struct Case {
    const char* url;
    bool accepted;
  };
  const Case cases[] = {
      {"https://web.kalmorvend.example", true},
      {"http://127.0.0.1:8443", true},
      {"http://localhost", true},
      {"http://web.kalmorvend.example", false},
      {"http://127.0.0.1.evil.example", false},
      {"ftp://web.kalmorvend.example", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"web.kalmorvend.example", false},
      {"", false},
  };
  const std::string compiledIn = "https://compiled.kalmorvend.example";
  for (const auto& c : cases) {
    SetHostConfig("WEB_HOST", compiledIn);
    LogCapture log;
    EXPECT_EQ(SetConfiguredHost("WEB_HOST", c.url), c.accepted) << c.url;
    EXPECT_EQ(GetHostConfig("WEB_HOST"), c.accepted ? c.url : compiledIn) << c.url;
    const auto refusals = log.Starting(L"host WEB_HOST refused: ");
    ASSERT_EQ(refusals.size(), c.accepted ? 0u : 1u) << c.url;
    if (!c.accepted) {
      EXPECT_EQ(refusals[0].level, api_log::kErr);
      EXPECT_NE(refusals[0].message.find(L"not"), std::wstring::npos) << "the reason is logged";
    }
  }
  SetHostConfig("WEB_HOST", "");
}

TEST(ApiSettingsTest, OriginsCompareSchemeHostAndPort) {
  using kmv_sdk::OriginOf;
  EXPECT_EQ(OriginOf("https://Api.Example/a?b=1"), "https://api.example:443");
  EXPECT_EQ(OriginOf("https://api.example:443/x"), OriginOf("https://api.example/y"));
  EXPECT_NE(OriginOf("https://api.example/"), OriginOf("https://api.example:8443/"));
  EXPECT_NE(OriginOf("https://api.example/"), OriginOf("http://api.example/"));
  EXPECT_NE(OriginOf("https://127.0.0.1/"), OriginOf("https://localhost/"));
  EXPECT_EQ(OriginOf("not a url"), "");
}

}  // namespace
