#pragma once

// The homepage's windows and managers against the service double: one double for the
// binary, reset before each test, the demo teacher signed in, the task threads running
// and the program's style and translations in place.

#include <QApplication>
#include <QUrl>
#include <QWidget>

#include <string>

#include "common/meta_types.h"
#include "homepage/appraise_manager.h"
#include "nim/nim_http.h"
#include "support/service_suite.h"
#include "widget_test_util.h"

namespace hometest {

class HomepageServiceSuite : public testenv::ServiceDoubleThreadsSuite {
 protected:
  static void SetUpTestSuite() {
    ServiceDoubleThreadsSuite::SetUpTestSuite();
    RegisterMetaTypes();
    uitest::SetUpUi();
  }
  static void TearDownTestSuite() {
    // As the program's exit does: a picture still downloading (a head, the NEW corner of a
    // suite of one short test) ends here, not on the tools' thread while the process tears
    // the TLS library down.
    UnloadNimHttpTools();
    ServiceDoubleThreadsSuite::TearDownTestSuite();
  }
  void SetUp() override {
    ServiceDoubleThreadsSuite::SetUp();
    PointClientAtServiceAsDemoTeacher();
  }
  void TearDown() override {
    // No window of one test reaches the next: the evaluation window closes only through
    // the manager, which forgets its waiting lessons here.
    AppraiseManager::GetInstance()->SlotShowForceEvaluate({});
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    uitest::WaitUntil([] { return true; });
  }

  static int Count(const std::string& path) {
    return static_cast<int>(Service().Requests(path).size());
  }
  // A field of the last request to the path, as the client meant it.
  static std::string LastField(const std::string& path, const char* name) {
    const Json::Value requests = Service().Requests(path);
    if (requests.empty()) return std::string();
    const Json::Value& last = requests[requests.size() - 1];
    return QUrl::fromPercentEncoding(
               QByteArray::fromStdString(last["fields"][name].asString()).replace('+', ' '))
        .toStdString();
  }
  static Json::Value Control(const std::string& method, const std::string& pathAndQuery) {
    const auto reply = Service().Fetch(method, pathAndQuery);
    Json::Value value;
    Json::Reader().parse(reply.body, value);
    return value;
  }
  template <typename W>
  static W* OpenWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* window = qobject_cast<W*>(w))
        if (window->isVisible()) return window;
    return nullptr;
  }
};

}  // namespace hometest
