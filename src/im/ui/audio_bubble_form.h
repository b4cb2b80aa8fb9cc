#pragma once

#include <functional>
#include <string>

#include "base/weak_callback.h"
#include "im/bubble_info.h"
#include "im/ui/base_bubble_form.h"

class ClockTimer;
class QLabel;

// A voice message: speaker icon and length. A left click plays it through the IM
// service and animates the icon every 300 ms for the recorded length. Any voice that
// starts (this one included) first stops every animation, so at most one runs.
// The animation runs on a timer of the UI thread and the program's clock.
class AudioBubbleForm : public BaseBubbleForm, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static constexpr int kFrameMs = 300;

  explicit AudioBubbleForm(AudioBubbleInfo info, QWidget* parent = nullptr);
  ~AudioBubbleForm() override;

  void OnSendResult(int status) override;

  bool playing() const { return playing_; }
  // The style name the icon shows now (the animation frame).
  QString icon_name() const;
  QLabel* duration_label() const { return duration_; }

 signals:
  void SignalSetVoiceBg(std::string name);

 private slots:
  void SlotSetVoiceBg(std::string name);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void ShowNextVoiceFrame();
  void StopVoiceAnimation();
  const char* RestName() const;

  AudioBubbleInfo info_;
  QLabel* icon_ = nullptr;
  QLabel* duration_ = nullptr;
  bool own_side_ = false;
  bool playing_ = false;
  int frame_counter_ = 0;
  ClockTimer* timer_ = nullptr;
};
