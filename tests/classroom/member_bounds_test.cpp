// What a member brings into the classroom (his chat-room extension, his chat texts, the
// room's notifications naming him, the members query) is kept within bounds, whatever
// its size: a hostile client's 8 MiB name must not cost the teacher's window anything.
#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "classroom/model/chat_room_manager.h"
#include "classroom/model/chat_room_module.h"
#include "login/login_user_info.h"

namespace {

namespace limits = chat_room_limits;

std::string Repeat(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::string Ext(const std::string& nick, const std::string& portrait = "https://h/p.png",
                const std::string& userId = "11") {
  return "{\"nickName\":\"" + nick + "\",\"portraitUrl\":\"" + portrait + "\",\"userId\":\"" +
         userId + "\"}";
}

nim_chatroom::ChatRoomMessage Message(const std::string& from, int type,
                                      const std::string& attach, const std::string& ext) {
  nim_chatroom::ChatRoomMessage msg;
  msg.from_id_ = from;
  msg.msg_type_ = type;
  msg.msg_attach_ = attach;
  msg.from_ext_ = ext;
  msg.timetag_ = 1000;
  return msg;
}

int Utf16Units(const std::wstring& text) { return QString::fromStdWString(text).size(); }

class MemberBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_ = ChatRoomModule::GetInstance();
    model_->ClearMembers();
    LoginUserInfo::GetInstance()->SetAccId("tea100s");
    alive_ = std::make_shared<bool>(true);
    std::weak_ptr<bool> alive = alive_;
    model_->AddRightBarListener({[this, alive](ChatLineInfo line) {
      if (alive.lock()) lines_.push_back(line);
    }});
  }
  void TearDown() override {
    alive_.reset();
    model_->ClearMembers();
  }
  void Receive(const nim_chatroom::ChatRoomMessage& msg) { model_->SlotReceiveMsg(1, msg); }

  ChatRoomModule* model_ = nullptr;
  std::shared_ptr<bool> alive_;
  std::vector<ChatLineInfo> lines_;
};

// A text is cut between characters at the bound, counted in UTF-16 code units as the
// teacher's own input is.
TEST(BoundedWideTextTest, CutsBetweenCharactersAtTheBound) {
  struct Case {
    std::string utf8;
    int units;
    std::wstring expected;
  } cases[] = {
      {"abc", 5, L"abc"},
      {"abcdef", 3, L"abc"},
      {"一二三四", 2, L"一二"},
      // A character outside the BMP takes two units and is never halved.
      {"a\xF0\x9F\x98\x80", 2, L"a"},
      {"a\xF0\x9F\x98\x80", 3, L"a\U0001F600"},
      {"", 4, L""},
      {"abc", 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8 + " / " + std::to_string(c.units));
    EXPECT_EQ(BoundedWideText(c.utf8, c.units), c.expected);
  }
}

// A huge name, text or head address in a chat message is cut (or dropped) before it
// reaches any panel; the line itself is still shown.
TEST_F(MemberBoundsTest, AChatLineCarriesOnlyBoundedFields) {
  const std::string huge_nick = Repeat("名", 8 * 1024 * 1024 / 3);
  const std::string huge_text = Repeat("字", 100000);
  Receive(Message("stu1", 0, huge_text, Ext(huge_nick)));
  ASSERT_EQ(lines_.size(), 1u);
  // An extension past its bound is not read at all: the line has no name.
  EXPECT_TRUE(lines_[0].nickName.empty());
  EXPECT_EQ(Utf16Units(lines_[0].text), limits::kMaxTextUnits);
  EXPECT_EQ(lines_[0].text, std::wstring(limits::kMaxTextUnits, L'字'));

  // Within the extension's bound, a long name is cut to its own.
  Receive(Message("stu1", 0, "hi", Ext(Repeat("名", 1000))));
  ASSERT_EQ(lines_.size(), 2u);
  EXPECT_EQ(lines_[1].nickName, std::wstring(limits::kMaxNickUnits, L'名'));
  EXPECT_EQ(lines_[1].userId, 11);

  // An account of no possible member: the line is dropped.
  Receive(Message(std::string(limits::kMaxAccountBytes + 1, 'a'), 0, "hi", Ext("小明")));
  EXPECT_EQ(lines_.size(), 2u);
}

// A member who enters with long fields is recorded with bounded ones: the seat panels,
// the tiles and the selection popup read this record.
TEST_F(MemberBoundsTest, AnEnteringMemberIsRecordedWithBoundedFields) {
  const std::string notification = "{\"id\":301,\"data\":{\"target\":[\"stu1\"]}}";
  Receive(Message("stu1", 5, notification,
                  Ext(Repeat("名", 100), "https://h/" + std::string(limits::kMaxPortraitBytes, 'p'))));
  ChatRoomMemberInfo member = model_->GetMember("stu1");
  EXPECT_TRUE(member.isOnline);
  EXPECT_EQ(member.nickName, std::wstring(limits::kMaxNickUnits, L'名'));
  EXPECT_TRUE(member.portraitUrl.empty());

  // A target list longer than any room is read only up to its bound, and a target with an
  // impossible account is skipped.
  std::string targets = "\"" + std::string(limits::kMaxAccountBytes + 1, 'x') + "\"";
  for (size_t i = 0; i < limits::kMaxTargets + 50; ++i) targets += ",\"s" + std::to_string(i) + "\"";
  lines_.clear();
  Receive(Message("tea100s", 5, "{\"id\":313,\"data\":{\"target\":[" + targets + "]}}", Ext("王老师")));
  EXPECT_EQ(lines_.size(), limits::kMaxTargets - 1);
  for (const ChatLineInfo& line : lines_) EXPECT_LE(line.account.size(), limits::kMaxAccountBytes);

  // A notification text past its bound is not read.
  lines_.clear();
  Receive(Message("tea100s", 5,
                  "{\"id\":313,\"data\":{\"target\":[\"stu1\"],\"pad\":\"" +
                      std::string(limits::kMaxAttachBytes, ' ') + "\"}}",
                  Ext("王老师")));
  EXPECT_TRUE(lines_.empty());
}

TEST(MemberQueryBoundsTest, TheMembersQueryKeepsBoundedRecords) {
  std::list<nim_chatroom::ChatRoomMemberInfo> list;
  auto add = [&list](const std::string& account, const std::string& ext) {
    nim_chatroom::ChatRoomMemberInfo m;
    m.account_id_ = account;
    m.state_ = 1;
    m.ext_ = ext;
    list.push_back(m);
  };
  add("stu1", Ext(Repeat("名", 40), "https://h/" + std::string(limits::kMaxPortraitBytes, 'p')));
  add(std::string(limits::kMaxAccountBytes + 1, 'a'), Ext("小明"));
  add("stu2", Ext(Repeat("x", limits::kMaxExtBytes)));
  for (size_t i = 0; i < ChatRoomManager::kMaxQueriedMembers + 10; ++i)
    add("s" + std::to_string(i), Ext("学生"));
  const MemberMap members = ChatRoomManager::MembersFromQuery(list);
  EXPECT_EQ(members.size(), ChatRoomManager::kMaxQueriedMembers);
  ASSERT_EQ(members.count("stu1"), 1u);
  EXPECT_EQ(members.at("stu1").nickName, std::wstring(limits::kMaxNickUnits, L'名'));
  EXPECT_TRUE(members.at("stu1").portraitUrl.empty());
  EXPECT_EQ(members.at("stu1").userId, 11);
  ASSERT_EQ(members.count("stu2"), 1u);
  EXPECT_TRUE(members.at("stu2").nickName.empty());
  for (const auto& entry : members) EXPECT_LE(entry.first.size(), limits::kMaxAccountBytes);
}

}  // namespace
