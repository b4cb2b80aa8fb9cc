#pragma once

#include <functional>
#include <map>
#include <string>

#include "api/api_result.h"
#include "api/result_closure.h"

using ApiParams = std::map<std::string, std::string>;
using ApiMultiParams = std::multimap<std::string, std::string>;

// Entry of every request to the service's REST API. Build one on the stack, call one
// request operation, let it go: the request signs itself, goes to the process-wide
// CHttpClient and its ApiResult reaches the callback later on a completion thread,
// whatever happens on the way. A path containing "http://" or "https://" is taken as
// a whole URL and sent unsigned.
//
// The operations taking a non-const map write into it: escaped values (when escape
// is set) and, where the request is signed, the added "ts" and "sign" entries. The
// overloads taking a const map work on a copy.
class ApiCaller {
 public:
  ApiCaller();
  ~ApiCaller();

  int AsyncGet(const std::string& path, ApiParams& params, const ApiResultCallback& callback,
               bool escape);
  int AsyncGet(const std::string& path, const ApiParams& params,
               const ApiResultCallback& callback, bool escape);
  int AsyncGetImpl(const std::string& path, ApiMultiParams& params,
                   const ApiResultCallback& callback, bool escape);

  int AsyncPost(const std::string& path, ApiParams& params, const ApiResultCallback& callback,
                bool escape);
  int AsyncPost(const std::string& path, const ApiParams& params,
                const ApiResultCallback& callback, bool escape);
  int AsyncPostWithCaptcha(ApiParams& captcha, const std::string& path, ApiParams& params,
                           const ApiResultCallback& callback, bool escape);

  int AsyncPostJson(const std::string& path, const std::string& json,
                    const ApiResultCallback& callback, bool escape);
  int AsyncPutJson(const std::string& path, const std::string& json,
                   const ApiResultCallback& callback, bool escape);
  int AsyncDeleteJson(const std::string& path, const std::string& json,
                      const ApiResultCallback& callback, bool escape);

  int AsyncPut(const std::string& path, ApiParams& params, const ApiResultCallback& callback,
               bool escape);
  int AsyncDelete(const std::string& path, ApiParams& params,
                  const ApiResultCallback& callback, bool escape);

  // An analytics event: a form body with its own signature made with the analytics key.
  int ReportBurialPoint(const std::string& path, ApiParams& params,
                        const ApiResultCallback& callback);
  int ReportBurialPoint(const std::string& path, const ApiParams& params,
                        const ApiResultCallback& callback);

  // Blocking PUT with the signed query; "" on success, else the failure text.
  std::string SyncRequest(const std::string& path, ApiParams& params, ApiResult& result);

  // Multipart upload of one file ("upload_files") to url through the IM SDK's HTTP
  // tools, with the cookie value as "auth"; done and progress (percent) are posted to
  // task thread 3.
  static void UploadFile(const std::string& url, const std::wstring& filePath,
                         const std::wstring& fileName, const ApiResultCallback& done,
                         const std::function<void(double)>& progress);

  // Signed URL with "?ts=...&sign=..." only; params gains "ts" and "sign".
  std::string BuildSignedUrl(std::string path, ApiParams& params);
  // Signed URL whose query lists every entry of params; params gains "ts" and "sign".
  std::string BuildSignedQueryUrl(const std::string& path, ApiMultiParams& params);
  std::string BuildSignedQueryUrlCopy(const std::string& path, ApiParams& params);

  static std::string TokenHeader();
  static std::string AuthHeader();
  static std::string CookieHeader();
  // "k=v&k=v" in key order, unescaped.
  static std::string JoinParams(const ApiParams& params);

  std::string response;
  std::string path;

 private:
  int SendPostKind(int method, ResultClosure::Family family, const std::string& path,
                   const std::string& body, bool json, ApiParams* captcha,
                   const ApiResultCallback& callback);
  int SendQueryKind(int method, const std::string& path, ApiParams& params,
                    const ApiResultCallback& callback, bool escape);
};

// The analytics report body; params gains (or has replaced) "timestamp".
std::string BuildBurialPointQuery(ApiParams& params);

// True for a path that is a whole URL (sent as it is, unsigned).
bool IsAbsoluteApiPath(const std::string& path);
