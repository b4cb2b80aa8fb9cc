#include "setting/agora_micro_setting_form_ex.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "setting/agora_micro_backend.h"
#include "setting/device_page_settings.h"
#include "ui/style_paint.h"

AgoraMicroSettingFormEx::AgoraMicroSettingFormEx(BaseDeviceDetect* detect, QWidget* parent)
    : QWidget(parent), backend_(std::make_unique<AgoraMicroBackend>(detect)) {
  setObjectName(QStringLiteral("AgoraMicroSettingForm"));
  frame_ = BuildDevicePageFrame(this, 36, kMicroHints);
  QVBoxLayout* left = frame_.left;

  combo_micro_ = new QComboBox(this);
  combo_micro_->setObjectName(QStringLiteral("combo_micro"));
  AddDeviceBlock(left, this, "lb_title_micro", "请选择您的麦克风设备", combo_micro_);
  slider_volume_ = NewVolumeSlider(this);
  AddDeviceBlock(left, this, "lb_title_volume", "调节您的设备音量大小", slider_volume_);
  pro_voice_ = NewLevelBar(this);
  AddDeviceBlock(left, this, "lb_title_voice", "检测声音是否有声波浮动", pro_voice_, 6, true);
  left->addWidget(frame_.btn_ok);

  StyleDeviceCombo(combo_micro_);
  slider_volume_->setValue(slider_volume_->maximum());
  StyleDevicePageFrame(frame_);

  AgoraMicroBackend* backend = backend_.get();
  connect(backend, &AgoraMicroBackend::SignalAllDevices, this,
          &AgoraMicroSettingFormEx::SlotShowDevices);
  connect(combo_micro_, QOverload<int>::of(&QComboBox::currentIndexChanged), backend,
          &AgoraMicroBackend::SlotOnComboMicroIndexChanged);
  connect(slider_volume_, &QSlider::valueChanged, backend, &AgoraMicroBackend::SlotSetMicroVolume);
  connect(frame_.btn_reload, &QPushButton::clicked, this,
          &AgoraMicroSettingFormEx::SlotOnReloadMicroDevices);
  connect(backend, &AgoraMicroBackend::SignalChangeMicroVolume, this,
          &AgoraMicroSettingFormEx::SlotSetMicroWeave);
  connect(frame_.btn_ok, &QPushButton::clicked, this, &AgoraMicroSettingFormEx::SignalCloseWindow);
}

AgoraMicroSettingFormEx::~AgoraMicroSettingFormEx() = default;

void AgoraMicroSettingFormEx::StartTest(bool reload) {
  slider_volume_->setValue(slider_volume_->maximum());
  backend_->ReloadDevices(reload);
}

void AgoraMicroSettingFormEx::StopTest() { backend_->StopCheck(); }

void AgoraMicroSettingFormEx::SetServiceTel(const std::wstring& text) { frame_.SetServiceTel(text); }

void AgoraMicroSettingFormEx::HideOkAndService(bool hide) { frame_.HideOkAndService(hide); }

void AgoraMicroSettingFormEx::SlotShowDevices(QStringList names, int index) {
  FillDeviceCombo(combo_micro_, names, index, QStringLiteral("未检测到麦克风设备"));
}

void AgoraMicroSettingFormEx::SlotOnReloadMicroDevices() { StartTest(true); }

void AgoraMicroSettingFormEx::SlotSetMicroWeave(int level) { pro_voice_->setValue(level); }
