#pragma once

#include <functional>
#include <map>
#include <string>

#include "api/api_caller.h"
#include "api/api_result.h"
#include "api/qiniu_upload.h"

// The HTTP API client and storage operations that the log uploads, reports and events
// go through. The default sends each request with a temporary ApiCaller and uploads
// with QiNiuUploadFile; tests install a double of their own.
class LogApiServices {
 public:
  using Params = std::map<std::string, std::string>;
  using Completion = std::function<void(ApiResult)>;
  using UploadDone = std::function<void(bool, const std::string&)>;

  virtual ~LogApiServices() = default;

  virtual void AsyncGet(const std::string& path, const Params& params, Completion completion,
                        bool escape);
  virtual void AsyncPost(const std::string& path, const Params& params, Completion completion,
                         bool escape);
  virtual void ReportBurialPoint(const std::string& path, const Params& params,
                                 Completion completion);
  // Blocks until the upload has ended; calls done unless it is empty.
  virtual void UploadFile(QiNiuUploadInfo info, const UploadDone& done);
};

// The services in use; never null.
LogApiServices* GetLogApiServices();
// Installs a double (null restores the real client). The double must outlive its use.
void SetLogApiServicesForTesting(LogApiServices* services);
