#pragma once
#include <map>
#include <string>
#include <vector>

#include "log_upload/log_upload_info.h"

// An analytics event, sent with ReportBurialPointRecord.
struct BurialPointEvent {
  std::string source;
  std::string user_agent = "Windows";
  std::string client_type = "PC";
  std::string event_name;
  std::string event_properties;  // compact JSON text

  struct Field {
    const char* key;
    std::string BurialPointEvent::*member;
    const char* defaultText;
  };
  static const std::vector<Field>& GetFieldTable();
};

// Every key of the record's table, in table order, with its member's value (or the
// row's default); a later row of the same key wins.
template <typename Record>
std::map<std::string, std::string> BuildReportFields(const Record& record) {
  std::map<std::string, std::string> fields;
  for (const auto& row : Record::GetFieldTable())
    fields[row.key] = row.member ? record.*row.member : std::string(row.defaultText);
  return fields;
}

// Sends a log report / an analytics event; no result.
void ReportLogUploadInfo(const LogUploadInfo& info);
void ReportBurialPointRecord(const BurialPointEvent& event);
