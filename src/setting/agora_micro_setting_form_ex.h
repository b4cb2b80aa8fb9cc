/*
 * Declares a microphone page that owns its backend and receives the device list from it through a
 * slot.
 */
#pragma once

#include <QStringList>

#include <memory>

#include "setting/micro_setting_form_base.h"

class AgoraMicroBackend;
class BaseDeviceDetect;

// The microphone page on the Agora engine: device list, volume, live level.
class AgoraMicroSettingFormEx : public MicroSettingFormBase {
  Q_OBJECT

 public:
  AgoraMicroSettingFormEx(BaseDeviceDetect* detect, QWidget* parent = nullptr);
  ~AgoraMicroSettingFormEx() override;

  void StartTest(bool reload) override;

  AgoraMicroBackend* backend() const { return backend_.get(); }
  QComboBox* combo() const { return combo_micro_; }

 public slots:
  void SlotShowDevices(QStringList names, int index);

 private:
  // Only forward-declared here, so the destructor has to be defined in the source file, where the
  // type is complete.
  std::unique_ptr<AgoraMicroBackend> backend_;
};
