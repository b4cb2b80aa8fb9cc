#include "setting/nim_micro_setting_form_ex.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "setting/audio_backend.h"
#include "setting/device_page_settings.h"
#include "setting/nim_micro_backend.h"
#include "ui/style_paint.h"

NimMicroSettingFormEx::NimMicroSettingFormEx(BaseDeviceDetect* detect, QWidget* parent)
    : QWidget(parent),
      micro_backend_(std::make_unique<NimMicroBackend>(detect)),
      speaker_backend_(std::make_unique<AudioBackend>(detect)) {
  setObjectName(QStringLiteral("NimMicroSettingForm"));
  frame_ = BuildDevicePageFrame(this, 20, kNimMicroHints);
  QVBoxLayout* left = frame_.left;

  combo_micro_ = new QComboBox(this);
  combo_micro_->setObjectName(QStringLiteral("combo_micro"));
  AddDeviceBlock(left, this, "lb_title_micro", "选择您的麦克风设备", combo_micro_);
  combo_speaker_ = new QComboBox(this);
  combo_speaker_->setObjectName(QStringLiteral("combo_speaker"));
  AddDeviceBlock(left, this, "lb_title_speaker", "选择您的扬声器设备", combo_speaker_, 0);
  slider_volume_ = NewVolumeSlider(this);
  AddDeviceBlock(left, this, "lb_title_volume", "调节您的设备音量大小", slider_volume_);
  pro_voice_ = NewLevelBar(this);
  AddDeviceBlock(left, this, "lb_title_voice", "检测声音是否有声波浮动", pro_voice_, 6, true);
  left->addWidget(frame_.btn_ok);

  StyleDeviceCombo(combo_micro_);
  StyleDeviceCombo(combo_speaker_);
  slider_volume_->setValue(120);
  StyleDevicePageFrame(frame_);

  NimMicroBackend* micro = micro_backend_.get();
  AudioBackend* speaker = speaker_backend_.get();
  connect(micro, &NimMicroBackend::SignalAllDevices, this,
          &NimMicroSettingFormEx::SlotShowMicroDevices);
  connect(speaker, &AudioBackend::SignalAllDevices, this,
          &NimMicroSettingFormEx::SlotShowSpeakerDevices);
  connect(combo_micro_, QOverload<int>::of(&QComboBox::currentIndexChanged), micro,
          &NimMicroBackend::SlotOnComboMicroIndexChanged);
  connect(slider_volume_, &QSlider::valueChanged, micro, &NimMicroBackend::SlotSetMicroVolume);
  connect(frame_.btn_reload, &QPushButton::clicked, this,
          &NimMicroSettingFormEx::SlotOnReloadMicroDevices);
  connect(micro, &NimMicroBackend::SignalChangeMicroVolume, this,
          &NimMicroSettingFormEx::SlotSetMicroWeave);
  connect(combo_speaker_, QOverload<int>::of(&QComboBox::currentIndexChanged), speaker,
          &AudioBackend::SlotOnComboSpeakerIndexChanged);
  connect(frame_.btn_ok, &QPushButton::clicked, this, &NimMicroSettingFormEx::SignalCloseWindow);
}

NimMicroSettingFormEx::~NimMicroSettingFormEx() = default;

void NimMicroSettingFormEx::StartTest(bool reload) {
  slider_volume_->setValue(120);
  micro_backend_->ReloadDevices();
  speaker_backend_->ReloadDevices(reload);
}

void NimMicroSettingFormEx::StopTest() { micro_backend_->StopCheck(); }

void NimMicroSettingFormEx::SetServiceTel(const std::wstring& text) { frame_.SetServiceTel(text); }

void NimMicroSettingFormEx::HideOkAndService(bool hide) { frame_.HideOkAndService(hide); }

void NimMicroSettingFormEx::SlotShowMicroDevices(QStringList names, int index) {
  FillDeviceCombo(combo_micro_, names, index, QStringLiteral("未检测到麦克风设备"));
}

void NimMicroSettingFormEx::SlotShowSpeakerDevices(QStringList names, int index) {
  FillDeviceCombo(combo_speaker_, names, index,
                  QStringLiteral("NIM_MICRO_SETTING_CHECKED_SPEAKER_FAIL"));
}

void NimMicroSettingFormEx::SlotOnReloadMicroDevices() { StartTest(true); }

void NimMicroSettingFormEx::SlotSetMicroWeave(int level) { pro_voice_->setValue(level); }
