#pragma once

#include <QWidget>

#include <string>

#include "setting/device_page_frame.h"

class MicroBackend;
class QComboBox;
class QProgressBar;
class QSlider;

// What the microphone pages of both engines share: the device-page frame, the
// microphone list, the volume slider and the live level bar, wired alike to the page's
// microphone backend. Each engine's page builds its controls into the frame and adds
// what only it has.
class MicroSettingFormBase : public QWidget {
  Q_OBJECT

 public:
  ~MicroSettingFormBase() override;

  // Lists the devices (again when `reload`) and starts the level test.
  virtual void StartTest(bool reload) = 0;
  void StopTest();
  void SetServiceTel(const std::wstring& text);
  void HideOkAndService(bool hide);

  QSlider* volume_slider() const { return slider_volume_; }
  QProgressBar* level_bar() const { return pro_voice_; }
  const DevicePageFrame& frame() const { return frame_; }

 signals:
  void SignalCloseWindow();

 public slots:
  void SlotOnReloadMicroDevices();
  void SlotSetMicroWeave(int level);

 protected:
  explicit MicroSettingFormBase(QWidget* parent);

  // The microphone list, titled, at the head of the frame's left column.
  void AddMicroCombo(const char* title);
  // The volume slider and the level bar below what the page added, then the OK button.
  void AddVolumeAndLevel();
  // Connects the shared controls to `micro` (kept, not owned) and the frame's buttons.
  void ConnectMicroBackend(MicroBackend* micro);

  DevicePageFrame frame_;
  QComboBox* combo_micro_ = nullptr;
  QSlider* slider_volume_ = nullptr;
  QProgressBar* pro_voice_ = nullptr;

 private:
  MicroBackend* micro_ = nullptr;
};
