/*
 * Lays out the camera views, three buttons and two volume sliders, and turns their use into calls
 * on the camera form and the chat channel. The channel is fetched anew for each action and tested
 * before use, so a change of channel needs no notice here, but a call made without one is dropped
 * and not repeated later. Of the three flags, camera_closed_ also gates StartLocalVideo and
 * StopLocalVideo, and switching the camera overwrites own_view_hidden_.
 */
#include "lesson/forms/class_online_vedio_form_ex.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "channel/lesson_channel_holder.h"
#include "lesson/forms/custom_camera_form_ex.h"
#include "lesson/forms/lesson_side_forms_resources.h"
#include "ui/style_paint.h"

namespace {

// The negative margins let the handle stand out of the groove: 7 pixels of groove plus 5 above and
// 8 below make it 20 high.
const char kSliderStyle[] =
    "QSlider{border:1px solid transparent;margin-left:1px;}"
    "QSlider::groove:horizontal{height:7px;background:#683c1e;border-radius:3px;"
    "padding-left:1px;padding-right:2px;}"
    "QSlider::handle:horizontal{border-image:url(:/class_online/images/class_online/"
    "slider_btn.svg);width:18px;margin:-5px -3px -8px -3px;}"
    "QSlider::sub-page:horizontal{border-image:url(:/class_online/images/class_online/"
    "slider_front.svg);border-radius:3px;}";

// The range must be set before the value: a new QSlider ends at 99, so 255 set first would be cut
// to 99.
void ConfigureSlider(QSlider* slider) {
  slider->setFixedWidth(118);
  slider->setRange(0, 255);
  slider->setValue(255);
}

}  // namespace

ClassOnlineVedioFormEx::ClassOnlineVedioFormEx(QWidget* parent) : QWidget(parent) {
  InitLessonSideFormsResources();
  setWindowFlags(Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Form"));
  resize(407, 554);
  auto* container = new QWidget(this);
  container->setObjectName(QStringLiteral("verticalLayoutWidget"));
  container->setGeometry(0, 0, 161, 231);
  auto* layout = new QVBoxLayout(container);
  layout->setContentsMargins(0, 0, 5, 5);
  // Stays empty until the camera form is added further down; being first in the outer layout keeps
  // the views above the buttons.
  auto* camera_layout = new QVBoxLayout();
  auto* button_row = new QHBoxLayout();
  button_row->setContentsMargins(5, 3, 0, 0);
  btn_hide_ = new QPushButton(container);
  btn_close_ = new QPushButton(container);
  btn_change_ = new QPushButton(container);
  button_row->addStretch();
  button_row->addWidget(btn_hide_);
  button_row->addWidget(btn_close_);
  button_row->addWidget(btn_change_);
  button_row->addStretch();
  auto* microphone_row = new QHBoxLayout();
  microphone_row->setSpacing(10);
  microphone_row->setContentsMargins(8, 5, 0, 0);
  auto* lb_microphone = new QLabel(container);
  slider_microphone_ = new QSlider(Qt::Horizontal, container);
  microphone_row->addWidget(lb_microphone);
  microphone_row->addWidget(slider_microphone_);
  microphone_row->addStretch();
  auto* audio_row = new QHBoxLayout();
  audio_row->setContentsMargins(8, 5, 0, 0);
  auto* lb_audio = new QLabel(container);
  slider_audio_ = new QSlider(Qt::Horizontal, container);
  audio_row->addWidget(lb_audio);
  audio_row->addWidget(slider_audio_);
  audio_row->addStretch();
  layout->addLayout(camera_layout);
  layout->addLayout(button_row);
  layout->addLayout(microphone_row);
  layout->addLayout(audio_row);
  layout->addStretch();

  SetBackgroundPicture(this, ":/class_online/images/class_online/camera_bk.svg");
  // With these sizes the large view is 152 by 118 at (4, 4) and the small one sits at (97, 77),
  // from 160 - 58 - 5 and 126 - 44 - 5. The form gets its parent from the addWidget call below.
  camera_ = new CustomCameraFormEx(160, 126, 58, 44);
  camera_->setFixedSize(160, 126);
  camera_layout->addWidget(camera_);
  lb_microphone->setStyleSheet(QStringLiteral(
      "QLabel{background-image:url(:/class_online/images/class_online/icon_micro.svg);}"));
  lb_microphone->setFixedSize(14, 21);
  lb_audio->setStyleSheet(QStringLiteral(
      "QLabel{background-image:url(:/class_online/images/class_online/icon_audio.svg);}"));
  lb_audio->setFixedSize(18, 15);
  slider_microphone_->setStyleSheet(QString::fromLatin1(kSliderStyle));
  slider_audio_->setStyleSheet(QString::fromLatin1(kSliderStyle));
  // Set before the connections, so that building the form sets no volume.
  ConfigureSlider(slider_audio_);
  ConfigureSlider(slider_microphone_);
  // The object names double as the buttons' state: the slots below swap 504 with 505 and 502 with
  // 503, while 506 stays. Code that finds a button by name must allow for both.
  btn_close_->setObjectName(QStringLiteral("btn_502"));
  btn_change_->setObjectName(QStringLiteral("btn_506"));
  btn_hide_->setObjectName(QStringLiteral("btn_504"));
  for (QPushButton* button : {btn_close_, btn_change_, btn_hide_}) {
    button->setFixedSize(48, 24);
    button->setCursor(Qt::PointingHandCursor);
  }

  connect(btn_hide_, &QPushButton::clicked, this, &ClassOnlineVedioFormEx::SlotHideOrShowVedio);
  connect(btn_close_, &QPushButton::clicked, this, &ClassOnlineVedioFormEx::SlotCloseOrOpenVedio);
  connect(btn_change_, &QPushButton::clicked, this, &ClassOnlineVedioFormEx::SlotExchangeVedio);
  connect(slider_microphone_, &QSlider::valueChanged, this,
          &ClassOnlineVedioFormEx::SlotMircrophoneValue);
  connect(slider_audio_, &QSlider::valueChanged, this, &ClassOnlineVedioFormEx::SlotAudioValue);
}

// Leaves camera_closed_ alone, so this is a pause and not the user's choice: a later
// StartLocalVideo brings the picture back. If the user has already closed the camera there is
// nothing to stop.
void ClassOnlineVedioFormEx::StopLocalVideo() {
  if (camera_closed_) return;
  if (auto channel = LessonChannelHolder::GetInstance()->GetChatChannel()) channel->CloseCamera();
}

// Despite its name, GetOtherVideoWinId gives the window of lb_headfront, the view of the own
// camera.
void ClassOnlineVedioFormEx::StartLocalVideo() {
  if (camera_closed_) return;
  if (auto channel = LessonChannelHolder::GetInstance()->GetChatChannel())
    channel->ShowLocalVideo(camera_->GetOtherVideoWinId());
}

// Sets the account whose frames the camera form polls on its timer; a second call replaces the
// first account.
void ClassOnlineVedioFormEx::StartOtherVideoRender(std::string account) {
  camera_->StartOtherVideoRender(std::move(account));
}

void ClassOnlineVedioFormEx::StartVideoRender(bool on) { camera_->StartVideoRender(on); }

// Hides only the view. The channel is not told, so the camera keeps running.
void ClassOnlineVedioFormEx::SlotHideOrShowVedio() {
  own_view_hidden_ = !own_view_hidden_;
  SetStyledName(btn_hide_, own_view_hidden_ ? "btn_505" : "btn_504");
  camera_->SetLocalVideoHidden(own_view_hidden_);
}

// The flag is flipped first, so the branches below act on the new state: the first click makes it
// true, closes the camera, hides the view and names the button btn_503. The next click undoes this
// and shows the view even if it was hidden before the camera was closed.
void ClassOnlineVedioFormEx::SlotCloseOrOpenVedio() {
  camera_closed_ = !camera_closed_;
  auto channel = LessonChannelHolder::GetInstance()->GetChatChannel();
  if (camera_closed_) {
    if (channel) channel->CloseCamera();
    own_view_hidden_ = true;
    camera_->SetLocalVideoHidden(true);
    btn_close_->setObjectName(QStringLiteral("btn_503"));
  } else {
    if (channel) channel->ShowLocalVideo(camera_->GetOtherVideoWinId());
    own_view_hidden_ = false;
    camera_->SetLocalVideoHidden(false);
    btn_close_->setObjectName(QStringLiteral("btn_502"));
  }
  // Qt does not reapply style sheet rules when an object name changes, so both branches need this.
  Restyle(btn_close_);
}

// The camera form places its views by the value passed, so this flag decides which view is large.
void ClassOnlineVedioFormEx::SlotExchangeVedio() {
  exchanged_ = !exchanged_;
  camera_->ExchangeVideo(exchanged_);
}

// Runs on each change of value, also while the handle is dragged, and passes the 0 to 255 value
// unscaled.
void ClassOnlineVedioFormEx::SlotMircrophoneValue(int value) {
  if (auto channel = LessonChannelHolder::GetInstance()->GetChatChannel())
    channel->SetMicVolume(value);
}

void ClassOnlineVedioFormEx::SlotAudioValue(int value) {
  if (auto channel = LessonChannelHolder::GetInstance()->GetChatChannel())
    channel->SetSpeakerVolume(value);
}
