/*
 * Holds the controls and wiring that the microphone pages have in common. A derived page fills
 * frame_, adds the microphone list, then its own controls, then the volume and level block, and
 * connects its backend last. From then on slider and list changes go to the backend, and level
 * readings come back to the bar.
 */
#include "setting/micro_setting_form_base.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "setting/device_page_settings.h"
#include "setting/micro_backend.h"

MicroSettingFormBase::MicroSettingFormBase(QWidget* parent) : QWidget(parent) {}

MicroSettingFormBase::~MicroSettingFormBase() = default;

void MicroSettingFormBase::AddMicroCombo(const char* title) {
  combo_micro_ = new QComboBox(this);
  combo_micro_->setObjectName(QStringLiteral("combo_micro"));
  AddDeviceBlock(frame_.left, this, "lb_title_micro", title, combo_micro_);
}

void MicroSettingFormBase::AddVolumeAndLevel() {
  slider_volume_ = NewVolumeSlider(this);
  AddDeviceBlock(frame_.left, this, "lb_title_volume", "调节您的设备音量大小", slider_volume_);
  pro_voice_ = NewLevelBar(this);
  AddDeviceBlock(frame_.left, this, "lb_title_voice", "检测声音是否有声波浮动", pro_voice_, 6,
                 true);
  // Added last so that the button closes the left column; controls a page adds later would land
  // below it.
  frame_.left->addWidget(frame_.btn_ok);
}

void MicroSettingFormBase::ConnectMicroBackend(MicroBackend* micro) {
  // The combo box, slider and frame buttons must exist by now, since connect needs valid objects.
  // Call it once, or each click and change is handled twice.
  micro_ = micro;
  connect(combo_micro_, QOverload<int>::of(&QComboBox::currentIndexChanged), micro,
          &MicroBackend::SlotOnComboMicroIndexChanged);
  connect(slider_volume_, &QSlider::valueChanged, micro, &MicroBackend::SlotSetMicroVolume);
  connect(frame_.btn_reload, &QPushButton::clicked, this,
          &MicroSettingFormBase::SlotOnReloadMicroDevices);
  connect(micro, &MicroBackend::SignalChangeMicroVolume, this,
          &MicroSettingFormBase::SlotSetMicroWeave);
  connect(frame_.btn_ok, &QPushButton::clicked, this, &MicroSettingFormBase::SignalCloseWindow);
}

void MicroSettingFormBase::StopTest() {
  if (micro_) micro_->StopCheck();
}

void MicroSettingFormBase::SetServiceTel(const std::wstring& text) { frame_.SetServiceTel(text); }

void MicroSettingFormBase::HideOkAndService(bool hide) { frame_.HideOkAndService(hide); }

void MicroSettingFormBase::SlotOnReloadMicroDevices() { StartTest(true); }

// QProgressBar ignores a value outside its range, so such a reading leaves the bar as it was.
void MicroSettingFormBase::SlotSetMicroWeave(int level) { pro_voice_->setValue(level); }
