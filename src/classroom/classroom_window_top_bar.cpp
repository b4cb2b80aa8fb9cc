// The top bar's device check and board settings of the classroom window.
#include "classroom/classroom_window.h"
#include "classroom/panels/classroom_right_bar_form_ex.h"
#include "game/chess_board.h"
#include "game/class_online_go_board_form_ex.h"
#include "lesson/forms/custom_camera_form_ex.h"
#include "lesson/lesson_top_bar_tools.h"

namespace {
constexpr int kGoLesson = 1047;
constexpr int kChessLesson = 1048;
// The device check's lesson kind of a classroom.
constexpr int kClassroomDeviceCheck = 2;
// The settings dialog's kinds of a classroom.
constexpr int kClassroomGoSettings = 3;
constexpr int kClassroomChessSettings = 2;
}  // namespace

void ClassRoomWindow::SlotShowDetectForm() {
  const bool shown = ShowChatChannelDeviceCheck(
      kClassroomDeviceCheck, ToWeakCallback([this] { OnDeviceCheckClosed(); }), this);
  // Once the check's camera page takes the picture, the right bar's view says where it is.
  if (shown && rightBar)
    rightBar->camera_form()->ShowCameraInCheck(rightBar->camera_form()->back_view(), true);
}

void ClassRoomWindow::OnDeviceCheckClosed() {
  if (s_classRoomClosing || !rightBar) return;
  // The check took the camera for its own preview: the right bar's view gets it back.
  rightBar->camera_form()->ShowCameraInCheck(rightBar->camera_form()->back_view(), false);
  StopChatChannelCamera();
  rightBar->ShowCameraPreview();
}

void ClassRoomWindow::SlotShowSettingForm(QPoint /*pos*/) { SlotShowSettingDialog(); }

void ClassRoomWindow::SlotShowSettingDialog() {
  ShowBoardSettingDialog(&settingDialog,
                         subjectId == kGoLesson ? kClassroomGoSettings : kClassroomChessSettings,
                         boardOptions, ToWeakCallback([this](ChessDisplaySettings options) {
                           boardOptions = options;
                           ApplyBoardOptions();
                         }),
                         this);
}

void ClassRoomWindow::ApplyBoardOptions() {
  ApplyBoardDisplaySettings(boardOptions, subjectId == kGoLesson ? goBoard : nullptr,
                            subjectId == kChessLesson ? chessBoard : nullptr);
}
