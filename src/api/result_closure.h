#pragma once

#include <functional>
#include <memory>
#include <string>

#include "api/api_result.h"

class CHttpRequest;

// The callback of every asynchronous API request; runs on an HTTP completion thread.
using ApiResultCallback = std::function<void(ApiResult)>;

// Turns a finished HTTP request into an ApiResult for the caller's callback: an empty
// body is "no reply" (code -1, "连接服务器失败"), any other body is parsed; one log line
// per reply ("aysnc get|post api ... result ...").
struct ResultClosure {
  enum Family { kGetFamily, kPostFamily };

  Family family;
  std::string url;
  ApiResultCallback callback;

  void operator()(const std::shared_ptr<CHttpRequest>& request) const;
};
