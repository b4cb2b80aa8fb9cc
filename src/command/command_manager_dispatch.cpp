// Dispatch of received lesson commands into signals, stroke lists and the board log.
#include <algorithm>
#include <iterator>

#include "base/string_util.h"
#include "command/chess_command_manager.h"
#include "command/command_board_log.h"
#include "command/command_manager.h"
#include "common/log.h"

namespace {

// The typed readers below all go through here, so a handler may ask for an index the sender left
// out and get the shared empty argument. The reference otherwise points into args and lasts only
// as long as that list does.
const CommandArg& ArgAt(const CommandArgList& args, size_t index) {
  static const CommandArg kEmpty;
  return index < args.size() ? args[index] : kEmpty;
}

// An argument of an unexpected type reads as the zero or empty value of the field.
int32_t IntAt(const CommandArgList& args, size_t index) {
  const CommandArg& arg = ArgAt(args, index);
  // Type tags are 0 for an integer, 2 for a float and 3 for text. Nothing is converted between
  // them: a float 7.0 sent where an integer belongs reads as 0, not 7.
  return arg.type == 0 ? arg.intValue : 0;
}
float FloatAt(const CommandArgList& args, size_t index) {
  const CommandArg& arg = ArgAt(args, index);
  return arg.type == 2 ? arg.floatValue : 0.0f;
}
std::string TextAt(const CommandArgList& args, size_t index) {
  const CommandArg& arg = ArgAt(args, index);
  return arg.type == 3 ? arg.text : std::string();
}
uint64_t Uint64At(const CommandArgList& args, size_t index) {
  // These 64-bit values travel as text, so one sent as an integer argument reads as empty text and
  // its number is not used.
  uint64_t value = 0;
  StringToUint64(TextAt(args, index), &value);
  return value;
}

DrawOpInfo Point(int kind, const CommandArgList& args) {
  DrawOpInfo op;
  op.kind = kind;
  op.x = FloatAt(args, 0);
  op.y = FloatAt(args, 1);
  return op;
}

// A pen colour travels as exactly six hex digits, "rrggbb". QColor would also take names,
// 3, 9 or 12 digits and an alpha byte in front ("00ff0000" is a transparent pen).
bool ParsePenColour(const std::string& text, QColor* colour) {
  if (text.size() != 6) return false;
  uint32_t rgb = 0;
  for (const char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      // One bad character refuses the whole text. The caller's colour is written only after the
      // loop, so a refusal leaves it as it was.
      return false;
    }
    // Each digit pushes the earlier ones up four bits: "ff8000" ends as 0xFF8000, which is split
    // below into 255, 128 and 0.
    rgb = rgb << 4 | uint32_t(digit);
  }
  *colour = QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
  return true;
}

DrawOpInfo Mark(int kind) {
  DrawOpInfo op;
  op.kind = kind;
  return op;
}

}  // namespace

// The lower of the two versions decides, since both ends must know the command. With a peer at 13
// and this side at 15 the result is 13: code 71 passes, while 72 with detail 17 does not. Codes
// not named here pass at any version.
bool CommandManager::IsPeerVersionSupported(int code, int detail) const {
  const int version = std::min(peerExchangeVersion, localCommandVersion_);
  if (code == 71) return version >= 12;
  if (code == 72 && (detail == 17 || detail == 18)) return version >= 14;
  return true;
}

// Neighbouring stroke points are gathered so that a run goes out as one signal. Before another
// kind of command is dispatched the waiting run is sent, which keeps strokes in order with
// everything else: for codes 1, 2, 3, 25 the three teacher points leave before the student point
// is stored. At most one of the two lists therefore holds points at a time.
void CommandManager::OnRealParseDataFromCommandList(const LessonCommandList& commands,
                                                    bool replay) {
  std::list<DrawOpInfo> stu;
  std::list<DrawOpInfo> tea;
  // Only a hold that begins during this call may split the message, so the earlier state is kept
  // for comparison.
  const bool holdingBefore = holdIncoming;
  for (auto it = commands.begin(); it != commands.end(); ++it) {
    const LessonCommand& command = *it;
    const int code = command.code;
    if (code != 25 && code != 26 && code != 27 && !stu.empty()) {
      emit sendStuDrawCommand(stu);
      stu.clear();
    }
    // Codes 43 to 45 fill this list too but are not exempt, so a point of theirs never joins the
    // points waiting before it.
    if (code != 1 && code != 2 && code != 3 && !tea.empty()) {
      emit sendTeaDrawCommand(tea);
      tea.clear();
    }
    DispatchOne(command, replay, &stu, &tea);
    // A manual's live load holds the lesson until the manual's board stands: what this
    // message says after the load comes after that board too (a new board made then must
    // not be replaced by the manual's when it arrives).
    if (!replay && !holdingBefore && holdIncoming && std::next(it) != commands.end()) {
      // Position and ownership are saved with the commands because DispatchHeldRest puts them back
      // before it dispatches this rest, once the load has finished, failed or been ended.
      heldRest_.commands.assign(std::next(it), commands.end());
      heldRest_.position = dispatchPosition_;
      heldRest_.own = dispatchOwn_;
      break;
    }
  }
  // The last run has no later command to push it out, so it is sent here.
  if (!stu.empty()) emit sendStuDrawCommand(stu);
  if (!tea.empty()) emit sendTeaDrawCommand(tea);
}

void CommandManager::DispatchOne(const LessonCommand& command, bool replay,
                                 std::list<DrawOpInfo>* stu, std::list<DrawOpInfo>* tea) {
  const int code = command.code;
  const CommandArgList& args = command.args;
  // This code returns before AddCommand below, so it adds no log entry here, and in a replay it
  // does nothing.
  if (code == kClearDrawingsCode) {
    if (!replay && boardLog_) emit SignalChangeBoardTypeAndClearDraws(boardLog_->GetCurrentKind());
    return;
  }
  // A seat of -1 still counts as a judged move; only a smaller value lets the code go on to the
  // ordinary handling.
  if (const int seat = SeatOfJudgedMove(code); seat >= -1) {
    // A move's own arguments are numbers: a last text is its sender's id (SeatedMoveOf).
    CommandArgList move = args;
    std::string sender;
    if (!move.empty() && move.back().type == 3) {
      sender = move.back().text;
      move.pop_back();
    }
    // In a replay an accepted move runs through this method again as a plain 51 without its
    // sender, and so reaches the log. A refused move, or one with no judge set, leaves no trace. A
    // live one is not handled further here.
    if (replay && replayMoveJudge_ && replayMoveJudge_(move, seat, sender))
      DispatchOne(LessonCommand{51, std::move(move)}, replay, stu, tea);
    return;
  }
  const size_t n = args.size();
  const std::string codeText = std::to_string(code);
  // A classroom student's live move enters the board log once the board took it (the
  // window logs it then): a move the board refuses must not stand in the log.
  const bool loggedOnApply = code == 51 && !replay && lessonKind == 1;
  // A replayed load that leaves the board leaves its drawings too, as it did live.
  const bool loadKeepsTheBoard =
      replay && code == 71 && boardLog_ && n >= 1 && boardLog_->ReplayedLoadKeepsTheBoard(TextAt(args, 0));
  // loadKeepsTheBoard is worked out before this call, so it answers for the log as it stood before
  // the load entered it.
  if (boardLog_ && !loggedOnApply) boardLog_->AddCommand(code, args, replay);
  if (boardLog_ && (code == 65 || code == 67) && !replay && dispatchOwn_) ownGameLogged_ = true;

  if (replay) {
    // Replayed board commands are not handed on one by one: the log has taken them above, and only
    // changes of board type are signalled, and only for lesson kind 1. Code 7 is let through to
    // the switch.
    if (ChessCommandManager::IsBoardCommand(code) && code != 7) {
      if (lessonKind != 1) return;
      if (code == 40 && n >= 1) emit OnNotifyChangeBoardType(IntAt(args, 0), 0);
      if (code == 50 && n >= 1) emit OnNotifyStuChangeBoardType();
      if ((code == 52 && n >= 1) || (code == 67 && n >= 4)) {
        emit SignalChangeBoardTypeAndClearDraws(IntAt(args, 0));
      }
      if (code == 71 && n == 1 && boardLog_ && !loadKeepsTheBoard) {
        // The kind is read after AddCommand, so it reflects a log that has already been given this
        // load.
        emit SignalChangeBoardTypeAndClearDraws(boardLog_->GetCurrentKind());
      }
      if (code == 75 && n >= 1 && boardLog_) {
        // Here the argument is the number of an archived board, not a kind, so the log has to look
        // the kind up.
        emit SignalChangeBoardTypeAndClearDraws(boardLog_->GetArchivedBoardKind(IntAt(args, 0)));
      }
      return;
    }
    if (code == 13 && lessonKind == 1) {
      // A replay only raises the highest version seen and sends no exchange signal: starting from
      // 0, versions 12, 14, 13 leave 14.
      if (n == 1) highestReplayedVersion = std::max(highestReplayedVersion, IntAt(args, 0));
      return;
    }
  }

  switch (code) {
    case 1:
    case 2:
    case 3:
      // A point needs exactly two arguments; any other count drops it instead of drawing at a zero
      // coordinate.
      if (n == 2) tea->push_back(Point(code, args));
      break;
    case 43:
    case 44:
    case 45:
      // Codes 43, 44 and 45 become kinds 7, 8 and 9, apart from the kinds 1 to 3 of the codes
      // above.
      if (n == 2) tea->push_back(Point(code - 36, args));
      break;
    case 25:
    case 26:
    case 27:
      // Codes 25 to 27 become kinds 1 to 3, the same as the teacher's points; only the list tells
      // the two sides apart.
      if (n == 2) stu->push_back(Point(code - 24, args));
      break;
    case 4:
      if (n == 1) {
        LOG_MSG(L"ParseTcpData TEA_CHANGE_COLOR: {0} ") << TextAt(args, 0);
        DrawOpInfo op = Mark(kDrawPenColour);
        if (!ParsePenColour(TextAt(args, 0), &op.colour)) {
          LOG_WAR(L"pen colour refused: {0}") << TextAt(args, 0);
          // Nothing is sent for a refused colour, so the pen keeps the one it had.
          break;
        }
        tea->push_back(op);
        emit sendTeaDrawCommand(*tea);
        tea->clear();
      }
      break;
    case 15:
    case 16:
    case 17:
    case 18: {
      static const wchar_t* const kNames[] = {
          L"ParseTcpData KMV_STU_REVOKE", L"ParseTcpData KMV_TEA_REVOKE",
          L"ParseTcpData KMV_STU_CLEAN", L"ParseTcpData KMV_TEA_CLEAN"};
      LOG_MSG(kNames[code - 15]);
      const bool teacher = code == 16 || code == 18;
      std::list<DrawOpInfo>* list = teacher ? tea : stu;
      // Codes 15 and 16 undo, 17 and 18 clear, and the even ones are the teacher's. Code 17 thus
      // takes name 2, the student list and a clear.
      list->push_back(Mark(code <= 16 ? kDrawUndo : kDrawClear));
      if (teacher) {
        emit sendTeaDrawCommand(*list);
      } else {
        emit sendStuDrawCommand(*list);
      }
      list->clear();
      break;
    }
    case 5:
      if (n == 1) emit sendTeaChangePage(2, IntAt(args, 0));
      break;
    case 11:
      if (n == 1) emit sendTeaChangePage(3, IntAt(args, 0));
      break;
    case 22:
    case 23:
    case 24:
      // The first value is 2 for code 22, 3 for 23 and 1 for 24; the teacher's codes 5 and 11
      // likewise give 2 and 3.
      if (n == 1) emit sendStuChangePage(code == 24 ? 1 : code - 20, IntAt(args, 0));
      break;
    case 6:
      if (n == 1) {
        CLOG_O2O(L"CommandManager::OnRealParseDataFromCommandList Receive KMV_UPLOAD_IMG: {0} ")
            << TextAt(args, 0);
        emit sendStuUploadImage(TextAt(args, 0));
      }
      break;
    case 7: {
      if (n >= 2) {
        const uint64_t courseId = Uint64At(args, 0);
        const uint64_t begin = Uint64At(args, 1);
        emit OnNotifyTeaStartCourse(courseId, static_cast<time_t>(begin));
        LOG_MSG(L"TEA_START_COURSE: {0}, begintime : {1}") << courseId << begin;
      }
      // The pen goes back to red even when the course arguments are missing.
      DrawOpInfo red = Mark(kDrawPenColour);
      red.colour = QColor(QStringLiteral("#ff0000"));
      emit SignalResetTeaDrawPenColor(std::list<DrawOpInfo>{red});
      break;
    }
    case 8:
      if (n >= 1) emit sendEndCourse(Uint64At(args, 0));
      break;
    case 10:
      emit SignalStuChangeBalance();
      break;
    case 12:
      if (n >= 1) {
        const uint64_t courseId = Uint64At(args, 0);
        CLOG_O2O(
            L"CommandManager::OnRealParseDataFromCommandList receive "
            L"KMV_STU_RECV_COURSE_START: courseId: {0}")
            << courseId;
        emit OnNotifyStuRecvCourseStart(courseId);
      }
      break;
    case 13:
      if (n == 1) {
        CLOG_O2O(
            L"CommandManager::OnRealParseDataFromCommandList receive KMV_EXCHANGE_DATA: "
            L"exchange_version: {0}")
            << IntAt(args, 0);
        emit SignalExchangePeerVersion(IntAt(args, 0));
      }
      break;
    case 32:
      CLOG_O2O(L"COMMAND_EXCHANGE_USER_INFO: {0} ") << codeText;
      break;
    case 33:
      LOG_MSG(L" ParseTcpData KMV_TEA_CLASS_UPLOAD_PPT_FILES: {0} ") << codeText;
      break;
    case 34:
      LOG_MSG(L"ParseTcpData KMV_TEA_CLASS_CHANGE_PPT_PAGER: {0} ") << codeText;
      break;
    case 35:
      LOG_MSG(L"ParseTcpData KMV_TEA_CLASS_CLEAN_PPT: {0} ") << codeText;
      break;
    case 40:
      LOG_MSG(L"ParseTcpData TEA_CHANGE_GAME_BOARD: {0} ") << codeText;
      if (n >= 1) emit OnNotifyChangeBoardType(IntAt(args, 0), 0);
      break;
    case 46:
    case 51:
      LOG_MSG(code == 46 ? L"ParseTcpData KMV_TEA_MOVE_CHESS: {0} "
                         : L"ParseTcpData KMV_STU_MOVE_CHESS: {0} ")
          << codeText;
      if (n >= 5) {
        ChessCmdInfo info;
        info.code = code;
        // The fields start at param2, so argument i lands in param(i + 2); arguments past the
        // fifth are not passed on.
        info.param2 = IntAt(args, 0);
        info.param3 = IntAt(args, 1);
        info.param4 = IntAt(args, 2);
        info.param5 = IntAt(args, 3);
        info.param6 = IntAt(args, 4);
        emit OnNotifyStuMoveQiZi(info);
      }
      break;
    case 50:
      LOG_MSG(L"ParseTcpData STU_CHANGE_GAME_BOARD: {0} ") << codeText;
      if (n >= 1) emit OnNotifyStuChangeBoardType();
      break;
    case 52:
      LOG_MSG(L"ParseTcpData TEA_NEW_GAME_BOARD: {0} ") << codeText;
      if (n >= 1) emit OnNotifyCreateNewBoard(IntAt(args, 0));
      break;
    case 55:
      emit SignalReconnectStartSendData();
      // The count restarts before the recovery data is provided, and also for a request without
      // arguments, which gets no data.
      recoveryResponseCount = 0;
      LOG_MSG(L"ParseTcpData KMV_REPLAY_ASK_DATA: {0} ") << codeText;
      CLOG_O2O(L"CommandManager::OnRealParseDataFromCommandList KMV_REPLAY_ASK_DATA: {0}")
          << codeText;
      if (n >= 1) ProvideRecoveryData(TextAt(args, 0));
      break;
    case 58:
      if (n >= 1) emit SignalStuDisconnectedWithServer(Uint64At(args, 0));
      break;
    case 62:
      if (n >= 2) emit SignalStuHandsUpSpeak(TextAt(args, 0), IntAt(args, 1));
      break;
    case 63:
      if (n >= 2) emit SignalTeaAllowForbidStuSpeak(TextAt(args, 0), IntAt(args, 1));
      break;
    case 64:
      if (n >= 5) {
        emit SignalTeaAddCancelStuChess(TextAt(args, 0), IntAt(args, 1), IntAt(args, 2),
                                        TextAt(args, 3), TextAt(args, 4));
      }
      break;
    case 65:
      if (n >= 1) emit SignalTeaStartPauseStuChess(IntAt(args, 0));
      break;
    case 66:
      emit SignalTeaExchangeStuChess();
      break;
    case 68:
      if (n >= 1) emit SignalPeerAppStatusChange(IntAt(args, 0));
      break;
    case 72:
      // Four arguments are required but the first is not passed on: the signal carries the second
      // to fourth.
      if (n >= 4) emit SignalTeaUpdateMarkIcon(IntAt(args, 1), IntAt(args, 2), IntAt(args, 3));
      break;
    default:
      break;  // unused, unknown or handled elsewhere (board log, heartbeat path)
  }
}
