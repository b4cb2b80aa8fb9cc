#pragma once

// The classroom's model of the people in the lesson's chat room: one record per member
// (teacher or student, online, who he is), the ordered set of the members who are online,
// and the listeners of the classroom panels it calls whenever the members change. It also
// turns the room's text messages and member notifications into chat lines for the right bar.
//
// It keeps no seats, words or hands: those are the room's, as the classroom window's one
// apply has them (its states source), and every record the model hands out carries them
// from there. A panel's click sends its command and asks the model to show the members
// again (NotifyMembersChanged); the command on its way is in the source at once.
//
// One instance per process, made on the UI thread on first use; every operation but the
// chat-room observers runs on the UI thread, and listeners are called synchronously there.

#include <QMetaType>
#include <QObject>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/weak_callback.h"
#include "nim/nim_chatroom.h"

// One chat-room member as the classroom sees him.
struct ChatRoomMemberInfo {
  std::string account;        // the chat-room account id; the key of the member map
  int64_t userId = 0;         // "userId" of the member's chat-room extension
  std::wstring nickName;      // "nickName" of the extension
  std::string portraitUrl;    // "portraitUrl" of the extension
  std::wstring localPortrait; // the downloaded head image (student tiles)
  int64_t enterTime = 0;      // enter time tag, or the member-entered message's time
  int64_t handsUpTime = 0;    // ms since 1970, by the computer's clock
  bool isTeacher = false;     // the account ends in 's'
  bool isHandsUp = false;
  bool isSpeaking = false;
  int32_t seat = -1;          // -1 none, 0 top, 1 bottom, 2 both
  bool isPlayer = false;
  bool isOnline = false;
};

// The order of the online set: teacher, players, seat, speakers, raised hands (latest
// first), larger user id first, and finally the account, so that every account is one
// element of its own (members without a user id are not merged).
bool operator<(const ChatRoomMemberInfo& a, const ChatRoomMemberInfo& b);

// The operations on one member.
enum ClassRoomOperation : int {
  kRaiseHand = 0,
  kLowerHand = 1,
  kAllowSpeaking = 2,
  kForbidSpeaking = 3,
  kTakeTopSeat = 4,
  kTakeBottomSeat = 5,
  kLeaveTopSeat = 6,
  kLeaveBottomSeat = 7,
};

// One operation on a member's record (hands-up time from the hands-up clock); any other
// value changes nothing. The member model and the replay of the lesson state share it.
void ApplyMemberOperation(ChatRoomMemberInfo& record, int operation);

// One line of the classroom chat.
struct ChatLineInfo {
  std::string account;
  int64_t userId = 0;
  std::wstring nickName;
  std::wstring text;
  bool isSystem = false;  // a room notification (entered, left, ...)
  bool isMine = false;    // sent from the signed-in teacher's account
  bool isLeave = false;   // the member left the room
  bool isOwnLine = false; // typed into this client's right bar
};

// What the model keeps of the fields a member brings (his extension, his messages, the
// room's notifications): every one comes from another client and may be of any size.
namespace chat_room_limits {
// Longest chat text kept, in UTF-16 code units: the bound of the teacher's own lines.
constexpr int kMaxTextUnits = 499;
// Longest nick name kept, in UTF-16 code units; the panels show far less.
constexpr int kMaxNickUnits = 32;
// An account id longer than this is no account of the service: its line is dropped.
constexpr size_t kMaxAccountBytes = 128;
// A head-image address longer than this is dropped (a cut address would be wrong).
constexpr size_t kMaxPortraitBytes = 2048;
// A member extension longer than this is not read: the member keeps no name or head.
constexpr size_t kMaxExtBytes = 16 * 1024;
// A notification names at most this many targets (a room holds at most a few hundred);
// its text is not read when longer than kMaxAttachBytes.
constexpr size_t kMaxTargets = 500;
constexpr size_t kMaxAttachBytes = 256 * 1024;
}  // namespace chat_room_limits

// `utf8` as wide text of at most `max_units` UTF-16 code units, cut between characters;
// only the bytes that can make those units are converted.
std::wstring BoundedWideText(const std::string& utf8, int max_units);

// The fields of a member's chat-room extension ("nickName", "portraitUrl", "userId"),
// each within its bound; false (and nothing set) when the extension is too long or not
// JSON. Null pointers skip a field.
bool ReadMemberExtension(const std::string& ext, std::wstring* nickName,
                         std::string* portraitUrl, int64_t* userId);

using MemberSet = std::set<ChatRoomMemberInfo>;
using MemberMap = std::map<std::string, ChatRoomMemberInfo>;
using MemberSetListener = std::function<void(MemberSet)>;
using MemberMapListener = std::function<void(MemberMap)>;
using LeaveSeatListener = std::function<void(std::string account, int seat)>;
using ChatLineListener = std::function<void(ChatLineInfo)>;

// The right bar's listener; the model calls only the chat-line callback.
struct RightBarListener {
  ChatLineListener onChatLine;
};

// The student selection popup's pair; the model calls only the first callback.
struct SelectStateListener {
  MemberSetListener onMembers;
  std::function<void()> onSecond;
};

class ChatRoomModule : public QObject, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static ChatRoomModule* GetInstance();

  // The members' states (seats, the word, hands; handsUpTime, isHandsUp, isSpeaking, seat,
  // isPlayer), by account, as the room has them: what every record handed out carries. An
  // account the source names and the chat room has not listed is a member not online. No
  // source: nobody sits, speaks or has a hand up.
  using StatesSource = std::function<MemberMap()>;
  void SetStatesSource(StatesSource source) { states_source_ = std::move(source); }

  // ---- queries ----
  // A default record for an unknown account.
  ChatRoomMemberInfo GetMember(const std::string& account) const;
  // The online set, in member order.
  MemberSet GetMembers() const;
  // Every member seen in this lesson, by account.
  MemberMap GetAllMembers() const;
  // The members the chat room listed, as it listed them: who they are and whether they are
  // online, no states (cheap: no source is asked).
  const MemberMap& ListedMembers() const { return members_; }
  // The first (by account) member allowed to speak who is not a player; "" for none.
  std::string GetCurrentSpeaker() const;
  static bool IsTeacherAccount(const std::string& account);
  int64_t GetRoomId() const { return room_id_; }

  // ---- changes (UI thread) ----
  // The teacher asks that the member leave the seat (0 top, 1 bottom): the seat panel's
  // leave-seat listener, which holds the seats, tells the room.
  void AskToLeaveSeat(const std::string& account, int seat);
  void SetMemberLocalPortrait(const std::string& account, const std::wstring& path);
  void AddOrReplaceMember(const std::string& account, ChatRoomMemberInfo record,
                          bool keepOnline);
  void NotifyMembersChanged();
  void SetMembers(MemberMap members);
  // The room's member list was asked for: each answer (SetMembers) counts off one query;
  // until every one is answered the list may still lack members the room has.
  void MemberQueriesSent(int queries) { member_queries_ += queries; }
  bool MemberQueriesPending() const { return member_queries_ > 0; }
  // Empties the members and the panel listeners (not the right-bar and leave-seat ones).
  void ClearMembers();
  void SetRoomId(int64_t roomId) { room_id_ = roomId; }

  // ---- listeners, called in order of registration; pass weak callbacks ----
  void AddBottomBarListener(MemberSetListener cb);
  void AddStudentSelectListener(MemberSetListener cb);
  void AddStudentSelectStateListener(SelectStateListener listener);
  void AddSeatPanelListener(MemberMapListener cb);
  void AddOperationListener(LeaveSeatListener cb);
  void AddRightBarListener(RightBarListener listener);

 signals:
  void SignalReceiveMsg(qint64 roomId, nim_chatroom::ChatRoomMessage msg);
  // The last member query sent so far was answered.
  void SignalMemberQueriesAnswered();
  // The members changed (after their listeners were called): a member may carry a user id
  // now that he did not before.
  void SignalMembersChanged();

 public slots:
  void SlotReceiveMsg(qint64 roomId, nim_chatroom::ChatRoomMessage msg);

 private:
  ChatRoomModule();

  void AddOrUpdateMember(const std::string& account, ChatRoomMemberInfo record);
  // The member's record with the room's states on it.
  static ChatRoomMemberInfo WithStates(ChatRoomMemberInfo record, const MemberMap& states);
  MemberMap States() const;
  void HandleNotification(const nim_chatroom::ChatRoomNotification& notification,
                          ChatLineInfo line, const std::string& ext, int64_t time);
  void OnMemberEntered(const ChatLineInfo& line, const std::string& ext, int64_t time);
  void OnMemberLeft(const std::string& account);
  void NotifyChatLine(const ChatLineInfo& line);

  std::vector<RightBarListener> right_bar_listeners_;
  std::vector<MemberSetListener> bottom_bar_listeners_;
  std::vector<MemberSetListener> select_listeners_;
  std::vector<SelectStateListener> select_state_listeners_;
  std::vector<MemberMapListener> seat_panel_listeners_;
  // Who the chat room listed; the states of every record are the defaults.
  MemberMap members_;
  StatesSource states_source_;
  std::vector<LeaveSeatListener> leave_seat_listeners_;
  int64_t room_id_ = 0;
  int member_queries_ = 0;
};

Q_DECLARE_METATYPE(ChatRoomMemberInfo)
Q_DECLARE_METATYPE(ClassRoomOperation)
Q_DECLARE_METATYPE(ChatLineInfo)
Q_DECLARE_METATYPE(nim_chatroom::ChatRoomMessage)
Q_DECLARE_METATYPE(std::list<nim_chatroom::ChatRoomMemberInfo>)

// Registers the records above, and the classroom API's, under their names; start-up
// calls it once (the classroom's objects call it too, so tests need not).
void RegisterClassroomMetaTypes();

// The clock of hands-up times (ms since 1970); empty restores the computer's clock.
void SetHandsUpClockForTesting(std::function<int64_t()> clock);
