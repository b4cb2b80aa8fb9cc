// New boards in the lesson: the new-board dialog and its result (lesson command
// 67), the boards kept earlier in the lesson, and the board information (mode,
// players, turn) that every board set-up ends with.

#include <json/value.h>

#include <cwchar>

#include "base/utf_util.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "common/json_util.h"
#include "courseware/whiteboard/draw_board.h"
#include "game/base_mark_form.h"
#include "game/chess_board.h"
#include "game/class_online_go_board_form_ex.h"
#include "game/go_button.h"
#include "lesson/class_online_window.h"
#include "lesson/forms/chess_basket_form_ex.h"
#include "lesson/forms/class_online_left_basket_form_ex.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "lesson/forms/go_auto_take_helper.h"
#include "login/login_user_info.h"
#include "game/board_notation.h"
#include "records/ui/create_chess_board_dialog.h"
#include "ui/s_toast.h"

namespace {

// Sets up boards in the lesson, started by the teacher's dialog, an earlier game or the student's
// command. A dialog result gets its players filled in and goes to the student as command 67 before
// this window changes its own board. The board is then reset, kept as it stands or replayed from a
// stored command list, and these paths end in ApplyBoardInfo, which stores mode, roles and turn
// and brings baskets, toolbar and covers into line. A board created by the student takes a shorter
// path that resets only the tools and the board. Go code sets board_size_ before calling
// ApplyGoBoardSize, which reads it.
constexpr int kGoLesson = 1047;
constexpr int kChessLesson = 1048;

// Role 0 teacher black, 1 teacher white, 2 both, 3 neither: the sides the
// teacher plays.
bool TeacherSidesOfRole(int role, int* black, int* white) {
  // The row is the role and the columns are black, then white: role 1 gives {0, 1}, so the teacher
  // plays white only.
  static const int kSides[4][2] = {{1, 0}, {0, 1}, {1, 1}, {0, 0}};
  // An unknown role leaves both outputs as the caller set them.
  if (role < 0 || role > 3) return false;
  *black = kSides[role][0];
  *white = kSides[role][1];
  return true;
}

// The role of a pair of teacher flags; -1 for a pair outside 0/1.
int RoleOfTeacherSides(int black, int white) {
  // The inverse of the table in TeacherSidesOfRole; the two must change together.
  if (black == 1 && white == 0) return 0;
  if (black == 0 && white == 1) return 1;
  if (black == 1 && white == 1) return 2;
  if (black == 0 && white == 0) return 3;
  return -1;
}

}  // namespace

std::string ClassOnlineWindow::PlayersJson(const CreateResult& r, bool board_info) const {
  Json::Value json(Json::objectValue);
  json["role"] = r.roleCode;
  // Command 67 needs the starting side and the source of the position; the manual's command 71
  // passes false and sends the players alone.
  if (board_info) {
    json["order"] = r.blackFirst;
    json["layout"] = r.sourceKind;
    json["layoutIndex"] = r.sourceIndex;
  }
  json["whiteName"] = r.text1;
  json["whiteUrl"] = r.text2;
  json["blackName"] = r.text3;
  json["blackUrl"] = r.text4;
  // The styled layout the peers read; its keys come out sorted.
  return json_util::StyledUtf8(json);
}

void ClassOnlineWindow::SetPlayersInfo(std::string white_name, std::string white_url,
                                       std::string black_name, std::string black_url) {
  if (subject_type_ == kGoLesson && go_basket_form_)
    go_basket_form_->SetFightInfo(white_name, white_url, black_name, black_url);
  else if (subject_type_ == kChessLesson && chess_basket_form_)
    chess_basket_form_->SetFightInfo(white_name, white_url, black_name, black_url);
}

// Black's flag comes first. With (1, 0) the role is 0, black gets the teacher's name and portrait
// and white the student's; with (1, 1) both sides show the teacher.
void ClassOnlineWindow::FillPlayers(int black_is_teacher, int white_is_teacher,
                                    CreateResult* r) const {
  const std::string teacher_name = call_info_.scholar_name;
  const std::string teacher_url = LoginUserInfo::GetInstance()->GetPortraitUrl();
  const std::string student_name = call_info_.parent_name;
  const std::string student_url = call_info_.peer_head_url;
  const int role = RoleOfTeacherSides(black_is_teacher, white_is_teacher);
  // An invalid pair leaves the result untouched, which is why callers put a role in it beforehand.
  if (role < 0) return;
  r->roleCode = role;
  r->text3 = black_is_teacher ? teacher_name : student_name;
  r->text4 = black_is_teacher ? teacher_url : student_url;
  r->text1 = white_is_teacher ? teacher_name : student_name;
  r->text2 = white_is_teacher ? teacher_url : student_url;
}

void ClassOnlineWindow::OnReceiveNewBoard() {
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  // The new game's number counts the stored boards, the current one if it has moves, and the new
  // one: 2 stored boards and a current one with moves give 4, without moves 3.
  const int count = log->GetBoardCount() + (log->CurrentBoardHasMoves() ? 1 : 0) + 1;
  wchar_t name[32];
  std::swprintf(name, sizeof name / sizeof name[0], L"第%d局", count);
  CreateResult defaults;
  defaults.title = name;
  defaults.mode = duel_mode_;
  defaults.roleCode = player_roles_;
  int black = 1, white = 1;
  // Despite their names, the two seat fields carry 1 where the teacher plays: the first is black,
  // the second white. CreateNewBoard hands them to FillPlayers in that order.
  if (TeacherSidesOfRole(player_roles_, &black, &white)) {
    defaults.firstSeatNotTeacher = black;
    defaults.secondSeatNotTeacher = white;
  }
  defaults.boardSizeCode = ChessRoadTypeFromSize(board_size_);
  defaults.blackFirst = first_player_;
  // Dialog kinds: 1 a one-to-one Go board, 0 a one-to-one chess board.
  auto* dialog = new CreateChessBoardDialog(
      subject_type_ == kGoLesson ? 1 : 0, defaults, false,
      ToWeakCallback([this](CreateResult result, int) { CreateNewBoard(result); }), this);
  dialog->show();
}

void ClassOnlineWindow::CreateNewBoard(CreateResult result) {
  const bool go = subject_type_ == kGoLesson;
  // 3 is the kind sent for a chess board; a Go board sends its size code instead.
  int kind = 3;
  if (go) {
    kind = result.boardSizeCode;
    result.blackFirst = 0;  // Go boards always start with black
  }
  // Stays only if the two seat flags form no valid pair; otherwise FillPlayers overwrites it.
  result.roleCode = 2;
  FillPlayers(result.firstSeatNotTeacher, result.secondSeatNotTeacher, &result);
  // A stored board is looked up before anything is sent, and its own kind replaces the one chosen
  // in the dialog.
  if (result.sourceKind == 2) {
    std::string name;
    int stored_kind = -1;
    ChessInfoVector pieces;
    stored_kind = ChessCommandManager::GetInstance()->ReplayBoard(result.sourceIndex, &name,
                                                                  &stored_kind, &pieces);
    if (stored_kind < 0) return;  // nothing to show: nothing is sent either
    kind = stored_kind;
  }
  CommandManager::GetInstance()->SendCommand(
      67,
      {CommandArg::Int(kind), CommandArg::Text(UTF16ToUTF8(result.title)),
       CommandArg::Int(result.mode), CommandArg::Text(PlayersJson(result, true))},
      false);
  // Remembered as the starting side the next new-board dialog offers.
  first_player_ = result.blackFirst;
  if (result.sourceKind == 0) {
    if (go) {
      board_size_ = ChessRoadSizeFromType(result.boardSizeCode);
      ApplyGoBoardSize(result.mode == 1);
    } else if (chess_board_) {
      chess_board_->ResetBoard(result.mode == 1, result.blackFirst == 1);
    }
    // Despite its name, blackFirst holds a side: 0 is black, the value forced for Go, and 1 is
    // white. It can therefore serve directly as the side to move.
    ApplyBoardInfo(result.blackFirst, result, 0);
    GoAutoTakeHelper::GetInstance()->SetAutoTake(false);
  } else if (result.sourceKind == 1) {
    // The position on the board is kept, so nothing is reset here. In rule mode the board itself
    // knows whose turn it is; otherwise the dialog's starting side holds.
    int side = result.blackFirst;
    int auto_take = 0;
    if (go && go_board_form_) {
      if (go_board_form_->IsRuleMode()) side = go_board_form_->IsWhiteToMove() ? 1 : 0;
      auto_take = go_board_form_->IsAutoTake() ? 1 : 0;
      GoAutoTakeHelper::GetInstance()->SetAutoTake(auto_take != 0);
    } else if (!go && chess_board_ && chess_board_->IsRuleMode()) {
      side = chess_board_->IsWhiteToMove() ? 1 : 0;
    }
    ApplyBoardInfo(side, result, auto_take);
  } else if (result.sourceKind == 2) {
    ShowBoardFromList(result);
  }
  ShowToast(L"新建棋局成功", 3);
}

// Resets the board to the list's kind, replays the list and applies the board information. The
// given side counts only when the board is not in rule mode. Returns the kind, or -1 with nothing
// changed.
int ClassOnlineWindow::RebuildBoardFromCommands(const ChessCmdInfoVector& commands,
                                                const CreateResult& info, int side) {
  const int kind = ChessCommandManager::GetBoardKind(commands);
  if (kind < 0) return -1;
  int auto_take = 0;
  if (subject_type_ == kGoLesson) {
    board_size_ = ChessRoadSizeFromType(kind);
    ApplyGoBoardSize(info.mode == 1);
    if (go_board_form_) {
      // Replayed only after the size is set; turn and automatic capture are read afterwards, so
      // they belong to the replayed position.
      go_board_form_->ResetBoardFromCommands(commands);
      if (go_board_form_->IsRuleMode()) side = go_board_form_->IsWhiteToMove() ? 1 : 0;
      auto_take = go_board_form_->IsAutoTake() ? 1 : 0;
    }
    GoAutoTakeHelper::GetInstance()->SetAutoTake(auto_take != 0);
  } else if (subject_type_ == kChessLesson && chess_board_) {
    chess_board_->ResetBoard(info.mode == 1, info.blackFirst == 1);
    chess_board_->ResetBoardFromCommands(commands);
    if (chess_board_->IsRuleMode()) side = chess_board_->IsWhiteToMove() ? 1 : 0;
  }
  ApplyBoardInfo(side, info, auto_take);
  return kind;
}

void ClassOnlineWindow::ShowBoardFromList(CreateResult result) {
  if (result.sourceIndex < 0) return;
  const ChessCmdInfoVector commands =
      ChessCommandManager::GetInstance()->GetBoardCommands(result.sourceIndex);
  RebuildBoardFromCommands(commands, result, side_to_move_);
}

int ClassOnlineWindow::ShowBoardAt(int index) {
  ChessCommandManager* log = ChessCommandManager::GetInstance();
  const ChessCmdInfoVector commands = log->GetBoardCommands(index);
  // Checked before first_player_ changes, so a failed load leaves the window's state alone;
  // OnHistoryGameLoad picks its toast by this result.
  if (ChessCommandManager::GetBoardKind(commands) < 0) return -1;
  CreateResult info;
  log->GetBoardInfoAt(index, &info);
  first_player_ = info.blackFirst;
  return RebuildBoardFromCommands(commands, info, side_to_move_);
}

// Brings the window into line with a board already set up; it moves no pieces itself. Callers pass
// the side to move separately because a replayed game may have moved on from its starting side.
void ClassOnlineWindow::ApplyBoardInfo(int side_to_move, CreateResult info, int auto_take) {
  SetPlayersInfo(info.text1, info.text2, info.text3, info.text4);
  if (subject_type_ == kGoLesson && go_basket_form_)
    go_basket_form_->SetEducationMode(info.mode, info.roleCode, side_to_move);
  else if (subject_type_ == kChessLesson && chess_basket_form_)
    chess_basket_form_->SetEducationMode(info.mode, info.roleCode, side_to_move);
  if (tool_bar_) tool_bar_->SetGoButtonsDisabled(info.mode);
  // Drawings and marks belong to the previous position, so they go with it.
  if (DrawBoard* canvas = CurrentCanvas()) canvas->CleanDraws();
  if (BaseMarkForm* marks = CurrentMarkForm()) {
    marks->ClearMarks();
    SetMarkLayerGeometry();
  }
  duel_mode_ = info.mode;
  if (turn_lock_cover_) turn_lock_cover_->setVisible(duel_mode_ != 0);
  player_roles_ = info.roleCode;
  side_to_move_ = side_to_move;
  if (subject_type_ == kGoLesson && go_basket_form_)
    go_basket_form_->SetTakeChecked(auto_take != 0);
  // Done after duel_mode_ is stored, so the default tool is chosen under the new board's mode.
  if (tool_bar_) tool_bar_->SetToolButtonChecked(DefaultToolId(), true);
  // Last, once mode, roles and turn are all in place.
  UpdateOperationLock();
}

void ClassOnlineWindow::ApplyGoBoardSize(bool rule_mode) {
  // The flying stones take the new size but keep their colour. The student's stone is absent
  // because PrepareStudentStone lays it anew for each flight.
  for (GoButton* stone : {go_move_btn_, go_move_btn2_, go_play_btn_})
    if (stone) stone->Reset(0, 0, board_size_, stone->IsWhite());
  // The same offset serves both directions: 23 for 9 and 13 lines, 19 for 19 lines, 0 for other
  // sizes.
  const int c = board_size_ == 9 || board_size_ == 13 ? 23 : board_size_ == 19 ? 19 : 0;
  if (go_board_form_) go_board_form_->SetBoardSize(board_size_, c, c, rule_mode);
}

// Leaves drawing, erasing, stone picking and marking, so no tool from the previous board stays
// active on the next one.
void ClassOnlineWindow::ResetBoardTools() {
  if (hand_draw_on_) SetHandDrawing(false);
  if (erase_on_) SetEraser(false);
  if (tool_bar_) tool_bar_->ResetDrawButtons();
  if (subject_type_ == kGoLesson)
    ResetGoStonePicking();
  else if (subject_type_ == kChessLesson && chess_basket_form_)
    chess_basket_form_->SetPiecesHiddenFlag(false);
  if (BaseMarkForm* marks = CurrentMarkForm()) marks->SetActive(false);
  if (DrawBoard* canvas = CurrentCanvas()) canvas->setCursor(Qt::ArrowCursor);
}

void ClassOnlineWindow::OnReceiveCreateNewBoard(int type) {
  // A refused kind returns before any tool or board is touched.
  if (!AcceptPeerBoardKind(type)) return;
  const int current = subject_type_ == kGoLesson ? ChessRoadTypeFromSize(board_size_) : 3;
  // Switches only on a real difference, and before the reset below, so that the reset works on the
  // new kind and size.
  if (type != current) OnReceiveChangeBoardType(type, 0);
  ResetBoardTools();
  if (subject_type_ == kGoLesson) {
    // A new board from the peer starts in free mode.
    ApplyGoBoardSize(false);
  } else if (subject_type_ == kChessLesson) {
    if (chess_basket_form_) {
      chess_basket_form_->ResetPieceCells();
      chess_basket_form_->SetPiecesHidden(!hand_draw_on_ && !erase_on_);
    }
    if (chess_board_) chess_board_->ResetBoard(false, true);
  }
}
