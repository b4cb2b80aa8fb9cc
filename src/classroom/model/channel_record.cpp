#include "classroom/model/channel_record.h"

#include <json/value.h>

#include <map>

#include "command/whiteboard_record.h"
#include "common/gzip_file.h"
#include "common/json_util.h"
#include "common/log.h"

namespace classroom_record {

namespace {

bool IsMemberMark(const std::string& payload) { return payload == "kmv_0" || payload == "kmv_1"; }

}  // namespace

std::string ReadChannelRecord(const std::wstring& path, bool* ok) {
  return ReadGzipFile(path, ok);
}

std::string NormalizeChannelRecord(const std::string& content,
                                   std::vector<BoardRestoreFault>* faults,
                                   std::vector<size_t>* origins) {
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
    if (AppendWhiteboardRecord(&out, static_cast<uint32_t>(records[i].timeOffset), payload) &&
        origins)
      origins->push_back(i);
  }
  return out;
}

bool HoldsRecordPlace(const std::string& payload) {
  if (payload.empty() || IsMemberMark(payload)) return false;
  if (payload[0] != '{') return true;
  Json::Value message;
  if (!json_util::ParseJson(payload, message) || !message.isObject() ||
      json_util::GetInt(message, "type") != 0)
    return false;
  return !IsMemberMark(json_util::GetString(message, "msg"));
}

std::vector<std::string> RecordedPayloads(const std::string& content) {
  std::vector<WhiteboardRecord> records;
  SplitManualRecords(NormalizeChannelRecord(content, nullptr), false, &records);
  std::vector<std::string> payloads;
  payloads.reserve(records.size());
  for (WhiteboardRecord& record : records) {
    if (IsMemberMark(record.payload)) continue;
    payloads.push_back(std::move(record.payload));
  }
  return payloads;
}

size_t AlreadyRecorded(const std::vector<std::string>& recorded,
                       const std::vector<std::string>& held) {
  const size_t m = held.size();
  if (m == 0 || recorded.empty()) return 0;
  // The longest front of `held` that ends the record: the held list run over the record's
  // last m payloads as a pattern (prefix function), linear in both.
  std::vector<size_t> fallback(m, 0);
  for (size_t i = 1, k = 0; i < m; ++i) {
    while (k > 0 && held[i] != held[k]) k = fallback[k - 1];
    if (held[i] == held[k]) ++k;
    fallback[i] = k;
  }
  size_t matched = 0;
  const size_t from = recorded.size() > m ? recorded.size() - m : 0;
  for (size_t i = from; i < recorded.size(); ++i) {
    if (matched == m) matched = fallback[m - 1];
    while (matched > 0 && recorded[i] != held[matched]) matched = fallback[matched - 1];
    if (recorded[i] == held[matched]) ++matched;
  }
  return matched;
}

namespace {

// The payload without its command version frames ("" when nothing else is left); a
// payload that does not decode is left as it is, for the restore to report.
std::string WithoutVersion(const std::string& payload) {
  LessonCommandList commands;
  if (!ParseRecoveryFrames(payload, &commands)) return payload;
  bool found = false;
  std::string frames;
  for (const LessonCommand& command : commands) {
    if (command.code == 13) {
      found = true;
      continue;
    }
    EncodeFrame(command.code, command.args, &frames);
  }
  if (!found) return payload;
  return frames.empty() ? std::string() : EncodeMessage(frames, kTransportBase64, 0);
}

}  // namespace

std::string TakeAsHeard(const std::string& normalized, const std::vector<LiveVerdict>& verdicts,
                        std::vector<size_t>* origins) {
  std::map<int64_t, const LiveVerdict*> byPosition;
  for (const LiveVerdict& verdict : verdicts) byPosition[verdict.position] = &verdict;
  std::vector<WhiteboardRecord> records;
  SplitManualRecords(normalized, false, &records);
  std::string out;
  std::vector<size_t> kept;
  int64_t position = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    std::string payload = std::move(records[i].payload);
    if (!IsMemberMark(payload)) {
      bool own = false;
      auto it = byPosition.find(position++);
      if (it != byPosition.end()) {
        if (it->second->payload == payload) {
          own = it->second->own;
          if (!own) payload = it->second->taken;
        } else {
          LOG_WAR(L"TakeAsHeard: the record holds another message at {0} than was heard")
              << it->first;
        }
      }
      if (!own) payload = WithoutVersion(payload);
      if (payload.empty()) continue;
    }
    if (!AppendWhiteboardRecord(&out, static_cast<uint32_t>(records[i].timeOffset), payload))
      continue;
    if (origins) kept.push_back(i < origins->size() ? (*origins)[i] : i);
  }
  if (origins) origins->swap(kept);
  return out;
}

BoardRestoreResult RestoreFromChannelRecord(const std::string& content,
                                            const RestoreDispatch& dispatch,
                                            const std::vector<LiveVerdict>* verdicts) {
  std::vector<BoardRestoreFault> faults;
  std::vector<size_t> origins;
  std::string normalized = NormalizeChannelRecord(content, &faults, &origins);
  if (verdicts) normalized = TakeAsHeard(normalized, *verdicts, &origins);
  BoardRestoreResult result = RestoreBoardLogFromRecords(normalized, dispatch, &origins);
  result.faults.insert(result.faults.begin(), faults.begin(), faults.end());
  return result;
}

}  // namespace classroom_record
