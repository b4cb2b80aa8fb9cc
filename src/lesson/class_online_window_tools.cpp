// The tool buttons of the lesson's board (stones, marks, pen, eraser,
// clearing), the marks sent to the student, the device check and the board
// settings dialog.

#include "base/string_util.h"
#include "channel/lesson_channel_holder.h"
#include "command/command_manager.h"
#include "game/base_mark_form.h"
#include "game/class_online_go_board_form_ex.h"
#include "game/go_button.h"
#include "lesson/class_online_window.h"
#include "lesson/forms/chess_basket_form_ex.h"
#include "lesson/forms/class_online_left_basket_form_ex.h"
#include "lesson/forms/class_online_right_vediobar_form_ex.h"
#include "lesson/forms/class_online_vedio_form_ex.h"
#include "lesson/forms/custom_camera_form_ex.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "lesson/lesson_top_bar_tools.h"
#include "login/login_user_info.h"
#include "records/ui/chess_setting_dialog.h"
#include "setting/device_detect_pop_form_ex.h"

namespace {

constexpr int kGoLesson = 1047;
constexpr int kChessLesson = 1048;

// The mark kind of a mark tool's button id; -1 for any other id.
int MarkKindOfTool(int id) {
  switch (id) {
    case 4:
      return 1;  // solid rectangle
    case 5:
      return 4;  // solid circle
    case 6:
      return 5;  // solid star
    case 7:
      return 3;  // solid triangle
    case 8:
      return 2;  // circle
    case 9:
      return 0;  // cross
    case 17:
      return 6;  // numbers
    case 18:
      return 7;  // letters
    default:
      return -1;
  }
}

}  // namespace

int ClassOnlineWindow::DefaultToolId() const {
  return duel_mode_ != 0 || subject_type_ != kGoLesson ? 100 : 1;
}

void ClassOnlineWindow::SetGoRemoveTool() {
  if (subject_type_ != kGoLesson || !go_board_form_) return;
  go_board_form_->SetOperateMode(2);
  go_board_form_->stoneToolActive = true;
}

void ClassOnlineWindow::PickGoStone(int colour) {
  if (subject_type_ != kGoLesson) return;
  for (GoButton* stone : {go_move_btn_, go_move_btn2_}) {
    if (!stone) continue;
    stone->hide();
    stone->SetColour(colour != 0);
  }
  if (go_basket_form_ && go_move_btn_ && go_move_btn2_) {
    const QPoint p = go_basket_form_->GetQiLouMovePoint(colour);
    go_basket_form_->ActivateQiLou(colour);
    const int w = go_move_btn2_->width();
    const int h = go_move_btn2_->height();
    go_move_btn_->setGeometry(p.x() - w / 2, p.y() - h / 2, w, h);
    go_move_btn2_->setGeometry(p.x() - w / 6, p.y() - h / 2, w, h);
    go_move_btn2_->show();
    go_move_btn2_->raise();
  }
  if (go_board_form_) {
    go_board_form_->SetOperateMode(colour);
    go_board_form_->stoneToolActive = true;
  }
}

void ClassOnlineWindow::ChooseMarkTool(int kind) {
  SetMarkCursor(kind);
  if (BaseMarkForm* marks = CurrentMarkForm()) {
    marks->SetMarkType(kind);
    marks->SetActive(true);
  }
}

void ClassOnlineWindow::ClearBoardMarks() {
  // The student clears every mark on one command; the layer's own clearing
  // reports nothing, so nothing more is sent.
  OnBoardMarkOp(MarkChange{-1, -1.0, -1.0});
  if (BaseMarkForm* marks = CurrentMarkForm()) marks->ClearMarks();
}

void ClassOnlineWindow::SlotToolBtnsClickChoose(int id) {
  if (const int kind = MarkKindOfTool(id); kind >= 0) {
    ChooseMarkTool(kind);
    return;
  }
  switch (id) {
    case 1:
      SetGoRemoveTool();
      break;
    case 2:
      PickGoStone(0);
      break;
    case 3:
      PickGoStone(1);
      break;
    case 10:
      ClearBoardMarks();
      break;
    case 11:
      SetHandDrawing(true);
      break;
    case 12:
      SetEraser(true);
      break;
    case 13:
      SlotClearBoardChess();
      break;
    default:
      break;  // 14-16 open dialogs of the tool bar's own
  }
}

void ClassOnlineWindow::SlotToolBtnsClickReset(int id) {
  if (subject_type_ == kGoLesson) {
    ResetGoStonePicking();
  } else if (subject_type_ == kChessLesson && chess_basket_form_) {
    // The next press on the basket first asks to leave the pen or the eraser.
    chess_basket_form_->SetPiecesHiddenFlag(false);
  }
  if ((id >= 4 && id <= 10) || id == 17 || id == 18)
    ResetMarkTool();
  else if (id == 11)
    SetHandDrawing(false);
  else if (id == 12)
    SetEraser(false);
}

void ClassOnlineWindow::SlotToolBtnsDefaultChoose() {
  if (tool_bar_) tool_bar_->SetToolButtonChecked(DefaultToolId(), true);
}

void ClassOnlineWindow::SlotResetShouhuaOrErase() { SlotToolBtnsDefaultChoose(); }

void ClassOnlineWindow::OnBoardMarkOp(const MarkChange& change) {
  const long long user = static_cast<long long>(LoginUserInfo::GetInstance()->userId);
  CommandManager::GetInstance()->SendCommand(
      72,
      {CommandArg::Text(StringPrintf("%lld", user)), CommandArg::Int(change.code),
       CommandArg::Int(static_cast<int32_t>(change.column)),
       CommandArg::Int(static_cast<int32_t>(change.row))},
      false);
}

void ClassOnlineWindow::SlotShowDetectForm() { ShowDeviceCheck(); }

void ClassOnlineWindow::ShowDeviceCheck() {
  // The popup is the lesson's: it stands over the lesson window.
  const bool shown =
      ShowChatChannelDeviceCheck(1, ToWeakCallback([this] { OnDeviceCheckClosed(); }), this);
  // Once the check's camera page takes the picture, the own view says where it is.
  if (shown && video_bar_) {
    CustomCameraFormEx* camera = video_bar_->video_form()->camera();
    camera->ShowCameraInCheck(camera->front_view(), true);
  }
}

void ClassOnlineWindow::OnDeviceCheckClosed() {
  if (s_closing_ || !video_bar_) return;
  CustomCameraFormEx* camera = video_bar_->video_form()->camera();
  camera->ShowCameraInCheck(camera->front_view(), false);
  // The own preview restarts with the devices chosen in the check.
  video_bar_->StopLocalVideo();
  video_bar_->StartLocalVideo();
}

void ClassOnlineWindow::SlotShowSettingDialog() {
  // Dialog kinds: 1 one-to-one Go, 0 one-to-one chess.
  ShowBoardSettingDialog(&setting_dialog_, subject_type_ == kGoLesson ? 1 : 0, board_settings_,
                         ToWeakCallback([this](ChessDisplaySettings settings) {
                           board_settings_ = settings;
                           ApplyBoardDisplaySettings();
                         }),
                         this);
}

void ClassOnlineWindow::OnBoardSettingsChanged(const SettingInfo& info) {
  board_settings_ = DisplaySettingsFrom(info);
  ApplyBoardDisplaySettings();
}
