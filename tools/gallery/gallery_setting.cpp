/*
 * Shows the settings window, the about form and the device check popup side by side, with a canned
 * reply for the service number. With a screenshot path it runs a list of timed steps that save
 * each window and then click through the popup's three tabs. Any failed step turns the exit code
 * to 1.
 */
#include "tools/gallery/gallery_setting.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "setting/about_form_ex.h"
#include "setting/client_contact_tel.h"
#include "setting/device_detect_pop_form_ex.h"
#include "setting/main_device_setting_form_ex.h"
#include "setting/main_setting_form_ex.h"
#include "setting/setting_style.h"
#include "ui/window_registry.h"

#include "tools/gallery/gallery_compose.h"

namespace {

bool Save(QWidget* widget, const QString& path) {
  return SaveWidgetOn(widget, path, QColor(0xf0, 0xf0, 0xf0));
}

}  // namespace

int RunSettingGallery(const QString& screenshot) {
  // The service's number as a reply would bring it; no request leaves the gallery.
  SetClientContactTelRequesterForTesting([](const ClientContactTelCallback& callback) {
    // The reply is given inside the request call itself. The requester is installed first because
    // the about form asks for the number below.
    callback(0, L"", "4008123456", "周一至周日 09:00-21:00");
  });

  auto* settings = new MainSettingFormEx;
  settings->setWindowTitle(QStringLiteral("设置"));
  settings->move(0, 0);
  settings->show();
  settings->StartDeviceCheck();

  // The form is shown in a plain host widget, which carries the style sheet, the background and
  // the window title.
  auto* about_host = new QWidget;
  ApplySettingStyleSheet(about_host);
  about_host->setObjectName(QStringLiteral("wid_11"));
  about_host->setAttribute(Qt::WA_StyledBackground);
  about_host->setWindowTitle(QStringLiteral("关于"));
  auto* about = new AboutFormEx(about_host);
  about->RequestServiceTel();
  about_host->setFixedSize(620, 264);
  about->setGeometry(24, 20, 580, 230);
  about_host->move(820, 0);
  about_host->show();

  ShowDeviceDetectPopForm(1, 0, nullptr, nullptr);
  // The popup is fetched from the registry after it is opened. The result may be null, and then
  // the popup steps report failure instead of using it.
  auto* popup = dynamic_cast<DeviceDetectPopFormEx*>(WindowRegistry::GetInstance()->GetWindow(
      L"DeviceDetectPopFormEx", L"DeviceDetectPopFormEx"));
  if (popup) popup->move(820, 300);

  if (screenshot.isEmpty()) return QApplication::exec();

  // One step per shot, each after the widgets had time to lay out and paint.
  auto steps = std::make_shared<std::vector<std::function<bool()>>>();
  steps->push_back([=] { return Save(settings, ShotPath(screenshot, "settings")); });
  steps->push_back([=] { return Save(about_host, ShotPath(screenshot, "about")); });
  const char* tabs[] = {"device_micro", "device_speaker", "device_camera"};
  for (int tab = 0; tab < 3; ++tab) {
    // The tab number is captured by value, since the loop has ended before any step runs. Clicking
    // and saving are separate steps so that the new tab can be painted in between.
    steps->push_back([=] {
      if (!popup) return false;
      popup->dialog()->tab_button(tab)->click();
      return true;
    });
    steps->push_back([=] { return popup && Save(popup, ShotPath(screenshot, tabs[tab])); });
  }
  auto ok = std::make_shared<bool>(true);
  // Each step runs before the earlier result is considered, so later shots are still taken after a
  // failure. The eight steps lie 700 ms apart, and the call with i = 8 quits.
  auto run = std::make_shared<std::function<void(size_t)>>();
  *run = [steps, ok, run](size_t i) {
    if (i == steps->size()) {
      QApplication::exit(*ok ? 0 : 1);
      return;
    }
    *ok = (*steps)[i]() && *ok;
    QTimer::singleShot(700, [run, i] { (*run)(i + 1); });
  };
  QTimer::singleShot(1500, [run] { (*run)(0); });
  return QApplication::exec();
}
