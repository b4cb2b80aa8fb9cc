#pragma once

#include "ui/base_widget.h"

class AboutFormEx;
class MainDeviceSettingFormEx;
class QLabel;
class QScrollArea;
class QWidget;

// Page 6 of the main window: the device check (Agora, outside a lesson) above the about
// section, in a scroll area. The device tests run only while the page shows: the main
// window calls StartDeviceCheck after showing it and StopDeviceCheck before leaving it.
class MainSettingFormEx : public BaseWidget {
  Q_OBJECT

 public:
  explicit MainSettingFormEx(QWidget* parent = nullptr);
  ~MainSettingFormEx() override;

  void StartDeviceCheck();
  void StopDeviceCheck();

  MainDeviceSettingFormEx* device_dialog() const { return device_; }
  AboutFormEx* about() const { return about_; }
  QScrollArea* scroll_area() const { return caseraea_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void BuildForm();

  QWidget* frame_ = nullptr;
  QLabel* lb_title_ = nullptr;
  QLabel* lb_hseprator_ = nullptr;
  QLabel* lb_hseprator_2_ = nullptr;
  QScrollArea* caseraea_ = nullptr;
  QWidget* contents_ = nullptr;
  QWidget* wid_device_ = nullptr;
  QWidget* wid_about_ = nullptr;
  QLabel* lb_title_device_ = nullptr;
  QLabel* lb_title_about_ = nullptr;
  QLabel* lb_seprator_1_ = nullptr;
  QLabel* lb_seprator_2_ = nullptr;
  MainDeviceSettingFormEx* device_ = nullptr;
  AboutFormEx* about_ = nullptr;
};
