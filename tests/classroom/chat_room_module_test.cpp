// The classroom's member model: operations on one member, the order of the online set,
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
  }
  void TearDown() override {
    alive_.reset();
    SetHandsUpClockForTesting(nullptr);
    model_->ClearMembers();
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
    int leaveSeat;  // -1: the leave-seat listeners are not called
  } cases[] = {
      {-1, false, false, kRaiseHand, -1, false, false, -1},
      {-1, false, true, kAllowSpeaking, -1, false, true, -1},
      {-1, false, true, kForbidSpeaking, -1, false, false, -1},
      // Taking a seat lets a newcomer speak; a player keeps his speaking state.
      {-1, false, false, kTakeTopSeat, 0, true, true, -1},
      {1, true, false, kTakeTopSeat, 2, true, false, -1},
      {0, true, false, kTakeBottomSeat, 2, true, false, -1},
      {-1, false, false, kTakeBottomSeat, 1, true, true, -1},
      // Leaving one of both seats keeps the other and the speaking state.
      {2, true, true, kLeaveTopSeat, 1, true, true, 0},
      {2, true, true, kLeaveBottomSeat, 0, true, true, 1},
      {0, true, true, kLeaveTopSeat, -1, false, false, 0},
      // A member without a seat still reaches the leave-seat listeners.
      {-1, false, true, kLeaveBottomSeat, -1, false, false, 1},
      // An unknown operation changes nothing.
      {1, true, true, 9, 1, true, true, -1},
  };
  for (const Case& c : cases) {
    ChatRoomMemberInfo m = Member("stu1", 11);
    m.seat = c.startSeat;
    m.isPlayer = c.startPlayer;
    m.isSpeaking = c.startSpeaking;
    m.isHandsUp = true;
    m.isOnline = true;
    model_->AddOrReplaceMember("stu1", m, false);
    leaves_.clear();
    seenOnLeave_.clear();
    notifications_ = 0;
    model_->UpdateMemberState("stu1", static_cast<ClassRoomOperation>(c.op));
    const ChatRoomMemberInfo r = model_->GetMember("stu1");
    SCOPED_TRACE(testing::Message() << "seat " << c.startSeat << " op " << c.op);
    EXPECT_EQ(r.seat, c.seat);
    EXPECT_EQ(r.isPlayer, c.player);
    EXPECT_EQ(r.isSpeaking, c.speaking);
    EXPECT_EQ(r.isHandsUp, c.op == kRaiseHand || c.op == 9);
    EXPECT_EQ(notifications_, 1);
    if (c.leaveSeat < 0) {
      EXPECT_TRUE(leaves_.empty());
    } else {
      ASSERT_EQ(leaves_.size(), 1u);
      EXPECT_EQ(leaves_[0].second, c.leaveSeat);
      // The listener sees the record as it was before the operation.
      EXPECT_EQ(seenOnLeave_[0].seat, c.startSeat);
    }
    // The online set holds the changed record, once.
    const MemberSet online = model_->GetMembers();
    ASSERT_EQ(online.size(), 1u);
    EXPECT_EQ(online.begin()->seat, c.seat);
  }
}

TEST_F(ChatRoomModuleTest, UnknownAccountChangesNothingButNotifies) {
  Seed({Member("stu1", 11)});
  model_->UpdateMemberState("nobody", kLeaveTopSeat);
  EXPECT_EQ(notifications_, 1);
  EXPECT_TRUE(leaves_.empty());
  EXPECT_EQ(model_->GetMember("nobody").account, "");
  EXPECT_EQ(model_->GetAllMembers().size(), 1u);
}

TEST_F(ChatRoomModuleTest, OnlineSetOrderEndsInTheAccount) {
  Seed({Member("a", 5), Member("b", 9), Member("c", 0), Member("d", 0), Member("t1s", 1)});
  model_->UpdateMemberState("a", kTakeBottomSeat);
  now_ = 100;
  model_->UpdateMemberState("b", kRaiseHand);
  now_ = 200;
  model_->UpdateMemberState("c", kRaiseHand);
  // Teacher, player, then raised hands latest first, then the rest; the two members
  // without a user id are both listed, in account order.
  EXPECT_EQ(Accounts(model_->GetMembers()),
            (std::vector<std::string>{"t1s", "a", "c", "b", "d"}));
  model_->UpdateMemberState("c", kLowerHand);
  EXPECT_EQ(Accounts(model_->GetMembers()),
            (std::vector<std::string>{"t1s", "a", "b", "c", "d"}));
  // Raising a hand again takes the later time.
  now_ = 300;
  model_->UpdateMemberState("b", kRaiseHand);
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
  model_->UpdateMemberState("stu1", kTakeTopSeat);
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
  EXPECT_EQ(notifications_, 2);
}

TEST_F(ChatRoomModuleTest, CurrentSpeakerIsTheFirstNonPlayer) {
  Seed({Member("b", 2), Member("c", 3), Member("a", 1)});
  EXPECT_EQ(model_->GetCurrentSpeaker(), "");
  model_->UpdateMemberState("c", kAllowSpeaking);
  model_->UpdateMemberState("b", kAllowSpeaking);
  model_->UpdateMemberState("a", kTakeTopSeat);  // speaking, but a player
  EXPECT_EQ(model_->GetCurrentSpeaker(), "b");
}

TEST_F(ChatRoomModuleTest, SwapPlayersExchangesOnlySeats) {
  Seed({Member("a", 1), Member("b", 2)});
  model_->UpdateMemberState("a", kTakeTopSeat);
  model_->UpdateMemberState("b", kTakeBottomSeat);
  notifications_ = 0;
  model_->SwapPlayers("a", "a");
  model_->SwapPlayers("a", "zz");
  EXPECT_EQ(model_->GetMember("a").seat, 0);
  model_->SwapPlayers("a", "b");
  EXPECT_EQ(model_->GetMember("a").seat, 1);
  EXPECT_EQ(model_->GetMember("b").seat, 0);
  EXPECT_EQ(notifications_, 0);
  EXPECT_EQ(Accounts(model_->GetMembers()), (std::vector<std::string>{"b", "a"}));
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
  model_->UpdateMemberState("stu1", kTakeBottomSeat);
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
  model_->UpdateMemberState("stu1", kTakeBottomSeat);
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
