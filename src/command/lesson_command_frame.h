#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Lesson command frames: every command between the two sides of a lesson is a code with
// typed arguments, written as one big-endian frame
//   [u32 length incl. these 4 bytes][u8 code][u8 argument count]{[u8 type][value]}...
// with the values int32 (type 0), int64 (1), float (2) or u32 length + bytes (3).
// A message is frames back to back. Code, count and type are read back as signed bytes.
//
// Malformed input (a length under 6 or past the message, an argument past its frame, an
// unknown argument type, Base64 that does not decode) drops the whole message: a caller
// gets every command of a message or none, and nothing outside the message is read.

// One argument. Only the field that type names carries meaning.
struct CommandArg {
  int32_t type = 0;  // 0 int32, 1 int64, 2 float, 3 bytes
  int32_t intValue = 0;
  std::string text;
  int64_t longValue = 0;
  float floatValue = 0;

  static CommandArg Int(int32_t value);
  static CommandArg Long(int64_t value);
  static CommandArg Float(float value);
  static CommandArg Text(std::string value);

  bool operator==(const CommandArg& other) const;
  bool operator!=(const CommandArg& other) const { return !(*this == other); }
};

using CommandArgList = std::vector<CommandArg>;

struct LessonCommand {
  int code = 0;
  CommandArgList args;
  bool operator==(const LessonCommand& other) const {
    return code == other.code && args == other.args;
  }
};

using LessonCommandList = std::vector<LessonCommand>;

// How a message travels over the lesson's data channel.
enum TransportForm {
  kTransportRaw = 0,     // the frames themselves (NIM real-time session)
  kTransportBase64 = 1,  // padded standard Base64 (Agora signalling; the default)
  kTransportJson = 2,    // styled JSON {"msg": Base64, "type": 0, "userId": "<id>"}
};

constexpr int kFrameHeadSize = 6;
constexpr int kHeartbeatCode = 57;
// What a rebuild makes of a move (51) it cannot judge where it finds it: codes nobody
// sends, which only the rebuild's own judging writes, so that the replay takes the move
// only when the board as replayed so far takes it (CommandManager::SetReplayMoveJudge).
// kUnjudgedDuelMoveCode: a move whose sender is not known (the gap of a cut);
// kSeatedMoveCode(seat): a move of a student seated on `seat` (0 top, 1 bottom, 2 both),
// held while the window synced, whose board may have changed its game meanwhile.
constexpr int kUnjudgedDuelMoveCode = -51;
constexpr int kSeatedMoveCode(int seat) { return kUnjudgedDuelMoveCode - 1 - seat; }
// What an own echo makes, right after a board of his a rebuild sent again that took the
// board's drawings away (his click did): a code nobody sends (CommandManager::DrawAtTheirEchoes).
constexpr int kClearDrawingsCode = -60;
// His commands after which his board shows none of the drawings before: a new board (52,
// 67), an earlier board (75), the lesson's start (7).
constexpr bool TakesTheDrawingsAway(int code) { return code == 7 || code == 52 || code == 67 || code == 75; }
// The seat of a move so written: -1 for kUnjudgedDuelMoveCode, -2 for any other code.
constexpr int SeatOfJudgedMove(int code) {
  return code <= kUnjudgedDuelMoveCode && code >= kSeatedMoveCode(2) ? kUnjudgedDuelMoveCode - code - 1
                                                                     : -2;
}

// Appends the frame of (code, args) to *out.
void EncodeFrame(int code, const CommandArgList& args, std::string* out);

// The message text of concatenated frames in a transport form; userId is written into
// the JSON form only.
std::string EncodeMessage(const std::string& frames, int transportForm, int64_t userId);

// Decodes one frame already cut by its length field: appends its arguments to *args and
// returns the code. On a malformed frame returns false through *ok (when given), leaves
// *args as it was and returns 0.
int ParseFrame(const std::string& frame, CommandArgList* args, bool* ok = nullptr);

// Splits the frame bytes of a message and appends one command per frame to *commands,
// leaving out code skipCode (0 keeps all). All or nothing: false on malformed input, with
// the reason (and the byte offset of the fault) in *error when given.
bool ParseFrameBytes(const std::string& bytes, LessonCommandList* commands, int skipCode = 0,
                     std::string* error = nullptr, size_t maxCommands = SIZE_MAX);

// A received message in a transport form: Base64-decoded unless the form is raw.
bool ParseCommandFrames(const std::string& message, int transportForm, LessonCommandList* commands,
                        std::string* error = nullptr);

// What one message from the other side of a lesson may carry. A client sends what it
// queued in 180 ms as one message (a fast stroke is a few dozen points): these leave a
// hundredfold room and refuse a flood packed into one message before it is decoded
// whole. Files (records, manuals) are not messages and keep their own bounds.
constexpr size_t kMaxPeerMessageFrameBytes = 1u << 20;  // the frames, decoded
constexpr size_t kMaxPeerMessageCommands = 4096;
// The Base64 text of the largest message.
constexpr size_t kMaxPeerMessageTextBytes = (kMaxPeerMessageFrameBytes + 2) / 3 * 4;

// As ParseCommandFrames, for a message from the other side: a message over the bounds
// above is refused whole, unread.
bool ParsePeerMessage(const std::string& message, int transportForm, LessonCommandList* commands,
                      std::string* error = nullptr);

// Recovery data (a whiteboard record's Base64 payload): as a Base64 message, without the
// heartbeats (57).
bool ParseRecoveryFrames(const std::string& data, LessonCommandList* commands,
                         std::string* error = nullptr);

// A short printable excerpt of outside bytes for logs (hex beyond printable ASCII).
std::string BoundedExcerpt(const std::string& bytes, size_t limit = 48);
