#pragma once

#include "sdk/agora/agora_rtc_sdk.h"

// One reference to an engine's parameter interface, released when the holder ends. Empty
// without an engine or when the engine refuses the interface.
class AGParameterHolder {
 public:
  explicit AGParameterHolder(agora::rtc::IRtcEngine* engine);
  ~AGParameterHolder();
  AGParameterHolder(const AGParameterHolder&) = delete;
  AGParameterHolder& operator=(const AGParameterHolder&) = delete;

  explicit operator bool() const { return parameters_ != nullptr; }
  agora::rtc::IRtcEngineParameter* operator->() const { return parameters_; }

 private:
  agora::rtc::IRtcEngineParameter* parameters_ = nullptr;
};
