/*
 * Shows the account pages against a service double started by the program itself. Without a
 * screenshot path it stays open for use by hand. With one, it runs a list of steps from timers,
 * saving a picture or clicking a button in each, and the pauses let the event loop open windows
 * and handle replies. The exit code is 0 only if every step succeeded.
 */
#include "tools/gallery/gallery_account.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "account/account_balance_detail_form_ex.h"
#include "account/account_balance_info_form_ex.h"
#include "account/account_outer_page_form_ex.h"
#include "account/main_bill_detail_form_ex.h"
#include "api/api_meta_types.h"
#include "base/base_thread_manager.h"
#include "common/meta_types.h"
#include "login/login_user_info.h"
#include "testing/service/launcher/point_client.h"
#include "tools/gallery/gallery_compose.h"
#include "ui/window_registry.h"

namespace {

// The same grey as the #f0f0f0 that the style sheets below give the page.
bool Save(QWidget* widget, const QString& path) {
  return SaveWidgetOn(widget, path, QColor(0xf0, 0xf0, 0xf0));
}

}  // namespace

int RunAccountGallery(const QString& screenshot) {
  // Static, so the double stays up until the process ends.
  static kmvtest::ServiceDoubleProcess service;
  std::string error;
  if (!service.Start(&error)) {
    std::fprintf(stderr, "the service double did not start: %s\n", error.c_str());
    return 1;
  }
  service.TrustInThisProcess();
  kmvtest::PointClientAtService(service, true);
  // Queued signals between threads can carry only registered types, so both registrations come
  // before the threads start.
  RegisterMetaTypes();
  RegisterApiMetaTypes();
  BaseThreadManager::GetInstance().StartThreads();
  const Json::Value demo = kmvtest::ServiceDoubleProcess::DemoTeacher();
  LoginUserInfo* user = LoginUserInfo::GetInstance();
  user->userId = demo["userId"].asInt64();
  user->SetMobile(demo["mobile"].asString());
  user->SetApprovedForDemands(true);

  auto* page = new AccountOuterPageFormEx;
  page->setWindowTitle(QStringLiteral("个人中心"));
  page->setAttribute(Qt::WA_StyledBackground);
  page->setStyleSheet(page->styleSheet() +
                      QStringLiteral("AccountOuterPageFormEx{background:#f0f0f0;}"));
  page->move(0, 0);
  page->show();
  page->ShowPage(0);

  if (screenshot.isEmpty()) return QApplication::exec();

  auto steps = std::make_shared<std::vector<std::function<bool()>>>();
  steps->push_back([=] { return Save(page, ShotPath(screenshot, "account")); });
  // The click and the picture of what it opens are separate steps, so the notice has a pause in
  // which to appear.
  steps->push_back([=] {
    page->mainPage()->balanceInfo()->withdrawButton()->click();
    return true;
  });
  steps->push_back([=] {
    QWidget* notice = WindowRegistry::GetInstance()->GetWindow(
        GetCashUnavailableFormEx::kClassName, GetCashUnavailableFormEx::kClassName);
    // A missing notice fails the run, but the later steps still go ahead.
    if (!notice) return false;
    const bool ok = Save(notice, ShotPath(screenshot, "get_cash"));
    notice->close();
    return ok;
  });
  // A teacher whose information has not passed the review sees the warning strip.
  auto review = std::make_shared<AccountOuterPageFormEx*>(nullptr);
  steps->push_back([=] {
    LoginUserInfo::GetInstance()->SetApprovedForDemands(false);
    *review = new AccountOuterPageFormEx;
    (*review)->setAttribute(Qt::WA_StyledBackground);
    (*review)->setStyleSheet((*review)->styleSheet() +
                             QStringLiteral("AccountOuterPageFormEx{background:#f0f0f0;}"));
    (*review)->move(820, 0);
    (*review)->show();
    (*review)->ShowPage(0);
    return true;
  });
  steps->push_back([=] { return Save(*review, ShotPath(screenshot, "account_review")); });
  steps->push_back([=] {
    page->mainPage()->balanceInfo()->detailButton()->click();
    return true;
  });
  steps->push_back([=] { return Save(page, ShotPath(screenshot, "balance_details")); });
  // Each step is called before the earlier result is combined with its own, so one failure is
  // remembered without skipping the rest.
  auto ok = std::make_shared<bool>(true);
  auto run = std::make_shared<std::function<void(size_t)>>();
  *run = [steps, ok, run](size_t i) {
    // With seven steps, the first runs after 2.5 seconds and the last at 11.5; this branch is
    // reached at 13 seconds and ends the event loop.
    if (i == steps->size()) {
      BaseThreadManager::GetInstance().StopThreads();
      QApplication::exit(*ok ? 0 : 1);
      return;
    }
    *ok = (*steps)[i]() && *ok;
    QTimer::singleShot(1500, [run, i] { (*run)(i + 1); });
  };
  QTimer::singleShot(2500, [run] { (*run)(0); });
  return QApplication::exec();
}
