// The classroom's member model: the room's states on every record it hands out (it keeps
// none of its own), the operations on one member's states, the order of the online set,
// merging query results and notifications, and the chat lines made from room messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classroom/model/chat_room_manager.h"
#include "classroom/model/chat_room_module.h"
#include "login/login_user_info.h"

namespace {

constexpr char kOwnAccount[] = "tea100s";

ChatRoomMemberInfo Member(const std::string& account, int64_t userId,
                          const std::wstring& nick = L"") {
  ChatRoomMemberInfo m;
  m.account = account;
  m.userId = userId;
  m.nickName = nick;
  return m;
}

std::string Ext(int64_t userId, const std::string& nick) {
  return "{\"nickName\":\"" + nick + "\",\"portraitUrl\":\"https://h/p.png\",\"userId\":\"" +
         std::to_string(userId) + "\"}";
}

nim_chatroom::ChatRoomMessage Message(const std::string& from, int type, const std::string& attach,
                                      const std::string& ext, int64_t time = 1000) {
  nim_chatroom::ChatRoomMessage msg;
  msg.from_id_ = from;
  msg.msg_type_ = type;
  msg.msg_attach_ = attach;
  msg.from_ext_ = ext;
  msg.timetag_ = time;
  return msg;
}

std::string Notification(int id, const std::vector<std::string>& targets) {
  std::string list;
  for (const auto& t : targets) list += (list.empty() ? "\"" : ",\"") + t + "\"";
  return "{\"id\":" + std::to_string(id) + ",\"data\":{\"target\":[" + list + "]}}";
}

std::vector<std::string> Accounts(const MemberSet& set) {
  std::vector<std::string> out;
  for (const auto& m : set) out.push_back(m.account);
  return out;
}

class ChatRoomModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_ = ChatRoomModule::GetInstance();
    model_->ClearMembers();
    LoginUserInfo::GetInstance()->SetAccId(kOwnAccount);
    // Listeners of earlier tests stay (the right bar's and leave-seat lists only grow),
    // so each test counts through its own flag.
    alive_ = std::make_shared<bool>(true);
    std::weak_ptr<bool> alive = alive_;
    model_->AddSeatPanelListener([this, alive](MemberMap) {
      if (alive.lock()) ++notifications_;
    });
    model_->AddRightBarListener({[this, alive](ChatLineInfo line) {
      if (alive.lock()) lines_.push_back(line);
    }});
    model_->AddOperationListener([this, alive](std::string account, int seat) {
      if (!alive.lock()) return;
      leaves_.emplace_back(account, seat);
      seenOnLeave_.push_back(model_->GetMember(account));
    });
    SetHandsUpClockForTesting([this] { return now_; });
    // The room's states, as the classroom window's apply has them.
    model_->SetStatesSource([this] { return room_; });
  }
  void TearDown() override {
    alive_.reset();
    SetHandsUpClockForTesting(nullptr);
    model_->SetStatesSource(nullptr);
    model_->ClearMembers();
  }
  // One operation on the room's states of the account, as the window's apply makes it.
  void Apply(const std::string& account, int op) {
    ChatRoomMemberInfo& record = room_[account];
    record.account = account;
    ApplyMemberOperation(record, op);
  }
  void Seed(std::vector<ChatRoomMemberInfo> members) {
    MemberMap map;
    for (auto& m : members) map[m.account] = m;
    model_->SetMembers(map);
    notifications_ = 0;
  }
  void Receive(const nim_chatroom::ChatRoomMessage& msg) { model_->SlotReceiveMsg(1, msg); }

  ChatRoomModule* model_ = nullptr;
  std::shared_ptr<bool> alive_;
  int notifications_ = 0;
  int64_t now_ = 1700000000000;
  std::vector<ChatLineInfo> lines_;
  std::vector<std::pair<std::string, int>> leaves_;
  std::vector<ChatRoomMemberInfo> seenOnLeave_;
  MemberMap room_;
};

TEST_F(ChatRoomModuleTest, OperationsChangeHandSpeakingAndSeat) {
  struct Case {
    int startSeat;
    bool startPlayer;
    bool startSpeaking;
    int op;
    int seat;
    bool player;
    bool speaking;
  } cases[] = {
      {-1, false, false, kRaiseHand, -1, false, false},
      {-1, false, true, kAllowSpeaking, -1, false, true},
      {-1, false, true, kForbidSpeaking, -1, false, false},
      // Taking a seat lets a newcomer speak; a player keeps his speaking state.
      {-1, false, false, kTakeTopSeat, 0, true, true},
      {1, true, false, kTakeTopSeat, 2, true, false},
      {0, true, false, kTakeBottomSeat, 2, true, false},
      {-1, false, false, kTakeBottomSeat, 1, true, true},
      // Leaving one of both seats keeps the other and the speaking state.
      {2, true, true, kLeaveTopSeat, 1, true, true},
      {2, true, true, kLeaveBottomSeat, 0, true, true},
      {0, true, true, kLeaveTopSeat, -1, false, false},
      {-1, false, true, kLeaveBottomSeat, -1, false, false},
      // An unknown operation changes nothing.
      {1, true, true, 9, 1, true, true},
  };
  ChatRoomMemberInfo listed = Member("stu1", 11);
  listed.isOnline = true;
  model_->AddOrReplaceMember("stu1", listed, false);
  for (const Case& c : cases) {
    ChatRoomMemberInfo& r0 = room_["stu1"];
    r0.account = "stu1";
    r0.seat = c.startSeat;
    r0.isPlayer = c.startPlayer;
    r0.isSpeaking = c.startSpeaking;
    r0.isHandsUp = true;
    Apply("stu1", c.op);
    const ChatRoomMemberInfo r = model_->GetMember("stu1");
    SCOPED_TRACE(testing::Message() << "seat " << c.startSeat << " op " << c.op);
    EXPECT_EQ(r.seat, c.seat);
    EXPECT_EQ(r.isPlayer, c.player);
    EXPECT_EQ(r.isSpeaking, c.speaking);
    EXPECT_EQ(r.isHandsUp, c.op == kRaiseHand || c.op == 9);
    // The online set holds the member as the room has him, once.
    const MemberSet online = model_->GetMembers();
    ASSERT_EQ(online.size(), 1u);
    EXPECT_EQ(online.begin()->seat, c.seat);
  }
}

// The model keeps no seat, word or hand of its own: what a record brings of them is not
// kept, and every record it hands out (one member, the online set, every member, the
// listeners' copies) carries the room's, also for a member the room names and the chat
// room has not listed (not online).
TEST_F(ChatRoomModuleTest, EveryRecordCarriesTheRoomsStatesAndNoneOfItsOwn) {
  ChatRoomMemberInfo brought = Member("stu1", 11, L"小明");
  brought.isOnline = true;
  brought.seat = 0;
  brought.isPlayer = true;
  brought.isHandsUp = true;
  brought.isSpeaking = true;
  model_->AddOrReplaceMember("stu1", brought, false);
  EXPECT_EQ(model_->GetMember("stu1").seat, -1) << "a seat the record brought was kept";
  EXPECT_FALSE(model_->GetMember("stu1").isHandsUp);
  EXPECT_FALSE(model_->GetMember("stu1").isSpeaking);

  Apply("stu1", kTakeBottomSeat);
  Apply("stu2", kRaiseHand);
  room_["stu2"].nickName = L"小红";
  MemberMap heard;
  model_->AddSeatPanelListener([&heard, alive = std::weak_ptr<bool>(alive_)](MemberMap members) {
    if (alive.lock()) heard = members;
  });
  model_->NotifyMembersChanged();
  for (const MemberMap& members : {model_->GetAllMembers(), heard}) {
    ASSERT_EQ(members.count("stu1"), 1u);
    EXPECT_EQ(members.at("stu1").seat, 1);
    EXPECT_TRUE(members.at("stu1").isPlayer);
    EXPECT_EQ(members.at("stu1").nickName, L"小明") << "who he is stays the chat room's";
    ASSERT_EQ(members.count("stu2"), 1u);
    EXPECT_TRUE(members.at("stu2").isHandsUp);
    EXPECT_FALSE(members.at("stu2").isOnline);
  }
  EXPECT_EQ(model_->GetMember("stu2").nickName, L"小红");
  EXPECT_EQ(Accounts(model_->GetMembers()), (std::vector<std::string>{"stu1"}));
  EXPECT_EQ(model_->GetMembers().begin()->seat, 1);
  // The room's states change, the model shows them: it kept no copy.
  room_.erase("stu1");
  EXPECT_EQ(model_->GetMember("stu1").seat, -1);
  EXPECT_EQ(model_->GetMember("stu1").account, "stu1");
  EXPECT_EQ(model_->ListedMembers().at("stu1").seat, -1);
}

// A leave asked of the seat panel reaches the leave-seat listeners with the seat and
// changes nothing of the room's states; one for no seat is no ask.
TEST_F(ChatRoomModuleTest, ALeaveAskedReachesTheSeatsListenersAndChangesNothing) {
  Seed({Member("stu1", 11)});
  Apply("stu1", kTakeTopSeat);
  model_->AskToLeaveSeat("stu1", 0);
  model_->AskToLeaveSeat("nobody", 1);
  model_->AskToLeaveSeat("stu1", 2);
  ASSERT_EQ(leaves_.size(), 2u);
  EXPECT_EQ(leaves_[0], std::make_pair(std::string("stu1"), 0));
  EXPECT_EQ(leaves_[1], std::make_pair(std::string("nobody"), 1));
  EXPECT_EQ(seenOnLeave_[0].seat, 0);
  EXPECT_EQ(model_->GetMember("stu1").seat, 0);
  EXPECT_EQ(notifications_, 0);
  EXPECT_EQ(model_->GetMember("nobody").account, "");
  EXPECT_EQ(model_->GetAllMembers().size(), 1u);
}

TEST_F(ChatRoomModuleTest, OnlineSetOrderEndsInTheAccount) {
  Seed({Member("a", 5), Member("b", 9), Member("c", 0), Member("d", 0), Member("t1s", 1)});
  Apply("a", kTakeBottomSeat);
  now_ = 100;
  Apply("b", kRaiseHand);
  now_ = 200;
  Apply("c", kRaiseHand);
  // Teacher, player, then raised hands latest first, then the rest; the two members
  // without a user id are both listed, in account order.
  EXPECT_EQ(Accounts(model_->GetMembers()),
            (std::vector<std::string>{"t1s", "a", "c", "b", "d"}));
  Apply("c", kLowerHand);
  EXPECT_EQ(Accounts(model_->GetMembers()),
            (std::vector<std::string>{"t1s", "a", "b", "c", "d"}));
  // Raising a hand again takes the later time.
  now_ = 300;
  Apply("b", kRaiseHand);
  EXPECT_EQ(model_->GetMember("b").handsUpTime, 300);
}

TEST_F(ChatRoomModuleTest, OrderIsStrictAndTotal) {
  std::vector<ChatRoomMemberInfo> all;
  for (int seat : {-1, 0, 2})
    for (bool speaking : {false, true})
      for (int64_t userId : {0, 7})
        for (const char* account : {"x", "y"}) {
          ChatRoomMemberInfo m = Member(account, userId);
          m.seat = seat;
          m.isPlayer = seat >= 0;
          m.isSpeaking = speaking;
          all.push_back(m);
        }
  for (const auto& a : all) {
    EXPECT_FALSE(a < a);
    for (const auto& b : all) {
      const bool same = !(a < b) && !(b < a);
      const bool equal = a.account == b.account && a.userId == b.userId && a.seat == b.seat &&
                         a.isSpeaking == b.isSpeaking;
      EXPECT_EQ(same, equal);
    }
  }
}

TEST_F(ChatRoomModuleTest, QueryMergeKeepsClassroomStateAndTeacherFlag) {
  Seed({Member("stu1", 11, L"小明")});
  Apply("stu1", kTakeTopSeat);
  model_->SetMemberLocalPortrait("stu1", L"/tmp/p.png");
  model_->SetMembers({{"stu1", Member("stu1", 0)}, {"tea9s", Member("tea9s", 9)}});
  const ChatRoomMemberInfo r = model_->GetMember("stu1");
  EXPECT_EQ(r.userId, 11);
  EXPECT_EQ(r.nickName, L"小明");
  EXPECT_EQ(r.seat, 0);
  EXPECT_TRUE(r.isSpeaking);
  EXPECT_EQ(r.localPortrait, L"/tmp/p.png");
  EXPECT_TRUE(model_->GetMember("tea9s").isTeacher);
  EXPECT_TRUE(model_->GetMember("tea9s").isOnline);
  EXPECT_EQ(notifications_, 1);
}

TEST_F(ChatRoomModuleTest, CurrentSpeakerIsTheFirstNonPlayer) {
  Seed({Member("b", 2), Member("c", 3), Member("a", 1)});
  EXPECT_EQ(model_->GetCurrentSpeaker(), "");
  Apply("c", kAllowSpeaking);
  Apply("b", kAllowSpeaking);
  Apply("a", kTakeTopSeat);  // speaking, but a player
  EXPECT_EQ(model_->GetCurrentSpeaker(), "b");
}

TEST_F(ChatRoomModuleTest, TextMessagesBecomeChatLines) {
  Receive(Message(kOwnAccount, 0, "同学们好", Ext(100, "王老师")));
  Receive(Message("stu1", 0, "老师好", Ext(11, "小明")));
  Receive(Message("stu2", 0, "hi", "not json"));
  Receive(Message("stu1", 100, "{\"type\":10}", Ext(11, "小明")));
  Receive(Message("stu1", 1, "image", Ext(11, "小明")));
  ASSERT_EQ(lines_.size(), 3u);
  EXPECT_TRUE(lines_[0].isMine);
  EXPECT_EQ(lines_[0].userId, 100);
  EXPECT_EQ(lines_[1].text, L"老师好");
  EXPECT_EQ(lines_[1].nickName, L"小明");
  EXPECT_FALSE(lines_[1].isMine);
  EXPECT_FALSE(lines_[1].isSystem);
  EXPECT_EQ(lines_[2].nickName, L"");
  EXPECT_EQ(lines_[2].userId, 0);
}

TEST_F(ChatRoomModuleTest, NotificationsMakeSystemLinesAndMemberChanges) {
  struct Case {
    const char* from;
    int id;
    const wchar_t* text;
    bool storedOnline;
  } cases[] = {
      {kOwnAccount, 301, L"大家好！欢迎准时参加班课！", false},
      {"stu1", 301, L"大家好", true},
      {"stu1", 305, L"被老师禁言", false},
      {"stu1", 313, L"已被老师请出了教室", false},
      {"stu1", 309, L"", false},
  };
  for (const Case& c : cases) {
    model_->ClearMembers();
    lines_.clear();
    Receive(Message(c.from, 5, Notification(c.id, {c.from}), Ext(11, "小明"), 4242));
    SCOPED_TRACE(c.id);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].text, c.text);
    EXPECT_TRUE(lines_[0].isSystem);
    const ChatRoomMemberInfo r = model_->GetMember(c.from);
    EXPECT_EQ(r.isOnline, c.storedOnline);
    if (c.storedOnline) {
      EXPECT_EQ(r.enterTime, 4242);
      EXPECT_EQ(r.userId, 11);
      EXPECT_EQ(r.portraitUrl, "https://h/p.png");
    }
  }
  // A notification that is not JSON, or without targets, gives nothing.
  lines_.clear();
  Receive(Message("stu1", 5, "{broken", Ext(11, "小明")));
  Receive(Message("stu1", 5, Notification(301, {}), Ext(11, "小明")));
  EXPECT_TRUE(lines_.empty());
}

// An entry notification marks a teacher by the account, as every other record is marked,
// so that the teacher's own entry never lists the teacher among the students.
TEST_F(ChatRoomModuleTest, AnEnteredTeacherIsMarkedByTheAccount) {
  for (const char* account : {"tea9s", "stu1"}) {
    model_->ClearMembers();
    Receive(Message(account, 5, Notification(301, {account}), Ext(11, "王老师"), 4242));
    SCOPED_TRACE(account);
    EXPECT_TRUE(model_->GetMember(account).isOnline);
    EXPECT_EQ(model_->GetMember(account).isTeacher, account[0] == 't');
  }
}

TEST_F(ChatRoomModuleTest, NotificationWithSeveralTargetsNamesEachOnce) {
  Receive(Message(kOwnAccount, 5,
                  "{\"id\":313,\"data\":{\"target\":[\"stu1\",\"stu2\"],"
                  "\"tarNick\":[\"小明\",\"小红\"]}}",
                  Ext(100, "王老师")));
  ASSERT_EQ(lines_.size(), 2u);
  EXPECT_EQ(lines_[0].account, "stu1");
  EXPECT_EQ(lines_[0].nickName, L"小明");
  EXPECT_EQ(lines_[1].account, "stu2");
  EXPECT_EQ(lines_[1].nickName, L"小红");
}

TEST_F(ChatRoomModuleTest, LeavingAndReturningKeepsSeatButNotPortrait) {
  Receive(Message("stu1", 5, Notification(301, {"stu1"}), Ext(11, "小明")));
  Apply("stu1", kTakeBottomSeat);
  model_->SetMemberLocalPortrait("stu1", L"/tmp/p.png");
  lines_.clear();
  Receive(Message("stu1", 5, Notification(302, {"stu1"}), Ext(11, "小明")));
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0].text, L"退出教室");
  EXPECT_TRUE(lines_[0].isLeave);
  EXPECT_FALSE(model_->GetMember("stu1").isOnline);
  EXPECT_TRUE(model_->GetMembers().empty());
  Receive(Message("stu1", 5, Notification(301, {"stu1"}), Ext(11, "小明")));
  const ChatRoomMemberInfo r = model_->GetMember("stu1");
  EXPECT_TRUE(r.isOnline);
  EXPECT_EQ(r.seat, 1);
  EXPECT_TRUE(r.isPlayer);
  EXPECT_EQ(r.localPortrait, L"");
  EXPECT_EQ(model_->GetMembers().size(), 1u);
}

// Another entry of a known account under another user id is not that member: the record
// keeps the first id (by which the room judges his moves and his hand) and his seat.
TEST_F(ChatRoomModuleTest, ASecondEntryUnderAnotherIdKeepsTheFirstId) {
  Receive(Message("stu1", 5, Notification(301, {"stu1"}), Ext(11, "小明")));
  Apply("stu1", kTakeBottomSeat);
  Receive(Message("stu1", 5, Notification(301, {"stu1"}), Ext(99, "小明")));
  const ChatRoomMemberInfo r = model_->GetMember("stu1");
  EXPECT_EQ(r.userId, 11);
  EXPECT_EQ(r.seat, 1);
  EXPECT_TRUE(r.isOnline);
  // A member entered without an id takes the one his next entry brings.
  Receive(Message("stu2", 5, Notification(301, {"stu2"}), "{\"nickName\":\"小红\"}"));
  ASSERT_EQ(model_->GetMember("stu2").userId, 0);
  Receive(Message("stu2", 5, Notification(301, {"stu2"}), Ext(12, "小红")));
  EXPECT_EQ(model_->GetMember("stu2").userId, 12);
}

TEST(ChatRoomManagerTest, ControlMessageIsExact) {
  EXPECT_EQ(ChatRoomManager::ControlMessageJson(3000000001LL, 2),
            "{\"data\":{\"command\":2,\"room_id\":\"3000000001\"},\"type\":10}");
}

TEST(ChatRoomManagerTest, QueryResultKeepsOnlineMembersLastEntryWins) {
  auto sdk = [](const std::string& account, int state, const std::string& ext, int64_t tag) {
    nim_chatroom::ChatRoomMemberInfo m;
    m.account_id_ = account;
    m.state_ = state;
    m.ext_ = ext;
    m.enter_timetag_ = tag;
    return m;
  };
  const MemberMap members = ChatRoomManager::MembersFromQuery(
      {sdk("a", 1, Ext(1, "甲"), 10), sdk("b", 0, Ext(2, "乙"), 11), sdk("a", 1, Ext(3, "丙"), 12),
       sdk("c", 1, "{\"nickName\":\"丁\"}", 13), sdk("d", 1, "{{", 14)});
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members.at("a").userId, 3);
  EXPECT_EQ(members.at("a").nickName, L"丙");
  EXPECT_EQ(members.at("a").enterTime, 12);
  EXPECT_EQ(members.at("c").userId, 0);
  EXPECT_EQ(members.at("d").nickName, L"");
}

}  // namespace
