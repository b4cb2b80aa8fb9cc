#pragma once

// The values that tie this build to one deployment of the service: hosts, ports,
// application keys and the secrets shared with the server. The client's start-up
// copies them into the API settings and the host/key maps; the local service double
// includes this header too, so both sides sign and check with the same secrets.
//
// The compiled-in hosts name the production service under the reserved ".example"
// domain. "res/setting.xml" (with the settings key "reading_setting") or a direct
// call of the settings functions points a client elsewhere, e.g. at the double.

namespace deployment {

// ---- API settings ----------------------------------------------------------

// Scheme and host of the REST API, no trailing slash.
inline constexpr char kApiBaseUrl[] = "https://api.kalmorvend.example";
// 80 means "no port in the URL": the port is written only when it is not 80.
inline constexpr int kApiPort = 80;
// Written between base URL (and port) and the endpoint path.
inline constexpr char kApiPathPrefix[] = "";
// Secret that signs every API request (64 letters and digits).
inline constexpr char kApiSignSecret[] =
    "7CsFBNfwmrvP2dXlP3uwPuCmhIEvndWsQiBxpMDJIczbd0bO8SjA0kr7ZttKoPbt";
// Sent as "zr-access-key" with every signed request.
inline constexpr char kApiAccessKey[] = "vlmt";

// Fields of the client description (user agent).
inline constexpr char kUserAgentDaVersion[] = "1";
inline constexpr char kAppVersion[] = "2.4.5.0";
inline constexpr char kUserAgentApiVersion[] = "1";
// Names the per-user data folder and the channel lookup.
inline constexpr char kAppName[] = "Kalmorvend_tea";

// First label of the web site's host for the service-agreement page.
inline constexpr char kUrlHead[] = "www";
// Host name of the lesson WebSocket server.
inline constexpr char kSocketHost[] = "ws.kalmorvend.example";

// ---- Host map (GetHostConfig) ----------------------------------------------

inline constexpr char kHostKeyApiPpt[] = "API_PPT_HOST";
inline constexpr char kHostKeyApiServer[] = "API_SERVER_HOST";
inline constexpr char kHostKeyWeb[] = "WEB_HOST";
inline constexpr char kHostKeyGeetest[] = "API_GEETEST_HOST";

inline constexpr char kApiPptHost[] = "https://api.kalmorvend.example";
inline constexpr char kApiServerHost[] = "https://api.kalmorvend.example";
inline constexpr char kWebHost[] = "https://www.kalmorvend.example";
// Full URL of the captcha page.
inline constexpr char kGeetestHost[] = "https://www.kalmorvend.example/captcha/index.html";

// ---- Key map (GetKeyConfig) ------------------------------------------------

inline constexpr char kKeyNimAppKey[] = "NIM_APPKEY";
inline constexpr char kKeyAgoraAppId[] = "AGORA_APP_ID";
inline constexpr char kKeyBurialPointSecret[] = "BURIALPOINT_SECRET_KEY";
inline constexpr char kKeyApolloApiConfig[] = "APOLLO_API_CONFIG";

inline constexpr char kNimAppKey[] = "1367d74ebce8161d7c09504ea4cde8ed";
inline constexpr char kAgoraAppId[] = "3f2f3f6424f26d105a87c8839d96d529";
// Signs the analytics event reports.
inline constexpr char kBurialPointSecretKey[] = "8b0fc394d9abb2d56af81283b78023d9";
// Path (below the API base URL) of the remote configuration.
inline constexpr char kApolloApiConfig[] = "/config/kmv-config-public/online";

// ---- Customer service ------------------------------------------------------

// The customer-service number shown until the service has given its own
// ("client-contact-tel"); the only compiled-in one.
inline constexpr char kServiceTel[] = "4008123456";

// ---- Storage uploads -------------------------------------------------------

// Where the storage SDK sends uploads (multipart form and resumable blocks).
inline constexpr char kQiniuUploadHost[] = "https://upload.kalmorvend.example";

// ---- Names of "res/setting.xml" entries that go to the API settings --------

inline constexpr char kSettingApiHost[] = "API_HOST";
inline constexpr char kSettingApiPort[] = "API_PORT";
inline constexpr char kSettingSocketHost[] = "SOCKET_HOST";
inline constexpr char kSettingUrlHead[] = "URL_HEAD";

}  // namespace deployment
