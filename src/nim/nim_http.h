#pragma once

// The program's layer over the IM SDK's HTTP tools (libnim_tools_http.so, loaded at
// run time): downloads to a file and requests with a reply, whose callbacks run on
// the tools' own thread.
//
//   NimHttpRequest request;
//   NimHttp::CreateDownloadFileRequest(request, url, path, done, progress);
//   NimHttp::AddRequestHeader(request, "Accept", "*/*");
//   int id = NimHttp::PostRequest(request);
//
// The completion function is called exactly once for every request that is posted,
// even when the tools cannot be loaded (then on the poster's thread, with success
// false and code -1); progress never comes after it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

// (success, response code, reply) of a request made by NimHttp::CreateRequest.
using NimHttpCompletedCallback = std::function<void(bool, int, const std::string&)>;
// (success, response code) of a download.
using NimHttpDownloadCompletedCallback = std::function<void(bool, int)>;
// (upload total, uploaded, download total, downloaded), in bytes.
using NimHttpProgressCallback = std::function<void(double, double, double, double)>;
// (upload speed, download speed), bytes per second.
using NimHttpSpeedCallback = std::function<void(double, double)>;
// (uploaded, upload speed, downloaded, download speed), once at the end.
using NimHttpTransferCallback = std::function<void(double, double, double, double)>;

// Loads libnim_tools_http.so from the program's folder or else from the library path,
// resolves its functions by name and starts the tools. Later calls do nothing. False,
// with the reason in error and NimHttpToolsError(), when the library or one of its
// functions is missing. The create operations load the tools themselves if needed.
bool LoadNimHttpTools(std::string* error = nullptr);
// Why the last load failed ("" after a successful one).
std::string NimHttpToolsError();
// Stops the tools' thread; requests still running complete with success false. The
// tools start again with the next LoadNimHttpTools.
void UnloadNimHttpTools();

// A request of the tools: their handle, and the callbacks of a request that could not
// be created (delivered as a failure when it is posted).
class NimHttpRequest {
 public:
  struct Callbacks {
    NimHttpCompletedCallback completed;
    NimHttpDownloadCompletedCallback downloaded;
    NimHttpProgressCallback progress;
    NimHttpSpeedCallback speed;
    NimHttpTransferCallback transfer;
    int handle = 0;  // the tools' handle, once created
  };

  int handle = 0;
  bool IsValid() const { return handle > 0; }
  std::shared_ptr<Callbacks> unstarted;
};

namespace NimHttp {

// A request that sends body (length bytes) and collects the reply; GET unless
// SetRequestMethodAsPost. Not started.
void CreateRequest(NimHttpRequest& request, const std::string& url, const char* body,
                   size_t length, const NimHttpCompletedCallback& completed,
                   const NimHttpProgressCallback& progress = nullptr,
                   const NimHttpSpeedCallback& speed = nullptr,
                   const NimHttpTransferCallback& transfer = nullptr);

// A request that writes the URL's body into the file at path (UTF-8). Not started.
void CreateDownloadFileRequest(NimHttpRequest& request, const std::string& url,
                               const std::string& path,
                               const NimHttpDownloadCompletedCallback& completed,
                               const NimHttpProgressCallback& progress = nullptr,
                               const NimHttpSpeedCallback& speed = nullptr,
                               const NimHttpTransferCallback& transfer = nullptr);

// As CreateDownloadFileRequest, for the body's bytes from rangeStart to its end: the
// file holds exactly those (a server that sends the whole body instead fails it).
void CreateDownloadFileRangeRequest(NimHttpRequest& request, const std::string& url,
                                    const std::string& path, int64_t rangeStart,
                                    const NimHttpDownloadCompletedCallback& completed,
                                    const NimHttpProgressCallback& progress = nullptr,
                                    const NimHttpSpeedCallback& speed = nullptr,
                                    const NimHttpTransferCallback& transfer = nullptr);

// Settings before PostRequest; each returns the tools' result (0 = done).
int AddRequestHeader(const NimHttpRequest& request, const std::string& name,
                     const std::string& value);
int SetRequestMethodAsPost(const NimHttpRequest& request);
int SetTimeout(const NimHttpRequest& request, int milliseconds);
// Ends the transfer (success false) when it moves fewer than lowSpeedLimit
// bytes a second for lowSpeedTime seconds.
int SetLowSpeed(const NimHttpRequest& request, int lowSpeedLimit, int lowSpeedTime);

// Starts the request; returns its id (> 0) or a negative value when it could not be
// started (its completion has then run with success false).
int PostRequest(NimHttpRequest& request);

// Cancels a created or posted request by its id (the handle, or what PostRequest
// returned): 0 when it was found, and then none of its callbacks runs any more.
int RemoveRequest(int id);

// The tools' own log, appended to the file at path; "" ends it.
void InitLog(const std::string& path);
bool IsInitLog();

// The process-wide proxy that the create operations apply when its type is not 0
// (1 HTTP, 4 SOCKS4, 5 SOCKS5).
void SetGlobalProxy(int type, const std::string& host, uint16_t port,
                    const std::string& user, const std::string& password);

// The tools' callbacks (C calling convention through the loaded library).
void RequestCompletedCallbackWrapper(const void* userData, bool success, int code,
                                     const char* reply, size_t length);
void DownloadCompletedCallbackWrapper(const void* userData, bool success, int code);
void ProgressCallbackWrapper(const void* userData, double uploadTotal, double uploaded,
                             double downloadTotal, double downloaded);
void SpeedCallbackWrapper(const void* userData, double uploadSpeed, double downloadSpeed);
void TransferCallbackWrapper(const void* userData, double uploaded, double uploadSpeed,
                             double downloaded, double downloadSpeed);

}  // namespace NimHttp

namespace NimHttp {

// Adds every header of the map, in key order.
void AddRequestHeaders(const NimHttpRequest& request,
                       const std::map<std::string, std::string>& headers);
// A proxy for this request alone (type as for SetGlobalProxy); the tools' result.
int SetProxy(const NimHttpRequest& request, int type, const std::string& host, uint16_t port,
             const std::string& user, const std::string& password);

}  // namespace NimHttp
