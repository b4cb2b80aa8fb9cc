/*
 * Decodes the teacher's member commands into edits of a map of records. ApplyCommand checks the
 * argument count and picks the edit: codes 63 and 64 reach one account's record through
 * ApplyOperation, while 66 and 7 walk the map. WithOwnCommandsInFlight runs the same path over a
 * by-value copy, so the caller's records stay as they were.
 */
#include "classroom/model/member_states.h"

#include <utility>

#include "base/utf_util.h"
#include "command/command_manager.h"

namespace member_states {

int SeatCommandOperation(bool chess, bool add, int seat) {
  // The Go panel numbers its top seat 0, the chess panel 1.
  const bool top = chess ? seat == 1 : seat == 0;
  if (add) return top ? kTakeTopSeat : kTakeBottomSeat;
  return top ? kLeaveTopSeat : kLeaveBottomSeat;
}

void ApplyOperation(Records* records, const std::string& account, int operation,
                    const std::string& nickName, const std::string& portraitUrl) {
  // The lookup inserts a default record for an unknown account, so the account has to be written
  // into it as well.
  ChatRoomMemberInfo& record = (*records)[account];
  record.account = account;
  if (!nickName.empty()) record.nickName = UTF8ToUTF16(nickName);
  if (!portraitUrl.empty()) record.portraitUrl = portraitUrl;
  ApplyMemberOperation(record, operation);
}

void SwapPlayers(Records* records) {
  ChatRoomMemberInfo* first = nullptr;
  for (auto& entry : *records) {
    if (!entry.second.isPlayer) continue;
    if (!first) {
      first = &entry.second;
      continue;
    }
    // Only the seat numbers trade, and the walk stops at the second player found. A lone player
    // keeps his seat.
    std::swap(first->seat, entry.second.seat);
    return;
  }
}

void FreeAll(Records* records) {
  for (auto& entry : *records) {
    ChatRoomMemberInfo& record = entry.second;
    record.isHandsUp = false;
    record.isSpeaking = false;
    record.isPlayer = false;
    record.seat = -1;
  }
}

void ApplyCommand(Records* records, const LessonCommand& command, bool chess) {
  const CommandArgList& args = command.args;
  switch (command.code) {
    case 63:
      if (args.size() >= 2)
        ApplyOperation(records, args[0].text, args[1].intValue != 0 ? kAllowSpeaking : kForbidSpeaking,
                       std::string(), std::string());
      break;
    case 64:
      // The arguments are account, add flag, seat, nick name and portrait. Seat 1 with the flag
      // set gives kTakeTopSeat for chess but kTakeBottomSeat for Go. On leaving, empty strings are
      // passed so that the record keeps its name and portrait.
      if (args.size() >= 5 && !args[0].text.empty()) {
        const bool add = args[1].intValue != 0;
        ApplyOperation(records, args[0].text, SeatCommandOperation(chess, add, args[2].intValue),
                       add ? args[3].text : std::string(), add ? args[4].text : std::string());
      }
      break;
    case 66:
      SwapPlayers(records);
      break;
    case 7:
      FreeAll(records);
      break;
    default:
      break;
  }
}

Records WithOwnCommandsInFlight(Records room, bool chess) {
  for (const LessonCommand& command : CommandManager::GetInstance()->OwnCommandsInFlight())
    if (IsMemberCommand(command.code)) ApplyCommand(&room, command, chess);
  return room;
}

}  // namespace member_states
