/*
 * Any engine type other than kDeviceEngineAgora reads the NIM paths, so a new engine would share
 * them until these getters tell it apart.
 */
#include "setting/engine_device_detect.h"

#include "base/utf_util.h"
#include "setting/sound_test_player.h"

std::string EngineDeviceDetect::GetSavedMicrophone() {
  return engine_type_ == kDeviceEngineAgora ? GetAgoraMicrophonePath() : GetNimMicrophonePath();
}

std::string EngineDeviceDetect::GetSavedSpeaker() {
  return engine_type_ == kDeviceEngineAgora ? GetAgoraSpeakerPath() : GetNimSpeakerPath();
}

std::string EngineDeviceDetect::GetSavedCamera() {
  return engine_type_ == kDeviceEngineAgora ? GetAgoraCameraPath() : GetNimCameraPath();
}

// The volume is ignored. The device name arrives as UTF-8 and the player takes UTF-16.
void EngineDeviceDetect::PlayTestSound(int /*volume*/, WId window, std::string device_name) {
  SoundTestPlayer::GetInstance()->Play(window, UTF8ToUTF16(device_name));
}

void EngineDeviceDetect::StopTestSound() { SoundTestPlayer::GetInstance()->Stop(); }
