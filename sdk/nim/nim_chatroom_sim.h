#pragma once

/*
 * Test control of the stand-in chat-room library (libnim_chatroom.so). Not part of the
 * SDK's interface: tests resolve these with dlsym on the loaded library. Texts returned
 * are released with free().
 */

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Every export call so far, oldest first, as a JSON array of {"fn": name, "args": [...]}
 * (texts as strings, a null text as null, numbers as numbers, pointers as whether they
 * are set), and forgets them. */
char* nim_chatroom_sim_take_calls(void);

/* The next answer of the export `name` carries `code` and, when `text` is not null,
 * that text as it stands in place of the simulated result (an enter call then fails
 * its final step with `code`). */
void nim_chatroom_sim_script_next(const char* name, int code, const char* text);

/* While `held` is true, the answers of the export `name` (a query answered with a text, for
 * example "nim_chatroom_get_members_online_async") are kept back; set to false, those kept
 * are answered, in order, from the room as it stands then. */
void nim_chatroom_sim_hold_answers(const char* name, bool held);

/* A member (an object of member keys with "account_id") is online in `room_id`. */
void nim_chatroom_sim_add_member(int64_t room_id, const char* member_json);

/* `account` is no longer online in `room_id` (no notification is sent). */
void nim_chatroom_sim_remove_member(int64_t room_id, const char* account);

/* A member (as for nim_chatroom_sim_add_member) enters `room_id` now: he is online there
 * and, when the room is entered, the "member entered" notification (id 301) of his own
 * entry, his "ext" as its sender's extension, reaches the receive-message callback (on the
 * library's thread, after what was posted before). False when the member is not one or no
 * callback is registered. So a member's entry can come late: after his first lesson
 * messages, or after the member query was answered without him. */
bool nim_chatroom_sim_member_enters(int64_t room_id, const char* member_json);

/* Hands `text` as it stands (null stays null) to the callback registered through
 * `reg_name` (for example "nim_chatroom_reg_receive_msg_cb") for `room_id`, on the
 * library's thread; `a` and `b` fill the callback's numbers in order. False when none
 * is registered. */
bool nim_chatroom_sim_inject(const char* reg_name, int64_t room_id, int a, int b,
                             const char* text);

/* Blocks until the library has no callback left to deliver. */
void nim_chatroom_sim_wait_idle(void);

/* True on the library's own thread. */
bool nim_chatroom_sim_on_sdk_thread(void);

#ifdef __cplusplus
}
#endif
