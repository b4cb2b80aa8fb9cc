// The lesson start, the exchange of command versions, the server time, the lesson clock
// and the lesson's own log file.
#include <QDateTime>
#include <QThread>

#include "api/api_caller.h"
#include "api/endpoint_table.h"
#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "base/string_util.h"
#include "base/utf_util.h"
#include "channel/lesson_channel_holder.h"
#include "common/app_data_folder.h"
#include "common/log.h"
#include "game/chess_board.h"
#include "game/class_online_go_board_form_ex.h"
#include "lesson/class_online_window.h"
#include "lesson/forms/chess_basket_form_ex.h"
#include "lesson/forms/class_online_left_basket_form_ex.h"
#include "lesson/forms/class_online_mask_form_ex.h"
#include "lesson/forms/class_online_msg_box.h"
#include "lesson/forms/class_online_msg_box_muteable_form_ex.h"
#include "lesson/forms/class_online_right_vediobar_form_ex.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "lesson/forms/class_online_topbar_form_ex.h"
#include "log_upload/log_facade.h"
#include "log_upload/log_upload_info.h"
#include "records/board_notation.h"
#include "records/one2one_course_api.h"
#include "ui/msg_box.h"
#include "ui/s_toast.h"

namespace {

// Subject ids compared with subject_type_. A lesson with any other subject enables no board or
// basket at the start and reports board kind 0 in SlotGetServTime.
constexpr int kSubjectGo = 1047;
constexpr int kSubjectChess = 1048;
// This course type is posted as "trial-lesson", gets its own start notice and makes the lesson
// clock count down instead of up.
constexpr int kAuditionLesson = 2;
// The student's client has this many one-second checks to confirm the start.
constexpr int kStartConfirmChecks = 10;

// The report goes through a replaceable service. When none is set, the report is dropped and the
// lesson start goes on.
void ReportStart(const std::string& type, const std::string& content, const std::string& biz_id) {
  LogUploadInfo info;
  info.type = type;
  info.content = content;
  info.source = "Server";
  info.bizId = biz_id;
  const auto& report = GetClassOnlineWindowServices().report_log_upload;
  if (report) report(info);
}

// The position is relative to the parent window: a box 400 wide in a window 1200 wide lands at x =
// 400. A box larger than the window gets a negative offset and sticks out evenly on both sides.
void CenterInWindow(QWidget* box, const QWidget* window) {
  box->move((window->width() - box->width()) / 2, (window->height() - box->height()) / 2);
}

}  // namespace

// The flag drops before the request is posted, so a second press during the wait sends nothing.
// SlotStartCourse raises it again only when the start failed.
void ClassOnlineWindow::OnReceivePostStartCourse() {
  if (!start_enabled_) return;
  start_enabled_ = false;
  course_id_ = 0;
  pending_course_id_ = 0;

  ApiParams params;
  params["parentId"] = std::to_string(call_info_.peer_uid);
  params["imId"] = std::to_string(call_info_.im_id);
  params["channelName"] = call_info_.channel_name;
  // Every course type other than the audition is charged to the balance.
  params["type"] = call_info_.course_type == kAuditionLesson ? "trial-lesson" : "balance";
  // The reply is handled on the UI thread (the window's weak callback queues itself there),
  // so the course ids change on the UI thread only.
  auto reply = ToWeakCallback([this](const ApiResult& result) {
    // A successful reply without a course id counts as a failure too, since the student's
    // confirmation is matched against that id.
    const int64_t course_id = result.IsSuccess() ? result.GetDataInt64("courseId") : 0;
    const bool ok = course_id != 0;
    uint64_t begin_ms = 0;
    if (ok) {
      // The id is only pending here. It moves to course_id_ once the student confirms it in
      // ReceiveStuStartCourse.
      pending_course_id_ = static_cast<uint64_t>(course_id);
      // The reply gives seconds and the signal carries milliseconds: 1700000000 becomes
      // 1700000000000.
      begin_ms = static_cast<uint64_t>(result.GetDataInt64("startTime")) * 1000;
      ReportStart("StartClass", "TeaStartCourse", std::string());
    } else {
      CLOG_O2O(L"StartBilling: {0}") << result.GetCode();
      course_id_ = 0;
      ReportStart("StartClassFailed", "TeaStartCourseFailed",
                  StringPrintf("%d", result.GetCode()));
    }
    // One signal carries both outcomes. On failure the begin time is 0 and the message is what the
    // user gets to read.
    emit SignalStartCourse(ok, begin_ms, UTF8ToUTF16(result.GetMsg()));
  });
  ApiCaller().AsyncPost(PATH_ONLINE_START, params,
                        [reply](const ApiResult& result) { reply(result); }, false);
}

// Failure re-enables the start button and leaves the lesson locked. Success tells the student,
// unlocks the teacher's tools and starts the timers, all before the student has confirmed;
// CheckStartCourseState ends the lesson if no confirmation comes.
void ClassOnlineWindow::SlotStartCourse(bool b_success, uint64_t course_time, std::wstring msg) {
  if (!b_success) {
    ShowMsgBox(msg, L"提示", 3);
    start_enabled_ = true;
    emit SignalResetStartBtn();
    return;
  }

  // Both 64-bit values travel as decimal text. The pending id is sent because course_id_ is still
  // 0 at this point.
  CommandArgList args{
      CommandArg::Text(StringPrintf("%lld", static_cast<long long>(pending_course_id_))),
      CommandArg::Text(StringPrintf("%lld", static_cast<long long>(course_time)))};
  CLOG_O2O(L"ClassOnlineWindow::SlotStartCourse Send Command KMV_TEA_START_COURSE ");
  CommandManager::GetInstance()->SendCommand(7, args, false);

  if (call_info_.course_type == kAuditionLesson) {
    ClassOnlineMsgBoxMuteableInfo info;
    info.title = L"提示";
    info.sub_title = L"注意";
    info.line_1 = L"免费试听课已经开始啦，剩余时间" + std::to_wstring(call_info_.trial_balance) + L"分钟";
    info.left_button_name = "btn_msg_box_type_401";
    auto* box = new ClassOnlineMsgBoxMuteableFormEx(std::move(info), this);
    box->show();
    if (video_bar_) video_bar_->StartLessonClock();
    CenterInWindow(box, this);
    box->show();
  } else {
    ClassOnlineMsgBoxInfo info;
    info.title = L"提示";
    // The price is shown with one decimal, so 3 reads as 3.0.
    info.text = WStringPrintf(L"正式开始上课啦，本次课程价格为%.1f", call_info_.price) +
                L"元/分钟，\n请开始您的教学吧~";
    info.button_name = "btn_msg_ok";
    info.on_result = [](int) {};
    auto* box = new ClassOnlineMsgBox(this);
    box->SetMsgInfo(std::move(info));
    CenterInWindow(box, this);
    box->show();
  }

  if (tool_bar_) tool_bar_->SetCourseStarted(true);
  if (subject_type_ == kSubjectGo) {
    if (go_basket_form_) go_basket_form_->SetCourseStarted(true);
    if (go_board_form_) go_board_form_->boardEnabled = true;
  } else if (subject_type_ == kSubjectChess) {
    if (chess_board_) {
      chess_board_->enableChessBoard(true);
      // Until now the board took no mouse: the teacher moves pieces from the start on.
      chess_board_->SetInputActive(true);
    }
    if (chess_basket_form_) chess_basket_form_->SetCourseStarted(true);
  }
  if (lock_cover_) lock_cover_->hide();
  if (mask_form_) mask_form_->hide();
  if (top_bar_) top_bar_->SetCourseStarted();

  lesson_seconds_ = 0;
  start_check_count_ = 0;
  // Cancelling first invalidates callbacks from an earlier start, so two repeated checks never
  // share one counter.
  start_check_flag_.Cancel();
  PostRepeatedTask(kThreadMoreTaskHelper,
                   start_check_flag_.ToWeakCallback(
                       std::function<void()>(ToWeakCallback([this] { CheckStartCourseState(); }))),
                   nbase::TimeDelta::FromSeconds(1));
  StartServerHeartbeat();
  // Cancelled for the same reason: two running clocks would move lesson_seconds_ twice a second.
  clock_flag_.Cancel();
  PostRepeatedTask(kThreadUiHelper,
                   clock_flag_.ToWeakCallback(
                       std::function<void()>(ToWeakCallback([this] { OnLessonClockTick(); }))),
                   nbase::TimeDelta::FromSeconds(1));
}

// Checks 1 to 10 only count; the eleventh without a confirmation stops the task and signals the
// failure. After a confirmation the count restarts at 0, becomes 1 and returns below the limit, so
// no failure is signalled.
void ClassOnlineWindow::CheckStartCourseState() {
  if (student_confirmed_start_) {
    start_check_flag_.Cancel();
    start_check_count_ = 0;
  }
  ++start_check_count_;
  if (start_check_count_ <= kStartConfirmChecks) return;
  start_check_flag_.Cancel();
  CLOG_O2O(L"OnlineOne2OneForm::CheckStartCourseState: start_course_fail");
  emit SignalFailedReceiveStuStart();
}

void ClassOnlineWindow::SlotFailedReceiveStuStart() {
  ShowToast(L"开课失败！", 3);
  CLOG_O2O(L"ClassOnlineWindow::SlotFailedReceiveStuStart, Start Course failed");
  EndLesson(true, false);
}

// Accepts one confirmation per start. With 42 pending, an answer of 41 is dropped and 42 is
// accepted; a repeated 42 then finds course_id_ set and nothing pending, and returns early.
void ClassOnlineWindow::ReceiveStuStartCourse(uint64_t course_id) {
  if (!initialised_) return;
  if (course_id_ != 0 && pending_course_id_ == 0) return;
  if (course_id != pending_course_id_) return;
  course_id_ = pending_course_id_;
  pending_course_id_ = 0;
  // The log file name contains the course id, so this has to follow the assignment above.
  StartLessonLogFile(course_id_);
  // Stops the start check at its next run.
  student_confirmed_start_ = true;
  std::shared_ptr<BaseDataChannel> data = LessonChannelHolder::GetInstance()->GetDataChannel();
  if (call_info_.course_type != 1 && data && data->GetType() == 1) OnScheduleWBWriteFile();
  CommandManager::GetInstance()->StartHeartbeatCheck();
  CommandManager::GetInstance()->StartBoardSyncTimer();
}

void ClassOnlineWindow::SendExchangeVersionCommand() {
  CommandManager::GetInstance()->SendCommand(13, {CommandArg::Int(ReadCmdVersionSetting())},
                                             false);
}

// Gives the peer 15 seconds to send its version. SlotExchangePeerVersion cancels the wait, and a
// new call replaces the one still running.
void ClassOnlineWindow::StartPeerVersionWait() {
  peer_version_flag_.Cancel();
  PostDelayedTask(kThreadUiHelper,
                  peer_version_flag_.ToWeakCallback(std::function<void()>(
                      ToWeakCallback([this] { emit SinalWaitPeerVersionOut(); }))),
                  nbase::TimeDelta::FromSeconds(15));
}

// The peer's version is stored and handed to the command store before the comparison, so it is
// known even when the lesson is about to end.
void ClassOnlineWindow::SlotExchangePeerVersion(int peer_version) {
  if (!initialised_) return;
  peer_version_ = peer_version;
  CommandManager::GetInstance()->SetPeerExchangeVersion(peer_version);
  peer_version_flag_.Cancel();
  // Only a new client facing an old one goes on to the message: own 13 with peer 12 does, own 13
  // with peer 13 or own 12 with peer 11 does not.
  if (ReadCmdVersionSetting() < 13 || peer_version > 12) return;
  ShowMsgBoxWithCallback(L"为了提升上课体验，请提醒对方更新版本后重试",
                         ToWeakCallback([this](MsgBoxRet) {
                           // The lesson may already be closing when the box is answered, and it
                           // must not be ended twice.
                           if (!s_closing_) EndLesson(true, false);
                         }),
                         L"提示", L"我知道了", L"", false, true);
}

void ClassOnlineWindow::SlotWaitPeerVersionOut() {
  ShowMsgBox(L"对方已断线，您可以结束课程后重新联系对方!", L"提示", 3);
  CLOG_O2O(L"ClassOnlineWindow::SlotWaitPeerVersionOut Peer User Disconnect.");
  EndLesson(false, false);
}

// On an error server_time_ keeps its earlier value. If that is not 0, the time command and the
// recording still go ahead with it.
void ClassOnlineWindow::SlotGetServTime(int code, std::wstring msg, uint64_t ser_time) {
  if (code != 0)
    ShowToast(msg, 3);
  else
    server_time_ = ser_time;

  // The store's copy of this moment is set first: the server time is a record-only
  // command, stamped against it and never sent.
  server_time_local_ms_ = QDateTime::currentMSecsSinceEpoch();
  CommandManager::GetInstance()->SetRecordStartMs(server_time_local_ms_);

  if (server_time_ != 0) {
    // Seconds become milliseconds here, the unit of the local start time set above.
    CommandManager::GetInstance()->SendCommand(
        19, {CommandArg::Long(static_cast<int64_t>(server_time_) * 1000)}, true);
    StartRecordingService();
    const std::string channel = call_info_.channel_name;
    auto notice = ToWeakCallback([channel](int result_code, std::wstring result_msg) {
      if (result_code != 0)
        CLOG_O2O(L"API_AGORA_RECORD_AUDIO_ACTIVE_IM: {0} or {1}") << channel << result_msg;
    });
    // The reply passes through the weak callback, so nothing runs for a window that is already
    // gone.
    One2OneCourseApi::ReportActiveIm(channel, [notice](int result_code, const std::wstring& m) {
      notice(result_code, m);
    });
  }

  // Sent even when the time request failed. Go derives its kind from the board size, chess uses 3,
  // and other subjects stay at 0.
  int kind = 0;
  if (subject_type_ == kSubjectGo)
    kind = ChessRoadTypeFromSize(board_size_);
  else if (subject_type_ == kSubjectChess)
    kind = 3;
  CommandManager::GetInstance()->SendCommand(40, {CommandArg::Int(kind)}, false);
}

void ClassOnlineWindow::StartRecordingService() {
  std::shared_ptr<BaseChatChannel> channel = LessonChannelHolder::GetInstance()->GetChatChannel();
  if (!channel) return;
  channel->StartRecording(call_info_.recording_key);
  CLOG_O2O(L"ClassOnlineWindow::StartRecordingService recording_key: {0}")
      << call_info_.recording_key;
}

// Emits the value from before the step, so 3725 shows as 01:02:05 while the counter moves on.
// Counting down, 0 is still shown, and nothing is emitted once the old value is negative.
void ClassOnlineWindow::OnLessonClockTick() {
  const int old = lesson_seconds_;
  lesson_seconds_ = call_info_.course_type == kAuditionLesson ? old - 1 : old + 1;
  if (old < 0) return;
  emit OnNotifyOnlineTime(QString::fromStdString(
      StringPrintf("%02d:%02d:%02d", old / 3600, (old % 3600) / 60, old % 60)));
}

// Course 42 with peer 7 at 1700000000000 and invite method 1 gives
// 42_Agora_1700000000000_7_o2o.log. The time keeps the names apart when the same course is logged
// again.
std::wstring ClassOnlineWindow::LessonLogFilePath(uint64_t course_id, int64_t now_ms) const {
  const char* service = call_info_.invite_method == 1 ? "Agora" : "Nim";
  return GetAppDataFolder() + L"class_online_log/" +
         UTF8ToUTF16(StringPrintf("%lld_%s_%lld_%lld_o2o.log", static_cast<long long>(course_id),
                                  service, static_cast<long long>(now_ms),
                                  static_cast<long long>(call_info_.peer_uid)));
}

void ClassOnlineWindow::StartLessonLogFile(uint64_t course_id) {
  LogFacade::Instance().RenameClassOnlineLogFile(
      LessonLogFilePath(course_id, QDateTime::currentMSecsSinceEpoch()));
}
