// The students' side of the classroom window: raised hands and speaking rights from the
// lesson commands, the member states recorded while the lesson is replayed, the student
// selection popup and the seat chosen in it.
#include "base/utf_util.h"
#include "classroom/classroom_window.h"
#include "classroom/panels/classroom_chess_left_basket_form_ex.h"
#include "classroom/panels/classroom_left_basket_form_ex.h"
#include "classroom/panels/classroom_stu_select_form_ex.h"
#include "base/widget_geometry.h"

void ClassRoomWindow::SlotStuHandsUpSpeak(std::string account, int raised) {
  if (s_classRoomClosing) return;
  const ClassRoomOperation operation = raised != 0 ? kRaiseHand : kLowerHand;
  // While the lesson is replayed the live model is not yet the truth: the states are
  // recorded and applied by the rebuild. What the sync held is heard once the rebuild is
  // done, the first one's too (before the room counts as entered): live, as it came.
  if (sync.live()) {
    ChatRoomModule::GetInstance()->UpdateMemberState(account, operation);
  } else {
    ApplyPendingMemberOperation(account, operation, std::string(), std::string());
  }
}

void ClassRoomWindow::SlotTeaAllowForbidStuSpeak(std::string account, int allowed) {
  if (s_classRoomClosing) return;
  // The tiles and seat panels that sent the command have updated the model themselves.
  ApplyPendingMemberOperation(account, allowed != 0 ? kAllowSpeaking : kForbidSpeaking,
                              std::string(), std::string());
}

void ClassRoomWindow::ApplyPendingMemberOperation(const std::string& account, int operation,
                                                  const std::string& nickName,
                                                  const std::string& portraitUrl) {
  ChatRoomMemberInfo& record = pendingSeatRecords[account];
  record.account = account;
  if (!nickName.empty()) record.nickName = UTF8ToUTF16(nickName);
  if (!portraitUrl.empty()) record.portraitUrl = portraitUrl;
  ApplyMemberOperation(record, operation);
}

void ClassRoomWindow::ResetPendingMemberStates() {
  // The lesson start frees every hand, speaker and seat replayed before it.
  for (auto& entry : pendingSeatRecords) {
    ChatRoomMemberInfo& record = entry.second;
    record.isHandsUp = false;
    record.isSpeaking = false;
    record.isPlayer = false;
    record.seat = -1;
  }
}

void ClassRoomWindow::SlotShowStuList(int mode) {
  if (s_classRoomClosing) return;
  if (!studentSelectPopup) {
    // Owned by the window so that it goes with it; a top-level popup all the same.
    studentSelectPopup = new ClassroomStuSelectFormEx(mode, this);
    connect(studentSelectPopup, &ClassroomStuSelectFormEx::SignalShowOperator, this,
            &ClassRoomWindow::SlotShowOperator);
  } else {
    studentSelectPopup->SetSelectMode(mode);
  }
  CenterWidgetOn(studentSelectPopup, this);
  studentSelectPopup->show();
  studentSelectPopup->raise();
  studentSelectPopup->activateWindow();
}

void ClassRoomWindow::SlotShowOperator(ChatRoomMemberInfo member, bool top) {
  if (ClassroomSeatPanel* panel = SeatPanel()) panel->SetOperator(member, top);
}

void ClassRoomWindow::SlotStuLeave(std::string /*account*/) {
  // A student leaving is shown by the member model's listeners; the window keeps no state
  // of its own about him.
}
