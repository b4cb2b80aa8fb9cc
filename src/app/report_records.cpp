/*
 * Lists the analytics event's fields as key and member-pointer pairs, and sends an event as a
 * string map without a result callback.
 */
#include "app/report_records.h"

#include "log_upload/log_report.h"

// Built on the first call and shared afterwards; a new event member needs its own row here.
const std::vector<BurialPointEvent::Field>& BurialPointEvent::GetFieldTable() {
  static const std::vector<Field> table = {
      {"source", &BurialPointEvent::source, ""},
      {"user_agent", &BurialPointEvent::user_agent, ""},
      {"client_type", &BurialPointEvent::client_type, ""},
      {"event_name", &BurialPointEvent::event_name, ""},
      {"event_properties", &BurialPointEvent::event_properties, ""},
  };
  return table;
}

void ReportBurialPointRecord(const BurialPointEvent& event) {
  std::map<std::string, std::string> fields = BuildReportFields(event);
  ReportBurialPointEvent(fields, nullptr);
}
