// The students' side of the classroom window: raised hands and speaking rights from the
// lesson commands, the member states recorded while the lesson is replayed, the student
// selection popup and the seat chosen in it.
#include <set>

#include "base/utf_util.h"
#include "classroom/classroom_window.h"
#include "command/command_manager.h"
#include "classroom/panels/classroom_chess_left_basket_form_ex.h"
#include "classroom/panels/classroom_left_basket_form_ex.h"
#include "classroom/panels/classroom_seat_panel.h"
#include "classroom/panels/classroom_stu_select_form_ex.h"
#include "base/widget_geometry.h"

namespace {
constexpr int kChessLesson = 1048;
}  // namespace

void ClassRoomWindow::SlotStuHandsUpSpeak(std::string account, int raised) {
  if (s_classRoomClosing || account.empty()) return;
  const ClassRoomOperation operation = raised != 0 ? kRaiseHand : kLowerHand;
  // A hand takes its place in the room's order as it is taken: into the replay's records
  // while a rebuild replays the record (what the sync holds meanwhile comes after it, live,
  // as it came), into the room's otherwise, which the member list then shows.
  if (!sync.live()) {
    ApplyMemberOperationTo(&pendingSeatRecords, account, operation, std::string(), std::string());
    return;
  }
  TakeHandIntoTheRoom(account, operation);
}

void ClassRoomWindow::TakeHandIntoTheRoom(const std::string& account, int operation) {
  // An account the room's order never named starts from the member list's states and is the
  // room's from here on, so that what the room takes after the hand (the lesson's start, a
  // seat) frees it as it frees any other.
  MemberRecords* room = RoomRecordsNaming(account);
  auto record = room->find(account);
  if (record == room->end()) return;  // no member of the room: no hand to show
  const bool wasUp = record->second.isHandsUp;
  ApplyMemberOperationTo(room, account, operation, std::string(), std::string());
  if (room->at(account).isHandsUp != wasUp) ShowTheRoomsSeats();
}

ClassRoomWindow::MemberRecords* ClassRoomWindow::RoomRecordsNaming(const std::string& account) {
  // An account the room's order never named is a member the chat room listed, his states
  // free; none for one it did not list.
  if (!account.empty() && !roomSeats.count(account)) {
    const MemberMap& listed = ChatRoomModule::GetInstance()->ListedMembers();
    auto member = listed.find(account);
    if (member != listed.end()) roomSeats.emplace(account, member->second);
  }
  return &roomSeats;
}

void ClassRoomWindow::WatchOwnCommands(const LessonCommandList& commands, bool taken) {
  if (s_classRoomClosing) return;
  std::set<std::string> named;
  bool everyone = false;
  for (const LessonCommand& command : commands) {
    if (!IsMemberCommand(command.code)) continue;
    const std::string account = (command.code == 63 || command.code == 64) && !command.args.empty() &&
                                        command.args[0].type == 3
                                    ? command.args[0].text
                                    : std::string();
    if (!taken) {
      // His click names the account before the room takes it: from now on the room's states
      // of it are the room's order's (none, if it never named it), not the member list's,
      // which shows the click at once.
      if (!account.empty() && !roomSeats.count(account)) {
        ChatRoomMemberInfo fresh;
        fresh.account = account;
        roomSeats.emplace(account, fresh);
        if (heldRoomSeatsSet) heldRoomSeats.emplace(account, fresh);
      }
      continue;
    }
    // Never the replay's: his own command reaches the room only at its echo.
    ApplyMemberCommand(RoomRecordsNaming(account), command);
    if (command.code == 7) ++roomStarts;
    everyone = everyone || account.empty();
    if (!account.empty()) named.insert(account);
  }
  if (taken && (everyone || !named.empty())) ShowTheRoomsSeats();
}

void ClassRoomWindow::TakeReplayedRoomSeats() {
  MemberRecords replayed = pendingSeatRecords;
  for (const auto& entry : roomSeats) {
    ChatRoomMemberInfo fresh;
    fresh.account = entry.first;
    replayed.emplace(entry.first, fresh);
  }
  roomSeats.swap(replayed);
  roomStarts = replayedStarts;
}

void ClassRoomWindow::SlotTeaAllowForbidStuSpeak(std::string account, int allowed) {
  if (s_classRoomClosing) return;
  // The tiles and seat panels that sent the command have updated the model themselves.
  ApplyPendingMemberOperation(account, allowed != 0 ? kAllowSpeaking : kForbidSpeaking,
                              std::string(), std::string());
}

void ClassRoomWindow::ApplyPendingMemberOperation(const std::string& account, int operation,
                                                  const std::string& nickName,
                                                  const std::string& portraitUrl) {
  replayedSeatAccounts.insert(account);
  ApplyMemberOperationTo(&pendingSeatRecords, account, operation, nickName, portraitUrl);
}

void ClassRoomWindow::ResetPendingMemberStates() {
  ++replayedStarts;
  FreeMemberStates(&pendingSeatRecords);
}

void ClassRoomWindow::FreeMemberStates(MemberRecords* records) { member_states::FreeAll(records); }

void ClassRoomWindow::ApplyMemberCommand(MemberRecords* records, const LessonCommand& command) const {
  member_states::ApplyCommand(records, command, subjectId == kChessLesson);
}

void ClassRoomWindow::ApplyMemberOperationTo(MemberRecords* records, const std::string& account,
                                             int operation, const std::string& nickName,
                                             const std::string& portraitUrl) {
  member_states::ApplyOperation(records, account, operation, nickName, portraitUrl);
}

void ClassRoomWindow::SwapThePlayers(MemberRecords* records) { member_states::SwapPlayers(records); }


void ClassRoomWindow::SlotShowStuList(int mode) {
  if (s_classRoomClosing) return;
  if (!studentSelectPopup) {
    // Owned by the window so that it goes with it; a top-level popup all the same.
    studentSelectPopup = new ClassroomStuSelectFormEx(mode, this);
    connect(studentSelectPopup, &ClassroomStuSelectFormEx::SignalShowOperator, this,
            &ClassRoomWindow::SlotShowOperator);
  } else {
    studentSelectPopup->SetSelectMode(mode);
  }
  CenterWidgetOn(studentSelectPopup, this);
  studentSelectPopup->show();
  studentSelectPopup->raise();
  studentSelectPopup->activateWindow();
}

void ClassRoomWindow::SlotShowOperator(ChatRoomMemberInfo member, bool top) {
  if (ClassroomSeatPanel* panel = SeatPanel()) panel->SetOperator(member, top);
}

void ClassRoomWindow::SlotStuLeave(std::string /*account*/) {
  // A student leaving is shown by the member model's listeners; the window keeps no state
  // of its own about him.
}
