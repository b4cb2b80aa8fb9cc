#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/weak_callback.h"
#include "homepage/homepage_records.h"

// The one service object behind the teacher homepage and the full evaluation and
// success-case pages. It remembers whose homepage is shown (current teacher id, -1 until
// a page sets it; UI thread only) and asks the service for that teacher's detail, cases,
// evaluations and statistics. Every answer is emitted as one of its signals, so a reply
// that one page asked for reaches every page listening. The static requests take the
// teacher id and a callback explicitly; callbacks run on the HTTP completion thread.
// Nothing is logged, retried or cached: one call, one request, one answer.
class HomepageManager : public QObject, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  template <typename Record>
  using Callback = std::function<void(int code, std::wstring message, Record record)>;

  static HomepageManager* GetInstance();
  // The homepage's requests sent and not yet answered to their callers.
  static int RequestsInFlight();

  static void RequestTeacherDetailView(int64_t teacherId, Callback<PeerExtInfo> callback);
  static void RequestSuccessCases(int64_t teacherId, Callback<SuccessCaseInfomationVec> callback);
  static void RequestAppraiseList(const std::string& teacherId, int page, int pageSize,
                                  const std::string& rateLevel,
                                  Callback<std::vector<EvaluateDetail>> callback);
  static void RequestAppraiseStats(const std::string& teacherId,
                                   Callback<BaseEvaluationInfo> callback);

  // Requests for the current teacher id; the answers come as the signals below.
  // LoadTeacherDetailInfo also shows the main window's loading page, which the
  // receiver of the detail hides.
  void LoadTeacherDetailInfo();
  void LoadAllSuccessCases();
  void LoadAppraiseList(int page, int pageSize, const std::string& rateLevel);
  // The three integers belong to the list request sent with it and are not used; the
  // flag comes back with the answer.
  void LoadAppraiseStats(int page, int levelIndex, int pageSize, bool flag);
  int64_t GetTeacherId() const { return teacherId; }

  int64_t teacherId = -1;

 signals:
  void SignalGetTeacherDetailInfoResult(int code, std::wstring message, const PeerExtInfo& info);
  void SignalGetAppraiseListResult(int code, std::wstring message, const BaseEvaluationInfo& info,
                                   bool flag);
  void SignalGetAllSuccessCases(int code, std::wstring message, SuccessCaseInfomationVec cases);
  void SignalGetAppraiseList(int code, std::wstring message, std::vector<EvaluateDetail> list);

 private:
  HomepageManager() = default;
};

// "" for level 0 (all), "good", "mid", "bad" for 1 to 3; "" for any other level.
std::string RateLevelText(int level);
