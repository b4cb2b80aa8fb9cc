#pragma once

/*
 * The stand-in IM library's media threads: once the camera (device type 3) is started
 * a video thread sends I420 frames of the own camera, and of each remote member set
 * below, to the video-data callbacks; once the microphone (type 0) is started an audio
 * thread sends 16-bit PCM blocks at 16000 Hz to the audio-data callback. Ending the
 * device, a new start of the SDK, its clean-up and unloading stop them.
 *
 * The exports below are test controls: tests resolve them with dlsym.
 */

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The PCM block the audio thread sends from now on (at most 64 KiB; size 0 restores
 * the default tone). */
void nim_sim_set_capture_pcm(const char* data, unsigned int size);

/* The remote members whose frames arrive while the camera runs: a JSON array of
 * account strings ("[]" for none). */
void nim_sim_set_media_peers(const char* accounts_json);

#ifdef __cplusplus
}

namespace nim_sim {
// Called by the device exports of the library.
void MediaDeviceStarted(int type, int width, int height);
void MediaDeviceEnded(int type);
// Stops both threads (SDK clean-up).
void StopMedia();
}  // namespace nim_sim
#endif
