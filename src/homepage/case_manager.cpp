/*
 * Requests demand pages and picks from the service and keeps two sets: the demands already handed
 * to the page, and those the poll has found since. Page replies are parsed on the HTTP completion
 * thread, then pass through the manager's weak callback to an On... handler, which compares them
 * with the known set and emits the result. GetLatestDemandList stops the poll, and
 * StartNewDemandTimer has to be called to start it again. Picks bypass both sets and answer their
 * caller directly.
 */
#include "homepage/case_manager.h"

#include <algorithm>

#include "api/api_caller.h"
#include "api/endpoint_table.h"
#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "base/utf_util.h"
#include "common/json_util.h"
#include "common/log.h"

namespace {

// More demands than a page could hold is not a page: the rest is dropped.
constexpr Json::ArrayIndex kMaxDemandsPerReply = 200;

// Text for display is converted to UTF-16, while age, prices, source and the portrait URL stay as
// received. isNew is not read from the reply; OnGetLatestDemandList works it out.
StudentCaseInfo ReadDemand(const Json::Value& element) {
  using namespace json_util;
  StudentCaseInfo info;
  info.id = GetInt(element, "id");
  info.age = GetString(element, "age");
  info.parentName = UTF8ToUTF16(GetString(element, "parentName"));
  info.parentProvince = UTF8ToUTF16(GetString(element, "parentProvince"));
  info.portraiUrl = GetString(element, "portraiUrl");
  info.subject = UTF8ToUTF16(GetString(element, "subject"));
  info.comment = UTF8ToUTF16(GetString(element, "comment"));
  info.priceMax = GetString(element, "priceMax");
  info.priceMin = GetString(element, "priceMin");
  info.source = GetString(element, "source");
  info.remainSeconds = GetInt64(element, "remainSeconds");
  info.pickCount = GetInt(element, "pickCount");
  info.isPicked = GetBool(element, "isPicked");
  info.remainPicks = GetInt(element, "remainPicks");
  return info;
}

}  // namespace

StudentCaseInfoMap CaseManager::ReadDemandPage(const ApiResult& result, int limit) {
  StudentCaseInfoMap demands;
  const Json::Value& data = result.GetData();
  // A limit of 0 or less has to be turned away before the cast below, where -1 would become a huge
  // unsigned number.
  if (result.GetCode() != 0 || !data.isArray() || limit <= 0) return demands;
  // A limit of 20 reads at most 20 elements, a limit of 500 at most 200.
  const Json::ArrayIndex most = std::min(static_cast<Json::ArrayIndex>(limit), kMaxDemandsPerReply);
  for (Json::ArrayIndex i = 0; i < data.size() && i < most; ++i) {
    // A skipped element still uses up one place of the limit, because the index counts it.
    if (!data[i].isObject()) continue;
    StudentCaseInfo info = ReadDemand(data[i]);
    demands.emplace(info.id, std::move(info));
  }
  return demands;
}

void CaseManager::RequestDemandPage(int start, int limit, PageCallback callback) {
  ApiCaller caller;
  caller.AsyncGet(PATH_DEMAND_STATUS_PAGE,
                  {{"status", "0"}, {"start", std::to_string(start)}, {"limit", std::to_string(limit)}},
                  [callback, limit](ApiResult result) {
                    const int code = result.GetCode();
                    const std::wstring message = UTF8ToUTF16(result.GetMsg());
                    if (code != 0)
                      LOG(4, L"Get Case List Failed: {0}, msg: {1}") << std::to_wstring(code) << message;
                    StudentCaseInfoMap demands = ReadDemandPage(result, limit);
                    // Called after a failure too, with an empty map, so that the requester can end
                    // its waiting state.
                    if (callback) callback(code, message, std::move(demands));
                  },
                  false);
}

// Static and without access to the demand sets, so nothing of the manager is touched on the
// completion thread.
void CaseManager::RequestPickDemand(int64_t demandId, PickCallback callback) {
  ApiCaller caller;
  caller.AsyncPost(PATH_DEMAND_PICK, {{"demandId", std::to_string(demandId)}},
                   [callback](ApiResult result) {
                     const int code = result.GetCode();
                     const std::wstring message = UTF8ToUTF16(result.GetMsg());
                     if (code != 0)
                       LOG(4, L"Pick Case Failed: {0}, msg: {1}") << std::to_wstring(code) << message;
                     if (callback) callback(code, message);
                   },
                   false);
}

// Created on first use and never deleted. As a QObject it belongs to the thread that makes this
// first call.
CaseManager* CaseManager::GetInstance() {
  static CaseManager* instance = new CaseManager;
  return instance;
}

CaseManager::CaseManager() = default;

// With no known demands, the next latest list marks every demand as new.
void CaseManager::ClearCache() {
  knownDemands_.clear();
  newDemands_.clear();
}

void CaseManager::GetLatestDemandList() {
  // Stops further polls but not a poll request already sent; its reply is compared with whatever
  // is known when it arrives.
  pollFlag_.Cancel();
  RequestDemandPage(0, pageSize_, ToWeakCallback([this](int code, std::wstring message,
                                                       StudentCaseInfoMap demands) {
    OnGetLatestDemandList(code, message, std::move(demands));
  }));
}

void CaseManager::GetNextPage(int start) {
  RequestDemandPage(start, pageSize_, ToWeakCallback([this](int code, std::wstring message,
                                                           StudentCaseInfoMap demands) {
    OnGetNextPage(code, message, demands);
  }));
}

void CaseManager::StartNewDemandTimer() {
  // Cancelled first so that a restart leaves one poll running, not two.
  pollFlag_.Cancel();
  // The poll step runs on task thread 1 and only sends; its reply comes back to the UI
  // thread through the manager's own weak callback.
  std::function<void()> poll = [this] { GetNewDemandList(); };
  PostRepeatedTask(kThreadHeartbeat, pollFlag_.ToWeakCallback(poll),
                   nbase::TimeDelta::FromSeconds(kPollSeconds));
}

void CaseManager::StopNewDemandTimer() { pollFlag_.Cancel(); }

void CaseManager::GetNewDemandList() {
  RequestDemandPage(0, pageSize_, ToWeakCallback([this](int code, std::wstring message,
                                                       StudentCaseInfoMap demands) {
    OnGetNewDemandList(code, message, demands);
  }));
}

void CaseManager::OnGetLatestDemandList(int code, const std::wstring& message,
                                        StudentCaseInfoMap demands) {
  if (code == 0) {
    // Has to run before knownDemands_ is replaced, or nothing would count as new. With 5 and 7
    // known and a reply of 7 and 9, only 9 is new; the known set is then 7 and 9, so a later page
    // may list 5 again.
    for (auto& entry : demands) entry.second.isNew = knownDemands_.count(entry.first) == 0;
    knownDemands_ = demands;
    newDemands_.clear();
  }
  // Sent after a failure as well, with both sets left untouched, because the page waits for it to
  // end its loading state.
  emit SignalGetLatestDemandListEnd(code, message, demands);
}

void CaseManager::OnGetNextPage(int code, const std::wstring& message,
                                const StudentCaseInfoMap& demands) {
  StudentCaseInfoMap result;
  if (code == 0) {
    if (knownDemands_.empty()) {
      result = demands;
    } else {
      for (const auto& entry : demands) {
        // Pages can overlap when the service's list moves between two requests, and this keeps a
        // demand from getting a second tile. With 7 and 9 known, a page of 5 and 7 passes on just
        // 5 and adds it to the known set.
        if (knownDemands_.count(entry.first)) continue;
        result.insert(entry);
        knownDemands_.insert(entry);
      }
    }
  }
  emit SignalGetNextPageEnd(code, message, result);
}

void CaseManager::OnGetNewDemandList(int code, const std::wstring& message,
                                     const StudentCaseInfoMap& demands) {
  // A failed poll is dropped without a signal, so the notice stays as it was.
  if (code != 0) return;
  // The set grows from poll to poll, and insert ignores an id it already holds: finding 11, then
  // 11 and 12, reports 1 and then 2.
  for (const auto& entry : demands)
    if (!knownDemands_.count(entry.first)) newDemands_.insert(entry);
  emit SingalGetNewDemandListEnd(0, message, static_cast<int>(newDemands_.size()));
}
