/*
 * Sends the four homepage requests and turns each reply into a typed record for the caller. The
 * static Request methods build the parameters, wrap the reply handler in Counted and let the
 * readers from homepage_records parse the data, while the Load methods call them with the current
 * teacherId and emit the answer as a signal. A failed request is also passed on, with its code,
 * its message and an empty or default record. A page must set teacherId before a Load call, since
 * otherwise -1 is sent as the id.
 */
#include "homepage/homepage_manager.h"

#include <atomic>
#include <functional>
#include <utility>

#include "api/api_caller.h"
#include "api/endpoint_table.h"
#include "base/string_util.h"
#include "base/utf_util.h"
#include "homepage/homepage_shell_hooks.h"

namespace {

// The count is atomic because requests are started on one thread and answered on the HTTP
// completion thread. As a function-local static it starts at zero on first use.
std::atomic<int>& InFlight() {
  static std::atomic<int> requests{0};
  return requests;
}

// Counts a request from its sending until its reply has been handed on.
ApiResultCallback Counted(std::function<void(ApiResult)> reply) {
  // Counted runs while the arguments of AsyncGet are evaluated, before the request goes out, so
  // even an immediate reply finds its request already counted and the number cannot drop below
  // zero.
  ++InFlight();
  return [reply](ApiResult result) {
    reply(std::move(result));
    --InFlight();
  };
}

}  // namespace

// The value is a snapshot; a request may start or finish right after it is read.
int HomepageManager::RequestsInFlight() { return InFlight(); }

// The instance is created on the first call and lives until the program ends, so callers must not
// delete the pointer.
HomepageManager* HomepageManager::GetInstance() {
  static HomepageManager instance;
  return &instance;
}

// The id is captured because the record takes it from the request, not from the reply. With an
// empty callback the request is still sent and counted, and its answer is dropped.
void HomepageManager::RequestTeacherDetailView(int64_t teacherId,
                                               Callback<PeerExtInfo> callback) {
  ApiParams params{{"teacherId", Int64ToString(teacherId)}};
  ApiCaller().AsyncGet(PATH_TEACHER_DETAIL_VIEW, params,
                       Counted([teacherId, callback](ApiResult result) {
                         const int code = result.GetCode();
                         PeerExtInfo info;
                         if (code == 0) info = ReadTeacherDetail(result.GetData(), teacherId);
                         if (callback) callback(code, UTF8ToUTF16(result.GetMsg()), info);
                       }),
                       false);
}

// The service's message is passed on for success as well as failure, whereas the two appraise
// requests below leave it empty on success.
void HomepageManager::RequestSuccessCases(int64_t teacherId,
                                          Callback<SuccessCaseInfomationVec> callback) {
  ApiParams params{{"teacherId", Int64ToString(teacherId)}};
  ApiCaller().AsyncGet(PATH_TEACHER_CASE, params,
                       Counted([callback](ApiResult result) {
                         const int code = result.GetCode();
                         SuccessCaseInfomationVec cases;
                         if (code == 0) cases = ReadSuccessCases(result.GetData());
                         if (callback) callback(code, UTF8ToUTF16(result.GetMsg()), cases);
                       }),
                       false);
}

void HomepageManager::RequestAppraiseList(const std::string& teacherId, int page, int pageSize,
                                          const std::string& rateLevel,
                                          Callback<std::vector<EvaluateDetail>> callback) {
  ApiParams params{{"teacherId", teacherId},
                   {"page", IntToString(page)},
                   {"pageSize", IntToString(pageSize)},
                   {"rateLevel", rateLevel},
                   {"rateType", "appraise"}};
  // Json::ArrayIndex is unsigned, so casting a page size of -1 directly would give a limit of over
  // four billion. Zero and negative sizes become 0 instead, which yields an empty list whatever
  // the reply holds.
  const Json::ArrayIndex maxItems = pageSize > 0 ? static_cast<Json::ArrayIndex>(pageSize) : 0;
  ApiCaller().AsyncGet(PATH_COURSE_APPRAISE, params,
                       Counted([callback, maxItems](ApiResult result) {
                         std::vector<EvaluateDetail> list;
                         std::wstring message;
                         // A page holds at most the page asked for.
                         if (result.IsSuccess())
                           list = ReadEvaluateList(result.GetData(), maxItems);
                         else
                           message = UTF8ToUTF16(result.GetMsg());
                         if (callback) callback(result.GetCode(), message, std::move(list));
                       }),
                       false);
}

void HomepageManager::RequestAppraiseStats(const std::string& teacherId,
                                           Callback<BaseEvaluationInfo> callback) {
  // The service takes a bracketed list of ids, so teacher 42 is sent as [42]. The reader then
  // picks that teacher's entry out of the returned array.
  ApiParams params{{"teacherIds", "[" + teacherId + "]"}};
  ApiCaller().AsyncGet(PATH_APPRAISE_STATS, params,
                       Counted([teacherId, callback](ApiResult result) {
                         BaseEvaluationInfo info;
                         std::wstring message;
                         if (result.IsSuccess())
                           info = ReadAppraiseStats(result.GetData(), teacherId);
                         else
                           message = UTF8ToUTF16(result.GetMsg());
                         if (callback) callback(result.GetCode(), message, info);
                       }),
                       false);
}

// The loading page is shown before the request goes out. The signal is emitted for failures too,
// so the receiver that hides the page must do so for every code. The record's id is the one
// requested, which lets a listener recognise a reply for a teacher shown earlier.
void HomepageManager::LoadTeacherDetailInfo() {
  ShowHomepageLoading(true);
  RequestTeacherDetailView(
      teacherId, ToWeakCallback([this](int code, std::wstring message, PeerExtInfo info) {
        emit SignalGetTeacherDetailInfoResult(code, message, info);
      }));
}

void HomepageManager::LoadAllSuccessCases() {
  RequestSuccessCases(teacherId, ToWeakCallback([this](int code, std::wstring message,
                                                       SuccessCaseInfomationVec cases) {
                        emit SignalGetAllSuccessCases(code, message, cases);
                      }));
}

void HomepageManager::LoadAppraiseList(int page, int pageSize, const std::string& rateLevel) {
  RequestAppraiseList(Int64ToString(teacherId), page, pageSize, rateLevel,
                      ToWeakCallback([this](int code, std::wstring message,
                                            std::vector<EvaluateDetail> list) {
                        emit SignalGetAppraiseList(code, message, std::move(list));
                      }));
}

// The flag is captured by value for each request, so overlapping requests each return their own.
void HomepageManager::LoadAppraiseStats(int /*page*/, int /*levelIndex*/, int /*pageSize*/,
                                        bool flag) {
  RequestAppraiseStats(Int64ToString(teacherId),
                       ToWeakCallback([this, flag](int code, std::wstring message,
                                                   BaseEvaluationInfo info) {
                         emit SignalGetAppraiseListResult(code, message, info, flag);
                       }));
}

// The text is used as the rateLevel parameter of the list request. An unknown level such as 4
// gives the same empty text as 0 and so asks for all evaluations.
std::string RateLevelText(int level) {
  switch (level) {
    case 1: return "good";
    case 2: return "mid";
    case 3: return "bad";
    default: return "";
  }
}
