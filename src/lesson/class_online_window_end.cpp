// The one end sequence of a lesson, whoever ends it: the end command to the student, the
// end request to the service, the end of the lesson's IM session with the end notice in
// the student's chat, and two seconds later the delayed close. It runs once per window.
#include "lesson/class_online_window.h"

#include <QApplication>
#include <QPointer>

#include <chrono>
#include <string>

#include <json/value.h>

#include "api/api_caller.h"
#include "api/endpoint_table.h"
#include "base/base_thread_manager.h"
#include "base/weak_callback.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "common/json_util.h"
#include "common/log.h"
#include "lesson/class_online_close_services.h"
#include "records/class_online_board_store.h"
#include "records/one2one_course_api.h"
#include "ui/msg_box.h"

namespace {

int64_t WallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The course id of the end reply: a JSON number or a text of decimal digits.
uint64_t ReplyCourseId(const Json::Value& data) {
  return static_cast<uint64_t>(json_util::GetInt64(data, "courseId"));
}

// What the lesson-end notice needs of the window, kept for a reply that outlives it.
struct EndNotice {
  bool is_caller = false;
  uint64_t course_id = 0;
  std::string peer_account;
};

// The notice in the student's chat: the lesson's time span, for a started lesson the
// teacher called. UI thread.
void SendEndNotice(const EndNotice& notice, int lesson_seconds) {
  if (!notice.is_caller || notice.course_id == 0) return;
  Json::Value attachment;
  attachment["type"] = 4;
  attachment["data"]["flag"] = 1;
  attachment["data"]["timespan"] = lesson_seconds;
  const ClassOnlineCloseServices& services = GetClassOnlineCloseServices();
  if (!services.send_custom_message) {
    CLOG_O2O(L"ClassOnlineWindow::SendLessonEndNotice no chat service, notice not sent");
    return;
  }
  services.send_custom_message(notice.peer_account, "online course end",
                               json_util::StyledUtf8(attachment));
}

}  // namespace

void ClassOnlineWindow::OnReceiveClose() { OnReceiveClose(true, false); }

void ClassOnlineWindow::OnReceiveClose(bool b_send_cmd) { OnReceiveClose(b_send_cmd, false); }

void ClassOnlineWindow::OnReceiveClose(bool b_send_cmd, bool b_server_out) {
  if (s_closing_) return;
  // Not modal: several questions may be open; the first "确定" ends the lesson.
  ShowMsgBoxWithCallback(L"确定结束上课吗？", ToWeakCallback([this, b_send_cmd, b_server_out](
                                                                MsgBoxRet ret) {
                           if (ret == kMsgBoxOk) EndLesson(b_send_cmd, b_server_out);
                         }),
                         L"提示", L"确定", L"取消", 0, false);
}

void ClassOnlineWindow::OnReceivePostEndCourse() {
  CLOG_O2O(L"ClassOnlineWindow::OnReceivePostEndCourse Go close window");
  OnReceiveClose(true, false);
}

void ClassOnlineWindow::OnReceiveEndCourse(uint64_t course_id) {
  (void)course_id;  // the student ends this lesson whatever id it sends
  if (!initialised_) return;
  OnCloseWinFromPeer();
}

void ClassOnlineWindow::OnCloseWinFromPeer() {
  if (s_closing_) return;
  ShowMsgBox(L"学生结束上课！", L"提示", 3);
  CLOG_O2O(L"ClassOnlineWindow::OnCloseWinFromPeer Stu End Course.");
  EndLesson(false, false);
}

void ClassOnlineWindow::EndLesson(bool b_send_cmd, bool b_server_out) {
  if (s_closing_) return;
  s_closing_ = true;

  CommandManager* commands = CommandManager::GetInstance();
  // No loss of the student may be found, and no countdown run out, while the lesson ends.
  commands->StopHeartbeatCheck();
  commands->StopReconnectCountdown();

  if (b_send_cmd) {
    CommandArgList args;
    args.push_back(CommandArg::Text(std::to_string(course_id_)));
    if (!b_server_out) {
      commands->SendCommand(8, args);
      CLOG_O2O(L"ClassOnlineWindow::OnReceiveClose Stu send command end course,code: {0}") << 8;
    } else if (heart_error_self_) {
      commands->SendCommand(58, args);
      CLOG_O2O(L"ClassOnlineWindow::OnReceiveClose Stu send command end tips show,code: {0}")
          << 58;
    }
  }

  heartbeat_flag_.Cancel();
  clock_flag_.Cancel();
  start_check_flag_.Cancel();
  ClassOnlineBoardStore::GetInstance()->Clear();

  if (course_id_ != 0)
    RequestEndCourse(b_send_cmd ? 0 : 1);
  else
    EndImAndDelayClose(2);
}

void ClassOnlineWindow::RequestEndCourse(int end_by) {
  if (course_id_ == 0) return;
  ApiParams params;
  params["courseId"] = std::to_string(course_id_);
  params["autoEnd"] = auto_end_ ? "1" : "0";
  params["gmtEnd"] = std::to_string(WallClockMs());
  params["endBy"] = std::to_string(end_by);
  const uint64_t course_id = course_id_;
  const int64_t im_id = call_info_.im_id;
  // The reply runs on the HTTP completion thread: it reads its copies and emits only.
  auto reply = [this, course_id, im_id](const ApiResult& result) {
    if (!result.IsSuccess()) {
      LOG_ERR(L"end course failed. {0} or {1}") << im_id << result.GetMsg();
      emit SignalOnFinishClass(false);
      return;
    }
    const Json::Value& data = result.GetData();
    const bool force = json_util::GetInt64(data, "forceAppraise") != 0 &&
                       ReplyCourseId(data) == course_id;
    emit SignalOnFinishClass(force);
  };
  auto weak_reply = ToWeakCallback(reply);
  ApiCaller().AsyncPut(PATH_ONLINE_END, params,
                       [weak_reply](const ApiResult& result) { weak_reply(result); }, false);
}

void ClassOnlineWindow::SlotOnFinishClass(bool forceAppraise) {
  force_appraise_ = forceAppraise;
  if (call_info_.course_type != 2) {
    EndImAndDelayClose(2);
    return;
  }
  // An audition lesson asks first whether its free time is spent (the reminder).
  RequestAuditionCheck();
}

void ClassOnlineWindow::EndImAndDelayClose(int delay_seconds) {
  if (call_info_.im_id != 0) {
    // The IM end may answer after the delayed close has closed the window; the student
    // must still get the end notice, so the reply is not bound to the window: it comes to
    // the UI thread and sends the notice from copies when the window is gone.
    QPointer<ClassOnlineWindow> window(this);
    const EndNotice notice{call_info_.is_caller, course_id_, call_info_.peer_accid};
    One2OneCourseApi::EndIm(
        call_info_.im_id, call_info_.peer_uid,
        [window, notice, delay_seconds](int code, int data, const std::wstring& msg) {
          nbase::internal::PostToAppLoop([window, notice, delay_seconds, code, data, msg] {
            if (window) {
              emit window->SignalDoLastClose(code, data, msg, delay_seconds);
              return;
            }
            if (code != 0) CLOG_O2O(L"end im failed after the close. {0}") << msg;
            SendEndNotice(notice, data);
          });
        });
  }
  // The close does not wait for the IM reply.
  const int seconds = std::max(delay_seconds, 2);
  PostDelayedTask(kThreadUiHelper, ToWeakCallback([this] { emit SignalOnDelayClose(); }),
                  nbase::TimeDelta::FromSeconds(seconds));
}

void ClassOnlineWindow::SlotDoLastClose(int code, int data, std::wstring msg, int delay_seconds) {
  (void)delay_seconds;
  if (code != 0) CLOG_O2O(L"end im failed. {0} or {1}") << call_info_.im_id << msg;
  lesson_seconds_ = data;
  SendLessonEndNotice();
}

void ClassOnlineWindow::SendLessonEndNotice() {
  SendEndNotice({call_info_.is_caller, course_id_, call_info_.peer_accid}, lesson_seconds_);
}
