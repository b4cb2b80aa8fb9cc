/*
 * Declares a class of static methods over the SDK's user functions, together with the event type
 * for list changes. Queries and updates take a callback that answers that one call, while the two
 * Reg methods set callbacks that serve repeated notifications. A relationship event carries raw
 * text, so its receiver looks at type_ and calls the Parse method that fits. The wrappers at the
 * end are public because their addresses are given to the SDK; application code has no reason to
 * call them.
 */
#pragma once

// The SDK's user functions: name cards (cached and from the server), one's own card,
// the black and mute lists and their change callbacks. Results reach the callbacks on
// task thread 3.

#include <functional>
#include <list>
#include <string>

#include "nim/nim_sdk_instance.h"
#include "nim/user_name_card.h"

namespace nim {

// type 1 black-list change, 2 mute-list change, 3 both lists; content is the SDK's text.
struct SpecialRelationshipChangeEvent {
  // The default 0 fits none of the Parse methods, so each of them refuses an event that was never
  // filled in.
  int32_t type_ = 0;
  // JSON whose shape depends on type_: one account with its flag for 1 and 2, both lists for 3.
  std::string content_;
};

}  // namespace nim

class NimUser {
 public:
  using GetUserNameCardCallback = std::function<void(const std::list<nim::UserNameCard>&)>;
  using UserNameCardChangedCallback = GetUserNameCardCallback;
  using UpdateMyUserNameCardCallback = std::function<void(nim::NIMResCode)>;
  using GetBlackListCallback =
      std::function<void(nim::NIMResCode, const std::list<nim::BlackListInfo>&)>;
  using GetMuteListCallback =
      std::function<void(nim::NIMResCode, const std::list<nim::MuteListInfo>&)>;
  // (code, account id, on the list).
  using SetRelationCallback = std::function<void(nim::NIMResCode, const std::string&, bool)>;
  using SpecialRelationshipChangedCallback =
      std::function<void(const nim::SpecialRelationshipChangeEvent&)>;

  // The bool operations: false, with no call, for empty ids or a missing export.
  static bool GetUserNameCard(const std::list<std::string>& accids,
                              const GetUserNameCardCallback& cb,
                              const std::string& json_extension = "");
  // Shares its checks, callback type and wrapper with GetUserNameCard; only the export called is
  // different.
  static bool GetUserNameCardOnline(const std::list<std::string>& accids,
                                    const GetUserNameCardCallback& cb,
                                    const std::string& json_extension = "");
  // Refused when the card has no account id. The callback receives a result code and not the
  // updated card.
  static bool UpdateMyUserNameCard(const nim::UserNameCard& namecard,
                                   const UpdateMyUserNameCardCallback& cb,
                                   const std::string& json_extension = "");
  // Returns nothing, so a missing export goes unreported, unlike with the bool operations.
  static void GetBlacklist(const GetBlackListCallback& cb, const std::string& json_extension = "");
  static void GetMutelist(const GetMuteListCallback& cb, const std::string& json_extension = "");
  static bool SetBlack(const std::string& accid, bool set_black, const SetRelationCallback& cb,
                       const std::string& json_extension = "");
  static bool SetMute(const std::string& accid, bool set_mute, const SetRelationCallback& cb,
                      const std::string& json_extension = "");
  // A later call replaces the earlier callback, as there is one slot for this notification.
  static void RegSpecialRelationshipChangedCb(const SpecialRelationshipChangedCallback& cb,
                                              const std::string& json_extension = "");
  static void RegUserNameCardChangedCb(const UserNameCardChangedCallback& cb,
                                       const std::string& json_extension = "");
  // Releases both registered callbacks; after NimClient::Cleanup only.
  static void UnregisterCallbacks();

  // Accepts type 1 only. False, with info unchanged, for another type or for content that does not
  // parse as a JSON object.
  static bool ParseBlackListInfoChange(const nim::SpecialRelationshipChangeEvent& change,
                                       nim::BlackListInfo& info);
  // Accepts type 2 only, under the same rules as the black-list form.
  static bool ParseMuteListInfoChange(const nim::SpecialRelationshipChangeEvent& change,
                                      nim::MuteListInfo& info);
  // Accepts type 3 only. The lists are not cleared by this method, so pass empty ones.
  static bool ParseSyncSpecialRelationshipChange(const nim::SpecialRelationshipChangeEvent& change,
                                                 std::list<nim::BlackListInfo>& black_list,
                                                 std::list<nim::MuteListInfo>& mute_list);

  // Callbacks of the SDK.
  static void GetUserNameCardCallbackWrapper(const char* result, const char* json_extension,
                                             const void* user_data);
  // Receives cards in the same JSON form as the query's wrapper, but may run many times for one
  // registration.
  static void UserNameCardChangedCallbackWrapper(const char* result, const char* json_extension,
                                                 const void* user_data);
  static void UpdateMyUserNameCardCallbackWrapper(int res_code, const char* json_extension,
                                                  const void* user_data);
  // Receives the combined black and mute text and delivers the black entries; the mute wrapper
  // does the reverse.
  static void GetBlacklistCallbackWrapper(int res_code, const char* list,
                                          const char* json_extension, const void* user_data);
  static void GetMutelistCallbackWrapper(int res_code, const char* list,
                                         const char* json_extension, const void* user_data);
  // Serves SetBlack and SetMute alike, passing the code, account id and flag on as the SDK reports
  // them.
  static void SetRelationCallbackWrapper(int res_code, const char* accid, bool opt,
                                         const char* json_extension, const void* user_data);
  static void SpecialRelationshipChangedCallbackWrapper(int type, const char* content,
                                                        const char* json_extension,
                                                        const void* user_data);
};
