#include "classroom/model/channel_record.h"

#include <json/value.h>


#include "classroom/model/classroom_rules.h"

#include "command/whiteboard_record.h"
#include "common/gzip_file.h"
#include "common/json_util.h"
#include "common/log.h"

namespace classroom_record {

namespace {

bool IsMemberMark(const std::string& payload) { return payload == "kmv_0" || payload == "kmv_1"; }

enum class Normalized { kPayload, kNoLessonMessage, kMalformed };

// The payload a record carries: as it stands, or the "msg" of a whole message.
Normalized Normalize(const std::string& payload, std::string* normalized) {
  if (payload.empty() || payload[0] != '{') {
    *normalized = payload;
    return Normalized::kPayload;
  }
  Json::Value message;
  if (!json_util::ParseJson(payload, message) || !message.isObject())
    return Normalized::kMalformed;
  return LessonMessageOf(message, normalized) ? Normalized::kPayload : Normalized::kNoLessonMessage;
}

}  // namespace

bool LessonMessageOf(const Json::Value& message, std::string* payload) {
  const Json::Value& type = json_util::Member(message, "type");
  const Json::Value& msg = json_util::Member(message, "msg");
  if (!type.isInt() || type.asInt() != 0 || !msg.isString()) return false;
  *payload = msg.asString();
  return true;
}

RecordPayload ReadRecordPayload(const std::string& payload, std::string* normalized) {
  switch (Normalize(payload, normalized)) {
    case Normalized::kMalformed:
      return RecordPayload::kMalformed;
    case Normalized::kNoLessonMessage:
      return RecordPayload::kPassedOver;
    case Normalized::kPayload:
      break;
  }
  return IsMemberMark(*normalized) ? RecordPayload::kPassedOver : RecordPayload::kPlace;
}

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
    std::string payload;
    const Normalized read = Normalize(records[i].payload, &payload);
    if (read == Normalized::kMalformed) {
      if (faults) faults->push_back({"record " + std::to_string(i), "malformed JSON message"});
      continue;
    }
    if (read == Normalized::kNoLessonMessage) continue;
    if (AppendWhiteboardRecord(&out, static_cast<uint32_t>(records[i].timeOffset), payload) &&
        origins)
      origins->push_back(i);
  }
  return out;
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

namespace {

// The payload with only the commands `keep` takes, as keep leaves them ("" when none is
// left); a payload that does not decode is left as it is, for the restore to report.
template <typename Keep>
std::string Filtered(const std::string& payload, Keep keep) {
  LessonCommandList commands;
  if (!ParseRecoveryFrames(payload, &commands)) return payload;
  bool changed = false;
  std::string frames;
  for (LessonCommand& command : commands) {
    const int code = command.code;
    if (!keep(&command)) {
      changed = true;
      continue;
    }
    changed = changed || command.code != code;
    EncodeFrame(command.code, command.args, &frames);
  }
  if (!changed) return payload;
  return frames.empty() ? std::string() : EncodeMessage(frames, kTransportBase64, 0);
}

}  // namespace

std::string KeptCommands(const std::string& payload, const std::function<bool(LessonCommand*)>& keep) {
  return Filtered(payload, [&](LessonCommand* command) { return keep(command); });
}

namespace {

// A command version (13) counts only in the teacher's own messages.
std::string WithoutVersion(const std::string& payload) {
  return Filtered(payload, [](LessonCommand* command) { return command->code != 13; });
}

// What the gate takes of a message whose sender is not known: a student's own traffic. A
// move is left to the replay, which takes it where some seated or allowed student could
// have sent it, as the room stands at its place (classroom_rules::TakesReplayedMove), save
// where the window judged the place's moves out (RebuildView::gapMoveOut). A hand, raised or
// lowered, names its student and harms no one: it is his, where the room knows him (an
// account it does not know is no member who could have sent it).
std::string TakenFromNoOne(const RebuildView& view, int64_t position, const std::string& payload) {
  const bool movesOut = view.gapMoveOut && view.gapMoveOut(position, payload);
  return Filtered(payload, [&](LessonCommand* command) {
    if (command->code == 51) {
      if (movesOut) return false;
      if (view.gapMoveAt) view.gapMoveAt(position, payload, *command);
      command->code = kUnjudgedDuelMoveCode;
      return true;
    }
    if (command->code == 62)
      return classroom_rules::IsStudentsOwnHand(*command) &&
             (!view.knowsStudent || view.knowsStudent(command->args[0].text));
    return command->code != 13 &&
           classroom_rules::JudgeStudentCommand(classroom_rules::StudentSender(),
                                                classroom_rules::BoardTurn(), *command) ==
               classroom_rules::CommandVerdict::kAccepted;
  });
}

// Takes one lesson message at its place as the window took it, or would have.
std::string TakePlace(const RebuildView& view, int64_t position, const std::string& payload) {
  const RecordPlace place = position >= 0 && static_cast<size_t>(position) < view.places.size()
                                ? view.places[static_cast<size_t>(position)]
                                : RecordPlace();
  switch (place.source) {
    case PlaceSource::kBeforeWindow:
      return WithoutVersion(payload);
    case PlaceSource::kOwn:
      return payload;
    case PlaceSource::kHeld:
      return std::string();
    case PlaceSource::kJudged:
      if (place.heard >= 0 && static_cast<size_t>(place.heard) < view.judged.size() &&
          view.judged[static_cast<size_t>(place.heard)].first == payload)
        return view.judged[static_cast<size_t>(place.heard)].second;
      break;
    case PlaceSource::kHeard: {
      uint64_t heardDigest = 0;
      bool own = false;
      if (view.heard && view.heard->Heard(place.heard, &heardDigest, &own) &&
          heardDigest == HeardPlaces::Digest(payload)) {
        if (own) return payload;
        const std::string* taken = view.heard->Taken(place.heard);
        return WithoutVersion(taken ? *taken : payload);
      }
      LOG_WAR(L"TakeAsHeard: the record holds another message at {0} than was heard")
          << position;
      break;
    }
    case PlaceSource::kUnknown:
      break;
  }
  return TakenFromNoOne(view, position, payload);
}

}  // namespace

std::string TakeAsHeard(const std::string& normalized, const RebuildView& view,
                        std::vector<size_t>* origins) {
  std::vector<WhiteboardRecord> records;
  SplitManualRecords(normalized, false, &records);
  std::string out;
  std::vector<size_t> kept;
  int64_t position = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    std::string payload = std::move(records[i].payload);
    if (!IsMemberMark(payload)) {
      payload = TakePlace(view, position++, payload);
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
                                            const RebuildView* view) {
  std::vector<BoardRestoreFault> faults;
  std::vector<size_t> origins;
  std::string normalized = NormalizeChannelRecord(content, &faults, &origins);
  if (view) normalized = TakeAsHeard(normalized, *view, &origins);
  BoardRestoreResult result = RestoreBoardLogFromRecords(normalized, dispatch, &origins);
  result.faults.insert(result.faults.begin(), faults.begin(), faults.end());
  return result;
}

}  // namespace classroom_record
