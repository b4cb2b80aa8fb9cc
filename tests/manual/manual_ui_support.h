#pragma once

// The library pages against the service double's demo library, with a stand-in for
// the main window: its overlay hosts one widget at a time (deleting the one before, as
// the real overlay does) and counts hides and loading-page switches.

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/api_meta_types.h"
#include "api/api_settings.h"
#include "base/config_map.h"
#include "common/global_setting.h"
#include "common/meta_types.h"
#include "login/login_user_info.h"
#include "manual/chess_manual_controller.h"
#include "manual/chess_manual_resource_cache.h"
#include "manual/manual_resource.h"
#include "manual/manual_shell_hooks.h"
#include "manual/ui/manual_ui_util.h"
#include "manual_test_wait.h"
#include "support/service_suite.h"
#include "ui/msg_box.h"
#include "ui/s_toast.h"

namespace manualtest {

// Ids of the demo library (testing/service/manual_library.cpp), in creation order.
constexpr int64_t kOpenings = 1001;     // folder in the root
constexpr int64_t kEndgames = 1002;     // folder in the root
constexpr int64_t kSicilian = 1003;     // folder in kOpenings
constexpr int64_t kItalian = 1004;      // chess manual in kOpenings
constexpr int64_t kKingPawn = 1006;     // chess manual in kEndgames
constexpr int64_t kLessonOne = 1007;    // chess manual in the root, playing mode, from a PGN
constexpr int64_t kHoshi = 1008;        // Go manual in the root, teaching mode, from an SGF
constexpr int64_t kBlank = 1009;        // chess manual in the root, still empty

// Whether a widget closed with delete-on-close is gone: deferred deletions run only in
// an event loop, which the tests do not enter, so they are run here.
template <typename T>
bool Deleted(const QPointer<T>& widget) {
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return widget.isNull();
}

// The message boxes on screen.
inline std::vector<MsgBox*> OpenMsgBoxes() {
  std::vector<MsgBox*> boxes;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<MsgBox*>(w); box && box->isVisible()) boxes.push_back(box);
  return boxes;
}

inline void CloseMsgBoxes() {
  for (MsgBox* box : OpenMsgBoxes()) box->SlotCancelOperate();
  QApplication::processEvents();
}

class ManualUiTest : public testenv::ServiceDoubleSuite {
 protected:
  void SetUp() override {
    ServiceDoubleSuite::SetUp();
    static bool registered = (RegisterMetaTypes(), RegisterApiMetaTypes(), true);
    (void)registered;
    PointClientAtServiceAsDemoTeacher();
    LoginUserInfo::GetInstance()->SetSubjectId(kSubjectChess);
    SetHostConfig("WEB_HOST", "https://web.example");
    SetGlobalSettingValue(GetGlobalSetting(), kSettingCefInitialized, "true");
    ChessManualResourceCache::GetInstance()->Clear();
    SToast::Instance()->hide();

    mainWindow_ = new QWidget();
    mainWindow_->resize(1000, 700);
    ManualShellHooks hooks;
    hooks.main_window = [this]() -> QWidget* { return withMainWindow_ ? mainWindow_ : nullptr; };
    hooks.show_shadow_form = [this](QWidget* w) {
      if (overlay_ && overlay_ != w) overlay_->deleteLater();
      overlay_ = w;
      w->setParent(mainWindow_);
      w->show();
      ++shows_;
    };
    hooks.hide_shadow_form = [this]() { ++hides_; };
    hooks.show_loading = [this](bool on) { loading_.push_back(on); };
    SetManualShellHooks(hooks);

    // A creation reaches the cache after its caller's callback has run; tests wait for
    // it here (connected after the controller's own slot, so that one has run first).
    QObject::connect(ChessManualController::GetInstance(),
                     &ChessManualController::SignalAfterAddNewResource, &receiver_,
                     [this](bool, __int64 id, std::wstring, BaseFileInfo) { created_.push_back(id); });
  }

  void TearDown() override {
    CloseMsgBoxes();
    // Replies still on their way would reach the next test's cache and pages: every
    // request completes here, and the replies it queued to this thread are handled.
    WaitUntil([] { return ChessManualController::GetInstance()->PendingPageCount() == 0; });
    EXPECT_TRUE(CHttpClient::GetInstance().WaitUntilIdle(std::chrono::seconds(30)));
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    SetManualShellHooks({});
    delete mainWindow_;
    QApplication::processEvents();
  }

  // Loads the whole demo library into the cache.
  void LoadLibrary() {
    auto* cache = ChessManualResourceCache::GetInstance();
    ChessManualController::GetInstance()->GetAllFiles();
    ASSERT_TRUE(WaitUntil([cache] { return cache->GetChildren(0).size() == 5; }));
  }

  // Creates a resource through the controller and waits for its id.
  int64_t Create(int kind, const std::string& title, int64_t folder, const std::string& ext = "",
                 const std::string& resource = "") {
    std::atomic<int64_t> id{-1};
    ChessManualController::GetInstance()->AddNewResource(
        kind, title, folder,
        [&id](int code, const std::wstring&, __int64 newId, const std::string&) {
          id = code == 0 ? newId : 0;
        },
        ext, resource);
    EXPECT_TRUE(WaitUntil([&id] { return id.load() != -1; }));
    EXPECT_TRUE(WaitUntil([this, &id] { return Created(id.load()); }));
    return id.load();
  }

  // Whether the controller has handled the creation of id.
  bool Created(int64_t id) const {
    return std::find(created_.begin(), created_.end(), id) != created_.end();
  }

  QString ToastText() const {
    return SToast::Instance()->isVisible() ? SToast::Instance()->message() : QString();
  }

  QWidget* mainWindow_ = nullptr;
  bool withMainWindow_ = true;
  QPointer<QWidget> overlay_;
  int shows_ = 0;
  int hides_ = 0;
  std::vector<bool> loading_;
  QObject receiver_;
  std::vector<int64_t> created_;
};

}  // namespace manualtest
