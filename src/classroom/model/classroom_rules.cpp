#include "classroom/model/classroom_rules.h"

#include <algorithm>

#include "base/string_util.h"
#include "classroom/model/chat_room_module.h"
#include "command/chess_command_manager.h"
#include "nim/nim_sdk_instance.h"

namespace classroom_rules {

std::string TeacherExtJson(const std::string& nickName, const std::string& portraitUrl,
                           int64_t userId, uint32_t agoraUid) {
  Json::Value ext(Json::objectValue);
  ext["nickName"] = nickName;
  ext["portraitUrl"] = portraitUrl;
  ext["isTeacher"] = true;
  ext["userId"] = static_cast<Json::Int64>(userId);
  ext["identifier"] = 1;
  ext["agora_uid"] = static_cast<Json::UInt>(agoraUid);
  return nim::JsonToCompactString(ext);
}

Json::Value EnterInfo(const std::string& extJson) {
  Json::Value info(Json::objectValue);
  info["ext"] = extJson;
  return info;
}

std::string DataChannelUrl(const std::string& socketHost, const std::string& channelName,
                           int64_t teacherId) {
  return "wss://" + socketHost + "/tablet/socket/channel/" + channelName + "/" +
         StringPrintf("%lld", static_cast<long long>(teacherId));
}

std::string ChannelRecordUrl(const std::string& socketHost, const std::string& channelName) {
  if (socketHost.empty() || channelName.empty()) return std::string();
  return "https://" + socketHost + "/tablet/external/channel/" + channelName + ".gz";
}

HeartbeatVerdict HeartbeatCounter::OnReply(int code, int64_t itemId, int phase,
                                           int64_t lessonItemId) {
  if (code == 0 && itemId == lessonItemId) {
    if (phase == 1) {
      failures_ = 0;
      return HeartbeatVerdict::kRunning;
    }
    return HeartbeatVerdict::kNotRunning;
  }
  ++failures_;
  if (failures_ > kMaxTolerated) return HeartbeatVerdict::kTooManyFailures;
  if (code == -207 || code == -1012) return HeartbeatVerdict::kFatalCode;
  return HeartbeatVerdict::kFailedTolerated;
}

// ---- who may send what into the room ----

namespace {

// The codes of a student's own traffic: 6 his uploaded picture, 12 the start confirmed,
// 13 the command version, 15 and 17 undo and clear of his strokes, 22-24 his pages, 25-27
// his strokes, 32 his user information, 50 his board view, 57 heartbeats, 68 his client's
// state. His hand (62) is his only on his own account.
bool IsStudentTraffic(int code) {
  switch (code) {
    case 6:
    case 12:
    case 13:
    case 15:
    case 17:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 32:
    case 50:
    case 57:
    case 68:
      return true;
    default:
      return false;
  }
}

// The side a seat plays: the bottom seat opens (Go black, chess white), the top answers.
int SeatSide(int seat) { return seat == 1 ? 0 : 1; }

}  // namespace

int MoveSide(bool chess, const CommandArgList& args) {
  const int piece = !args.empty() && args[0].type == 0 ? args[0].intValue : 0;
  if (chess) return piece >= 10 ? 1 : 0;
  return piece == 1 ? 1 : 0;
}

CommandVerdict JudgeStudentCommand(const StudentSender& sender, const BoardTurn& board,
                                   const LessonCommand& command) {
  if (command.code == 62) {
    const bool own = !sender.account.empty() && !command.args.empty() &&
                     command.args[0].type == 3 && command.args[0].text == sender.account;
    return own ? CommandVerdict::kAccepted : CommandVerdict::kNotHisHand;
  }
  if (IsStudentTraffic(command.code)) return CommandVerdict::kAccepted;
  if (command.code != 51) return CommandVerdict::kTeacherOnly;
  const bool seated = sender.seat >= 0 && sender.seat <= 2;
  if (!board.duel) return seated || sender.allowed ? CommandVerdict::kAccepted : CommandVerdict::kNotSeated;
  if (!seated) return CommandVerdict::kNotSeated;
  const int side = MoveSide(board.chess, command.args);
  if (sender.seat != 2 && SeatSide(sender.seat) != side) return CommandVerdict::kWrongSide;
  if (side != board.sideToMove) return CommandVerdict::kNotHisTurn;
  return CommandVerdict::kAccepted;
}

bool IsStudentsOwnHand(const LessonCommand& command) {
  if (command.code != 62 || command.args.empty() || command.args[0].type != 3) return false;
  const std::string& account = command.args[0].text;
  if (account.empty() || ChatRoomModule::IsTeacherAccount(account)) return false;
  StudentSender sender;
  sender.account = account;
  return JudgeStudentCommand(sender, BoardTurn(), command) == CommandVerdict::kAccepted;
}

std::vector<StudentSender> StudentsWhoMayMove(
    const std::map<std::string, ChatRoomMemberInfo>& records) {
  std::vector<StudentSender> students;
  for (const auto& entry : records) {
    const ChatRoomMemberInfo& record = entry.second;
    if (record.account.empty() || ChatRoomModule::IsTeacherAccount(record.account)) continue;
    const bool seated = record.seat >= 0 && record.seat <= 2;
    if (!seated && !record.isSpeaking) continue;
    StudentSender student;
    student.seat = seated ? record.seat : -1;
    student.allowed = record.isSpeaking;
    student.account = record.account;
    students.push_back(std::move(student));
  }
  return students;
}

int RoomsSideToMove(const LessonCommandList& own) {
  return ChessCommandManager::GetInstance()->ReadSideToMoveAfter(own);
}

BoardTurn RoomsBoardTurn(const LessonCommandList& own) {
  const ChessCommandManager* log = ChessCommandManager::GetInstance();
  CreateResult state;
  log->ReadCurrentBoardStateAfter(own, &state);
  BoardTurn turn;
  turn.duel = state.mode == 1;
  turn.chess = log->GetCurrentKind() == 3;
  // The gate's terms: 0 the side whose pieces a move names first (Go black; chess white,
  // whose side value in the log is 1).
  turn.sideToMove = RoomsSideToMove(own) == (turn.chess ? 1 : 0) ? 0 : 1;
  return turn;
}

bool TakesReplayedMove(const CommandArgList& args, int seat,
                       const std::vector<StudentSender>& students) {
  const ChessCommandManager* log = ChessCommandManager::GetInstance();
  const ChessCmdInfoVector* board = log->FindBoard(log->GetCurrentKind());
  if (!board) return false;
  // The board as the gate sees it live.
  const BoardTurn turn = RoomsBoardTurn();
  const bool chess = turn.chess;
  const LessonCommand move{51, args};
  auto mayMove = [&](const StudentSender& student) {
    return JudgeStudentCommand(student, turn, move) == CommandVerdict::kAccepted;
  };
  if (seat >= 0 && seat <= 2) {
    StudentSender sender;
    sender.seat = seat;
    if (!mayMove(sender)) return false;
  } else if (std::none_of(students.begin(), students.end(), mayMove)) {
    // No student of the room as it stands there may send it: whoever did, it stays out.
    return false;
  }
  // Legal when the rules take it: the position with it differs from the one without. A
  // move played on a position the teacher stepped back to takes the place of the moves
  // stepped over, as the log takes it live.
  ChessCmdInfoVector with = *board;
  ChessCommandManager::DropUndoneCommands(&with);
  log->AppendBoardCommandToList(51, args, &with);
  ChessInfoVector before;
  ChessInfoVector after;
  if (chess) {
    ChessCommandManager::ReplayChessCommands(*board, &before);
    ChessCommandManager::ReplayChessCommands(with, &after);
  } else {
    ChessCommandManager::ReplayGoCommands(*board, &before);
    ChessCommandManager::ReplayGoCommands(with, &after);
  }
  if (before.size() != after.size()) return true;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i].kind != after[i].kind || before[i].x != after[i].x || before[i].y != after[i].y)
      return true;
  }
  return false;
}

const char* VerdictName(CommandVerdict verdict) {
  switch (verdict) {
    case CommandVerdict::kAccepted:
      return "accepted";
    case CommandVerdict::kTeacherOnly:
      return "the teacher's command";
    case CommandVerdict::kNotSeated:
      return "a move of a student not at the board";
    case CommandVerdict::kWrongSide:
      return "a move of the other seat's side";
    case CommandVerdict::kNotHisTurn:
      return "a move out of turn";
    case CommandVerdict::kNotHisHand:
      return "the hand of another account";
  }
  return "refused";
}

}  // namespace classroom_rules
