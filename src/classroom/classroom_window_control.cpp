// Lesson control: the start (two requests, then the start commands), the lesson
// heartbeat and its failures, the lesson record file, the end and the delayed close.
#include <QDateTime>
#include <QDir>

#include "base/base_thread_manager.h"
#include "base/string_util.h"
#include "base/q_thread_manager.h"
#include "base/utf_util.h"
#include "channel/lesson_channel_holder.h"
#include "classroom/classroom_window.h"
#include "classroom/panels/classroom_seat_panel.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "common/app_data_folder.h"
#include "common/log.h"
#include "lesson/class_online_close_services.h"
#include "lesson/class_online_window.h"
#include "lesson/forms/go_auto_take_helper.h"
#include "log_upload/log_facade.h"
#include "ui/msg_box.h"

namespace {

int64_t NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

void ClassRoomWindow::SlotStartCourse() {
  ClassroomApi::RequestStartClassRoomCourse(
      info.courseId,
      ToWeakCallback([this](int code, const std::wstring& msg, const StartCourseInfo& started) {
        CLOG_BANKE(L"ClassRoomWindow StartCourse code {0},msg{1}") << code << msg;
        emit SignalApiStartCourse(code, msg, started);
      }));
}

void ClassRoomWindow::SlotApiStartCourse(int code, std::wstring msg, StartCourseInfo started) {
  if (code != 0) {
    Report("ClassStartCourseFail", "TeaClassStartCourseFail", "Server", StringPrintf("%d", code));
    emit SignalStartButtonEnabled(true);
    ShowMsgBox(msg, L"提示", kBoxSeconds);
    return;
  }
  Report("ClassStartCourse", "TeaClassStartCourse", "Server");
  ClassroomApi::RequestStartClassRoomIm(
      info.courseId, started,
      ToWeakCallback([this](int replyCode, const std::wstring& replyMsg,
                            const StartCourseInfo& same) {
        CLOG_BANKE(L"ClassRoomWindow StartRecord code {0},msg{1}") << replyCode << replyMsg;
        emit SignalApiStartRecord(replyCode, replyMsg, same);
      }));
}

void ClassRoomWindow::SlotApiStartRecord(int code, std::wstring msg, StartCourseInfo started) {
  (void)msg;
  if (code != 0) {
    Report("StartRecordFailed", "TeaStartRecordFailed", "Server", StringPrintf("%d", code));
    ClassroomApi::RequestLeaveClassRoom(
        info.courseId, ToWeakCallback([this](int leaveCode, const std::wstring& leaveMsg) {
          CLOG_BANKE(L"Start Record Failed, LeaveRoom: code:{0} msg{1}") << leaveCode << leaveMsg;
          emit SignalEndStartCourse(leaveCode, leaveMsg);
        }));
    return;
  }
  startMask->hide();
  CommandManager* commands = CommandManager::GetInstance();
  commands->SetRecordStartMs(NowMs());
  emit SignalLessonClock(0);
  courseStartTime = started.startTime;
  courseStarted = true;
  emit SignalCourseStarted();
  // Every player leaves his seat, told the students before the start goes out: the start
  // frees the seats in the room's order, not on the students' windows.
  if (ClassroomSeatPanel* panel = SeatPanel()) panel->ClearSeats();
  commands->SendCommand(19, {CommandArg::Long(started.curTime)}, false);
  commands->SendCommand(19, {CommandArg::Long(started.curTime)}, true);
  AnnounceBoardKind();
  commands->SendCommand(7, {CommandArg::Text(StringPrintf("%lld", static_cast<long long>(started.lessonId))),
                            CommandArg::Text(StringPrintf("%lld", static_cast<long long>(NowMs())))},
                        false);
  commands->StartHeartbeat();
  OnInitWBDataFileName();
  // Started while the link is down or the room syncs, the board stays covered: the sync's
  // end takes the mask down.
  if (!IsSyncing()) manualImportMask->hide();
  StartServerHeartBeat();
  OnLessonStartedForPlay();
  // The start on its way frees every hand, word and seat before it, on the seat panel and
  // the member list, live as in a replay of it.
  ShowTheRoomsSeats();
  Report("StartRecord", "TeaStartRecord", "Server");
}

void ClassRoomWindow::SlotEndStartCourse(int /*code*/, std::wstring /*msg*/) {
  ShowMsgBox(L"开课失败，请重新开课!", L"提示", kBoxSeconds);
  emit SignalStartButtonEnabled(true);
}

void ClassRoomWindow::SendServerHeartBeat() {
  ClassroomApi::RequestClassRoomHeartBeat(
      info.courseId, ToWeakCallback([this](int code, const std::wstring& msg, int64_t curTime,
                                          int64_t itemId, int32_t phase) {
        emit SignalApiHeartBeat(code, msg, curTime, itemId, phase);
      }));
}

void ClassRoomWindow::StartServerHeartBeat() {
  heartbeatFlag.Cancel();
  // The requests go out from the heartbeat task thread; the window is read there only
  // for its fixed course id, through the weak flag's closure on the UI thread.
  auto beat = heartbeatFlag.ToWeakCallback(std::function<void()>([this] { SendServerHeartBeat(); }));
  PostTask(kThreadHeartbeat, beat);
  PostRepeatedTask(kThreadHeartbeat, beat,
                                         nbase::TimeDelta::FromMilliseconds(kHeartbeatPeriodUs / 1000));
}

void ClassRoomWindow::StopServerHeartBeat() { heartbeatFlag.Cancel(); }

void ClassRoomWindow::SlotApiHeartBeat(int code, std::wstring msg, int64_t curTime, int64_t itemId,
                                       int phase) {
  (void)msg;
  using classroom_rules::HeartbeatVerdict;
  switch (heartbeat.OnReply(code, itemId, phase, info.itemId)) {
    case HeartbeatVerdict::kNotRunning:
      ShowMsgBox(L"班课不在上课中,请重新进入", L"提示", kBoxSeconds);
      CloseRoom();
      return;
    case HeartbeatVerdict::kTooManyFailures:
      Report("HeartBreak", "TeaClassHeartBreak", "Server", StringPrintf("%d", code));
      CloseRoom();
      return;
    case HeartbeatVerdict::kFatalCode:
      ReportEvent("ClientLogSeriesCourseStuServerHeartBeatFailed");
      CloseRoom();
      return;
    case HeartbeatVerdict::kRunning:
    case HeartbeatVerdict::kFailedTolerated:
      break;
  }
  if (courseStarted) {
    // On the low 32 bits; the right bar ignores a negative value.
    emit SignalLessonClock(static_cast<int32_t>(static_cast<uint32_t>(curTime - courseStartTime)));
  }
}

void ClassRoomWindow::OnInitWBDataFileName() {
  recordFileName = UTF8ToUTF16(StringPrintf(
      "%lld_%lld_tea_%lld_%d_banke.txt", static_cast<long long>(info.courseId),
      static_cast<long long>(enterTimeMs), static_cast<long long>(info.itemId), info.lessonCount));
  CLOG_BANKE(L"InitWBDataFileName value: {0}") << recordFileName;
  const QString folder = QString::fromStdWString(GetLessonTempFolder());
  if (!QDir(folder).exists()) {
    QDir().mkpath(folder);
    LOG_MSG(L"ClassRoomWindow::OnInitWBDataFileName can not find the file {0} , course id {1}")
        << folder.toStdWString() << info.courseId;
  }
  CommandManager::GetInstance()->SetWBDataFiles(recordFileName, std::wstring());
  CommandManager::GetInstance()->StartWBFileWriter();
}

void ClassRoomWindow::OnReceiveTeaStartCourse(uint64_t, time_t) {
  if (!lessonReady || (firstSyncDone && !IsSyncing())) return;
  ResetPendingMemberStates();
  // A lesson starts on a clean board of the course's kind: what was drawn and marked
  // before the replayed start is gone for the students too.
  SlotChangeBoardTypeAndClearDraws(BoardKind());
}

void ClassRoomWindow::OnReceiveEndCourse(uint64_t) {}

void ClassRoomWindow::SlotEndCourse() {
  if (s_classRoomClosing) return;
  AskLeaveThenClose(L"确认要结束课程吗？");
}

void ClassRoomWindow::SlotDelayClose(int code, std::wstring msg) {
  if (code != 0) {
    s_classRoomClosing = false;
    ShowMsgBox(msg, L"提示", kBoxSeconds);
    return;
  }
  CloseRoom();
}

void ClassRoomWindow::SlotOnDelayClose() {
  CommandManager* commands = CommandManager::GetInstance();
  commands->StopHeartbeatCheck();
  commands->StopReconnectCountdown();
  commands->StopTimers();
  commands->Reset();
  ChessCommandManager::GetInstance()->Clear();
  GoAutoTakeHelper::GetInstance()->SetAutoTake(false);
  heartbeatFlag.Cancel();
  LessonChannelHolder::GetInstance()->ReleaseDataChannel();
  LessonChannelHolder::GetInstance()->ReleaseChatChannel();
  // The class-course pages show the lesson's state: the one shown is brought up to date.
  if (const auto& refresh = GetClassOnlineCloseServices().refresh_current_page) refresh();
  LogFacade::Instance().UploadLogsAsync();
  close();
}
