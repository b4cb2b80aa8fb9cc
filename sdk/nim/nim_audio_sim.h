#pragma once

/*
 * Test control of the stand-in voice library (libnim_audio.so): tests resolve it with
 * dlsym on the loaded library. Texts returned are released with free().
 */

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Every export call so far, oldest first, as a JSON array of {"fn": name, "args": [...]}
 * (texts as strings, a null text as null, numbers as numbers, callbacks as whether
 * they are set), and forgets them. */
char* nim_audio_sim_take_calls(void);

/* The next call of the export `name` that is taken reports `code` through its callback
 * in place of success: a recording or playing then does not begin, a stopped recording
 * writes no file. */
void nim_audio_sim_fail_next(const char* name, int code);

/* Recordings last `ms` milliseconds whatever time passes between start and stop; a
 * negative value goes back to the time that passed. */
void nim_audio_sim_set_capture_length(int ms);

/* The capture devices that enumeration reports (a JSON array text). */
void nim_audio_sim_set_devices(const char* device_list);

/* Calls the callback registered through `reg_name` (for example
 * "nim_audio_reg_stop_capture_cb") on the library's thread with `code` and, where it
 * takes them, `a` and `b` as its first two texts (session id and resource or message
 * id; the device list for enumeration); the other values are empty. False when none is
 * registered. */
bool nim_audio_sim_inject(const char* reg_name, int code, const char* a, const char* b);

/* Blocks until the library has no callback left to deliver. */
void nim_audio_sim_wait_idle(void);

/* True on the library's callback thread. */
bool nim_audio_sim_on_sdk_thread(void);

#ifdef __cplusplus
}
#endif
