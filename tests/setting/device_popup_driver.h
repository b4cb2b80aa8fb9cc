#pragma once

// The in-lesson device-check popup driven as the teacher drives it: opened over the
// lesson window, a tab clicked, closed with its own close button.

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include <functional>

#include "setting/device_detect_pop_form_ex.h"
#include "setting/main_device_setting_form_ex.h"
#include "ui/window_registry.h"

namespace popupdriver {

// The tabs whose holds a closing popup must end.
struct Tab {
  const char* name;
  int index;
};
inline constexpr Tab kHoldingTabs[] = {{"microphone tab", 0}, {"camera tab", 2}};

// Opens the one-to-one lesson's popup; null when none shows.
inline DeviceDetectPopFormEx* Open(int engine, std::function<void()> closed, QWidget* lesson) {
  ShowDeviceDetectPopForm(kCheckInOneToOneLesson, engine, std::move(closed), lesson);
  return dynamic_cast<DeviceDetectPopFormEx*>(
      WindowRegistry::GetInstance()->GetWindow(L"DeviceDetectPopFormEx", L"DeviceDetectPopFormEx"));
}

inline void ClickTab(DeviceDetectPopFormEx* popup, int index) {
  QTest::mouseClick(popup->dialog()->tab_button(index), Qt::LeftButton);
}

// Clicks the close button and lets the closed window go; false without the button.
inline bool Close(DeviceDetectPopFormEx* popup) {
  auto* close = popup->findChild<QPushButton*>(QStringLiteral("btn_close_type_1"));
  if (!close) return false;
  QTest::mouseClick(close, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return true;
}

}  // namespace popupdriver
