#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "base/weak_callback.h"

class BaseDeviceDetect;
class QFrame;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class AgoraMicroSettingFormEx;
class AudioSettingFormEx;
class VideoSettingFormEx;
class NimMicroSettingFormEx;

// The device check: three tabs (microphone, headphones, camera) over a stack of
// device pages, the detection object of one media engine (0 Agora, 1 NIM) and the
// customer-service number at the foot of every page. The owner starts a check with
// StartDetect() then RestartPageTest() and ends it with StopDeviceCheck(), which ends
// the pages' tests; inside a lesson (in-lesson flag not 0) it leaves the detection and so
// the lesson's devices alone.
// Changing the engine rebuilds the pages, so no page or backend ever holds a
// detection object that was deleted. UI thread only.
class MainDeviceSettingFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  // Makes the detection object of an engine type; null for an unknown type. The
  // default makes the Agora or NIM detection; tests put a fake in its place.
  using DetectFactory = std::function<BaseDeviceDetect*(int in_lesson, int engine_type)>;
  static void SetDetectFactoryForTesting(DetectFactory factory);

  // Sends the customer-service number request; starts no test.
  MainDeviceSettingFormEx(QWidget* parent, int in_lesson, int engine_type);
  ~MainDeviceSettingFormEx() override;

  // The detection's StartDetect; call before RestartPageTest.
  void StartDetect();
  // Stops the test of the page shown before and starts the one of the page shown.
  void RestartPageTest();
  // Stops every page's test, then, outside a lesson, the detection.
  void StopDeviceCheck();
  // Replaces the detection object for another engine and rebuilds the pages over it.
  void SetEngineType(int in_lesson, int engine_type);
  void SetFrameObjectName(const std::string& name);
  // Popup look: each page shows its OK button and the service number.
  void SetPopupMode(bool popup);
  void RequestServiceTel();

  int engine_type() const { return engine_type_; }
  int in_lesson() const { return in_lesson_; }
  BaseDeviceDetect* detect() const { return detect_; }
  int current_page_index() const { return current_index_; }
  // The tab buttons: 0 microphone, 1 headphones, 2 camera.
  QPushButton* tab_button(int index) const;
  AgoraMicroSettingFormEx* agora_micro_page() const { return agora_micro_page_; }
  AudioSettingFormEx* audio_page() const { return audio_page_; }
  VideoSettingFormEx* video_page() const { return video_page_; }
  NimMicroSettingFormEx* nim_micro_page() const { return nim_micro_page_; }

  // "客服：" and the number; ten or more ASCII digits shown as 4-3-rest.
  static std::wstring ServiceTelText(const std::string& tel);

 signals:
  void SignalCheckedButtonChanged(int index);
  void SignalCloseWindow();
  void SignalSetTel(std::string tel);

 private slots:
  void SlotChangeButtonStyle();
  void SlotSwitchDeviceWidget(int index);
  void SlotSetTel(std::string tel);

 private:
  void BuildForm();
  void BuildPages();
  void DestroyPages();
  void ApplyPopupMode();
  void StopPage(int index);
  void StartPage(int index);

  QFrame* fr_main_ = nullptr;
  QFrame* fr_tab_ = nullptr;
  QPushButton* btn_micro_ = nullptr;
  QPushButton* btn_audio_ = nullptr;
  QPushButton* btn_vedio_ = nullptr;
  QVBoxLayout* layout_main_ = nullptr;
  QVBoxLayout* layout_devices_ = nullptr;
  QPushButton* current_tab_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  AgoraMicroSettingFormEx* agora_micro_page_ = nullptr;
  AudioSettingFormEx* audio_page_ = nullptr;
  VideoSettingFormEx* video_page_ = nullptr;
  NimMicroSettingFormEx* nim_micro_page_ = nullptr;
  int engine_type_ = 0;
  int in_lesson_ = 0;
  BaseDeviceDetect* detect_ = nullptr;
  int previous_index_ = 0;
  int current_index_ = 0;
  bool popup_ = false;
  std::wstring service_tel_;
};
