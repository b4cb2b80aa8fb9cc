#include "agora/agora_device_manager.h"

#include "agora/ag_engine.h"
#include "agora/agora_video.h"

AgoraDeviceManager* AgoraDeviceManager::GetInstance() {
  static AgoraDeviceManager instance;
  return &instance;
}

void AgoraDeviceManager::SetAppId(std::string app_id) { app_id_ = std::move(app_id); }

void AgoraDeviceManager::SetEngineMode(int mode) {
  if (mode == mode_) return;
  mode_ = mode;
  ReleaseDevices();
  AGEngine::Release();
  engine_ = nullptr;
  rtc_engine_ = nullptr;

  engine_ = AGEngine::Instance(app_id_);
  rtc_engine_ = GetRtcEngine();
  engine_->EnableVideo(true);
  if (!rtc_engine_) return;
  if (mode == 1) rtc_engine_->setChannelProfile(agora::rtc::kProfileCommunication);
  if (mode == 2) rtc_engine_->setChannelProfile(agora::rtc::kProfileLiveBroadcasting);
}

AgoraDeviceHolder* AgoraDeviceManager::CreateDevices() {
  if (mode_ == 0) return nullptr;
  // The new set is allocated while the old one still lives, so it never takes the old
  // one's addresses: a holder that kept the old set cannot silently reach the new one.
  auto devices = std::make_unique<AgoraDeviceHolder>();
  devices->camera = std::make_unique<AgoraCameraDevices>();
  devices->speaker = std::make_unique<AgoraSpeakerDevices>();
  devices->mic = std::make_unique<AgoraMicDevices>();
  ReleaseDevices();
  rtc_engine_ = GetRtcEngine();
  AGEngine::Instance(std::string())->EnableLocalVideo(true);
  // A wrapper whose devices cannot be had stays in the set, empty.
  devices->camera->Create(rtc_engine_);
  devices->speaker->Create(rtc_engine_);
  devices->mic->Create(rtc_engine_);
  devices_ = std::move(devices);
  ++devices_serial_;
  return devices_.get();
}

void AgoraDeviceManager::ReleaseDevices() {
  if (!devices_) return;
  ShowAgoraLocalVideo(0, false, false);
  devices_->camera->Close();
  devices_->camera.reset();
  devices_->mic->Close();
  devices_->mic.reset();
  devices_->speaker->Close();
  devices_->speaker.reset();
  devices_.reset();
}

int AgoraDeviceManager::SetClientRole(int role, std::string permission_key) {
  if (!rtc_engine_) return -1;
  return rtc_engine_->setClientRole(static_cast<agora::rtc::ClientRole>(role),
                                    permission_key.c_str());
}

void AgoraDeviceManager::ReleaseEngine() {
  // The devices' managers belong to the engine: they go first.
  ReleaseDevices();
  AGEngine::Release();
  engine_ = nullptr;
  rtc_engine_ = nullptr;
  mode_ = 0;
}
