#pragma once

// The one entry point to the chat rooms: forwards the commands and queries to the
// chat-room module (the enter token to the plug-in module) unchanged, and fans the six
// room events out to observers on task thread 3. The events come from the relays of
// ChatroomCallback, which the manager installs when it is made; query results run on
// the library's thread, not posted.
//
// It keeps nothing per room: rooms, tokens and login states live in the library and in
// the callers. Observer tables take their own locks and are walked without them.

#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include <json/value.h>

#include "base/weak_callback.h"
#include "nim/manager/observer_table.h"
#include "nim/nim_chatroom.h"
#include "nim/nim_plugin.h"

namespace nim_comp {

// The event callbacks: one type per event serves the module's registration and the
// observers alike.
using ChatRoomReceiveMsgCb = NimChatRoom::ReceiveMsgCallback;
using ChatRoomSendMsgAckCb = NimChatRoom::SendMsgAckCallback;
using ChatRoomEnterCb = NimChatRoom::EnterCallback;
using ChatRoomExitCb = NimChatRoom::ExitCallback;
using ChatRoomNotificationCb = NimChatRoom::ReceiveNotificationCallback;
using ChatRoomLinkConditionCb = NimChatRoom::LinkConditionCallback;

using ChatRoomRequestEnterCb = NimPlugin::ChatRoomRequestEnterCallback;
using ChatRoomGetInfoCb = NimChatRoom::GetInfoCallback;
using ChatRoomGetMembersCb = NimChatRoom::GetMembersCallback;
using ChatRoomGetMsgHistoryCb = NimChatRoom::GetMsgHistoryCallback;
using ChatRoomResultCb = NimChatRoom::CodeCallback;
using ChatRoomQueueListCb = NimChatRoom::QueueListCallback;
using ChatRoomQueuePollCb = NimChatRoom::QueuePollCallback;
using ChatRoomMemberCb = NimChatRoom::SetMemberAttributeCallback;

using ChatRoomEnterValues = Json::Value;
using ChatRoomMemberQuery = nim_chatroom::ChatRoomMembersQuery;
using ChatRoomHistoryQuery = nim_chatroom::ChatRoomHistoryQuery;
using ChatRoomMemberAttributeChange = nim_chatroom::ChatRoomMemberAttrChange;
using ChatRoomQueueItem = nim_chatroom::ChatRoomQueueItem;
using ChatRoomMsgSettings = nim_chatroom::ChatRoomMsgSettings;

class ChatroomManager : public nbase::SupportWeakCallback {
 public:
  using UnregisterCallback = std::function<void()>;

  static ChatroomManager* GetInstance();
  // Whether the one instance of the process has been made (and so has registered its
  // callbacks) already.
  static bool IsMadeForTesting();
  ~ChatroomManager() override;

  // ---- the library ----
  // False when the chat-room library cannot be loaded; its own answer is not read.
  bool Init(const std::string& install_dir, const std::string& json_extension);
  // Unloads the library; later commands find their exports missing.
  void Cleanup(const std::string& json_extension);
  // Installs the six relays (again: harmless).
  void RegCallbacks();
  // Drops the relays: until RegCallbacks, no room event is logged or reaches an observer.
  void UnregCallbacks();

  // ---- commands; an empty result callback issues the command without a result ----
  void RequestEnter(int64_t room_id, const ChatRoomRequestEnterCb& cb,
                    const std::string& json_extension);
  bool Enter(int64_t room_id, const std::string& request_enter_data,
             const ChatRoomEnterValues& enter_info, const std::string& json_extension);
  void Exit(int64_t room_id, const std::string& json_extension);
  int GetLoginState(int64_t room_id, const std::string& json_extension);
  std::string CreateRoomMessage(int msg_type, const std::string& client_msg_id,
                                const std::string& attach, const ChatRoomMsgSettings& settings);
  void SendMsg(int64_t room_id, const std::string& msg, const std::string& json_extension);
  void GetInfo(int64_t room_id, const ChatRoomGetInfoCb& cb, const std::string& json_extension);
  void GetMembersByIds(int64_t room_id, const std::list<std::string>& ids,
                       const ChatRoomGetMembersCb& cb, const std::string& json_extension);
  void GetMembersOnline(int64_t room_id, const ChatRoomMemberQuery& query,
                        const ChatRoomGetMembersCb& cb, const std::string& json_extension);
  void GetMsgHistoryOnline(int64_t room_id, const ChatRoomHistoryQuery& query,
                           const ChatRoomGetMsgHistoryCb& cb, const std::string& json_extension);
  void KickMember(int64_t room_id, const std::string& account_id, const std::string& notify_ext,
                  const ChatRoomResultCb& cb, const std::string& json_extension);
  void QueueDrop(int64_t room_id, const ChatRoomResultCb& cb, const std::string& json_extension);
  void QueueList(int64_t room_id, const ChatRoomQueueListCb& cb,
                 const std::string& json_extension);
  void QueueOffer(int64_t room_id, const ChatRoomQueueItem& item, const ChatRoomResultCb& cb,
                  const std::string& json_extension);
  void QueuePoll(int64_t room_id, const std::string& key, const ChatRoomQueuePollCb& cb,
                 const std::string& json_extension);
  void SetMemberAttribute(int64_t room_id, const ChatRoomMemberAttributeChange& change,
                          const ChatRoomMemberCb& cb, const std::string& json_extension);
  // The mute's length and whether the room is told, as the module takes them.
  void TempMuteMember(int64_t room_id, const std::string& account_id, int64_t duration,
                      bool notify, const std::string& notify_ext, const ChatRoomMemberCb& cb,
                      const std::string& json_extension);
  void UpdateMyRole(int64_t room_id, const nim_chatroom::ChatRoomMemberInfo& info, bool notify,
                    const std::string& notify_ext, const ChatRoomResultCb& cb,
                    const std::string& json_extension);
  void UpdateRoomInfo(int64_t room_id, const nim_chatroom::ChatRoomInfo& info, bool notify,
                      const std::string& notify_ext, const ChatRoomResultCb& cb,
                      const std::string& json_extension);

  // ---- observers; none may be empty. The closure removes the entry, and does nothing
  // once the manager is gone ----
  UnregisterCallback RegReceiveMsgCb(const ChatRoomReceiveMsgCb& cb);
  UnregisterCallback RegSendMsgAckCb(const ChatRoomSendMsgAckCb& cb);
  UnregisterCallback RegEnterCb(const ChatRoomEnterCb& cb);
  UnregisterCallback RegExitCb(const ChatRoomExitCb& cb);
  UnregisterCallback RegNotificationCb(const ChatRoomNotificationCb& cb);
  UnregisterCallback RegLinkConditionCb(const ChatRoomLinkConditionCb& cb);

  // ---- notifiers, on task thread 3 ----
  void NotifyReceiveMsg(int64_t room_id, const nim_chatroom::ChatRoomMessage& msg);
  void NotifySendMsgAck(int64_t room_id, int error_code, const nim_chatroom::ChatRoomMessage& msg);
  void NotifyEnter(int64_t room_id, nim_chatroom::NIMChatRoomEnterStep step, int error_code,
                   const nim_chatroom::ChatRoomInfo& info,
                   const nim_chatroom::ChatRoomMemberInfo& my_info);
  void NotifyExit(int64_t room_id, int error_code, nim_chatroom::NIMChatRoomExitReason reason);
  void NotifyNotification(int64_t room_id, const nim_chatroom::ChatRoomNotification& notification);
  void NotifyLinkCondition(int64_t room_id, nim_chatroom::NIMChatRoomLinkCondition condition);

 private:
  ChatroomManager();

  template <typename Fn>
  UnregisterCallback Register(ObserverTable<Fn>& table, const Fn& cb);

  ObserverTable<ChatRoomReceiveMsgCb> receive_msg_observers_;
  ObserverTable<ChatRoomSendMsgAckCb> send_msg_ack_observers_;
  ObserverTable<ChatRoomEnterCb> enter_observers_;
  ObserverTable<ChatRoomExitCb> exit_observers_;
  ObserverTable<ChatRoomNotificationCb> notification_observers_;
  ObserverTable<ChatRoomLinkConditionCb> link_condition_observers_;
};

}  // namespace nim_comp
