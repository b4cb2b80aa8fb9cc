/*
 * Converts user name cards between objects and the SDK's JSON, and splits the SDK's special list
 * into black list and mute list entries. Both directions respect presence: the parser calls a
 * setter only for an optional key that is there, and the writer emits an optional key only if
 * ExistValue reports it. The text entry points parse first and then share the per-card parser, and
 * the list functions append to what the caller passes.
 */
#include "nim/user_name_card.h"

#include "nim/nim_sdk_instance.h"

namespace nim {

std::string UserNameCard::ToJsonString() const {
  Json::Value v;
  // Written without a presence test, so the text names its account even when nothing else is set.
  // The time tags that the parser reads are not written.
  v["accid"] = accid_;
  if (ExistValue(kName)) v["name"] = name_;
  if (ExistValue(kIcon)) v["icon"] = icon_url_;
  if (ExistValue(kSignature)) v["sign"] = signature_;
  if (ExistValue(kGender)) v["gender"] = gender_;
  if (ExistValue(kEmail)) v["email"] = email_;
  if (ExistValue(kBirth)) v["birth"] = birth_;
  if (ExistValue(kMobile)) v["mobile"] = mobile_;
  // The extension goes in as a string holding JSON text, not as a nested object: {"a":1} becomes
  // "ex":"{\"a\":1}".
  if (ExistValue(kExtension)) v["ex"] = JsonToCompactString(expand_);
  return JsonToCompactString(v);
}

void ParseUserNameCard(const Json::Value& v, UserNameCard& card) {
  card.SetAccId(JsonString(JsonMember(v, "accid")));
  if (JsonHas(v, "name")) card.SetName(JsonString(JsonMember(v, "name")));
  if (JsonHas(v, "icon")) card.SetIconUrl(JsonString(JsonMember(v, "icon")));
  if (JsonHas(v, "sign")) card.SetSignature(JsonString(JsonMember(v, "sign")));
  if (JsonHas(v, "gender"))
    card.SetGender(static_cast<int32_t>(JsonUInt(JsonMember(v, "gender"))));
  if (JsonHas(v, "email")) card.SetEmail(JsonString(JsonMember(v, "email")));
  if (JsonHas(v, "birth")) card.SetBirth(JsonString(JsonMember(v, "birth")));
  if (JsonHas(v, "mobile")) card.SetMobile(JsonString(JsonMember(v, "mobile")));
  // The text is wrapped as a JSON string value and not parsed, so malformed content in it cannot
  // make the card fail.
  if (JsonHas(v, "ex")) card.SetExpand(Json::Value(JsonString(JsonMember(v, "ex"))));
  if (JsonHas(v, "create_timetag"))
    card.SetCreateTimetag(static_cast<int64_t>(JsonUInt64(JsonMember(v, "create_timetag"))));
  if (JsonHas(v, "update_timetag"))
    card.SetUpdateTimetag(static_cast<int64_t>(JsonUInt64(JsonMember(v, "update_timetag"))));
}

bool ParseNameCardJson(const std::string& text, UserNameCard& card) {
  Json::Value v;
  if (!ParseJsonObject(text, v)) return false;
  ParseUserNameCard(v, card);
  return true;
}

bool ParseNameCards(const Json::Value& value, std::list<UserNameCard>& cards) {
  // Needed because jsoncpp can iterate an object too, which would turn its member values into
  // cards.
  if (!value.isArray()) return false;
  for (const Json::Value& item : value) {
    UserNameCard card;
    ParseUserNameCard(item, card);
    cards.push_back(card);
  }
  return true;
}

bool ParseNameCardsJson(const std::string& text, std::list<UserNameCard>& cards) {
  Json::Value v;
  // The && keeps `v` from being read unless the text parsed as an array.
  return ParseJsonArray(text, v) && ParseNameCards(v, cards);
}

bool ParseSpecialListInfo(const std::string& text, std::list<BlackListInfo>& black_list,
                          std::list<MuteListInfo>& mute_list) {
  Json::Value v;
  if (!ParseJsonArray(text, v)) return false;
  for (const Json::Value& item : v) {
    const std::string accid = JsonString(JsonMember(item, "accid"));
    const auto created = static_cast<int64_t>(JsonUInt64(JsonMember(item, "create_timetag")));
    const auto updated = static_cast<int64_t>(JsonUInt64(JsonMember(item, "update_timetag")));
    // Each item lands in exactly one list, in the order received. From
    // [{"accid":"a","is_black":true},{"accid":"b","is_black":false}], "a" goes to the black list
    // and "b" to the mute list. No separate mute key is looked at.
    if (JsonBool(JsonMember(item, "is_black")))
      black_list.push_back(BlackListInfo{accid, true, created, updated});
    else
      mute_list.push_back(MuteListInfo{accid, true, created, updated});
  }
  return true;
}

}  // namespace nim
