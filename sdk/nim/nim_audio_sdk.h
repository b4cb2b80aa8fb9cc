#pragma once

/*
 * The C exports of the IM SDK's voice library (libnim_audio.so) as the client calls
 * them. Paths are NUL-terminated UTF-8.
 */

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the library with the folder under which it keeps its files. */
bool nim_audio_init_module(const char* user_data_parent_path);
/* Stops the library; true when it had been started. */
bool nim_audio_uninit_module(void);

#ifdef __cplusplus
}
#endif
