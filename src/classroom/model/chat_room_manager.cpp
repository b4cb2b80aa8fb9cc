/*
 * Sends the classroom's messages into a chat room and fetches the people online there. Text,
 * control messages and the delayed entry command all end in Send, which wraps the attachment in a
 * room message under a fresh id. QueryMembers asks the SDK twice, and the answers come back
 * through SignalGetMembers, are reduced to bounded records by MembersFromQuery and go to
 * ChatRoomModule::SetMembers.
 */
#include "classroom/model/chat_room_manager.h"

#include <iterator>

#include "base/string_util.h"
#include "base/q_thread_manager.h"
#include "base/base_thread_manager.h"
#include "base/utf_util.h"
#include "common/json_util.h"
#include "nim/manager/chatroom_manager.h"
#include "nim/manager/nim_init_manager.h"

ChatRoomManager* ChatRoomManager::GetInstance() {
  static ChatRoomManager* instance = new ChatRoomManager();
  return instance;
}

// The meta types must be registered before a signal carrying a std::list can be queued to another
// thread. The connection is automatic: an answer arriving off this object's thread is delivered to
// the slot on it.
ChatRoomManager::ChatRoomManager() {
  RegisterClassroomMetaTypes();
  nim_comp::ChatroomManager::GetInstance()->Init("", "");
  connect(this, &ChatRoomManager::SignalGetMembers, this, &ChatRoomManager::SlotGetMembers);
}

std::string ChatRoomManager::ControlMessageJson(int64_t roomId, int command) {
  Json::Value data(Json::objectValue);
  data["command"] = command;
  data["room_id"] = StringPrintf("%lld", static_cast<long long>(roomId));
  Json::Value root(Json::objectValue);
  root["data"] = data;
  root["type"] = 10;
  return json_util::CompactUtf8(root);
}

void ChatRoomManager::Send(int64_t roomId, int type, const std::string& attach) {
  nim_comp::ChatroomManager* rooms = nim_comp::ChatroomManager::GetInstance();
  const std::string msg =
      rooms->CreateRoomMessage(type, nim_comp::GetUuid(), attach, nim_chatroom::ChatRoomMsgSettings());
  rooms->SendMsg(roomId, msg, "");
}

void ChatRoomManager::SendText(int64_t roomId, const std::string& text) {
  Send(roomId, kMsgTypeText, text);
}

void ChatRoomManager::SendControlMessage(int64_t roomId, const std::string& json) {
  Send(roomId, kMsgTypeCustom, json);
}

void ChatRoomManager::SendRoomCommand(int64_t roomId) {
  SendControlMessage(roomId, ControlMessageJson(roomId, kRoomCommandEntered));
}

void ChatRoomManager::ScheduleRoomCommand(int64_t roomId) {
  // The task runs on task thread 3; the manager lives for the whole process, so a plain
  // pointer is safe there.
  ChatRoomManager* self = this;
  PostDelayedTask(
      kThreadUiHelper, [self, roomId] { self->SendRoomCommand(roomId); },
      nbase::TimeDelta::FromMilliseconds(kRoomCommandDelayMs));
}

void ChatRoomManager::QueryMembers(int64_t roomId) {
  ChatRoomManager* self = this;
  const int types[] = {1, 0};
  // Announced before the first query goes out, because SetMembers counts each answer down; an
  // answer arriving earlier would find nothing to count.
  ChatRoomModule::GetInstance()->MemberQueriesSent(static_cast<int>(std::size(types)));
  for (int type : types) {
    nim_chatroom::ChatRoomMembersQuery query;
    query.type_ = type;
    query.offset_ = 0;
    query.limit_ = 0;
    nim_comp::ChatroomManager::GetInstance()->GetMembersOnline(
        roomId, query,
        [self](int64_t, int, const std::list<nim_chatroom::ChatRoomMemberInfo>& list) {
          // The result code is not looked at, so a failed query that calls back still counts as
          // answered.
          emit self->SignalGetMembers(list);
        },
        "");
  }
}

MemberMap ChatRoomManager::MembersFromQuery(
    const std::list<nim_chatroom::ChatRoomMemberInfo>& list) {
  MemberMap members;
  for (const auto& sdk : list) {
    if (sdk.state_ != 1 || sdk.account_id_.size() > chat_room_limits::kMaxAccountBytes) continue;
    // Tested before the insert, so at 2000 accounts the loop ends even if the next entry would
    // only replace one already taken.
    if (members.size() == kMaxQueriedMembers) break;
    ChatRoomMemberInfo r;
    r.account = sdk.account_id_;
    r.enterTime = sdk.enter_timetag_;
    // An unreadable extension leaves the name, portrait and user id at their defaults; the member
    // is still listed.
    ReadMemberExtension(sdk.ext_, &r.nickName, &r.portraitUrl, &r.userId);
    members[sdk.account_id_] = r;
  }
  return members;
}

void ChatRoomManager::SlotGetMembers(std::list<nim_chatroom::ChatRoomMemberInfo> list) {
  ChatRoomModule::GetInstance()->SetMembers(MembersFromQuery(list));
}
