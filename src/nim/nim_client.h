#pragma once

// The SDK's client functions: start-up and shut-down of the SDK (which load and unload
// libnim.so for every module), login and logout, the account's other devices and the
// login-state notices. Results reach the callbacks on task thread 3.

#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "nim/nim_sdk_instance.h"

// What NimClient::Init writes into the SDK's init JSON.
struct NimClientConfig {
  std::string database_encrypt_key_;
  bool preload_attach_ = true;
  int32_t preload_image_quality_ = -1;
  std::string preload_image_resize_;
  int32_t sdk_log_level_ = 5;
  bool sync_session_ack_ = true;
  int32_t login_max_retry_times_ = 0;
  bool use_https_ = false;
  bool team_notification_unread_count_ = false;
  bool animated_image_thumbnail_enabled_ = false;
  bool client_antispam_ = false;
  bool team_msg_ack_ = false;
  bool caching_markread_ = false;
  uint32_t caching_markread_time_ = 1000;
  uint32_t caching_markread_count_ = 10;
  std::string server_conf_file_path_;
  bool use_private_server_ = false;
  std::string lbs_address_;
  std::string nos_lbs_address_;
  std::string default_link_address_;
  std::string upload_statistics_address_;  // "nos_uploader"
  std::string nos_uploader_host_;
  std::string rsa_module_;  // "module"
  int32_t rsa_version_ = 0;
  std::string nos_download_address_;
  std::string nos_accelerate_host_;
  std::string nos_accelerate_address_;
  std::string nt_server_address_;
  bool upload_statistics_data_ = true;
};

namespace nim {

struct LoginRes {
  int32_t res_code_ = 0;
  bool relogin_ = false;
  uint32_t login_step_ = 0;
  std::list<OtherClientPres> other_clients_;
  bool retrying_ = true;
};

struct KickoutRes {
  uint32_t client_type_ = 0;
  uint32_t kick_reason_ = 0;
};

struct KickOtherRes {
  int32_t res_code_ = 0;
  std::list<std::string> device_ids_;
};

struct MultiSpotLoginRes {
  uint32_t notify_type_ = 0;
  std::list<OtherClientPres> other_clients_;
};

}  // namespace nim

class NimClient {
 public:
  using LoginCallback = std::function<void(const nim::LoginRes&)>;
  using LogoutCallback = std::function<void(nim::NIMResCode)>;
  using DisconnectCallback = std::function<void()>;
  using KickoutCallback = std::function<void(const nim::KickoutRes&)>;
  using KickOtherCallback = std::function<void(const nim::KickOtherRes&)>;
  using MultiSpotLoginCallback = std::function<void(const nim::MultiSpotLoginRes&)>;
  // (result code, switch on).
  using MultiportPushConfigCallback = std::function<void(int, bool)>;

  // Loads libnim.so from install_dir ("" or ending with "/") and starts the SDK.
  // False when the library does not load or the SDK refuses the configuration.
  static bool Init(const std::string& app_key, const std::string& app_data_dir,
                   const std::string& app_install_dir, const NimClientConfig& config);
  // Stops the SDK and unloads the library.
  static void Cleanup(const std::string& json_extension = "");
  // The init JSON text that Init hands to the SDK.
  static std::string InitJson(const std::string& app_key, const NimClientConfig& config);

  // False, with no call, when app_key, account or token is empty or the SDK is not
  // loaded. The callback gets every login report of the attempt.
  static bool Login(const std::string& app_key, const std::string& account,
                    const std::string& password, const LoginCallback& callback,
                    const std::string& json_extension = "");
  static void Relogin(const std::string& json_extension = "");
  static void Logout(int logout_type, const LogoutCallback& callback,
                     const std::string& json_extension = "");
  // False, with no call, for an empty list or a missing export.
  static bool KickOtherClient(const std::list<std::string>& client_ids);
  // The SDK's login state; 0 when the SDK is not loaded.
  static int GetLoginState(const std::string& json_extension = "");
  static void SetMultiportPushConfig(bool switch_on, const MultiportPushConfigCallback& callback,
                                     const std::string& json_extension = "");
  static void GetMultiportPushConfig(const MultiportPushConfigCallback& callback,
                                     const std::string& json_extension = "");

  static void RegDisconnectCb(const DisconnectCallback& cb, const std::string& json_extension = "");
  static void RegKickoutCb(const KickoutCallback& cb, const std::string& json_extension = "");
  static void RegKickoutOtherClientCb(const KickOtherCallback& cb,
                                      const std::string& json_extension = "");
  static void RegMultispotLoginNotifyCb(const MultiSpotLoginCallback& cb,
                                        const std::string& json_extension = "");
  static void RegAutoReloginCb(const LoginCallback& cb, const std::string& json_extension = "");
  static void RegSyncMultiportPushConfigCb(const MultiportPushConfigCallback& cb,
                                           const std::string& json_extension = "");
  // Releases the notice callbacks but the push-configuration one; after Cleanup only.
  static void UnregisterCallbacks();

  // Callbacks of the SDK.
  static void LoginCallbackWrapper(const char* json, const void* user_data);
  static void LogoutCallbackWrapper(const char* json, const void* user_data);
  static void DisconnectCallbackWrapper(const char* json, const void* user_data);
  static void KickoutCallbackWrapper(const char* json, const void* user_data);
  static void KickoutOtherClientCallbackWrapper(const char* json, const void* user_data);
  static void MultispotLoginNotifyCallbackWrapper(const char* json, const void* user_data);
  static void MultiportPushConfigCallbackWrapper(int rescode, const char* content,
                                                 const char* unused, const void* user_data);
  static void SyncMultiportPushConfigCallbackWrapper(int rescode, const char* content,
                                                     const char* unused, const void* user_data);

  // Readers of the SDK's results (records at their defaults for texts that are not
  // JSON objects).
  static nim::LoginRes ParseLoginRes(const std::string& json);
  static nim::NIMResCode ParseLogoutRes(const std::string& json);
  static nim::KickoutRes ParseKickoutRes(const std::string& json);
  static nim::KickOtherRes ParseKickOtherRes(const std::string& json);
  static nim::MultiSpotLoginRes ParseMultiSpotLoginRes(const std::string& json);
};
