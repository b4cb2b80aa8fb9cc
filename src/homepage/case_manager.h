#pragma once

#include <QObject>

#include <functional>
#include <string>

#include "api/api_result.h"
#include "base/weak_callback.h"
#include "common/case_records.h"

// The tutoring demands behind the demand page: the first page (the latest list), further
// pages while the teacher scrolls, and a poll of the first page every 60 s (task thread 1)
// that counts the demands which appeared since the latest list and the page does not
// show. Results reach the page as signals.
//
// Every reply is bound to the manager and handled on the UI thread, so the known and new
// demand sets are touched by that thread only. Picking is the tile's own request.
class CaseManager : public QObject, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  using PageCallback = std::function<void(int code, std::wstring message, StudentCaseInfoMap demands)>;
  using PickCallback = std::function<void(int code, std::wstring message)>;

  static constexpr int kPageSize = 20;
  static constexpr int kPollSeconds = 60;

  static CaseManager* GetInstance();

  // One page of open demands; `start` counts pages. The callback runs on the HTTP
  // completion thread.
  static void RequestDemandPage(int start, int limit, PageCallback callback);
  static void RequestPickDemand(int64_t demandId, PickCallback callback);
  // The page reply's demands by id, the first of a repeated id kept.
  // At most `limit` demands (the page's size) are read, never more than a page could hold.
  static StudentCaseInfoMap ReadDemandPage(const ApiResult& result, int limit = kPageSize);

  void ClearCache();
  // Stops the poll and loads the first page.
  void GetLatestDemandList();
  void GetNextPage(int start);
  // (Re)starts the poll: its first run comes a full period after the call.
  void StartNewDemandTimer();
  void StopNewDemandTimer();

  const StudentCaseInfoMap& knownDemands() const { return knownDemands_; }
  const StudentCaseInfoMap& newDemands() const { return newDemands_; }

 signals:
  void SingalGetNewDemandListEnd(int code, std::wstring message, int count);
  void SignalGetLatestDemandListEnd(int code, std::wstring message, const StudentCaseInfoMap& demands);
  void SignalGetNextPageEnd(int code, std::wstring message, const StudentCaseInfoMap& demands);

 private:
  CaseManager();
  void GetNewDemandList();
  void OnGetLatestDemandList(int code, const std::wstring& message, StudentCaseInfoMap demands);
  void OnGetNextPage(int code, const std::wstring& message, const StudentCaseInfoMap& demands);
  void OnGetNewDemandList(int code, const std::wstring& message, const StudentCaseInfoMap& demands);

  StudentCaseInfoMap knownDemands_;
  StudentCaseInfoMap newDemands_;
  int pageSize_ = kPageSize;
  // The poll's own flag: cancelling it stops the poll, never a page reply.
  nbase::WeakCallbackFlag pollFlag_;
};
