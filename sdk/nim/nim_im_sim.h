#pragma once

/*
 * Test controls of the stand-in's chats (libnim.so): the peers' side of one-to-one and
 * team conversations. Not part of the SDK's interface: tests resolve these with dlsym
 * on the loaded library. Texts returned are released with nim_global_free_buf.
 *
 * Messages are objects of the SDK's message keys: "from_id" (the sender, required),
 * "to_type" (0 one-to-one, 1 team), "to_accid" (the team of a team message, required
 * there; this account for a one-to-one message, filled in when absent), "msg_type",
 * "msg_body", "msg_attach" (a text, or an object that is stored as its compact text),
 * "client_msg_id" (made up when absent) and "time" (ms; now when absent). A one-to-one
 * message belongs to the session named after its sender, a team message to the team's.
 */

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Peers' messages arrive: `msgs_json` is one message or an array of at most 1000. Each is
 * stored in its session's history and counted unread in its recent session. Without
 * `batch` each goes on its own to the receive callback ("feature" 1, online) followed by
 * its session change; with `batch` all go as one array to the batch-receive callback
 * ("feature" 2, offline), followed by one session change per session touched. Returns
 * how many arrived; -1, with nothing delivered, for anything else (a message without
 * sender, a team message without team, too many). */
int nim_sim_deliver_messages(const char* msgs_json, bool batch);

/* Stores messages in the histories as the service holds them, nothing delivered: history
 * queries (local and online) answer from them, newest first, page by page. With
 * `update_sessions` each message also becomes its recent session's last message
 * ("unread" true in a message counts it unread there). Messages of this account are
 * allowed ("from_id" is the logged-in account). Same shapes and bounds as above. */
int nim_sim_store_history(const char* msgs_json, bool update_sessions);

/* A session's stored history, oldest first, as a JSON array ("[]" for none). */
char* nim_sim_history(int to_type, const char* id);

/* Puts a recent session as it stands, replacing the one of the same "id" and "type"
 * ("top", "unread_count", "msg_time", ... default to those of a new session). No
 * callback is called. False for anything but an object with a non-empty "id". */
bool nim_sim_put_session(const char* session_json);

/* How the service answers every following send to `to_accid` (a peer or a team; "" for
 * every receiver not set on its own), until set again: 200 as usual, 0 forgets the
 * receiver's answer (it takes that of "" again), any other code a failed send
 * acknowledged with it (408 a time-out), -1 no answer at all until
 * nim_sim_answer_held_sends (at most 1000 sends wait; beyond, the oldest is answered
 * 408). For the next send only: nim_sim_fail_next("nim_talk_send_msg", code). A new run
 * of the SDK forgets these. False when 1000 receivers are set already. */
bool nim_sim_set_send_result(const char* to_accid, int code);

/* Answers the sends that wait, oldest first, with `code` (200 stores and acknowledges
 * them as usual). Returns how many. */
int nim_sim_answer_held_sends(int code);

/* The peer has read the one-to-one session with this account up to `time_ms`: the
 * status-changed callback gets [{"talk_id","msg_timetag","status":4}] and
 * nim_msglog_query_be_readed answers true for this account's messages to the peer up to
 * that time. False without a logged-in account or peer. */
bool nim_sim_peer_read(const char* peer_accid, int64_t time_ms);

/* Loads a demo world (the file format of testing/service/fixtures/demo_im.json: students,
 * class-course groups with their members, recent sessions and a short history) into the
 * logged-in account's state, as the library does at login when the environment's
 * KMV_NIM_SIM_DEMO names such a file and its "teacher" "accId" is the account. False,
 * with nothing changed, for a file that cannot be read (above 1 MiB, not the format) or
 * without a logged-in account. */
bool nim_sim_load_demo(const char* path);

#ifdef __cplusplus
}
#endif
