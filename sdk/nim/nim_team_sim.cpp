// The stand-in's teams: a simulated server of teams and their members, changed by the
// team operations of the logged-in account and answered from the library's thread.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <json/json.h>

#include "sdk/nim/nim_sim_core.h"
#include "sdk/nim/nim_team_sdk.h"
#include "sdk/nim/nim_team_sim.h"

namespace {

using namespace nim_sim;

// An int like the codes it is mixed with: each operation's lambda deduces a single return type
// from its return statements, so a code of another type would not compile.
constexpr int kForbidden = 403;
constexpr int kMemberLimit = 801;  // the team would hold more than kMaxTeamMembers
constexpr int kTeamLimit = 806;    // the server would hold more than kMaxTeams
constexpr size_t kMaxTeams = 1000;
// The owner counts towards this limit.
constexpr size_t kMaxTeamMembers = 2000;

// Notification ids of the answers; the client reads "data" by them.
enum TeamNotification {
  // These values go out to the client as notification_id, so they are part of the interface:
  // existing entries keep their numbers, and a new one needs an explicit number of its own.
  kInvite = 0,
  kKick = 1,
  kLeave = 2,
  kUpdate = 3,
  kDismiss = 4,
  kPassJoinApply = 5,
  kTransfer = 6,
  kAddManagers = 7,
  kRemoveManagers = 8,
  kAcceptInvitation = 9,
  kCreate = 1000,
  kUpdateMyProperty = 1001,
  kUpdateOtherNick = 1002,
  kApplyJoin = 2001,
  kRejectJoinApply = 2002,
  kRejectInvitation = 2003,
  kQueryOnline = 2006,
  kMuteMember = 2008,
};

// Stored as the number "type" in a member object. The values are not a ranking, since kManager is
// greater than kOwner, so permission checks compare for equality and never with < or >.
enum MemberType { kMember = 0, kOwner = 1, kManager = 2 };

// The whole state of the simulated server. The mutex guards all the other fields, and both maps
// are keyed by tid and kept in step: a team is entered in both and removed from both under one
// lock.
struct Teams {
  std::mutex mutex;
  // Emptying the maps does not set this back, so the number of an earlier team is not handed out
  // again by a later creation.
  int64_t next_tid = 20001;
  std::map<std::string, Json::Value> teams;  // tid -> team object
  // The sorted inner map makes member lists come out in accid order, whatever the order of
  // joining.
  std::map<std::string, std::map<std::string, Json::Value>> members;  // tid -> accid -> member
};

// The function-local static is built on the first call, once even when several threads arrive
// together, so there is no dependence on the order in which globals are initialized.
Teams& T() {
  // Kept by the library's simulation, which frees it once its thread has stopped.
  static Teams* teams = S().Keep(std::make_unique<Teams>());
  return *teams;
}

// Constructed during static initialization, which is how this module hooks itself in without being
// called by name.
const ModuleRegistrar kRegistrar(
    [] {
      // The emptying takes the same lock as the operations, so none of them sees teams without
      // their members.
      std::lock_guard<std::mutex> lock(T().mutex);
      T().teams.clear();
      T().members.clear();
    },
    [](const std::string&, const Registration&, int64_t, int64_t, const char*) {
      return false;  // team notifications carry a team id: nim_sim_team_notify
    });

// The logged-in account; "" while nobody is logged in (who then is in no team).
std::string Me() {
  // This lock is released on return, before a caller takes T().mutex. Keep it so: calling Me()
  // while holding the team lock would nest the two mutexes and make their order matter.
  std::lock_guard<std::mutex> lock(S().state_mutex);
  return S().login_state == 1 ? S().account : std::string();
}

// Fills in a default for each known key, so a client reading a team finds the field even when its
// creator gave no value. member_count and member_valid are missing on purpose: TeamFor works them
// out for each answer.
Json::Value NewTeam(const std::string& tid) {
  Json::Value team;
  for (const char* key : {"name", "creator", "intro", "announcement", "custom",
                          "server_custom", "icon", "prop"})
    team[key] = "";
  for (const char* key : {"type", "level", "join_mode", "be_invite_mode", "invite_mode",
                          "update_info_mode", "update_custom_mode", "mute_all"})
    team[key] = 0;
  team["tid"] = tid;
  team["valid"] = 1;
  // The chained assignment reads the clock once, so a new team has equal creation and update
  // times.
  team["create_timetag"] = team["update_timetag"] = static_cast<Json::Int64>(NowMs());
  return team;
}

// Builds the object without storing it. Callers put it under members[tid][accid] with the same two
// ids, because lookups go by the map keys while clients read the ids inside the object.
Json::Value NewMember(const std::string& tid, const std::string& accid, int type) {
  Json::Value m;
  m["tid"] = tid;
  m["accid"] = accid;
  m["type"] = type;
  m["nick"] = "";
  m["bits"] = 0;
  m["valid"] = 1;
  m["mute"] = 0;
  m["custom"] = "";
  m["create_timetag"] = m["update_timetag"] = static_cast<Json::Int64>(NowMs());
  return m;
}

// Callers hold T().mutex.
bool Known(const std::string& tid) { return T().teams.count(tid) != 0; }

// Looks up with find instead of [], so a question about an unknown team or member leaves no empty
// entry behind. The pointer leads into the map: it survives insertions, but not the removal of
// that member or the release of the lock.
Json::Value* MemberOf(const std::string& tid, const std::string& accid) {
  auto team = T().members.find(tid);
  if (team == T().members.end()) return nullptr;
  auto it = team->second.find(accid);
  return it == team->second.end() ? nullptr : &it->second;
}

// False for an unknown team and for a non-member too. Operations therefore ask Known first, to
// tell kNotFound from kForbidden.
bool IsOwner(const std::string& tid, const std::string& accid) {
  const Json::Value* m = MemberOf(tid, accid);
  return m && Int(*m, "type") == kOwner;
}

// The team as the given account sees it.
Json::Value TeamFor(const std::string& tid, const std::string& me) {
  // Works on a copy, so the two computed fields below never reach the stored team. The [] would
  // create an empty team for an unknown tid, so callers make sure that the team exists.
  Json::Value team = T().teams[tid];
  // Counted anew for each answer, so joining and leaving need not maintain a stored number.
  team["member_count"] = static_cast<Json::UInt>(T().members[tid].size());
  team["member_valid"] = MemberOf(tid, me) ? 1 : 0;
  return team;
}

// Accepts a non-empty JSON array of non-empty strings. One bad element rejects the whole list, and
// out may already hold the parsed value when the result is false, so it must not be used then.
bool StringList(const char* text, Json::Value& out) {
  if (!Parse(Text(text), out) || !out.isArray() || out.empty()) return false;
  for (const Json::Value& v : out)
    if (!v.isString() || v.asString().empty()) return false;
  return true;
}

// Turns the outcome of an operation into one posted callback. Without a callback the answer is
// dropped, but a change already made to the team stays.
void Answer(nim_team_opt_cb_func cb, const void* user_data, int code, int notification_id,
            const std::string& tid, const Json::Value& data) {
  if (!cb) return;
  Json::Value root;
  // Keeps "data" an object even for a null value, so a client can look up keys in it without
  // checking its type first.
  root["data"] = data.isNull() ? Json::Value(Json::objectValue) : data;
  const std::string text = Compact(root);
  // The lambda captures by value because the caller's strings may be gone when it runs. c_str() is
  // taken inside it for the same reason: a pointer taken here would refer to the outer strings.
  S().Post([=] { cb(code, notification_id, tid.c_str(), text.c_str(), "", user_data); });
}

// One team operation: a scripted failure answers at once; otherwise `change` runs under
// the team lock, fills `data` and gives the code.
template <typename Change>
void Operate(const char* fn, int notification_id, const char* tid, nim_team_opt_cb_func cb,
             const void* user_data, Change change) {
  // Read before the team lock is taken, so the login mutex and the team mutex are never held
  // together.
  const std::string me = Me();
  Json::Value data(Json::objectValue);
  // A copy that change receives by non-const reference: creation writes the new id into it, and
  // the answer below then carries that id.
  std::string team_id = Text(tid);
  // A nonzero code from here skips change altogether, so a scripted failure leaves the teams
  // untouched and data empty, even when the arguments were bad as well.
  int code = S().Failure(fn);
  if (!code) {
    // The lock ends with this block, so the answer is serialized and posted without holding it.
    std::lock_guard<std::mutex> lock(T().mutex);
    // Runs before Operate returns, which is why the callers' lambdas may capture their raw char
    // pointers by reference. Data filled in before an error code is returned is still sent.
    code = change(me, team_id, data);
  }
  Answer(cb, user_data, code, notification_id, team_id, data);
}

// Needs the team lock and an existing team, since the [] would otherwise create one.
void Touch(const std::string& tid) {
  T().teams[tid]["update_timetag"] = static_cast<Json::Int64>(NowMs());
}

}  // namespace

NIM_EXPORT void nim_team_reg_team_event_cb(const char* json_extension, nim_team_event_cb_func cb,
                                           const void* user_data) {
  Rec("nim_team_reg_team_event_cb", json_extension, cb, user_data);
  // The name is the key under which nim_sim_team_notify finds the callback again, so both strings
  // must stay the same. The function pointer loses its type here and gets it back through RegFn
  // there.
  S().Register("nim_team_reg_team_event_cb", reinterpret_cast<void*>(cb), user_data);
}

NIM_EXPORT void nim_team_create_team_async(const char* team_info, const char* jsonlist_uids,
                                           const char* invitation_postscript,
                                           const char* json_extension, nim_team_opt_cb_func cb,
                                           const void* user_data) {
  Rec("nim_team_create_team_async", team_info, jsonlist_uids, invitation_postscript,
      json_extension, cb, user_data);
  // The empty id stands in until the lambda assigns one; a refused creation is answered with it.
  Operate("nim_team_create_team_async", kCreate, "", cb, user_data,
          [&](const std::string& me, std::string& tid, Json::Value& data) {
            Json::Value info, uids;
            if (!Parse(Text(team_info), info) || !info.isObject()) return kBadParam;
            // A missing or unusable list is no error here, unlike for an invitation: the team
            // starts with its owner alone. Given ["a", ""], the empty entry discards "a" as well.
            if (!StringList(jsonlist_uids, uids)) uids = Json::Value(Json::arrayValue);
            // Both limits are checked before a number is drawn or anything stored, so a refusal
            // changes nothing and leaves no gap in the ids.
            if (T().teams.size() >= kMaxTeams) return kTeamLimit;
            // The 1 is the creator: 1999 listed accounts make 2000 and pass, 2000 would make 2001
            // and are refused.
            if (uids.size() + 1 > kMaxTeamMembers) return kMemberLimit;
            // The first team gets "20001", the next one "20002".
            tid = std::to_string(T().next_tid++);
            Json::Value team = NewTeam(tid);
            // Lays the caller's keys over the defaults. tid must match the map key and creator
            // must be the logged-in account, so neither is taken from the request.
            for (const std::string& key : info.getMemberNames())
              if (key != "tid" && key != "creator") team[key] = info[key];
            team["creator"] = me;
            T().teams[tid] = team;
            auto& members = T().members[tid];
            // The owner goes in first and the loop skips his id; otherwise a list naming the
            // creator would replace this entry with an ordinary member and leave the team without
            // an owner.
            members[me] = NewMember(tid, me, kOwner);
            for (const Json::Value& id : uids)
              if (id.asString() != me) members[id.asString()] = NewMember(tid, id.asString(), kMember);
            // Comes after the members are stored, because TeamFor takes member_count and
            // member_valid from them.
            data["team_info"] = TeamFor(tid, me);
            return kOk;
          });
}

NIM_EXPORT void nim_team_invite_async(const char* tid, const char* jsonlist_uids,
                                      const char* invitation_postscript,
                                      const char* json_extension, nim_team_opt_cb_func cb,
                                      const void* user_data) {
  Rec("nim_team_invite_async", tid, jsonlist_uids, invitation_postscript, json_extension, cb,
      user_data);
  Operate("nim_team_invite_async", kInvite, tid, cb, user_data,
          [&](const std::string& me, std::string& id, Json::Value& data) {
            Json::Value uids;
            // Arguments are judged before the team is looked up, so a bad list for an unknown team
            // gives kBadParam.
            if (!StringList(jsonlist_uids, uids)) return kBadParam;
            if (!Known(id)) return kNotFound;
            // Membership is enough to invite; no role is asked for.
            if (!MemberOf(id, me)) return kForbidden;
            size_t added = 0;
            // Counts the accounts that would be new before anyone is added, so the list goes in
            // whole or not at all. With 1999 members and a list of one present and one new
            // account, added is 1 and 2000 passes; with two new ones 2001 is refused.
            for (const Json::Value& uid : uids) added += MemberOf(id, uid.asString()) ? 0 : 1;
            if (T().members[id].size() + added > kMaxTeamMembers) return kMemberLimit;
            // Present members are skipped so that their role, nick and mute state are not reset.
            // The repeated lookup also covers an id listed twice.
            for (const Json::Value& uid : uids)
              if (!MemberOf(id, uid.asString()))
                T().members[id][uid.asString()] = NewMember(id, uid.asString(), kMember);
            // The list goes back as it was sent, including accounts that were members already.
            data["ids"] = uids;
            data["attach"] = Text(invitation_postscript);
            return kOk;
          });
}

NIM_EXPORT void nim_team_kick_async(const char* tid, const char* jsonlist_uids,
                                    const char* json_extension, nim_team_opt_cb_func cb,
                                    const void* user_data) {
  Rec("nim_team_kick_async", tid, jsonlist_uids, json_extension, cb, user_data);
  Operate("nim_team_kick_async", kKick, tid, cb, user_data,
          [&](const std::string& me, std::string& id, Json::Value& data) {
            Json::Value uids;
            if (!StringList(jsonlist_uids, uids)) return kBadParam;
            if (!Known(id)) return kNotFound;
            const Json::Value* mine = MemberOf(id, me);
            // Owner and managers pass, ordinary members and outsiders do not.
            if (!mine || Int(*mine, "type") == kMember) return kForbidden;
            // An owner in the list is passed over without an error, so the team keeps one. A
            // manager may name himself, which erases the entry that mine points to; do not read
            // mine after this loop.
            for (const Json::Value& uid : uids)
              if (!IsOwner(id, uid.asString())) T().members[id].erase(uid.asString());
            data["ids"] = uids;
            return kOk;
          });
}

NIM_EXPORT void nim_team_leave_async(const char* tid, const char* json_extension,
                                     nim_team_opt_cb_func cb, const void* user_data) {
  Rec("nim_team_leave_async", tid, json_extension, cb, user_data);
  Operate("nim_team_leave_async", kLeave, tid, cb, user_data,
          [&](const std::string& me, std::string& id, Json::Value& data) {
            if (!Known(id)) return kNotFound;
            if (!MemberOf(id, me) || IsOwner(id, me)) return kForbidden;  // owners transfer first
            // The owner was turned away above, so somebody is still in the team after this.
            T().members[id].erase(me);
            data["id"] = me;
            return kOk;
          });
}

NIM_EXPORT void nim_team_dismiss_async(const char* tid, const char* json_extension,
                                       nim_team_opt_cb_func cb, const void* user_data) {
  Rec("nim_team_dismiss_async", tid, json_extension, cb, user_data);
  Operate("nim_team_dismiss_async", kDismiss, tid, cb, user_data,
          [&](const std::string& me, std::string& id, Json::Value&) {
            if (!Known(id)) return kNotFound;
            if (!IsOwner(id, me)) return kForbidden;
            // Both maps have to lose the tid: leftover members would still be found by the member
            // queries, which do not check that the team exists.
            T().teams.erase(id);
            T().members.erase(id);
            return kOk;
          });
}

NIM_EXPORT void nim_team_update_team_info_async(const char* tid, const char* json_info,
                                                const char* json_extension,
                                                nim_team_opt_cb_func cb, const void* user_data) {
  Rec("nim_team_update_team_info_async", tid, json_info, json_extension, cb, user_data);
  Operate("nim_team_update_team_info_async", kUpdate, tid, cb, user_data,
          [&](const std::string& me, std::string& id, Json::Value& data) {
            Json::Value info;
            if (!Parse(Text(json_info), info) || !info.isObject()) return kBadParam;
            if (!Known(id)) return kNotFound;
            // Any member may change the team's data, not just the owner or a manager.
            if (!MemberOf(id, me)) return kForbidden;
            // Stores the given keys except these three: tid is the map key, creator changes
            // through a transfer, and member_count is computed by TeamFor.
            for (const std::string& key : info.getMemberNames())
              if (key != "tid" && key != "creator" && key != "member_count")
                T().teams[id][key] = info[key];
            // Placed after the loop so that the clock wins over an update_timetag sent by the
            // caller.
            Touch(id);
            data["team_info"] = TeamFor(id, me);
            return kOk;
          });
}

NIM_EXPORT void nim_team_apply_join_async(const char* tid, const char* reason,
                                          const char* json_extension, nim_team_opt_cb_func cb,
                                          const void* user_data) {
  Rec("nim_team_apply_join_async", tid, reason, json_extension, cb, user_data);
  Operate("nim_team_apply_join_async", kApplyJoin, tid, cb, user_data,
          [&](const std::string&, std::string& id, Json::Value&) {
            // The application is not stored; the answer just tells whether the team exists.
            // Passing an application therefore does not depend on an earlier call of this one.
            return Known(id) ? kOk : kNotFound;
          });
}

NIM_EXPORT void nim_team_pass_join_apply_async(const char* tid, const char* applicant_id,
                                               const char* json_extension,
                                               nim_team_opt_cb_func cb, const void* user_data) {
  Rec("nim_team_pass_join_apply_async", tid, applicant_id, json_extension, cb, user_data);
  Operate("nim_team_pass_join_apply_async", kPassJoinApply, tid, cb, user_data,
          [&](const std::string& me, std::string& id, Json::Value& data) {
            const std::string applicant = Text(applicant_id);
            if (!Known(id)) return kNotFound;
            if (!MemberOf(id, me)) return kForbidden;
            // An applicant who is already in keeps his entry, and the answer is still kOk, so
            // passing twice does no harm.
            if (!MemberOf(id, applicant)) {
              // Tests with >= because one more is about to join: 1999 members leave room for the
              // last, 2000 do not.
              if (T().members[id].size() >= kMaxTeamMembers) return kMemberLimit;
              T().members[id][applicant] = NewMember(id, applicant, kMember);
            }
            data["id"] = applicant;
            return kOk;
          });
}

NIM_EXPORT void nim_team_reject_join_apply_async(const char* tid, const char* applicant_id,
                                                 const char* reason, const char* json_extension,
                                                 nim_team_opt_cb_func cb,
                                                 const void* user_data) {
  Rec("nim_team_reject_join_apply_async", tid, applicant_id, reason, json_extension, cb,
      user_data);
  Operate("nim_team_reject_join_apply_async", kRejectJoinApply, tid, cb, user_data,
          [&](const std::string&, std::string& id, Json::Value& data) {
            // Set before the team is checked, so the answer names the applicant even with
            // kNotFound.
            data["id"] = Text(applicant_id);
            return Known(id) ? kOk : kNotFound;
          });
}

namespace {
// Adding and removing managers differ in the role written, so both run through here with type as
// kManager or kMember.
void SetManagers(const char* fn, int notification_id, const char* tid, const char* ids,
                 int type, nim_team_opt_cb_func cb, const void* user_data) {
  Operate(fn, notification_id, tid, cb, user_data,
          [&](const std::string& me, std::string& id, Json::Value& data) {
            Json::Value uids;
            if (!StringList(ids, uids)) return kBadParam;
            if (!Known(id)) return kNotFound;
            if (!IsOwner(id, me)) return kForbidden;
            // Accounts outside the team are skipped, and the owner keeps his role, since
            // overwriting it would leave nobody who passes the check above. The answer still lists
            // the ids as they were sent.
            for (const Json::Value& uid : uids)
              if (Json::Value* m = MemberOf(id, uid.asString()))
                if (Int(*m, "type") != kOwner) (*m)["type"] = type;
            data["ids"] = uids;
            return kOk;
          });
}
}  // namespace

NIM_EXPORT void nim_team_add_managers_async(const char* tid, const char* jsonlist_admin_ids,
                                            const char* json_extension, nim_team_opt_cb_func cb,
                                            const void* user_data) {
  Rec("nim_team_add_managers_async", tid, jsonlist_admin_ids, json_extension, cb, user_data);
  SetManagers("nim_team_add_managers_async", kAddManagers, tid, jsonlist_admin_ids, kManager, cb,
              user_data);
}

NIM_EXPORT void nim_team_remove_managers_async(const char* tid, const char* jsonlist_admin_ids,
                                               const char* json_extension,
                                               nim_team_opt_cb_func cb, const void* user_data) {
  Rec("nim_team_remove_managers_async", tid, jsonlist_admin_ids, json_extension, cb, user_data);
  // Removal here means demotion to kMember; the account stays in the team.
  SetManagers("nim_team_remove_managers_async", kRemoveManagers, tid, jsonlist_admin_ids, kMember,
              cb, user_data);
}

NIM_EXPORT void nim_team_transfer_team_async(const char* tid, const char* new_owner_id,
                                             bool is_leave, const char* json_extension,
                                             nim_team_opt_cb_func cb, const void* user_data) {
  Rec("nim_team_transfer_team_async", tid, new_owner_id, is_leave, json_extension, cb, user_data);
  Operate("nim_team_transfer_team_async", kTransfer, tid, cb, user_data,
          [&](const std::string& me, std::string& id, Json::Value& data) {
            const std::string owner = Text(new_owner_id);
            if (!Known(id)) return kNotFound;
            if (!IsOwner(id, me)) return kForbidden;
            Json::Value* next = MemberOf(id, owner);
            // The new owner must be in the team already. Naming oneself has to be refused, because
            // the steps below would first set kOwner and then demote or erase that same entry,
            // leaving no owner.
            if (!next || owner == me) return kBadParam;
            (*next)["type"] = kOwner;
            // The stored creator follows the ownership, so it names the present owner and not the
            // account that first made the team.
            T().teams[id]["creator"] = owner;
            // The former owner loses his role either way; if he stays, he becomes an ordinary
            // member, not a manager.
            if (is_leave)
              T().members[id].erase(me);
            else
              (*MemberOf(id, me))["type"] = kMember;
            data["id"] = owner;
            data["leave"] = is_leave;
            return kOk;
          });
}

namespace {
// Changes the member named by `info` ("tid", and "accid" unless it is the user's own).
void UpdateMember(const char* fn, int notification_id, const char* info, bool own,
                  nim_team_opt_cb_func cb, const void* user_data) {
  Json::Value in;
  // Parsed outside the operation because Operate needs the tid as an argument. The verdict is kept
  // and reported inside the lambda, so a bad info is still answered through the callback.
  const bool parsed = Parse(Text(info), in) && in.isObject();
  const std::string tid = parsed ? Str(in, "tid") : std::string();
  Operate(fn, notification_id, tid.c_str(), cb, user_data,
          [&](const std::string& me, std::string& id, Json::Value& data) {
            // Has to come first: a failed parse leaves the tid empty, and the team check would
            // then report kNotFound instead of kBadParam.
            if (!parsed) return kBadParam;
            if (!Known(id)) return kNotFound;
            // For the user's own entry an "accid" in info is ignored.
            Json::Value* m = MemberOf(id, own ? me : Str(in, "accid"));
            // The caller must be in the team too. An outsider gets the same kNotFound as a missing
            // member, where other operations answer kForbidden.
            if (!m || !MemberOf(id, me)) return kNotFound;
            // The list limits what info can change: keys such as "type" or "mute" have no effect,
            // and for another member just the nick is taken.
            const std::vector<const char*> keys =
                own ? std::vector<const char*>{"nick", "bits", "custom"}
                    : std::vector<const char*>{"nick"};
            // A key that is absent keeps its value; {"nick": "x"} leaves bits and custom alone.
            for (const char* key : keys)
              if (in.isMember(key)) (*m)[key] = in[key];
            (*m)["update_timetag"] = static_cast<Json::Int64>(NowMs());
            data["team_member"] = *m;
            return kOk;
          });
}
}  // namespace

NIM_EXPORT void nim_team_update_my_property_async(const char* info, const char* json_extension,
                                                  nim_team_opt_cb_func cb,
                                                  const void* user_data) {
  Rec("nim_team_update_my_property_async", info, json_extension, cb, user_data);
  UpdateMember("nim_team_update_my_property_async", kUpdateMyProperty, info, true, cb, user_data);
}

NIM_EXPORT void nim_team_update_other_nick_async(const char* info, const char* json_extension,
                                                 nim_team_opt_cb_func cb, const void* user_data) {
  Rec("nim_team_update_other_nick_async", info, json_extension, cb, user_data);
  UpdateMember("nim_team_update_other_nick_async", kUpdateOtherNick, info, false, cb, user_data);
}

NIM_EXPORT void nim_team_accept_invitation_async(const char* tid, const char* invitor_id,
                                                 const char* json_extension,
                                                 nim_team_opt_cb_func cb,
                                                 const void* user_data) {
  Rec("nim_team_accept_invitation_async", tid, invitor_id, json_extension, cb, user_data);
  Operate("nim_team_accept_invitation_async", kAcceptInvitation, tid, cb, user_data,
          [&](const std::string& me, std::string& id, Json::Value& data) {
            if (!Known(id)) return kNotFound;
            // No earlier invitation is looked for. An invited account is normally a member
            // already, since inviting adds it at once, and then its entry stays as it is.
            if (!MemberOf(id, me)) {
              if (T().members[id].size() >= kMaxTeamMembers) return kMemberLimit;
              T().members[id][me] = NewMember(id, me, kMember);
            }
            data["id"] = me;
            return kOk;
          });
}

NIM_EXPORT void nim_team_reject_invitation_async(const char* tid, const char* invitor_id,
                                                 const char* reason, const char* json_extension,
                                                 nim_team_opt_cb_func cb,
                                                 const void* user_data) {
  Rec("nim_team_reject_invitation_async", tid, invitor_id, reason, json_extension, cb, user_data);
  Operate("nim_team_reject_invitation_async", kRejectInvitation, tid, cb, user_data,
          [&](const std::string&, std::string& id, Json::Value& data) {
            // Names the inviter from the request, not the account that refuses, and is sent with
            // kNotFound as well.
            data["id"] = Text(invitor_id);
            return Known(id) ? kOk : kNotFound;
          });
}

NIM_EXPORT void nim_team_mute_member_async(const char* tid, const char* member_id, bool set_mute,
                                           const char* json_extension, nim_team_opt_cb_func cb,
                                           const void* user_data) {
  Rec("nim_team_mute_member_async", tid, member_id, set_mute, json_extension, cb, user_data);
  Operate("nim_team_mute_member_async", kMuteMember, tid, cb, user_data,
          [&](const std::string& me, std::string& id, Json::Value& data) {
            if (!Known(id)) return kNotFound;
            const Json::Value* mine = MemberOf(id, me);
            if (!mine || Int(*mine, "type") == kMember) return kForbidden;
            Json::Value* m = MemberOf(id, Text(member_id));
            // A missing target gives the same code as a missing team.
            if (!m) return kNotFound;
            (*m)["mute"] = set_mute ? 1 : 0;
            data["id"] = Text(member_id);
            // Sent as a number like the stored field, which the mute list query compares with 1.
            data["mute"] = set_mute ? 1 : 0;
            return kOk;
          });
}

NIM_EXPORT void nim_team_query_team_info_online_async(const char* tid,
                                                      const char* json_extension,
                                                      nim_team_opt_cb_func cb,
                                                      const void* user_data) {
  Rec("nim_team_query_team_info_online_async", tid, json_extension, cb, user_data);
  Operate("nim_team_query_team_info_online_async", kQueryOnline, tid, cb, user_data,
          [&](const std::string& me, std::string& id, Json::Value& data) {
            if (!Known(id)) return kNotFound;
            // The same view of the team as the local query gives, but wrapped in data and subject
            // to scripted failures.
            data["team_info"] = TeamFor(id, me);
            return kOk;
          });
}

NIM_EXPORT void nim_team_query_all_my_teams_async(const char* json_extension,
                                                  nim_team_query_all_my_teams_cb_func cb,
                                                  const void* user_data) {
  Rec("nim_team_query_all_my_teams_async", json_extension, cb, user_data);
  // Taken before the lock, as in Operate. This query bypasses Operate because its callback has no
  // result code to carry a failure.
  const std::string me = Me();
  Json::Value ids(Json::arrayValue);
  {
    std::lock_guard<std::mutex> lock(T().mutex);
    // Goes through the teams in the text order of their ids, so "100" comes before "20".
    for (const auto& team : T().teams)
      if (MemberOf(team.first, me)) ids.append(team.first);
  }
  if (!cb) return;
  // Serialized from the local list after the lock is released, so count and text describe the same
  // moment.
  const std::string text = Compact(ids);
  const int count = static_cast<int>(ids.size());
  S().Post([=] { cb(count, text.c_str(), "", user_data); });
}

NIM_EXPORT void nim_team_query_all_my_teams_info_async(
    const char* json_extension, nim_team_query_all_my_teams_info_cb_func cb,
    const void* user_data) {
  Rec("nim_team_query_all_my_teams_info_async", json_extension, cb, user_data);
  const std::string me = Me();
  Json::Value teams(Json::arrayValue);
  {
    std::lock_guard<std::mutex> lock(T().mutex);
    // Each element is the full view from TeamFor, so member_valid is 1 throughout.
    for (const auto& team : T().teams)
      if (MemberOf(team.first, me)) teams.append(TeamFor(team.first, me));
  }
  if (!cb) return;
  const std::string text = Compact(teams);
  const int count = static_cast<int>(teams.size());
  S().Post([=] { cb(count, text.c_str(), "", user_data); });
}

NIM_EXPORT void nim_team_query_team_members_async(const char* tid, bool include_user_info,
                                                  const char* json_extension,
                                                  nim_team_query_team_members_cb_func cb,
                                                  const void* user_data) {
  Rec("nim_team_query_team_members_async", tid, include_user_info, json_extension, cb,
      user_data);
  // Copied because the callback runs later, when the caller's tid may no longer be valid.
  const std::string id = Text(tid);
  Json::Value list(Json::arrayValue);
  {
    std::lock_guard<std::mutex> lock(T().mutex);
    // An unknown team leaves the list empty, and find avoids creating it.
    auto team = T().members.find(id);
    if (team != T().members.end())
      for (const auto& m : team->second) list.append(m.second);
  }
  if (!cb) return;
  const std::string text = Compact(list);
  const int count = static_cast<int>(list.size());
  // The flag is handed back to the callback and does not change the contents of the list.
  S().Post([=] { cb(id.c_str(), count, include_user_info, text.c_str(), "", user_data); });
}

NIM_EXPORT void nim_team_query_team_member_async(const char* tid, const char* user_id,
                                                 const char* json_extension,
                                                 nim_team_query_team_member_cb_func cb,
                                                 const void* user_data) {
  Rec("nim_team_query_team_member_async", tid, user_id, json_extension, cb, user_data);
  const std::string id = Text(tid), user = Text(user_id);
  std::string text;
  {
    std::lock_guard<std::mutex> lock(T().mutex);
    // Turned into text under the lock, since the pointer must not be used after it. The text stays
    // empty if there is no such member.
    if (const Json::Value* m = MemberOf(id, user)) text = Compact(*m);
  }
  if (cb) S().Post([=] { cb(id.c_str(), user.c_str(), text.c_str(), "", user_data); });
}

NIM_EXPORT void nim_team_query_team_info_async(const char* tid, const char* json_extension,
                                               nim_team_query_team_info_cb_func cb,
                                               const void* user_data) {
  Rec("nim_team_query_team_info_async", tid, json_extension, cb, user_data);
  const std::string me = Me(), id = Text(tid);
  std::string text;
  {
    std::lock_guard<std::mutex> lock(T().mutex);
    if (Known(id)) text = Compact(TeamFor(id, me));
  }
  // An unknown team is still answered, with an empty text, so a waiting client is not left without
  // a callback.
  if (cb) S().Post([=] { cb(id.c_str(), text.c_str(), "", user_data); });
}

NIM_EXPORT void nim_team_query_mute_list_online_async(const char* tid,
                                                      const char* json_extension,
                                                      nim_team_query_mute_list_cb_func cb,
                                                      const void* user_data) {
  Rec("nim_team_query_mute_list_online_async", tid, json_extension, cb, user_data);
  const std::string id = Text(tid);
  // Asked for here because this query has a result code but, with its extra count, does not fit
  // the callback that Operate serves.
  int code = S().Failure("nim_team_query_mute_list_online_async");
  Json::Value list(Json::arrayValue);
  if (!code) {
    std::lock_guard<std::mutex> lock(T().mutex);
    code = Known(id) ? kOk : kNotFound;
    auto team = T().members.find(id);
    // Collects whole member objects, so the client need not query the muted members one by one.
    if (team != T().members.end())
      for (const auto& m : team->second)
        if (Int(m.second, "mute") == 1) list.append(m.second);
  }
  if (!cb) return;
  const std::string text = Compact(list);
  const int count = static_cast<int>(list.size());
  S().Post([=] { cb(code, count, id.c_str(), text.c_str(), "", user_data); });
}

NIM_EXPORT char* nim_team_query_team_member_block(const char* tid, const char* user_id) {
  Rec("nim_team_query_team_member_block", tid, user_id);
  std::lock_guard<std::mutex> lock(T().mutex);
  const Json::Value* m = MemberOf(Text(tid), Text(user_id));
  // The copy is made while the lock is held, because m points into the map. The caller owns the
  // result.
  return m ? Dup(Compact(*m)) : nullptr;
}

NIM_EXPORT char* nim_team_query_team_info_block(const char* tid) {
  Rec("nim_team_query_team_info_block", tid);
  // Me() has to stay above the lock, so that the two mutexes are not nested.
  const std::string me = Me(), id = Text(tid);
  std::lock_guard<std::mutex> lock(T().mutex);
  return Known(id) ? Dup(Compact(TeamFor(id, me))) : nullptr;
}

// ---- test controls ----

NIM_EXPORT bool nim_sim_team_put(const char* team_json, const char* members_json) {
  Json::Value team, members;
  // Everything about the arguments is checked before the lock and the first change, so false
  // leaves the stored teams as they were.
  if (!Parse(Text(team_json), team) || !team.isObject() || Str(team, "tid").empty()) return false;
  if (!Parse(Text(members_json), members) || !members.isArray() ||
      members.size() > kMaxTeamMembers)
    return false;
  // The accid becomes the map key, so an entry without one is refused.
  for (const Json::Value& m : members)
    if (Str(m, "accid").empty()) return false;
  const std::string tid = Str(team, "tid");
  Json::Value stored = NewTeam(tid);
  // Unlike creation, this takes every key as given, creator and timestamps included, so a test can
  // set up any state.
  for (const std::string& key : team.getMemberNames()) stored[key] = team[key];
  std::lock_guard<std::mutex> lock(T().mutex);
  // Replacing a known team is allowed even at the limit, because the number of teams does not
  // grow.
  if (!Known(tid) && T().teams.size() >= kMaxTeams) return false;
  T().teams[tid] = stored;
  auto& list = T().members[tid];
  // The given members replace the earlier ones instead of being merged with them.
  list.clear();
  for (const Json::Value& m : members) {
    Json::Value member = NewMember(tid, Str(m, "accid"), static_cast<int>(Int(m, "type")));
    for (const std::string& key : m.getMemberNames()) member[key] = m[key];
    // Written after the caller's keys, so a different tid inside the member object cannot
    // contradict the team it is stored under.
    member["tid"] = tid;
    // If an accid is listed twice, the later entry replaces the earlier one.
    list[Str(m, "accid")] = member;
  }
  return true;
}

NIM_EXPORT bool nim_sim_team_notify(int res_code, int notification_id, const char* tid,
                                    const char* result) {
  const Registration r = S().Registered("nim_team_reg_team_event_cb");
  // False tells the test that nobody is registered and nothing was posted.
  if (!r.fn) return false;
  // The strings below cannot represent null, so it is remembered separately; this lets a test
  // deliver real null pointers to the handler.
  const bool null_tid = tid == nullptr, null_result = result == nullptr;
  const std::string id = Text(tid), text = Text(result);
  // Captures the registration by value, so the callback and user_data found above are used even if
  // another is registered before this runs.
  S().Post([=] {
    RegFn<nim_team_event_cb_func>(r)(res_code, notification_id, null_tid ? nullptr : id.c_str(),
                                     null_result ? nullptr : text.c_str(), "", r.user_data);
  });
  // True means that the notification was posted, not that the handler has already run.
  return true;
}
