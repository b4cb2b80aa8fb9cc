#pragma once

// The engine-neutral device check: the device pages, their backends, the device-check
// dialog and its popup list, choose and test microphone, speaker and camera through this
// interface without knowing whether the Agora RTC engine or the NIM video chat carries
// the lesson. The chosen devices are saved per engine in the settings store, so that the
// next check and the next lesson start with the teacher's last choice.
//
// All operations run on the UI thread. The dialog owns the object; backends and pages
// keep a plain pointer.

#include <QObject>
#include <qwindowdefs.h>

#include <string>
#include <vector>

// One listed device. Devices are compared by id alone, byte for byte.
struct DeviceEntry {
  std::string name;  // display name (UTF-8); also finds the playback device of the test sound
  std::string id;    // the Agora device id or the NIM device path
};

// The engine's current device.
struct DeviceChoice {
  // Position in the list of the last matching list operation; 0 when not found or none.
  int index = 0;
  std::string id;  // empty when the engine has no current device
};

// Which engine a check runs on, and where.
enum DeviceEngineType { kDeviceEngineAgora = 0, kDeviceEngineNim = 1 };
enum DeviceCheckPlace { kCheckInSettings = 0, kCheckInOneToOneLesson = 1, kCheckInClassroom = 2 };

class BaseDeviceDetect : public QObject {
  Q_OBJECT

 public:
  BaseDeviceDetect() = default;
  ~BaseDeviceDetect() override = default;

  // Enumerate again and return the devices in the engine's order.
  virtual std::vector<DeviceEntry> GetMicrophoneList() = 0;
  virtual std::vector<DeviceEntry> GetSpeakerList() = 0;
  virtual std::vector<DeviceEntry> GetCameraList() = 0;
  // The engine's current devices.
  virtual DeviceChoice GetDefaultMicrophone() = 0;
  virtual DeviceChoice GetDefaultSpeaker() = 0;
  virtual DeviceChoice GetDefaultCamera() = 0;
  // Save the choice and hand the device to the engine; false for an empty id or when the
  // engine cannot take it. The microphone setter starts the level test; the camera setter
  // shows the picture in `window` where the engine draws it itself.
  virtual bool SetMicrophoneDevice(DeviceEntry device) = 0;
  virtual bool SetSpeakerDevice(DeviceEntry device) = 0;
  virtual bool SetCameraDevice(DeviceEntry device, WId window) = 0;
  virtual void StopMicrophone() = 0;
  virtual void StopSpeaker() = 0;
  virtual void StopCamera() = 0;
  // 0-255; false for a negative volume or when the engine has no such device.
  virtual bool SetMicrophoneVolume(int volume) = 0;
  virtual bool SetSpeakerVolume(int volume) = 0;
  virtual int GetMicrophoneVolume() = 0;
  virtual int GetSpeakerVolume() = 0;
  // The identifiers saved for this engine ("" when none).
  virtual std::string GetSavedMicrophone() = 0;
  virtual std::string GetSavedSpeaker() = 0;
  virtual std::string GetSavedCamera() = 0;
  // The speaker test sound on the playback device of that display name; the volume is
  // not used (the speaker volume setter sets it).
  virtual void PlayTestSound(int volume, WId window, std::string device_name) = 0;
  virtual void StopTestSound() = 0;
  // Acquire what the engine needs before any other operation, and release it again.
  virtual void StartDetect() = 0;
  virtual void StopDetect() = 0;
};

// The implementation for an engine type (DeviceEngineType), with the place of the check
// (DeviceCheckPlace); null for an unknown engine type. The caller owns it.
BaseDeviceDetect* CreateDeviceDetect(int engine_type, int in_lesson);

// The saved choices. The keys are the settings file's own spellings ("micphone").
std::string GetAgoraMicrophonePath();
std::string GetAgoraSpeakerPath();
std::string GetAgoraCameraPath();
std::string GetNimMicrophonePath();
std::string GetNimSpeakerPath();
std::string GetNimCameraPath();
// Each saves the settings file at once.
void SetAgoraMicrophonePath(const std::string& id);
void SetAgoraSpeakerPath(const std::string& id);
void SetAgoraCameraPath(const std::string& id);
void SetNimMicrophonePath(const std::string& id);
void SetNimSpeakerPath(const std::string& id);
void SetNimCameraPath(const std::string& id);
