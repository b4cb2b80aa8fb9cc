/*
 * Stands between the chat and the chat-room library. Commands go straight to NimChatRoom, or to
 * NimPlugin for the enter request, and the manager keeps nothing of them. Events take a longer
 * way: the constructor installs closures in the module, these call ChatroomCallback on the
 * library's thread, its tasks call the Notify methods on task thread 3, and those run the
 * observers registered here. One global flag opens or shuts that way for all events.
 */
#include "nim/manager/chatroom_manager.h"

#include <atomic>

#include "nim/manager/callback/chatroom_callback.h"

namespace nim_comp {

namespace {

using namespace nim_chatroom;

// Whether the installed relays pass events on. The module keeps a dropped closure
// alive (the library may be calling it), so dropping alone would not stop the events.
// Trivially destructible: the library's thread may call while the process ends.
std::atomic<bool> g_relays_on{false};

// Set by the constructor, so that IsMadeForTesting can tell whether the manager exists without
// creating it through GetInstance.
std::atomic<bool> g_made{false};

}  // namespace

// The first call builds the manager and thereby installs the event closures, so it has to come
// before the first event that must not be missed.
ChatroomManager* ChatroomManager::GetInstance() {
  static ChatroomManager manager;
  return &manager;
}

bool ChatroomManager::IsMadeForTesting() { return g_made.load(); }

ChatroomManager::ChatroomManager() {
  g_made = true;
  RegCallbacks();
}

// The flag is released in the body because the members, and with them the observer tables, are
// destroyed only after it.
ChatroomManager::~ChatroomManager() {
  // Held unregister closures must find the manager gone before its tables go.
  ReleaseWeakFlag();
}

// Only the library is started here; the event closures are installed by the constructor.
bool ChatroomManager::Init(const std::string& install_dir, const std::string& json_extension) {
  return NimChatRoom::Init(install_dir, json_extension);
}

void ChatroomManager::Cleanup(const std::string& json_extension) {
  NimChatRoom::Cleanup(json_extension);
}

// May be called again after UnregCallbacks to let events through once more; the observers stay in
// their tables meanwhile.
void ChatroomManager::RegCallbacks() {
  // Raised before the first registration, so that an event arriving while the others are still
  // being installed is passed on.
  g_relays_on = true;
  // The closures capture nothing and read only the global flag. They hold no pointer to the
  // manager, so a call that comes late does not reach into a destroyed object here.
  NimChatRoom::RegReceiveMsgCb(
      [](int64_t room_id, const ChatRoomMessage& msg) {
        if (g_relays_on) ChatroomCallback::OnReceiveMsgCallback(room_id, msg);
      },
      "");
  NimChatRoom::RegSendMsgAckCb(
      [](int64_t room_id, int32_t error_code, const ChatRoomMessage& msg) {
        if (g_relays_on) ChatroomCallback::OnSendMsgCallback(room_id, error_code, msg);
      },
      "");
  // The enum step becomes a plain number for the relay, which compares it and turns it back for
  // the manager.
  NimChatRoom::RegEnterCb(
      [](int64_t room_id, NIMChatRoomEnterStep step, int32_t error_code, const ChatRoomInfo& info,
         const ChatRoomMemberInfo& my_info) {
        if (g_relays_on)
          ChatroomCallback::OnEnterCallback(room_id, step, error_code, info, my_info);
      },
      "");
  NimChatRoom::RegExitCb(
      [](int64_t room_id, int32_t error_code, NIMChatRoomExitReason reason) {
        if (g_relays_on) ChatroomCallback::OnExitCallback(room_id, error_code, reason);
      },
      "");
  NimChatRoom::RegReceiveNotificationCb(
      [](int64_t room_id, const ChatRoomNotification& notification) {
        if (g_relays_on) ChatroomCallback::OnNotificationCallback(room_id, notification);
      },
      "");
  NimChatRoom::RegLinkConditionCb(
      [](int64_t room_id, NIMChatRoomLinkCondition condition) {
        if (g_relays_on) ChatroomCallback::OnRegLinkConditionCallback(room_id, condition);
      },
      "");
}

void ChatroomManager::UnregCallbacks() {
  // Lowered before the closures are dropped, so an event that arrives in between is already
  // ignored. One that passed the test earlier still posts its task and reaches the observers.
  g_relays_on = false;
  NimChatRoom::UnregChatroomCb();
}

// The one request that goes through NimPlugin instead of NimChatRoom, as it is made outside the
// room's own connection calls.
void ChatroomManager::RequestEnter(int64_t room_id, const ChatRoomRequestEnterCb& cb,
                                   const std::string& json_extension) {
  NimPlugin::ChatroomRequestEnterAsync(room_id, cb, json_extension);
}

// The returned value is only the library's answer to the call. How entering ended is told later to
// the observers of RegEnterCb.
bool ChatroomManager::Enter(int64_t room_id, const std::string& request_enter_data,
                            const ChatRoomEnterValues& enter_info,
                            const std::string& json_extension) {
  return NimChatRoom::Enter(room_id, request_enter_data, enter_info, json_extension);
}

// Returns nothing; the end of the stay is reported through the exit observers with its code and
// reason.
void ChatroomManager::Exit(int64_t room_id, const std::string& json_extension) {
  NimChatRoom::Exit(room_id, json_extension);
}

int ChatroomManager::GetLoginState(int64_t room_id, const std::string& json_extension) {
  return NimChatRoom::GetLoginState(room_id, json_extension);
}

// Builds the message text only and sends nothing; sending is a separate call to SendMsg.
std::string ChatroomManager::CreateRoomMessage(int msg_type, const std::string& client_msg_id,
                                               const std::string& attach,
                                               const ChatRoomMsgSettings& settings) {
  return NimChatRoom::CreateRoomMessage(msg_type, client_msg_id, attach, settings);
}

// The outcome is not returned: it arrives as an acknowledgement through NotifySendMsgAck, where
// the client message id tells which message is meant.
void ChatroomManager::SendMsg(int64_t room_id, const std::string& msg,
                              const std::string& json_extension) {
  NimChatRoom::SendMsg(room_id, msg, json_extension);
}

// In this and the following requests the answer goes to the callback given with the call, not to
// the observer tables. The callback is handed on as it is: nothing here moves it to task thread 3
// or ties it to the manager's life, so the caller must see to both.
void ChatroomManager::GetInfo(int64_t room_id, const ChatRoomGetInfoCb& cb,
                              const std::string& json_extension) {
  NimChatRoom::GetInfoAsync(room_id, cb, json_extension);
}

void ChatroomManager::GetMembersByIds(int64_t room_id, const std::list<std::string>& ids,
                                      const ChatRoomGetMembersCb& cb,
                                      const std::string& json_extension) {
  NimChatRoom::GetMembersByIdsOnlineAsync(room_id, ids, cb, json_extension);
}

// Selects members by a query, where GetMembersByIds asks for named accounts; both answer through
// the same callback type.
void ChatroomManager::GetMembersOnline(int64_t room_id, const ChatRoomMemberQuery& query,
                                       const ChatRoomGetMembersCb& cb,
                                       const std::string& json_extension) {
  NimChatRoom::GetMembersOnlineAsync(room_id, query, cb, json_extension);
}

void ChatroomManager::GetMsgHistoryOnline(int64_t room_id, const ChatRoomHistoryQuery& query,
                                          const ChatRoomGetMsgHistoryCb& cb,
                                          const std::string& json_extension) {
  NimChatRoom::GetMsgHistoryOnlineAsync(room_id, query, cb, json_extension);
}

// The callback reports the result of this request alone; events that the library raises for the
// room come separately, through the notification observers.
void ChatroomManager::KickMember(int64_t room_id, const std::string& account_id,
                                 const std::string& notify_ext, const ChatRoomResultCb& cb,
                                 const std::string& json_extension) {
  NimChatRoom::KickMemberAsync(room_id, account_id, notify_ext, cb, json_extension);
}

void ChatroomManager::QueueDrop(int64_t room_id, const ChatRoomResultCb& cb,
                                const std::string& json_extension) {
  NimChatRoom::QueueDropAsync(room_id, cb, json_extension);
}

void ChatroomManager::QueueList(int64_t room_id, const ChatRoomQueueListCb& cb,
                                const std::string& json_extension) {
  NimChatRoom::QueueListAsync(room_id, cb, json_extension);
}

void ChatroomManager::QueueOffer(int64_t room_id, const ChatRoomQueueItem& item,
                                 const ChatRoomResultCb& cb, const std::string& json_extension) {
  NimChatRoom::QueueOfferAsync(room_id, item, cb, json_extension);
}

// Takes one entry by its key, whereas QueueDrop above names no entry and concerns the whole queue.
void ChatroomManager::QueuePoll(int64_t room_id, const std::string& key,
                                const ChatRoomQueuePollCb& cb, const std::string& json_extension) {
  NimChatRoom::QueuePollAsync(room_id, key, cb, json_extension);
}

void ChatroomManager::SetMemberAttribute(int64_t room_id,
                                         const ChatRoomMemberAttributeChange& change,
                                         const ChatRoomMemberCb& cb,
                                         const std::string& json_extension) {
  NimChatRoom::SetMemberAttributeAsync(room_id, change, cb, json_extension);
}

// The duration and the notify switch are passed on unchanged, with no range check here.
void ChatroomManager::TempMuteMember(int64_t room_id, const std::string& account_id,
                                     int64_t duration, bool notify, const std::string& notify_ext,
                                     const ChatRoomMemberCb& cb,
                                     const std::string& json_extension) {
  NimChatRoom::TempMuteMemberAsync(room_id, account_id, duration, notify, notify_ext, cb,
                                   json_extension);
}

// Which fields of the record count is decided below this class; the record is neither checked nor
// completed here.
void ChatroomManager::UpdateMyRole(int64_t room_id, const ChatRoomMemberInfo& info, bool notify,
                                   const std::string& notify_ext, const ChatRoomResultCb& cb,
                                   const std::string& json_extension) {
  NimChatRoom::UpdateMyRoleAsync(room_id, info, notify, notify_ext, cb, json_extension);
}

void ChatroomManager::UpdateRoomInfo(int64_t room_id, const ChatRoomInfo& info, bool notify,
                                     const std::string& notify_ext, const ChatRoomResultCb& cb,
                                     const std::string& json_extension) {
  NimChatRoom::UpdateRoomInfoAsync(room_id, info, notify, notify_ext, cb, json_extension);
}

// Adds the observer and returns the closure that removes it. The weak wrapper matters because
// callers may keep that closure longer than the manager lives, and the table it refers to is a
// member.
template <typename Fn>
ChatroomManager::UnregisterCallback ChatroomManager::Register(ObserverTable<Fn>& table,
                                                              const Fn& cb) {
  return ToWeakCallback(table.Add(cb));
}

// The returned closure must be kept by the caller if the observer is to be removed later; dropping
// registration in UnregCallbacks does not empty the tables.
ChatroomManager::UnregisterCallback ChatroomManager::RegReceiveMsgCb(
    const ChatRoomReceiveMsgCb& cb) {
  return Register(receive_msg_observers_, cb);
}

ChatroomManager::UnregisterCallback ChatroomManager::RegSendMsgAckCb(
    const ChatRoomSendMsgAckCb& cb) {
  return Register(send_msg_ack_observers_, cb);
}

ChatroomManager::UnregisterCallback ChatroomManager::RegEnterCb(const ChatRoomEnterCb& cb) {
  return Register(enter_observers_, cb);
}

ChatroomManager::UnregisterCallback ChatroomManager::RegExitCb(const ChatRoomExitCb& cb) {
  return Register(exit_observers_, cb);
}

ChatroomManager::UnregisterCallback ChatroomManager::RegNotificationCb(
    const ChatRoomNotificationCb& cb) {
  return Register(notification_observers_, cb);
}

ChatroomManager::UnregisterCallback ChatroomManager::RegLinkConditionCb(
    const ChatRoomLinkConditionCb& cb) {
  return Register(link_condition_observers_, cb);
}

// Called from the task that ChatroomCallback posts, so observers run on task thread 3; the same
// holds for the other Notify methods when reached by that way.
void ChatroomManager::NotifyReceiveMsg(int64_t room_id, const ChatRoomMessage& msg) {
  receive_msg_observers_.Notify(room_id, msg);
}

void ChatroomManager::NotifySendMsgAck(int64_t room_id, int error_code,
                                       const ChatRoomMessage& msg) {
  send_msg_ack_observers_.Notify(room_id, error_code, msg);
}

// The relay lets only step 5 through, so observers need not filter steps; they have to look at the
// error code to tell success from failure.
void ChatroomManager::NotifyEnter(int64_t room_id, NIMChatRoomEnterStep step, int error_code,
                                  const ChatRoomInfo& info, const ChatRoomMemberInfo& my_info) {
  enter_observers_.Notify(room_id, step, error_code, info, my_info);
}

void ChatroomManager::NotifyExit(int64_t room_id, int error_code, NIMChatRoomExitReason reason) {
  exit_observers_.Notify(room_id, error_code, reason);
}

void ChatroomManager::NotifyNotification(int64_t room_id,
                                         const ChatRoomNotification& notification) {
  notification_observers_.Notify(room_id, notification);
}

// Every reported condition is handed on, even one equal to the last, as no earlier state is kept
// to compare with.
void ChatroomManager::NotifyLinkCondition(int64_t room_id, NIMChatRoomLinkCondition condition) {
  link_condition_observers_.Notify(room_id, condition);
}

}  // namespace nim_comp
