/*
 * Forwards to the AGEngine instance; hiding or detaching replaces the caller's window with 0, and
 * detaching the uid too.
 */
#include "agora/agora_video.h"

#include <string>

#include "agora/ag_engine.h"

bool ShowAgoraLocalVideo(WId window, bool show, bool dual_stream) {
  return AGEngine::Instance(std::string())->ShowLocalVideo(show ? window : 0, show, dual_stream);
}

bool ShowAgoraRemoteVideo(WId window, uint32_t uid, bool attach) {
  return AGEngine::Instance(std::string())->SetupRemoteVideo(attach ? window : 0,
                                                             attach ? uid : 0);
}
