#pragma once

/*
 * Test control of the stand-in voice library (libnim_audio.so): tests resolve it with
 * dlsym on the loaded library.
 */

#ifdef __cplusplus
extern "C" {
#endif

/* Every export call so far, oldest first, as "name(arg)" lines joined by "\n", and
 * forgets them; the text is released with free(). */
char* nim_audio_sim_take_calls(void);

#ifdef __cplusplus
}
#endif
