#include "im/im_controller_linker.h"

#include "api/endpoint_table.h"
#include "base/utf_util.h"
#include "call/call_manager.h"
#include "common/call_records.h"
#include "im/chat_controller.h"
#include "im/im_global_config.h"
#include "im/session_controller.h"
#include "im/user_cache.h"
#include "login/login_user_info.h"
#include "nim/manager/msg_filter_manager.h"

namespace {

// The UTF-8 of a name, or "" when it holds a code point that no UTF-16 text can carry
// (a lone surrogate, a value past U+10FFFF).
std::string NameToUtf8(const std::wstring& name) {
  for (const wchar_t c : name) {
    const auto u = static_cast<uint32_t>(c);
    if ((u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) return std::string();
  }
  return UTF16ToUTF8(name);
}

}  // namespace

ImControllerLinker* ImControllerLinker::GetInstance() {
  static ImControllerLinker instance;
  return &instance;
}

void ImControllerLinker::Init() {
  MsgFilterManager::GetInstance()->AddSystemAccount(kSystemAccount);
  MsgFilterManager::GetInstance()->AddSystemAccount(LoginUserInfo::GetInstance()->GetAccId());
  ChatController::GetInstance()->Init();
  SessionController::GetInstance();
  ImGlobalConfig::GetInstance()->Init(LoginUserInfo::GetInstance()->GetAccId(), kAppName);
  ImGlobalConfig::GetInstance()->InitAudio();
  ImApiPaths paths;
  paths.clientsListPath = PREFIX_MEMBER + "/clients/list";
  paths.myStudentAccidPath = PREFIX_IM + "/tea-stu/my-student/accid";
  paths.coursePlanItemPath = PREFIX_CLASS + "/course_plan/item_id/";
  paths.chatStartPath = PREFIX_IM + "/chat/start";
  ImGlobalConfig::GetInstance()->SetApiPaths(paths);
  // The clients list knows only students: the teacher's own rows and bubbles take the
  // signed-in teacher's profile.
  LoginUserInfo* teacher = LoginUserInfo::GetInstance();
  MemberInfo own;
  own.accId = teacher->GetAccId();
  own.id = teacher->userId;
  own.nickName = UTF8ToUTF16(teacher->GetNickName());
  own.portraitUrl = teacher->GetPortraitUrl();
  UserCache::GetInstance()->SetOwnProfile(own);
  InitCallbacks();
}

void ImControllerLinker::InitCallbacks() {
  ImUiCallbacks callbacks;
  callbacks.callMember = ToWeakCallback([this](const MemberInfo& member) { OnCallMember(member); });
  callbacks.openClassCourse = ToWeakCallback([this](int64_t itemId) { OnOpenClassCourse(itemId); });
  ImGlobalConfig::GetInstance()->SetCallbacks(callbacks);
}

void ImControllerLinker::OnCallMember(const MemberInfo& member) {
  One2OneCallInfo info;
  info.peer_uid = member.id;
  info.peer_head_url = member.portraitUrl;
  // A name that is no valid UTF-16 goes out empty.
  info.parent_name = NameToUtf8(member.nickName);
  info.peer_accid = member.accId;
  info.launch_from = "pc_chat";
  if (callStarter_) {
    callStarter_(info);
    return;
  }
  CallManager::GetInstance()->CallStudent(info);
}

void ImControllerLinker::OnOpenClassCourse(int64_t itemId) {
  if (pageSwitcher_) {
    pageSwitcher_(kClassCoursePage, kClassCourseSubPage, QVariant::fromValue<qint64>(itemId));
  }
}
