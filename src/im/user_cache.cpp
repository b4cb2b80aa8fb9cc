/*
 * Answers profile lookups from memory or through two kinds of request that share the profiles_
 * map. Clients-list lookups are split into accounts: waiters_ links each account to its lookups,
 * queued_ collects those to send, and pages_ remembers which accounts each request named. Roster
 * lookups send at once and keep their callbacks in pending_ and rosterWaiting_. Replies come back
 * as signals carrying a key from nextKey_, and the slots store the profiles, settle the
 * bookkeeping and then run the callbacks. The maps have no lock, so everything but the reply
 * callbacks has to stay on one thread.
 */
#include "im/user_cache.h"

#include "base/utf_util.h"
#include "common/json_util.h"
#include "im/im_global_config.h"

#include <algorithm>

// The object belongs to the thread that makes the first call, and replies are handled there, so
// that has to be the UI thread.
UserCache* UserCache::GetInstance() {
  static UserCache instance;
  return &instance;
}

UserCache::UserCache() {
  // A queued signal copies its arguments, which Qt can do only for a registered type.
  qRegisterMetaType<ApiResult>("ApiResult");
  // The default connection type queues the slot when the signal is emitted from another thread.
  connect(this, &UserCache::SignalAfterGetMembers, this, &UserCache::SlotAfterGetMembers);
  connect(this, &UserCache::SignalAfterGetUnlimitedMembers, this,
          &UserCache::SlotAfterGetUnlimitedMembers);
}

// nextKey_ is not reset, so a late reply to an earlier request cannot match the key of a new one.
void UserCache::ResetForTest() {
  profiles_.clear();
  pending_.clear();
  lookups_.clear();
  waiters_.clear();
  queued_.clear();
  pages_.clear();
  sendScheduled_ = false;
  rosterRequests_.clear();
  rosterWaiting_.clear();
  requester_ = nullptr;
}

void UserCache::GetMemberInfo(const std::string& accId, const MemberCallback& callback) {
  // A lookup that found nothing is swallowed here, so the caller's callback runs only with a real
  // profile.
  auto first = ToWeakCallback([callback](const std::vector<MemberInfo>& members) {
    if (!members.empty() && callback) callback(MemberInfo(members.front()));
  });
  GetMemberInfos({accId}, first);
}

void UserCache::GetMemberInfos(std::vector<std::string> accIds,
                               const MembersCallback& callback) {
  // Cuts accIds down to the accounts not in memory. With a cached and b not, the callback gets a
  // before this method returns and b in a second call later. An empty list gives no call at all.
  LookupCachedMembers(accIds, callback);
  if (!accIds.empty()) RequestUnlimitedMembers(accIds, callback);
}

void UserCache::LookupCachedMembers(std::vector<std::string>& accIds,
                                    const MembersCallback& callback) {
  std::vector<MemberInfo> cached;
  std::vector<std::string> remaining;
  for (const std::string& id : accIds) {
    const auto found = profiles_.find(id);
    if (found == profiles_.end()) {
      remaining.push_back(id);
    } else {
      cached.push_back(found->second);
    }
  }
  // The ids are swapped before the callback runs, and it works on a local copy of the profiles, so
  // it may start new lookups.
  accIds.swap(remaining);
  if (!cached.empty() && callback) callback(cached);
}

void UserCache::SetOwnProfile(const MemberInfo& member) {
  if (!member.accId.empty()) profiles_[member.accId] = member;
}

void UserCache::RequestUnlimitedMembers(const std::vector<std::string>& accIds,
                                        const MembersCallback& callback) {
  const int key = nextKey_++;
  Lookup& lookup = lookups_[key];
  lookup.callback = callback;
  for (const std::string& id : accIds) {
    // No account has an empty id: nothing to ask the service.
    if (id.empty() || !lookup.waiting.insert(id).second) continue;
    std::vector<int>& waiting = waiters_[id];
    // An empty list means the account is neither queued nor under way. If lookup 1 asks for a, b
    // and lookup 2 for b, c, the queue holds a, b, c and b has both lookups waiting.
    if (waiting.empty()) queued_.push_back(id);
    waiting.push_back(key);
  }
  if (lookup.waiting.empty()) {
    // Answered later, as a reply would be.
    QMetaObject::invokeMethod(
        this, [this, key] { FinishLookups({key}); }, Qt::QueuedConnection);
    return;
  }
  // One posted call serves every lookup made before it runs.
  if (!sendScheduled_) {
    sendScheduled_ = true;
    QMetaObject::invokeMethod(this, [this] { SendQueued(); }, Qt::QueuedConnection);
  }
}

void UserCache::SendQueued() {
  // Flag and queue are reset before sending, so accounts asked for meanwhile get a send of their
  // own.
  sendScheduled_ = false;
  std::vector<std::string> ids;
  ids.swap(queued_);
  const std::string path = ImGlobalConfig::GetInstance()->GetApiPaths().clientsListPath;
  // 250 accounts make three requests, of 100, 100 and 50.
  for (size_t begin = 0; begin < ids.size(); begin += kAccountsPerRequest) {
    const size_t end = std::min(ids.size(), begin + kAccountsPerRequest);
    std::string joined;
    for (size_t i = begin; i < end; ++i) joined += (i == begin ? "" : ",") + ids[i];
    const int key = nextKey_++;
    // Recorded before sending, because a requester may reply within the call and the slot needs
    // the page to settle its accounts.
    pages_[key].assign(ids.begin() + static_cast<std::ptrdiff_t>(begin),
                       ids.begin() + static_cast<std::ptrdiff_t>(end));
    // Not weak: the cache lives to the process's end; the signal crosses to the UI thread.
    const ApiResultCallback reply = [this, key](ApiResult result) {
      emit SignalAfterGetUnlimitedMembers(result, key);
    };
    SendGet(path, {{"accIds", joined}}, reply);
  }
}

// A lookup spread over several requests is passed here after each reply and skipped until its
// waiting set is empty: with 150 accounts, the first reply leaves 50 waiting and the second
// completes it. Erasing the entry makes sure it is answered once.
void UserCache::FinishLookups(const std::set<int>& keys) {
  std::vector<std::pair<MembersCallback, std::vector<MemberInfo>>> answers;
  for (const int key : keys) {
    const auto lookup = lookups_.find(key);
    if (lookup == lookups_.end() || !lookup->second.waiting.empty()) continue;
    answers.emplace_back(lookup->second.callback, std::move(lookup->second.found));
    lookups_.erase(lookup);
  }
  // After the bookkeeping: a callback may ask again.
  for (const auto& answer : answers)
    if (answer.first) answer.first(answer.second);
}

void UserCache::SendGet(const std::string& path, const ApiParams& params,
                        const ApiResultCallback& reply) {
  if (requester_) {
    requester_(path, params, reply);
    return;
  }
  ApiCaller().AsyncGet(path, params, reply, true);
}

// Does not look in profiles_ first, so a cached account is requested again. Only a lookup for a
// single account can join a request under way; a list is sent whole. An empty list is dropped
// without calling the callback.
void UserCache::RequestMembers(const std::vector<std::string>& accIds,
                               const MembersCallback& callback) {
  if (accIds.empty()) return;
  if (accIds.size() == 1 && rosterWaiting_.count(accIds.front())) {
    rosterWaiting_[accIds.front()].push_back(callback);
    return;
  }
  const int key = nextKey_++;
  pending_[key] = callback;
  Json::Value ids(Json::arrayValue);
  for (const std::string& id : accIds) {
    ids.append(id);
    // Indexing creates an empty entry, which marks the account as under way, and keeps the
    // callbacks of one that exists.
    rosterWaiting_[id];  // pending from now on
  }
  rosterRequests_[key] = accIds;
  const ApiParams params{{"accids", json_util::CompactUtf8(ids)}};
  const std::string path = ImGlobalConfig::GetInstance()->GetApiPaths().myStudentAccidPath;
  SendGet(path, params, ToWeakCallback([this, key](ApiResult result) {
            emit SignalAfterGetMembers(result, key);
          }));
}

void UserCache::SlotAfterGetMembers(ApiResult result, int key) {
  // Storing comes first because it also answers the later lookups that joined this request. A
  // failed reply yields no profiles: those lookups are then dropped, while the request's own
  // callback still runs with an empty list.
  const std::vector<MemberInfo> members = StoreProfiles(result, [](const Json::Value& element) {
    MemberInfo member;
    member.accId = json_util::GetString(element, "accId");
    member.id = json_util::GetInt64(element, "id");
    member.nickName = UTF8ToUTF16(json_util::GetString(element, "nickName"));
    member.remarkName = UTF8ToUTF16(json_util::GetString(element, "remarkName"));
    member.portraitUrl = json_util::GetString(element, "portraitUrl");
    member.currentStatus = json_util::GetInt(element, "currentStatus");
    return member;
  });
  // Accounts the reply left out are released: their waiting lookups get no answer, and
  // the next lookup asks again instead of waiting for ever.
  const auto asked = rosterRequests_.find(key);
  if (asked != rosterRequests_.end()) {
    for (const std::string& id : asked->second) rosterWaiting_.erase(id);
    rosterRequests_.erase(asked);
  }
  FinishRequest(key, members);
}

std::vector<MemberInfo> UserCache::StoreProfiles(
    const ApiResult& result, const std::function<MemberInfo(const Json::Value&)>& read) {
  std::vector<MemberInfo> members;
  const Json::Value& data = result.GetData();
  if (!result.IsSuccess() || !data.isArray()) return members;
  const Json::ArrayIndex count = std::min(data.size(), kMaxProfilesPerReply);
  for (Json::ArrayIndex i = 0; i < count; ++i) {
    const MemberInfo member = read(data[i]);
    StoreProfile(member);
    members.push_back(member);
  }
  return members;
}

// Serves both kinds of reply, so a clients-list profile also answers roster lookups waiting for
// that account.
void UserCache::StoreProfile(const MemberInfo& member) {
  const auto waiting = rosterWaiting_.find(member.accId);
  if (waiting != rosterWaiting_.end()) {
    // Copied and erased before the calls, since a callback may ask for the same account again and
    // change the map.
    const std::vector<MembersCallback> callbacks = waiting->second;
    rosterWaiting_.erase(waiting);
    for (const MembersCallback& callback : callbacks) {
      if (callback) callback({member});
    }
  }
  profiles_[member.accId] = member;
}

void UserCache::SlotAfterGetUnlimitedMembers(ApiResult result, int key) {
  const std::vector<MemberInfo> members = StoreProfiles(result, [](const Json::Value& element) {
    MemberInfo member;
    member.portraitUrl = json_util::GetString(element, "portraitUrl");
    member.nickName = UTF8ToUTF16(json_util::GetString(element, "name"));
    member.accId = json_util::GetString(element, "accId");
    member.id = json_util::GetInt64(element, "userId");
    return member;
  });
  std::set<int> touched;
  // Each lookup gets the profiles of the accounts it waits for, in the reply's order.
  for (const MemberInfo& member : members) {
    const auto waiting = waiters_.find(member.accId);
    if (waiting == waiters_.end()) continue;
    for (const int lookupKey : waiting->second) {
      const auto lookup = lookups_.find(lookupKey);
      // erase() returns 0 if this lookup already has the account, so a profile listed twice in a
      // reply is handed over once.
      if (lookup == lookups_.end() || !lookup->second.waiting.erase(member.accId)) continue;
      lookup->second.found.push_back(member);
      touched.insert(lookupKey);
    }
  }
  // The accounts the request named are settled, found or not.
  const auto page = pages_.find(key);
  // This is what ends lookups for missing accounts. If the request named a and b and the reply
  // holds only a, b stops being waited for and the lookup ends with a alone; a failed reply ends
  // it with none. Dropping the waiters_ entry lets the next lookup queue b again.
  if (page != pages_.end()) {
    for (const std::string& id : page->second) {
      const auto waiting = waiters_.find(id);
      if (waiting == waiters_.end()) continue;
      for (const int lookupKey : waiting->second) {
        const auto lookup = lookups_.find(lookupKey);
        if (lookup == lookups_.end()) continue;
        lookup->second.waiting.erase(id);
        touched.insert(lookupKey);
      }
      waiters_.erase(waiting);
    }
    pages_.erase(page);
  }
  // Comes last because the callbacks may start lookups that change the maps walked above.
  FinishLookups(touched);
}

void UserCache::FinishRequest(int key, const std::vector<MemberInfo>& results) {
  const auto found = pending_.find(key);
  if (found == pending_.end()) return;
  const MembersCallback callback = found->second;
  pending_.erase(found);  // before the call: a callback may ask again
  if (callback) callback(results);
}
