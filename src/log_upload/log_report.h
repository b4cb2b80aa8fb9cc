#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "api/api_result.h"

// Where log reports go. method: 0 GET, 1 POST, anything else sends nothing.
struct LogReportSettings {
  std::string url;
  int32_t method = 1;
};

// Where analytics events go. method: 1 sends, anything else sends nothing.
struct BurialPointSettings {
  std::string url;
  int32_t method = 1;
  // Added to every event, replacing the caller's value of the same key.
  std::map<std::string, std::string> commonParams;
};

// Where upload tokens are asked for. method: 0 GET, 1 POST, anything else asks nothing.
struct UploadTokenSettings {
  std::string url;
  int32_t method = 0;
  std::string fileNameKey = "fileName";
  std::map<std::string, std::string> params;
};

using ApiCompletion = std::function<void(ApiResult)>;

// Every key of the record's table, in table order, with its member's value (or the
// row's default); a later row of the same key wins.
template <typename Record>
std::map<std::string, std::string> BuildReportFields(const Record& record) {
  std::map<std::string, std::string> fields;
  for (const auto& row : Record::GetFieldTable())
    fields[row.key] = row.member ? record.*row.member : std::string(row.defaultText);
  return fields;
}

void SetReportUrls(const std::string& logReportUrl, const std::string& uploadTokenUrl);
void SetBurialPointSettings(const BurialPointSettings& settings);
void SetLogReportSettings(const LogReportSettings& settings);
void SetUploadTokenSettings(const UploadTokenSettings& settings);

// Copies of the process-wide settings.
std::string GetLogReportUrl();
LogReportSettings GetLogReportSettings();
BurialPointSettings GetBurialPointSettings();
UploadTokenSettings GetUploadTokenSettings();

// Sends a log report, its values URL-escaped; done runs on the API client's thread.
void SendLogReport(const std::map<std::string, std::string>& params, const ApiCompletion& done);
// Merges the common parameters into params, then sends the event.
void ReportBurialPointEvent(std::map<std::string, std::string>& params,
                            const ApiCompletion& done);
