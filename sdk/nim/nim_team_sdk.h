/*
 * Gives a client plain C functions to create teams, change their membership and roles, and read
 * them back. The _async calls return nothing: the outcome reaches the callback passed with the
 * call, along with the caller's user_data pointer. Operations that change a team share one
 * callback type, while most queries have types shaped to their results, some of them without a
 * result code. Notifications go to the callback set by nim_team_reg_team_event_cb, which therefore
 * has to be registered before the first one that matters.
 */
#pragma once

/*
 * The team (group) exports of the IM SDK library. Team and member records are JSON
 * objects, account lists JSON arrays of strings. A team operation answers through a
 * nim_team_opt_cb_func with the notification id of the operation and a result text
 * {"data": {...}} whose keys depend on that id; the registered team-event callback gets
 * the notifications of the same shape.
 */

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* For a creation, tid is the id of the new team, since the request has none to give. The
   simulation passes tid and result from strings held by the posted call, so a handler copies
   whatever it needs after it returns. A failed operation still carries a data object, which may be
   empty. */
typedef void (*nim_team_opt_cb_func)(int res_code, int notification_id, const char* tid,
                                     const char* result, const char* json_extension,
                                     const void* user_data);
/* Same signature as the operation callback, so one handler can serve both. A simulated
   notification can pass a null tid or a null result here, so a handler tests both pointers before
   use. */
typedef nim_team_opt_cb_func nim_team_event_cb_func;
/* result is a JSON array of team id strings and team_count its length; an account that is in no
   team gets 0 and an empty array. */
typedef void (*nim_team_query_all_my_teams_cb_func)(int team_count, const char* result,
                                                    const char* json_extension,
                                                    const void* user_data);
/* Here the array holds whole team objects instead of ids. The compiler accepts a handler of one
   query for the other, but its parsing would not fit. */
typedef nim_team_query_all_my_teams_cb_func nim_team_query_all_my_teams_info_cb_func;
/* There is no result code: the simulation reports an unknown team by an empty result text, so a
   handler checks for that before parsing JSON. */
typedef void (*nim_team_query_team_info_cb_func)(const char* tid, const char* result,
                                                 const char* json_extension,
                                                 const void* user_data);
typedef void (*nim_team_query_team_member_cb_func)(const char* tid, const char* user_id,
                                                   const char* result,
                                                   const char* json_extension,
                                                   const void* user_data);
/* include_user_info is the flag of the request handed back. An unknown team arrives as a count of
   0 with an empty array, not as an error. */
typedef void (*nim_team_query_team_members_cb_func)(const char* tid, int member_count,
                                                    bool include_user_info, const char* result,
                                                    const char* json_extension,
                                                    const void* user_data);
/* This query does report a result code, and it comes before the count; a failure has a count of 0
   and an empty array. */
typedef void (*nim_team_query_mute_list_cb_func)(int res_code, int member_count,
                                                 const char* tid, const char* result,
                                                 const char* json_extension,
                                                 const void* user_data);

void nim_team_reg_team_event_cb(const char* json_extension, nim_team_event_cb_func cb,
                                const void* user_data);
/* The creator becomes owner without being listed in jsonlist_uids. */
void nim_team_create_team_async(const char* team_info, const char* jsonlist_uids,
                                const char* invitation_postscript, const char* json_extension,
                                nim_team_opt_cb_func cb, const void* user_data);
void nim_team_invite_async(const char* tid, const char* jsonlist_uids,
                           const char* invitation_postscript, const char* json_extension,
                           nim_team_opt_cb_func cb, const void* user_data);
void nim_team_kick_async(const char* tid, const char* jsonlist_uids, const char* json_extension,
                         nim_team_opt_cb_func cb, const void* user_data);
void nim_team_leave_async(const char* tid, const char* json_extension, nim_team_opt_cb_func cb,
                          const void* user_data);
void nim_team_dismiss_async(const char* tid, const char* json_extension,
                            nim_team_opt_cb_func cb, const void* user_data);
/* json_info is a partial team object: keys left out keep their stored values. */
void nim_team_update_team_info_async(const char* tid, const char* json_info,
                                     const char* json_extension, nim_team_opt_cb_func cb,
                                     const void* user_data);
void nim_team_apply_join_async(const char* tid, const char* reason, const char* json_extension,
                               nim_team_opt_cb_func cb, const void* user_data);
void nim_team_pass_join_apply_async(const char* tid, const char* applicant_id,
                                    const char* json_extension, nim_team_opt_cb_func cb,
                                    const void* user_data);
void nim_team_reject_join_apply_async(const char* tid, const char* applicant_id,
                                      const char* reason, const char* json_extension,
                                      nim_team_opt_cb_func cb, const void* user_data);
void nim_team_add_managers_async(const char* tid, const char* jsonlist_admin_ids,
                                 const char* json_extension, nim_team_opt_cb_func cb,
                                 const void* user_data);
void nim_team_remove_managers_async(const char* tid, const char* jsonlist_admin_ids,
                                    const char* json_extension, nim_team_opt_cb_func cb,
                                    const void* user_data);
/* With is_leave the former owner also drops out of the team; without it he stays on as an ordinary
   member. */
void nim_team_transfer_team_async(const char* tid, const char* new_owner_id, bool is_leave,
                                  const char* json_extension, nim_team_opt_cb_func cb,
                                  const void* user_data);
/* There is no tid parameter: info itself must hold "tid", beside the properties to change. */
void nim_team_update_my_property_async(const char* info, const char* json_extension,
                                       nim_team_opt_cb_func cb, const void* user_data);
/* info needs "tid" and "accid" to find the member, and "nick" for the new value. */
void nim_team_update_other_nick_async(const char* info, const char* json_extension,
                                      nim_team_opt_cb_func cb, const void* user_data);
void nim_team_accept_invitation_async(const char* tid, const char* invitor_id,
                                      const char* json_extension, nim_team_opt_cb_func cb,
                                      const void* user_data);
void nim_team_reject_invitation_async(const char* tid, const char* invitor_id,
                                      const char* reason, const char* json_extension,
                                      nim_team_opt_cb_func cb, const void* user_data);
void nim_team_mute_member_async(const char* tid, const char* member_id, bool set_mute,
                                const char* json_extension, nim_team_opt_cb_func cb,
                                const void* user_data);
void nim_team_query_all_my_teams_async(const char* json_extension,
                                       nim_team_query_all_my_teams_cb_func cb,
                                       const void* user_data);
void nim_team_query_all_my_teams_info_async(const char* json_extension,
                                            nim_team_query_all_my_teams_info_cb_func cb,
                                            const void* user_data);
void nim_team_query_team_members_async(const char* tid, bool include_user_info,
                                       const char* json_extension,
                                       nim_team_query_team_members_cb_func cb,
                                       const void* user_data);
void nim_team_query_team_member_async(const char* tid, const char* user_id,
                                      const char* json_extension,
                                      nim_team_query_team_member_cb_func cb,
                                      const void* user_data);
void nim_team_query_team_info_async(const char* tid, const char* json_extension,
                                    nim_team_query_team_info_cb_func cb, const void* user_data);
/* Unlike the query above, this answers through the operation callback, with a result code and the
   team under data.team_info rather than as the bare result. */
void nim_team_query_team_info_online_async(const char* tid, const char* json_extension,
                                           nim_team_opt_cb_func cb, const void* user_data);
void nim_team_query_mute_list_online_async(const char* tid, const char* json_extension,
                                           nim_team_query_mute_list_cb_func cb,
                                           const void* user_data);
/* Blocking local queries: the record's JSON text, or null for an unknown team or member;
 * released with nim_global_free_buf. */
char* nim_team_query_team_member_block(const char* tid, const char* user_id);
char* nim_team_query_team_info_block(const char* tid);

#ifdef __cplusplus
}
#endif
