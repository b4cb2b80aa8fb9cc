#pragma once

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classroom/model/chat_room_module.h"
#include "classroom/model/member_states.h"
#include "command/command_manager.h"
#include "command/lesson_command_frame.h"
#include "login/login_user_info.h"
#include "ui/custom_head_form_ex.h"

// An empty member model, an empty command queue, a signed-in teacher "tea1s" and no head
// downloads, for every panel test; over another fixture when a test needs its world too.
// The room's states (seats, words, hands) are the fixture's, as the classroom window's
// apply would have them, his commands on their way taken after them: the member list shows
// them, as the window makes it.
template <class Base = ::testing::Test>
class PanelFixtureT : public Base {
 protected:
  static constexpr const char* kOwnAccount = "tea1s";

  void SetUp() override {
    Base::SetUp();
    RegisterClassroomMetaTypes();
    CommandManager::GetInstance()->StopTimers();
    CommandManager::GetInstance()->Reset();
    mark_ = CommandManager::GetInstance()->GetPendingSend().size();
    ChatRoomModule::GetInstance()->ClearMembers();
    room_.clear();
    ChatRoomModule::GetInstance()->SetStatesSource([this] { return RoomShown(); });
    LoginUserInfo::GetInstance()->SetAccId(kOwnAccount);
    LoginUserInfo::GetInstance()->SetNickName("王老师");
    CustomHeadFormEx::SetFetchFunction(
        [](const std::string&, const std::string&, std::function<void(std::string)>, bool) {
          return -1;
        });
  }
  void TearDown() override {
    ChatRoomModule::GetInstance()->SetStatesSource(nullptr);
    ChatRoomModule::GetInstance()->ClearMembers();
    CustomHeadFormEx::SetFetchFunction(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Base::TearDown();
  }

  struct Flags {
    bool hand = false;
    bool speaking = false;
    int seat = -1;
    int64_t handsUpTime = 0;
  };
  static ChatRoomMemberInfo Member(const std::string& account, int64_t userId,
                                   const std::wstring& nick, Flags flags = {}) {
    ChatRoomMemberInfo m;
    m.account = account;
    m.userId = userId;
    m.nickName = nick;
    m.isTeacher = ChatRoomModule::IsTeacherAccount(account);
    m.isOnline = true;
    m.isHandsUp = flags.hand;
    m.handsUpTime = flags.handsUpTime;
    m.isSpeaking = flags.speaking;
    m.seat = flags.seat;
    m.isPlayer = flags.seat >= 0;
    return m;
  }
  // The chat room lists the members as given, and the room has their states as given; the
  // model reports them.
  void Put(const std::vector<ChatRoomMemberInfo>& members) {
    for (const ChatRoomMemberInfo& m : members) {
      ChatRoomModule::GetInstance()->AddOrReplaceMember(m.account, m, false);
      room_[m.account] = m;
    }
    ChatRoomModule::GetInstance()->NotifyMembersChanged();
  }
  // The room's states with his commands on their way (numbered as the panel of `chess_`
  // numbers its seats) taken after them.
  MemberMap RoomShown() const { return member_states::WithOwnCommandsInFlight(room_, chess_); }
  static ChatRoomMemberInfo Get(const std::string& account) {
    return ChatRoomModule::GetInstance()->GetMember(account);
  }

  // The lesson commands queued since the last call.
  std::vector<LessonCommand> TakeSent() {
    const std::string pending = CommandManager::GetInstance()->GetPendingSend();
    LessonCommandList commands;
    EXPECT_TRUE(ParseFrameBytes(pending.substr(mark_), &commands));
    mark_ = pending.size();
    return std::vector<LessonCommand>(commands.begin(), commands.end());
  }
  static LessonCommand Cmd(int code, CommandArgList args) {
    LessonCommand c;
    c.code = code;
    c.args = std::move(args);
    return c;
  }
  static CommandArg T(const std::string& s) { return CommandArg::Text(s); }
  static CommandArg I(int v) { return CommandArg::Int(v); }

  size_t mark_ = 0;
  MemberMap room_;
  bool chess_ = false;
};

using PanelFixture = PanelFixtureT<>;

// Prints a command in a failure message.
inline std::ostream& operator<<(std::ostream& os, const LessonCommand& c) {
  os << "cmd " << c.code << "(";
  for (const CommandArg& a : c.args) {
    if (a.type == 3)
      os << '"' << a.text << "\" ";
    else
      os << a.intValue << ' ';
  }
  return os << ")";
}
