// The server heartbeat that checks and bills the lesson, the balance and price shown
// beside the video, and what an audition lesson does differently.
#include <QString>

#include <algorithm>
#include <climits>

#include "api/api_caller.h"
#include "api/endpoint_table.h"
#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "base/string_util.h"
#include "base/utf_util.h"
#include "common/json_util.h"
#include "common/log.h"
#include "lesson/class_online_window.h"
#include "lesson/forms/change_price_form.h"
#include "lesson/forms/class_online_msg_box.h"
#include "lesson/forms/class_online_msg_box_muteable_form_ex.h"
#include "lesson/forms/class_online_right_vediobar_form_ex.h"
#include "log_upload/log_upload_info.h"
#include "records/one2one_course_api.h"
#include "ui/msg_box.h"
#include "ui/s_toast.h"

namespace {

// A course_type of 2 changes three things here: the heartbeat also reports the remaining free
// time, SlotAutoEnd leaves the lesson alone, and the lesson finishes through the audition check
// and its tip instead.
constexpr int kAuditionLesson = 2;
// Failed checks in a row that mean the teacher's own connection to the service is gone.
constexpr int kHeartbeatFailLimit = 4;
constexpr int kCodeBalanceNotEnough = -337;
constexpr int kCodeAuditionUsedUp = -1010;
// Two codes share one meaning here: both lead to SignalHeartError(false), the lost-peer path.
constexpr int kCodePeerLost = -207;
constexpr int kCodePeerLost2 = -1012;

// A count of seconds from the service, kept in the int range whatever the service sends.
int ClampSeconds(int64_t seconds) {
  // The clamp comes before the cast because narrowing alone could flip the sign: 3000000000
  // becomes 2147483647 here, where a bare cast would usually give -1294967296.
  return static_cast<int>(std::clamp<int64_t>(seconds, INT_MIN, INT_MAX));
}

// The coordinates are relative to the window, so the box must be its child, as in both callers. A
// 400-wide box in a 1000-wide window lands at x = 300.
void CenterInWindow(QWidget* box, const QWidget* window) {
  box->move((window->width() - box->width()) / 2, (window->height() - box->height()) / 2);
}

}  // namespace

// Cancelling first means a second start replaces the running timer instead of adding another. One
// check goes out at once, so the balance does not wait 15 seconds for its first value. The
// repeated task is guarded twice: heartbeat_flag_ lets StopServerHeartbeat end it, and the inner
// weak callback ties it to the window's lifetime.
void ClassOnlineWindow::StartServerHeartbeat() {
  heartbeat_flag_.Cancel();
  ApiHeartCheckCourse();
  PostRepeatedTask(kThreadHeartbeat,
                   heartbeat_flag_.ToWeakCallback(
                       std::function<void()>(ToWeakCallback([this] { ApiHeartCheckCourse(); }))),
                   nbase::TimeDelta::FromSeconds(15));
}

// This ends the repetition only. A check already sent still has its reply handled, because that
// reply is bound to the window and not to heartbeat_flag_.
void ClassOnlineWindow::StopServerHeartbeat() { heartbeat_flag_.Cancel(); }

// Besides the timer, the two balance slots below call this during a lesson, so their failures
// count towards the limit as well. On the timer alone, four failures in a row span about 45
// seconds from first to fourth.
void ClassOnlineWindow::ApiHeartCheckCourse() {
  ApiParams params;
  // Until course_id_ is set the check is made for pending_course_id_. A non-zero course_id_ is
  // also how the other methods here tell that a lesson is running.
  params["courseId"] = std::to_string(course_id_ != 0 ? course_id_ : pending_course_id_);
  // The weak callback brings the reply to the UI thread, where every member it sets lives.
  auto reply = ToWeakCallback([this](const ApiResult& result) {
    CLOG_O2O(L"ClassOnlineWindow::ApiHeartCheckCourse {0}")
        << json_util::CompactUtf8(result.GetData());
    if (result.IsSuccess()) {
      // One good reply clears the count, so three failures, a success and three more failures stay
      // below the limit.
      heartbeat_fail_count_ = 0;
      OnlineBalanceInfo info;
      info.relBalance = StringPrintf("%.2lf", result.GetDataDouble("relBalance"));
      info.cost = StringPrintf("%.2f", result.GetDataDouble("cost"));
      price_ = result.GetDataDouble("price");
      info.price = StringPrintf("%.1f", price_);
      emit OnNotifyBalanceInfo(info);
      // Both times are whole seconds since 1970: subtracted as they come, then kept in range.
      lesson_seconds_ =
          ClampSeconds(result.GetDataInt64("currentTime") - result.GetDataInt64("beginTime"));
      if (call_info_.course_type == kAuditionLesson)
        emit SignalRemainTime(ClampSeconds(result.GetDataInt64("remainTime")));
      balance_alert_ = result.GetDataBool("alert");
      auto_end_ = result.GetDataBool("autoEnd");
      // The two flags are independent: one reply can raise both signals, and the automatic end is
      // then announced before the low balance.
      if (auto_end_) emit SignalAutoEnd();
      if (balance_alert_) emit SignalBalanceNotEnough();
      return;
    }
    const int code = result.GetCode();
    // A used-up audition is a real answer from the service, so it clears the count as a success
    // does and never builds up to a lost connection.
    if (code == kCodeAuditionUsedUp) {
      heartbeat_fail_count_ = 0;
    } else {
      ++heartbeat_fail_count_;
      if (code == kCodeBalanceNotEnough)
        emit SignalBalanceNotEnough();
      else if (code == kCodePeerLost || code == kCodePeerLost2)
        emit SignalHeartError(false);
    }
    // The count is not cleared at the limit, so a fifth failure in a row emits the signal again.
    // SlotHeartError has to cope with such repeats, which its two flags do.
    if (heartbeat_fail_count_ >= kHeartbeatFailLimit) emit SignalHeartError(true);
  });
  ApiCaller().AsyncPut(PATH_ONLINE_CHECK, params,
                       [reply](const ApiResult& result) { reply(result); }, false);
}

// An audition lesson ignores the automatic end, since its finish is decided by the audition check
// and not by the student's balance.
void ClassOnlineWindow::SlotAutoEnd() {
  if (call_info_.course_type == kAuditionLesson) return;
  ShowToast(L"学生余额不足，课程自动结束", 3);
  CLOG_O2O(L"OnlineOne2OneForm::ApiCheckCourse balance_not_enough");
  EndLesson(true, false);
}

// The report goes out on each call, repeats included. Only the first call shows a box and ends the
// lesson; whichever side failed first, a later call for either side just stops the checks and the
// countdown and clears the reconnect signs.
void ClassOnlineWindow::SlotHeartError(bool b_is_tea) {
  LogUploadInfo report;
  report.type = "HeartBreak";
  report.source = "Server";
  const ClassOnlineWindowServices& services = GetClassOnlineWindowServices();
  if (!b_is_tea) {
    if (services.report_event)
      services.report_event("ClientLogStuServerHeartBeatFailed", "{\"class_type\":\"0\"}");
    report.content = "StuHeartBreak";
    CLOG_O2O(L"OnlineOne2OneForm::Student ApiCheckCourse heart_beat_fail");
  } else {
    report.content = "TeaHeartBreak";
    CLOG_O2O(L"OnlineOne2OneForm::ApiCheckCourse heart_beat_fail");
  }
  if (services.report_log_upload) services.report_log_upload(report);

  if (heart_error_self_ || heart_error_peer_) {
    CommandManager::GetInstance()->StopHeartbeatCheck();
    CommandManager::GetInstance()->StopReconnectCountdown();
    ClearReconnectIndications();
    return;
  }

  ClassOnlineMsgBoxInfo info;
  info.title = L"提示";
  info.text = b_is_tea ? L"已断线，课程自动结束" : L"对方已断线，课程自动结束";
  info.button_name = "btn_out_end_course";
  // Closing needs two events. If close_pending_ is already set when the box is answered, the
  // window closes now; otherwise the answer only sets the flag and the window stays open.
  info.on_result = ToWeakCallback([this](int) {
    if (close_pending_) close();
    close_pending_ = true;
  });
  auto* box = new ClassOnlineMsgBox(this);
  box->SetMsgInfo(std::move(info));
  CenterInWindow(box, this);
  box->show();
  // The flag is set before EndLesson runs, so a heartbeat error raised from then on takes the
  // short path above and opens no second box.
  if (b_is_tea)
    heart_error_self_ = true;
  else
    heart_error_peer_ = true;
  EndLesson(b_is_tea, true);
}

// During a lesson the service is asked again and the reply updates the display. Before it there is
// no course to check, so the figures kept in call_info_ are shown and cost stays at its default.
void ClassOnlineWindow::SlotCommandRefreshBalance() {
  if (course_id_ != 0) {
    ApiHeartCheckCourse();
    return;
  }
  if (!video_bar_) return;
  OnlineBalanceInfo info;
  info.relBalance = StringPrintf("%.2f", call_info_.rel_balance);
  info.price = StringPrintf("%.1f", call_info_.price);
  video_bar_->OnReceiveBalanceInfo(info);
}

void ClassOnlineWindow::SlotStuChangeBalance() {
  if (!initialised_) return;
  if (course_id_ != 0) {
    ApiHeartCheckCourse();
    return;
  }
  // A non-zero code emits nothing, so a failed query leaves the displayed balance as it was.
  auto reply = ToWeakCallback([this](int code, std::wstring, double balance) {
    if (code == 0) emit SignalUpdateStuBalance(StringPrintf("%.1f", balance));
  });
  One2OneCourseApi::GetAccountRel(call_info_.peer_uid,
                                  [reply](int code, const std::wstring& msg, double balance) {
                                    reply(code, msg, balance);
                                  });
}

void ClassOnlineWindow::SlotBalanceNotEnough() {
  ShowToast(L"学生余额已不足，提醒他去充值哦", 3);
  CLOG_O2O(L"OnlineOne2OneForm::ApiCheckCourse balance_not_enough");
}

void ClassOnlineWindow::OnModifyPrice() {
  if (course_id_ != 0) {
    ShowMsgBox(L"正在上课，不能修改价格！", L"提示", 1);
    return;
  }
  ShowChangePriceForm(call_info_.peer_uid, call_info_.price,
                      ToWeakCallback([this](QString price) {
                        // The lesson may have started while the price form was open, so the
                        // condition tested before opening it is tested again here; a price
                        // confirmed too late is dropped and not sent to the peer.
                        if (!video_bar_ || course_id_ != 0) return;
                        const std::string text = price.toStdString();
                        CommandManager::GetInstance()->SendCommand(9, {CommandArg::Text(text)},
                                                                   false);
                        video_bar_->SetPrice(price);
                        double value = 0;
                        // call_info_.price feeds the display in SlotCommandRefreshBalance, so it
                        // must follow an accepted price. Text that does not parse leaves the old
                        // number in place.
                        if (StringToDouble(text, &value)) call_info_.price = value;
                      }),
                      this);
}

// The request is the same as the heartbeat's, but the whole reply is passed on by signal: it
// touches neither the failure count nor the balance display.
void ClassOnlineWindow::RequestAuditionCheck() {
  ApiParams params;
  params["courseId"] = std::to_string(course_id_ != 0 ? course_id_ : pending_course_id_);
  auto reply = ToWeakCallback(
      [this](const ApiResult& result) { emit SignalAuditionClassClose(result); });
  ApiCaller().AsyncPut(PATH_ONLINE_CHECK, params,
                       [reply](const ApiResult& result) { reply(result); }, false);
}

// Just the used-up code shows the tip. Other results, success included, go straight to the delayed
// close.
void ClassOnlineWindow::SlotAuditionClassClose(ApiResult result) {
  if (result.GetCode() == kCodeAuditionUsedUp)
    SlotShowAuditionTip();
  else
    EndImAndDelayClose(2);
}

void ClassOnlineWindow::SlotShowAuditionTip() {
  ClassOnlineMsgBoxMuteableInfo info;
  info.title = L"提示";
  info.sub_title = L"试听课结束提醒";
  info.line_1 = L"非常抱歉，该学生的免费试听课时间已用完";
  info.line_2 = L"马上引导学生去充值上课吧~";
  info.left_button_name = "btn_msg_box_type_401";
  // The button and the close control both lead to the same delayed close, so the lesson is wound
  // up whichever way the box is dismissed.
  info.on_result = ToWeakCallback([this](bool) { EndImAndDelayClose(2); });
  info.on_close = ToWeakCallback([this]() { EndImAndDelayClose(2); });
  auto* box = new ClassOnlineMsgBoxMuteableFormEx(std::move(info), this);
  CenterInWindow(box, this);
  box->show();
}
