#pragma once
#include <map>
#include <string>
#include <vector>

#include "log_upload/log_report.h"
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

// Sends an analytics event; no result. (Log reports: ReportLogUploadInfo.)
void ReportBurialPointRecord(const BurialPointEvent& event);
