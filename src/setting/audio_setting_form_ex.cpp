/*
 * Builds the speaker page and joins its controls to an audio backend that the page owns. The
 * constructor fills the left column of the shared page frame and makes the connections; StartTest
 * then has the backend reload, and its device signal fills the combo box. A click on play runs two
 * slots, one for the animation and one for the sound. The backend's stop signal, a device switch
 * and StopTest all lead back through ShowIdle to the visible play button.
 */
#include "setting/audio_setting_form_ex.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "setting/audio_backend.h"
#include "setting/device_page_settings.h"
#include "setting/setting_style.h"
#include "ui/style_paint.h"

namespace {
constexpr char kVoiceMovie[] = ":/res/images/image_detect/voice_movie.gif";
}

AudioSettingFormEx::AudioSettingFormEx(BaseDeviceDetect* detect, QWidget* parent)
    : QWidget(parent), backend_(std::make_unique<AudioBackend>(detect)) {
  InitSettingResources();
  setObjectName(QStringLiteral("AudioSettingForm"));
  frame_ = BuildDevicePageFrame(this, 0, kSpeakerHints);
  QVBoxLayout* left = frame_.left;

  auto* play_block = new QVBoxLayout;
  play_block->setSpacing(6);
  QLabel* title_audio = AddDeviceTitle(play_block, this, "lb_title_audio", "请聆听下面一段音乐");
  auto* play_row = new QHBoxLayout;
  play_row->setSpacing(0);
  btn_play_ = new QPushButton(this);
  btn_play_->setObjectName(QStringLiteral("btn_play"));
  play_row->addWidget(btn_play_);
  auto* layout_play = new QHBoxLayout;
  layout_play->setObjectName(QStringLiteral("layout_play"));
  lb_movie_ = new QLabel(this);
  lb_movie_->setObjectName(QStringLiteral("lb_movie"));
  lb_movie_->setFixedSize(272, 48);
  lb_movie_->hide();
  layout_play->addWidget(lb_movie_);
  play_row->addLayout(layout_play);
  play_row->addStretch();
  play_block->addLayout(play_row);
  left->addLayout(play_block);
  left->addSpacing(20);

  combo_speaker_ = new QComboBox(this);
  combo_speaker_->setObjectName(QStringLiteral("combo_speaker"));
  AddDeviceBlock(left, this, "lb_title_speaker", "请选择您的扬声器设备", combo_speaker_);
  left->addSpacing(32);
  slider_volume_ = NewVolumeSlider(this);
  AddDeviceBlock(left, this, "lb_title_volume", "调节您的设备音量大小", slider_volume_);
  left->addStretch();
  // BuildDevicePageFrame creates the OK button but puts it in no layout, so the page has to place
  // it; after the stretch it sits at the bottom of the column.
  left->addWidget(frame_.btn_ok);

  movie_ = new QMovie(QString::fromLatin1(kVoiceMovie), QByteArray(), this);
  lb_movie_->setMovie(movie_);

  SetStyledName(title_audio, "lb_text_63");
  StyleDeviceCombo(combo_speaker_);
  // Set before valueChanged is connected below, so this first value moves the slider without
  // reaching the backend.
  slider_volume_->setValue(120);
  StyleDevicePageFrame(frame_);
  SetStyledName(btn_play_, "btn_device_play");
  btn_play_->setFixedSize(58, 48);
  btn_play_->setCursor(Qt::PointingHandCursor);

  AudioBackend* backend = backend_.get();
  // Both clicked slots are direct calls in connection order: the animation shows first, so a stop
  // signalled from within PlayTestSound would still leave the page idle.
  connect(btn_play_, &QPushButton::clicked, this, &AudioSettingFormEx::SlotShowPlayImage);
  connect(backend, &AudioBackend::SignalAllDevices, this, &AudioSettingFormEx::SlotShowDevices);
  connect(btn_play_, &QPushButton::clicked, this, &AudioSettingFormEx::SlotOnPlayMusic);
  connect(slider_volume_, &QSlider::valueChanged, backend, &AudioBackend::SlotSetSpeakerVolume);
  // The sound stops before another device is selected.
  connect(combo_speaker_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &AudioSettingFormEx::SlotSwitchDevice);
  // Must stay after the SlotSwitchDevice connection, because Qt calls the slots in the order they
  // were connected.
  connect(combo_speaker_, QOverload<int>::of(&QComboBox::currentIndexChanged), backend,
          &AudioBackend::SlotOnComboSpeakerIndexChanged);
  connect(frame_.btn_reload, &QPushButton::clicked, this,
          &AudioSettingFormEx::SlotOnReloadSpeakerDevices);
  connect(backend, &AudioBackend::SignalStopPlayMusic, this, &AudioSettingFormEx::SlotOnStopMusic);
  connect(frame_.btn_ok, &QPushButton::clicked, this, &AudioSettingFormEx::SignalCloseWindow);
}

// Defined here, where AudioBackend is a complete type, as the unique_ptr needs that to delete it.
AudioSettingFormEx::~AudioSettingFormEx() = default;

void AudioSettingFormEx::StartTest(bool reload) {
  // Qt emits valueChanged only on a real change: a slider left at 200 sends 120 to the backend,
  // one already at 120 sends nothing.
  slider_volume_->setValue(120);
  backend_->ReloadDevices(reload);
}

void AudioSettingFormEx::StopTest() {
  backend_->StopCheck();
  // Called directly so that the page turns idle whether or not StopCheck makes the backend signal
  // a stop.
  ShowIdle();
}

void AudioSettingFormEx::SetServiceTel(const std::wstring& text) { frame_.SetServiceTel(text); }

void AudioSettingFormEx::HideOkAndService(bool hide) { frame_.HideOkAndService(hide); }

// isHidden reads the label's own flag, so the answer stays right while the page itself is not on
// screen; isVisible would then be false.
bool AudioSettingFormEx::IsPlaying() const { return !lb_movie_->isHidden(); }

void AudioSettingFormEx::ShowIdle() {
  movie_->stop();
  lb_movie_->hide();
  btn_play_->show();
}

// The fill blocks the combo's signals, so a new list neither stops the sound nor selects a device
// through the index slots.
void AudioSettingFormEx::SlotShowDevices(QStringList names, int index) {
  FillDeviceCombo(combo_speaker_, names, index, QStringLiteral("未检测到扬声器设备"));
}

void AudioSettingFormEx::SlotOnReloadSpeakerDevices() { StartTest(true); }

void AudioSettingFormEx::SlotOnStopMusic() { ShowIdle(); }

void AudioSettingFormEx::SlotSwitchDevice(int) {
  backend_->StopCheck();
  ShowIdle();
}

// Button and animation swap places in the same row; with the button hidden, no second click can
// come before ShowIdle.
void AudioSettingFormEx::SlotShowPlayImage() {
  btn_play_->hide();
  movie_->start();
  lb_movie_->show();
}

// The top-level window: asking a child for its own id would make it a native window.
void AudioSettingFormEx::SlotOnPlayMusic() { backend_->PlayTestSound(window()->winId()); }
