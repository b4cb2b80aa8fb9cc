#pragma once

#include <map>
#include <string>

#include "classroom/model/chat_room_module.h"
#include "command/lesson_command_frame.h"

// The members' states (seats, the word, hands) as the teacher's member commands change
// them: the one apply the room's order, a rebuild's replay of the record and his own
// commands on their way all go through.
namespace member_states {

// Member records by account.
using Records = MemberMap;

// The teacher's commands that change the member states: the lesson's start (7), the word
// (63), a seat (64) and the swap of the players (66).
inline bool IsMemberCommand(int code) { return code == 7 || code == 63 || code == 64 || code == 66; }

// The member operation a seat command means (its seat numbered as the panel of the board
// kind numbers it: the Go panel 0 top, the chess panel 1 top); -1 for none.
int SeatCommandOperation(bool chess, bool add, int seat);

// One operation on the account's record (made when missing); a nick name or portrait given
// replaces the record's.
void ApplyOperation(Records* records, const std::string& account, int operation,
                    const std::string& nickName, const std::string& portraitUrl);

// The swap of the two players (66): the first two players of the records trade seats.
void SwapPlayers(Records* records);

// The lesson's start frees every hand, speaker and seat before it.
void FreeAll(Records* records);

// One member command applied to the records (the start only frees the member states here;
// its board is the board log's). Any other command changes nothing.
void ApplyCommand(Records* records, const LessonCommand& command, bool chess);

// The records as the room will have them once his own commands on their way
// (CommandManager::OwnCommandsInFlight) are taken after them, in the order he sent them.
Records WithOwnCommandsInFlight(Records room, bool chess);

}  // namespace member_states
