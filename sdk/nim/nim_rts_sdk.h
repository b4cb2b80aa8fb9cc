#pragma once

/*
 * Real-time sessions (RTS) of the IM SDK library (libnim.so): a data channel between
 * two accounts (a session, started by one and acknowledged by the other) or among the
 * members of a named conference. Session ids and accounts are UTF-8 texts; channel
 * types, codes and member-change types are the library's integers. Results and
 * notifications come on the library's own thread, after the call returns; the texts
 * they carry are valid only during the callback.
 */

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- results of the commands ---- */
/* json_extension: {"channel_id": number} */
typedef void (*nim_rts_start_cb_func)(int code, const char* session_id, int channel_type,
                                      const char* uid, const char* json_extension,
                                      const void* user_data);
typedef void (*nim_rts_ack_res_cb_func)(int code, const char* session_id, int channel_type,
                                        bool accept, const char* json_extension,
                                        const void* user_data);
typedef void (*nim_rts_control_res_cb_func)(int code, const char* session_id, const char* info,
                                            const char* json_extension, const void* user_data);
typedef void (*nim_rts_create_conf_res_cb_func)(int code, const char* json_extension,
                                                const void* user_data);
/* json_extension: {"channel_id": number, "custom_info": text given at creation} */
typedef void (*nim_rts_join_conf_res_cb_func)(int code, const char* session_id,
                                              const char* json_extension, const void* user_data);
typedef void (*nim_rts_hangup_res_cb_func)(int code, const char* session_id,
                                           const char* json_extension, const void* user_data);

/* ---- notifications ---- */
/* A peer starts a session toward this account; json_extension: {"channel_id",
 * "custom_info"} of the start. */
typedef void (*nim_rts_start_notify_cb_func)(const char* session_id, int channel_type,
                                             const char* uid, const char* json_extension,
                                             const void* user_data);
/* The invited peer answered a session this account started. */
typedef void (*nim_rts_ack_notify_cb_func)(const char* session_id, int channel_type, bool accept,
                                           const char* uid, const char* json_extension,
                                           const void* user_data);
/* This account answered an incoming session on another of its devices. */
typedef void (*nim_rts_sync_ack_notify_cb_func)(const char* session_id, int channel_type,
                                                bool accept, const char* json_extension,
                                                const void* user_data);
/* The session's channel connected (code 200) or failed to. */
typedef void (*nim_rts_connect_notify_cb_func)(const char* session_id, int channel_type, int code,
                                               const char* json_extension,
                                               const void* user_data);
/* A member joined or left the session; type is the library's member-change code. */
typedef void (*nim_rts_member_change_cb_func)(const char* session_id, int channel_type, int type,
                                              const char* uid, const char* json_extension,
                                              const void* user_data);
typedef void (*nim_rts_control_notify_cb_func)(const char* session_id, const char* info,
                                               const char* uid, const char* json_extension,
                                               const void* user_data);
typedef void (*nim_rts_hangup_notify_cb_func)(const char* session_id, const char* uid,
                                              const char* json_extension,
                                              const void* user_data);
/* size bytes of data, zero bytes included. */
typedef void (*nim_rts_rec_data_cb_func)(const char* session_id, int channel_type,
                                         const char* uid, const char* data, unsigned int size,
                                         const char* json_extension, const void* user_data);

/* ---- commands ---- */
/* json_extension: the start options, a JSON object. */
void nim_rts_start(int channel_type, const char* uid, const char* json_extension,
                   nim_rts_start_cb_func cb, const void* user_data);
/* json_extension: {"audio_record", "data_record"}. */
void nim_rts_ack(const char* session_id, int channel_type, bool accept,
                 const char* json_extension, nim_rts_ack_res_cb_func cb, const void* user_data);
void nim_rts_control(const char* session_id, const char* info, const char* json_extension,
                     nim_rts_control_res_cb_func cb, const void* user_data);
void nim_rts_create_conf(const char* name, const char* custom_info, const char* json_extension,
                         nim_rts_create_conf_res_cb_func cb, const void* user_data);
/* json_extension: {"data_record"}. */
void nim_rts_join_conf(const char* name, const char* json_extension,
                       nim_rts_join_conf_res_cb_func cb, const void* user_data);
void nim_rts_hangup(const char* session_id, const char* json_extension,
                    nim_rts_hangup_res_cb_func cb, const void* user_data);
/* json_extension: {"uid": addressee} or "" for every member. No result. */
void nim_rts_send_data(const char* session_id, int channel_type, const char* data,
                       unsigned int size, const char* json_extension);

/* ---- notification registrations: one callback per kind, replaced by the next ---- */
void nim_rts_set_start_notify_cb_func(nim_rts_start_notify_cb_func cb, const void* user_data);
void nim_rts_set_ack_notify_cb_func(nim_rts_ack_notify_cb_func cb, const void* user_data);
void nim_rts_set_sync_ack_notify_cb_func(nim_rts_sync_ack_notify_cb_func cb,
                                         const void* user_data);
void nim_rts_set_connect_notify_cb_func(nim_rts_connect_notify_cb_func cb,
                                        const void* user_data);
void nim_rts_set_member_change_cb_func(nim_rts_member_change_cb_func cb, const void* user_data);
void nim_rts_set_control_notify_cb_func(nim_rts_control_notify_cb_func cb,
                                        const void* user_data);
void nim_rts_set_hangup_notify_cb_func(nim_rts_hangup_notify_cb_func cb, const void* user_data);
void nim_rts_set_rec_data_cb_func(nim_rts_rec_data_cb_func cb, const void* user_data);

#ifdef __cplusplus
}
#endif
