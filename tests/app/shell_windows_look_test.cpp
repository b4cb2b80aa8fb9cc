// The shell's frameless windows with see-through parts, with and without a compositing
// manager: the user popup and the crash report window.
#include <gtest/gtest.h>

#include <memory>

#include "app/crash_form_ex.h"
#include "api/api_settings.h"
#include "app/popup_main_form.h"
#include "support/window_shape_check.h"
#include "testing/service/launcher/service_launcher.h"
#include "ui/resource_init.h"
#include "ui/window_compositing.h"

namespace {

class ShellWindowsLookTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    InitUiResources();
    const bool composited = GetParam();
    SetWindowCompositingCheckForTesting([composited] { return composited; });
  }
  void TearDown() override { SetWindowCompositingCheckForTesting(nullptr); }
};

TEST_P(ShellWindowsLookTest, UserPopupIsTranslucentOrCutToItsCardAndArrow) {
  PopupMainForm popup(nullptr);
  popup.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  popup.UpdateUserInfo(QStringLiteral("王老师"), std::string());
  popup.adjustSize();
  popup.show();
  QWidget* card = popup.findChild<QWidget*>("frame");
  testenv::ExpectCardWindow(&popup, card, GetParam(), true);
  if (GetParam()) return;
  // The arrow above the card is kept, the margins beside it are not.
  const QRegion mask = popup.mask();
  const QPoint cardTop = card->mapTo(&popup, QPoint(card->width() / 2, 0));
  EXPECT_TRUE(mask.contains(cardTop - QPoint(0, 4)));
  EXPECT_FALSE(mask.contains(QPoint(2, 4)));
  EXPECT_FALSE(mask.contains(QPoint(2, popup.height() - 2)));
}

TEST_P(ShellWindowsLookTest, CrashWindowIsTranslucentOrCutToItsCard) {
  // The window starts its dump upload: it goes nowhere.
  InitApiSettings();
  SetApiBaseUrl("https://127.0.0.1");
  SetApiPort(kmvtest::ServiceDoubleProcess::UnusedPort());
  auto* window = new CrashFormEx(QStringLiteral("11"), L"", L"0");
  window->InitWindow();
  window->show();
  testenv::ExpectCardWindow(window, window->findChild<QWidget*>("wid_crash_outside"), GetParam(),
                            true);
  delete window;
}

INSTANTIATE_TEST_SUITE_P(Compositing, ShellWindowsLookTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "on" : "off"; });

}  // namespace
