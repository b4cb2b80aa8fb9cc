/*
 * Reads and writes team and member records held as JSON objects, and turns SDK notification text
 * into a TeamEvent. The parse functions pick known keys from the SDK's JSON and store them in
 * normalized form in the record's own value; the getters read them back from there. Update merges
 * one record into another by key presence, so it matters whether a key was written, not just what
 * it holds. ParseTeamEvent sits on top, choosing by notification id which record parsers and keys
 * to use. The list parsers append and do not clear what the caller's list already holds.
 */
#include "nim/team_info.h"

#include "nim/nim_sdk_instance.h"

namespace nim {

namespace {

std::string S(const Json::Value& v, const char* key) { return JsonString(JsonMember(v, key)); }
int32_t I(const Json::Value& v, const char* key) { return JsonInt(JsonMember(v, key)); }
int64_t I64(const Json::Value& v, const char* key) { return JsonInt64(JsonMember(v, key)); }
// Reduces a condition to the stored 1 or 0, the form IsOne expects.
int32_t Flag(bool on) { return on ? 1 : 0; }

uint32_t U(const Json::Value& v, const char* key) { return JsonUInt(JsonMember(v, key)); }
uint64_t U64(const Json::Value& v, const char* key) { return JsonUInt64(JsonMember(v, key)); }
// Stricter than a nonzero test: a raw 2 reads as false. The parser turns a "valid" of 2 into 1
// first, so after parsing it reads as true.
bool IsOne(const Json::Value& v, const char* key) { return U(v, key) == 1; }

// The keys of each kind, for the merge.
const char* const kTextKeys[] = {"name",   "creator", "prop", "intro",        "announcement",
                                 "custom", "icon",    "tid",  "server_custom"};
// Update copies only keys named in these four lists. A new key needs an entry in the list that
// matches its stored type, or merges will drop it.
const char* const kIntKeys[] = {"type",           "level",       "join_mode",
                                "be_invite_mode", "invite_mode", "update_info_mode",
                                "update_custom_mode", "member_count"};
const char* const kFlagKeys[] = {"valid", "member_valid", "mute_all"};
const char* const kTimetagKeys[] = {"list_timetag", "create_timetag", "update_timetag"};

}  // namespace

std::string TeamInfo::GetTeamId() const { return S(value_, "tid"); }
std::string TeamInfo::GetName() const { return S(value_, "name"); }
uint32_t TeamInfo::GetType() const { return U(value_, "type"); }
std::string TeamInfo::GetOwnerId() const { return S(value_, "creator"); }
uint32_t TeamInfo::GetLevel() const { return U(value_, "level"); }
std::string TeamInfo::GetProperty() const { return S(value_, "prop"); }
bool TeamInfo::IsValid() const { return IsOne(value_, "valid"); }
uint32_t TeamInfo::GetMemberCount() const { return U(value_, "member_count"); }
uint64_t TeamInfo::GetListTimetag() const { return U64(value_, "list_timetag"); }
uint64_t TeamInfo::GetCreateTimetag() const { return U64(value_, "create_timetag"); }
uint64_t TeamInfo::GetUpdateTimetag() const { return U64(value_, "update_timetag"); }
bool TeamInfo::IsMemberValid() const { return IsOne(value_, "member_valid"); }
std::string TeamInfo::GetIntro() const { return S(value_, "intro"); }
std::string TeamInfo::GetAnnouncement() const { return S(value_, "announcement"); }
uint32_t TeamInfo::GetJoinMode() const { return U(value_, "join_mode"); }
std::string TeamInfo::GetCustom() const { return S(value_, "custom"); }
std::string TeamInfo::GetServerCustom() const { return S(value_, "server_custom"); }
std::string TeamInfo::GetIcon() const { return S(value_, "icon"); }
uint32_t TeamInfo::GetBeInviteMode() const { return U(value_, "be_invite_mode"); }
uint32_t TeamInfo::GetInviteMode() const { return U(value_, "invite_mode"); }
uint32_t TeamInfo::GetUpdateInfoMode() const { return U(value_, "update_info_mode"); }
uint32_t TeamInfo::GetUpdateCustomMode() const { return U(value_, "update_custom_mode"); }
bool TeamInfo::IsAllMemberMute() const { return IsOne(value_, "mute_all"); }

// A default-made record holds null and has no keys. The object test comes first because jsoncpp's
// isMember may be asked only of an object or null, and MutableJsonValue lets a caller store
// another kind.
bool TeamInfo::ExistKey(const std::string& key) const {
  return value_.isObject() && value_.isMember(key);
}

// Presence decides, not content: an empty string or 0 in `other` overwrites the value here. A
// record from ParseTeamInfo has its absent keys filled in, so merging one parsed from {"tid":"7"}
// also sets the name to "". To change a single field, build `other` with the setters.
void TeamInfo::Update(const TeamInfo& other) {
  const Json::Value& o = other.value_;
  for (const char* key : kTextKeys)
    if (other.ExistKey(key)) value_[key] = S(o, key);
  for (const char* key : kIntKeys)
    if (other.ExistKey(key)) value_[key] = static_cast<int32_t>(U(o, key));
  // Stores a clean 1 or 0: any value other than 1 becomes 0, in line with the getters.
  for (const char* key : kFlagKeys)
    if (other.ExistKey(key)) value_[key] = IsOne(o, key) ? 1 : 0;
  // The cast to Json::Int64 keeps the stored number signed; the unsigned value from U64 would
  // otherwise be stored as an unsigned one.
  for (const char* key : kTimetagKeys)
    if (other.ExistKey(key)) value_[key] = static_cast<Json::Int64>(U64(o, key));
}

std::string TeamInfo::ToJsonString() const { return JsonToCompactString(value_); }

std::string TeamMemberProperty::GetTeamId() const { return S(value_, "tid"); }
std::string TeamMemberProperty::GetAccountId() const { return S(value_, "accid"); }
uint32_t TeamMemberProperty::GetUserType() const { return U(value_, "type"); }
std::string TeamMemberProperty::GetNick() const { return S(value_, "nick"); }
int64_t TeamMemberProperty::GetBits() const { return I64(value_, "bits"); }
// Any nonzero value counts here, while IsMute below and TeamInfo's flags demand exactly 1.
bool TeamMemberProperty::IsValid() const { return I(value_, "valid") != 0; }
int64_t TeamMemberProperty::GetCreateTimetag() const { return I64(value_, "create_timetag"); }
int64_t TeamMemberProperty::GetUpdateTimetag() const { return I64(value_, "update_timetag"); }
std::string TeamMemberProperty::GetCustom() const { return S(value_, "custom"); }
bool TeamMemberProperty::IsMute() const { return I(value_, "mute") == 1; }

bool TeamMemberProperty::ExistKey(const std::string& key) const {
  return value_.isObject() && value_.isMember(key);
}

std::string TeamMemberProperty::ToJsonString() const { return JsonToCompactString(value_); }

// Overwrites its keys even where `v` lacks them, so a reused record loses its old values for
// these. It does not touch "level" and "list_timetag": a fresh record has neither afterwards, and
// a later Update from it leaves both alone in the target.
void ParseTeamInfo(const Json::Value& v, TeamInfo& info) {
  Json::Value& o = info.MutableJsonValue();
  for (const char* key : {"tid", "name", "creator", "prop", "intro", "announcement", "custom",
                          "server_custom", "icon"})
    o[key] = S(v, key);
  o["type"] = I(v, "type");
  o["join_mode"] = I(v, "join_mode");
  o["valid"] = Flag(JsonUInt(JsonMember(v, "valid")) != 0);
  o["member_valid"] = Flag(JsonUInt(JsonMember(v, "member_valid")) != 0);
  o["member_count"] = static_cast<int32_t>(JsonUInt(JsonMember(v, "member_count")));
  o["create_timetag"] = static_cast<Json::Int64>(JsonUInt64(JsonMember(v, "create_timetag")));
  o["update_timetag"] = static_cast<Json::Int64>(JsonUInt64(JsonMember(v, "update_timetag")));
  // These are reduced to 0 or 1, the modes as well as the mute flag: an "invite_mode" of 2 is
  // stored as 1. "type" and "join_mode" above keep their number.
  for (const char* key : {"be_invite_mode", "invite_mode", "update_info_mode",
                          "update_custom_mode", "mute_all"})
    o[key] = Flag(I(v, key) != 0);
}

bool ParseTeamInfoJson(const std::string& text, TeamInfo& info) {
  Json::Value v;
  // On failure `info` is left as it was.
  if (!ParseJsonObject(text, v)) return false;
  ParseTeamInfo(v, info);
  return true;
}

// An empty array is a success that adds nothing; false means the text was not an array, and then
// the list is unchanged.
bool ParseTeamInfoList(const std::string& text, std::list<TeamInfo>& list) {
  Json::Value v;
  if (!ParseJsonArray(text, v)) return false;
  for (const Json::Value& item : v) {
    TeamInfo info;
    ParseTeamInfo(item, info);
    list.push_back(info);
  }
  return true;
}

void ParseTeamMemberProperty(const Json::Value& v, TeamMemberProperty& member) {
  Json::Value& o = member.MutableJsonValue();
  // Stored before the early return, so even a record cut short there has its type.
  o["type"] = I(v, "type");
  const uint32_t type = JsonUInt(JsonMember(v, "type"));
  // For {"type":3,"accid":"a"} a fresh member ends up with the type alone, and GetAccountId gives
  // "". Keys that a reused member already had stay in place.
  if (type == 3 || type == 100) return;
  o["accid"] = S(v, "accid");
  o["nick"] = S(v, "nick");
  o["bits"] = static_cast<Json::Int64>(JsonUInt64(JsonMember(v, "bits")));
  o["create_timetag"] = static_cast<Json::Int64>(JsonUInt64(JsonMember(v, "create_timetag")));
  o["update_timetag"] = static_cast<Json::Int64>(JsonUInt64(JsonMember(v, "update_timetag")));
  o["tid"] = S(v, "tid");
  o["valid"] = Flag(JsonUInt(JsonMember(v, "valid")) != 0);
  o["custom"] = S(v, "custom");
  // Only 1 counts as muted, while "valid" above accepts any nonzero number: a 2 is stored as 0
  // here and as 1 there.
  o["mute"] = Flag(I(v, "mute") == 1);
}

bool ParseTeamMemberPropertyJson(const std::string& text, TeamMemberProperty& member) {
  Json::Value v;
  if (!ParseJsonObject(text, v)) return false;
  ParseTeamMemberProperty(v, member);
  return true;
}

bool ParseTeamMemberPropertyList(const std::string& text, std::list<TeamMemberProperty>& list) {
  Json::Value v;
  if (!ParseJsonArray(text, v)) return false;
  for (const Json::Value& item : v) {
    // A new member for each item, so that one of type 3 or 100 cannot carry over keys from the
    // item before it.
    TeamMemberProperty member;
    ParseTeamMemberProperty(item, member);
    list.push_back(member);
  }
  return true;
}

// Adds to the event's lists and leaves fields alone that the notification does not bring, so pass
// a fresh event.
void ParseTeamEvent(int rescode, const std::string& team_id, int notification_id,
                    const std::string& text, TeamEvent& event) {
  // The code, team and notification id are set before the text is parsed. An operation that
  // answers with unusable text still gives an event with these three; the parse failure itself is
  // not reported.
  event.result_code = static_cast<NIMResCode>(rescode);
  event.team_id = team_id;
  event.notification_id = notification_id;
  Json::Value root;
  if (!ParseJsonObject(text, root)) return;
  const Json::Value& data = JsonMember(root, "data");
  const Json::Value& cards = JsonMember(data, "name_cards");
  // Done ahead of the switch, so name cards are taken for any notification id, including those
  // that fall to the default.
  if (cards.isArray() && !cards.empty()) ParseNameCards(cards, event.name_cards);
  const auto add_ids = [&] { JsonArrayToStrList(JsonMember(data, "ids"), event.account_ids); };
  // Adds one entry even when "id" is absent, in which case it is "". The list form above takes its
  // entries from the "ids" array instead.
  const auto add_id = [&] { event.account_ids.push_back(S(data, "id")); };
  // The id decides which keys of "data" are read. With id 10 and data
  // {"mute":1,"id":"u1","team_info":{...}}, the event gets the team record, flag true and account
  // list ["u1"]. An id not listed keeps only the head fields and name cards.
  switch (notification_id) {
    case 0:
    case 1:
      if (JsonHas(data, "attach")) event.attachment = S(data, "attach");
      add_ids();
      break;
    case 7:
    case 8:
    case 2000:
      add_ids();
      break;
    case 2:
    case 5:
    case 9:
    case 2002:
    case 2003:
      add_id();
      break;
    case 3:
    case 1000:
    case 2006:
      ParseTeamInfo(JsonMember(data, "team_info"), event.team_info);
      break;
    case 6:
      event.flag = JsonBool(JsonMember(data, "leave"));
      add_id();
      break;
    case 10:
      ParseTeamInfo(JsonMember(data, "team_info"), event.team_info);
      event.flag = I(data, "mute") == 1;
      add_id();
      break;
    case 2008:
      event.flag = I(data, "mute") == 1;
      add_id();
      break;
    case 1001:
      ParseTeamMemberProperty(JsonMember(data, "team_member"), event.member);
      // From the SDK's object: a pending member's record keeps its type alone.
      event.account_ids.push_back(S(JsonMember(data, "team_member"), "accid"));
      break;
    case 1002:
    case 2004:
    case 2005:
      // Unlike 1001, no account is added to account_ids here; it is found in event.member, and
      // only if the member's type let it be stored.
      ParseTeamMemberProperty(JsonMember(data, "team_member"), event.member);
      break;
    default:
      break;
  }
}

}  // namespace nim
