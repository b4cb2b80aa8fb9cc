/*
 * Holds the process-wide settings for log reports, analytics events and upload tokens, and sends
 * the first two kinds of request. Setters and getters work on one shared record under its lock.
 * The getters hand back copies, so a sender works from one consistent snapshot and holds no lock
 * while its request goes out. The setters that take a settings struct replace that whole part, URL
 * included, so the later of such a call and SetReportUrls decides the address.
 */
#include "log_upload/log_report.h"

#include <mutex>

#include "log_upload/log_api_services.h"

namespace {

// Set during start-up and read by whichever thread sends; the lock keeps a late change
// from tearing a read.
struct ReportSettings {
  std::mutex mutex;
  LogReportSettings logReport;
  BurialPointSettings burialPoint;
  UploadTokenSettings uploadToken;
};

ReportSettings& Settings() {
  static ReportSettings* settings = new ReportSettings;  // outlives detached uploads
  return *settings;
}

}  // namespace

// Changes two addresses under one hold of the lock, so no reader sees one new and one old between
// them. The methods, the file name key and the extra parameters keep their values.
void SetReportUrls(const std::string& logReportUrl, const std::string& uploadTokenUrl) {
  ReportSettings& s = Settings();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.logReport.url = logReportUrl;
  s.uploadToken.url = uploadTokenUrl;
}

void SetBurialPointSettings(const BurialPointSettings& settings) {
  ReportSettings& s = Settings();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.burialPoint = settings;
}

void SetLogReportSettings(const LogReportSettings& settings) {
  ReportSettings& s = Settings();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.logReport = settings;
}

void SetUploadTokenSettings(const UploadTokenSettings& settings) {
  ReportSettings& s = Settings();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.uploadToken = settings;
}

std::string GetLogReportUrl() { return GetLogReportSettings().url; }

LogReportSettings GetLogReportSettings() {
  ReportSettings& s = Settings();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.logReport;
}

BurialPointSettings GetBurialPointSettings() {
  ReportSettings& s = Settings();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.burialPoint;
}

UploadTokenSettings GetUploadTokenSettings() {
  ReportSettings& s = Settings();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.uploadToken;
}

void SendLogReport(const std::map<std::string, std::string>& params, const ApiCompletion& done) {
  const LogReportSettings settings = GetLogReportSettings();
  // Values come from file names and stored URLs: unescaped, an "&" or "=" in them would
  // add fields of their own to the report.
  if (settings.method == 0)
    GetLogApiServices()->AsyncGet(settings.url, params, done, true);
  else if (settings.method == 1)
    GetLogApiServices()->AsyncPost(settings.url, params, done, true);
}

void ReportBurialPointEvent(std::map<std::string, std::string>& params,
                            const ApiCompletion& done) {
  // The merge below writes into the caller's own map before the method is looked at, so the caller
  // finds the common values there even when nothing is sent.
  const BurialPointSettings settings = GetBurialPointSettings();
  for (const auto& entry : settings.commonParams) params[entry.first] = entry.second;
  if (settings.method == 1) GetLogApiServices()->ReportBurialPoint(settings.url, params, done);
}
