#pragma once

// What the call window and notice tests share: the UI set up, task thread 3 running on
// a clock moved by hand, a recording delegate and ring, head images never fetched.

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "base/time.h"
#include "base/waitable_event.h"
#include "call/call_window.h"
#include "call/fake_call_window_delegate.h"
#include "nim_manager/ring_recorder.h"
#include "ui/custom_head_form_ex.h"
#include "ui/msg_box.h"
#include "widget_test_util.h"

class CallUiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::SetUpUi(); }

  void SetUp() override {
    nbase::TimeTicks::SetClockForTesting(&clock_);
    BaseThreadManager::GetInstance().StartThreads();
    auto fake = std::make_unique<FakeCallWindowDelegate>();
    fake_ = fake.get();
    fake_->callInfo.invite_method = 1;
    SetCallWindowDelegateForTesting(std::move(fake));
    CustomHeadFormEx::SetFetchFunction(
        [](const std::string&, const std::string&, std::function<void(std::string)>, bool) {
          return -1;
        });
  }

  void TearDown() override {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (qobject_cast<MsgBox*>(top) || qobject_cast<CallWindow*>(top)) top->close();
    }
    Settle();
    BaseThreadManager::GetInstance().StopThreads();
    SetCallWindowDelegateForTesting(nullptr);
    CustomHeadFormEx::SetFetchFunction(nullptr);
    nbase::TimeTicks::SetClockForTesting(nullptr);
  }

  // (Public: the outcome tables of the tests step the clock.)
 public:
  // Moves the clock by `ms`, lets task thread 3 run what fell due, then the UI thread
  // what those tasks handed to it. A closing window is deleted.
  void Step(int ms) {
    auto done = std::make_shared<WaitableEvent>(true, false);
    // Due at the same instant as the tasks it follows, and queued after them.
    ASSERT_TRUE(PostDelayedTask(kThreadUiHelper, [done] { done->Signal(); },
                                nbase::TimeDelta::FromMilliseconds(ms)));
    clock_.Advance(nbase::TimeDelta::FromMilliseconds(ms));
    ASSERT_TRUE(done->TimedWait(nbase::TimeDelta::FromSeconds(10)));
    Settle();
  }
  static void Settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }


 protected:
  nbase::ManualTickClock clock_{1000};
  FakeCallWindowDelegate* fake_ = nullptr;
  RingRecorder ring_;
};
