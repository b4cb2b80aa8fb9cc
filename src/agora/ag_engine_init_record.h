#pragma once

#include "sdk/agora/agora_rtc_sdk.h"

// What the engine's initialization takes: the event handler and the application id.
struct AGEngineInitRecord : agora::rtc::RtcEngineContext {
  AGEngineInitRecord() : agora::rtc::RtcEngineContext{nullptr, nullptr} {}
};
