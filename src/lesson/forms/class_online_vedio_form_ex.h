#pragma once

#include <QWidget>

#include <string>

class CustomCameraFormEx;
class QLabel;
class QPushButton;
class QSlider;

// The lesson's two video views with the own-camera buttons (hide or show the own view,
// close or open the camera, exchange the views) and the microphone and speaker volume
// sliders (0 to 255). Volumes and the camera go to the lesson's current chat channel;
// without one the buttons still change their looks. UI thread only.
class ClassOnlineVedioFormEx : public QWidget {
  Q_OBJECT
 public:
  explicit ClassOnlineVedioFormEx(QWidget* parent = nullptr);

  void StopLocalVideo();
  // Shows the own camera again in its view, unless the user switched the camera off.
  void StartLocalVideo();
  void StartOtherVideoRender(std::string account);
  void StartVideoRender(bool on);
  bool IsCameraClosed() const { return camera_closed_; }
  bool IsOwnViewHidden() const { return own_view_hidden_; }
  bool IsExchanged() const { return exchanged_; }

  CustomCameraFormEx* camera() const { return camera_; }
  QSlider* microphone_slider() const { return slider_microphone_; }
  QSlider* audio_slider() const { return slider_audio_; }
  QPushButton* hide_button() const { return btn_hide_; }
  QPushButton* close_button() const { return btn_close_; }
  QPushButton* change_button() const { return btn_change_; }

 public slots:
  void SlotHideOrShowVedio();
  void SlotCloseOrOpenVedio();
  void SlotExchangeVedio();
  void SlotMircrophoneValue(int value);
  void SlotAudioValue(int value);

 private:
  bool own_view_hidden_ = false;
  bool camera_closed_ = false;
  bool exchanged_ = false;
  CustomCameraFormEx* camera_ = nullptr;
  QPushButton* btn_hide_ = nullptr;
  QPushButton* btn_close_ = nullptr;
  QPushButton* btn_change_ = nullptr;
  QSlider* slider_microphone_ = nullptr;
  QSlider* slider_audio_ = nullptr;
};
