/*
 * Turns each request's arguments into string parameters, sends them through a temporary ApiCaller
 * and unpacks the ApiResult in a lambda that holds its own copy of the callback. Nothing here is
 * shared between requests. Code and message are passed on for failures too, while the payload of
 * the clock and balance requests is read only on success.
 */
#include "records/one2one_course_api.h"

#include "api/api_caller.h"
#include "api/endpoint_table.h"
#include "base/string_util.h"
#include "base/utf_util.h"
#include "common/json_util.h"
#include "common/log.h"

namespace One2OneCourseApi {

namespace {

std::wstring MessageOf(const ApiResult& result) { return UTF8ToUTF16(result.GetMsg()); }

// The server time: a negative number reads as 0 (the service sends a positive one).
uint64_t ServerTimeOf(const Json::Value& data) {
  // Values above the int64_t maximum keep their full range on this path; the signed conversion
  // below handles the rest, so -5 ends as 0.
  if (data.isUInt64()) return data.asUInt64();
  const int64_t value = json_util::ToInt64(data);
  return value > 0 ? static_cast<uint64_t>(value) : 0;
}

}  // namespace

void GetServerTime(ServerTimeCallback callback) {
  ApiCaller().AsyncGet(
      PATH_ONLINE_SERVER_TIME, ApiParams(),
      [callback](const ApiResult& result) {
        // Calling an empty std::function would throw, so this leaves first.
        if (!callback) return;
        const int code = result.GetCode();
        const std::wstring msg = MessageOf(result);
        callback(code, msg, result.IsSuccess() ? ServerTimeOf(result.GetData()) : 0);
      },
      false);
}

void EndIm(uint64_t imId, int64_t peerId, EndImCallback callback) {
  ApiParams params{{"imId", Uint64ToString(imId)}, {"peerId", Int64ToString(peerId)}};
  ApiCaller().AsyncPut(
      PATH_IM_END_IM, params,
      [callback](const ApiResult& result) {
        const int code = result.GetCode();
        const std::wstring msg = MessageOf(result);
        const int data = json_util::ToInt(result.GetData());
        // Data comes before the message here, unlike in the other callbacks.
        if (callback) callback(code, data, msg);
      },
      false);
}

void GetAccountRel(int64_t peerId, AccountRelCallback callback) {
  // The cast makes the argument match %lld, since int64_t is plain long on some platforms.
  ApiParams params{{"peerId", StringPrintf("%lld", static_cast<long long>(peerId))}};
  ApiCaller().AsyncGet(
      PATH_ACCOUNT_REL, params,
      [callback](const ApiResult& result) {
        const int code = result.GetCode();
        const std::wstring msg = MessageOf(result);
        const double balance = result.IsSuccess() ? result.GetDataDouble("balance") : 0;
        if (callback) callback(code, msg, balance);
      },
      false);
}

void ChangePrice(uint64_t parentId, const std::string& price, ResultCallback callback) {
  ApiParams params{{"parentId", Uint64ToString(parentId)}, {"price", price}};
  ApiCaller().AsyncPut(
      PATH_STUDENT_PRICE, params,
      [callback](const ApiResult& result) {
        const int code = result.GetCode();
        const std::wstring msg = MessageOf(result);
        if (!result.IsSuccess()) {
          // The log line carries the reply's message, not the code or the price.
          CLASS_LOG(CLT_O2O, L"classonline change price failed {0}") << msg;
        }
        if (callback) callback(code, msg);
      },
      false);
}

void ReportActiveIm(const std::string& channelName, ResultCallback callback) {
  ApiParams params{{"channelName", channelName}};
  ApiCaller().AsyncPost(
      PATH_RECORD_ACTIVE_IM, params,
      [callback](const ApiResult& result) {
        const int code = result.GetCode();
        const std::wstring msg = MessageOf(result);
        if (callback) callback(code, msg);
      },
      false);
}

}  // namespace One2OneCourseApi
