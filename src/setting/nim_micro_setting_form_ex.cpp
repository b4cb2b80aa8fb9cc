/*
 * Builds the NIM microphone page, which tests microphone and speaker together, each through its
 * own backend over the same detection object. The constructor lays out the controls, then connects
 * both backends; no device is listed until StartTest. Each reload ends in a signal with names and
 * an index, from which the matching slot fills its list.
 */
#include "setting/nim_micro_setting_form_ex.h"

#include <QComboBox>
#include <QSlider>

#include "setting/audio_backend.h"
#include "setting/device_page_settings.h"
#include "setting/nim_micro_backend.h"
#include "ui/style_paint.h"

NimMicroSettingFormEx::NimMicroSettingFormEx(BaseDeviceDetect* detect, QWidget* parent)
    : MicroSettingFormBase(parent),
      micro_backend_(std::make_unique<NimMicroBackend>(detect)),
      speaker_backend_(std::make_unique<AudioBackend>(detect)) {
  setObjectName(QStringLiteral("NimMicroSettingForm"));
  frame_ = BuildDevicePageFrame(this, 20, kNimMicroHints);
  AddMicroCombo("选择您的麦克风设备");
  combo_speaker_ = new QComboBox(this);
  combo_speaker_->setObjectName(QStringLiteral("combo_speaker"));
  AddDeviceBlock(frame_.left, this, "lb_title_speaker", "选择您的扬声器设备", combo_speaker_, 0);
  // Follows the speaker list because it appends to the same column and finishes it with the OK
  // button.
  AddVolumeAndLevel();

  StyleDeviceCombo(combo_micro_);
  StyleDeviceCombo(combo_speaker_);
  // Set before the slider is connected, so the backend hears nothing; its own volume already
  // starts at 120.
  slider_volume_->setValue(120);
  StyleDevicePageFrame(frame_);

  NimMicroBackend* micro = micro_backend_.get();
  AudioBackend* speaker = speaker_backend_.get();
  connect(micro, &NimMicroBackend::SignalAllDevices, this,
          &NimMicroSettingFormEx::SlotShowMicroDevices);
  connect(speaker, &AudioBackend::SignalAllDevices, this,
          &NimMicroSettingFormEx::SlotShowSpeakerDevices);
  connect(combo_speaker_, QOverload<int>::of(&QComboBox::currentIndexChanged), speaker,
          &AudioBackend::SlotOnComboSpeakerIndexChanged);
  ConnectMicroBackend(micro);
}

NimMicroSettingFormEx::~NimMicroSettingFormEx() = default;

void NimMicroSettingFormEx::StartTest(bool reload) {
  // Goes before the reload, which applies the backend's remembered volume. A slider left at 80
  // signals the change and the backend stores 120; one already at 120 sends no signal and needs
  // none.
  slider_volume_->setValue(120);
  micro_backend_->ReloadDevices();
  speaker_backend_->ReloadDevices(reload);
}

void NimMicroSettingFormEx::SlotShowMicroDevices(QStringList names, int index) {
  FillDeviceCombo(combo_micro_, names, index, QStringLiteral("未检测到麦克风设备"));
}

void NimMicroSettingFormEx::SlotShowSpeakerDevices(QStringList names, int index) {
  FillDeviceCombo(combo_speaker_, names, index,
                  QStringLiteral("NIM_MICRO_SETTING_CHECKED_SPEAKER_FAIL"));
}
