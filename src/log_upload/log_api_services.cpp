/*
 * Sends log requests and file uploads through a replaceable services object. GetLogApiServices
 * picks the installed double, or else the real client, which is built on first need. The request
 * methods each use an ApiCaller that lives only until they return.
 */
#include "log_upload/log_api_services.h"

#include <atomic>

namespace {

LogApiServices& RealServices() {
  // Never destroyed: detached upload threads may still reach it while the process ends.
  static LogApiServices* services = new LogApiServices;
  return *services;
}

// Not owned. The release store pairs with the acquire load, so a thread that sees a double also
// sees it fully built; pointers fetched earlier are unaffected by a later switch.
std::atomic<LogApiServices*> g_override{nullptr};

}  // namespace

void LogApiServices::AsyncGet(const std::string& path, const Params& params,
                              Completion completion, bool escape) {
  ApiCaller caller;
  caller.AsyncGet(path, params, std::move(completion), escape);
}

void LogApiServices::AsyncPost(const std::string& path, const Params& params,
                               Completion completion, bool escape) {
  ApiCaller caller;
  caller.AsyncPost(path, params, std::move(completion), escape);
}

void LogApiServices::ReportBurialPoint(const std::string& path, const Params& params,
                                       Completion completion) {
  ApiCaller caller;
  caller.ReportBurialPoint(path, params, std::move(completion));
}

void LogApiServices::UploadFile(QiNiuUploadInfo info, const UploadDone& done) {
  QiNiuUploadFile(std::move(info), done);
}

LogApiServices* GetLogApiServices() {
  LogApiServices* services = g_override.load(std::memory_order_acquire);
  return services ? services : &RealServices();
}

void SetLogApiServicesForTesting(LogApiServices* services) {
  g_override.store(services, std::memory_order_release);
}
