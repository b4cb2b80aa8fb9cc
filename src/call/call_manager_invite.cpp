/*
 * Turns a call record into the JSON text that travels with an invitation, and reads such text back
 * into a record. The writer and the reader are free functions that work only on their arguments;
 * the manager's two methods supply the logged-in teacher and the record. Both sides must agree on
 * the key names and on which values are text. The reader also takes sLogoUrl and sNimId, which the
 * writer does not produce.
 */
#include "call/call_manager.h"
#include "call/invite_extra.h"

#include "base/string_util.h"
#include "common/json_util.h"
#include "common/log.h"
#include "login/login_user_info.h"

#include <cmath>

// Ids are written as decimal text, which keeps all 64 bits where a JSON reader holds numbers as
// doubles. Prices are rounded to one decimal, so 99.96 is sent as "100.0". The teacher's nickname
// stands in only when the record has no scholar_name.
std::string WriteInviteExtra(const One2OneCallInfo& info, const InviteTeacher& teacher) {
  const std::string teacher_id = StringPrintf("%lld", static_cast<long long>(teacher.user_id));
  const std::string peer_id = StringPrintf("%lld", static_cast<long long>(info.peer_uid));
  Json::Value extra(Json::objectValue);
  extra["tId"] = teacher_id;
  extra["tName"] = info.scholar_name.empty() ? teacher.nick_name : info.scholar_name;
  extra["tLogoUrl"] = teacher.portrait_url;
  extra["tNimId"] = teacher.accid;
  extra["agoraExtId"] = info.peer_agora_user2;
  extra["agoraId"] = info.peer_agora_user;
  extra["calleeName"] = info.parent_name;
  extra["callerId"] = teacher_id;
  extra["demandId"] = "";
  extra["isAudition"] = info.course_type == 2;
  extra["luanchFrom"] = info.launch_from;
  extra["nimVer"] = "3";
  extra["sGradeName"] = "";
  extra["sId"] = peer_id;
  extra["sName"] = info.parent_name;
  extra["sessionId"] = info.channel_name;
  extra["balance"] = StringPrintf("%.1f", info.rel_balance);
  extra["tOnlinePrice"] = StringPrintf("%.1f", info.price);
  extra["servImId"] = StringPrintf("%lld", static_cast<long long>(info.im_id));
  extra["calleeId"] = peer_id;
  extra["tSubjectName"] = StringPrintf("%d", info.subject_id);
  extra["tRank"] = info.rank;
  extra["chessBoardType"] = info.chess_board_type;
  extra["inviteMethod"] = info.invite_method;
  extra["dataService"] = info.data_service;
  extra["audioService"] = info.audio_service;
  extra["trialBalance"] = info.trial_balance;
  return json_util::StyledUtf8(extra);
}

namespace {

// Text that is no number, or not a finite one, leaves the field as it was: "abc" keeps a price of
// 80 at 80.
void ReadPrice(const std::string& text, double* field) {
  double value = 0;
  if (StringToDouble(text, &value) && std::isfinite(value)) *field = value;
}

}  // namespace

void ReadInviteExtra(One2OneCallInfo& info, const std::string& text) {
  // Set before any check, so that even an empty, oversized or unreadable description leaves the
  // record marked as incoming, with its other fields unchanged.
  info.is_caller = false;
  if (text.empty()) return;
  // The length is checked before parsing, so an oversized text from the peer costs no parsing
  // work.
  if (text.size() > kMaxInviteExtraBytes) {
    LOG_WAR(L"invitation description of {0} bytes not read") << text.size();
    return;
  }
  Json::Value extra;
  if (!json_util::ParseJson(text, extra) || !extra.isObject()) return;

  using json_util::GetInt;
  using json_util::GetString;
  StringToInt64(GetString(extra, "sId"), &info.peer_uid);
  info.peer_head_url = GetString(extra, "sLogoUrl");
  info.parent_name = GetString(extra, "sName");
  info.peer_accid = GetString(extra, "sNimId");
  info.scholar_name = GetString(extra, "tName");
  info.grade_name = GetString(extra, "sGradeName");
  ReadPrice(GetString(extra, "tOnlinePrice"), &info.price);
  ReadPrice(GetString(extra, "balance"), &info.rel_balance);
  // The id is parsed as unsigned, so it passes through a temporary that starts from the present
  // value.
  uint64_t im_id = static_cast<uint64_t>(info.im_id);
  StringToUint64(GetString(extra, "servImId"), &im_id);
  info.im_id = static_cast<int64_t>(im_id);
  StringToInt(GetString(extra, "tSubjectName"), &info.subject_id);
  info.chess_board_type = GetInt(extra, "chessBoardType");
  info.rank = GetString(extra, "tRank");
  info.invite_method = GetInt(extra, "inviteMethod");
  info.audio_service = GetInt(extra, "audioService");
  info.data_service = GetInt(extra, "dataService");
}

std::string CallManager::BuildInviteExtra() {
  const LoginUserInfo* login = LoginUserInfo::GetInstance();
  InviteTeacher teacher;
  teacher.user_id = login->userId;
  teacher.nick_name = login->GetNickName();
  teacher.portrait_url = login->GetPortraitUrl();
  teacher.accid = login->GetAccId();
  return WriteInviteExtra(call_info_, teacher);
}

// Fills the record it is given, not call_info_.
void CallManager::ParseInviteExtra(One2OneCallInfo& info, std::string text) {
  ReadInviteExtra(info, text);
}
