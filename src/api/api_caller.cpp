/*
 * Turns an endpoint path and its parameters into a signed HTTP request and hands it over for
 * sending. Values are escaped first, then signed, and only then are the headers built, because
 * they carry the "ts" and "sign" that signing adds to the map. The asynchronous operations end in
 * CHttpClient with a closure that holds the callback. SyncRequest drives a curl handle of its own
 * and collects the reply in the object's response member, and UploadFile goes through NimHttp
 * instead.
 */
#include "api/api_caller.h"

#include <unistd.h>

#include <ctime>

#include <curl/curl.h>

#include "api/api_log.h"
#include "api/api_settings.h"
#include "api/https_client.h"
#include "api/request_signing.h"
#include "api/helper_thread_post.h"
#include "base/utf_util.h"
#include "base/config_map.h"
#include "base/file_util.h"
#include "nim/nim_http.h"
#include "sdk/common/curl_policy.h"

namespace {

// UploadFile spells this header out for itself, so a change here has to be made there too.
const char kAccessKeyLine[] = "zr-access-key: vlmt";
// Name under which a request body enters the map that is signed. It stays out of the URL, since
// BuildSignedUrl writes only "ts" and "sign" there.
const char kPostFieldKey[] = "_post_field_";

// The header lines of one request, in wire order (libcurl leaves out a line whose
// value is empty).
curl_slist* HeaderList(std::initializer_list<std::string> lines) {
  // curl_slist_append returns null when it fails and leaves the old list intact. Keeping the old
  // head then loses one line, not the whole list.
  curl_slist* list = nullptr;
  for (const auto& line : lines) {
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (grown) list = grown;
  }
  return list;
}

// Keeps the old head on failure, as HeaderList does; the caller must go on with the returned
// pointer.
curl_slist* Append(curl_slist* list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list, line.c_str());
  return grown ? grown : list;
}

// A missing key gives an empty string and adds nothing to the map. An unsigned request normally
// has no "ts" or "sign", so its nonce and sign lines end up without a value and are not sent.
std::string FirstValue(const ApiMultiParams& params, const char* key) {
  const auto found = params.find(key);
  return found == params.end() ? std::string() : found->second;
}

// Escapes the values in place and leaves the keys alone. A map that is passed on a second time
// with escape set would have its escaped values escaped again.
template <typename Params>  // ApiParams or ApiMultiParams
void EscapeValues(Params& params) {
  for (auto& entry : params) entry.second = UrlEscape(entry.second);
}

// The clear is needed because insert leaves an existing key as it is: a value that changed in copy
// would otherwise not reach params.
void ReplaceWith(ApiParams& params, const ApiMultiParams& copy) {
  params.clear();
  for (const auto& entry : copy) params.insert(entry);  // of equal keys the first stays
}

HttpCompletion MakeClosure(ResultClosure::Family family, const std::string& url,
                           const ApiResultCallback& callback) {
  return ResultClosure{family, url, callback};
}

}  // namespace

// Matches anywhere in the path, not only at its start, and in lower case only. An endpoint path
// that carries a plain URL in its query therefore counts as a whole URL too.
bool IsAbsoluteApiPath(const std::string& path) {
  return path.find("http://") != std::string::npos ||
         path.find("https://") != std::string::npos;
}

ApiCaller::ApiCaller() = default;
ApiCaller::~ApiCaller() = default;

std::string ApiCaller::TokenHeader() { return "token: " + GetApiHeaderValues().token; }
std::string ApiCaller::AuthHeader() { return "auth: " + GetApiHeaderValues().auth; }
std::string ApiCaller::CookieHeader() { return "Cookie: auth=" + GetApiHeaderValues().cookie; }

std::string ApiCaller::JoinParams(const ApiParams& params) {
  std::string body;
  bool first = true;
  for (const auto& entry : params) {
    // The separator goes before each entry but the first, so an empty map gives an empty string
    // and no "&" is left at the end.
    if (!first) body += '&';
    first = false;
    body += entry.first;
    body += '=';
    body += entry.second;
  }
  return body;
}

// The other entries of params are handed to the signing but not listed in the URL: path "/a" with
// ts "5" and sign "ab" becomes the base followed by "/a?ts=5&sign=ab". The path must not bring a
// query of its own, because "?" is added here.
std::string ApiCaller::BuildSignedUrl(std::string path, ApiParams& params) {
  // The parameter hides the member of the same name; the member is what SyncRequest logs with the
  // reply.
  this->path = path;
  ApiMultiParams copy(params.begin(), params.end());
  SignRequestParams(path, copy);
  ReplaceWith(params, copy);
  return ApiUrlBase(GetApiSettings()) + path + "?ts=" + params["ts"] + "&sign=" +
         params["sign"];
}

// Signing comes before the query is written, so that "ts" and "sign" are among the listed entries.
// The multimap lets a key appear more than once.
std::string ApiCaller::BuildSignedQueryUrl(const std::string& path, ApiMultiParams& params) {
  this->path = path;
  SignRequestParams(path, params);
  return ApiUrlBase(GetApiSettings()) + path + ToQueryString(params);
}

// For callers with a plain map: the signing works on a multimap copy, and the result is written
// back so that the caller can read "ts" and "sign" for its headers.
std::string ApiCaller::BuildSignedQueryUrlCopy(const std::string& path, ApiParams& params) {
  ApiMultiParams copy(params.begin(), params.end());
  std::string url = BuildSignedQueryUrl(path, copy);
  ReplaceWith(params, copy);
  return url;
}

int ApiCaller::AsyncGet(const std::string& path, ApiParams& params,
                        const ApiResultCallback& callback, bool escape) {
  ApiMultiParams copy(params.begin(), params.end());
  const int result = AsyncGetImpl(path, copy, callback, escape);
  // The request has already been handed over here; the write-back only shows the caller what was
  // sent.
  ReplaceWith(params, copy);
  return result;
}

int ApiCaller::AsyncGet(const std::string& path, const ApiParams& params,
                        const ApiResultCallback& callback, bool escape) {
  // The copy is not const, so the next call picks the overload above. Passing params itself would
  // call this overload again without end.
  ApiParams copy = params;
  return AsyncGet(path, copy, callback, escape);
}

int ApiCaller::AsyncGetImpl(const std::string& path, ApiMultiParams& params,
                            const ApiResultCallback& callback, bool escape) {
  // Must come before signing: the signature and the query have to be made from the same escaped
  // values.
  if (escape) EscapeValues(params);
  const std::string url =
      IsAbsoluteApiPath(path) ? path + ToQueryString(params) : BuildSignedQueryUrl(path, params);
  // Built after the URL, since signing has only then put "ts" and "sign" into params. The list is
  // passed to the client and not used here again.
  curl_slist* headers =
      HeaderList({"Accept: */*", AuthHeader(), TokenHeader(), "zr-nonce: " + FirstValue(params, "ts"),
                  "zr-sign: " + FirstValue(params, "sign"), kAccessKeyLine});
  return CHttpClient::GetInstance().Get(url, headers,
                                        MakeClosure(ResultClosure::kGetFamily, url, callback));
}

// Common path of the requests with a body. The body arrives finished, already joined and escaped,
// and exactly that text is signed and sent. The json flag only adds the content type line; captcha
// is null for requests without captcha headers.
int ApiCaller::SendPostKind(int method, ResultClosure::Family family, const std::string& path,
                            const std::string& body, bool json, ApiParams* captcha,
                            const ApiResultCallback& callback) {
  // For a whole URL nothing is signed: the lookups of "ts" and "sign" below then yield empty
  // strings, and libcurl drops those header lines.
  ApiParams signing{{kPostFieldKey, body}};
  const std::string url = IsAbsoluteApiPath(path) ? path : BuildSignedUrl(path, signing);
  // "Expect:" with no value stops libcurl from adding its own Expect header, which can make it
  // wait for the server's go-ahead before it sends the body.
  curl_slist* headers =
      json ? HeaderList({"Accept: */*", AuthHeader(), TokenHeader(),
                         "Content-Type:application/json;charset=UTF-8", "Expect:",
                         "zr-nonce: " + signing["ts"], "zr-sign: " + signing["sign"],
                         kAccessKeyLine})
           : HeaderList({"Accept: */*", AuthHeader(), TokenHeader(), "Expect:",
                         "zr-nonce: " + signing["ts"], "zr-sign: " + signing["sign"],
                         kAccessKeyLine});
  if (captcha) {
    // A key missing from the captcha map is added to it with an empty value, and its header line
    // is not sent.
    for (const char* key : {"gt-challenge", "gt-validate", "gt-seccode", "gt-id"})
      headers = Append(headers, std::string(key) + ": " + (*captcha)[key]);
  }
  HttpCompletion closure = MakeClosure(family, url, callback);
  CHttpClient& client = CHttpClient::GetInstance();
  // Any method other than PUT and DELETE is sent as POST.
  switch (method) {
    case CHttpRequest::kPut: return client.Put(url, body, headers, std::move(closure));
    case CHttpRequest::kDelete: return client.Delete(url, body, headers, std::move(closure));
    default: return static_cast<int>(client.Post(url, body, headers, std::move(closure)));
  }
}

int ApiCaller::AsyncPost(const std::string& path, ApiParams& params,
                         const ApiResultCallback& callback, bool escape) {
  // Has to happen before the join, where an "&" or "=" inside a value can no longer be told from a
  // separator. With escape false the caller answers for that.
  if (escape) EscapeValues(params);
  return SendPostKind(CHttpRequest::kPost, ResultClosure::kPostFamily, path, JoinParams(params),
                      false, nullptr, callback);
}

int ApiCaller::AsyncPost(const std::string& path, const ApiParams& params,
                         const ApiResultCallback& callback, bool escape) {
  ApiParams copy = params;
  return AsyncPost(path, copy, callback, escape);
}

// Only params is escaped and becomes the body. The captcha values travel as headers, just as the
// caller gave them, and are not part of the signed body.
int ApiCaller::AsyncPostWithCaptcha(ApiParams& captcha, const std::string& path,
                                    ApiParams& params, const ApiResultCallback& callback,
                                    bool escape) {
  if (escape) EscapeValues(params);
  return SendPostKind(CHttpRequest::kPost, ResultClosure::kPostFamily, path, JoinParams(params),
                      false, &captcha, callback);
}

// With escape set the whole JSON text is escaped, not its values one by one, and the signature is
// made over the escaped text.
int ApiCaller::AsyncPostJson(const std::string& path, const std::string& json,
                             const ApiResultCallback& callback, bool escape) {
  return SendPostKind(CHttpRequest::kPost, ResultClosure::kPostFamily, path,
                      escape ? UrlEscape(json) : json, true, nullptr, callback);
}

int ApiCaller::AsyncPutJson(const std::string& path, const std::string& json,
                            const ApiResultCallback& callback, bool escape) {
  return SendPostKind(CHttpRequest::kPut, ResultClosure::kPostFamily, path,
                      escape ? UrlEscape(json) : json, true, nullptr, callback);
}

// Completes in the GET family like the delete without a body, whereas POST and PUT with JSON use
// the POST family.
int ApiCaller::AsyncDeleteJson(const std::string& path, const std::string& json,
                               const ApiResultCallback& callback, bool escape) {
  return SendPostKind(CHttpRequest::kDelete, ResultClosure::kGetFamily, path,
                      escape ? UrlEscape(json) : json, true, nullptr, callback);
}

// Common path of PUT and DELETE with an empty body, where the parameters travel in the signed
// query. A whole URL is sent as given, without params added to it, so it must already hold its
// query; AsyncGetImpl, in contrast, appends them.
int ApiCaller::SendQueryKind(int method, const std::string& path, ApiParams& params,
                             const ApiResultCallback& callback, bool escape) {
  if (escape) EscapeValues(params);
  const std::string url =
      IsAbsoluteApiPath(path) ? path : BuildSignedQueryUrlCopy(path, params);
  curl_slist* headers = HeaderList({"Accept: */*", AuthHeader(), TokenHeader(),
                                    "zr-nonce: " + params["ts"], "zr-sign: " + params["sign"],
                                    kAccessKeyLine});
  HttpCompletion closure = MakeClosure(ResultClosure::kGetFamily, url, callback);
  CHttpClient& client = CHttpClient::GetInstance();
  if (method == CHttpRequest::kPut) return client.Put(url, std::string(), headers, closure);
  return client.Delete(url, std::string(), headers, closure);
}

int ApiCaller::AsyncPut(const std::string& path, ApiParams& params,
                        const ApiResultCallback& callback, bool escape) {
  return SendQueryKind(CHttpRequest::kPut, path, params, callback, escape);
}

int ApiCaller::AsyncDelete(const std::string& path, ApiParams& params,
                           const ApiResultCallback& callback, bool escape) {
  return SendQueryKind(CHttpRequest::kDelete, path, params, callback, escape);
}

// The signature covers the joined fields plus the key, but the key itself is not put into the
// result. With the one field e=a at time 100, the hashed text starts with
// "e=a&timestamp=100&secret_key=" and the body is "e=a&timestamp=100&signature=" plus the hash.
// The values are escaped in place, so the same map should not be passed twice.
std::string BuildBurialPointQuery(ApiParams& params) {
  // Set before the escape and the join, so that the signature covers it.
  params["timestamp"] = std::to_string(static_cast<long long>(std::time(nullptr)));
  // Event values are free text: unescaped, an "&" or "=" in one would add fields.
  EscapeValues(params);
  const std::string q = ApiCaller::JoinParams(params);
  const std::string key = GetKeyConfig("BURIALPOINT_SECRET_KEY");
  return q + "&signature=" + Md5Hex(q + "&secret_key=" + key);
}

// The body carries its analytics signature, and the request is then signed over that whole body
// like other posts. Unlike those, it sends no auth header.
int ApiCaller::ReportBurialPoint(const std::string& path, ApiParams& params,
                                 const ApiResultCallback& callback) {
  const std::string body = BuildBurialPointQuery(params);
  ApiParams signing{{kPostFieldKey, body}};
  // Always an endpoint path: reports are never sent to a whole URL.
  const std::string url = BuildSignedUrl(path, signing);
  curl_slist* headers =
      HeaderList({"Accept: */*", TokenHeader(), "Expect:", "zr-nonce: " + signing["ts"],
                  "zr-sign: " + signing["sign"], kAccessKeyLine,
                  "Content-Type: application/x-www-form-urlencoded"});
  return static_cast<int>(CHttpClient::GetInstance().Post(
      url, body, headers, MakeClosure(ResultClosure::kPostFamily, url, callback)));
}

int ApiCaller::ReportBurialPoint(const std::string& path, const ApiParams& params,
                                 const ApiResultCallback& callback) {
  // Keeps the caller's map unescaped, so it can be reported again.
  ApiParams copy = params;
  return ReportBurialPoint(path, copy, callback);
}

namespace {

// Gathers the reply up to the reply limit; the result line is written once it is whole.
size_t ApiCurlWriteCallback(char* data, size_t size, size_t count, void* target) {
  auto* caller = static_cast<ApiCaller*>(target);
  const size_t n = size * count;
  // Returning 0 for a chunk that is not empty makes libcurl abort the transfer with a write error,
  // so an overlong reply ends as a failed request.
  return kmv_sdk::AppendWithinLimit(caller->response, data, n, kmv_sdk::kMaxReplyBytes) ? n : 0;
}

// Returning 0 tells libcurl that the upload data has ended, which gives the PUT an empty body.
size_t SyncReadNothing(char*, size_t, size_t, void*) { return 0; }

}  // namespace

// Blocks the calling thread until the transfer ends. The reply is appended to the response member,
// so the object should serve one call only. The path is taken as an endpoint here, with no check
// for a whole URL.
std::string ApiCaller::SyncRequest(const std::string& path, ApiParams& params,
                                   ApiResult& result) {
  CURL* easy = curl_easy_init();
  if (!easy) return std::string();
  const std::string url = BuildSignedQueryUrlCopy(path, params);
  const std::string userAgent = BuildUserAgent();
  api_log::Write(api_log::kMsg, "api_caller", __LINE__, L"call api {0}", {UTF8ToUTF16(url)});

  curl_slist* headers =
      HeaderList({"Accept: */*", "Content-Type: text/plain", AuthHeader(), TokenHeader(),
                  "zr-nonce: " + params["ts"], "zr-sign: " + params["sign"], kAccessKeyLine});

  // Verified like every other request (see CHttpClient).
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_SSLCERTTYPE, "PEM");
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  const std::string caFile = CHttpClient::GetCaFile();
  // Without a readable CA file libcurl keeps its default certificate store; verification stays on
  // either way.
  if (!caFile.empty() && access(caFile.c_str(), R_OK) == 0)
    curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
  // libcurl does not copy this list, so it may be freed only after the transfer.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  // This limit covers the whole transfer, connecting included.
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.c_str());
  // An empty string turns proxies off, including those named in environment variables.
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // Makes the request a PUT.
  curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
  // libcurl's default reader would treat the READDATA pointer as a FILE*, and here it is a string
  // literal.
  curl_easy_setopt(easy, CURLOPT_READFUNCTION, SyncReadNothing);
  curl_easy_setopt(easy, CURLOPT_READDATA, "");
  // A known size of zero lets libcurl announce an empty body instead of using chunked encoding.
  curl_easy_setopt(easy, CURLOPT_INFILESIZE, 0L);
  // Offers every encoding libcurl was built with; the write callback receives the decoded bytes.
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  // Keeps libcurl from using signals for its timeouts, which is unsuitable in a program with
  // several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, ApiCurlWriteCallback);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  kmv_sdk::RefuseRedirects(easy);
  kmv_sdk::LimitReplySize(easy, kmv_sdk::kMaxReplyBytes);

  std::string failure;
  const CURLcode code = curl_easy_perform(easy);
  if (!response.empty())
    api_log::Write(api_log::kMsg, "api_caller", __LINE__, L"call api {0} result {1}",
                   {UTF8ToUTF16(this->path), api_log::Excerpt(response)});
  if (code != CURLE_OK) {
    failure = curl_easy_strerror(code);
    api_log::Write(api_log::kErr, "api_caller", __LINE__, L"call api {0} error {1} {2}",
                   {UTF8ToUTF16(path), std::to_wstring(int(code)), UTF8ToUTF16(failure)});
  }
  // Runs after a failed transfer too, so result is filled in either way. If it is then no success,
  // its message replaces curl's text as the return value.
  ParseApiResult(response, result);
  if (!result.IsSuccess()) failure = result.GetMsg();
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
  return failure;
}

void ApiCaller::UploadFile(const std::string& url, const std::wstring& filePath,
                           const std::wstring& fileName, const ApiResultCallback& done,
                           const std::function<void(double)>& progress) {
  // The Content-Type header below must name the same boundary. In the body two dashes precede it,
  // and the closing line has two more after it.
  static const std::string kBoundary = "BOUNDARYfareoigj9032490aggsrths";
  std::string body;
  if (PathExists(filePath, false)) {
    // Quotes and line breaks in the name would break the part header.
    std::string name;
    // Dropping single bytes is fine in UTF-8, where these ASCII characters never occur inside a
    // longer sequence: a"b.ppt becomes ab.ppt.
    for (const char c : UTF16ToUTF8(fileName))
      if (c != '"' && c != '\r' && c != '\n') name += c;
    std::string content;
    ReadFileToString(filePath, &content);
    body += "--" + kBoundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"upload_files\"; filename=\"" + name + "\"\r\n";
    body += "Content-Type: application/vnd.ms-powerpoint\r\n\r\n";
    body += content;
    body += "\r\n";
  }
  body += "--" + kBoundary + "--\r\n";

  NimHttpRequest request;
  // Both handlers hold their callbacks by value, so they do not depend on the caller's references
  // once this function has returned.
  NimHttp::CreateRequest(
      request, url, body.data(), body.size(),
      [done](bool ok, int code, const std::string& reply) {
        api_log::Write(api_log::kMsg, "api_caller", __LINE__,
                       L"async upload server ppt {0}, {1}, {2}",
                       {ok ? L"true" : L"false", std::to_wstring(code), api_log::Excerpt(reply)});
        ApiResult result;
        if (ok) {
          // A reply that is not JSON is a failure, not an empty success.
          ParseApiResult(reply, result);
        } else {
          api_log::Write(api_log::kWar, "api_caller", __LINE__, L"upload img failed {0}",
                         {std::to_wstring(code)});
          // The transport code goes only to the log; the callback sees -1, which IsFailed
          // recognises.
          result.SetCode(-1);
          result.SetMsg(UTF8ToUTF16(kApiMsgConnectFailed));
        }
        if (done) PostToUiHelperThread([done, result] { done(result); });
      },
      [progress](double total, double sent, double, double) {
        if (!progress) return;
        // An unknown or zero total reports 0 instead of dividing by it; 50 sent of 200 gives 25.
        const double percent = total > 0 ? sent / total * 100.0 : 0.0;
        PostToUiHelperThread([progress, percent] { progress(percent); });
      });
  // Read once, so that both header values below come from the same snapshot.
  const ApiHeaderValues values = GetApiHeaderValues();
  NimHttp::AddRequestHeader(request, "Content-Type", "multipart/form-data; boundary=" + kBoundary);
  NimHttp::AddRequestHeader(request, "auth", values.cookie);
  NimHttp::AddRequestHeader(request, "token", values.token);
  NimHttp::AddRequestHeader(request, "zr-access-key", "vlmt");
  NimHttp::SetRequestMethodAsPost(request);
  NimHttp::SetTimeout(request, 1800000);
  NimHttp::PostRequest(request);
}
