/*
 * Lets callers use the SDK's C client functions with std::function callbacks and parsed records. A
 * call stores the callback in a holder and gives the SDK a static wrapper plus the holder's
 * address as user_data; the wrapper finds the function again through user_data, reads the SDK's
 * text where it matters and posts a copy of function and result to the UI helper. Notices and
 * login attempts keep their holder in a slot chosen by a tag, while logout and push-configuration
 * requests use a one-time holder that their wrapper frees. Init comes first, as it opens the
 * library in which the other calls find their functions.
 */
#include "nim/nim_client.h"

namespace {

// Tags of the registration slots.
struct DisconnectSlot;
struct KickoutSlot;
struct KickOtherSlot;
struct MultiSpotSlot;
struct AutoReloginSlot;
struct PushSyncSlot;
// The tag keeps apart registrations with the same function type: LoginCallback is stored under
// this tag and under AutoReloginSlot, so a new login does not displace the auto-relogin callback.
// The tags need no definition, as they serve only as template arguments.
struct LoginAttemptSlot;

// Posts (callback copy, record) when the holder holds a function.
template <typename F, typename R>
void PostRecord(const void* user_data, const R& record) {
  if (!nim::HasFunction<F>(user_data)) return;
  // The function is copied now because the task runs later, when the holder may be gone:
  // LogoutCallbackWrapper frees it as soon as this returns. The record is captured by value for
  // the same reason, since it usually refers to a temporary of the caller.
  F callback = *nim::HolderOf<F>(user_data);
  nim::PostToUiHelper([callback, record] { callback(record); });
}

// Serves both the one-time and the registered push-configuration wrapper, so it leaves the holder
// alone and the caller decides about freeing it. The switch counts as on only with a success code,
// a JSON object as content and a switch_open of 1. A false can therefore mean off, a failure or an
// unreadable text, and the callback has to look at rescode as well.
void DeliverPushConfig(int rescode, const char* content, const void* user_data) {
  using Callback = NimClient::MultiportPushConfigCallback;
  if (!nim::HasFunction<Callback>(user_data)) return;
  Json::Value value;
  bool on = false;
  if (rescode == nim::kNIMResSuccess && nim::ParseJsonObject(nim::PCharToString(content), value))
    on = nim::JsonInt(nim::JsonMember(value, "switch_open")) == 1;
  Callback callback = *nim::HolderOf<Callback>(user_data);
  // Failures too reach the caller on task thread 3, like every other result.
  nim::PostToUiHelper([callback, rescode, on] { callback(rescode, on); });
}

}  // namespace

// Builds the root object with app_key and global_config, plus the server file path and the private
// server block when they are configured. Values are written without a check, so the default
// preload_image_quality_ goes out as -1.
std::string NimClient::InitJson(const std::string& app_key, const NimClientConfig& config) {
  Json::Value global;
  global["db_encrypt_key"] = config.database_encrypt_key_;
  global["preload_attach"] = config.preload_attach_;
  global["preload_image_quality"] = config.preload_image_quality_;
  global["preload_image_resize"] = config.preload_image_resize_;
  global["sdk_log_level"] = config.sdk_log_level_;
  global["sync_session_ack"] = config.sync_session_ack_;
  global["login_retry_max_times"] = config.login_max_retry_times_;
  global["https_enabled"] = config.use_https_;
  global["team_notification_unread_count"] = config.team_notification_unread_count_;
  global["animated_image_thumbnail_enabled"] = config.animated_image_thumbnail_enabled_;
  global["client_antispam"] = config.client_antispam_;
  global["team_msg_ack"] = config.team_msg_ack_;
  global["caching_markread_enabled"] = config.caching_markread_;
  global["caching_markread_time"] = config.caching_markread_time_;
  global["caching_markread_count"] = config.caching_markread_count_;
  Json::Value root;
  if (!config.server_conf_file_path_.empty())
    root["server_conf_file_path"] = config.server_conf_file_path_;
  // Addresses and RSA values left in the configuration have no effect while the flag is off.
  if (config.use_private_server_) {
    Json::Value server;
    server["lbs"] = config.lbs_address_;
    server["nos_lbs"] = config.nos_lbs_address_;
    server["link"] = config.default_link_address_;
    server["nos_uploader"] = config.upload_statistics_address_;
    server["nos_uploader_host"] = config.nos_uploader_host_;
    server["module"] = config.rsa_module_;
    server["version"] = config.rsa_version_;
    server["nos_downloader"] = config.nos_download_address_;
    server["nos_accelerate_host"] = config.nos_accelerate_host_;
    server["nos_accelerate"] = config.nos_accelerate_address_;
    server["nt_server"] = config.nt_server_address_;
    root["private_server_setting"] = server;
    // This belongs to global_config, so it has to be set before global is copied into root below;
    // a later change to global would not reach the text. Without a private server,
    // upload_statistics_data_ is not written at all.
    global["is_upload_statistics_data"] = config.upload_statistics_data_;
  }
  root["global_config"] = global;
  root["app_key"] = app_key;
  return nim::JsonToCompactString(root);
}

bool NimClient::Init(const std::string& app_key, const std::string& app_data_dir,
                     const std::string& app_install_dir, const NimClientConfig& config) {
  // The library has to be open before nim_client_init can be looked up in it.
  if (!nim::OpenClientInstance(app_install_dir)) return false;
  const std::string json = InitJson(app_key, config);
  return NIM_CLIENT_EXPORT(nim_client_init)
      .fn(app_data_dir.c_str(), app_install_dir.c_str(), json.c_str());
}

void NimClient::Cleanup(const std::string& json_extension) {
  // Runs while the library is still open, because the function being called lives in it.
  NIM_CLIENT_EXPORT(nim_client_cleanup).fn(json_extension.c_str());
  nim::CloseClientInstance();
}

bool NimClient::Login(const std::string& app_key, const std::string& account,
                      const std::string& password, const LoginCallback& callback,
                      const std::string& json_extension) {
  if (app_key.empty() || account.empty() || password.empty()) return false;
  auto login = NIM_CLIENT_EXPORT(nim_client_login);
  // Leaving before the slot is touched keeps the previous attempt's holder in place when no login
  // is sent.
  if (!login.found) return false;
  // Every report of the attempt comes with this holder, and a late one may still arrive
  // after the next attempt; so an attempt's holder is retired, never freed.
  const void* holder = nim::Slot<LoginCallback, LoginAttemptSlot>().Replace(callback, false);
  login.fn(app_key.c_str(), account.c_str(), password.c_str(), json_extension.c_str(),
           &NimClient::LoginCallbackWrapper, holder);
  // True says only that the request was handed over; whether the login worked is told by the
  // LoginRes records given to the callback.
  return true;
}

void NimClient::Relogin(const std::string& json_extension) {
  NIM_CLIENT_EXPORT(nim_client_relogin).fn(json_extension.c_str());
}

void NimClient::Logout(int logout_type, const LogoutCallback& callback,
                       const std::string& json_extension) {
  auto logout = NIM_CLIENT_EXPORT(nim_client_logout);
  // The holder is created only when the call will be made. LogoutCallbackWrapper is what frees it,
  // so without a call it would leak; the callback is then not run.
  if (!logout.found) return;
  logout.fn(logout_type, json_extension.c_str(), &NimClient::LogoutCallbackWrapper,
            nim::NewHolder(callback));
}

bool NimClient::KickOtherClient(const std::list<std::string>& client_ids) {
  if (client_ids.empty()) return false;
  Json::Value root;
  // Indexing creates the member and append makes it an array, so the ids "a" and "b" give
  // {"device_ids":["a","b"]}.
  for (const std::string& id : client_ids) root["device_ids"].append(id);
  auto kick = NIM_CLIENT_EXPORT(nim_client_kick_other_client);
  kick.fn(nim::JsonToCompactString(root).c_str());
  // Tells whether the function was there to call, not whether a device was really kicked.
  return kick.found;
}

int NimClient::GetLoginState(const std::string& json_extension) {
  return NIM_CLIENT_EXPORT(nim_client_get_login_state).fn(json_extension.c_str());
}

void NimClient::SetMultiportPushConfig(bool switch_on, const MultiportPushConfigCallback& callback,
                                       const std::string& json_extension) {
  auto set = NIM_CLIENT_EXPORT(nim_client_set_multiport_push_config);
  // As in Logout, no holder is made unless the wrapper that frees it can be reached.
  if (!set.found) return;
  Json::Value value;
  // The switch travels as a number, not as a JSON boolean: true gives {"switch_open":1} and false
  // gives {"switch_open":2}. DeliverPushConfig reads 1 back as on.
  value["switch_open"] = switch_on ? 1 : 2;
  set.fn(nim::JsonToCompactString(value).c_str(), json_extension.c_str(),
         &NimClient::MultiportPushConfigCallbackWrapper, nim::NewHolder(callback));
}

void NimClient::GetMultiportPushConfig(const MultiportPushConfigCallback& callback,
                                       const std::string& json_extension) {
  auto get = NIM_CLIENT_EXPORT(nim_client_get_multiport_push_config);
  if (!get.found) return;
  get.fn(json_extension.c_str(), &NimClient::MultiportPushConfigCallbackWrapper,
         nim::NewHolder(callback));
}

void NimClient::RegDisconnectCb(const DisconnectCallback& cb, const std::string& json_extension) {
  // The callback goes into its slot first, because the SDK is given the holder's address as
  // user_data. That address must stay valid as long as notices can arrive, so the wrapper does not
  // free it. The other notice registrations below work the same way.
  const void* holder = nim::Slot<DisconnectCallback, DisconnectSlot>().Replace(cb, true);
  NIM_CLIENT_EXPORT(nim_client_reg_disconnect_cb)
      .fn(json_extension.c_str(), &NimClient::DisconnectCallbackWrapper, holder);
}

void NimClient::RegKickoutCb(const KickoutCallback& cb, const std::string& json_extension) {
  const void* holder = nim::Slot<KickoutCallback, KickoutSlot>().Replace(cb, true);
  NIM_CLIENT_EXPORT(nim_client_reg_kickout_cb)
      .fn(json_extension.c_str(), &NimClient::KickoutCallbackWrapper, holder);
}

void NimClient::RegKickoutOtherClientCb(const KickOtherCallback& cb,
                                        const std::string& json_extension) {
  const void* holder = nim::Slot<KickOtherCallback, KickOtherSlot>().Replace(cb, true);
  NIM_CLIENT_EXPORT(nim_client_reg_kickout_other_client_cb)
      .fn(json_extension.c_str(), &NimClient::KickoutOtherClientCallbackWrapper, holder);
}

void NimClient::RegMultispotLoginNotifyCb(const MultiSpotLoginCallback& cb,
                                          const std::string& json_extension) {
  const void* holder = nim::Slot<MultiSpotLoginCallback, MultiSpotSlot>().Replace(cb, true);
  NIM_CLIENT_EXPORT(nim_client_reg_multispot_login_notify_cb)
      .fn(json_extension.c_str(), &NimClient::MultispotLoginNotifyCallbackWrapper, holder);
}

// Shares LoginCallbackWrapper with Login, as both kinds of report are read into a LoginRes; the
// holder in user_data decides which callback receives it.
void NimClient::RegAutoReloginCb(const LoginCallback& cb, const std::string& json_extension) {
  const void* holder = nim::Slot<LoginCallback, AutoReloginSlot>().Replace(cb, true);
  NIM_CLIENT_EXPORT(nim_client_reg_auto_relogin_cb)
      .fn(json_extension.c_str(), &NimClient::LoginCallbackWrapper, holder);
}

void NimClient::RegSyncMultiportPushConfigCb(const MultiportPushConfigCallback& cb,
                                             const std::string& json_extension) {
  // Paired with the Sync wrapper, not the one used by Set and Get: that one frees its holder after
  // a single result, while this holder must serve every later change.
  const void* holder = nim::Slot<MultiportPushConfigCallback, PushSyncSlot>().Replace(cb, true);
  NIM_CLIENT_EXPORT(nim_client_reg_sync_multiport_push_config_cb)
      .fn(json_extension.c_str(), &NimClient::SyncMultiportPushConfigCallbackWrapper, holder);
}

// The SDK has these holders' addresses as user_data, so releasing them while it can still call a
// wrapper could leave that wrapper reading a dead holder. The slot of the login attempt is not
// touched here.
void NimClient::UnregisterCallbacks() {
  nim::Slot<LoginCallback, AutoReloginSlot>().Release();
  nim::Slot<KickoutCallback, KickoutSlot>().Release();
  nim::Slot<DisconnectCallback, DisconnectSlot>().Release();
  nim::Slot<MultiSpotLoginCallback, MultiSpotSlot>().Release();
  nim::Slot<KickOtherCallback, KickOtherSlot>().Release();
}

// ---- readers ----

nim::LoginRes NimClient::ParseLoginRes(const std::string& json) {
  nim::LoginRes res;
  Json::Value value;
  // An unreadable text leaves the defaults, which are res_code_ 0 and retrying_ true. Once the
  // text is parsed, retrying_ is overwritten by what JsonBool returns, even when the member is
  // absent.
  if (!nim::ParseJsonObject(json, value)) return res;
  res.res_code_ = nim::JsonInt(nim::JsonMember(value, "err_code"));
  res.relogin_ = nim::JsonBool(nim::JsonMember(value, "relogin"));
  res.login_step_ = nim::JsonUInt(nim::JsonMember(value, "login_step"));
  nim::ParseOtherClientsPres(nim::JsonMember(value, "other_clients_pres"), res.other_clients_);
  res.retrying_ = nim::JsonBool(nim::JsonMember(value, "retrying"));
  return res;
}

// A text that is no JSON object is reported as success. The cast does not check err_code, so a
// number without an enumerator can reach the callback too.
nim::NIMResCode NimClient::ParseLogoutRes(const std::string& json) {
  Json::Value value;
  if (!nim::ParseJsonObject(json, value)) return nim::kNIMResSuccess;
  return static_cast<nim::NIMResCode>(nim::JsonInt(nim::JsonMember(value, "err_code")));
}

nim::KickoutRes NimClient::ParseKickoutRes(const std::string& json) {
  nim::KickoutRes res;
  Json::Value value;
  if (!nim::ParseJsonObject(json, value)) return res;
  res.client_type_ = nim::JsonUInt(nim::JsonMember(value, "client_type"));
  res.kick_reason_ = nim::JsonUInt(nim::JsonMember(value, "reason_code"));
  return res;
}

nim::KickOtherRes NimClient::ParseKickOtherRes(const std::string& json) {
  nim::KickOtherRes res;
  Json::Value value;
  if (!nim::ParseJsonObject(json, value)) return res;
  res.res_code_ = nim::JsonInt(nim::JsonMember(value, "err_code"));
  nim::JsonArrayToStrList(nim::JsonMember(value, "device_ids"), res.device_ids_);
  return res;
}

nim::MultiSpotLoginRes NimClient::ParseMultiSpotLoginRes(const std::string& json) {
  nim::MultiSpotLoginRes res;
  Json::Value value;
  if (!nim::ParseJsonObject(json, value)) return res;
  res.notify_type_ = nim::JsonUInt(nim::JsonMember(value, "multi_spot_notiy_type"));
  nim::ParseOtherClientsPres(nim::JsonMember(value, "other_clients_pres"), res.other_clients_);
  return res;
}

// ---- callbacks of the SDK ----

void NimClient::LoginCallbackWrapper(const char* json, const void* user_data) {
  // Tested before PostRecord tests it again, so that no text is parsed when nobody listens. The
  // holder is not freed, because further reports can come with the same one.
  if (!nim::HasFunction<LoginCallback>(user_data)) return;
  PostRecord<LoginCallback>(user_data, ParseLoginRes(nim::PCharToString(json)));
}

void NimClient::LogoutCallbackWrapper(const char* json, const void* user_data) {
  // Only the pointer is tested, not the function: a holder with an empty function must still get
  // to FreeHolder, and PostRecord skips the post for it.
  if (!user_data) return;
  PostRecord<LogoutCallback>(user_data, ParseLogoutRes(nim::PCharToString(json)));
  // Possible at once because the posted task has its own copy. The holder is gone afterwards, so
  // it can serve just one result of one Logout call.
  nim::FreeHolder<LogoutCallback>(user_data);
}

void NimClient::DisconnectCallbackWrapper(const char*, const void* user_data) {
  if (!nim::HasFunction<DisconnectCallback>(user_data)) return;
  DisconnectCallback callback = *nim::HolderOf<DisconnectCallback>(user_data);
  // With no arguments to bind, the copied function is itself the task; the SDK's text is ignored.
  nim::PostToUiHelper(callback);
}

void NimClient::KickoutCallbackWrapper(const char* json, const void* user_data) {
  if (!nim::HasFunction<KickoutCallback>(user_data)) return;
  PostRecord<KickoutCallback>(user_data, ParseKickoutRes(nim::PCharToString(json)));
}

void NimClient::KickoutOtherClientCallbackWrapper(const char* json, const void* user_data) {
  if (!nim::HasFunction<KickOtherCallback>(user_data)) return;
  PostRecord<KickOtherCallback>(user_data, ParseKickOtherRes(nim::PCharToString(json)));
}

void NimClient::MultispotLoginNotifyCallbackWrapper(const char* json, const void* user_data) {
  if (!nim::HasFunction<MultiSpotLoginCallback>(user_data)) return;
  PostRecord<MultiSpotLoginCallback>(user_data, ParseMultiSpotLoginRes(nim::PCharToString(json)));
}

void NimClient::MultiportPushConfigCallbackWrapper(int rescode, const char* content, const char*,
                                                   const void* user_data) {
  // As for logout, an empty function must not keep the holder from being freed below.
  if (!user_data) return;
  DeliverPushConfig(rescode, content, user_data);
  nim::FreeHolder<MultiportPushConfigCallback>(user_data);
}

void NimClient::SyncMultiportPushConfigCallbackWrapper(int rescode, const char* content,
                                                       const char*, const void* user_data) {
  // The holder is left alive, since the next change of the configuration arrives with the same
  // one.
  DeliverPushConfig(rescode, content, user_data);
}
