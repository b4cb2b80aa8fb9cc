#pragma once

// Team (group) records, each a JSON object behind setters and getters, and the team
// event that the SDK's team notifications become.

#include <cstdint>
#include <list>
#include <string>

#include <json/value.h>

#include "nim/nim_sdk_instance.h"
#include "nim/user_name_card.h"

namespace nim {

// One team, held as the SDK's JSON object: only keys that something wrote are present,
// and the JSON text carries exactly those. Integers are stored as signed 32-bit values
// and read back unsigned, time tags as 64-bit values read back unsigned; flags are
// stored as 1 or 0 and read as true only for exactly 1. A missing key reads as 0, false
// or "".
class TeamInfo {
 public:
  TeamInfo() = default;  // the null value: no key at all
  explicit TeamInfo(const std::string& team_id) { SetTeamId(team_id); }

  void SetTeamId(const std::string& v) { value_["tid"] = v; }
  void SetName(const std::string& v) { value_["name"] = v; }
  void SetType(int32_t v) { value_["type"] = v; }
  void SetOwnerId(const std::string& v) { value_["creator"] = v; }
  void SetLevel(int32_t v) { value_["level"] = v; }
  void SetProperty(const std::string& v) { value_["prop"] = v; }
  void SetValid(bool v) { value_["valid"] = v ? 1 : 0; }
  void SetMemberCount(int32_t v) { value_["member_count"] = v; }
  void SetListTimetag(int64_t v) { value_["list_timetag"] = static_cast<Json::Int64>(v); }
  void SetCreateTimetag(int64_t v) { value_["create_timetag"] = static_cast<Json::Int64>(v); }
  void SetUpdateTimetag(int64_t v) { value_["update_timetag"] = static_cast<Json::Int64>(v); }
  void SetMemberValid(bool v) { value_["member_valid"] = v ? 1 : 0; }
  void SetIntro(const std::string& v) { value_["intro"] = v; }
  void SetAnnouncement(const std::string& v) { value_["announcement"] = v; }
  void SetJoinMode(int32_t v) { value_["join_mode"] = v; }
  void SetCustom(const std::string& v) { value_["custom"] = v; }
  void SetServerCustom(const std::string& v) { value_["server_custom"] = v; }
  void SetIcon(const std::string& v) { value_["icon"] = v; }
  void SetBeInviteMode(int32_t v) { value_["be_invite_mode"] = v; }
  void SetInviteMode(int32_t v) { value_["invite_mode"] = v; }
  void SetUpdateInfoMode(int32_t v) { value_["update_info_mode"] = v; }
  void SetUpdateCustomMode(int32_t v) { value_["update_custom_mode"] = v; }
  void SetMuteAll(bool v) { value_["mute_all"] = v ? 1 : 0; }

  std::string GetTeamId() const;
  std::string GetName() const;
  uint32_t GetType() const;
  std::string GetOwnerId() const;
  uint32_t GetLevel() const;
  std::string GetProperty() const;
  bool IsValid() const;
  uint32_t GetMemberCount() const;
  uint64_t GetListTimetag() const;
  uint64_t GetCreateTimetag() const;
  uint64_t GetUpdateTimetag() const;
  bool IsMemberValid() const;
  std::string GetIntro() const;
  std::string GetAnnouncement() const;
  uint32_t GetJoinMode() const;
  std::string GetCustom() const;
  std::string GetServerCustom() const;
  std::string GetIcon() const;
  uint32_t GetBeInviteMode() const;
  uint32_t GetInviteMode() const;
  uint32_t GetUpdateInfoMode() const;
  uint32_t GetUpdateCustomMode() const;
  bool IsAllMemberMute() const;

  bool ExistKey(const std::string& key) const;
  // Copies in the keys that `other` has; keys it lacks keep their value here.
  void Update(const TeamInfo& other);
  // The compact JSON text of the keys present.
  std::string ToJsonString() const;

  const Json::Value& ToJsonValue() const { return value_; }
  Json::Value& MutableJsonValue() { return value_; }

 private:
  Json::Value value_;
};

// One team member, held as a JSON object like TeamInfo.
class TeamMemberProperty {
 public:
  TeamMemberProperty() = default;

  void SetTeamId(const std::string& v) { value_["tid"] = v; }
  void SetAccountId(const std::string& v) { value_["accid"] = v; }
  void SetUserType(int32_t v) { value_["type"] = v; }
  void SetNick(const std::string& v) { value_["nick"] = v; }
  void SetBits(int64_t v) { value_["bits"] = static_cast<Json::Int64>(v); }
  void SetValid(bool v) { value_["valid"] = v ? 1 : 0; }
  void SetCreateTimetag(int64_t v) { value_["create_timetag"] = static_cast<Json::Int64>(v); }
  void SetUpdateTimetag(int64_t v) { value_["update_timetag"] = static_cast<Json::Int64>(v); }
  void SetCustom(const std::string& v) { value_["custom"] = v; }
  void SetMute(bool v) { value_["mute"] = v ? 1 : 0; }

  std::string GetTeamId() const;
  std::string GetAccountId() const;
  uint32_t GetUserType() const;
  std::string GetNick() const;
  int64_t GetBits() const;
  bool IsValid() const;
  int64_t GetCreateTimetag() const;
  int64_t GetUpdateTimetag() const;
  std::string GetCustom() const;
  bool IsMute() const;

  bool ExistKey(const std::string& key) const;
  std::string ToJsonString() const;

  const Json::Value& ToJsonValue() const { return value_; }
  Json::Value& MutableJsonValue() { return value_; }

 private:
  Json::Value value_;
};

// The outcome of a team operation, or a team notification of the SDK.
struct TeamEvent {
  NIMResCode result_code = NIMResCode(0);
  int32_t notification_id = 0;
  std::string team_id;
  std::list<std::string> account_ids;
  std::list<UserNameCard> name_cards;
  TeamInfo team_info;   // null unless the event brought one
  TeamMemberProperty member;  // null unless the event brought one
  bool flag = false;    // "leave" (6) or muted (10, 2008)
  std::string attachment;  // "attach" of 0 and 1
};

// Stores all 21 keys (absent ones as "" or 0).
void ParseTeamInfo(const Json::Value& value, TeamInfo& info);
bool ParseTeamInfoJson(const std::string& text, TeamInfo& info);
bool ParseTeamInfoList(const std::string& text, std::list<TeamInfo>& list);
// Members of type 3 or 100 keep only their type.
void ParseTeamMemberProperty(const Json::Value& value, TeamMemberProperty& member);
bool ParseTeamMemberPropertyJson(const std::string& text, TeamMemberProperty& member);
bool ParseTeamMemberPropertyList(const std::string& text, std::list<TeamMemberProperty>& list);
void ParseTeamEvent(int rescode, const std::string& team_id, int notification_id,
                    const std::string& text, TeamEvent& event);

}  // namespace nim
