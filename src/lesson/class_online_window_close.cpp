// Closing the lesson window: a close request is the end question until the end sequence
// runs; the delayed close then releases, in order, what the lesson held (record windows,
// devices, recording, the command store's timers, the call session, the stores) and
// closes the window, unless a connection-lost box still waits for the teacher's answer.
#include "lesson/class_online_window.h"

#include <QCloseEvent>

#include "agora/agora_device_manager.h"
#include "channel/lesson_channel_holder.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "common/log.h"
#include "lesson/class_online_manager.h"
#include "lesson/forms/class_online_right_vediobar_form_ex.h"
#include "lesson/class_online_close_services.h"
#include "courseware/upload_progress_window.h"
#include "log_upload/log_facade.h"
#include "records/ui/board_record_windows.h"

namespace {

ClassOnlineCloseServices& CloseServices() {
  static ClassOnlineCloseServices services;
  return services;
}

}  // namespace

void SetClassOnlineCloseServices(ClassOnlineCloseServices services) {
  CloseServices() = std::move(services);
}

const ClassOnlineCloseServices& GetClassOnlineCloseServices() { return CloseServices(); }

void ClassOnlineWindow::closeEvent(QCloseEvent* event) {
  if (s_closing_) {
    UnregisterWindow();
    event->accept();
    return;
  }
  OnReceiveClose(true, false);
  event->ignore();
}

void ClassOnlineWindow::SlotOnDelayClose() {
  const ClassOnlineCloseServices& services = GetClassOnlineCloseServices();
  if (course_id_ != 0 && call_info_.course_type != 2 && services.open_appraisal)
    services.open_appraisal(course_id_);

  if (subject_type_ == 1047) {
    CloseGoBoardRecordWindow();
    CloseGoBoardRecordListWindow();
  } else {
    CloseChessBoardRecordWindow();
    CloseChessBoardRecordListWindow();
  }
  CloseUploadProgressWindow();
  if (services.close_device_check) services.close_device_check();
  if (services.refresh_main_page) services.refresh_main_page();

  if (std::shared_ptr<BaseChatChannel> chat = LessonChannelHolder::GetInstance()->GetChatChannel()) {
    chat->CloseMicrophone();
    chat->CloseSpeaker();
    chat->CloseVideo(video_bar_ ? video_bar_->GetVideoWinId() : WId(0), call_info_.peer_signal_uid);
    AgoraDeviceManager::GetInstance()->ReleaseDevices();
  }
  StopRecordingService();

  CommandManager* commands = CommandManager::GetInstance();
  commands->StopTimers();
  ClassOnlineManager::GetInstance()->FinishCallSession(call_info_.peer_agora_user);
  commands->Reset();
  ChessCommandManager::GetInstance()->Clear();
  LogFacade::Instance().UploadLogsAsync();

  // Without a connection-lost box nobody else must agree; with one, whichever of this
  // close and the teacher's answer comes second closes the window.
  if ((!heart_error_self_ && !heart_error_peer_) || close_pending_) close();
  close_pending_ = true;
}

void ClassOnlineWindow::StopRecordingService() {
  std::shared_ptr<BaseChatChannel> chat = LessonChannelHolder::GetInstance()->GetChatChannel();
  if (!chat || chat->GetType() == 0) return;  // a NIM channel records nothing
  chat->StopRecording();
  CLOG_O2O(L"ClassOnlineWindow::StopRecordingService");
}
