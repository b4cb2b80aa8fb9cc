// The version check's reading of the reply and its decision table.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <string>
#include <vector>

#include "api/api_result.h"
#include "common/json_util.h"
#include "common/meta_types.h"
#include "login/login_api.h"
#include "login/update_manager.h"

namespace {

// Feeds handwritten reply bodies to ParseUpdateInfo, and hand-filled UpdateInfo values to
// UpdateManager's reply slot. ResultOf makes the ApiResult that the parser takes; a body that does
// not parse fails the test but still yields a result. The manager tests call the slot directly
// instead of awaiting a request, and watch the callback and the window opener, which is shared by
// the process and so is reset at the end of each test.
ApiResult ResultOf(const std::string& body) {
  Json::Value root;
  EXPECT_TRUE(json_util::ParseJson(body, root)) << body;
  return ApiResult(root);
}

TEST(UpdateInfoTest, ReadsTheReplyLeniently) {
  UpdateInfo info = ParseUpdateInfo(ResultOf(
      R"({"code":0,"data":{"version":"2.4.6.0","patchUrl":"https://h/p.zip","comment":"新功能",
         "popUp":1,"updateLog":["一","二"],"forceUpgrade":true}})"));
  EXPECT_EQ(info.version, "2.4.6.0");
  EXPECT_EQ(info.patchUrl, "https://h/p.zip");
  EXPECT_EQ(info.comment, "新功能");
  // The number 1 counts as true here, while the text "true" further down does not.
  EXPECT_TRUE(info.popUp);
  EXPECT_TRUE(info.forceUpgrade);
  EXPECT_EQ(info.updateLog, (std::list<std::string>{"一", "二"}));

  // Other JSON types read as absent.
  info = ParseUpdateInfo(ResultOf(
      R"({"code":0,"data":{"version":2,"popUp":"true","updateLog":"one line","forceUpgrade":null}})"));
  EXPECT_EQ(info.version, "");
  EXPECT_FALSE(info.popUp);
  EXPECT_TRUE(info.updateLog.empty());
  EXPECT_FALSE(info.forceUpgrade);

  // A failed envelope is not read at all.
  info = ParseUpdateInfo(ResultOf(R"({"code":1,"data":{"version":"2.4.6.0","popUp":true}})"));
  EXPECT_EQ(info.version, "");
  EXPECT_FALSE(info.popUp);
  // The code says success but data is an array, on which a jsoncpp lookup by name is an error;
  // this too must give an empty record.
  info = ParseUpdateInfo(ResultOf(R"({"code":0,"data":[1,2]})"));
  EXPECT_EQ(info.version, "");
}

TEST(UpdateManagerTest, DecisionTable) {
  RegisterMetaTypes();
  // A non-zero code or an empty version outweighs both flags and gives 10011 without a window.
  // Otherwise force alone picks 10010 over 10011, and popUp alone decides on the window: force
  // without popUp gives 10010, no window and the text about the official site.
  struct Case {
    int code;
    const char* version;
    bool force;
    bool popUp;
    bool windowOpens;
    int result;
    const wchar_t* message;
  } cases[] = {
      {-1, "2.5", true, true, false, 10011, L""},
      {1, "2.5", true, true, false, 10011, L""},
      {0, "", true, true, false, 10011, L""},
      {0, "2.5", true, true, true, 10010, L"正在更新"},
      {0, "2.5", true, false, false, 10010, L"请去官网下载最新版本"},
      {0, "2.5", false, true, true, 10011, L""},
      {0, "2.5", false, false, false, 10011, L""},
  };
  UpdateManager manager;
  std::vector<std::string> events;
  // The window and the callback write to one list, so their order can be checked as well.
  UpdateManager::SetShowUpdateWindow([&](const UpdateInfo& info) { events.push_back("window " + info.version); });
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + c.version + " " + std::to_string(c.force) +
                 std::to_string(c.popUp));
    events.clear();
    int result = 0;
    // Starts as a text no row expects, so a callback that never ran cannot pass for an empty
    // message.
    std::wstring message = L"unset";
    manager.CheckUpdate(nullptr);  // replaced below; its request's reply is not awaited
    UpdateInfo info;
    info.version = c.version;
    info.forceUpgrade = c.force;
    info.popUp = c.popUp;
    // Set the callback without a second request by deciding directly.
    UpdateManager probe;
    // CheckUpdate is called for its side effect of storing the callback. The probe is declared
    // after result and message, so it is destroyed before the locals its callback writes to.
    probe.CheckUpdate([&](int code, std::wstring msg) {
      events.push_back("callback");
      result = code;
      message = msg;
    });
    probe.SlotAfterGetUpdateInfos(c.code, info);
    if (c.windowOpens)
      EXPECT_EQ(events, (std::vector<std::string>{"window " + std::string(c.version), "callback"}));
    else
      EXPECT_EQ(events, (std::vector<std::string>{"callback"}));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(message, c.message);
  }
  UpdateManager::SetShowUpdateWindow(nullptr);
}

TEST(UpdateManagerTest, NothingHappensWithoutACallback) {
  bool shown = false;
  UpdateManager::SetShowUpdateWindow([&](const UpdateInfo&) { shown = true; });
  UpdateManager manager;
  UpdateInfo info;
  info.version = "2.5";
  info.popUp = true;
  // In the table above, code 0 with a version and popUp opens the window; here CheckUpdate was
  // never called, so there is no callback and the reply is dropped.
  manager.SlotAfterGetUpdateInfos(0, info);
  EXPECT_FALSE(shown);
  UpdateManager::SetShowUpdateWindow(nullptr);
}

}  // namespace
