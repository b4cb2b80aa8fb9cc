#pragma once

// The classroom's fixed rules: what the teacher tells the chat room about himself, where
// the lesson's data channel and channel record live, and what a lesson heartbeat reply
// means for the lesson.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <json/value.h>

#include "command/lesson_command_frame.h"

struct ChatRoomMemberInfo;

namespace classroom_rules {

// The chat-room extension of the teacher: {"agora_uid","identifier":1,"isTeacher":true,
// "nickName","portraitUrl","userId"} as one compact JSON text.
std::string TeacherExtJson(const std::string& nickName, const std::string& portraitUrl,
                           int64_t userId, uint32_t agoraUid);
// The enter information: {"ext": <the extension as a JSON string>}.
Json::Value EnterInfo(const std::string& extJson);

// "wss://<host>/tablet/socket/channel/<name>/<teacher id>".
std::string DataChannelUrl(const std::string& socketHost, const std::string& channelName,
                           int64_t teacherId);
// The channel record of a data channel, over the deployment's https.
std::string ChannelRecordUrl(const std::string& socketHost, const std::string& channelName);

// What one lesson heartbeat reply asks of the window.
enum class HeartbeatVerdict {
  kRunning,         // the lesson runs: the failures are forgotten, the clock updated
  kNotRunning,      // the service has the lesson item but not running: close at once
  kFailedTolerated, // counted; the clock is updated
  kTooManyFailures, // the 13th failure in a row: close
  kFatalCode,       // -207 or -1012: close at once
};

// Counts consecutive heartbeat replies that did not report the running lesson.
class HeartbeatCounter {
 public:
  static constexpr int kMaxTolerated = 12;

  HeartbeatVerdict OnReply(int code, int64_t itemId, int phase, int64_t lessonItemId);
  int failures() const { return failures_; }
  void Reset() { failures_ = 0; }

 private:
  int failures_ = 0;
};

// ---- who may send what into the room ----

// A student who sent a command, as the room knows him when it arrives.
struct StudentSender {
  int seat = -1;         // the member model's seat: -1 none, 0 top, 1 bottom, 2 both
  bool allowed = false;  // the teacher gave him the word (speaking right)
  std::string account;   // his chat-room account, "" when the room does not know him
};

// The board a student's move would land on.
struct BoardTurn {
  bool duel = false;    // duel mode: the seats take turns
  bool chess = false;
  int sideToMove = 0;   // 0 the side that opens (Go black, chess white), 1 the other
};

// The duel's side to move as the room has it: one value, read by the gate that takes a
// student's move live, by a rebuild's judge of a move at its place in the record and by the
// turn mask over the teacher's board. It is the board log's (the current board's order, each
// move that stands passing the turn), with `own` - the teacher's commands on their way, in
// the order sent - taken after it: the gate and the judge read it with none (what the room
// took before the move), the mask with his commands on their way (his move shows at his
// click). In the log's terms, as the window's turn: Go 0 black, 1 white; chess 1 white,
// 0 black.
int RoomsSideToMove(const LessonCommandList& own = LessonCommandList());
// The board a student's move lands on as the room has it (the log's current board's mode,
// kind and RoomsSideToMove), `own` as there.
BoardTurn RoomsBoardTurn(const LessonCommandList& own = LessonCommandList());

enum class CommandVerdict {
  kAccepted,
  kTeacherOnly,  // a command only the teacher sends
  kNotSeated,    // a move from a student the board is not open to
  kWrongSide,    // a move of the side the sender's seat does not play
  kNotHisTurn,   // a move of the side that is not to move
  kNotHisHand,   // a hand (62) of another account than the sender's own
};

// Whether a student may send `command` into the room (the teacher's own account may send
// anything). A student sends his own traffic (the start and version answers, his strokes,
// pages and picture, his hand - raised or lowered on the account he is known by, never a
// classmate's -, heartbeats and client state) and moves: in a duel only the
// student on the seat of the side to move (the bottom seat opens, the top seat answers; a
// student on both seats plays both), on a board in teaching mode a student the teacher
// seated or gave the word. Everything else - the board's structure, stepping, manuals,
// seats, the game's state, the start and the end - is the teacher's.
CommandVerdict JudgeStudentCommand(const StudentSender& sender, const BoardTurn& board,
                                   const LessonCommand& command);
// Whether a hand (62), raised or lowered, names a student's account: sent by that student,
// the gate takes it (a hand harms no one but the one it names), so a hand whose sender is
// not known is taken as the student it names.
bool IsStudentsOwnHand(const LessonCommand& command);
// The students who may move as the room stands at a place of a replay: every student
// account (a teacher's aside) that the seat and speaking commands replayed so far left on
// a seat or with the word, as the gate knows a sender.
std::vector<StudentSender> StudentsWhoMayMove(
    const std::map<std::string, ChatRoomMemberInfo>& records);
// Whether the replay takes a move the rebuild could not judge where it found it: the
// gate's own rule (JudgeStudentCommand) applied to the room as replayed there, on the
// current board of the board log as replayed so far. `seat` is its sender's seat (0 top,
// 1 bottom, 2 both), -1 where the sender is not known (a move in the gap of a cut): such a
// move is taken when some student of `students` (StudentsWhoMayMove) may send it there,
// since a seated student's real move cannot be told from another's without a sender. The
// board is RoomsBoardTurn's (a duel's mode stays through the game's start and end); on every
// board the board's rules must take the move.
bool TakesReplayedMove(const CommandArgList& args, int seat,
                       const std::vector<StudentSender>& students);
// The side a move (51) belongs to: 0 the opening side (Go black 0, chess pieces 0-5).
int MoveSide(bool chess, const CommandArgList& args);
// A short English name of a verdict, for the log.
const char* VerdictName(CommandVerdict verdict);

}  // namespace classroom_rules
