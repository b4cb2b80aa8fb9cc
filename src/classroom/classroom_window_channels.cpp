// The lesson channels: the media join, the data channel's messages and state, the loss
// and its countdown, the rebuild from the channel record, and tearing the room down.
#include <QDir>
#include <QFile>

#include <algorithm>
#include <set>

#include "agora/agora_device_manager.h"
#include "api/api_settings.h"
#include "api/file_fetcher.h"
#include "base/base_thread_manager.h"
#include "base/string_util.h"
#include "base/utf_util.h"
#include "channel/class_manager.h"
#include "channel/lesson_channel_holder.h"
#include "classroom/classroom_window.h"
#include "classroom/model/channel_record.h"
#include "classroom/panels/classroom_chess_left_basket_form_ex.h"
#include "classroom/panels/classroom_right_bar_form_ex.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "common/app_data_folder.h"
#include "common/json_util.h"
#include "common/log.h"
#include "lesson/class_online_agora_out_toast.h"
#include "lesson/class_online_window.h"
#include "lesson/forms/go_auto_take_helper.h"
#include "login/login_user_info.h"
#include "nim/manager/chatroom_manager.h"
#include "records/ui/board_record_windows.h"
#include "setting/base_device_detect.h"
#include "setting/device_detect_pop_form_ex.h"
#include "ui/msg_box.h"
#include "ui/s_toast.h"
#include "game/chess_board.h"

void ClassRoomWindow::SlotJoinChannel(int code, std::wstring msg) {
  if (code == 0) {
    if (entryJoinFailed) {
      entryJoinFailed = false;
      CommandManager::GetInstance()->StopReconnectCountdown();
      syncToast->StartCountDown(0);
      syncToast->SetTipText(SyncingText());
    }
    CommandManager::GetInstance()->SetPeerExchangeVersion(ReadCmdVersionSetting());
    CLOG_BANKE(L"班课加入频道成功");
    OpenMediaDevices();
    BeginSync();
    return;
  }
  Report("JoinChannelFail", "TeaJoinChannelFail", "Server", StringPrintf("%d", code));
  CLOG_BANKE(L"班课加入频道失败 code:{0} msg:{1}") << code << msg;
  ShowMsgBox(msg, tr("COMMON_HINT").toStdWString(), kBoxSeconds);
  // A room that could not join is as one whose connection went: its data channel is joined
  // again until it can be, and a room still without it when the countdown ends closes.
  if (entryJoinFailed || s_classRoomClosing) return;
  entryJoinFailed = true;
  ShowDisconnectedToast();
  CommandManager::GetInstance()->StartReconnectCountdown();
}

void ClassRoomWindow::OpenMediaDevices() {
  LessonChannelHolder* holder = LessonChannelHolder::GetInstance();
  auto chat = holder->GetChatChannel();
  if (!holder->GetDataChannel() || !chat) return;
  channelsReady = true;
  chat->SetClientRole(1, "");
  chat->OpenDevices(2, GetAgoraSpeakerPath(), GetAgoraMicrophonePath());
  // The teacher sees his own camera in the right bar for the whole lesson.
  if (rightBar && !chat->ShowLocalVideo(rightBar->GetCameraWinId()))
    CLOG_BANKE(L"ChatRoom::Init Camera device failed.");
}

namespace {
using RoomSeats = std::map<std::string, ChatRoomMemberInfo>;
// The account a command gives a seat to (a seat command that seats him), "" none.
std::string SeatedBy(const LessonCommand& command) {
  const CommandArgList& args = command.args;
  if (command.code != 64 || args.size() < 5 || args[1].intValue == 0) return std::string();
  return args[0].text;
}
ClassroomSync::Claim HoldClaimOf(const HeardLessonMessage& heard, bool mark, bool chess,
                                 bool seatsKnown, const RoomSeats& room,
                                 const std::set<std::string>& seatedUnheard);
}  // namespace

void ClassRoomWindow::SlotDataChannelRevMsgCb(std::string text) {
  Json::Value message;
  // Read as the service records it, so that what the window hears and the channel record
  // hold the same messages at the same places. One it cannot read as a message of any kind
  // may still be a place where the service reads it otherwise: the sync counts it there.
  std::string msg;
  const bool read = json_util::ParseJson(text, message) && message.isObject();
  if (!read || !classroom_record::LessonMessageOf(message, &msg)) {
    const bool anotherKind =
        read && message.isMember("type") && message["type"].isInt() && message["type"].asInt() != 0;
    if (!anotherKind) sync.HeardUnread();
    return;
  }
  std::string payload;
  const bool holdsPlace =
      classroom_record::ReadRecordPayload(msg, &payload) == classroom_record::RecordPayload::kPlace;
  if (!holdsPlace) payload.clear();  // a member mark or no lesson message: nothing to take
  const std::string own =
      StringPrintf("%lld", static_cast<long long>(LoginUserInfo::GetInstance()->userId));
  HeardLessonMessage heard;
  heard.sender = json_util::GetString(message, "userId");
  heard.fromPeer = heard.sender != own ? 1 : 0;
  heard.payload = std::move(payload);
  CommandManager* commands = CommandManager::GetInstance();
  // A mark counts only as the teacher's own and as sent by this window: its bytes cannot
  // be made by anyone else before the service relayed it.
  const bool mark = holdsPlace && heard.fromPeer == 0 && commands->TakeSentMark(heard.payload);
  // A mark of an earlier connection whose echo the service had in flight as that connection
  // died, handed over late on this one: his own (so that a rebuild finds it out of its
  // place and gives it none, where a member's would take the place of the gap's last
  // message), but it anchors nothing.
  const bool earlierMark =
      holdsPlace && heard.fromPeer == 0 && !mark && commands->TakeEarlierMark(heard.payload);
  ClassroomSync::Claim claim;
  // A sync's hold and a live load's weigh what they hear by the seats the room has there,
  // his own member commands each of them took so far included.
  if (sync.live() && !commands->IsHoldingIncoming())
    heldRoomSeatsSet = false;
  else
    BeginHeldRoomSeats();
  if (!sync.live()) claim = HoldClaimFor(heard, mark || earlierMark);
  // Under his id but neither a mark nor a message of this window's waiting for its echo:
  // someone else wrote his id on it, so it is taken (live, or after the rebuild) as a
  // member's whom the room does not know, judged by what he may send.
  if (heard.fromPeer == 0 && !earlierMark &&
      (sync.live() ? holdsPlace && !mark && !commands->IsUnechoed(heard.payload) : !claim.own))
    heard.fromPeer = 1;
  HeardLessonMessage replaced;
  const ClassroomSync::Heard result = sync.Hear(&heard, holdsPlace, mark, &claim, &replaced);
  // His earlier hand, replaced in the hold by the one he set after it: taken in nothing.
  if (replaced.position >= 0) commands->NoteLeftOut(replaced.position, replaced.payload);
  switch (result) {
    case ClassroomSync::Heard::kLive:
      NoteLateSenderMove(heard);
      TakeHeardMessage(std::move(heard));
      return;
    case ClassroomSync::Heard::kLeftOut:
      // Its sender is kept where the gate may take something of it: the rebuild takes the
      // record's copy as the gate takes it from him.
      if (claim.hold.nothingToTake)
        commands->NoteLeftOut(heard.position, heard.payload);
      else
        commands->NoteLeftOutOf(heard.position, heard.payload, heard.sender);
      // A move under an id the member list does not carry yet, left out of the hold past
      // the unknown ids' share (a flood under that id), waits for its member as a refused
      // one does: his entry judges it at its place.
      NoteLateSenderMove(heard);
      return;
    case ClassroomSync::Heard::kMarkHeard:
      FetchRecordDataFromServer();
      return;
    case ClassroomSync::Heard::kHeld:
      if (heard.fromPeer == 0 && claim.own) HoldOwnMemberCommands(heard.payload);
      NoteLateSenderMove(heard);
      return;
  }
}

void ClassRoomWindow::BeginHeldRoomSeats() {
  if (heldRoomSeatsSet) return;
  heldRoomSeats = roomSeats;
  heldRoomSeatsSet = true;
}

void ClassRoomWindow::TakeHeardMessage(HeardLessonMessage heard) {
  CommandManager* commands = CommandManager::GetInstance();
  // His own echo a live manual load holds reaches roomSeats only when the load lets it go;
  // the room took its seats before whatever it relays next, so the load's hold (and a sync
  // begun while it lasts) weighs those messages by them: a student he seated keeps a
  // seated player's room against a flood under his id.
  const bool loadHolds = heard.fromPeer == 0 && commands->IsHoldingIncoming();
  const size_t heldBefore = commands->HeldMessageCount();
  const std::string own = loadHolds ? heard.payload : std::string();
  commands->ParseReceivedData(heard.fromPeer, std::move(heard.payload), std::move(heard.sender),
                              heard.position);
  if (!loadHolds || commands->HeldMessageCount() <= heldBefore) return;
  BeginHeldRoomSeats();
  HoldOwnMemberCommands(own);
}

void ClassRoomWindow::HoldOwnMemberCommands(const std::string& payload) {
  LessonCommandList commands;
  std::string error;
  if (!heldRoomSeatsSet || !ParseCommandFrames(payload, kTransportBase64, &commands, &error)) return;
  for (const LessonCommand& command : commands)
    if (IsMemberCommand(command.code)) ApplyMemberCommand(&heldRoomSeats, command);
}

namespace {

// The student the room knows under the user id a message names: his seat, his speaking
// right and, for a hand (62), whether the account it names is his. Two accounts may carry
// one user id; the one the hand names is the one that counts then. Who he is comes from the
// member list; his seat and right from the room's states (`room`), as its order has them
// where the message is taken, not from his clicks the member list shows (an account the
// room's order never named sits nowhere and has no word).
classroom_rules::StudentSender FindStudentSender(const std::string& sender,
                                                 const LessonCommand& command,
                                                 const RoomSeats& room) {
  classroom_rules::StudentSender student;
  int64_t userId = 0;
  if (sender.empty() || !StringToInt64(sender, &userId) || userId == 0) return student;
  const std::string named =
      command.code == 62 && !command.args.empty() && command.args[0].type == 3
          ? command.args[0].text
          : std::string();
  bool found = false;
  const ChatRoomMemberInfo free;
  for (const auto& entry : ChatRoomModule::GetInstance()->ListedMembers()) {
    const ChatRoomMemberInfo& member = entry.second;
    if (member.userId != userId || member.isTeacher) continue;
    if (found && member.account != named) continue;
    // One the room's order never named is free there.
    const auto states = room.find(member.account);
    const ChatRoomMemberInfo& state = states != room.end() ? states->second : free;
    student.seat = state.seat;
    student.allowed = state.isSpeaking;
    student.account = member.account;
    if (member.account == named) break;
    found = true;
  }
  return student;
}

// Whether a member's message is heartbeats alone: taken or not, it changes nothing.
bool HeartbeatsOnly(bool parsed, const LessonCommandList& commands) {
  return parsed && !commands.empty() &&
         std::all_of(commands.begin(), commands.end(),
                     [](const LessonCommand& command) { return command.code == kHeartbeatCode; });
}

// Whether the gate takes nothing of a member's message, whoever sent it and however the
// room stands: heartbeats and what only the teacher sends (or no frames it can read).
bool NothingToTake(bool parsed, const LessonCommandList& commands) {
  return !parsed || std::all_of(commands.begin(), commands.end(), [](const LessonCommand& command) {
           return command.code == kHeartbeatCode ||
                  classroom_rules::JudgeStudentCommand(classroom_rules::StudentSender(),
                                                       classroom_rules::BoardTurn(), command) ==
                      classroom_rules::CommandVerdict::kTeacherOnly;
         });
}

// Whose room in the sync's hold a message takes, by what the room knows of its sender
// (the id a message names is whatever its client wrote): the teacher's own marks and the
// messages his window sent and has not heard back are his; anything else under his id
// has one share; a student of the member list has his own, a seated one's move its room
// past every share, and any one's own hand (the last one) too; every id the room does not
// know shares one. Before the seats are known (the entry's member list has none until the
// record's rebuild), every student of the member list may be seated: his move has that room
// too, within one seat's moves; so has that of one whom a seat command of the teacher's not
// heard back seats (`seatedUnheard`), which the room may have taken before it.
ClassroomSync::Claim HoldClaimOf(const HeardLessonMessage& heard, bool mark, bool chess,
                                 bool seatsKnown, const RoomSeats& room,
                                 const std::set<std::string>& seatedUnheard) {
  ClassroomSync::Claim claim;
  LessonCommandList commands;
  std::string error;
  const bool parsed = ParseCommandFrames(heard.payload, kTransportBase64, &commands, &error);
  if (heard.fromPeer == 0) {
    claim.ownCopies = mark ? 1 : CommandManager::GetInstance()->UnechoedCopies(heard.payload);
    claim.own = claim.ownCopies > 0;
    claim.hold.share = "teacher";
    // Not his own: taken as a member's the room does not know.
    claim.hold.heartbeatsOnly = !claim.own && HeartbeatsOnly(parsed, commands);
    claim.hold.nothingToTake = !claim.own && NothingToTake(parsed, commands);
    return claim;
  }
  claim.hold.heartbeatsOnly = HeartbeatsOnly(parsed, commands);
  claim.hold.nothingToTake = NothingToTake(parsed, commands);
  const classroom_rules::StudentSender student = FindStudentSender(heard.sender, LessonCommand(), room);
  if (student.account.empty()) {
    claim.hold.share = "unknown";
    return claim;
  }
  claim.hold.share = "student " + heard.sender;
  const auto seated = [](const classroom_rules::StudentSender& s) { return s.seat >= 0 && s.seat <= 2; };
  if (heard.payload.size() > HeldShares::kMaxMoveBytes || claim.hold.heartbeatsOnly) return claim;
  // One move (51) a message (beside heartbeats), to a point of the largest board: his
  // seat, its side, its point. Or one hand (62) of his own account.
  const LessonCommand* move = nullptr;
  for (const LessonCommand& command : commands) {
    if (command.code == kHeartbeatCode) continue;
    if ((command.code != 51 && command.code != 62) || move) return claim;
    move = &command;
  }
  if (!move) return claim;
  if (move->code == 62) {
    // By the account it names among those under his id: a hand is his only on his own.
    // Seated or not: a seat his held click took or gave counts only from its place.
    const classroom_rules::StudentSender named = FindStudentSender(heard.sender, *move, room);
    if (classroom_rules::JudgeStudentCommand(named, classroom_rules::BoardTurn(), *move) ==
        classroom_rules::CommandVerdict::kAccepted)
      claim.hand = heard.sender + " " + named.account;
    return claim;
  }
  const bool seatUnheard = seatsKnown && !seated(student) && seatedUnheard.count(student.account) > 0;
  if (seatsKnown && !seated(student) && !seatUnheard) return claim;
  const CommandArgList& args = move->args;
  if (args.size() < 5 || args[3].type != 0 || args[4].type != 0) return claim;
  const int x = args[3].intValue;
  const int y = args[4].intValue;
  if (x < 0 || x >= 19 || y < 0 || y >= 19) return claim;
  const int side = classroom_rules::MoveSide(chess, args);
  if (seatsKnown && !seatUnheard) {
    claim.hold.seatedMove = StringPrintf("%d %d %d %d", student.seat, side, x, y);
  } else {
    claim.hold.unseatedMover = heard.sender;
    claim.hold.seatedMove = StringPrintf("? %s %d %d %d", heard.sender.c_str(), side, x, y);
  }
  return claim;
}

}  // namespace

std::string ClassRoomWindow::TakenOfMember(const std::string& sender, const std::string& payload,
                                           bool atItsPlaceOnly) const {
  return classroom_record::KeptCommands(payload, [&](LessonCommand* command) {
    if (command->code != 51) return MayMemberSend(sender, *command);
    const classroom_rules::StudentSender student = FindStudentSender(sender, *command, roomSeats);
    if (student.account.empty()) return MayMemberSend(sender, *command);
    const bool seated = !atItsPlaceOnly && student.seat >= 0 && student.seat <= 2;
    *command = CommandManager::SeatedMoveOf(seated ? student.seat : -1, command->args, sender);
    return true;
  });
}

bool ClassRoomWindow::TakesReplayedMoveOf(const CommandArgList& args, int seat,
                                          const std::string& sender) {
  if (sender.empty()) {
    const bool taken = classroom_rules::TakesReplayedMove(
        args, seat, classroom_rules::StudentsWhoMayMove(pendingSeatRecords));
    if (seat < 0) NoteGapMoveJudged(args, taken);
    return taken;
  }
  // The student who sent it, as the replay's seat records have him at its place, where the
  // seat and word commands replayed so far name him: the room may have taken a seat change
  // of the teacher's before the move that the window had not heard back when it judged it.
  classroom_rules::StudentSender student = FindStudentSender(sender, LessonCommand(), pendingSeatRecords);
  bool taken = false;
  if (!student.account.empty() && replayedSeatAccounts.count(student.account)) {
    taken = classroom_rules::TakesReplayedMove(args, -1, {student});
  } else {
    // One the replay has not named so far, or the room no longer knows: by the seat he held
    // as the window judged him, and nothing where he held none.
    student.seat = seat;
    taken = seat >= 0 && classroom_rules::TakesReplayedMove(args, seat, {});
  }
  if (!taken) JudgeOutTheGapMoveThatTookHisTurn(student, args);
  return taken;
}

void ClassRoomWindow::NoteGapMoveJudged(const CommandArgList& args, bool taken) {
  const size_t judged = replayGapMovesJudged++;
  if (!taken || judged >= replayGapMoves.size() || args.size() < 5) return;
  GapMove move = replayGapMoves[judged];
  // (the record's move in its order, as the replay judges them)
  if (move.x != args[3].intValue || move.y != args[4].intValue) {
    CLOG_BANKE(L"NoteGapMoveJudged: the replay's gap moves part from the record's at {0}") << move.place;
    return;
  }
  const ChessCommandManager* log = ChessCommandManager::GetInstance();
  const classroom_rules::BoardTurn turn = classroom_rules::RoomsBoardTurn();
  const ChessCmdInfoVector* board = log->FindBoard(log->GetCurrentKind());
  // Only a duel's board takes turns.
  if (!turn.duel || !board) return;
  move.side = classroom_rules::MoveSide(turn.chess, args);
  move.serial = board->serial;
  move.entry = board->cmds.size();  // where the log puts it next
  provisionalGapMoves[move.side] = move;
}

bool ClassRoomWindow::GateMemberCommand(const std::string& sender, const LessonCommand& command) {
  if (MayMemberSend(sender, command)) return true;
  if (command.code == 51)
    JudgeOutTheGapMoveThatTookHisTurn(FindStudentSender(sender, command, roomSeats), command.args);
  return false;
}

void ClassRoomWindow::JudgeOutTheGapMoveThatTookHisTurn(const classroom_rules::StudentSender& student,
                                                        const CommandArgList& args) {
  if (args.size() < 5) return;
  // The board as the room has it where his move lands, the gate's and the replay's judge's
  // one reading: his seat plays the move's side, and only the side to move refused it.
  const classroom_rules::BoardTurn turn = classroom_rules::RoomsBoardTurn();
  if (!turn.duel || classroom_rules::JudgeStudentCommand(student, turn, LessonCommand{51, args}) !=
                        classroom_rules::CommandVerdict::kNotHisTurn)
    return;
  GapMove& gap = provisionalGapMoves[classroom_rules::MoveSide(turn.chess, args)];
  if (gap.place < 0) return;
  // The gap move stands as its board's last move, no clear after it (a step or another
  // board makes the list anew).
  const ChessCommandManager* log = ChessCommandManager::GetInstance();
  const ChessCmdInfoVector* board = log->FindBoard(log->GetCurrentKind());
  if (!board || board->serial != gap.serial || board->cmds.size() <= gap.entry) return;
  const ChessCmdInfo& taken = board->cmds[gap.entry];
  if (taken.code != 51 || taken.param5 != gap.x || taken.param6 != gap.y) return;
  for (size_t i = gap.entry + 1; i < board->cmds.size(); ++i) {
    const int code = board->cmds[i].code;
    if (code == 46 || code == 51 || code == 59) return;
  }
  if (gapMovesJudgedOut.size() >= kMaxGapMovesJudgedOut) return;
  gapMovesJudgedOut[gap.place] = gap.digest;
  gap = GapMove();
  // Not now, inside the gate: once the event loop is back, a sync rebuilds the board.
  QMetaObject::invokeMethod(
      this,
      [this] {
        SyncAgain(L"JudgeOutTheGapMoveThatTookHisTurn: a seated player's own move proved a gap move not his");
      },
      Qt::QueuedConnection);
}

void ClassRoomWindow::NoteLateSenderMove(const HeardLessonMessage& heard) {
  if (heard.fromPeer == 0 || heard.position < 0 || heard.payload.empty() ||
      heard.payload.size() > HeldShares::kMaxMoveBytes)
    return;
  int64_t userId = 0;
  if (!StringToInt64(heard.sender, &userId) || userId <= 0 ||
      userId == LoginUserInfo::GetInstance()->userId)
    return;
  if (!FindStudentSender(heard.sender, LessonCommand(), roomSeats).account.empty()) return;
  LessonCommandList commands;
  std::string error;
  if (!ParseCommandFrames(heard.payload, kTransportBase64, &commands, &error)) return;
  // A move, or a hand of a student's own account (the one a message names last, as the
  // gate reads it).
  std::string hand;
  bool move = false;
  for (const LessonCommand& command : commands) {
    move = move || command.code == 51;
    if (classroom_rules::IsStudentsOwnHand(command)) hand = command.args[0].text;
  }
  if (!move && (hand.empty() || hand.size() > kMaxLateAccountBytes)) return;
  if (move) hand.clear();
  // By the id as the gate reads it: every spelling of one id is one sender.
  const std::string id = StringPrintf("%lld", static_cast<long long>(userId));
  auto it = lateSenderMoves.find(id);
  if (it == lateSenderMoves.end()) {
    if (lateSenderMoves.size() >= kMaxLateSenders) return;
    it = lateSenderMoves.emplace(id, std::vector<LateSenderMove>()).first;
  }
  std::vector<LateSenderMove>& waiting = it->second;
  if (!hand.empty()) {
    // Only his last hand of an account tells how he left it: it takes the earlier one's
    // room, which stays refused.
    auto earlier = std::find_if(waiting.begin(), waiting.end(),
                                [&](const LateSenderMove& m) { return m.hand == hand; });
    if (earlier != waiting.end()) {
      lateSenderMoveBytes -= earlier->payload.size();
      waiting.erase(earlier);
    } else if (std::count_if(waiting.begin(), waiting.end(),
                             [](const LateSenderMove& m) { return !m.hand.empty(); }) >=
               static_cast<std::ptrdiff_t>(kMaxLateHandsPerSender)) {
      return;
    }
  } else if (static_cast<size_t>(std::count_if(waiting.begin(), waiting.end(), [](const LateSenderMove& m) {
               return m.hand.empty();
             })) >= kMaxLateMovesPerSender) {
    return;
  }
  if (lateSenderMoveBytes + heard.payload.size() > kMaxLateMoveBytes) return;
  waiting.push_back({heard.position, heard.payload, hand, roomStarts});
  lateSenderMoveBytes += heard.payload.size();
  WatchForLateMembers();
}

void ClassRoomWindow::WatchForLateMembers() {
  if (lateSenderWatch) return;
  // Queued: the member list changes inside a rebuild's own steps too, and a sync begins
  // only from the event loop.
  lateSenderWatch = connect(ChatRoomModule::GetInstance(), &ChatRoomModule::SignalMembersChanged,
                            this, &ClassRoomWindow::JudgeLateSendersMoves, Qt::QueuedConnection);
}

bool ClassRoomWindow::KnowsStudent(const std::string& account) const {
  const ChatRoomMemberInfo member = ChatRoomModule::GetInstance()->GetMember(account);
  return member.account == account && !member.isTeacher;
}

void ClassRoomWindow::JudgeLateSendersMoves() {
  if (s_classRoomClosing || (lateSenderMoves.empty() && lateHandAccounts.empty())) return;
  CommandManager* commands = CommandManager::GetInstance();
  // A gap's hand of a student the member list knows now: the next rebuild takes it.
  bool retaken = false;
  for (auto account = lateHandAccounts.begin(); account != lateHandAccounts.end();) {
    if (!KnowsStudent(*account)) {
      ++account;
      continue;
    }
    CLOG_BANKE(L"JudgeLateSendersMoves: the gap's hand of member {0} is his") << BoundedExcerpt(*account, 24);
    account = lateHandAccounts.erase(account);
    retaken = true;
  }
  // The ids the students of the list carry, looked up once for all the ids waiting.
  std::set<std::string> known;
  for (const auto& entry : ChatRoomModule::GetInstance()->ListedMembers())
    if (!entry.second.isTeacher && entry.second.userId != 0)
      known.insert(StringPrintf("%lld", static_cast<long long>(entry.second.userId)));
  for (auto it = lateSenderMoves.begin(); it != lateSenderMoves.end();) {
    if (!known.count(it->first) || FindStudentSender(it->first, LessonCommand(), roomSeats).account.empty()) {
      ++it;
      continue;
    }
    for (const LateSenderMove& move : it->second) {
      lateSenderMoveBytes -= move.payload.size();
      // Still held by a sync: it is judged with its sender, now known, when it is taken.
      uint64_t digest = 0;
      bool own = false;
      if (!commands->Heard().Heard(move.position, &digest, &own) || own ||
          digest != HeardPlaces::Digest(move.payload))
        continue;
      // Left out of the sync's hold past a share, his id kept: the rebuild takes the record's
      // copy from him, known by then. Noted as taken now it would be neither held nor left
      // out, and that rebuild would lose it.
      if (commands->Heard().LeftOutSender(move.position, nullptr)) continue;
      const std::string taken = TakenOfMember(it->first, move.payload);
      const std::string* before = commands->Heard().Taken(move.position);
      if (taken == (before ? *before : move.payload)) continue;
      commands->NoteTakenAtRebuild(move.position, move.payload, taken);
      retaken = true;
      if (!move.hand.empty()) TakeLateHandNow(move, taken);
    }
    CLOG_BANKE(L"JudgeLateSendersMoves: {0} moves and hands of member {1} judged as his")
        << static_cast<int64_t>(it->second.size()) << BoundedExcerpt(it->first, 24);
    it = lateSenderMoves.erase(it);
  }
  if (retaken) SyncForLateSenders();
}

void ClassRoomWindow::TakeLateHandNow(const LateSenderMove& hand, const std::string& taken) {
  if (hand.roomStarts != roomStarts) return;
  LessonCommandList commands;
  std::string error;
  if (!ParseCommandFrames(taken, kTransportBase64, &commands, &error)) return;
  // As the command store reads a hand for the live path: a raised flag that is no number
  // lowers it.
  for (const LessonCommand& command : commands)
    if (classroom_rules::IsStudentsOwnHand(command) && command.args.size() >= 2 &&
        command.args[0].text == hand.hand)
      TakeHandIntoTheRoom(hand.hand, command.args[1].type == 0 && command.args[1].intValue != 0
                                         ? kRaiseHand
                                         : kLowerHand);
}

void ClassRoomWindow::SyncForLateSenders() {
  SyncAgain(L"SyncForLateSenders: the lesson is rebuilt with a late member's moves and hands");
}

void ClassRoomWindow::SyncAgain(const wchar_t* why) {
  if (s_classRoomClosing) return;
  if (sync.state() == ClassroomSync::State::kRebuilding) {
    // Its plan was made before what asks for this one: once it ends, another sync.
    const uint64_t generation = sync.generation();
    PostDelayedTask(kThreadUiHelper, ToWeakCallback([this, generation, why] {
                      if (sync.generation() == generation) SyncAgain(why);
                    }),
                    nbase::TimeDelta::FromSeconds(1));
    return;
  }
  // A sync under way (or the next connection's) plans its rebuild with it.
  if (!sync.live()) return;
  CLOG_BANKE(why);
  ++syncsAgain;
  // As at the entry: the board takes no input until the rebuild shows the room's order.
  CloseSyncDoneNotice();
  syncToast->SetTipText(SyncingText());
  syncToast->raise();
  syncToast->show();
  if (chessSeatPanel) chessSeatPanel->SetInputLock(true);
  manualImportMask->show();
  manualImportMask->raise();
  BeginSync();
  syncingAgain = true;
}

ClassroomSync::Claim ClassRoomWindow::HoldClaimFor(const HeardLessonMessage& heard, bool mark) const {
  return HoldClaimOf(heard, mark, subjectId == 1048, firstSyncDone, SeatsWhereHeard(),
                     SeatedByUnheardClicks());
}

const std::set<std::string>& ClassRoomWindow::SeatedByUnheardClicks() const {
  CommandManager* commands = CommandManager::GetInstance();
  const uint64_t changes = commands->UnechoedChanges();
  if (changes == seatedByUnheardClicksAt) return seatedByUnheardClicks;
  seatedByUnheardClicksAt = changes;
  seatedByUnheardClicks.clear();
  for (const std::string& payload : commands->UnechoedPayloads()) {
    LessonCommandList sent;
    if (!commands->ParseCommandFrames(payload, &sent)) continue;
    for (const LessonCommand& command : sent) {
      const std::string account = SeatedBy(command);
      if (!account.empty()) seatedByUnheardClicks.insert(account);
    }
  }
  return seatedByUnheardClicks;
}

bool ClassRoomWindow::MayMemberSend(const std::string& sender, const LessonCommand& command) const {
  using namespace classroom_rules;
  StudentSender student;
  BoardTurn board;
  // Only a move and a hand ask who the student is; a move also where the board stands.
  if (command.code == 51 || command.code == 62) student = FindStudentSender(sender, command, roomSeats);
  // The board as the room has it where the message lands: the log's, without his own
  // commands on their way (the room takes them after it).
  if (command.code == 51) board = RoomsBoardTurn();
  const CommandVerdict verdict = JudgeStudentCommand(student, board, command);
  if (verdict == CommandVerdict::kAccepted) return true;
  CLOG_BANKE(L"member {0} may not send {1}: {2}") << BoundedExcerpt(sender, 24) << command.code
                                                 << VerdictName(verdict);
  return false;
}

int ClassRoomWindow::RefusedMoveSeat(const std::string& sender, const LessonCommand& command) const {
  if (command.code != 51) return -1;
  const classroom_rules::StudentSender student = FindStudentSender(sender, command, roomSeats);
  if (student.account.empty()) return -1;
  return student.seat >= 0 && student.seat <= 2 ? student.seat : CommandManager::kUnseatedMover;
}

void ClassRoomWindow::SlotDataChannelStateCb(int state) {
  if (s_classRoomClosing) return;
  if (state > 0) {
    CLOG_BANKE(L"OnOwnDataChannelStateCallBack: Disconnecting.");
    // The countdown runs only while the connection is down: the sync has its own bounds.
    if (sync.state() == ClassroomSync::State::kLost) {
      CommandManager::GetInstance()->StopReconnectCountdown();
      if (syncToast) syncToast->StartCountDown(0);
    }
    BeginSync();
    return;
  }
  Report("Loss", "TeaClassServerDataError", "Server");
  ReportEvent("ClientLogTeaSocketDataDisconnect");
  CLOG_BANKE(L"OnOwnDataChannelStateCallBack: Disconnect.");
  sync.ConnectionLost();
  CommandManager* commands = CommandManager::GetInstance();
  commands->StopHeartbeat();
  ShowDisconnectedToast();
  commands->StartReconnectCountdown();
  // Its first tick comes a second later: until then the toast shows the whole count, not
  // nothing (a rebuild's end emptied it) or the 0 a return left.
  syncToast->StartCountDown(commands->GetReconnectSeconds());
}

void ClassRoomWindow::BeginSync() {
  syncingAgain = false;
  sync.ConnectionUp();
  recordFetches = 0;
  laggingRecords = 0;
  CommandManager* commands = CommandManager::GetInstance();
  // A mark of an earlier connection, heard now, would anchor this one where that one was.
  commands->ForgetSentMarks();
  const uint64_t generation = sync.generation();
  KeepConnectionAnchored(generation);
  echoWatchOldest.clear();
  echoWatchLooks = 0;
  WatchOwnEchoes(generation);
  // The record is asked for once the room has heard this mark: everything the service
  // recorded before it comes to the window first, so its place in the record is exact.
  if (sync.MarkSent(commands->SendHeartbeatMark())) {
    FetchRecordDataFromServer();
    return;
  }
  PostDelayedTask(kThreadUiHelper, ToWeakCallback([this, generation] {
                    if (sync.MarkWaitOver(generation)) FetchRecordDataFromServer();
                  }),
                  nbase::TimeDelta::FromSeconds(kSyncMarkWaitSeconds));
}

void ClassRoomWindow::KeepConnectionAnchored(uint64_t generation) {
  // What the window takes live on a connection is found in a later record only from the
  // connection's marks; the lesson's heartbeats are marks, but they start with the lesson
  // and a mark's echo may not come: until one is heard, another goes out.
  PostDelayedTask(kThreadUiHelper, ToWeakCallback([this, generation] {
                    if (s_classRoomClosing || sync.generation() != generation ||
                        sync.Anchored())
                      return;
                    CommandManager::GetInstance()->SendHeartbeatMark();
                    KeepConnectionAnchored(generation);
                  }),
                  nbase::TimeDelta::FromSeconds(kMarkResendSeconds));
}

void ClassRoomWindow::WatchOwnEchoes(uint64_t generation) {
  PostDelayedTask(kThreadUiHelper, ToWeakCallback([this, generation] {
                    if (s_classRoomClosing || sync.generation() != generation) return;
                    const std::string oldest =
                        sync.live() ? CommandManager::GetInstance()->OldestUnechoed() : std::string();
                    if (oldest.empty() || oldest != echoWatchOldest) {
                      echoWatchOldest = oldest;
                      echoWatchLooks = 0;
                    } else if (++echoWatchLooks * kMarkResendSeconds >= kEchoWaitSeconds) {
                      // What the room took of it the record has; what it never took goes
                      // out again after the sync the next connection begins with.
                      CLOG_BANKE(L"WatchOwnEchoes: an own message's echo never came; connecting again");
                      ++echoLossReconnects;
                      echoWatchOldest.clear();
                      echoWatchLooks = 0;
                      StopLessonDataChannel();
                      return;
                    }
                    WatchOwnEchoes(generation);
                  }),
                  nbase::TimeDelta::FromSeconds(kMarkResendSeconds));
}

void ClassRoomWindow::ShowDisconnectedToast() {
  // The lesson is out of sync again: a notice that said it was back is no longer true.
  CloseSyncDoneNotice();
  syncToast->SetDisconnectedText(0);
  if (syncToast->isVisible()) return;
  syncToast->raise();
  syncToast->show();
  // The mask covers the board only: the chess panel's piece basket beside it is locked.
  if (chessSeatPanel) chessSeatPanel->SetInputLock(true);
  manualImportMask->show();
  manualImportMask->raise();
}

void ClassRoomWindow::SlotUpdateReconnectCountdown(int seconds) {
  if (syncToast) syncToast->StartCountDown(seconds);
}

void ClassRoomWindow::SlotReconnectTimeout() {
  // A tick that was on its way when the connection came back closes nothing.
  if (sync.state() != ClassroomSync::State::kLost && sync.state() != ClassroomSync::State::kEntering)
    return;
  manualImportMask->hide();
  syncToast->HideAndClear();
  if (chessSeatPanel) chessSeatPanel->SetInputLock(false);
  LeaveAndCloseRoom();
  QPointer<ClassRoomWindow> self(this);
  ShowMsgBoxWithCallback(
      L"重新连接失败，即将离开教室",
      [self](MsgBoxRet) {
        if (self) self->PostDelayedClose();
      },
      L"提示", L"我知道了", L"", 0, false);
}

void ClassRoomWindow::SlotAgoraMediaChannelLost() {
  Report("Loss", "TeaAgoraVoiceError", "Agora");
  CLOG_BANKE(L"AgoraMediaChannelLost");
  ReportEvent("ClientLogTeaAgoraDisconnect");
}

void ClassRoomWindow::SlotAgoraMediaChannelError(bool ignore, int error) {
  CLOG_BANKE(L"AgoraMediaChannelError: bIgnore {0}, error {1}") << ignore << error;
}

void ClassRoomWindow::SlotAgoraMediaChannelUserOffline(uint32_t uid) {
  CLOG_BANKE(L"AgoraMediaChannelUserOffline: uid {0}") << uid;
}

void ClassRoomWindow::SlotAgoraRejoinMediaChannelSuccess(std::string channelId, uint32_t uid,
                                                         int elapsed) {
  CLOG_BANKE(L"AgoraRejoinMediaChannelSuccess: channel_id {0}, uid {1}, elapsed {2}")
      << channelId << uid << elapsed;
}

void ClassRoomWindow::SlotAgoraSignallingChannelJoinCb(std::string channelId) {
  CLOG_BANKE(L"AgoraSignallingChannelJoinCb: channel_id {0}") << channelId;
}

void ClassRoomWindow::SlotAgoraSignallingChannelJoinFailed(std::string channelId, int error) {
  CLOG_BANKE(L"AgoraSignallingChannelJoinFailed: channel_id {0}, error {1}") << channelId
                                                                              << error;
}

void ClassRoomWindow::SlotAgoraSignallingChannelLeavedCb(std::string channelId, int code) {
  CLOG_BANKE(L"SlotAgoraSignallingChannelLeavedCb: channel_id {0}, code {1}") << channelId
                                                                              << code;
}

void ClassRoomWindow::SlotAgoraSignallingChannelUserLeaved(std::string account, uint32_t uid) {
  CLOG_BANKE(L"AgoraSignallingChannelUserLeaved: account {0}, uid {1}") << account << uid;
}

void ClassRoomWindow::SlotAgoraSignallingMessageInstantReceive(std::string account,
                                                               uint32_t uid,
                                                               std::string message) {
  CLOG_BANKE(L"OnlineOne2OneForm::OnSignallingMessageInstantReceiveCb: s_account {0}, uid {1}, "
             L"s_msg {2}")
      << account << uid << message;
}

// The classroom's data runs on its own socket, so a signalling logout is only reported:
// the socket's own loss path handles what the lesson needs.
void ClassRoomWindow::SlotAgoraSignallingLogout(int ecode) {
  CLOG_BANKE(L"AgoraSignallingLogout: ecode {0}") << ecode;
  ReportEvent("ClientLogTeaAgoraDataDisconnect");
}

void ClassRoomWindow::SlotNimConnectNotifyCallback(std::string sessionId, int channelType,
                                                   int code, std::string json) {
  (void)channelType;
  (void)json;
  CLOG_BANKE(L"NimConnectNotifyCallback: session_id {0}, code {1}") << sessionId << code;
}

void ClassRoomWindow::SlotNimControlNotifyCallback(std::string sessionId, std::string info,
                                                   std::string uid) {
  CLOG_BANKE(L"NimControlNotifyCallback: session_id {0}, uid {1}, s_msg {2}") << sessionId << uid
                                                                             << info;
}

void ClassRoomWindow::SlotNimMemberNotifyCallback(std::string sessionId, int channelType,
                                                  std::string uid, int code) {
  (void)channelType;
  CLOG_BANKE(L"NimMemberNotifyCallback: session_id {0}, uid {1}, code {2}") << sessionId << uid
                                                                           << code;
}

void ClassRoomWindow::SlotNimRecDataCallback(std::string sessionId, int channelType,
                                             std::string uid, std::string data) {
  (void)sessionId;
  (void)channelType;
  ClassManager::GetInstance()->TakeInbound(data.size());
  if (s_classRoomClosing) return;
  // The session names its sender by his IM account: the gate judges the message by the
  // user id the room knows that account under ("" for an account it does not know, whose
  // commands only pass as a student's own traffic).
  std::string sender;
  if (!uid.empty()) {
    const MemberMap& members = ChatRoomModule::GetInstance()->ListedMembers();
    auto it = members.find(uid);
    if (it != members.end() && !it->second.isTeacher && it->second.userId != 0)
      sender = StringPrintf("%lld", static_cast<long long>(it->second.userId));
  }
  CommandManager::GetInstance()->ParseReceivedData(1, std::move(data), std::move(sender));
}

void StopLessonDataChannel() {
  if (std::shared_ptr<BaseDataChannel> channel = LessonChannelHolder::GetInstance()->GetDataChannel())
    channel->MarkLost();
}

void ClassRoomWindow::FetchRecordDataFromServer() {
  ++recordFetches;
  const std::string url =
      classroom_rules::ChannelRecordUrl(GetApiSettings().socketHost, info.dataChannelName);
  CLOG_BANKE(L"OnGetRecordDataFromServ url:{0}") << url;
  if (url.empty()) return;
  // The download lands in the lesson folder, which a first lesson on this computer has
  // not made yet.
  const QString folder = QString::fromStdWString(GetLessonTempFolder());
  if (!QDir(folder).exists()) QDir().mkpath(folder);
  // The fetcher only hands the download over: the download, and its answer to a window
  // that may be gone by then, outlive it. Only the sync that asked takes the answer.
  const uint64_t generation = sync.generation();
  FileFetcher fetcher;
  fetcher.FetchFile(
      url, UTF16ToUTF8(GetLessonTempFolder()), ToWeakCallback([this, generation](std::string path) {
        if (!sync.TakesRecord(generation)) {
          ++staleRecords;
          CLOG_BANKE(L"SlotRecoveryGetWbDataFromPeer: a record of an earlier sync is dropped");
          if (!path.empty()) QFile::remove(QString::fromStdString(path));
          return;
        }
        emit SignalRecoveryGetWbDataFromPeer(path);
      }),
      false, nullptr,
      info.dataChannelName + "_" + std::to_string(enterTimeMs) + "_" + std::to_string(++recordDownloads),
      ".gz");
}

void ClassRoomWindow::SlotRecoveryGetWbDataFromPeer(std::string path) {
  if (!sync.TakesRecord(sync.generation())) return;
  // A download that cannot be read whole (gone, cut short) is a record not downloaded:
  // taken as the record, it would rebuild the lesson from a part of it or from nothing.
  bool whole = false;
  recoveryContent.clear();
  if (!path.empty()) {
    const std::wstring file = UTF8ToUTF16(path);
    recoveryContent = classroom_record::ReadChannelRecord(file, &whole);
    QFile::remove(QString::fromStdWString(file));
    if (!whole) {
      recoveryContent.clear();
      CLOG_BANKE(L"SlotRecoveryGetWbDataFromPeer: the channel record could not be read");
    }
  }
  if (!whole) {
    CLOG_BANKE(L"SlotRecoveryGetWbDataFromPeer: the channel record was not downloaded");
    // Asked again a few times before the lesson is taken as it stands.
    if (recordFetches < kMaxRecordFetches && sync.state() != ClassroomSync::State::kEntering) {
      FetchRecordDataFromServer();
      return;
    }
    // A reconnection keeps its boards and takes what it held after them.
    if (firstSyncDone) {
      sync.RebuildWithoutRecord();
      FinishLessonSync();
      return;
    }
  } else if (sync.RecordLagsTheMark(classroom_record::RecordedPayloads(recoveryContent)) &&
             laggingRecords < kSyncMarkWaitSeconds / kLaggingRecordRetrySeconds) {
    // Rebuilt from it, the boards would miss what the room took while the window was off;
    // the service has it, so the record is asked for again a moment later.
    ++laggingRecords;
    recordFetches = 0;
    recoveryContent.clear();
    CLOG_BANKE(L"SlotRecoveryGetWbDataFromPeer: the record ends before the sync's mark; asked again");
    const uint64_t generation = sync.generation();
    PostDelayedTask(kThreadUiHelper, ToWeakCallback([this, generation] {
                      if (!s_classRoomClosing && sync.TakesRecord(generation))
                        FetchRecordDataFromServer();
                    }),
                    nbase::TimeDelta::FromSeconds(kLaggingRecordRetrySeconds));
    return;
  } else {
    CLOG_BANKE(L"SlotRecoveryGetWbDataFromPeer");
  }
  ApplyChannelRecordOnceMembersAreKnown(whole);
}

void ClassRoomWindow::ApplyChannelRecordOnceMembersAreKnown(bool fetched) {
  // A student's message is judged by the user id the member list knows him under, and the
  // chat room may give its list after the lesson socket's first messages: at the entry the
  // record waits for it (what was heard stays held), or a seated student's move heard
  // then would be refused as an unknown sender's, at every later rebuild too.
  ChatRoomModule* members = ChatRoomModule::GetInstance();
  if (firstSyncDone || !members->MemberQueriesPending()) {
    ApplyChannelRecord(fetched);
    return;
  }
  membersWaitFetched = fetched;
  const uint64_t generation = sync.generation();
  if (waitingForMembers && membersWaitGeneration == generation) return;
  waitingForMembers = true;
  membersWaitGeneration = generation;
  auto apply = [this, generation] {
    if (!waitingForMembers || membersWaitGeneration != generation) return;
    waitingForMembers = false;
    disconnect(membersWaitConnection);
    if (s_classRoomClosing || !sync.TakesRecord(generation)) return;
    CLOG_BANKE(L"ApplyChannelRecordOnceMembersAreKnown: the record is applied");
    ApplyChannelRecord(membersWaitFetched);
  };
  disconnect(membersWaitConnection);
  membersWaitConnection =
      connect(members, &ChatRoomModule::SignalMemberQueriesAnswered, this, apply);
  CLOG_BANKE(L"ApplyChannelRecordOnceMembersAreKnown: the record waits for the member list");
  PostDelayedTask(kThreadUiHelper, ToWeakCallback(apply),
                  nbase::TimeDelta::FromSeconds(kMemberListWaitSeconds));
}

void ClassRoomWindow::ApplyChannelRecord(bool fetched) {
  CommandManager* commands = CommandManager::GetInstance();
  // A message held on an earlier connection of this sync is taken at its record place as
  // the gate takes it from its sender; a move of a seated student is left to the replay's
  // judge, which knows where the board's game stands there (whose turn it is in a duel
  // that runs, or none).
  auto takenOf = [this](const HeardLessonMessage& held, bool leftOut) {
    return held.fromPeer == 0 ? held.payload : TakenOfMember(held.sender, held.payload, leftOut);
  };
  const std::vector<std::string> recorded = classroom_record::RecordedPayloads(recoveryContent);
  sync.MarksNotHeardBack(commands->MarksNotHeardBack());
  ClassroomSync::Plan plan =
      sync.PlanRebuild(recorded, commands->Heard(), commands->UnechoedPayloads(), fetched, takenOf);
  for (const std::string& fault : sync.PlanFaults(plan, recorded, commands->Heard()))
    CLOG_BANKE(L"SlotRecoveryGetWbDataFromPeer: the rebuild's plan breaks its rule: {0}") << fault;
  // What the teacher sent into a cut that was not noticed yet and is not in the record
  // never reached the room; it goes out again and its echo puts it back on the boards.
  for (size_t i = 0; i < plan.judgedHeard.size() && i < plan.view.judged.size(); ++i)
    commands->NoteTakenAtRebuild(plan.judgedHeard[i], plan.view.judged[i].first,
                                 plan.view.judged[i].second);
  for (const auto& own : plan.ownHeard) commands->NoteOwnAtRebuild(own.first, own.second);
  for (const auto& aside : plan.asideHeard) commands->NoteLeftOut(aside.first, aside.second);
  LessonCommandList resentCommands;
  const size_t resent = commands->ResendUnrecorded(plan.recordedSinceCut, &resentCommands);
  if (resent > 0)
    CLOG_BANKE(L"SlotRecoveryGetWbDataFromPeer: {0} own messages sent again")
        << static_cast<int64_t>(resent);
  // His strokes and marks the record lacks are his board's all the same: the replay draws
  // the record's, and the echoes of his own draw nothing, nor do those of his boards the
  // record lacks take the record's drawings away. Those sent again act at their echoes, in
  // the room's order (after a manual's load sent before them, whose board takes drawings
  // away as it comes).
  LessonCommandList drawings;
  for (LessonCommand& command : resentCommands)
    if (IsOwnDrawingCommand(command.code) || TakesTheDrawingsAway(command.code))
      drawings.push_back(std::move(command));
  commands->DrawAtTheirEchoes(std::move(drawings));
  rebuildView = std::move(plan.view);
  // A duel's gap move a seated player's own move proved was not his is taken in nothing.
  rebuildView.gapMoveOut = [this](int64_t place, const std::string& payload) {
    auto out = gapMovesJudgedOut.find(place);
    return out != gapMovesJudgedOut.end() && out->second == HeardPlaces::Digest(payload);
  };
  replayGapMoves.clear();
  rebuildView.gapMoveAt = [this](int64_t place, const std::string& payload, const LessonCommand& move) {
    GapMove gap;
    gap.place = place;
    gap.digest = HeardPlaces::Digest(payload);
    if (move.args.size() >= 5) {
      gap.x = move.args[3].intValue;
      gap.y = move.args[4].intValue;
    }
    replayGapMoves.push_back(gap);
  };
  // A gap's hand of an account the member list does not know yet waits for his entry.
  lateHandAccounts.clear();
  rebuildView.knowsStudent = [this](const std::string& account) {
    if (KnowsStudent(account)) return true;
    if (account.size() <= kMaxLateAccountBytes && lateHandAccounts.size() < kMaxLateSenders) {
      lateHandAccounts.insert(account);
      WatchForLateMembers();
    }
    return false;
  };
  commands->ResetWBDataFiles(recoveryContent, std::string());
  pendingSeatRecords.clear();
  replayedStarts = 0;
  replayedSeatAccounts.clear();
  seatsReplayed = true;
  // The boards stand as they are until the rebuild may end: one a loss interrupts (while
  // its manuals come) leaves them to the next sync, which may have no record to give.
  rebuildClearsBoards = true;
  RebuildFromRecovery();
}

void ClassRoomWindow::TearDownRoom() {
  CLOG_BANKE(L"Tea CloseRoom");
  CommandManager::GetInstance()->SendCommand(8, {CommandArg::Text(std::to_string(info.courseId))});
  ChatRoomModule::GetInstance()->ClearMembers();
  if (info.roomId > 0) nim_comp::ChatroomManager::GetInstance()->Exit(info.roomId, "");
  if (auto chat = LessonChannelHolder::GetInstance()->GetChatChannel()) {
    chat->CloseMicrophone();
    chat->CloseSpeaker();
    chat->CloseCamera();
    AgoraDeviceManager::GetInstance()->ReleaseDevices();
  }
  if (subjectId == 1047) {
    CloseGoBoardRecordWindow();
    CloseGoBoardRecordListWindow();
  } else {
    CloseChessBoardRecordWindow();
    CloseChessBoardRecordListWindow();
  }
  CloseDeviceDetectPopForm();
}

void ClassRoomWindow::LeaveAndCloseRoom() {
  if (s_classRoomClosing) return;
  s_classRoomClosing = true;
  ClassroomApi::RequestLeaveClassRoom(
      info.courseId, ToWeakCallback([](int code, const std::wstring& msg) {
        CLOG_BANKE(L"LeaveRoom: code:{0} msg{1}") << code << msg;
      }));
  TearDownRoom();
}

void ClassRoomWindow::CloseRoom() {
  if (s_classRoomClosing) return;
  s_classRoomClosing = true;
  TearDownRoom();
  PostDelayedClose();
}
