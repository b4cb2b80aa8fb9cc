/*
 * Declares the C boundary between the client and the chat-room library, with callback types first,
 * then direct calls, callback-taking queries and operations, and registrations. Control starts
 * with init and the registrations, then enter, whose progress arrives at the registered enter
 * callback. Exit and message sending return nothing and report through their registered callbacks
 * in the same way. The functions ending in _async instead carry their callback with each call, so
 * one request is matched to its answer by the user-data pointer. The room id runs through nearly
 * every call and callback, so several rooms can share one set of registered callbacks.
 */
#pragma once

/*
 * The C exports of the IM SDK's chat-room library (libnim_chatroom.so) as the client
 * calls them. Room ids are signed 64-bit numbers; texts are NUL-terminated UTF-8;
 * structured arguments and results are compact JSON texts. An asynchronous function
 * takes a callback and an opaque user-data pointer last and hands the pointer back as
 * the callback's last argument, on the library's own thread, never inside the call.
 */

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One enter request leads to several calls. The simulation sends steps 1 to 4 with code 200 and an
   empty result, then step 5 with the final code and, on success, an object holding room_info and
   my_info. A client must therefore not take code 200 at an early step for a finished entry. */
typedef void (*nim_chatroom_enter_cb_func)(int64_t room_id, int step, int error_code,
                                           const char* result, const char* ext,
                                           const void* user_data);
typedef void (*nim_chatroom_exit_cb_func)(int64_t room_id, int error_code, int exit_reason,
                                          const char* ext, const void* user_data);
/* The result is the message as the library completed it, with room_id, from_id and msg_id filled
   in, so the sender learns the assigned id here. */
typedef void (*nim_chatroom_send_msg_ack_cb_func)(int64_t room_id, int error_code,
                                                  const char* result, const char* ext,
                                                  const void* user_data);
/* The simulation calls the notification callback through this type too, so the two signatures have
   to stay identical. */
typedef void (*nim_chatroom_receive_msg_cb_func)(int64_t room_id, const char* content,
                                                 const char* ext, const void* user_data);
typedef void (*nim_chatroom_receive_notification_cb_func)(int64_t room_id, const char* content,
                                                          const char* ext,
                                                          const void* user_data);
typedef void (*nim_chatroom_link_condition_cb_func)(int64_t room_id, int condition,
                                                    const char* ext, const void* user_data);
/* The answer of a query: a JSON text (an object or an array, by query). */
typedef void (*nim_chatroom_result_cb_func)(int64_t room_id, int error_code, const char* result,
                                            const char* ext, const void* user_data);
/* The answer of an operation that has no result text. */
typedef void (*nim_chatroom_code_cb_func)(int64_t room_id, int error_code, const char* ext,
                                          const void* user_data);

/* Comes before nim_chatroom_enter, which returns false in the simulation until this has been
   called. */
bool nim_chatroom_init(const char* ext);
/* Drops the registrations together with the rooms, so a client that starts again has to register
   its callbacks anew. */
void nim_chatroom_cleanup(const char* ext);
/* True when the request was taken; the steps arrive at the enter callback. */
bool nim_chatroom_enter(int64_t room_id, const char* request_enter_data, const char* enter_info,
                        const char* ext);
void nim_chatroom_exit(int64_t room_id, const char* ext);
/* Answers at once from the current state, without a callback: the simulation returns 1 for an
   entered room and 2 for any other. */
int nim_chatroom_get_login_state(int64_t room_id, const char* ext);
void nim_chatroom_send_msg(int64_t room_id, const char* msg, const char* ext);
void nim_chatroom_set_proxy(int type, const char* host, int port, const char* user,
                            const char* password);

void nim_chatroom_get_info_async(int64_t room_id, const char* ext, nim_chatroom_result_cb_func cb,
                                 const void* user_data);
/* The query is an object with whole numbers "offset" and "limit". The answer is an array of member
   records. */
void nim_chatroom_get_members_online_async(int64_t room_id, const char* query, const char* ext,
                                           nim_chatroom_result_cb_func cb, const void* user_data);
void nim_chatroom_get_members_by_ids_online_async(int64_t room_id, const char* ids,
                                                  const char* ext, nim_chatroom_result_cb_func cb,
                                                  const void* user_data);
/* The query's "limit" caps the answer, which the simulation gives newest message first. */
void nim_chatroom_get_msg_history_online_async(int64_t room_id, const char* query,
                                               const char* ext, nim_chatroom_result_cb_func cb,
                                               const void* user_data);
void nim_chatroom_kick_member_async(int64_t room_id, const char* account_id,
                                    const char* notify_ext, const char* ext,
                                    nim_chatroom_code_cb_func cb, const void* user_data);
void nim_chatroom_set_member_attribute_async(int64_t room_id, const char* change,
                                             const char* ext, nim_chatroom_result_cb_func cb,
                                             const void* user_data);
void nim_chatroom_temp_mute_member_async(int64_t room_id, const char* account_id,
                                         int64_t duration, bool notify, const char* notify_ext,
                                         const char* ext, nim_chatroom_result_cb_func cb,
                                         const void* user_data);
/* Applies to the account that entered, which is why no account id is passed. */
void nim_chatroom_update_my_role_async(int64_t room_id, const char* info, bool notify,
                                       const char* notify_ext, const char* ext,
                                       nim_chatroom_code_cb_func cb, const void* user_data);
void nim_chatroom_update_room_info_async(int64_t room_id, const char* info, bool notify,
                                         const char* notify_ext, const char* ext,
                                         nim_chatroom_code_cb_func cb, const void* user_data);
/* A key occurs once in the queue: offering it again changes its value and not its place. */
void nim_chatroom_queue_offer_async(int64_t room_id, const char* key, const char* value,
                                    const char* ext, nim_chatroom_code_cb_func cb,
                                    const void* user_data);
/* An empty key takes the item at the head; any other key takes the item that carries it. */
void nim_chatroom_queue_poll_async(int64_t room_id, const char* key, const char* ext,
                                   nim_chatroom_result_cb_func cb, const void* user_data);
void nim_chatroom_queue_list_async(int64_t room_id, const char* ext,
                                   nim_chatroom_result_cb_func cb, const void* user_data);
void nim_chatroom_queue_drop_async(int64_t room_id, const char* ext, nim_chatroom_code_cb_func cb,
                                   const void* user_data);

/* One callback is kept for each kind of event, so a later registration replaces the earlier one
   for all rooms. */
void nim_chatroom_reg_enter_cb(const char* ext, nim_chatroom_enter_cb_func cb,
                               const void* user_data);
void nim_chatroom_reg_exit_cb(const char* ext, nim_chatroom_exit_cb_func cb,
                              const void* user_data);
void nim_chatroom_reg_send_msg_ack_cb(const char* ext, nim_chatroom_send_msg_ack_cb_func cb,
                                      const void* user_data);
void nim_chatroom_reg_receive_msg_cb(const char* ext, nim_chatroom_receive_msg_cb_func cb,
                                     const void* user_data);
void nim_chatroom_reg_receive_notification_cb(const char* ext,
                                              nim_chatroom_receive_notification_cb_func cb,
                                              const void* user_data);
void nim_chatroom_reg_link_condition_cb(const char* ext, nim_chatroom_link_condition_cb_func cb,
                                        const void* user_data);

#ifdef __cplusplus
}
#endif
