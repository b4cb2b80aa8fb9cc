/*
 * Checks the arguments of team requests, turns lists and records into JSON, passes them to C
 * functions of the SDK and parses the answers for the caller's callback. An asynchronous request
 * sends a one-shot holder of its callback along as user_data; the matching static wrapper gets
 * that pointer back, parses the text and hands the result to Deliver. RegTeamEventCb uses a
 * lasting slot instead, the one piece of state kept here between calls. The two Block queries need
 * no callback and return the parsed record. A request refused by its argument check returns false
 * before a holder is made, so its callback does not run.
 */
#include "nim/nim_team.h"

#include "nim/nim_global.h"

namespace {

// Tag of the registration slot.
struct TeamEventSlot;

// Calls `export_name` with the arguments, then `wrapper` and a one-shot holder of cb.
#define NIM_TEAM_CALL(export_name, cb, wrapper, ...)    \
  nim::CallOneShot(cb, [&](const void* holder) {        \
    auto call = NIM_CLIENT_EXPORT(export_name);         \
    call.fn(__VA_ARGS__, &NimTeam::wrapper, holder);    \
    return call.found;                                  \
  })

// A team operation answered through TeamEventCallbackWrapper.
#define NIM_TEAM_OPERATION(export_name, cb, ...) \
  NIM_TEAM_CALL(export_name, cb, TeamEventCallbackWrapper, __VA_ARGS__)

// Callers keep the result in a named local, because the SDK is given a c_str() pointer into it and
// the string has to outlive the call.
std::string IdsJson(const std::list<std::string>& ids) {
  std::string text;
  nim::StrListToJsonString(ids, text);
  return text;
}

// Shared by the answers to requests and by the standing registration, which differ in one_shot:
// true means user_data is a holder made for a single call, false that it belongs to the slot and
// must serve further events.
void DeliverTeamEvent(int res_code, int notification_id, const char* tid, const char* result,
                      const void* user_data, bool one_shot) {
  nim::TeamEvent event;
  // Parsing is skipped when there is no function to receive the event. ParseTeamEvent takes tid
  // before notification_id, the reverse of this function's own parameters.
  if (nim::HasFunction<NimTeam::TeamEventCallback>(user_data))
    nim::ParseTeamEvent(res_code, nim::PCharToString(tid), notification_id,
                        nim::PCharToString(result), event);
  // Runs even when nothing was parsed, then with the default event, because this is the one step
  // that is told whether the holder is one-shot. An early return above it would leave a one-shot
  // holder unhandled.
  nim::Deliver<NimTeam::TeamEventCallback>(user_data, one_shot, event);
}

}  // namespace

void NimTeam::RegTeamEventCb(const TeamEventCallback& cb, const std::string& json_extension) {
  // The callback type and the tag together pick the slot, so UnregisterCallbacks, which names the
  // same pair, reaches this registration. The holder has to exist before the SDK call below, which
  // passes it as user_data.
  const void* holder = nim::Slot<TeamEventCallback, TeamEventSlot>().Replace(cb, true);
  NIM_CLIENT_EXPORT(nim_team_reg_team_event_cb)
      .fn(json_extension.c_str(), &NimTeam::TeamEventNotifyCallbackWrapper, holder);
}

// Touches the slot alone and makes no call to the SDK. Callbacks of requests still in progress sit
// in their own one-shot holders, not in this slot.
void NimTeam::UnregisterCallbacks() { nim::Slot<TeamEventCallback, TeamEventSlot>().Release(); }

// As in the other requests, the bool tells whether the export was found, not whether the operation
// succeeded; that result comes through cb.
bool NimTeam::CreateTeamAsync(const nim::TeamInfo& team_info, const std::list<std::string>& ids,
                              const std::string& invitation_postscript,
                              const TeamEventCallback& cb, const std::string& json_extension) {
  // Type 0 needs at least one id, other types do not: type 0 with an empty list returns false,
  // while type 1 with an empty list is sent.
  if (team_info.GetType() == 0 && ids.empty()) return false;
  const std::string info = team_info.ToJsonString(), list = IdsJson(ids);
  // The macro puts these arguments in front of the wrapper and the holder, so their order and
  // types must be those of the C function. They are evaluated inside a lambda that captures by
  // reference, so info and list must stay alive until the call is over.
  return NIM_TEAM_OPERATION(nim_team_create_team_async, cb, info.c_str(), list.c_str(),
                            invitation_postscript.c_str(), json_extension.c_str());
}

bool NimTeam::InviteAsync(const std::string& tid, const std::list<std::string>& ids,
                          const std::string& invitation_postscript, const TeamEventCallback& cb,
                          const std::string& json_extension) {
  // Tests that the list has entries but does not look at them, so a list holding one empty string
  // passes. The postscript may be empty.
  if (tid.empty() || ids.empty()) return false;
  const std::string list = IdsJson(ids);
  return NIM_TEAM_OPERATION(nim_team_invite_async, cb, tid.c_str(), list.c_str(),
                            invitation_postscript.c_str(), json_extension.c_str());
}

bool NimTeam::KickAsync(const std::string& tid, const std::list<std::string>& ids,
                        const TeamEventCallback& cb, const std::string& json_extension) {
  if (tid.empty() || ids.empty()) return false;
  const std::string list = IdsJson(ids);
  return NIM_TEAM_OPERATION(nim_team_kick_async, cb, tid.c_str(), list.c_str(),
                            json_extension.c_str());
}

bool NimTeam::LeaveAsync(const std::string& tid, const TeamEventCallback& cb,
                         const std::string& json_extension) {
  if (tid.empty()) return false;
  return NIM_TEAM_OPERATION(nim_team_leave_async, cb, tid.c_str(), json_extension.c_str());
}

bool NimTeam::DismissAsync(const std::string& tid, const TeamEventCallback& cb,
                           const std::string& json_extension) {
  if (tid.empty()) return false;
  return NIM_TEAM_OPERATION(nim_team_dismiss_async, cb, tid.c_str(), json_extension.c_str());
}

bool NimTeam::UpdateTeamInfoAsync(const std::string& tid, const nim::TeamInfo& team_info,
                                  const TeamEventCallback& cb,
                                  const std::string& json_extension) {
  // There are two team ids here, the parameter and the one inside team_info. Both must be set, but
  // they are not compared: "1" and "2" would pass, so keeping them equal is up to the caller.
  if (tid.empty() || team_info.GetTeamId().empty()) return false;
  const std::string info = team_info.ToJsonString();
  return NIM_TEAM_OPERATION(nim_team_update_team_info_async, cb, tid.c_str(), info.c_str(),
                            json_extension.c_str());
}

bool NimTeam::ApplyJoinAsync(const std::string& tid, const std::string& reason,
                             const TeamEventCallback& cb, const std::string& json_extension) {
  if (tid.empty()) return false;
  return NIM_TEAM_OPERATION(nim_team_apply_join_async, cb, tid.c_str(), reason.c_str(),
                            json_extension.c_str());
}

bool NimTeam::PassJoinApplyAsync(const std::string& tid, const std::string& applicant_id,
                                 const TeamEventCallback& cb,
                                 const std::string& json_extension) {
  if (tid.empty() || applicant_id.empty()) return false;
  return NIM_TEAM_OPERATION(nim_team_pass_join_apply_async, cb, tid.c_str(),
                            applicant_id.c_str(), json_extension.c_str());
}

bool NimTeam::RejectJoinApplyAsync(const std::string& tid, const std::string& applicant_id,
                                   const std::string& reason, const TeamEventCallback& cb,
                                   const std::string& json_extension) {
  if (tid.empty() || applicant_id.empty()) return false;
  return NIM_TEAM_OPERATION(nim_team_reject_join_apply_async, cb, tid.c_str(),
                            applicant_id.c_str(), reason.c_str(), json_extension.c_str());
}

bool NimTeam::AddManagersAsync(const std::string& tid, const std::list<std::string>& ids,
                               const TeamEventCallback& cb, const std::string& json_extension) {
  if (tid.empty() || ids.empty()) return false;
  const std::string list = IdsJson(ids);
  return NIM_TEAM_OPERATION(nim_team_add_managers_async, cb, tid.c_str(), list.c_str(),
                            json_extension.c_str());
}

// Same checks and arguments as AddManagersAsync with a different export, so a change to one
// usually belongs in both.
bool NimTeam::RemoveManagersAsync(const std::string& tid, const std::list<std::string>& ids,
                                  const TeamEventCallback& cb,
                                  const std::string& json_extension) {
  if (tid.empty() || ids.empty()) return false;
  const std::string list = IdsJson(ids);
  return NIM_TEAM_OPERATION(nim_team_remove_managers_async, cb, tid.c_str(), list.c_str(),
                            json_extension.c_str());
}

bool NimTeam::TransferTeamAsync(const std::string& tid, const std::string& new_owner_id,
                                bool is_leave, const TeamEventCallback& cb,
                                const std::string& json_extension) {
  if (tid.empty() || new_owner_id.empty()) return false;
  return NIM_TEAM_OPERATION(nim_team_transfer_team_async, cb, tid.c_str(),
                            new_owner_id.c_str(), is_leave, json_extension.c_str());
}

bool NimTeam::UpdateMyPropertyAsync(const nim::TeamMemberProperty& prop,
                                    const TeamEventCallback& cb,
                                    const std::string& json_extension) {
  // The team id comes from the record, not from a parameter. The account id is not required here,
  // while UpdateOtherNickAsync refuses a record without one, since it concerns another member.
  if (prop.GetTeamId().empty()) return false;
  const std::string info = prop.ToJsonString();
  return NIM_TEAM_OPERATION(nim_team_update_my_property_async, cb, info.c_str(),
                            json_extension.c_str());
}

bool NimTeam::UpdateOtherNickAsync(const nim::TeamMemberProperty& prop,
                                   const TeamEventCallback& cb,
                                   const std::string& json_extension) {
  if (prop.GetTeamId().empty() || prop.GetAccountId().empty()) return false;
  const std::string info = prop.ToJsonString();
  return NIM_TEAM_OPERATION(nim_team_update_other_nick_async, cb, info.c_str(),
                            json_extension.c_str());
}

bool NimTeam::AcceptInvitationAsync(const std::string& tid, const std::string& invitor_id,
                                    const TeamEventCallback& cb,
                                    const std::string& json_extension) {
  if (tid.empty() || invitor_id.empty()) return false;
  return NIM_TEAM_OPERATION(nim_team_accept_invitation_async, cb, tid.c_str(),
                            invitor_id.c_str(), json_extension.c_str());
}

bool NimTeam::RejectInvitationAsync(const std::string& tid, const std::string& invitor_id,
                                    const std::string& reason, const TeamEventCallback& cb,
                                    const std::string& json_extension) {
  if (tid.empty() || invitor_id.empty()) return false;
  return NIM_TEAM_OPERATION(nim_team_reject_invitation_async, cb, tid.c_str(),
                            invitor_id.c_str(), reason.c_str(), json_extension.c_str());
}

bool NimTeam::MuteMemberAsync(const std::string& tid, const std::string& member_id,
                              bool set_mute, const TeamEventCallback& cb,
                              const std::string& json_extension) {
  if (tid.empty() || member_id.empty()) return false;
  return NIM_TEAM_OPERATION(nim_team_mute_member_async, cb, tid.c_str(), member_id.c_str(),
                            set_mute, json_extension.c_str());
}

bool NimTeam::QueryTeamInfoOnlineAsync(const std::string& tid, const TeamEventCallback& cb,
                                       const std::string& json_extension) {
  if (tid.empty()) return false;
  // The answer arrives as a TeamEvent and not through QueryTeamInfoCallback, as it does for
  // QueryTeamInfoAsync, because this request uses the team operation wrapper.
  return NIM_TEAM_OPERATION(nim_team_query_team_info_online_async, cb, tid.c_str(),
                            json_extension.c_str());
}

bool NimTeam::QueryMuteListOnlineAsync(const std::string& tid,
                                       const QueryTeamMutedListCallback& cb,
                                       const std::string& json_extension) {
  if (tid.empty()) return false;
  // Uses the general macro because cb is not a TeamEventCallback. The wrapper named here must read
  // user_data as the same callback type as cb; the pointer is a const void*, so the compiler
  // cannot notice a mismatch.
  return NIM_TEAM_CALL(nim_team_query_mute_list_online_async, cb,
                       QueryMuteListOnlineCallbackWrapper, tid.c_str(), json_extension.c_str());
}

void NimTeam::QueryAllMyTeamsAsync(const QueryAllMyTeamsCallback& cb,
                                   const std::string& json_extension) {
  // There is no id to test, so nothing is refused, and the macro's bool is dropped because the
  // function returns void.
  NIM_TEAM_CALL(nim_team_query_all_my_teams_async, cb, QueryAllMyTeamsCallbackWrapper,
                json_extension.c_str());
}

void NimTeam::QueryAllMyTeamsInfoAsync(const QueryAllMyTeamsInfoCallback& cb,
                                       const std::string& json_extension) {
  NIM_TEAM_CALL(nim_team_query_all_my_teams_info_async, cb, QueryAllMyTeamsInfoCallbackWrapper,
                json_extension.c_str());
}

bool NimTeam::QueryTeamMembersAsync(const std::string& tid, const QueryTeamMembersCallback& cb,
                                    const std::string& json_extension) {
  if (tid.empty()) return false;
  return NIM_TEAM_CALL(nim_team_query_team_members_async, cb, QueryTeamMembersCallbackWrapper,
                       tid.c_str(), true, json_extension.c_str());
}

bool NimTeam::QueryTeamMemberAsync(const std::string& tid, const std::string& id,
                                   const QueryTeamMemberCallback& cb,
                                   const std::string& json_extension) {
  if (tid.empty() || id.empty()) return false;
  return NIM_TEAM_CALL(nim_team_query_team_member_async, cb, QueryTeamMemberCallbackWrapper,
                       tid.c_str(), id.c_str(), json_extension.c_str());
}

bool NimTeam::QueryTeamInfoAsync(const std::string& tid, const QueryTeamInfoCallback& cb,
                                 const std::string& json_extension) {
  if (tid.empty()) return false;
  return NIM_TEAM_CALL(nim_team_query_team_info_async, cb, QueryTeamInfoCallbackWrapper,
                       tid.c_str(), json_extension.c_str());
}

// Unlike QueryTeamMemberAsync, it does not test the ids and has its answer when the SDK call
// returns. A default-constructed record stands for no answer, so callers should check the ids in
// it before relying on the rest.
nim::TeamMemberProperty NimTeam::QueryTeamMemberBlock(const std::string& tid,
                                                      const std::string& id) {
  nim::TeamMemberProperty member;
  char* text = NIM_CLIENT_EXPORT(nim_team_query_team_member_block).fn(tid.c_str(), id.c_str());
  if (!text) return member;
  nim::ParseTeamMemberPropertyJson(text, member);
  // The buffer came from the SDK and goes back through FreeBuf, not free or delete. This has to
  // follow the parsing, which reads the buffer, and a return added between the two would leak it.
  NimGlobal::FreeBuf(text);
  return member;
}

nim::TeamInfo NimTeam::QueryTeamInfoBlock(const std::string& tid) {
  nim::TeamInfo info;
  char* text = NIM_CLIENT_EXPORT(nim_team_query_team_info_block).fn(tid.c_str());
  if (!text) return info;
  nim::ParseTeamInfoJson(text, info);
  NimGlobal::FreeBuf(text);
  return info;
}

// ---- callbacks of the SDK ----

void NimTeam::TeamEventCallbackWrapper(int res_code, int notification_id, const char* tid,
                                       const char* result, const char*, const void* user_data) {
  // Passes true because user_data is the holder made for this one request.
  DeliverTeamEvent(res_code, notification_id, tid, result, user_data, true);
}

void NimTeam::TeamEventNotifyCallbackWrapper(int res_code, int notification_id, const char* tid,
                                             const char* result, const char*,
                                             const void* user_data) {
  // Passes false because later events arrive with the same slot holder; true would treat it as
  // used up after the first event.
  DeliverTeamEvent(res_code, notification_id, tid, result, user_data, false);
}

void NimTeam::QueryAllMyTeamsCallbackWrapper(int team_count, const char* result, const char*,
                                             const void* user_data) {
  std::list<std::string> ids;
  if (nim::HasFunction<QueryAllMyTeamsCallback>(user_data))
    nim::JsonArrayToStrList(nim::StringToJsonValue(nim::PCharToString(result)), ids);
  // team_count is the SDK's number and not ids.size(): a count of 3 with text that yields no ids
  // reaches the callback as 3 and an empty list. Loop over the list, not up to the count.
  nim::Deliver<QueryAllMyTeamsCallback>(user_data, true, team_count, ids);
}

void NimTeam::QueryAllMyTeamsInfoCallbackWrapper(int team_count, const char* result, const char*,
                                                 const void* user_data) {
  std::list<nim::TeamInfo> teams;
  if (nim::HasFunction<QueryAllMyTeamsInfoCallback>(user_data))
    nim::ParseTeamInfoList(nim::PCharToString(result), teams);
  nim::Deliver<QueryAllMyTeamsInfoCallback>(user_data, true, team_count, teams);
}

void NimTeam::QueryTeamInfoCallbackWrapper(const char* tid, const char* result, const char*,
                                           const void* user_data) {
  nim::TeamInfo info;
  if (nim::HasFunction<QueryTeamInfoCallback>(user_data))
    nim::ParseTeamInfoJson(nim::PCharToString(result), info);
  // tid is handed over beside the record, so the callback can tell which team is meant even when
  // info was left at its defaults.
  nim::Deliver<QueryTeamInfoCallback>(user_data, true, nim::PCharToString(tid), info);
}

// The first two strings are not used, so the callback has to take the team and account from the
// member record. The unnamed parameters must stay, as the signature has to fit the C function
// pointer type.
void NimTeam::QueryTeamMemberCallbackWrapper(const char*, const char*, const char* result,
                                             const char*, const void* user_data) {
  nim::TeamMemberProperty member;
  if (nim::HasFunction<QueryTeamMemberCallback>(user_data))
    nim::ParseTeamMemberPropertyJson(nim::PCharToString(result), member);
  nim::Deliver<QueryTeamMemberCallback>(user_data, true, member);
}

void NimTeam::QueryTeamMembersCallbackWrapper(const char* tid, int member_count, bool,
                                              const char* result, const char*,
                                              const void* user_data) {
  std::list<nim::TeamMemberProperty> members;
  if (nim::HasFunction<QueryTeamMembersCallback>(user_data))
    nim::ParseTeamMemberPropertyList(nim::PCharToString(result), members);
  // As with the team lists, member_count is passed on from the SDK and not derived from members.
  nim::Deliver<QueryTeamMembersCallback>(user_data, true, nim::PCharToString(tid), member_count,
                                         members);
}

void NimTeam::QueryMuteListOnlineCallbackWrapper(int res_code, int, const char* tid,
                                                 const char* result, const char*,
                                                 const void* user_data) {
  std::list<nim::TeamMemberProperty> members;
  if (nim::HasFunction<QueryTeamMutedListCallback>(user_data))
    nim::ParseTeamMemberPropertyList(nim::PCharToString(result), members);
  // The cast does not check that res_code has an enumerator. The second int is dropped and no
  // count is passed on, so the callback takes the length from members.
  nim::Deliver<QueryTeamMutedListCallback>(user_data, true, static_cast<nim::NIMResCode>(res_code),
                                           nim::PCharToString(tid), members);
}
