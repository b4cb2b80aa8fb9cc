#pragma once

// The process's one manager of IM teams: the team operations the IM service needs
// (invite, dismiss, leave, members, online checks), the observer tables through which
// results and notifications about teams reach their observers, and a cache of team
// records by team id.
//
// Observers run on the notifier's thread (task thread 3 for everything the SDK answers)
// with no lock held, so an observer may register or unregister, itself included. The
// cache and the set of fetches under way take a lock of their own. Answers that arrive
// after the manager is gone are dropped.

#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "base/weak_callback.h"
#include "nim/manager/observer_table.h"
#include "nim/nim_sysmsg.h"
#include "nim/nim_team.h"

namespace nim_comp {

class TeamManager : public nbase::SupportWeakCallback {
 public:
  using UnregisterCallback = std::function<void()>;
  // (team id, team name, team type).
  using AddTeamCallback = std::function<void(const std::string&, const std::string&, int)>;
  using RemoveTeamCallback = std::function<void(const std::string&)>;
  // (team id, account id).
  using RemoveTeamMemberCallback = std::function<void(const std::string&, const std::string&)>;
  // (team id + "#" + account id, value).
  using MemberChangedCallback = std::function<void(const std::string&, const std::string&)>;
  using TeamNameChangedCallback = std::function<void(const nim::TeamInfo&)>;
  // (event, team id, team record).
  using TeamNotificationCallback =
      std::function<void(const nim::TeamEvent&, const std::string&, const nim::TeamInfo&)>;
  using TeamEventCallback = std::function<void(const nim::TeamEvent&)>;
  using ReceiveSysmsgCallback = std::function<void(const nim::SysMessage&)>;
  // (team count, teams).
  using MyTeamsCallback = std::function<void(int, const std::list<nim::TeamInfo>&)>;
  using QueryTeamInfoOnlineCallback = std::function<void(bool exists)>;
  using QueryTeamInfoOnlineExCallback = std::function<void(const nim::TeamInfo&, bool valid)>;
  using QueryTeamInfoCallback = std::function<void(const nim::TeamInfo&)>;
  // Whether an account is the logged-in one; installed by the login manager.
  using IsSelfHook = std::function<bool(const std::string& account)>;

  static TeamManager* GetInstance();
  ~TeamManager() override;

  // Until a hook is installed no account counts as the user's own.
  static void SetIsSelfHook(IsSelfHook hook);

  // Each keeps a copy of the observer; the closure removes that copy again (and does
  // nothing once the manager is gone).
  UnregisterCallback RegAddTeamCb(AddTeamCallback cb);
  UnregisterCallback RegRemoveTeamCb(RemoveTeamCallback cb);
  UnregisterCallback RegRemoveTeamMemberCb(RemoveTeamMemberCallback cb);
  UnregisterCallback RegMemberChangedCb(MemberChangedCallback cb);
  UnregisterCallback RegTeamNameChangedCb(TeamNameChangedCallback cb);
  UnregisterCallback RegTeamNotificationCb(TeamNotificationCallback cb);
  UnregisterCallback RegTeamEventCb(TeamEventCallback cb);
  UnregisterCallback RegReceiveSysmsgCb(ReceiveSysmsgCallback cb);
  UnregisterCallback RegMyTeamsCb(MyTeamsCallback cb);

  // The results reach the team-event observers.
  void Invite(const std::string& tid, const std::list<std::string>& ids,
              const std::string& invitation_postscript, const std::string& json_extension);
  void Dismiss(const std::string& tid, const std::string& json_extension);
  void Leave(const std::string& tid, const std::string& json_extension);

  void QueryTeamMembers(const std::string& tid, NimTeam::QueryTeamMembersCallback cb,
                        const std::string& json_extension);
  // Whether the server knows the team.
  void QueryTeamInfoOnline(const std::string& tid, QueryTeamInfoOnlineCallback cb);
  // The server's record of the team and whether it is valid (false on any failure).
  void QueryTeamInfoOnlineEx(const std::string& tid, QueryTeamInfoOnlineExCallback cb);
  // The SDK's local record of the team.
  void QueryTeamInfo(const std::string& tid, QueryTeamInfoCallback cb);
  // Merges all the user's teams into the cache.
  void QueryAllMyTeamsInfo();

  // Cache readers. A miss in GetTeamName or GetTeamIcon starts one fetch of the team;
  // a fetch the server refused is not tried again.
  int GetTeamType(const std::string& tid);  // -1 when not cached
  std::wstring GetTeamName(const std::string& tid);  // the team id when unknown or unnamed
  bool GetTeamIcon(const std::string& tid, std::string& icon);
  std::list<nim::TeamInfo> GetCachedTeams();  // in team id order
  // Forgets the cached teams and the fetches under way: a test starts from none.
  void ResetCacheForTesting();

  // A data sync of kind 3 carries the JSON array of the user's teams.
  void OnTeamListSync(int sync_type, int status, const std::string& text);

  void AddTeam(const std::string& tid, const nim::TeamInfo& info);
  void RemoveTeam(const std::string& tid);
  void RemoveTeamMember(const std::string& tid, const std::string& uid);
  void NotifyMemberChanged(const std::string& tid, const std::string& uid,
                           const std::string& value);
  void NotifyTeamNameChanged(const nim::TeamInfo& info);
  void NotifyTeamNotification(const nim::TeamEvent& event, const std::string& tid,
                              const nim::TeamInfo& info);
  void NotifyTeamEvent(const nim::TeamEvent& event);
  void NotifyReceiveSysmsg(const nim::SysMessage& msg);
  void NotifyMyTeams(int count, const std::list<nim::TeamInfo>& teams);

 private:
  // The weak flag is made here, before two threads could make it at once.
  TeamManager() { GetWeakFlag(); }

  void FetchTeamInfo(const std::string& tid);
  void OnQueryTeamInfoOnline(const std::string& tid, const nim::TeamEvent& event);
  void OnQueryTeamInfo(const std::string& tid, const nim::TeamInfo& info);
  void OnTeamInfoFetched(const std::string& tid, const nim::TeamInfo& info);
  void OnQueryAllMyTeamsInfo(int count, const std::list<nim::TeamInfo>& teams);
  void MergeAllMyTeams(int count, const std::list<nim::TeamInfo>& teams);
  void MergeIntoCache(const nim::TeamInfo& info, const std::string& tid);
  NimTeam::TeamEventCallback ToTeamEventTable();

  ObserverTable<AddTeamCallback> add_team_cbs_;
  ObserverTable<RemoveTeamCallback> remove_team_cbs_;
  ObserverTable<RemoveTeamMemberCallback> remove_team_member_cbs_;
  ObserverTable<MemberChangedCallback> member_changed_cbs_;
  ObserverTable<TeamNameChangedCallback> team_name_changed_cbs_;
  ObserverTable<TeamNotificationCallback> team_notification_cbs_;
  ObserverTable<TeamEventCallback> team_event_cbs_;
  ObserverTable<ReceiveSysmsgCallback> receive_sysmsg_cbs_;
  ObserverTable<MyTeamsCallback> my_teams_cbs_;

  std::mutex cache_mutex_;  // guards the two below
  std::map<std::string, nim::TeamInfo> cache_;
  std::set<std::string> pending_;  // team ids whose fetch is under way
};

}  // namespace nim_comp
