/*
 * Sends team operations to NimTeam, fans results out to observer tables and keeps team records in
 * a cache under cache_mutex_. A name or icon missing from the cache starts a chain: the id is
 * marked pending, the server is asked, the local record is read, and a task on the kThreadUiHelper
 * thread announces and stores it. The full team list takes a similar path through MergeAllMyTeams.
 * Observers and SDK calls run with cache_mutex_ released, since both can lead back into methods
 * that lock it.
 */
#include "nim/manager/team_manager.h"

#include "base/base_thread_manager.h"
#include "base/utf_util.h"

namespace nim_comp {

namespace {

struct SelfHook {
  std::mutex mutex;
  TeamManager::IsSelfHook hook;
};

SelfHook& Self() {
  static auto* self = new SelfHook;  // reached from thread 3 while the process ends
  return *self;
}

bool IsSelf(const std::string& account) {
  TeamManager::IsSelfHook hook;
  {
    // The hook is copied under the lock and called after it is released, so a slow hook, or one
    // that calls SetIsSelfHook, cannot block on this mutex.
    std::lock_guard<std::mutex> lock(Self().mutex);
    hook = Self().hook;
  }
  return hook && hook(account);
}

}  // namespace

TeamManager* TeamManager::GetInstance() {
  static TeamManager instance;
  return &instance;
}

// Later answers and posted steps find the flag gone before the tables go.
TeamManager::~TeamManager() { ReleaseWeakFlag(); }

void TeamManager::SetIsSelfHook(IsSelfHook hook) {
  std::lock_guard<std::mutex> lock(Self().mutex);
  Self().hook = std::move(hook);
}

// ---- registrations ----

TeamManager::UnregisterCallback TeamManager::RegAddTeamCb(AddTeamCallback cb) {
  return add_team_cbs_.Add(std::move(cb));
}
TeamManager::UnregisterCallback TeamManager::RegRemoveTeamCb(RemoveTeamCallback cb) {
  return remove_team_cbs_.Add(std::move(cb));
}
TeamManager::UnregisterCallback TeamManager::RegRemoveTeamMemberCb(RemoveTeamMemberCallback cb) {
  return remove_team_member_cbs_.Add(std::move(cb));
}
TeamManager::UnregisterCallback TeamManager::RegMemberChangedCb(MemberChangedCallback cb) {
  return member_changed_cbs_.Add(std::move(cb));
}
TeamManager::UnregisterCallback TeamManager::RegTeamNameChangedCb(TeamNameChangedCallback cb) {
  return team_name_changed_cbs_.Add(std::move(cb));
}
TeamManager::UnregisterCallback TeamManager::RegTeamNotificationCb(TeamNotificationCallback cb) {
  return team_notification_cbs_.Add(std::move(cb));
}
TeamManager::UnregisterCallback TeamManager::RegTeamEventCb(TeamEventCallback cb) {
  return team_event_cbs_.Add(std::move(cb));
}
TeamManager::UnregisterCallback TeamManager::RegReceiveSysmsgCb(ReceiveSysmsgCallback cb) {
  return receive_sysmsg_cbs_.Add(std::move(cb));
}
TeamManager::UnregisterCallback TeamManager::RegMyTeamsCb(MyTeamsCallback cb) {
  return my_teams_cbs_.Add(std::move(cb));
}

// ---- operations ----

NimTeam::TeamEventCallback TeamManager::ToTeamEventTable() {
  // The weak wrapper matters because the closure holds a plain `this`, and the SDK may answer
  // after the manager has been destroyed.
  return ToWeakCallback([this](const nim::TeamEvent& event) { NotifyTeamEvent(event); });
}

void TeamManager::Invite(const std::string& tid, const std::list<std::string>& ids,
                         const std::string& invitation_postscript,
                         const std::string& json_extension) {
  NimTeam::InviteAsync(tid, ids, invitation_postscript, ToTeamEventTable(), json_extension);
}

void TeamManager::Dismiss(const std::string& tid, const std::string& json_extension) {
  NimTeam::DismissAsync(tid, ToTeamEventTable(), json_extension);
}

void TeamManager::Leave(const std::string& tid, const std::string& json_extension) {
  NimTeam::LeaveAsync(tid, ToTeamEventTable(), json_extension);
}

void TeamManager::QueryTeamMembers(const std::string& tid, NimTeam::QueryTeamMembersCallback cb,
                                   const std::string& json_extension) {
  NimTeam::QueryTeamMembersAsync(tid, cb, json_extension);
}

void TeamManager::QueryTeamInfoOnline(const std::string& tid, QueryTeamInfoOnlineCallback cb) {
  NimTeam::QueryTeamInfoOnlineAsync(tid, ToWeakCallback([cb](const nim::TeamEvent& event) {
                                      if (!cb) return;
                                      // A success code alone is not enough: the answer must also
                                      // carry a team id to count as an existing team.
                                      cb(event.result_code == nim::kNIMResSuccess &&
                                         !event.team_info.GetTeamId().empty());
                                    }),
                                    "");
}

void TeamManager::QueryTeamInfoOnlineEx(const std::string& tid,
                                        QueryTeamInfoOnlineExCallback cb) {
  NimTeam::QueryTeamInfoOnlineAsync(
      tid, ToWeakCallback([cb](const nim::TeamEvent& event) {
        if (!cb) return;
        const bool ok = event.result_code == nim::kNIMResSuccess;
        // The record is passed on even when the request failed, so the receiver has to look at the
        // flag before using it.
        cb(event.team_info, ok && event.team_info.IsValid());
      }),
      "");
}

void TeamManager::QueryTeamInfo(const std::string& tid, QueryTeamInfoCallback cb) {
  NimTeam::QueryTeamInfoAsync(tid, ToWeakCallback([cb](const std::string&,
                                                       const nim::TeamInfo& info) {
                                if (cb) cb(info);
                              }),
                              "");
}

void TeamManager::QueryAllMyTeamsInfo() {
  NimTeam::QueryAllMyTeamsInfoAsync(
      ToWeakCallback([this](int count, const std::list<nim::TeamInfo>& teams) {
        OnQueryAllMyTeamsInfo(count, teams);
      }),
      "");
}

// ---- the cache ----

void TeamManager::MergeIntoCache(const nim::TeamInfo& info, const std::string& tid) {
  std::lock_guard<std::mutex> lock(cache_mutex_);
  // For a new id, operator[] first makes an empty record, so a first sighting and a refresh take
  // the same path.
  cache_[tid].Update(info);
}

void TeamManager::FetchTeamInfo(const std::string& tid) {
  {
    std::lock_guard<std::mutex> lock(cache_mutex_);
    // Testing and marking are one step under the lock: if two threads miss the same id at once,
    // the second insert returns false and only one request goes out. The mark stays until
    // OnTeamInfoFetched or a failed answer removes it.
    if (!pending_.insert(tid).second) return;  // under way
  }
  NimTeam::QueryTeamInfoOnlineAsync(
      tid, ToWeakCallback([this, tid](const nim::TeamEvent& event) {
        OnQueryTeamInfoOnline(tid, event);
      }),
      "");
}

void TeamManager::OnQueryTeamInfoOnline(const std::string& tid, const nim::TeamEvent& event) {
  if (event.result_code != nim::kNIMResSuccess) {
    // The fetch is over: the next look-up of this id tries again.
    std::lock_guard<std::mutex> lock(cache_mutex_);
    pending_.erase(tid);
    return;
  }
  // The server's answer is used for its result code and team id only; the record that ends up in
  // the cache comes from this second, local query.
  NimTeam::QueryTeamInfoAsync(
      event.team_id,
      ToWeakCallback([this](const std::string& tid, const nim::TeamInfo& info) {
        OnQueryTeamInfo(tid, info);
      }),
      "");
}

void TeamManager::OnQueryTeamInfo(const std::string& tid, const nim::TeamInfo& info) {
  // The id and the record are captured by value, since the task runs after this callback has
  // returned.
  PostTask(kThreadUiHelper,
           ToWeakCallback([this, tid, info] { OnTeamInfoFetched(tid, info); }));
}

void TeamManager::OnTeamInfoFetched(const std::string& tid, const nim::TeamInfo& info) {
  bool cached;
  {
    std::lock_guard<std::mutex> lock(cache_mutex_);
    // The answer is kept in a local so that the lock can be dropped before observers are called.
    // An observer may call GetTeamName, which takes the same non-recursive mutex and would
    // deadlock.
    cached = cache_.count(tid) != 0;
  }
  if (!cached)
    AddTeam(tid, info);
  else if (!info.GetName().empty())
    NotifyTeamNameChanged(info);
  std::lock_guard<std::mutex> lock(cache_mutex_);
  // Storing the record and clearing the mark happen under one lock, so a reader never finds the
  // team neither cached nor pending in between. For a team that AddTeam has just stored, the
  // update merges the same record once more.
  cache_[tid].Update(info);
  pending_.erase(tid);
}

void TeamManager::OnQueryAllMyTeamsInfo(int count, const std::list<nim::TeamInfo>& teams) {
  PostTask(kThreadUiHelper,
           ToWeakCallback([this, count, teams] { MergeAllMyTeams(count, teams); }));
}

void TeamManager::MergeAllMyTeams(int count, const std::list<nim::TeamInfo>& teams) {
  for (const nim::TeamInfo& info : teams) {
    // The lock is held only inside this call, so the name observers below may read the cache, and
    // they find this team's new record there.
    MergeIntoCache(info, info.GetTeamId());
    if (!info.GetName().empty()) NotifyTeamNameChanged(info);
  }
  // Sent after the loop, when each team of the answer has been merged. The count is the one the
  // SDK gave and is not computed from the list.
  NotifyMyTeams(count, teams);
}

void TeamManager::OnTeamListSync(int sync_type, int, const std::string& text) {
  if (sync_type != 3) return;
  std::list<nim::TeamInfo> teams;
  nim::ParseTeamInfoList(text, teams);
  // Synced teams are treated like fetched ones, but on the caller's thread: an unknown team goes
  // through AddTeam, a known one with a name is reported as a name change, and a pending mark for
  // the id is cleared.
  for (const nim::TeamInfo& info : teams) OnTeamInfoFetched(info.GetTeamId(), info);
}

int TeamManager::GetTeamType(const std::string& tid) {
  std::lock_guard<std::mutex> lock(cache_mutex_);
  auto it = cache_.find(tid);
  return it == cache_.end() ? -1 : static_cast<int>(it->second.GetType());
}

std::wstring TeamManager::GetTeamName(const std::string& tid) {
  std::wstring name;
  bool cached;
  {
    std::lock_guard<std::mutex> lock(cache_mutex_);
    auto it = cache_.find(tid);
    cached = it != cache_.end();
    if (cached) name = ::UTF8ToUTF16(it->second.GetName());
  }
  // FetchTeamInfo locks cache_mutex_ itself, so it has to be called after the block above has
  // released it.
  if (!cached) FetchTeamInfo(tid);
  // A cached team without a name also falls back to its id, but starts no fetch: id "123" with an
  // empty name gives L"123".
  return name.empty() ? ::UTF8ToUTF16(tid) : name;
}

bool TeamManager::GetTeamIcon(const std::string& tid, std::string& icon) {
  {
    std::lock_guard<std::mutex> lock(cache_mutex_);
    auto it = cache_.find(tid);
    if (it != cache_.end()) {
      // True means the team is cached, and the icon may still be empty. On a miss the caller's
      // string is left as it was.
      icon = it->second.GetIcon();
      return true;
    }
  }
  FetchTeamInfo(tid);
  return false;
}

void TeamManager::ResetCacheForTesting() {
  std::lock_guard<std::mutex> lock(cache_mutex_);
  cache_.clear();
  pending_.clear();
}

std::list<nim::TeamInfo> TeamManager::GetCachedTeams() {
  std::lock_guard<std::mutex> lock(cache_mutex_);
  std::list<nim::TeamInfo> teams;
  for (const auto& entry : cache_) teams.push_back(entry.second);
  return teams;
}

// ---- notifiers ----

void TeamManager::AddTeam(const std::string& tid, const nim::TeamInfo& info) {
  // Merged before the announcement, so that an observer can already look the team up. A team that
  // fails the check below is still cached, just not announced.
  MergeIntoCache(info, tid);
  // Only a team the user is still in is announced.
  if (info.IsValid() && info.IsMemberValid())
    add_team_cbs_.Notify(tid, info.GetName(), static_cast<int>(info.GetType()));
}

void TeamManager::RemoveTeam(const std::string& tid) {
  {
    std::lock_guard<std::mutex> lock(cache_mutex_);
    // Erased before the observers run, so they no longer find the team. An id that was not cached
    // is harmless here and is still announced.
    cache_.erase(tid);
  }
  remove_team_cbs_.Notify(tid);
}

void TeamManager::RemoveTeamMember(const std::string& tid, const std::string& uid) {
  // When the user is the one removed, the whole team record goes; for another member it stays.
  // IsSelf is called before cache_mutex_ is taken, so the hook runs without that lock.
  if (IsSelf(uid)) {
    std::lock_guard<std::mutex> lock(cache_mutex_);
    cache_.erase(tid);
  }
  remove_team_member_cbs_.Notify(tid, uid);
}

void TeamManager::NotifyMemberChanged(const std::string& tid, const std::string& uid,
                                      const std::string& value) {
  // Both ids are joined into one key: team "12" and account "bob" give "12#bob".
  member_changed_cbs_.Notify(tid + "#" + uid, value);
}

void TeamManager::NotifyTeamNameChanged(const nim::TeamInfo& info) {
  team_name_changed_cbs_.Notify(info);
}

void TeamManager::NotifyTeamNotification(const nim::TeamEvent& event, const std::string& tid,
                                         const nim::TeamInfo& info) {
  // Only forwards: the record that came with the notification is not merged into the cache here.
  team_notification_cbs_.Notify(event, tid, info);
}

void TeamManager::NotifyTeamEvent(const nim::TeamEvent& event) { team_event_cbs_.Notify(event); }

void TeamManager::NotifyReceiveSysmsg(const nim::SysMessage& msg) {
  receive_sysmsg_cbs_.Notify(msg);
}

void TeamManager::NotifyMyTeams(int count, const std::list<nim::TeamInfo>& teams) {
  my_teams_cbs_.Notify(count, teams);
}

}  // namespace nim_comp
