#include "im/user_cache.h"

#include "base/utf_util.h"
#include "common/json_util.h"
#include "im/im_global_config.h"

#include <algorithm>

UserCache* UserCache::GetInstance() {
  static UserCache instance;
  return &instance;
}

UserCache::UserCache() {
  qRegisterMetaType<ApiResult>("ApiResult");
  connect(this, &UserCache::SignalAfterGetUnlimitedMembers, this,
          &UserCache::SlotAfterGetUnlimitedMembers);
}

void UserCache::ResetForTest() {
  profiles_.clear();
  pending_.clear();
  requester_ = nullptr;
}

void UserCache::GetMemberInfo(const std::string& accId, const MemberCallback& callback) {
  auto first = ToWeakCallback([callback](const std::vector<MemberInfo>& members) {
    if (!members.empty() && callback) callback(MemberInfo(members.front()));
  });
  GetMemberInfos({accId}, first);
}

void UserCache::GetMemberInfos(std::vector<std::string> accIds,
                               const MembersCallback& callback) {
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
  accIds.swap(remaining);
  if (!cached.empty() && callback) callback(cached);
}

void UserCache::RequestUnlimitedMembers(const std::vector<std::string>& accIds,
                                        const MembersCallback& callback) {
  const int key = nextKey_++;
  pending_[key] = callback;
  // The service takes one account per request; the only caller asks for one.
  const ApiParams params{{"accIds", accIds.front()}};
  const std::string path = ImGlobalConfig::GetInstance()->GetApiPaths().clientsListPath;
  // Not weak: the cache lives to the process's end; the signal crosses to the UI thread.
  const ApiResultCallback reply = [this, key](ApiResult result) {
    emit SignalAfterGetUnlimitedMembers(result, key);
  };
  if (requester_) {
    requester_(path, params, reply);
    return;
  }
  ApiCaller().AsyncGet(path, params, reply, true);
}

void UserCache::SlotAfterGetUnlimitedMembers(ApiResult result, int key) {
  std::vector<MemberInfo> members;
  const Json::Value& data = result.GetData();
  if (result.IsSuccess() && data.isArray()) {
    const Json::ArrayIndex count = std::min(data.size(), kMaxProfilesPerReply);
    for (Json::ArrayIndex i = 0; i < count; ++i) {
      const Json::Value& element = data[i];
      MemberInfo member;
      member.portraitUrl = json_util::GetString(element, "portraitUrl");
      member.nickName = UTF8ToUTF16(json_util::GetString(element, "name"));
      member.accId = json_util::GetString(element, "accId");
      member.id = json_util::GetInt64(element, "userId");
      profiles_[member.accId] = member;
      members.push_back(member);
    }
  }
  FinishRequest(key, members);
}

void UserCache::FinishRequest(int key, const std::vector<MemberInfo>& results) {
  const auto found = pending_.find(key);
  if (found == pending_.end()) return;
  const MembersCallback callback = found->second;
  pending_.erase(found);  // before the call: a callback may ask again
  if (callback) callback(results);
}
