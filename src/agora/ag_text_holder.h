#pragma once

#include "sdk/agora/agora_rtc_sdk.h"

// A text the engine handed out, released when the holder ends.
class AGTextHolder {
 public:
  AGTextHolder() = default;
  ~AGTextHolder() {
    if (text_) text_->release();
  }
  AGTextHolder(const AGTextHolder&) = delete;
  AGTextHolder& operator=(const AGTextHolder&) = delete;

  // Where the engine puts the text.
  agora::rtc::IText** Out() { return &text_; }
  // The text; "" when none was handed out.
  const char* c_str() const { return text_ ? text_->c_str() : ""; }
  bool empty() const { return !text_ || text_->empty(); }

 private:
  agora::rtc::IText* text_ = nullptr;
};
