/*
 * Lists the devices of one kind and reads or selects the current one, with the derived wrappers
 * supplying the calls to their device manager. The list is released before each new enumeration,
 * so an index from before a refresh may name another device.
 */
#include "agora/agora_devices.h"

#include <cstring>
#include <vector>

#include "base/utf_util.h"

using agora::rtc::kMaxDeviceIdLength;

// Only this non-virtual release can run here: the derived part, with its manager calls, is already
// destroyed.
AgoraDevices::~AgoraDevices() { ReleaseList(); }

bool AgoraDevices::Create(agora::rtc::IRtcEngine* engine) {
  if (!engine) return false;
  ReleaseList();
  if (!TakeManager(engine)) return false;
  collection_ = Enumerate();
  count_ = collection_ ? collection_->getCount() : 0;
  return collection_ != nullptr;
}

void AgoraDevices::Close() {
  ReleaseList();
  ForgetManager();
}

int AgoraDevices::RefreshDeviceCount() {
  ReleaseList();
  if (!HasManager()) return 0;
  collection_ = Enumerate();
  count_ = collection_ ? collection_->getCount() : 0;
  return count_;
}

bool AgoraDevices::GetDevice(int index, std::string& name, std::string& id) const {
  if (!collection_ || index < 0 || index >= count_) return false;
  std::vector<char> name_buffer(kMaxDeviceIdLength, 0), id_buffer(kMaxDeviceIdLength, 0);
  // The SDK fills local buffers, so a refusal leaves the caller's strings unchanged.
  if (collection_->getDevice(index, name_buffer.data(), id_buffer.data()) != 0) return false;
  // The bound keeps the read inside the buffer even when no NUL was written.
  name.assign(name_buffer.data(), strnlen(name_buffer.data(), kMaxDeviceIdLength));
  id.assign(id_buffer.data(), strnlen(id_buffer.data(), kMaxDeviceIdLength));
  return true;
}

std::string AgoraDevices::GetCurDeviceID() {
  if (!HasManager()) return std::string();
  std::vector<char> buffer(kMaxDeviceIdLength, 0);
  if (ReadCurrent(buffer.data()) != 0) return std::string();
  return std::string(buffer.data(), strnlen(buffer.data(), kMaxDeviceIdLength));
}

bool AgoraDevices::SetCurDevice(const std::wstring& id) {
  if (!HasManager()) return false;
  return WriteCurrent(UTF16ToUTF8(id).c_str()) == 0;
}

void AgoraDevices::ReleaseList() {
  if (collection_) collection_->release();
  collection_ = nullptr;
  count_ = 0;
}
