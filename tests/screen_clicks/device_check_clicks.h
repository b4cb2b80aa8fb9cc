#pragma once

// The device check of a lesson window driven as a person drives it: opened by a click on
// the window's top-bar button, its camera page shown by a click on its tab, closed by a
// click on its close button, all through the X server.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "setting/device_detect_pop_form_ex.h"
#include "setting/main_device_setting_form_ex.h"
#include "testing/app/x_input.h"
#include "ui/window_registry.h"

namespace device_check_clicks {

// The device check's popup while it is shown.
inline DeviceDetectPopFormEx* Shown() {
  auto* popup = dynamic_cast<DeviceDetectPopFormEx*>(WindowRegistry::GetInstance()->GetWindow(
      L"DeviceDetectPopFormEx", L"DeviceDetectPopFormEx"));
  return popup && popup->isVisible() ? popup : nullptr;
}

// Clicks the lesson window's device-check button, then the camera tab of the check that
// opens; `*popup` is the check, placed on the screen, with its preview's native window made.
inline ::testing::AssertionResult OpenCameraPage(QWidget* window, DeviceDetectPopFormEx** popup) {
  auto* detect = window->findChild<QPushButton*>(QStringLiteral("btn_detect"));
  if (!detect || !x_input::ClickWidget(detect))
    return ::testing::AssertionFailure() << "no device-check button to click";
  if (!QTest::qWaitFor([] { return Shown() != nullptr; }, 5000))
    return ::testing::AssertionFailure() << "the device check never opened";
  *popup = Shown();
  if (!x_input::WaitPlaced(*popup, 10000))
    return ::testing::AssertionFailure() << "the device check was never placed";
  MainDeviceSettingFormEx* dialog = (*popup)->dialog();
  if (!dialog || !x_input::ClickWidget(dialog->tab_button(2)) ||
      !QTest::qWaitFor([&] { return dialog->current_page_index() == 2; }, 5000))
    return ::testing::AssertionFailure() << "the camera tab's click never showed its page";
  auto* preview = (*popup)->findChild<QLabel*>(QStringLiteral("lb_camera"));
  if (!preview || !QTest::qWaitFor([&] { return preview->internalWinId() != 0; }, 5000))
    return ::testing::AssertionFailure() << "the camera page's preview never got its window";
  return ::testing::AssertionSuccess();
}

// Clicks the check's close button and waits until the check is gone.
inline ::testing::AssertionResult Close(DeviceDetectPopFormEx* popup) {
  auto* close = popup->findChild<QPushButton*>(QStringLiteral("btn_close_type_1"));
  if (!close || !x_input::ClickWidget(close))
    return ::testing::AssertionFailure() << "no close button to click";
  if (!QTest::qWaitFor([] { return Shown() == nullptr; }, 5000))
    return ::testing::AssertionFailure() << "the device check never closed";
  return ::testing::AssertionSuccess();
}

}  // namespace device_check_clicks
