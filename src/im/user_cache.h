#pragma once

// The profiles of the IM users the teacher meets in chats, by IM account id. A profile
// is fetched from the service on the first request for its account and then served from
// memory until exit. Cached profiles are handed back at once, before the call returns;
// fetched ones later, on the UI thread, from the reply's queued signal. Every lookup is
// answered once all its accounts are: a failed one hands the profiles found (maybe none)
// to GetMemberInfos callers and nothing to GetMemberInfo callers. Callers pass weak
// callbacks of their own objects. UI thread only.
//
// The accounts asked for while the UI thread handles one event (the rows of a member
// list, the names of a team notice) go out together at the next turn of the event loop,
// kAccountsPerRequest to a request; an account already asked for is not asked again
// while its request is under way: the later lookup waits for the same reply.

#include "api/api_caller.h"
#include "api/api_result.h"
#include "base/weak_callback.h"
#include "common/member_info.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class UserCache : public QObject, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  using MemberCallback = std::function<void(const MemberInfo&)>;
  using MembersCallback = std::function<void(const std::vector<MemberInfo>&)>;
  // Sends one GET (path, parameters, escape); the reply callback may run on any thread.
  using Requester =
      std::function<void(const std::string&, const ApiParams&, const ApiResultCallback&)>;

  static UserCache* GetInstance();

  void GetMemberInfo(const std::string& accId, const MemberCallback& callback);
  void GetMemberInfos(std::vector<std::string> accIds, const MembersCallback& callback);
  // The lookup against the teacher's own students. A single account already being
  // looked up this way sends no second request: the later lookup waits for the first
  // reply and is answered with the account's profile from it. A reply without the
  // account releases its waiting lookups unanswered.
  void RequestMembers(const std::vector<std::string>& accIds, const MembersCallback& callback);

  // A reply lists at most this many profiles; the rest of a longer list is ignored.
  static constexpr Json::ArrayIndex kMaxProfilesPerReply = 1000;
  // The accounts one clients-list request names (the service takes at most 100).
  static constexpr size_t kAccountsPerRequest = 100;

  // The signed-in teacher's own profile: the clients list knows only students, so the
  // sign-in hands it over (and a new sign-in replaces it).
  void SetOwnProfile(const MemberInfo& member);

  // Tests send requests through their own requester and start from an empty cache.
  void SetRequesterForTest(Requester requester) { requester_ = std::move(requester); }
  void ResetForTest();
  // Lookups and roster requests waiting for a reply.
  size_t GetPendingCount() const { return pending_.size() + lookups_.size(); }
  // Requests sent and not answered yet.
  size_t GetRequestsUnderWay() const { return pending_.size() + pages_.size(); }

 signals:
  void SignalAfterGetMembers(ApiResult result, int key);
  void SignalAfterGetUnlimitedMembers(ApiResult result, int key);

 private slots:
  void SlotAfterGetMembers(ApiResult result, int key);
  void SlotAfterGetUnlimitedMembers(ApiResult result, int key);

 private:
  UserCache();

  void LookupCachedMembers(std::vector<std::string>& accIds, const MembersCallback& callback);
  void RequestUnlimitedMembers(const std::vector<std::string>& accIds,
                               const MembersCallback& callback);
  // The queued accounts, kAccountsPerRequest to a clients-list request.
  void SendQueued();
  void FinishRequest(int key, const std::vector<MemberInfo>& results);
  // Answers those of the lookups that wait for nothing more.
  void FinishLookups(const std::set<int>& keys);
  // The profiles of a successful reply whose "data" is an array (at most
  // kMaxProfilesPerReply), each read by `read` and stored; none for any other reply.
  std::vector<MemberInfo> StoreProfiles(const ApiResult& result,
                                        const std::function<MemberInfo(const Json::Value&)>& read);
  // Answers the lookups waiting for the account with its profile, then caches it.
  void StoreProfile(const MemberInfo& member);
  void SendGet(const std::string& path, const ApiParams& params, const ApiResultCallback& reply);

  std::map<std::string, MemberInfo> profiles_;
  // A lookup of clients-list profiles: the accounts it still waits for and what came.
  struct Lookup {
    MembersCallback callback;
    std::set<std::string> waiting;
    std::vector<MemberInfo> found;
  };
  std::map<int, Lookup> lookups_;
  // Accounts asked for (queued or under way) and the lookups that wait for each.
  std::map<std::string, std::vector<int>> waiters_;
  // Accounts not sent yet, in the order asked; whether a send is scheduled.
  std::vector<std::string> queued_;
  bool sendScheduled_ = false;
  // Clients-list requests under way: the accounts each names.
  std::map<int, std::vector<std::string>> pages_;
  // Requests waiting for their reply, by a counter key (never an address).
  std::map<int, MembersCallback> pending_;
  int nextKey_ = 1;
  // Roster lookups: the accounts whose request is under way and their lookups waiting.
  std::map<int, std::vector<std::string>> rosterRequests_;
  std::map<std::string, std::vector<MembersCallback>> rosterWaiting_;
  Requester requester_;
};
