/*
 * Puts together a microphone page from the base class's combo, volume and level parts and joins it
 * to a backend of its own. StartTest asks that backend to list the devices again, and its device
 * signal brings the names back to SlotShowDevices.
 */
#include "setting/agora_micro_setting_form_ex.h"

#include <QComboBox>
#include <QSlider>

#include "setting/agora_micro_backend.h"
#include "setting/device_page_settings.h"
#include "ui/style_paint.h"

AgoraMicroSettingFormEx::AgoraMicroSettingFormEx(BaseDeviceDetect* detect, QWidget* parent)
    : MicroSettingFormBase(parent), backend_(std::make_unique<AgoraMicroBackend>(detect)) {
  setObjectName(QStringLiteral("AgoraMicroSettingForm"));
  frame_ = BuildDevicePageFrame(this, 36, kMicroHints);
  AddMicroCombo("请选择您的麦克风设备");
  AddVolumeAndLevel();

  StyleDeviceCombo(combo_micro_);
  slider_volume_->setValue(slider_volume_->maximum());
  StyleDevicePageFrame(frame_);

  connect(backend_.get(), &AgoraMicroBackend::SignalAllDevices, this,
          &AgoraMicroSettingFormEx::SlotShowDevices);
  ConnectMicroBackend(backend_.get());
}

AgoraMicroSettingFormEx::~AgoraMicroSettingFormEx() = default;

void AgoraMicroSettingFormEx::StartTest(bool reload) {
  // Each start goes back to full volume. A slider already at its maximum emits no valueChanged, so
  // nothing may rely on that signal here.
  slider_volume_->setValue(slider_volume_->maximum());
  backend_->ReloadDevices(reload);
}

void AgoraMicroSettingFormEx::SlotShowDevices(QStringList names, int index) {
  FillDeviceCombo(combo_micro_, names, index, QStringLiteral("未检测到麦克风设备"));
}
