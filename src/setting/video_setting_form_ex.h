#pragma once

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "setting/device_page_frame.h"
#include "ui/clock_timer.h"

class BaseDeviceDetect;
class NativeViewPlacement;
class QComboBox;
class QLabel;
class VideoBackend;

// The camera page: device list and preview. With the Agora engine the engine draws the
// preview into the preview label's window; with NIM the page paints the own camera's
// newest frame every 150 ms of the program's clock.
class VideoSettingFormEx : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPaintIntervalMs = 150;

  VideoSettingFormEx(BaseDeviceDetect* detect, int engine_type, QWidget* parent = nullptr);
  ~VideoSettingFormEx() override;

  void StartTest(bool reload);
  void StopTest();
  void SetServiceTel(const std::wstring& text);
  void HideOkAndService(bool hide);

  VideoBackend* backend() const { return backend_.get(); }
  QComboBox* combo() const { return combo_camera_; }
  QLabel* preview() const { return lb_camera_; }
  bool IsPainting() const { return paint_timer_.IsActive(); }
  int64_t last_frame_stamp() const { return frame_stamp_; }
  const DevicePageFrame& frame() const { return frame_; }

 signals:
  void SignalCloseWindow();

 public slots:
  void SlotShowDevices(QStringList names, int index);
  void SlotOnReloadCameraDevices();
  void SlotOnPaintVideoImage();

 private:
  void ShowNoPicture();

  int engine_type_ = 0;
  std::unique_ptr<VideoBackend> backend_;
  DevicePageFrame frame_;
  QComboBox* combo_camera_ = nullptr;
  QLabel* lb_camera_ = nullptr;
  NativeViewPlacement* placement_ = nullptr;
  ClockTimer paint_timer_;
  int64_t frame_stamp_ = 0;
  std::vector<uint8_t> buffer_;
};
