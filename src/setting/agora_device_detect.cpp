#include "setting/agora_device_detect.h"

#include <mutex>

#include "agora/ag_engine.h"
#include "agora/agora_device_holder.h"
#include "agora/agora_device_manager.h"
#include "agora/agora_video.h"
#include "base/utf_util.h"
#include "common/log.h"

namespace {

// The check's entries in the lesson log are warnings.
constexpr int kLogLevel = LV_WAR;

std::mutex g_query_mutex;
AgoraDeviceDetect::LessonOpenQuery& Query() {
  static AgoraDeviceDetect::LessonOpenQuery query;
  return query;
}

bool IsLessonOpen() {
  AgoraDeviceDetect::LessonOpenQuery query;
  {
    std::lock_guard<std::mutex> lock(g_query_mutex);
    query = Query();
  }
  return query && query();
}

// Lists the wrapper's devices again; a failed query still gives an (empty) entry, so the
// positions stay those of the engine.
template <typename Wrapper>
void List(Wrapper* wrapper, std::vector<DeviceEntry>& out) {
  out.clear();
  if (!wrapper) return;
  wrapper->RefreshDeviceCount();
  const int count = wrapper->GetDeviceCount();
  for (int i = 0; i < count; ++i) {
    DeviceEntry entry;
    wrapper->GetDevice(i, entry.name, entry.id);
    out.push_back(std::move(entry));
  }
}

template <typename Wrapper>
DeviceChoice Current(Wrapper* wrapper, const std::vector<DeviceEntry>& list, const wchar_t* what) {
  DeviceChoice choice;
  if (!wrapper) return choice;
  const std::string id = wrapper->GetCurDeviceID();
  CLASS_LOG(kLogLevel, std::wstring(L"AgoraDeviceDetect::") + what + L" strCurID: {0}") << id;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].id == id) {
      choice.index = static_cast<int>(i);
      choice.id = id;
      break;
    }
  }
  return choice;
}

void LogChoice(const wchar_t* what, const std::string& id) {
  CLASS_LOG(kLogLevel, std::wstring(L"AgoraDeviceDetect::") + what + L" strCurID: {0}") << id;
}

}  // namespace

void AgoraDeviceDetect::SetLessonOpenQuery(LessonOpenQuery query) {
  std::lock_guard<std::mutex> lock(g_query_mutex);
  Query() = std::move(query);
}

AgoraDeviceDetect::AgoraDeviceDetect(int in_lesson)
    : EngineDeviceDetect(kDeviceEngineAgora), in_lesson_(in_lesson) {}

// The device set is the manager's: only StopDetect releases it.
AgoraDeviceDetect::~AgoraDeviceDetect() = default;

std::vector<DeviceEntry> AgoraDeviceDetect::GetMicrophoneList() {
  List(devices_ ? devices_->mic.get() : nullptr, microphones_);
  return microphones_;
}

std::vector<DeviceEntry> AgoraDeviceDetect::GetSpeakerList() {
  List(devices_ ? devices_->speaker.get() : nullptr, speakers_);
  return speakers_;
}

std::vector<DeviceEntry> AgoraDeviceDetect::GetCameraList() {
  List(devices_ ? devices_->camera.get() : nullptr, cameras_);
  return cameras_;
}

DeviceChoice AgoraDeviceDetect::GetDefaultMicrophone() {
  return Current(devices_ ? devices_->mic.get() : nullptr, microphones_, L"GetDefaultMicrophone");
}

DeviceChoice AgoraDeviceDetect::GetDefaultSpeaker() {
  return Current(devices_ ? devices_->speaker.get() : nullptr, speakers_, L"GetDefaultSpeaker");
}

DeviceChoice AgoraDeviceDetect::GetDefaultCamera() {
  return Current(devices_ ? devices_->camera.get() : nullptr, cameras_, L"GetDefaultCamera");
}

bool AgoraDeviceDetect::SetMicrophoneDevice(DeviceEntry device) {
  AgoraMicDevices* mic = devices_ ? devices_->mic.get() : nullptr;
  if (device.id.empty() || !mic) return false;
  SetAgoraMicrophonePath(device.id);
  LogChoice(L"SetMicrophoneDevice", device.id);
  mic->SetCurDevice(UTF8ToUTF16(device.id));
  mic->TestMicrophone(true);
  return true;
}

bool AgoraDeviceDetect::SetSpeakerDevice(DeviceEntry device) {
  AgoraSpeakerDevices* speaker = devices_ ? devices_->speaker.get() : nullptr;
  if (device.id.empty() || !speaker) return false;
  SetAgoraSpeakerPath(device.id);
  LogChoice(L"SetSpeakerDevice", device.id);
  speaker->SetCurDevice(UTF8ToUTF16(device.id));
  return true;
}

bool AgoraDeviceDetect::SetCameraDevice(DeviceEntry device, WId window) {
  if (device.id.empty() || !devices_) return false;
  if (AGEngine* engine = AgoraDeviceManager::GetInstance()->GetEngine()) {
    engine->EnableLocalVideo(true);
    engine->EnableVideo(true);
  }
  SetAgoraCameraPath(device.id);
  AgoraCameraDevices* camera = devices_->camera.get();
  if (!camera) return false;
  camera->SetCurDevice(UTF8ToUTF16(device.id));
  LogChoice(L"SetCameraDevice", device.id);
  ShowAgoraLocalVideo(window, true, false);
  return true;
}

void AgoraDeviceDetect::StopMicrophone() {
  if (devices_ && devices_->mic) devices_->mic->TestMicrophone(false);
}

void AgoraDeviceDetect::StopSpeaker() {}

void AgoraDeviceDetect::StopCamera() {
  if (devices_ && devices_->camera) ShowAgoraLocalVideo(0, false, false);
}

bool AgoraDeviceDetect::SetMicrophoneVolume(int volume) {
  if (volume < 0 || !devices_ || !devices_->mic) return false;
  devices_->mic->SetVolume(volume);
  return true;
}

bool AgoraDeviceDetect::SetSpeakerVolume(int volume) {
  if (volume < 0 || !devices_ || !devices_->speaker) return false;
  devices_->speaker->SetVolume(volume);
  return true;
}

int AgoraDeviceDetect::GetMicrophoneVolume() { return 255; }
int AgoraDeviceDetect::GetSpeakerVolume() { return 255; }

void AgoraDeviceDetect::StartDetect() {
  AgoraDeviceManager* manager = AgoraDeviceManager::GetInstance();
  created_by_check_ = false;
  devices_ = manager->GetDevices();
  if (in_lesson_ != kCheckInSettings || devices_) return;
  if (manager->GetEngineMode() == 0) manager->SetEngineMode(1);
  created_by_check_ = true;
  devices_ = manager->CreateDevices();
}

void AgoraDeviceDetect::StopDetect() {
  if (in_lesson_ == kCheckInSettings && created_by_check_) {
    // A lesson that opened meanwhile has taken the set over.
    if (IsLessonOpen()) return;
    AgoraDeviceManager::GetInstance()->ReleaseDevices();
  }
  devices_ = nullptr;
}
