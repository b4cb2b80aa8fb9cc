/*
 * Fills in the AgoraDevices steps for cameras, all of them working on the one video device manager
 * pointer kept here.
 */
#pragma once

#include "agora/agora_devices.h"

// The cameras of the engine's video device manager.
class AgoraCameraDevices : public AgoraDevices {
 protected:
  bool TakeManager(agora::rtc::IRtcEngine* engine) override {
    return QueryManager(engine, agora::rtc::kVideoDeviceManagerId, &manager_);
  }
  bool HasManager() const override { return manager_ != nullptr; }
  void ForgetManager() override { manager_ = nullptr; }
  // Uses manager_ without a test, as do the two calls below, so HasManager must be true first.
  agora::rtc::IDeviceCollection* Enumerate() override { return manager_->enumerateVideoDevices(); }
  int ReadCurrent(char* id) override { return manager_->getDevice(id); }
  int WriteCurrent(const char* id) override { return manager_->setDevice(id); }

 private:
  agora::rtc::IVideoDeviceManager* manager_ = nullptr;
};
