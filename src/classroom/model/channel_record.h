#pragma once

// The classroom's rebuild from a channel record: the service's copy of everything sent in
// the lesson's data channel, a gzip file of records [u32 LE length with the 8-byte head]
// [u32 LE tag][payload]. Each payload is what one data-channel message carried in "msg"
// (Base64 of binary command frames); "kmv_0" and "kmv_1" mark members coming and going
// and are passed over. A payload that is a whole data-channel message (a JSON object) is
// read for its "msg" when its "type" is 0 and passed over otherwise.
//
// The classroom window and the lesson_replay tool rebuild through these functions.

#include <cstddef>
#include <string>
#include <vector>

#include "command/chess_command_manager_restore.h"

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

// Whether a message with this payload, once recorded, holds a place among the record's
// lesson messages as RecordedPayloads counts them: an empty payload is not recorded, and
// member marks and JSON payloads that are no lesson message are passed over.
bool HoldsRecordPlace(const std::string& payload);

// The payloads of the record's lesson messages in order, as NormalizeChannelRecord reads
// them, the member marks passed over.
std::vector<std::string> RecordedPayloads(const std::string& content);

// How many messages at the front of `held` (heard in order since the connection came up)
// the record already ends with: the service records a message before it relays it, so
// what was heard before the record was served is in both. The longest such run counts;
// byte-identical messages in a row may make it one too long, which only heartbeats do.
size_t AlreadyRecorded(const std::vector<std::string>& recorded,
                       const std::vector<std::string>& held);

// The lesson messages of a normalized record (NormalizeChannelRecord) as the teacher's
// window takes them, the record keeping no sender: a message heard live at its place is
// taken as the live path took it (what the gate refused left out, the whole record when
// it refused all), provided the record holds there what was heard; and a command version
// (13) counts only in the teacher's own messages, so it is left out of every other one
// (also of every message a program started afresh did not hear). origins, when given,
// follows the records kept.
std::string TakeAsHeard(const std::string& normalized, const std::vector<LiveVerdict>& verdicts,
                        std::vector<size_t>* origins = nullptr);

// Clears the boards and replays the record's commands in order (own and peers' alike, or,
// with verdicts, as TakeAsHeard takes them); faults of the split, of JSON payloads and of
// Base64 frames are reported, the rest applied.
BoardRestoreResult RestoreFromChannelRecord(const std::string& content,
                                            const RestoreDispatch& dispatch = nullptr,
                                            const std::vector<LiveVerdict>* verdicts = nullptr);

}  // namespace classroom_record
