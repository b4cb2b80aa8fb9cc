#include "im/ui/audio_bubble_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include "im/ui/im_ui_hooks.h"
#include "ui/clock_timer.h"
#include "ui/style_paint.h"

namespace {
// Animation frames: first, second, rest; the rest frame is the icon when idle.
const char* const kOwnFrames[3] = {"lb_voice_109", "lb_voice_107", "lb_voice_108"};
const char* const kPeerFrames[3] = {"lb_voice_112", "lb_voice_110", "lb_voice_111"};
}  // namespace

AudioBubbleForm::AudioBubbleForm(AudioBubbleInfo info, QWidget* parent)
    : BaseBubbleForm(parent), info_(std::move(info)) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  auto* layout = new QHBoxLayout(this);
  layout->setSpacing(0);
  layout->setContentsMargins(12, 12, 12, 12);
  auto* left = new QLabel(this);
  left->setObjectName("lb_left");
  auto* right = new QLabel(this);
  right->setObjectName("lb_right");
  layout->addWidget(left);
  layout->addStretch(1);
  layout->addWidget(right);

  own_side_ = info_.side == kBubbleSideOwn;
  icon_ = own_side_ ? left : right;
  duration_ = own_side_ ? right : left;
  SetStyledName(this, SideStyleName(info_.side, "wid_bubble_self", "wid_bubble_peer"));
  SetStyledName(icon_, RestName());

  setFixedSize(88, 50);
  icon_->setFixedSize(14, 22);
  duration_->setText(QString::number(info_.durationSeconds) + QChar(0x22));
  duration_->setFixedHeight(18);
  setCursor(Qt::PointingHandCursor);

  connect(this, &AudioBubbleForm::SignalSetVoiceBg, this, &AudioBubbleForm::SlotSetVoiceBg);
  timer_ = new ClockTimer(this);
  connect(timer_, &ClockTimer::SignalTimeout, this, &AudioBubbleForm::ShowNextVoiceFrame);

  ImUiHooks& hooks = GetImUiHooks();
  if (hooks.addAudioPlayObserver)
    hooks.addAudioPlayObserver(ToWeakCallback([this] { StopVoiceAnimation(); }));
}

// The service keeps the observer; it is a weak callback and does nothing from now on.
AudioBubbleForm::~AudioBubbleForm() = default;

void AudioBubbleForm::OnSendResult(int status) { ShowSendResultToast(status); }

QString AudioBubbleForm::icon_name() const { return icon_->objectName(); }

const char* AudioBubbleForm::RestName() const {
  return own_side_ ? kOwnFrames[0] : kPeerFrames[0];
}

void AudioBubbleForm::SlotSetVoiceBg(std::string name) { SetStyledName(icon_, name.c_str()); }

void AudioBubbleForm::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A click on a running animation starts the voice again: the old animation ends,
  // every bubble hears that a voice starts, and only then the new animation is armed,
  // so the stop notice cannot cancel it.
  timer_->Stop();
  frame_counter_ = 0;
  ImUiHooks& hooks = GetImUiHooks();
  if (hooks.playAudio) hooks.playAudio(info_);
  StopVoiceAnimation();
  timer_->StartMs(kFrameMs, true);
}

void AudioBubbleForm::ShowNextVoiceFrame() {
  const int r = frame_counter_ % 3;
  playing_ = true;
  emit SignalSetVoiceBg(own_side_ ? kOwnFrames[r] : kPeerFrames[r]);
  ++frame_counter_;
  if (static_cast<int64_t>(frame_counter_) * kFrameMs >= info_.durationMs) StopVoiceAnimation();
}

void AudioBubbleForm::StopVoiceAnimation() {
  // An armed timer that has not ticked yet counts as running.
  if (!playing_ && !timer_->IsActive()) return;
  playing_ = false;
  timer_->Stop();
  emit SignalSetVoiceBg(RestName());
}

void AudioBubbleForm::paintEvent(QPaintEvent*) { PaintStyleSheetBackground(this); }
