#include "setting/agora_device_detect.h"

#include <mutex>

#include <QWidget>

#include "agora/ag_engine.h"
#include "agora/agora_device_holder.h"
#include "agora/agora_device_manager.h"
#include "agora/agora_video.h"
#include "agora/camera_in_check.h"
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

// The device set is the manager's: only StopDetect releases it. A check that goes while
// its preview still has the picture ends that picture as its stop does.
AgoraDeviceDetect::~AgoraDeviceDetect() { StopCamera(); }

AgoraDeviceHolder* AgoraDeviceDetect::Devices() const {
  return detecting_ ? AgoraDeviceManager::GetInstance()->GetDevices() : nullptr;
}

std::vector<DeviceEntry> AgoraDeviceDetect::GetMicrophoneList() {
  AgoraDeviceHolder* devices = Devices();
  List(devices ? devices->mic.get() : nullptr, microphones_);
  return microphones_;
}

std::vector<DeviceEntry> AgoraDeviceDetect::GetSpeakerList() {
  AgoraDeviceHolder* devices = Devices();
  List(devices ? devices->speaker.get() : nullptr, speakers_);
  return speakers_;
}

std::vector<DeviceEntry> AgoraDeviceDetect::GetCameraList() {
  AgoraDeviceHolder* devices = Devices();
  List(devices ? devices->camera.get() : nullptr, cameras_);
  return cameras_;
}

DeviceChoice AgoraDeviceDetect::GetDefaultMicrophone() {
  AgoraDeviceHolder* devices = Devices();
  return Current(devices ? devices->mic.get() : nullptr, microphones_, L"GetDefaultMicrophone");
}

DeviceChoice AgoraDeviceDetect::GetDefaultSpeaker() {
  AgoraDeviceHolder* devices = Devices();
  return Current(devices ? devices->speaker.get() : nullptr, speakers_, L"GetDefaultSpeaker");
}

DeviceChoice AgoraDeviceDetect::GetDefaultCamera() {
  AgoraDeviceHolder* devices = Devices();
  return Current(devices ? devices->camera.get() : nullptr, cameras_, L"GetDefaultCamera");
}

bool AgoraDeviceDetect::SetMicrophoneDevice(DeviceEntry device) {
  AgoraDeviceHolder* devices = Devices();
  AgoraMicDevices* mic = devices ? devices->mic.get() : nullptr;
  if (device.id.empty() || !mic) return false;
  SetAgoraMicrophonePath(device.id);
  LogChoice(L"SetMicrophoneDevice", device.id);
  mic->SetCurDevice(UTF8ToUTF16(device.id));
  mic->TestMicrophone(true);
  mic_testing_ = true;
  return true;
}

bool AgoraDeviceDetect::SetSpeakerDevice(DeviceEntry device) {
  AgoraDeviceHolder* devices = Devices();
  AgoraSpeakerDevices* speaker = devices ? devices->speaker.get() : nullptr;
  if (device.id.empty() || !speaker) return false;
  SetAgoraSpeakerPath(device.id);
  LogChoice(L"SetSpeakerDevice", device.id);
  speaker->SetCurDevice(UTF8ToUTF16(device.id));
  return true;
}

bool AgoraDeviceDetect::SetCameraDevice(DeviceEntry device, WId window) {
  if (device.id.empty() || !Devices()) return false;
  AGEngine* engine = AgoraDeviceManager::GetInstance()->GetEngine();
  if (engine) {
    engine->EnableLocalVideo(true);
    engine->EnableVideo(true);
  }
  SetAgoraCameraPath(device.id);
  AgoraDeviceHolder* devices = Devices();
  AgoraCameraDevices* camera = devices ? devices->camera.get() : nullptr;
  if (!camera) return false;
  camera->SetCurDevice(UTF8ToUTF16(device.id));
  LogChoice(L"SetCameraDevice", device.id);
  // The window that showed the picture before the check took it gets it back at the stop,
  // and its owner shows meanwhile that the check has it.
  if (!camera_shown_) {
    const WId from = engine ? engine->LocalVideoWindow() : 0;
    CameraInCheck::Instance()->Take(this, window, from, from ? QWidget::find(from) : nullptr);
  }
  camera_shown_ = true;
  preview_window_ = window;
  ShowAgoraLocalVideo(window, true, false);
  return true;
}

void AgoraDeviceDetect::StopMicrophone() {
  if (!mic_testing_) return;
  AgoraDeviceHolder* devices = Devices();
  if (devices && devices->mic) devices->mic->StopAnyTest();
  mic_testing_ = false;
}

void AgoraDeviceDetect::StopSpeaker() {}

void AgoraDeviceDetect::StopCamera() {
  if (!camera_shown_) return;
  camera_shown_ = false;
  const WId preview = preview_window_;
  preview_window_ = 0;
  const WId back = CameraInCheck::Instance()->GiveBack(this);
  // The check ends only the picture in its own preview: one a lesson has taken back into
  // its own view meanwhile, or hidden as it closed, stays as it is.
  AGEngine* engine = AgoraDeviceManager::GetInstance()->GetEngine();
  if (!Devices() || (engine && engine->LocalVideoWindow() != preview)) return;
  // Back to the window that showed it, while that window exists; with none, the camera ends.
  if (back)
    ShowAgoraLocalVideo(back, true, false);
  else
    ShowAgoraLocalVideo(0, false, false);
}

bool AgoraDeviceDetect::SetMicrophoneVolume(int volume) {
  AgoraDeviceHolder* devices = Devices();
  if (volume < 0 || !devices || !devices->mic) return false;
  devices->mic->SetVolume(volume);
  return true;
}

bool AgoraDeviceDetect::SetSpeakerVolume(int volume) {
  AgoraDeviceHolder* devices = Devices();
  if (volume < 0 || !devices || !devices->speaker) return false;
  devices->speaker->SetVolume(volume);
  return true;
}

int AgoraDeviceDetect::GetMicrophoneVolume() { return 255; }
int AgoraDeviceDetect::GetSpeakerVolume() { return 255; }

void AgoraDeviceDetect::StartDetect() {
  AgoraDeviceManager* manager = AgoraDeviceManager::GetInstance();
  detecting_ = true;
  // A second start keeps the set this check made.
  if (created_by_check_ && manager->GetDevices() && manager->devices_serial() == own_set_)
    return;
  created_by_check_ = false;
  if (in_lesson_ != kCheckInSettings || manager->GetDevices()) return;
  if (manager->GetEngineMode() == 0) manager->SetEngineMode(1);
  if (!manager->CreateDevices()) return;
  created_by_check_ = true;
  own_set_ = manager->devices_serial();
}

void AgoraDeviceDetect::StopDetect() {
  AgoraDeviceManager* manager = AgoraDeviceManager::GetInstance();
  const bool own = in_lesson_ == kCheckInSettings && created_by_check_ && manager->GetDevices() &&
                   manager->devices_serial() == own_set_;
  detecting_ = false;
  created_by_check_ = false;
  // A lesson that opened meanwhile has taken the set over, or made its own.
  if (own && !IsLessonOpen()) manager->ReleaseDevices();
}
