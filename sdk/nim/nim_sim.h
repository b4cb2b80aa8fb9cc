#pragma once

/*
 * Test control of the stand-in IM SDK library (libnim.so). Not part of the SDK's
 * interface: tests resolve these with dlsym on the loaded library. Texts returned are
 * released with nim_global_free_buf.
 */

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Every export call recorded so far, oldest first, as a JSON array of {"fn": name, "args": [...]}
 * (texts as strings, a null text as null, numbers as numbers), and forgets them. */
char* nim_sim_take_calls(void);

/* Whether export calls are recorded from now on (at most the latest 4096). Off in a
 * program run; on in a test process whose environment has KMV_SIM_RECORD_CALLS.
 * Switching off forgets the calls kept. */
void nim_sim_record_calls(bool on);

/* The next call of the export `name` fails: its answer carries `code` (a bool export
 * returns false). One failure per call of this function. The name
 * "nim_vchat_join_room_result" makes the next join request that is taken answer with
 * `code` in its result instead. */
void nim_sim_fail_next(const char* name, int code);

/* Hands `text` as it stands to the callback registered through the export `reg_name`
 * (for example "nim_talk_reg_receive_cb"), on the library's thread; a and b fill the
 * callback's numbers in order (a code, a type, a status). False when none is
 * registered. */
bool nim_sim_inject(const char* reg_name, int64_t a, int64_t b, const char* text);

/* A message from `msg_json` arrives (a message object; "from_id" is the peer): it is
 * stored in the history, updates the recent session and is delivered to the receive
 * and session-change callbacks. False when the text is not a message object. */
bool nim_sim_receive_message(const char* msg_json);

/* A system message arrives (an object of system-message keys): stored, counted unread
 * and delivered to the system-message callback. */
bool nim_sim_receive_sysmsg(const char* sysmsg_json);

/* `count` I420 frames of width x height go to the video-data callback of the capture
 * side (true) or of received video (false), from the library's media thread. */
void nim_sim_send_video_frames(bool capture, unsigned int width, unsigned int height, int count);

/* Sets a user's name card (an object with "accid"), as the server holds it. */
void nim_sim_set_name_card(const char* card_json);

/* Blocks until the library has no callback left to deliver. */
void nim_sim_wait_idle(void);

/* True on the library's own threads. */
bool nim_sim_on_sdk_thread(void);

/* The last answer of the notification filter (-1 when it was never asked). */
int nim_sim_last_filter_answer(void);

#ifdef __cplusplus
}
#endif
