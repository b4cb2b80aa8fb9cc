#pragma once

#include <string>

// Process-wide values from which every request's URL, signature, headers and client
// description are made. Start-up fills them (InitApiSettings, then "res/setting.xml"
// may replace the base URL, port, URL head and socket host); the login fills the
// header values. Reads and writes are guarded, so the login may set the token while
// requests are being built on other threads. A base URL that is not https (plain http
// is allowed on loopback only) is refused with an error line in the log and the
// previous one stays.
struct ApiSettings {
  int port = 0;                // 80: no port is written into the URL
  std::string baseUrl;         // scheme and host, no trailing "/"
  std::string pathPrefix;      // between base URL (and port) and the endpoint path
  std::string signSecret;      // API signing secret
  std::string daVersion;       // user agent "da_version/"
  std::string appVersion;      // user agent "app_version/"
  std::string apiVersion;      // user agent "api_version/"
  std::string appName;         // names the channel lookup and the data folder
  std::string urlHead;         // first label of the web site's host
  std::string socketHost;      // lesson WebSocket server
};

// Values set by the login and sent with every later request.
struct ApiHeaderValues {
  std::string token;   // "token: " header
  std::string auth;    // "auth: " header
  std::string cookie;  // "auth" header of the multipart upload
};

// Start-up values: the deployment's compiled-in settings.
void InitApiSettings();

ApiSettings GetApiSettings();
void SetApiSettings(const ApiSettings& settings);

// Single settings, for the "res/setting.xml" reader.
void SetApiBaseUrl(const std::string& baseUrl);
// A host-map entry (SetHostConfig) read from configuration: stored only when it passes
// the same check as the base URL; a refused one is logged and the current value stays.
bool SetConfiguredHost(const std::string& name, const std::string& url);
void SetApiPort(int port);
void SetApiUrlHead(const std::string& urlHead);
void SetApiSocketHost(const std::string& socketHost);

ApiHeaderValues GetApiHeaderValues();
void SetApiHeaderValues(const ApiHeaderValues& values);
void SetLoginToken(const std::string& token);
void SetAuthValue(const std::string& auth);
void SetCookieValue(const std::string& cookie);
