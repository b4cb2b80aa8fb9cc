// NimUser, NimTool, NimDataSync and NimPlugin against the stand-in.
#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <set>

#include "nim/nim_data_sync.h"
#include "nim/nim_plugin.h"
#include "nim/nim_tool.h"
#include "nim/nim_user.h"
#include "nim_sdk_fixture.h"
#include "tests/support/test_env.h"

namespace {

using nimtest::NimSdkTest;
using nimtest::Results;
using nimtest::Sim;

// Each reader takes an event only when both its number and the shape of its text fit. Number 1
// with an object fills a BlackListInfo, the mute reader refuses that same event, and number 1 with
// the array "[]" fails too. No SDK is needed here, so this is a plain TEST.
TEST(NimUserChanges, ReadersCheckTheKindOfChange) {
  nim::SpecialRelationshipChangeEvent change{1, R"({"accid":"x","black":false})"};
  nim::BlackListInfo black;
  ASSERT_TRUE(NimUser::ParseBlackListInfoChange(change, black));
  EXPECT_EQ(black.accid_, "x");
  EXPECT_FALSE(black.set_black_);
  nim::MuteListInfo mute;
  EXPECT_FALSE(NimUser::ParseMuteListInfoChange(change, mute));
  EXPECT_FALSE(NimUser::ParseBlackListInfoChange({1, "[]"}, black));
  std::list<nim::BlackListInfo> blacks;
  std::list<nim::MuteListInfo> mutes;
  EXPECT_FALSE(NimUser::ParseSyncSpecialRelationshipChange(change, blacks, mutes));
  // Number 3 carries the whole relationship list as one array. Of its two entries only "a" is
  // marked is_black, and the expected sizes are 1 and 1, so an entry without that key must not
  // count as black.
  EXPECT_TRUE(NimUser::ParseSyncSpecialRelationshipChange(
      {3, R"([{"accid":"a","is_black":true},{"accid":"b"}])"}, blacks, mutes));
  EXPECT_EQ(blacks.size(), 1u);
  EXPECT_EQ(mutes.size(), 1u);
}

class NimUserTest : public NimSdkTest {};

TEST_F(NimUserTest, NameCardsByIds) {
  Sim::SetNameCard(R"({"accid":"a","name":"Anna","gender":2})");
  // This card has no name on purpose: the kName check below needs a card with a field left out.
  Sim::SetNameCard(R"({"accid":"b","icon":"http://x/i.png"})");
  // An empty id list is refused before the SDK is reached: the call returns false, and the null
  // LastArgs shows that the export was not called.
  EXPECT_FALSE(NimUser::GetUserNameCard({}, [](const std::list<nim::UserNameCard>&) {}));
  EXPECT_TRUE(Sim::LastArgs("nim_user_get_user_name_card").isNull());
  Results<std::list<nim::UserNameCard>> cards;
  // Both lookups share this callback, so their answers are told apart by arrival alone: at(0)
  // belongs to the first request and at(1) to the second.
  auto cb = [&](const std::list<nim::UserNameCard>& l) { cards.Add(l); };
  ASSERT_TRUE(NimUser::GetUserNameCard({"a", "b"}, cb));
  EXPECT_EQ(Sim::LastArgs("nim_user_get_user_name_card")[0].asString(), R"(["a","b"])");
  // "nobody" has no card, so two ids bring back a list of one card, not an empty card in the
  // second place.
  ASSERT_TRUE(NimUser::GetUserNameCardOnline({"b", "nobody"}, cb));
  ASSERT_TRUE(cards.WaitFor(2));
  ASSERT_EQ(cards.at(0).size(), 2u);
  EXPECT_EQ(cards.at(0).front().GetName(), "Anna");
  EXPECT_EQ(cards.at(0).front().GetGender(), 2);
  EXPECT_FALSE(cards.at(0).back().ExistValue(nim::UserNameCard::kName));
  EXPECT_EQ(cards.at(1).size(), 1u);
  EXPECT_TRUE(cards.AllOnUiHelper());
}

TEST_F(NimUserTest, UpdatingOnesOwnCardNotifiesTheChange) {
  LogIn("teacher1");
  // A card with nothing set is refused with false.
  EXPECT_FALSE(NimUser::UpdateMyUserNameCard(nim::UserNameCard(), [](nim::NIMResCode) {}));
  Results<std::list<nim::UserNameCard>> changed;
  // Registered before the update, since the change notice may arrive as soon as the update is
  // made.
  NimUser::RegUserNameCardChangedCb([&](const std::list<nim::UserNameCard>& l) { changed.Add(l); });
  nim::UserNameCard mine("teacher1");
  mine.SetName("Teacher");
  Results<int> codes;
  ASSERT_TRUE(NimUser::UpdateMyUserNameCard(mine, [&](nim::NIMResCode c) { codes.Add(c); }));
  // Only the account id and the field that was set go out. Fields never set are left out of the
  // text, so they are not sent as empty values.
  EXPECT_EQ(Sim::LastArgs("nim_user_update_my_user_name_card")[0].asString(),
            R"({"accid":"teacher1","name":"Teacher"})");
  ASSERT_TRUE(codes.WaitFor(1));
  EXPECT_EQ(codes.at(0), 200);
  ASSERT_TRUE(changed.WaitFor(1));
  EXPECT_EQ(changed.at(0).front().GetName(), "Teacher");
}

TEST_F(NimUserTest, BlackAndMuteLists) {
  EXPECT_FALSE(NimUser::SetBlack("", true, nullptr));
  Results<nim::SpecialRelationshipChangeEvent> events;
  NimUser::RegSpecialRelationshipChangedCb(
      [&](const nim::SpecialRelationshipChangeEvent& e) { events.Add(e); });
  Results<std::tuple<int, std::string, bool>> sets;
  auto set_cb = [&](nim::NIMResCode c, const std::string& id, bool on) { sets.Add({c, id, on}); };
  // The order matters: "x" is set first, so sets.at(0) and events.at(0) both belong to the black
  // list. With the two calls swapped, the black reader below would be handed a mute event.
  ASSERT_TRUE(NimUser::SetBlack("x", true, set_cb));
  ASSERT_TRUE(NimUser::SetMute("y", true, set_cb));
  ASSERT_TRUE(sets.WaitFor(2));
  EXPECT_EQ(sets.at(0), std::make_tuple(200, std::string("x"), true));
  ASSERT_TRUE(events.WaitFor(2));
  nim::BlackListInfo black;
  EXPECT_TRUE(NimUser::ParseBlackListInfoChange(events.at(0), black));
  EXPECT_TRUE(black.set_black_);

  Results<std::list<nim::BlackListInfo>> blacks;
  Results<std::list<nim::MuteListInfo>> mutes;
  // The lists are asked for only after both sets have been answered, so each should hold its one
  // account.
  NimUser::GetBlacklist([&](nim::NIMResCode, const std::list<nim::BlackListInfo>& l) {
    blacks.Add(l);
  });
  NimUser::GetMutelist([&](nim::NIMResCode, const std::list<nim::MuteListInfo>& l) {
    mutes.Add(l);
  });
  ASSERT_TRUE(blacks.WaitFor(1));
  ASSERT_TRUE(mutes.WaitFor(1));
  ASSERT_EQ(blacks.at(0).size(), 1u);
  EXPECT_EQ(blacks.at(0).front().accid_, "x");
  ASSERT_EQ(mutes.at(0).size(), 1u);
  EXPECT_EQ(mutes.at(0).front().accid_, "y");
}

class NimToolTest : public NimSdkTest {};

TEST_F(NimToolTest, TextsAreCopiedAndFoldersEndWithASeparator) {
  std::set<std::string> uuids;
  // The set drops duplicates, so 20 entries after 20 calls means that no two ids were equal.
  for (int i = 0; i < 20; ++i) uuids.insert(NimTool::GetUuid());
  EXPECT_EQ(uuids.size(), 20u);
  EXPECT_EQ(uuids.begin()->size(), 36u);
  const std::string local = NimTool::GetLocalAppdataDir();
  ASSERT_FALSE(local.empty());
  EXPECT_EQ(local.back(), '/');
  const std::string user = NimTool::GetUserAppdataDir("teacher1");
  EXPECT_EQ(user, local + "Kalmorvend_tea/teacher1/");
  // The slash in the account becomes "_", so "../x" turns into the single folder name ".._x" and
  // the path stays below the local folder.
  EXPECT_EQ(NimTool::GetUserAppdataDir("../x"), local + "Kalmorvend_tea/.._x/");
  EXPECT_EQ(NimTool::GetCurModuleDir().back(), '/');
  EXPECT_EQ(NimTool::GetMd5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  const QString path = testenv::MakeTempDir() + "f.bin";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("abc");
  // QFile buffers what it writes, so the file has to be closed before it is hashed by path;
  // otherwise the three bytes might not be on disk yet.
  file.close();
  // The file holds the same three bytes as the text hashed above, so both ways must give one
  // digest.
  EXPECT_EQ(NimTool::GetFileMd5(path.toStdString()), "900150983cd24fb0d6963f7d28e17f72");
  // A file that cannot be opened gives an empty string, not the digest of empty content.
  EXPECT_EQ(NimTool::GetFileMd5("/nonexistent/file"), "");
}

TEST_F(NimToolTest, AudioTextNeedsEveryField) {
  // The three texts are filled in and only the duration is 0, so the refusal below comes from that
  // field alone.
  nim::AudioInfo info{"audio/aac", "16000", "http://x/a.aac", 0};
  EXPECT_FALSE(NimTool::GetAudioTextAsync(info, [](int, const std::string&) {}));
  info.duration_ = 1200;
  Results<std::pair<int, std::string>> texts;
  ASSERT_TRUE(NimTool::GetAudioTextAsync(info, [&](int c, const std::string& t) {
    texts.Add({c, t});
  }));
  // jsoncpp writes object keys in sorted order, so this comparison does not depend on the order in
  // which the wrapper fills the fields.
  EXPECT_EQ(Sim::LastArgs("nim_tool_get_audio_text_async")[0].asString(),
            R"({"dur":1200,"mime":"audio/aac","samp":"16000","url":"http://x/a.aac"})");
  ASSERT_TRUE(texts.WaitFor(1));
  EXPECT_EQ(texts.at(0).first, 200);
  EXPECT_TRUE(texts.AllOnUiHelper());
}

class NimDataSyncPluginTest : public NimSdkTest {};

TEST_F(NimDataSyncPluginTest, SyncNoticeAfterLoginAndOnlyTheLastRegistration) {
  Results<int> first, second;
  // The second registration replaces this one, so its callback must stay silent: first.size() is
  // expected to be 0 after the notice has come.
  NimDataSync::RegCompleteCb([&](nim::NIMDataSyncType, nim::NIMDataSyncStatus, const std::string&) {
    first.Add(1);
  });
  NimDataSync::RegCompleteCb([&](nim::NIMDataSyncType t, nim::NIMDataSyncStatus, const std::string&) {
    second.Add(t);
  });
  // Both registrations come before the login, because the login is what sets off the sync notice.
  LogIn();
  ASSERT_TRUE(second.WaitFor(1));
  EXPECT_EQ(second.at(0), 2);
  EXPECT_EQ(first.size(), 0u);
  EXPECT_TRUE(second.AllOnUiHelper());
}

TEST_F(NimDataSyncPluginTest, ChatRoomTokenArrivesOnTheSdkThread) {
  Results<std::pair<int, std::string>> answers;
  // Atomic because the callback writes it on the SDK's thread while the test's thread reads it.
  std::atomic<bool> on_sdk_thread{false};
  NimPlugin::ChatroomRequestEnterAsync(42, [&](int c, const std::string& token) {
    // Stored before answers.Add, so the flag already has its value when WaitFor lets the test go
    // on.
    on_sdk_thread = Sim::OnSdkThread();
    answers.Add({c, token});
  });
  EXPECT_EQ(Sim::LastArgs("nim_plugin_chatroom_request_enter_async")[0].asInt64(), 42);
  ASSERT_TRUE(answers.WaitFor(1));
  EXPECT_EQ(answers.at(0), std::make_pair(200, std::string("room-token-42")));
  EXPECT_TRUE(on_sdk_thread);
  // Unlike the card and audio text results above, this callback is not moved to the UI helper
  // thread. Code that uses it must do its own locking or posting.
  EXPECT_FALSE(answers.AllOnUiHelper());
  NimPlugin::ChatroomRequestEnterAsync(43, nullptr);  // the SDK is asked; nothing comes back
  EXPECT_FALSE(Sim::LastArgs("nim_plugin_chatroom_request_enter_async").isNull());
}

}  // namespace
