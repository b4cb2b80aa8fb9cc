#pragma once
// The teacher's chat page wired to the IM service as the program wires it, signed in as
// "teacher1" on the stand-in, with the history a test names stored and "stu1" opened with
// a click on its row. Profiles stay unanswered: no service answers them here.

#include <gtest/gtest.h>

#include <QDir>

#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "chat_receive_support.h"
#include "im/im_service_fixture.h"
#include "im/ui/im_ui_hooks.h"
#include "im/ui/message_main_form.h"
#include "im/ui/session_item_form.h"
#include "im/ui/session_list_form.h"
#include "im/user_cache.h"
#include "im_ui_test_util.h"
#include "sdk/nim/nim_im_sim.h"
#include "support/wait_for.h"
#include "widget_test_util.h"

namespace imuitest {

class OpenChatTest : public imtest::ImServiceTest {
 protected:
  // The history stored before the page opens; "stu1" is among its senders.
  virtual std::vector<Json::Value> History() const = 0;

  void SetUp() override {
    ImServiceTest::SetUp();
    if (HasFatalFailure()) return;
    // The emoji catalogue reads res/emoji.xml of the current folder.
    QDir::setCurrent(QStringLiteral(KMV_SOURCE_DIR));
    uitest::SetUpUi();
    ResetImUiHooks();
    InstallImServiceHooks();
    UserCache::GetInstance()->ResetForTest();
    UserCache::GetInstance()->SetRequesterForTest(
        [](const std::string&, const ApiParams&, const ApiResultCallback&) {});
    const std::vector<Json::Value> history = History();
    ASSERT_EQ(imtest::Sim::Get<decltype(&nim_sim_store_history)>("nim_sim_store_history")(
                  chat_receive::MessageList(history).c_str(), true),
              int(history.size()));
    page = std::make_unique<MessageMainForm>();
    page->resize(MessageMainForm::kWidth, MessageMainForm::kHeight);
    page->show();
    page->Refresh();
    Settle();
    ASSERT_WAIT_TRUE(page->session_list()->FindRow("stu1") != nullptr, 10000);
    Click(page->session_list()->FindRow("stu1"));
    Settle();
    ASSERT_NE(page->current_list(), nullptr);
  }

  void TearDown() override {
    page.reset();
    Flush();
    ResetImUiHooks();
    UserCache::GetInstance()->ResetForTest();
    ImServiceTest::TearDown();
  }

  std::unique_ptr<MessageMainForm> page;
};

}  // namespace imuitest
