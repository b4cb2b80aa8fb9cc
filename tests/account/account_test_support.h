#pragma once

// The account pages and requests against the service double's demo wallet: 25 bills
// (pages of ten give 10/10/5), balance 1234.5, total income 86500, the demo teacher's
// profile. The main window's loading page is a recorded switch.

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "api/api_meta_types.h"
#include "common/meta_types.h"
#include "login/login_user_info.h"
#include "support/service_suite.h"
#include "support/test_env.h"
#include "ui/loading_page.h"
#include "ui/msg_box.h"
#include "ui_msg_box.h"

namespace accounttest {

// Waits on state while the UI thread's queued work runs.
template <typename Pred>
bool WaitUntil(Pred pred) {
  return testenv::SpinUntil([&] { return static_cast<bool>(pred()); }, std::chrono::seconds(30));
}

// The texts of the message boxes on screen.
inline std::vector<std::string> OpenMessages() {
  std::vector<std::string> texts;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<MsgBox*>(w); box && box->isVisible())
      texts.push_back(box->form()->lab_msg->text().toStdString());
  return texts;
}

inline void CloseMessages() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<MsgBox*>(w); box && box->isVisible()) box->SlotCancelOperate();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class AccountServiceTest : public testenv::ServiceDoubleThreadsSuite {
 protected:
  void SetUp() override {
    ServiceDoubleThreadsSuite::SetUp();
    static bool registered = (RegisterMetaTypes(), RegisterApiMetaTypes(), true);
    (void)registered;
    PointClientAtServiceAsDemoTeacher();
    const Json::Value demo = kmvtest::ServiceDoubleProcess::DemoTeacher();
    LoginUserInfo* user = LoginUserInfo::GetInstance();
    user->userId = demo["userId"].asInt64();
    user->SetMobile(demo["mobile"].asString());
    user->SetApprovedForDemands(true);
    user->balance = 0;
    user->totalGain = 0;
    user->SetNickName("");
    loading_.clear();
    LoadingPageAdapter::SetMainLoadingHandler([this](bool show) { loading_.push_back(show); });
  }
  void TearDown() override {
    CloseMessages();
    LoadingPageAdapter::SetMainLoadingHandler(nullptr);
    ServiceDoubleThreadsSuite::TearDown();
  }

  // The double's wallet shaped through its control endpoint.
  static void SetWallet(const std::string& query) {
    ASSERT_EQ(Service().Fetch("POST", "/__test/account?" + query).status, 200) << query;
  }
  // "offset/limit" of every bill query the double received, oldest first.
  static std::vector<std::string> BillQueries() {
    std::vector<std::string> out;
    for (const Json::Value& r : FetchJson("/__test/requests?path=/trade/external/bill/query"))
      out.push_back(r["fields"]["offset"].asString() + "/" + r["fields"]["limit"].asString());
    return out;
  }

  std::vector<bool> loading_;
};

}  // namespace accounttest
