/*
 * Declares the C interface through which a client drives the IM library, area by area: callback
 * types, then the functions that take them. Requests go out through these calls, and results and
 * events come back through callbacks passed with one request or registered for later events.
 * Several functions often share a callback type, so changing one typedef affects all of them. C
 * linkage keeps parameter types out of the symbol names, so a prototype that differs from the
 * library's definition still links and goes unnoticed until run time. The headers included at the
 * end follow the closed linkage block and must set their own linkage.
 */
#pragma once

/*
 * The C exports of the IM SDK library (libnim.so) as the client calls them. Texts are
 * NUL-terminated UTF-8; structured arguments and results are compact JSON texts; most
 * functions take a JSON extension text ("ext"). An asynchronous function takes a
 * callback and an opaque user-data pointer last and hands the pointer back, unchanged,
 * as the callback's last argument. Callbacks run on the library's own thread, never
 * inside the call that asked for them. A buffer that a function returns is released
 * with nim_global_free_buf.
 */

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- global ---- */
typedef void (*nim_global_sdk_log_cb_func)(int level, const char* log, const void* user_data);
/* The pointer is passed by value, so the caller's copy still points at the released buffer and
   must not be used again. */
void nim_global_free_buf(void* data);
void nim_global_free_str_buf(char* data);
/* Gives no result, either directly or by callback. The port sits between the host and the
   credentials, and `user` and `password` have the same type, so exchanging them compiles. */
void nim_global_set_proxy(int type, const char* host, int port, const char* user,
                          const char* password);
/* The handler runs on the library's thread, in parallel with the client's own code. It should copy
   `log` if it needs the text later, as nothing here promises that the text outlives the call. */
void nim_global_reg_sdk_log_cb(const char* ext, nim_global_sdk_log_cb_func cb,
                               const void* user_data);

/* ---- client ---- */
typedef void (*nim_json_transport_cb_func)(const char* json, const void* user_data);
/* Serves setting, getting and the sync registration alike. The arguments do not say which one it
   answers, so a shared handler needs user_data to tell them apart. */
typedef void (*nim_client_multiport_push_config_cb_func)(int rescode, const char* content,
                                                         const char* ext,
                                                         const void* user_data);
/* Answers directly with a bool instead of a callback. The two directories are adjacent and of the
   same type, data first, so the compiler cannot catch an exchange. */
bool nim_client_init(const char* app_data_dir, const char* app_install_dir, const char* json);
void nim_client_cleanup(const char* ext);
/* Returning from this call says nothing about the login; the outcome arrives as JSON in `cb`. What
   user_data points to must live until then. */
void nim_client_login(const char* app_key, const char* account, const char* token,
                      const char* ext, nim_json_transport_cb_func cb, const void* user_data);
/* Unlike nim_client_login it takes no callback, so the caller has to learn the outcome elsewhere,
   for example from nim_client_get_login_state. */
void nim_client_relogin(const char* ext);
/* The callback comes later on the library's thread, so state that it uses must not be torn down as
   soon as this returns. */
void nim_client_logout(int logout_type, const char* ext, nim_json_transport_cb_func cb,
                       const void* user_data);
void nim_client_kick_other_client(const char* json);
/* Answers at once, but only for that moment: the library works on its own thread, so the state may
   have changed by the time the caller acts on it. */
int nim_client_get_login_state(const char* ext);
void nim_client_set_multiport_push_config(const char* switch_content, const char* ext,
                                          nim_client_multiport_push_config_cb_func cb,
                                          const void* user_data);
/* Takes no content of its own; the configuration comes back as the callback's `content`, after
   `rescode`. */
void nim_client_get_multiport_push_config(const char* ext,
                                          nim_client_multiport_push_config_cb_func cb,
                                          const void* user_data);
/* This and several registrations below share the callback type of login and logout, which has no
   argument naming the event. One function registered for several events needs a different
   user_data for each. */
void nim_client_reg_disconnect_cb(const char* ext, nim_json_transport_cb_func cb,
                                  const void* user_data);
void nim_client_reg_kickout_cb(const char* ext, nim_json_transport_cb_func cb,
                               const void* user_data);
void nim_client_reg_kickout_other_client_cb(const char* ext, nim_json_transport_cb_func cb,
                                            const void* user_data);
void nim_client_reg_multispot_login_notify_cb(const char* ext, nim_json_transport_cb_func cb,
                                              const void* user_data);
void nim_client_reg_auto_relogin_cb(const char* ext, nim_json_transport_cb_func cb,
                                    const void* user_data);
/* Uses the callback type of the get and set calls instead of the plain JSON one, so its handler
   also receives a result code. */
void nim_client_reg_sync_multiport_push_config_cb(const char* ext,
                                                  nim_client_multiport_push_config_cb_func cb,
                                                  const void* user_data);

/* ---- talk ---- */
typedef void (*nim_talk_file_up_prg_cb_func)(int64_t uploaded_size, int64_t total_size,
                                             const char* ext, const void* user_data);
/* Shared by the registrations for one message and for several. The compiler accepts either handler
   in either place, so the handler has to match the shape of `content`. */
typedef void (*nim_talk_receive_cb_func)(const char* content, const char* ext,
                                         const void* user_data);
/* Carries neither a result code nor an extension text, so success or failure has to be read from
   the JSON in `result`. */
typedef void (*nim_talk_ack_cb_func)(const char* result, const void* user_data);
/* Used both for the answer to nim_talk_recall_msg and for the registered recall notice. */
typedef void (*nim_talk_recall_msg_func)(int rescode, const char* result, const char* ext,
                                         const void* user_data);
/* The only callback type in this header that returns a value. The library needs the answer from
   the call itself, so the handler must decide at once; waiting there for another callback would
   block the thread that has to deliver it. */
typedef bool (*nim_talk_notification_filter_func)(const char* content, const char* ext,
                                                  const void* user_data);
/* `cb` reports upload progress, not whether the message was sent; acknowledgements have their own
   registration, nim_talk_reg_ack_cb. The sizes are 64-bit because a 32-bit int ends at 2147483647
   bytes, just under 2 GiB. */
void nim_talk_send_msg(const char* json_msg, const char* ext, nim_talk_file_up_prg_cb_func cb,
                       const void* user_data);
void nim_talk_stop_send_msg(const char* json_msg, const char* ext);
/* Three texts in a row: the message, the notice, then the extension. Their order is the only thing
   that tells them apart. */
void nim_talk_recall_msg(const char* json_msg, const char* notify, const char* ext,
                         nim_talk_recall_msg_func cb, const void* user_data);
void nim_talk_reg_receive_cb(const char* ext, nim_talk_receive_cb_func cb, const void* user_data);
void nim_talk_reg_receive_msgs_cb(const char* ext, nim_talk_receive_cb_func cb,
                                  const void* user_data);
void nim_talk_reg_ack_cb(const char* ext, nim_talk_ack_cb_func cb, const void* user_data);
void nim_talk_reg_recall_msg_cb(const char* ext, nim_talk_recall_msg_func cb,
                                const void* user_data);
void nim_talk_reg_notification_filter_cb(const char* ext, nim_talk_notification_filter_func cb,
                                         const void* user_data);
/* Builds the new message and returns its JSON directly, without a callback. The caller owns the
   buffer and has to release it. */
char* nim_talk_create_retweet_msg(const char* src_msg_json, const char* client_msg_id,
                                  int to_type, const char* to_id, const char* msg_setting,
                                  int64_t timetag);

/* ---- system messages ---- */
typedef void (*nim_sysmsg_receive_cb_func)(const char* content, const char* ext,
                                           const void* user_data);
/* Has the same signature as nim_talk_ack_cb_func, so the compiler does not object if the two
   handlers are exchanged. */
typedef void (*nim_custom_sysmsg_ack_cb_func)(const char* result, const void* user_data);
typedef void (*nim_sysmsg_query_cb_func)(int count, const char* result, const char* ext,
                                         const void* user_data);
/* The code and the unread count are both int and adjacent; a handler that declares them the wrong
   way round still compiles. */
typedef void (*nim_sysmsg_res_cb_func)(int rescode, int unread_count, const char* ext,
                                       const void* user_data);
/* Adds the message id to the answer, so a handler can match it to its request while several are
   under way. */
typedef void (*nim_sysmsg_res_ex_cb_func)(int rescode, int64_t msg_id, int unread_count,
                                          const char* ext, const void* user_data);
/* Has no callback parameter; acknowledgements go to the handler given to
   nim_sysmsg_reg_custom_notification_ack_cb. */
void nim_sysmsg_send_custom_notification(const char* json_msg, const char* ext);
void nim_sysmsg_reg_sysmsg_cb(const char* ext, nim_sysmsg_receive_cb_func cb,
                              const void* user_data);
void nim_sysmsg_reg_custom_notification_ack_cb(const char* ext, nim_custom_sysmsg_ack_cb_func cb,
                                               const void* user_data);
/* The limit comes before the time. If they are exchanged, the 64-bit time is silently narrowed to
   int: 4294967301 would arrive as a limit of 5. */
void nim_sysmsg_query_msg_async(int limit_count, int64_t last_time, const char* ext,
                                nim_sysmsg_query_cb_func cb, const void* user_data);
void nim_sysmsg_query_unread_count(const char* ext, nim_sysmsg_res_cb_func cb,
                                   const void* user_data);
/* Concerns one message, so it answers with the callback type that carries the message id, as does
   nim_sysmsg_delete_async. */
void nim_sysmsg_set_status_async(int64_t msg_id, int status, const char* ext,
                                 nim_sysmsg_res_ex_cb_func cb, const void* user_data);
void nim_sysmsg_read_all_async(const char* ext, nim_sysmsg_res_cb_func cb, const void* user_data);
void nim_sysmsg_delete_async(int64_t msg_id, const char* ext, nim_sysmsg_res_ex_cb_func cb,
                             const void* user_data);
/* Concerns no single message, so its callback carries the unread count without an id. */
void nim_sysmsg_delete_all_async(const char* ext, nim_sysmsg_res_cb_func cb,
                                 const void* user_data);
/* `type` selects the entries and `status` is the value to set. Both are plain int, so only their
   order separates them. */
void nim_sysmsg_set_logs_status_by_type_async(int type, int status, const char* ext,
                                              nim_sysmsg_res_cb_func cb, const void* user_data);
void nim_sysmsg_delete_logs_by_type_async(int type, const char* ext, nim_sysmsg_res_cb_func cb,
                                          const void* user_data);

/* ---- message log ---- */
typedef void (*nim_msglog_query_cb_func)(int res_code, const char* id, int to_type,
                                         const char* result, const char* ext,
                                         const void* user_data);
/* Leaves out the conversation type that the list query's callback has, so the two handlers are not
   interchangeable. */
typedef void (*nim_msglog_query_single_cb_func)(int res_code, const char* id,
                                                const char* result, const char* ext,
                                                const void* user_data);
/* Identifies a whole conversation by `id` and `to_type`, for operations that touch many messages
   at once. */
typedef void (*nim_msglog_res_ex_cb_func)(int res_code, const char* id, int to_type,
                                          const char* ext, const void* user_data);
/* Identifies a single message, in contrast to the type above, whose `id` goes with a conversation
   type. */
typedef void (*nim_msglog_res_cb_func)(int res_code, const char* msg_id, const char* ext,
                                       const void* user_data);
/* Names neither a message nor a conversation, as it answers work on the whole log: deleting
   everything, export and import. */
typedef void (*nim_msglog_modify_res_cb_func)(int res_code, const char* ext,
                                              const void* user_data);
/* Reports how far an import has come and carries no result code; the end of the import is told by
   the separate result callback. */
typedef void (*nim_msglog_import_prg_cb_func)(int64_t imported_count, int64_t total_count,
                                              const char* ext, const void* user_data);
/* Serves both the answer to nim_msglog_send_receipt_async and the registered status notice. */
typedef void (*nim_msglog_status_changed_cb_func)(int res_code, const char* result,
                                                  const char* ext, const void* user_data);
/* Here the id comes before `to_type`; the nim_session functions take them the other way round. */
void nim_msglog_query_msg_async(const char* account_id, int to_type, int limit_count,
                                int64_t anchor_msg_time, const char* ext,
                                nim_msglog_query_cb_func cb, const void* user_data);
/* The end is marked by a numeric message id, while the query by options below takes a client
   message id as text. `reverse` is a bool here and an int there, so arguments cannot be copied
   blindly between the two. */
void nim_msglog_query_msg_online_async(const char* id, int to_type, int limit_count,
                                       int64_t from_time, int64_t end_time,
                                       int64_t end_msg_id, bool reverse, bool need_save_to_local,
                                       const char* ext, nim_msglog_query_cb_func cb,
                                       const void* user_data);
/* Takes `query_range` and `ids` in place of one id and conversation type, so it is not tied to a
   single conversation by its signature. */
void nim_msglog_query_msg_by_options_async(int query_range, const char* ids, int limit_count,
                                           int64_t from_time, int64_t end_time,
                                           const char* end_client_msg_id, int reverse,
                                           int msg_type, const char* search_content,
                                           const char* ext, nim_msglog_query_cb_func cb,
                                           const void* user_data);
void nim_msglog_query_msg_by_id_async(const char* client_msg_id, const char* ext,
                                      nim_msglog_query_single_cb_func cb, const void* user_data);
void nim_msglog_batch_status_read_async(const char* account_id, int to_type, const char* ext,
                                        nim_msglog_res_ex_cb_func cb, const void* user_data);
void nim_msglog_batch_status_delete_async(const char* account_id, int to_type, const char* ext,
                                          nim_msglog_res_ex_cb_func cb, const void* user_data);
/* `delete_sessions` is an int here but a bool in nim_msglog_delete_all_async. */
void nim_msglog_delete_by_session_type_async(int delete_sessions, int to_type, const char* ext,
                                             nim_msglog_res_ex_cb_func cb,
                                             const void* user_data);
/* Needs the conversation as well as the message id, while its callback returns the message id
   without the conversation. */
void nim_msglog_delete_async(const char* account_id, int to_type, const char* msg_id,
                             const char* ext, nim_msglog_res_cb_func cb, const void* user_data);
void nim_msglog_delete_all_async(bool delete_sessions, const char* ext,
                                 nim_msglog_modify_res_cb_func cb, const void* user_data);
void nim_msglog_set_status_async(const char* msg_id, int status, const char* ext,
                                 nim_msglog_res_cb_func cb, const void* user_data);
/* Has exactly the signature of nim_msglog_set_status_async, so calling one for the other compiles
   and changes a different field. */
void nim_msglog_set_sub_status_async(const char* msg_id, int status, const char* ext,
                                     nim_msglog_res_cb_func cb, const void* user_data);
/* `local_ext` is the value to store, `ext` the extension text of this call. They are adjacent and
   of the same type. */
void nim_msglog_update_localext_async(const char* msg_id, const char* local_ext,
                                      const char* ext, nim_msglog_res_cb_func cb,
                                      const void* user_data);
void nim_msglog_insert_msglog_async(const char* talk_id, const char* json_msg,
                                    bool need_update_session, const char* ext,
                                    nim_msglog_res_cb_func cb, const void* user_data);
/* The callback does not repeat the path, so a caller with several exports under way has to keep
   track of it through user_data. */
void nim_msglog_export_db_async(const char* dst_path, const char* ext,
                                nim_msglog_modify_res_cb_func cb, const void* user_data);
/* Each callback has its own user_data. What the progress callback uses has to stay valid until the
   import has ended, not just until the first report. */
void nim_msglog_import_db_async(const char* src_path, const char* ext,
                                nim_msglog_modify_res_cb_func res_cb, const void* res_user_data,
                                nim_msglog_import_prg_cb_func prg_cb,
                                const void* prg_user_data);
void nim_msglog_send_receipt_async(const char* json_msg, const char* ext,
                                   nim_msglog_status_changed_cb_func cb, const void* user_data);
/* Answers directly with a bare bool, as does nim_msglog_query_be_readed, so false cannot tell "no"
   from a query that failed. */
bool nim_msglog_query_receipt_sent(const char* json_msg, const char* ext);
bool nim_msglog_query_be_readed(const char* json_msg, const char* ext);
void nim_msglog_reg_status_changed_cb(const char* ext, nim_msglog_status_changed_cb_func cb,
                                      const void* user_data);

/* ---- video chat ---- */
typedef void (*nim_vchat_cb_func)(int type, uint64_t channel_id, int code, const char* json,
                                  const void* user_data);
/* Carries no hint of which setting it answers, although many functions share it; user_data has to
   tell them apart. */
typedef void (*nim_vchat_opt_cb_func)(bool ret, int code, const char* json,
                                      const void* user_data);
/* The channel id is signed here but unsigned in nim_vchat_cb_func and the call functions, so
   convert it before comparing or passing it on. */
typedef void (*nim_vchat_opt2_cb_func)(int code, int64_t channel_id, const char* json,
                                       const void* user_data);
typedef void (*nim_vchat_mp4_record_opt_cb_func)(bool ret, int code, const char* file,
                                                 int64_t time, const char* json,
                                                 const void* user_data);
/* Here `ret` comes before `type`, while the start-device callback below has them the other way
   round. Since bool and int convert silently, a handler body moved from one to the other needs
   care. */
typedef void (*nim_vchat_enum_device_devpath_sync_cb_func)(bool ret, int type,
                                                           const char* json,
                                                           const void* user_data);
typedef void (*nim_vchat_start_device_cb_func)(int type, bool ret, const char* json,
                                               const void* user_data);
typedef void (*nim_vchat_device_status_cb_func)(int type, unsigned int status,
                                                const char* path, const char* json,
                                                const void* user_data);
/* `data` is a block of `size` bytes, not a text: it may contain zero bytes and need not end in
   one. Copy it before handing it to another thread. */
typedef void (*nim_vchat_video_data_cb_func)(uint64_t time, const char* data, unsigned int size,
                                             unsigned int width, unsigned int height,
                                             const char* json, const void* user_data);
typedef void (*nim_vchat_audio_data_cb_func)(uint64_t time, const char* data, unsigned int size,
                                             const char* json, const void* user_data);
bool nim_vchat_init(const char* json);
void nim_vchat_cleanup(const char* json);
/* One handler serves the call events in general, so it has to branch on `type` and use
   `channel_id` to tell calls apart. */
void nim_vchat_set_cb_func(nim_vchat_cb_func cb, const void* user_data);
/* Takes user_data but no callback, as do nim_vchat_callee_ack and nim_vchat_control; the general
   handler is set separately with nim_vchat_set_cb_func. */
bool nim_vchat_start(int mode, const char* apns_text, const char* custom_info, const char* json,
                     const void* user_data);
bool nim_vchat_callee_ack(uint64_t channel_id, bool accept, const char* json,
                          const void* user_data);
bool nim_vchat_control(uint64_t channel_id, int type, const char* json, const void* user_data);
/* Takes no channel id, unlike answering and control, so the caller cannot choose here which call
   is to end. */
void nim_vchat_end(const char* json);
bool nim_vchat_set_talking_mode(int mode, const char* json);
void nim_vchat_set_viewer_mode(bool viewer);
bool nim_vchat_get_viewer_mode(void);
/* `add` and `audio` are adjacent bools with separate meanings: one says whether to add or remove
   the member, the other which kind of list entry is meant. */
void nim_vchat_set_member_in_blacklist(const char* uid, bool add, bool audio, const char* json,
                                       nim_vchat_opt_cb_func cb, const void* user_data);
void nim_vchat_enum_device_devpath(int type, const char* json,
                                   nim_vchat_enum_device_devpath_sync_cb_func cb,
                                   const void* user_data);
/* `fps` is unsigned, so a negative value does not arrive as such: with a 32-bit int, -1 becomes
   4294967295. */
void nim_vchat_start_device(int type, const char* device_path, unsigned int fps,
                            const char* json, nim_vchat_start_device_cb_func cb,
                            const void* user_data);
void nim_vchat_end_device(int type, const char* json);
void nim_vchat_add_device_status_cb(int type, nim_vchat_device_status_cb_func cb,
                                    const void* user_data);
/* Identifies the registration by device type alone, so it cannot single out one of several
   handlers for the same type. */
void nim_vchat_remove_device_status_cb(int type);
/* `capture` chooses which of two streams the handler is for, but the callback does not receive
   that flag. A function registered for both needs different user_data to tell them apart. */
void nim_vchat_set_video_data_cb(bool capture, const char* json, nim_vchat_video_data_cb_func cb,
                                 const void* user_data);
void nim_vchat_set_audio_data_cb(bool capture, const char* json, nim_vchat_audio_data_cb_func cb,
                                 const void* user_data);
/* Takes its frame arguments in the same order as the video data callback, but returns a bool and
   has no user_data. */
bool nim_vchat_custom_video_data(uint64_t time, const char* data, unsigned int size,
                                 unsigned int width, unsigned int height, const char* json);
/* The level is one byte, so larger numbers wrap: 256 arrives as 0 and 300 as 44. Clamp before the
   call. */
void nim_vchat_set_audio_volumn(unsigned char volumn, bool capture);
unsigned char nim_vchat_get_audio_volumn(bool capture);
void nim_vchat_set_audio_mute(bool mute);
bool nim_vchat_audio_mute_enabled(void);
void nim_vchat_set_audio_input_auto_volumn(bool auto_volumn);
bool nim_vchat_get_audio_input_auto_volumn(void);
/* Sets all three switches at once, so changing one means passing the current values of the other
   two as well. */
void nim_vchat_set_audio_process_info(bool aec, bool ns, bool vad);
/* Shares its callback type with the bitrate, quality and custom data calls; with several under
   way, user_data must show which one an answer is for. */
void nim_vchat_set_frame_rate(int frame_rate, const char* json, nim_vchat_opt_cb_func cb,
                              const void* user_data);
void nim_vchat_set_video_bitrate(int bitrate, const char* json, nim_vchat_opt_cb_func cb,
                                 const void* user_data);
void nim_vchat_set_video_quality(int quality, const char* json, nim_vchat_opt_cb_func cb,
                                 const void* user_data);
void nim_vchat_set_custom_data(bool custom_audio, bool custom_video, const char* json,
                               nim_vchat_opt_cb_func cb, const void* user_data);
void nim_vchat_set_rotate_remote_video(bool rotate);
bool nim_vchat_rotate_remote_video_enabled(void);
void nim_vchat_create_room(const char* room_name, const char* custom_info, const char* json,
                           nim_vchat_opt2_cb_func cb, const void* user_data);
/* Returns a bool and also takes a callback. The return value comes before the asynchronous
   outcome, so the room is not to be treated as joined until `cb` reports it. */
bool nim_vchat_join_room(int mode, const char* room_name, const char* json,
                         nim_vchat_opt2_cb_func cb, const void* user_data);
void nim_vchat_start_record(const char* path, const char* json,
                            nim_vchat_mp4_record_opt_cb_func cb, const void* user_data);
/* Shares its callback type with nim_vchat_start_record, so one handler for both needs user_data to
   tell a start from a stop. */
void nim_vchat_stop_record(const char* json, nim_vchat_mp4_record_opt_cb_func cb,
                           const void* user_data);
void nim_vchat_update_rtmp_url(const char* rtmp_url, const char* json, nim_vchat_opt_cb_func cb,
                               const void* user_data);

/* ---- recent sessions ---- */
typedef void (*nim_session_query_recent_session_cb_func)(int unread_count, const char* result,
                                                         const char* ext,
                                                         const void* user_data);
/* Serves both the answers to the calls below and the registered change notice, so a handler used
   for both can see one type of update from two sources. */
typedef void (*nim_session_change_cb_func)(int rescode, const char* result,
                                           int total_unread_counts, const char* ext,
                                           const void* user_data);
void nim_session_query_all_recent_session_async(const char* ext,
                                                nim_session_query_recent_session_cb_func cb,
                                                const void* user_data);
/* The conversation type comes before the id here, the reverse of the message log functions. */
void nim_session_delete_recent_session_async(int to_type, const char* id, const char* ext,
                                             nim_session_change_cb_func cb,
                                             const void* user_data);
void nim_session_delete_all_recent_session_async(const char* ext, nim_session_change_cb_func cb,
                                                 const void* user_data);
void nim_session_set_unread_count_zero_async(int to_type, const char* id, const char* ext,
                                             nim_session_change_cb_func cb,
                                             const void* user_data);
void nim_session_set_top(int to_type, const char* id, bool top, const char* ext,
                         nim_session_change_cb_func cb, const void* user_data);
/* `data` is the value to store with the session and `ext` belongs to this call; both are texts,
   told apart only by their position. */
void nim_session_set_extend_data(int to_type, const char* id, const char* data, const char* ext,
                                 nim_session_change_cb_func cb, const void* user_data);
void nim_session_reg_change_cb(const char* ext, nim_session_change_cb_func cb,
                               const void* user_data);

/* ---- users ---- */
typedef void (*nim_user_name_card_cb_func)(const char* result, const char* ext,
                                           const void* user_data);
typedef void (*nim_user_update_my_name_card_cb_func)(int res_code, const char* ext,
                                                     const void* user_data);
/* Carries a result code before the list, so the handler should check it before parsing `list`. */
typedef void (*nim_user_sync_muteandblacklist_cb_func)(int res_code, const char* list,
                                                       const char* ext, const void* user_data);
/* Returns the account and the setting along with the code, so a handler can update the right entry
   without keeping them in user_data. */
typedef void (*nim_user_opt_cb_func)(int res_code, const char* accid, bool opt, const char* ext,
                                     const void* user_data);
typedef void (*nim_user_special_relationship_change_cb_func)(int type, const char* content,
                                                             const char* ext,
                                                             const void* user_data);
void nim_user_get_user_name_card(const char* accids, const char* ext,
                                 nim_user_name_card_cb_func cb, const void* user_data);
/* Has the same signature and callback type as nim_user_get_user_name_card. That callback has no
   result code, so a failed lookup can show only in the texts. */
void nim_user_get_user_name_card_online(const char* accids, const char* ext,
                                        nim_user_name_card_cb_func cb, const void* user_data);
void nim_user_update_my_user_name_card(const char* info_json, const char* ext,
                                       nim_user_update_my_name_card_cb_func cb,
                                       const void* user_data);
void nim_user_get_mute_blacklist(const char* ext, nim_user_sync_muteandblacklist_cb_func cb,
                                 const void* user_data);
void nim_user_set_black(const char* accid, bool set_black, const char* ext,
                        nim_user_opt_cb_func cb, const void* user_data);
void nim_user_set_mute(const char* accid, bool set_mute, const char* ext, nim_user_opt_cb_func cb,
                       const void* user_data);
/* Its callback combines several kinds of change, so the handler must look at `type` before it
   reads `content`. */
void nim_user_reg_special_relationship_changed_cb(
    const char* ext, nim_user_special_relationship_change_cb_func cb, const void* user_data);
void nim_user_reg_user_name_card_changed_cb(const char* ext, nim_user_name_card_cb_func cb,
                                            const void* user_data);

/* ---- tools: the returned texts are released with nim_global_free_buf ---- */
typedef void (*nim_tool_get_audio_text_cb_func)(int rescode, const char* text, const char* ext,
                                                const void* user_data);
/* The explicit void matters in C before C23, where empty parentheses would leave the arguments
   unchecked. */
char* nim_tool_get_uuid(void);
char* nim_tool_get_cur_module_dir(void);
char* nim_tool_get_local_appdata_dir(void);
char* nim_tool_get_user_appdata_dir(const char* app_account);
/* Works on the text it is given: a path passed here is digested as a string, while
   nim_tool_get_file_md5 takes the path of a file. Input ends at the first zero byte, so it does
   not suit binary data. */
char* nim_tool_get_md5(const char* input);
char* nim_tool_get_file_md5(const char* file_path);
/* Unlike the other tools it returns nothing; the recognised text arrives in the callback, after
   the result code. */
void nim_tool_get_audio_text_async(const char* json_audio_info, const char* ext,
                                   nim_tool_get_audio_text_cb_func cb, const void* user_data);

/* ---- data sync and chat-room plug-in ---- */
typedef void (*nim_data_sync_cb_func)(int sync_type, int status, const char* json,
                                      const void* user_data);
typedef void (*nim_plugin_chatroom_request_enter_cb_func)(int error_code, const char* result,
                                                          const char* ext,
                                                          const void* user_data);
/* Registers with only a handler and user_data, without the leading extension text that most
   registrations here take. */
void nim_data_sync_reg_complete_cb(nim_data_sync_cb_func cb, const void* user_data);
/* The room id is 64-bit, so it must not pass through an int on the way here. The callback does not
   return it, so keep it in user_data if several requests may overlap. */
void nim_plugin_chatroom_request_enter_async(int64_t room_id, const char* ext,
                                             nim_plugin_chatroom_request_enter_cb_func cb,
                                             const void* user_data);

#ifdef __cplusplus
}
#endif
#include "sdk/nim/nim_doc_sdk.h"
#include "sdk/nim/nim_rts_sdk.h"
#include "sdk/nim/nim_team_sdk.h"
#include "sdk/nim/nim_nos_sdk.h"
