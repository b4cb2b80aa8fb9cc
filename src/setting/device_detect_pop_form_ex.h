#pragma once

#include <functional>
#include <string>

#include "ui/base_window.h"

class MainDeviceSettingFormEx;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The device check during a lesson: a small frameless window around the device-check
// dialog. At most one exists (window registry key "DeviceDetectPopFormEx"); every
// close path stops the check first and runs the close callback before closing.
class DeviceDetectPopFormEx : public BaseWindow {
  Q_OBJECT

 public:
  // in_lesson: 1 one-to-one lesson, 2 classroom; engine_type: 0 Agora, 1 NIM.
  DeviceDetectPopFormEx(int in_lesson, int engine_type, std::function<void()> close_callback,
                        QWidget* parent = nullptr);
  ~DeviceDetectPopFormEx() override;

  std::wstring GetWindowClassName() const override;
  std::wstring GetWindowId() const override;
  void OnInitWindow() override;

  MainDeviceSettingFormEx* dialog() const { return dialog_; }
  int engine_type() const { return engine_type_; }
  int in_lesson() const { return in_lesson_; }

 public slots:
  void SlotOnCloseWindow();

 private:
  QFrame* fr_main_ = nullptr;
  QWidget* wid_title_ = nullptr;
  QLabel* lb_title_ = nullptr;
  QPushButton* btn_close_ = nullptr;
  QVBoxLayout* layout_detect_ = nullptr;
  MainDeviceSettingFormEx* dialog_ = nullptr;
  int engine_type_ = 0;
  int in_lesson_ = 0;
  std::function<void()> close_callback_;
};

// Shows the one device-check popup: an open one is shown again over a detection of
// the given engine (its close callback stays the first one); otherwise one is made,
// shown and activated.
void ShowDeviceDetectPopForm(int in_lesson, int engine_type, std::function<void()> close_callback,
                             QWidget* parent);
// Stops the check, runs the close callback and closes the popup; nothing when none is open.
void CloseDeviceDetectPopForm();
