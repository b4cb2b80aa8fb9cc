#pragma once

// The SDK's teams (groups): creating, inviting, kicking, leaving and dismissing, join
// applications and invitations, managers, ownership, member properties and muting, the
// local and online queries, and the callback of team notifications.
//
// An asynchronous operation returns false, calls nothing and never calls its callback
// when its checks fail (an empty team or account id, an empty account list) or its
// export is missing; otherwise the SDK's answer reaches the callback once, parsed, on
// task thread 3. An empty callback is allowed: the SDK is still called.

#include <functional>
#include <list>
#include <string>

#include "nim/nim_sdk_instance.h"
#include "nim/team_info.h"

class NimTeam {
 public:
  using TeamEventCallback = std::function<void(const nim::TeamEvent&)>;
  // (team count, team ids).
  using QueryAllMyTeamsCallback = std::function<void(int, const std::list<std::string>&)>;
  // (team count, teams).
  using QueryAllMyTeamsInfoCallback = std::function<void(int, const std::list<nim::TeamInfo>&)>;
  // (team id, team).
  using QueryTeamInfoCallback = std::function<void(const std::string&, const nim::TeamInfo&)>;
  using QueryTeamMemberCallback = std::function<void(const nim::TeamMemberProperty&)>;
  // (team id, member count, members).
  using QueryTeamMembersCallback =
      std::function<void(const std::string&, int, const std::list<nim::TeamMemberProperty>&)>;
  // (code, team id, muted members).
  using QueryTeamMutedListCallback = std::function<void(
      nim::NIMResCode, const std::string&, const std::list<nim::TeamMemberProperty>&)>;

  // The notifications of every team the user is in; a later call replaces the callback.
  static void RegTeamEventCb(const TeamEventCallback& cb, const std::string& json_extension = "");
  // Releases the registered callback; after NimClient::Cleanup only.
  static void UnregisterCallbacks();

  // Refused for a team of type 0 without invitees.
  static bool CreateTeamAsync(const nim::TeamInfo& team_info, const std::list<std::string>& ids,
                              const std::string& invitation_postscript,
                              const TeamEventCallback& cb,
                              const std::string& json_extension = "");
  static bool InviteAsync(const std::string& tid, const std::list<std::string>& ids,
                          const std::string& invitation_postscript, const TeamEventCallback& cb,
                          const std::string& json_extension = "");
  static bool KickAsync(const std::string& tid, const std::list<std::string>& ids,
                        const TeamEventCallback& cb, const std::string& json_extension = "");
  static bool LeaveAsync(const std::string& tid, const TeamEventCallback& cb,
                         const std::string& json_extension = "");
  static bool DismissAsync(const std::string& tid, const TeamEventCallback& cb,
                           const std::string& json_extension = "");
  // Refused unless both the team id and the record's "tid" are given.
  static bool UpdateTeamInfoAsync(const std::string& tid, const nim::TeamInfo& team_info,
                                  const TeamEventCallback& cb,
                                  const std::string& json_extension = "");
  static bool ApplyJoinAsync(const std::string& tid, const std::string& reason,
                             const TeamEventCallback& cb, const std::string& json_extension = "");
  static bool PassJoinApplyAsync(const std::string& tid, const std::string& applicant_id,
                                 const TeamEventCallback& cb,
                                 const std::string& json_extension = "");
  static bool RejectJoinApplyAsync(const std::string& tid, const std::string& applicant_id,
                                   const std::string& reason, const TeamEventCallback& cb,
                                   const std::string& json_extension = "");
  static bool AddManagersAsync(const std::string& tid, const std::list<std::string>& ids,
                               const TeamEventCallback& cb,
                               const std::string& json_extension = "");
  static bool RemoveManagersAsync(const std::string& tid, const std::list<std::string>& ids,
                                  const TeamEventCallback& cb,
                                  const std::string& json_extension = "");
  static bool TransferTeamAsync(const std::string& tid, const std::string& new_owner_id,
                                bool is_leave, const TeamEventCallback& cb,
                                const std::string& json_extension = "");
  // Refused unless the property names its team ("tid").
  static bool UpdateMyPropertyAsync(const nim::TeamMemberProperty& prop,
                                    const TeamEventCallback& cb,
                                    const std::string& json_extension = "");
  // Refused unless the property names its team and member ("tid", "accid").
  static bool UpdateOtherNickAsync(const nim::TeamMemberProperty& prop,
                                   const TeamEventCallback& cb,
                                   const std::string& json_extension = "");
  static bool AcceptInvitationAsync(const std::string& tid, const std::string& invitor_id,
                                    const TeamEventCallback& cb,
                                    const std::string& json_extension = "");
  static bool RejectInvitationAsync(const std::string& tid, const std::string& invitor_id,
                                    const std::string& reason, const TeamEventCallback& cb,
                                    const std::string& json_extension = "");
  static bool MuteMemberAsync(const std::string& tid, const std::string& member_id,
                              bool set_mute, const TeamEventCallback& cb,
                              const std::string& json_extension = "");
  static bool QueryMuteListOnlineAsync(const std::string& tid,
                                       const QueryTeamMutedListCallback& cb,
                                       const std::string& json_extension = "");

  static void QueryAllMyTeamsAsync(const QueryAllMyTeamsCallback& cb,
                                   const std::string& json_extension = "");
  static void QueryAllMyTeamsInfoAsync(const QueryAllMyTeamsInfoCallback& cb,
                                       const std::string& json_extension = "");
  static bool QueryTeamMembersAsync(const std::string& tid, const QueryTeamMembersCallback& cb,
                                    const std::string& json_extension = "");
  static bool QueryTeamMemberAsync(const std::string& tid, const std::string& id,
                                   const QueryTeamMemberCallback& cb,
                                   const std::string& json_extension = "");
  static bool QueryTeamInfoAsync(const std::string& tid, const QueryTeamInfoCallback& cb,
                                 const std::string& json_extension = "");
  // The server's record of the team comes as the event's team_info.
  static bool QueryTeamInfoOnlineAsync(const std::string& tid, const TeamEventCallback& cb,
                                       const std::string& json_extension = "");
  // The SDK's local records, on the caller's thread; empty (null) when unknown.
  static nim::TeamMemberProperty QueryTeamMemberBlock(const std::string& tid,
                                                      const std::string& id);
  static nim::TeamInfo QueryTeamInfoBlock(const std::string& tid);

  // Callbacks of the SDK.
  static void TeamEventCallbackWrapper(int res_code, int notification_id, const char* tid,
                                       const char* result, const char* json_extension,
                                       const void* user_data);
  static void TeamEventNotifyCallbackWrapper(int res_code, int notification_id, const char* tid,
                                             const char* result, const char* json_extension,
                                             const void* user_data);
  static void QueryAllMyTeamsCallbackWrapper(int team_count, const char* result,
                                             const char* json_extension, const void* user_data);
  static void QueryAllMyTeamsInfoCallbackWrapper(int team_count, const char* result,
                                                 const char* json_extension,
                                                 const void* user_data);
  static void QueryTeamInfoCallbackWrapper(const char* tid, const char* result,
                                           const char* json_extension, const void* user_data);
  static void QueryTeamMemberCallbackWrapper(const char* tid, const char* user_id,
                                             const char* result, const char* json_extension,
                                             const void* user_data);
  static void QueryTeamMembersCallbackWrapper(const char* tid, int member_count,
                                              bool include_user_info, const char* result,
                                              const char* json_extension, const void* user_data);
  static void QueryMuteListOnlineCallbackWrapper(int res_code, int member_count, const char* tid,
                                                 const char* result, const char* json_extension,
                                                 const void* user_data);
};
