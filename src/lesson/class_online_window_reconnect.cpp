// The window's side of a lost connection: the cover, the countdown panel and the basket
// lock while a side is lost, the periodic rejoin of the data channel, the recovery
// exchange that lifts the cover again, and the end of the lesson when the reconnection
// fails. The command store finds the losses and runs the 60-second countdown.
#include "lesson/class_online_window.h"

#include <QFrame>

#include "base/base_thread_manager.h"
#include "channel/lesson_channel_holder.h"
#include "command/command_manager.h"
#include "common/log.h"
#include "lesson/class_online_agora_out_toast.h"
#include "lesson/forms/chess_basket_form_ex.h"
#include "lesson/forms/class_online_msg_box.h"
#include "ui/s_toast.h"

namespace {

constexpr int64_t kChannelCheckPeriodSeconds = 5;

// While locked the basket ignores the mouse, so no piece leaves it during a loss. A Go
// lesson has no basket.
void SetBasketInputLocked(ChessBasketFormEx* basket, bool locked) {
  if (basket) basket->SetMasked(locked);
}

// A lesson notice over the middle of the window.
void ShowLessonNotice(QWidget* window, ClassOnlineMsgBoxInfo info) {
  auto* box = new ClassOnlineMsgBox(window);
  box->SetMsgInfo(std::move(info));
  box->move((window->width() - box->width()) / 2, (window->height() - box->height()) / 2);
  box->show();
}

// The joined flag of the lesson's data channel; false without one.
bool IsDataChannelJoined(const std::shared_ptr<BaseDataChannel>& channel) {
  if (!channel) return false;
  DataChannelState state;
  channel->CopyStateTo(&state);
  return state.connected;
}

}  // namespace

void ClassOnlineWindow::ConnectReconnectSignals() {
  CommandManager* commands = CommandManager::GetInstance();
  connect(this, &ClassOnlineWindow::SignalRejoinChannelFailed, this,
          &ClassOnlineWindow::SlotRejoinChannelFailed);
  connect(commands, &CommandManager::SignalStuDisconnectedWithServer, this,
          &ClassOnlineWindow::SlotStuDisconnectedWithServer);
  connect(commands, &CommandManager::SignalUserDisconnect, this,
          &ClassOnlineWindow::SlotUserDisconnect);
  connect(commands, &CommandManager::SignalUserReconnectSuccess, this,
          &ClassOnlineWindow::SlotUserReconnectSuccess);
  connect(commands, &CommandManager::SignalReconnectTimeout, this,
          &ClassOnlineWindow::SlotReconnectTimeout);
  connect(commands, &CommandManager::SignalUpdateReconnectCountdown, this,
          &ClassOnlineWindow::SlotUpdateReconnectCountdown);
  connect(commands, &CommandManager::SignalReconnectSendDataSucc, this,
          &ClassOnlineWindow::SlotReconnectSendDataSucc);
  connect(commands, &CommandManager::SignalReconnectStartSendData, this,
          &ClassOnlineWindow::SlotReconnectStartSendData);
}

void ClassOnlineWindow::SlotUserDisconnect(DisconnectUser side) {
  const bool joined = IsDataChannelJoined(LessonChannelHolder::GetInstance()->GetDataChannel());
  if (side == kDisconnectPeer) {
    CLOG_O2O(L"ClassOnlineWindow::SlotUserDisconnect Peer user disconnected");
    // Without our own channel the student's silence says nothing about the student.
    if (!joined) return;
  } else if (side == kDisconnectSelf) {
    CLOG_O2O(L"ClassOnlineWindow::SlotUserDisconnect Current user disconnected");
    self_disconnected_ = true;
  }
  disconnect_toast_->SetDisconnectedText(side);
  if (disconnect_toast_->isVisible()) return;  // the other side's loss is shown already
  disconnect_toast_->raise();
  disconnect_toast_->show();
  SetBasketInputLocked(chess_basket_form_, true);
  lock_cover_->show();
  lock_cover_->raise();
}

void ClassOnlineWindow::SlotUserReconnectSuccess(DisconnectUser side) {
  // The cover stays until the data is re-synchronised or the lesson ends.
  if (side == kDisconnectSelf) {
    CLOG_O2O(L"ClassOnlineWindow::SlotUserReconnectSuccess Current user Reconnected");
    self_disconnected_ = false;
  } else if (side == kDisconnectPeer) {
    CLOG_O2O(L"ClassOnlineWindow::SlotUserReconnectSuccess Peer user Reconnected");
  }
}

void ClassOnlineWindow::SlotUpdateReconnectCountdown(int seconds) {
  disconnect_toast_->StartCountDown(seconds);
}

void ClassOnlineWindow::SlotReconnectTimeout() {
  // The countdown running out and a failed rejoin may both arrive: one ending, one box.
  if (reconnect_failed_) return;
  reconnect_failed_ = true;

  ClearReconnectIndications();
  close_pending_ = false;

  std::wstring message;
  if (self_disconnected_) {
    message = L"重新连接失败，课程自动结束";
    CLOG_O2O(L"ClassOnlineWindow::SlotReconnectTimeout Current user reconnection failed,course "
             L"auto end");
    EndLesson(true, false);
  } else {
    EndLesson(false, false);
    message = L"学生重新连接失败，课程自动结束";
    CLOG_O2O(L"ClassOnlineWindow::SlotReconnectTimeout Peer user reconnection failed,course "
             L"auto end");
  }
  ClassOnlineMsgBoxInfo info;
  info.title = L"提示";
  info.text = message;
  info.button_name = "btn_out_end_course";
  // Its answer and the delayed close form the close latch: the second of them closes.
  info.on_result = ToWeakCallback([this](int) {
    if (close_pending_) close();
    close_pending_ = true;
  });
  ShowLessonNotice(this, std::move(info));
}

void ClassOnlineWindow::SlotRejoinChannelFailed() { SlotReconnectTimeout(); }

void ClassOnlineWindow::SlotReconnectStartSendData() {
  disconnect_toast_->StartCountDown(30);
  disconnect_toast_->raise();
  disconnect_toast_->show();
  lock_cover_->show();
  lock_cover_->raise();
  disconnect_toast_->SetTipText(QStringLiteral("已重新连接，正在同步数据..."));
}

void ClassOnlineWindow::SlotReconnectSendDataSucc() {
  if (disconnect_toast_->isVisible()) {
    lock_cover_->hide();
    disconnect_toast_->hide();
    SetBasketInputLocked(chess_basket_form_, false);
  }
  ClassOnlineMsgBoxInfo info;
  info.title = L"提示";
  info.text = L"数据同步成功，可以继续上课啦";
  info.button_name = "btn_msg_ok";
  ShowLessonNotice(this, std::move(info));
}

void ClassOnlineWindow::StartChannelCheckTask() {
  channel_check_flag_.Cancel();
  std::function<void()> check = ToWeakCallback([this] { CheckDataChannel(); });
  PostRepeatedTask(kThreadUiHelper, channel_check_flag_.ToWeakCallback(check),
                   nbase::TimeDelta::FromSeconds(kChannelCheckPeriodSeconds));
}

void ClassOnlineWindow::CheckDataChannel() {
  std::shared_ptr<BaseDataChannel> channel = LessonChannelHolder::GetInstance()->GetDataChannel();
  if (!channel) {
    channel_check_flag_.Cancel();
    return;
  }
  if (IsDataChannelJoined(channel)) return;
  // The check goes on until a result comes, so a slow join is asked again 5 s later.
  channel->DoJoinChannel(ToWeakCallback(
      [this](std::string channel_name, int32_t code) { OnRejoinChannelResult(channel_name, code); }));
}

void ClassOnlineWindow::OnRejoinChannelResult(std::string channel, int code) {
  (void)channel;
  channel_check_flag_.Cancel();
  if (code != 0) {
    emit SignalRejoinChannelFailed();
    return;
  }
  self_disconnected_ = false;
  if (std::shared_ptr<BaseDataChannel> data = LessonChannelHolder::GetInstance()->GetDataChannel())
    data->SetState(true);
}

void ClassOnlineWindow::SlotStuDisconnectedWithServer(uint64_t course_id) {
  if (course_id_ != 0 && course_id_ == course_id) SlotHeartError(false);
}

void ClassOnlineWindow::SlotPeerAppStatusChange(int status) {
  if (status == 0) ShowToast(L"您的学生应用已切到后台，请及时提醒以防断线！", 3);
}

void ClassOnlineWindow::ClearReconnectIndications() {
  lock_cover_->hide();
  disconnect_toast_->HideAndClear();
  SetBasketInputLocked(chess_basket_form_, false);
}

void ClassOnlineWindow::CreateLessonToasts() {
  disconnect_toast_ = new ClassOnlineAgoraOutToast(this);
  loading_toast_ = new ClassOnlineAgoraOutToast(this);
  loading_toast_->InitLoadingIcon();
  for (ClassOnlineAgoraOutToast* toast : {disconnect_toast_, loading_toast_}) {
    toast->move((width() - toast->width()) / 2, (height() - toast->height()) / 2);
    toast->hide();
  }
}
