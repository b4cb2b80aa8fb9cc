#include "classroom/model/channel_record.h"

#include <json/value.h>

#include "command/whiteboard_record.h"
#include "common/gzip_file.h"
#include "common/json_util.h"

namespace classroom_record {

std::string ReadChannelRecord(const std::wstring& path, bool* ok) {
  return ReadGzipFile(path, ok);
}

std::string NormalizeChannelRecord(const std::string& content,
                                   std::vector<BoardRestoreFault>* faults) {
  std::vector<WhiteboardRecord> records;
  std::vector<RecordSplitFault> splitFaults;
  SplitManualRecords(content, true, &records, &splitFaults);
  for (const RecordSplitFault& fault : splitFaults) {
    if (faults) faults->push_back({"offset " + std::to_string(fault.offset), fault.reason});
  }
  std::string out;
  for (size_t i = 0; i < records.size(); ++i) {
    std::string payload = records[i].payload;
    if (!payload.empty() && payload[0] == '{') {
      Json::Value message;
      if (!json_util::ParseJson(payload, message) || !message.isObject()) {
        if (faults) faults->push_back({"record " + std::to_string(i), "malformed JSON message"});
        continue;
      }
      if (json_util::GetInt(message, "type") != 0) continue;
      payload = json_util::GetString(message, "msg");
    }
    AppendWhiteboardRecord(&out, static_cast<uint32_t>(records[i].timeOffset), payload);
  }
  return out;
}

BoardRestoreResult RestoreFromChannelRecord(const std::string& content,
                                            const RestoreDispatch& dispatch) {
  std::vector<BoardRestoreFault> faults;
  const std::string normalized = NormalizeChannelRecord(content, &faults);
  BoardRestoreResult result = RestoreBoardLogFromRecords(normalized, dispatch);
  result.faults.insert(result.faults.begin(), faults.begin(), faults.end());
  return result;
}

}  // namespace classroom_record
