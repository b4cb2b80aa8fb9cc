/*
 * Keeps the API settings and the login's header values in two process-wide records behind one
 * reader/writer lock. Getters return a copy of a whole record, made under the shared lock; the
 * setters of these records change them through Write, under the exclusive one. URLs are checked
 * before that lock is taken, so a slow check or its log line holds up no reader.
 */
#include "api/api_settings.h"

#include <mutex>
#include <shared_mutex>

#include "api/api_log.h"
#include "api/deployment.h"
#include "base/config_map.h"
#include "base/utf_util.h"
#include "sdk/common/curl_policy.h"

namespace {

std::shared_mutex& SettingsMutex() {
  static std::shared_mutex mutex;
  return mutex;
}

ApiSettings& Settings() {
  static ApiSettings settings;
  return settings;
}

ApiHeaderValues& HeaderValues() {
  static ApiHeaderValues values;
  return values;
}

// The change runs with the lock held, and the mutex is not recursive: calling a getter or Write
// from inside it could deadlock.
template <typename F>
void Write(F&& change) {
  std::unique_lock<std::shared_mutex> lock(SettingsMutex());
  change();
}

// Configured URLs get login headers and page loads: only https (or the local service
// double on loopback) may be one. A refused URL leaves the previous one.
bool AcceptConfiguredUrl(const std::wstring& what, const std::string& url) {
  // The built-in address passes (a test keeps it so): reading it here would open libcurl
  // at every start, long before the first request needs it.
  if (url == deployment::kApiBaseUrl) return true;
  std::string why;
  if (kmv_sdk::CheckConfiguredUrl(url, &why)) return true;
  api_log::Write(api_log::kErr, "api_caller", __LINE__, L"{0} refused: {1}",
                 {what, UTF8ToUTF16(why)});
  return false;
}

bool AcceptBaseUrl(const std::string& baseUrl) {
  return AcceptConfiguredUrl(L"API base URL", baseUrl);
}

}  // namespace

void InitApiSettings() {
  ApiSettings s;
  s.port = deployment::kApiPort;
  s.baseUrl = deployment::kApiBaseUrl;
  s.pathPrefix = deployment::kApiPathPrefix;
  s.signSecret = deployment::kApiSignSecret;
  s.daVersion = deployment::kUserAgentDaVersion;
  s.appVersion = deployment::kAppVersion;
  s.apiVersion = deployment::kUserAgentApiVersion;
  s.appName = deployment::kAppName;
  s.urlHead = deployment::kUrlHead;
  s.socketHost = deployment::kSocketHost;
  SetApiSettings(s);
}

// The copy is finished before the lock is released, so a caller never sees a record in the middle
// of an update.
ApiSettings GetApiSettings() {
  std::shared_lock<std::shared_mutex> lock(SettingsMutex());
  return Settings();
}

// A refused base URL costs only that field: with port 8080 and a plain http address on a public
// host, the port is stored and the old address stays, empty if none was set before.
void SetApiSettings(const ApiSettings& settings) {
  const bool accepted = AcceptBaseUrl(settings.baseUrl);
  Write([&] {
    // Read under the same lock as the assignment, so that an address set by another thread since
    // the check is kept.
    const std::string previous = Settings().baseUrl;
    Settings() = settings;
    if (!accepted) Settings().baseUrl = previous;
  });
}

void SetApiBaseUrl(const std::string& baseUrl) {
  if (!AcceptBaseUrl(baseUrl)) return;
  Write([&] { Settings().baseUrl = baseUrl; });
}

bool SetConfiguredHost(const std::string& name, const std::string& url) {
  if (!AcceptConfiguredUrl(L"host " + UTF8ToUTF16(name), url)) return false;
  SetHostConfig(name, url);
  return true;
}

void SetApiPort(int port) {
  Write([&] { Settings().port = port; });
}

void SetApiUrlHead(const std::string& urlHead) {
  Write([&] { Settings().urlHead = urlHead; });
}

void SetApiSocketHost(const std::string& socketHost) {
  Write([&] { Settings().socketHost = socketHost; });
}

ApiHeaderValues GetApiHeaderValues() {
  std::shared_lock<std::shared_mutex> lock(SettingsMutex());
  return HeaderValues();
}

void SetApiHeaderValues(const ApiHeaderValues& values) {
  Write([&] { HeaderValues() = values; });
}

// Replaces the token alone; auth and cookie stay, whereas SetApiHeaderValues overwrites all three.
void SetLoginToken(const std::string& token) {
  Write([&] { HeaderValues().token = token; });
}

void SetAuthValue(const std::string& auth) {
  Write([&] { HeaderValues().auth = auth; });
}

void SetCookieValue(const std::string& cookie) {
  Write([&] { HeaderValues().cookie = cookie; });
}
