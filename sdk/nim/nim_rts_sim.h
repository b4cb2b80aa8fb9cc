#pragma once

/*
 * Test control of the stand-in's real-time sessions (libnim.so): a simulated peer that
 * invites, answers, sends control texts and data and hangs up. Not part of the SDK's
 * interface: tests resolve these with dlsym on the loaded library. Everything a control
 * causes reaches the registered notification callbacks on the library's thread, after
 * the control returns. Texts returned are released with nim_global_free_buf.
 *
 * Scripted failures go through nim_sim_fail_next with the export's name (the command's
 * result carries the code; nim_rts_send_data drops the data), or with "rts_connect":
 * the next connection of an accepted session reports that code and the session ends.
 */

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The peer `uid` starts a session of `channel_type` toward this account. The start
 * notification carries `json_extension` as it stands, or {"channel_id", "custom_info":""}
 * of the new session when it is null. Returns the new session's id. */
char* nim_sim_rts_peer_start(int channel_type, const char* uid, const char* json_extension);

/* The invited peer answers a session this account started: ack notification; when
 * accepted, the connect notification follows (code 200), else the session ends. False
 * for a session that is not an unanswered outgoing one. */
bool nim_sim_rts_peer_ack(const char* session_id, bool accept);

/* This account answered an incoming session on another device: sync-ack notification
 * with `json_extension`; the session is no longer this device's. */
bool nim_sim_rts_sync_ack(const char* session_id, bool accept, const char* json_extension);

/* Member-change notification: `uid` joined or left (`type`, the library's code). */
bool nim_sim_rts_member_change(const char* session_id, const char* uid, int type);

/* The member `uid` sends a control text into the session. */
bool nim_sim_rts_peer_control(const char* session_id, const char* uid, const char* info);

/* The member `uid` sends `size` bytes into the session (zero bytes included). */
bool nim_sim_rts_peer_send_data(const char* session_id, const char* uid, const char* data,
                                unsigned int size);

/* The member `uid` hangs up: hang-up notification; the session ends. */
bool nim_sim_rts_peer_hangup(const char* session_id, const char* uid);

/* What this account sent with nim_rts_send_data into open sessions, oldest first, as a
 * JSON array of {"session_id", "channel_type", "data" (lower-case hex), "ext"}, and
 * forgets it. */
char* nim_sim_rts_take_sent_data(void);

/* The open sessions as a JSON array of {"session_id", "channel_type", "peer", "conf",
 * "channel_id", "outgoing", "connected"}, oldest first. */
char* nim_sim_rts_sessions(void);

/* What this account did to two-party sessions since the last call, oldest first, as a
 * JSON array of {"op", "session_id", "peer", ...}: "start" (an outgoing session, with
 * "channel_type" and the start's "custom_info"), "ack" (an answer, with "accept"),
 * "control" (with "info") and "hangup"; and forgets them. At most the latest 1024 are
 * kept. The simulated peer reads what the client did to it here. */
char* nim_sim_rts_take_client_events(void);

#ifdef __cplusplus
}
#endif
