// The way into the room: the lesson log, the chat-room enter token, the entry with the
// teacher's extension, and the channel key request.
#include <QDateTime>

#include "api/api_settings.h"
#include "base/string_util.h"
#include "base/system_info.h"
#include "base/utf_util.h"
#include "classroom/classroom_manager.h"
#include "classroom/classroom_window.h"
#include "common/app_data_folder.h"
#include "common/log.h"
#include "lesson/class_online_window.h"
#include "log_upload/log_facade.h"
#include "login/login_user_info.h"
#include "nim/manager/chatroom_manager.h"
#include "ui/msg_box.h"

namespace {
// Takes the teacher into the lesson's chat room in a chain of steps, each begun only when the one
// before has succeeded. StartClassRoom fixes the entry time, names the lesson log by it and asks
// for an enter token. The reply is passed on as a signal to SlotRequestEnterCallback, which enters
// the room and then requests the key of the data channel. A refused token and a failed entry both
// end in OnEnterRoomFailed, which reports the failure and closes through OnReceiveClose.
constexpr int kTokenOk = 200;
}

std::wstring ClassRoomWindow::LessonLogName() const {
  LoginUserInfo* me = LoginUserInfo::GetInstance();
  // The name carries enterTimeMs, so that field must be set before this is called; two entries
  // into the same lesson get different names through it.
  return GetAppDataFolder() + L"class_online_log/" +
         UTF8ToUTF16(StringPrintf("%lld_Own_%lld_%lld_banke_%lld_%d.log",
                                  static_cast<long long>(info.courseId),
                                  static_cast<long long>(enterTimeMs),
                                  static_cast<long long>(me->userId),
                                  static_cast<long long>(info.itemId), info.lessonCount));
}

void ClassRoomWindow::StartClassRoom() {
  enterTimeMs = QDateTime::currentMSecsSinceEpoch();
  lessonLogPath = LessonLogName();
  // The rename comes before the lines below, so that the machine and the course are written under
  // the lesson's own log name.
  LogFacade::Instance().RenameClassOnlineLogFile(lessonLogPath);
  // Each lesson log says on what machine it was written.
  CLOG_BANKE(L"{0}") << GetSystemDescription();
  CLOG_BANKE(L"{0}") << GetCpuDescription();
  CLOG_BANKE(L"ClassRoomWindow::StartClassRoom course {0} room {1}") << info.courseId << info.roomId;
  nim_comp::ChatroomManager::GetInstance()->RequestEnter(
      info.roomId,
      ToWeakCallback([this](int code, const std::string& token) {
        emit SignalRequestEnterCallback(code, token);
      }),
      "");
}

QString ClassRoomWindow::EnterTokenFailureText(int code) {
  switch (code) {
    case 403:
      return tr("CLASSROOM_BLACK_NAME_LSIT_MSGBOX");
    case 404:
      return tr("CLASSROOM_CHATROOM_NOT_EXIST_MSGBOX");
    default: {
      // The translation takes the code as its one placeholder; a text without one still
      // shows the code.
      const QString text = tr("CLASSROOM_JION_ROOM_FAIL_MSGBOX");
      return text.contains(QLatin1String("%1")) ? text.arg(code) : text + QString::number(code);
    }
  }
}

void ClassRoomWindow::SlotRequestEnterCallback(int code, std::string token) {
  if (code != kTokenOk) {
    OnEnterRoomFailed(EnterTokenFailureText(code).toStdWString(), code);
    return;
  }
  CLOG_BANKE(L"聊天室请求token成功");
  chatRoomEnterToken = token;
  LoginUserInfo* me = LoginUserInfo::GetInstance();
  const std::string ext = classroom_rules::TeacherExtJson(me->GetNickName(), me->GetPortraitUrl(),
                                                          me->userId, me->agoraUid);
  const bool entered = nim_comp::ChatroomManager::GetInstance()->Enter(
      info.roomId, chatRoomEnterToken, classroom_rules::EnterInfo(ext), "");
  if (!entered) {
    CLOG_BANKE(L"聊天室进入失败");
    // -1 marks a failure that has no server code: it goes into the report as it is, but is kept
    // out of the text shown.
    OnEnterRoomFailed(tr("CLASSROOM_JION_ROOM_FAIL_MSGBOX_2").toStdWString(), -1);
    return;
  }
  CLOG_BANKE(L"聊天室进入成功");
  // Reached only after a successful entry; both failures above return before the room id is set or
  // a key is requested.
  ChatRoomModule::GetInstance()->SetRoomId(info.roomId);
  const std::string url =
      classroom_rules::DataChannelUrl(GetApiSettings().socketHost, info.dataChannelName, me->userId);
  ClassroomManager::GetInstance()->RequestChannelKey(info.dataChannelName, url);
}

void ClassRoomWindow::OnEnterRoomFailed(const std::wstring& msg, int code) {
  Report("Chatroom", "TeaClassChatroomError", "Netease", std::to_string(code));
  ReportEvent("ClientLogTeaNeteaseDataDisconnect");
  CLOG_BANKE(L"聊天室请求失败 code:{0}") << code;
  if (!msg.empty()) {
    QString text = QString::fromStdWString(msg);
    // A code of 403 puts ":403" after the text, while -1 leaves the text as it came.
    if (code != -1) text = QStringLiteral("%1:%2").arg(text).arg(code);
    ShowMsgBox(text.toStdWString(), tr("COMMON_HINT").toStdWString(), kBoxSeconds);
  }
  OnReceiveClose();
}
