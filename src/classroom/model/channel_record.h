#pragma once

// The classroom's rebuild from a channel record: the service's copy of everything sent in
// the lesson's data channel, a gzip file of records [u32 LE length with the 8-byte head]
// [u32 LE tag][payload]. Each payload is what one data-channel message carried in "msg"
// (Base64 of binary command frames); "kmv_0" and "kmv_1" mark members coming and going
// and are passed over. A payload that is a whole data-channel message (a JSON object) is
// read as the service reads a message (ReadLessonMessage) and passed over otherwise.
//
// The classroom window and the lesson_replay tool rebuild through these functions.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include <json/value.h>

#include "command/chess_command_manager_restore.h"
#include "command/heard_places.h"

namespace classroom_record {

// The uncompressed content of a downloaded channel record ("" when the file cannot be
// read; bounded as every gzip file the client reads). ok: the whole file was read.
std::string ReadChannelRecord(const std::wstring& path, bool* ok = nullptr);

// The records of content with every payload reduced to the Base64 frames it carries, as
// one record stream; a record head cut short or with a length under 8 or past the end
// stops the split (the records before it stay). A payload that starts as a JSON object
// but does not parse is dropped with a fault; the others go on. origins, when given, gets
// for each record of the result its number in content (faults name records by it).
std::string NormalizeChannelRecord(const std::string& content,
                                   std::vector<BoardRestoreFault>* faults,
                                   std::vector<size_t>* origins = nullptr);

// The payload of one data-channel message (a parsed JSON object) as the service records
// it: its "msg" when its "type" is the integer 0 and its "msg" a string. Any other message
// is no lesson message (false): the service keeps none of it, so the window takes none.
bool LessonMessageOf(const Json::Value& message, std::string* payload);

// How the record reads one recorded payload, and what the place it holds carries.
enum class RecordPayload {
  kPlace,       // a lesson message, the empty one included
  kPassedOver,  // a member mark, or a whole message that is no lesson message
  kMalformed,   // starts as a JSON object and is none
};
// A payload that starts as a JSON object is a whole message, read by ReadLessonMessage;
// a member mark (as it stands or inside such a message) holds no place. normalized gets
// what the place carries. The window counts the places of what it hears by this rule, so
// the window and the record count alike.
RecordPayload ReadRecordPayload(const std::string& payload, std::string* normalized);

// The payloads of the record's lesson messages in order, as NormalizeChannelRecord reads
// them, the member marks passed over.
std::vector<std::string> RecordedPayloads(const std::string& content);

// What the teacher's window knows of one lesson place of a record (ClassroomSync finds it).
enum class PlaceSource : uint8_t {
  kUnknown,       // not heard, or heard where the window's count and the record's part:
                  // judged by its commands alone
  kBeforeWindow,  // before the window's first connection: taken as it stands (a program
                  // started afresh cannot know what was refused there)
  kHeard,         // heard at `heard`: taken as the live path took it, when the record holds
                  // there the bytes heard; else judged by its commands alone
  kOwn,           // the teacher's own, found in order: taken whole
  kHeld,          // held by the sync under way: taken with its sender after the rebuild
  kJudged,        // held on an earlier connection of the sync under way: taken as its
                  // sender's gate judged it (RebuildView::judged[heard]), when the record
                  // holds there the bytes held; else judged by its commands alone
};
struct RecordPlace {
  PlaceSource source = PlaceSource::kUnknown;
  int64_t heard = -1;
};

// What a rebuild of the teacher's window knows of the record beyond its bytes.
struct RebuildView {
  const HeardPlaces* heard = nullptr;
  // By the record's lesson place (member marks not counted); places past its end are
  // unknown.
  std::vector<RecordPlace> places;
  // What the gate takes of each held message a kJudged place names: its held payload and
  // the Base64 frames taken ("" nothing).
  std::vector<std::pair<std::string, std::string>> judged;
  // Whether the room knows an account as a student's: a hand judged by its commands alone
  // is taken only for such an account (null: for any student's account).
  std::function<bool(const std::string& account)> knowsStudent;
  // Whether the moves of the place (its payload as the record holds it) were judged out,
  // none of them taken: a duel's gap move a seated player's own move proved was not his.
  std::function<bool(int64_t place, const std::string& payload)> gapMoveOut;
  // Told, in the record's order, the place of each move judged by its commands alone that
  // the replay's judge takes or not (kUnjudgedDuelMoveCode), with its payload and the move.
  std::function<void(int64_t place, const std::string& payload, const LessonCommand& move)> gapMoveAt;
};

// The lesson commands of a payload that keep(command) keeps (it may rewrite them), as a
// payload again: the payload itself when all are kept unchanged, "" when none is.
std::string KeptCommands(const std::string& payload, const std::function<bool(LessonCommand*)>& keep);

// The lesson messages of a normalized record (NormalizeChannelRecord) as the teacher's
// window takes them, the record keeping no sender, place by place as view.places says. A
// place judged by its commands alone is judged as the gate judges a student it does not
// know: only a student's own traffic passes, and a move (51) is left to the replay's
// judge (kUnjudgedDuelMoveCode), which takes it where some seated or allowed student may
// send it as the room stands there. A command version (13) counts only in the teacher's
// own messages. origins, when given, follows the records kept.
std::string TakeAsHeard(const std::string& normalized, const RebuildView& view,
                        std::vector<size_t>* origins = nullptr);

// Clears the boards and replays the record's commands in order (own and peers' alike, or,
// with a view, as TakeAsHeard takes them); faults of the split, of JSON payloads and of
// Base64 frames are reported, the rest applied.
BoardRestoreResult RestoreFromChannelRecord(const std::string& content,
                                            const RestoreDispatch& dispatch = nullptr,
                                            const RebuildView* view = nullptr);

}  // namespace classroom_record
