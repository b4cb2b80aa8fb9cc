/*
 * Runs when an asynchronous request has ended: the reply is classified, then logged if there was
 * one, and the callback comes last.
 */
#include "api/result_closure.h"

#include <cstring>

#include "api/api_log.h"
#include "api/https_client.h"
#include "base/utf_util.h"

void ResultClosure::operator()(const std::shared_ptr<CHttpRequest>& request) const {
  ApiResult result;
  // A null request counts as an empty body, so the callback still gets a result.
  if (!request || request->response.empty()) {
    result.SetCode(-1);
    result.SetMsg(UTF8ToUTF16(kApiMsgConnectFailed));
  } else {
    ParseApiResult(request->response, result);
    const bool get = family == kGetFamily;
    if (result.IsSuccess()) {
      // The demand list is polled; its successes would flood the log.
      if (!(get && url.find("/demand/list") != std::string::npos)) {
        api_log::Write(api_log::kMsg, "api_caller", __LINE__,
                       get ? L"aysnc get api {0} result ok" : L"aysnc post api {0} result ok",
                       {UTF8ToUTF16(url)});
      }
    } else {
      // Failures of the demand list are logged too; the filter above covers successes only.
      api_log::Write(api_log::kMsg, "api_caller", __LINE__,
                     get ? L"aysnc get api {0} result {1}" : L"aysnc post api {0} result {1}",
                     {UTF8ToUTF16(url), api_log::Excerpt(request->response)});
    }
  }
  // Calling an empty std::function would throw, hence the test.
  if (callback) callback(std::move(result));
}
