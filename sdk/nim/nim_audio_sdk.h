#pragma once

/*
 * The C exports of the IM SDK's voice library (libnim_audio.so) as the client calls
 * them. Paths, ids and lists are NUL-terminated UTF-8. Results come back through the
 * registered callbacks, on the library's own thread, never inside the call.
 *
 * A recording is an AAC file (ADTS frames) under the folder the library was started
 * with; playing takes such a file.
 */

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Playing began (code 200) or could not begin, and playing ended (code 200 at its
 * natural end or when stopped): the file, the session id and the message id given to
 * nim_audio_play_audio. */
typedef void (*nim_rescode_id_cb)(int code, const char* file_path, const char* session_id,
                                  const char* message_id);
/* Recording began, or a recording was cancelled. */
typedef void (*nim_rescode_cb)(int code);
/* A recording ended: the ids given to nim_audio_start_capture, the file written, the
 * file's extension ("aac"), its size in bytes and its length in milliseconds. */
typedef void (*nim_stop_capture_cb)(int code, const char* session_id, const char* resource_id,
                                    const char* file_path, const char* file_ext,
                                    int32_t file_size, int duration);
/* The capture devices: a JSON array of {"name"} objects. */
typedef void (*nim_enum_capture_device_cb)(int code, const char* device_list);

/* Starts the library with the folder under which it keeps its files. */
bool nim_audio_init_module(const char* user_data_parent_path);
/* Stops the library; true when it had been started. Results not yet delivered are
 * delivered first. */
bool nim_audio_uninit_module(void);

void nim_audio_reg_start_play_cb(nim_rescode_id_cb cb);
void nim_audio_reg_stop_play_cb(nim_rescode_id_cb cb);
void nim_audio_reg_start_capture_cb(nim_rescode_cb cb);
void nim_audio_reg_stop_capture_cb(nim_stop_capture_cb cb);
void nim_audio_reg_cancel_audio_cb(nim_rescode_cb cb);
void nim_audio_reg_enum_capture_device_cb(nim_enum_capture_device_cb cb);

/* Plays the file; a playing file stops first. `audio_format` 0 is AAC. False when the
 * library is not started; a file that cannot be played is reported through the start
 * callback. */
bool nim_audio_play_audio(const char* file_path, const char* session_id,
                          const char* message_id, int audio_format);
/* False when nothing is playing. */
bool nim_audio_stop_play_audio(void);
/* Records under the ids: `audio_format` 0 is AAC, `max_seconds` caps the recorded
 * length (0: no cap), `capture_device` 0 is the default device. False when the library
 * is not started, a recording runs, the format is not 0 or an id is empty or holds a
 * path separator or "..". */
bool nim_audio_start_capture(const char* session_id, const char* resource_id,
                             int audio_format, int max_seconds, int capture_device);
/* Ends the recording and writes its file; false when none runs. */
bool nim_audio_stop_capture(void);
/* Drops the recording under way (nothing is written; the file path is only noted);
 * false when none runs. */
bool nim_audio_cancel_audio(const char* file_path);
bool nim_audio_enum_capture_device(void);

#ifdef __cplusplus
}
#endif
