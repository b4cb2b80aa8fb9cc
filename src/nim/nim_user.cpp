/*
 * Passes name card, black-list and mute-list requests to the SDK and turns its JSON answers into
 * typed records. A request wraps the caller's callback in a holder through CallOneShot, the SDK
 * returns that holder as user_data, and the matching wrapper parses the text and delivers it. The
 * two change notifications use holders kept in slots instead, which stay in place until they are
 * replaced or released. Relationship changes are delivered with their text unparsed, and the three
 * Parse methods read it according to the event's type.
 */
#include "nim/nim_user.h"

namespace {

// Tags of the registration slots.
struct RelationshipSlot;
// Both tags are declared and never defined: they only make each Slot type distinct, so the two
// registrations would stay apart even if their callback types became the same.
struct NameCardSlot;

// Shared by the cached and the online query, whose exports must have the same signature. The
// caller looks up the export and passes both halves: fn is called in any case, and found becomes
// the lambda's result, so a missing export turns into false. The ids are made into JSON first, and
// that string outlives the SDK call.
bool GetCards(decltype(&nim_user_get_user_name_card) fn, bool found,
              const std::list<std::string>& accids, const NimUser::GetUserNameCardCallback& cb,
              const std::string& json_extension) {
  if (accids.empty()) return false;
  std::string ids;
  nim::StrListToJsonString(accids, ids);
  return nim::CallOneShot(cb, [&](const void* holder) {
    fn(ids.c_str(), json_extension.c_str(), &NimUser::GetUserNameCardCallbackWrapper, holder);
    return found;
  });
}

}  // namespace

bool NimUser::GetUserNameCard(const std::list<std::string>& accids,
                              const GetUserNameCardCallback& cb,
                              const std::string& json_extension) {
  // An empty list ends here, before the export is even looked up.
  if (accids.empty()) return false;
  auto get = NIM_CLIENT_EXPORT(nim_user_get_user_name_card);
  return GetCards(get.fn, get.found, accids, cb, json_extension);
}

bool NimUser::GetUserNameCardOnline(const std::list<std::string>& accids,
                                    const GetUserNameCardCallback& cb,
                                    const std::string& json_extension) {
  if (accids.empty()) return false;
  auto get = NIM_CLIENT_EXPORT(nim_user_get_user_name_card_online);
  return GetCards(get.fn, get.found, accids, cb, json_extension);
}

bool NimUser::UpdateMyUserNameCard(const nim::UserNameCard& namecard,
                                   const UpdateMyUserNameCardCallback& cb,
                                   const std::string& json_extension) {
  if (namecard.GetAccId().empty()) return false;
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto update = NIM_CLIENT_EXPORT(nim_user_update_my_user_name_card);
    // The JSON text is a temporary that lives until the end of this call expression, so the SDK
    // has to take what it needs before it returns.
    update.fn(namecard.ToJsonString().c_str(), json_extension.c_str(),
              &NimUser::UpdateMyUserNameCardCallbackWrapper, holder);
    return update.found;
  });
}

// The SDK has one export for both lists, so this makes the same request as GetMutelist and differs
// only in the wrapper, which picks the black half of the answer. CallOneShot's result is dropped,
// so the caller is not told when the export is missing.
void NimUser::GetBlacklist(const GetBlackListCallback& cb, const std::string& json_extension) {
  nim::CallOneShot(cb, [&](const void* holder) {
    auto get = NIM_CLIENT_EXPORT(nim_user_get_mute_blacklist);
    get.fn(json_extension.c_str(), &NimUser::GetBlacklistCallbackWrapper, holder);
    return get.found;
  });
}

// Same export as GetBlacklist; the wrapper chosen here delivers the mute half.
void NimUser::GetMutelist(const GetMuteListCallback& cb, const std::string& json_extension) {
  nim::CallOneShot(cb, [&](const void* holder) {
    auto get = NIM_CLIENT_EXPORT(nim_user_get_mute_blacklist);
    get.fn(json_extension.c_str(), &NimUser::GetMutelistCallbackWrapper, holder);
    return get.found;
  });
}

bool NimUser::SetBlack(const std::string& accid, bool set_black, const SetRelationCallback& cb,
                       const std::string& json_extension) {
  if (accid.empty()) return false;
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto set = NIM_CLIENT_EXPORT(nim_user_set_black);
    set.fn(accid.c_str(), set_black, json_extension.c_str(), &NimUser::SetRelationCallbackWrapper,
           holder);
    return set.found;
  });
}

bool NimUser::SetMute(const std::string& accid, bool set_mute, const SetRelationCallback& cb,
                      const std::string& json_extension) {
  if (accid.empty()) return false;
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto set = NIM_CLIENT_EXPORT(nim_user_set_mute);
    set.fn(accid.c_str(), set_mute, json_extension.c_str(), &NimUser::SetRelationCallbackWrapper,
           holder);
    return set.found;
  });
}

void NimUser::RegSpecialRelationshipChangedCb(const SpecialRelationshipChangedCallback& cb,
                                              const std::string& json_extension) {
  // The slot is filled first because the holder it returns is the user_data the SDK gets at
  // registration and hands back with each notification.
  const void* holder =
      nim::Slot<SpecialRelationshipChangedCallback, RelationshipSlot>().Replace(cb, true);
  NIM_CLIENT_EXPORT(nim_user_reg_special_relationship_changed_cb)
      .fn(json_extension.c_str(), &NimUser::SpecialRelationshipChangedCallbackWrapper, holder);
}

void NimUser::RegUserNameCardChangedCb(const UserNameCardChangedCallback& cb,
                                       const std::string& json_extension) {
  const void* holder = nim::Slot<UserNameCardChangedCallback, NameCardSlot>().Replace(cb, true);
  NIM_CLIENT_EXPORT(nim_user_reg_user_name_card_changed_cb)
      .fn(json_extension.c_str(), &NimUser::UserNameCardChangedCallbackWrapper, holder);
}

// The SDK was given these holders as user_data, so they may go only when it can no longer send a
// notification.
void NimUser::UnregisterCallbacks() {
  nim::Slot<SpecialRelationshipChangedCallback, RelationshipSlot>().Release();
  nim::Slot<UserNameCardChangedCallback, NameCardSlot>().Release();
}

// The type is tested before the content is parsed, and info is written only when both tests pass.
// For example, type 1 with {"accid":"u1","black":true} gives accid_ "u1" and set_black_ true,
// while the same text with type 2 returns false and leaves info as it was.
bool NimUser::ParseBlackListInfoChange(const nim::SpecialRelationshipChangeEvent& change,
                                       nim::BlackListInfo& info) {
  Json::Value v;
  if (change.type_ != 1 || !nim::ParseJsonObject(change.content_, v)) return false;
  info.accid_ = nim::JsonString(nim::JsonMember(v, "accid"));
  info.set_black_ = nim::JsonBool(nim::JsonMember(v, "black"));
  return true;
}

// The counterpart for type 2, reading "mute" where the black-list form has "black"; on false, info
// is unchanged.
bool NimUser::ParseMuteListInfoChange(const nim::SpecialRelationshipChangeEvent& change,
                                      nim::MuteListInfo& info) {
  Json::Value v;
  if (change.type_ != 2 || !nim::ParseJsonObject(change.content_, v)) return false;
  info.accid_ = nim::JsonString(nim::JsonMember(v, "accid"));
  info.set_mute_ = nim::JsonBool(nim::JsonMember(v, "mute"));
  return true;
}

bool NimUser::ParseSyncSpecialRelationshipChange(
    const nim::SpecialRelationshipChangeEvent& change, std::list<nim::BlackListInfo>& black_list,
    std::list<nim::MuteListInfo>& mute_list) {
  // Any other type returns before the lists are touched. The content of type 3 has the form
  // GetBlacklist's answer has, so the same parser reads it.
  if (change.type_ != 3) return false;
  return nim::ParseSpecialListInfo(change.content_, black_list, mute_list);
}

// ---- callbacks of the SDK ----

namespace {

// Parses the cards only when the holder contains a callback, which saves the work for an empty
// one. Both card wrappers use it, which is correct only while UserNameCardChangedCallback is the
// same type as GetUserNameCardCallback, because user_data is read as the latter.
std::list<nim::UserNameCard> Cards(const char* result, const void* user_data) {
  std::list<nim::UserNameCard> cards;
  if (nim::HasFunction<NimUser::GetUserNameCardCallback>(user_data))
    nim::ParseNameCardsJson(nim::PCharToString(result), cards);
  return cards;
}

}  // namespace

void NimUser::GetUserNameCardCallbackWrapper(const char* result, const char*,
                                             const void* user_data) {
  nim::Deliver<GetUserNameCardCallback>(user_data, true, Cards(result, user_data));
}

void NimUser::UserNameCardChangedCallbackWrapper(const char* result, const char*,
                                                 const void* user_data) {
  // The one-shot wrappers pass true here. This holder belongs to the slot and must serve the next
  // notification too, hence false.
  nim::Deliver<UserNameCardChangedCallback>(user_data, false, Cards(result, user_data));
}

void NimUser::UpdateMyUserNameCardCallbackWrapper(int res_code, const char*,
                                                  const void* user_data) {
  nim::Deliver<UpdateMyUserNameCardCallback>(user_data, true,
                                             static_cast<nim::NIMResCode>(res_code));
}

void NimUser::GetBlacklistCallbackWrapper(int res_code, const char* list, const char*,
                                          const void* user_data) {
  std::list<nim::BlackListInfo> black;
  std::list<nim::MuteListInfo> mute;
  // The text is parsed whatever res_code says, and the parser's result is not looked at. An empty
  // list therefore means no entries only if the code reports success.
  nim::ParseSpecialListInfo(nim::PCharToString(list), black, mute);
  nim::Deliver<GetBlackListCallback>(user_data, true, static_cast<nim::NIMResCode>(res_code),
                                     black);
}

void NimUser::GetMutelistCallbackWrapper(int res_code, const char* list, const char*,
                                         const void* user_data) {
  std::list<nim::BlackListInfo> black;
  std::list<nim::MuteListInfo> mute;
  nim::ParseSpecialListInfo(nim::PCharToString(list), black, mute);
  nim::Deliver<GetMuteListCallback>(user_data, true, static_cast<nim::NIMResCode>(res_code), mute);
}

// Answers both SetBlack and SetMute. Nothing in the arguments tells which list was changed, so the
// caller's callback has to know.
void NimUser::SetRelationCallbackWrapper(int res_code, const char* accid, bool opt, const char*,
                                         const void* user_data) {
  nim::Deliver<SetRelationCallback>(user_data, true, static_cast<nim::NIMResCode>(res_code),
                                    nim::PCharToString(accid), opt);
}

void NimUser::SpecialRelationshipChangedCallbackWrapper(int type, const char* content,
                                                        const char*, const void* user_data) {
  nim::SpecialRelationshipChangeEvent change;
  change.type_ = type;
  // Copied into a std::string, so the event does not depend on the SDK's buffer when it is
  // delivered.
  change.content_ = nim::PCharToString(content);
  nim::Deliver<SpecialRelationshipChangedCallback>(user_data, false, change);
}
