/*
 * Keeps the classroom's list of chat-room members and turns room messages into chat lines.
 * Identity and online status live in members_, while hands, speaking and seats are read through
 * states_source_ and laid over a copy whenever members are asked for, so the stored records carry
 * none of them. SDK messages are passed on as a signal to SlotReceiveMsg, which produces chat
 * lines and, for entries and departures, changes the list. Changes from query answers and
 * notifications end in NotifyMembersChanged, which hands one snapshot to the registered listeners.
 * ClearMembers drops the list together with the listeners to member changes.
 */
#include "classroom/model/chat_room_module.h"

#include <QString>

#include <algorithm>
#include <tuple>

#include "base/string_util.h"
#include "base/time.h"
#include "base/utf_util.h"
#include "common/json_util.h"
#include "login/login_user_info.h"
#include "nim/manager/chatroom_manager.h"
#include "classroom/model/chat_room_manager.h"
#include "classroom/model/classroom_api.h"

namespace {

// Room notification ids the classroom shows.
constexpr uint32_t kNotifyMemberEntered = 301;
constexpr uint32_t kNotifyMemberLeft = 302;
constexpr int kMsgTypeText = 0;
constexpr int kMsgTypeNotification = 5;
// The SDK's last enter step: the room's authentication finished.
constexpr int kEnterStepDone = 5;

// Holds the replacement clock in a function-local static, so it exists before its first use. While
// it is empty, NowMs reads the system time.
std::function<int64_t()>& HandsUpClock() {
  static std::function<int64_t()> clock;
  return clock;
}

int64_t NowMs() {
  if (HandsUpClock()) return HandsUpClock()();
  // The internal value is in microseconds from an earlier origin; the offset moves it to the Unix
  // epoch. A value of offset + 5,000,000 gives 5000 ms.
  return (nbase::Time::Now().ToInternalValue() - nbase::Time::kTimeTToMicrosecondsOffset) / 1000;
}

// The line text of a room notification.
std::wstring NotificationText(uint32_t id, bool mine) {
  switch (id) {
    case kNotifyMemberEntered:
      return mine ? L"大家好！欢迎准时参加班课！" : L"大家好";
    case kNotifyMemberLeft:
      return L"退出教室";
    case 303:
      return L"被管理员拉入黑名单";
    case 304:
      return L"被管理员解除拉黑";
    case 305:
      return L"被老师禁言";
    case 306:
      return L"被老师解除禁言";
    case 307:
      return L"被任命管理员身份";
    case 308:
      return L"被系统解除管理员身份,请重新进入教室";
    case 313:
      return L"已被老师请出了教室";
    default:
      // HandleNotification still passes on the line of an id not listed here, with this empty
      // text.
      return std::wstring();
  }
}

// What a record carries of the room's states, cleared: the model keeps none of its own.
void ClearStates(ChatRoomMemberInfo* r) {
  r->handsUpTime = 0;
  r->isHandsUp = false;
  r->isSpeaking = false;
  // -1 is no seat; ApplyMemberOperation uses 0 for the top seat, 1 for the bottom one and 2 for
  // both.
  r->seat = -1;
  r->isPlayer = false;
}

// A known member keeps his user id, and his names where the new record has none.
void KeepKnownIdentity(const ChatRoomMemberInfo& o, ChatRoomMemberInfo* n) {
  if (o.userId > 0) n->userId = o.userId;
  if (n->nickName.empty()) n->nickName = o.nickName;
  if (n->portraitUrl.empty()) n->portraitUrl = o.portraitUrl;
}

// The account of a message or a notification target, or "" when it is too long to be one.
std::string BoundedAccount(const std::string& account) {
  return account.size() <= chat_room_limits::kMaxAccountBytes ? account : std::string();
}

}  // namespace

// Converts at most max_units UTF-16 units. The byte cut comes first, so a huge input is never
// converted whole, and the exact cut follows on the converted text.
std::wstring BoundedWideText(const std::string& utf8, int max_units) {
  if (max_units <= 0) return std::wstring();
  // A UTF-16 code unit takes at most three UTF-8 bytes; cut before a continuation byte.
  size_t end = std::min(utf8.size(), static_cast<size_t>(max_units) * 3);
  // Steps back to the start of a split character. With max_units 1 and three two-byte characters,
  // the cut at byte 3 falls inside the second one and moves to 2, leaving one whole character.
  while (end > 0 && end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
    --end;
  QString text = QString::fromUtf8(utf8.data(), static_cast<int>(end));
  if (text.size() > max_units) {
    text.truncate(max_units);
    // A character outside the basic plane takes two units, and half of one is not valid text. For
    // "a" followed by an emoji with max_units 2, the truncation keeps "a" and a high surrogate,
    // and the chop leaves "a".
    if (text.at(max_units - 1).isHighSurrogate()) text.chop(1);
  }
  return text.toStdWString();
}

// Any output may be null. On false none of them is touched; on true the name and the portrait are
// overwritten, possibly with empty text, while userId changes only when the extension holds a
// number. An overlong portrait address is dropped rather than cut, since a shortened one would
// name something else.
bool ReadMemberExtension(const std::string& ext, std::wstring* nickName,
                         std::string* portraitUrl, int64_t* userId) {
  Json::Value value;
  if (ext.size() > chat_room_limits::kMaxExtBytes || !json_util::ParseJson(ext, value))
    return false;
  if (nickName)
    *nickName = BoundedWideText(json_util::GetString(value, "nickName"),
                                chat_room_limits::kMaxNickUnits);
  if (portraitUrl) {
    std::string url = json_util::GetString(value, "portraitUrl");
    *portraitUrl = url.size() <= chat_room_limits::kMaxPortraitBytes ? url : std::string();
  }
  int64_t id = 0;
  if (userId && StringToInt64(json_util::GetString(value, "userId"), &id)) *userId = id;
  return true;
}

// Ranks: a smaller tuple comes first. The last key, the account, makes the order total.
bool operator<(const ChatRoomMemberInfo& a, const ChatRoomMemberInfo& b) {
  // false sorts before true, so the negated flags put teachers first, then players by seat,
  // speakers and raised hands. The negated numbers put larger values first: hands raised at 1000
  // and 2000 give -1000 and -2000, so the later hand leads.
  auto key = [](const ChatRoomMemberInfo& m) {
    return std::make_tuple(!m.isTeacher, !m.isPlayer, m.seat, !m.isSpeaking, !m.isHandsUp,
                           -m.handsUpTime, -m.userId);
  };
  const auto ka = key(a);
  const auto kb = key(b);
  if (ka != kb) return ka < kb;
  return a.account < b.account;
}

void SetHandsUpClockForTesting(std::function<int64_t()> clock) {
  HandsUpClock() = std::move(clock);
}

// Both singletons' constructors call this; the static initializer makes the repeated calls
// harmless. Types carried by queued signals have to be known to Qt by these names.
void RegisterClassroomMetaTypes() {
  static const bool done = [] {
    qRegisterMetaType<ChatRoomMemberInfo>("ChatRoomMemberInfo");
    qRegisterMetaType<ClassRoomOperation>("ClassRoomOperation");
    qRegisterMetaType<ChatLineInfo>("ChatLineInfo");
    qRegisterMetaType<nim_chatroom::ChatRoomMessage>("nim_chatroom::ChatRoomMessage");
    qRegisterMetaType<std::list<nim_chatroom::ChatRoomMemberInfo>>(
        "std::list<nim_chatroom::ChatRoomMemberInfo>");
    RegisterClassroomApiMetaTypes();
    return true;
  }();
  (void)done;
}

ChatRoomModule* ChatRoomModule::GetInstance() {
  static ChatRoomModule* instance = new ChatRoomModule();
  return instance;
}

ChatRoomModule::ChatRoomModule() {
  RegisterClassroomMetaTypes();
  nim_comp::ChatroomManager* rooms = nim_comp::ChatroomManager::GetInstance();
  // The observers stay registered for the life of the process.
  rooms->RegEnterCb(ToWeakCallback(
      [](int64_t roomId, nim_chatroom::NIMChatRoomEnterStep step, int /*code*/,
         const nim_chatroom::ChatRoomInfo&, const nim_chatroom::ChatRoomMemberInfo&) {
        // Earlier steps of entering are ignored. Once the room is ready, the member queries go out
        // at once and the room command after its delay.
        if (static_cast<int>(step) != kEnterStepDone) return;
        ChatRoomManager::GetInstance()->ScheduleRoomCommand(roomId);
        ChatRoomManager::GetInstance()->QueryMembers(roomId);
      }));
  rooms->RegNotificationCb(
      ToWeakCallback([](int64_t, const nim_chatroom::ChatRoomNotification&) {}));
  rooms->RegReceiveMsgCb(
      ToWeakCallback([this](int64_t roomId, const nim_chatroom::ChatRoomMessage& msg) {
        // Goes through a signal so that the list is changed on this object's thread, whichever
        // thread the SDK calls back on.
        emit SignalReceiveMsg(roomId, msg);
      }));
  rooms->RegSendMsgAckCb(
      ToWeakCallback([](int64_t, int, const nim_chatroom::ChatRoomMessage&) {}));
  connect(this, &ChatRoomModule::SignalReceiveMsg, this, &ChatRoomModule::SlotReceiveMsg);
}

// Without a source the map is empty, and members show no hand, speech or seat.
MemberMap ChatRoomModule::States() const { return states_source_ ? states_source_() : MemberMap(); }

// Copies only the five room states; name, portrait, user id and online status stay those of the
// record. It works on a copy, so members_ is left unchanged.
ChatRoomMemberInfo ChatRoomModule::WithStates(ChatRoomMemberInfo record, const MemberMap& states) {
  auto it = states.find(record.account);
  if (it == states.end()) return record;
  const ChatRoomMemberInfo& room = it->second;
  record.handsUpTime = room.handsUpTime;
  record.isHandsUp = room.isHandsUp;
  record.isSpeaking = room.isSpeaking;
  record.seat = room.seat;
  record.isPlayer = room.isPlayer;
  return record;
}

ChatRoomMemberInfo ChatRoomModule::GetMember(const std::string& account) const {
  const MemberMap states = States();
  auto it = members_.find(account);
  if (it != members_.end()) return WithStates(it->second, states);
  // One the room's order named (a seat, the word, a hand) whom the chat room has not
  // listed: known by what the room's commands said of him, not online.
  auto named = states.find(account);
  // An account known neither to the chat room nor to the room's states gives a default record,
  // whose account a caller can test.
  if (account.empty() || named == states.end()) return ChatRoomMemberInfo();
  ChatRoomMemberInfo record = named->second;
  record.account = account;
  record.isTeacher = IsTeacherAccount(account);
  record.isOnline = false;
  return record;
}

MemberSet ChatRoomModule::GetMembers() const {
  const MemberMap states = States();
  MemberSet online;
  for (const auto& entry : members_)
    if (entry.second.isOnline) online.insert(WithStates(entry.second, states));
  return online;
}

// Joins two sources: the chat room's own records, online or not, then the accounts that only the
// room's states name. The second pass skips accounts already added, so a chat-room record wins
// over a bare state.
MemberMap ChatRoomModule::GetAllMembers() const {
  const MemberMap states = States();
  MemberMap all;
  for (const auto& entry : members_) all.emplace(entry.first, WithStates(entry.second, states));
  for (const auto& entry : states) {
    if (entry.first.empty() || all.count(entry.first)) continue;
    ChatRoomMemberInfo record = entry.second;
    record.account = entry.first;
    record.isTeacher = IsTeacherAccount(entry.first);
    record.isOnline = false;
    all.emplace(entry.first, std::move(record));
  }
  return all;
}

std::string ChatRoomModule::GetCurrentSpeaker() const {
  for (const auto& entry : GetAllMembers()) {
    // Taking a seat also sets isSpeaking, so players are left out here; what remains is someone
    // given the word without a seat. With several, the first in the map's order is returned.
    if (entry.second.isSpeaking && !entry.second.isPlayer) return entry.first;
  }
  return std::string();
}

// The role is read from the account's last character alone. The empty test must come first,
// because back() on an empty string is undefined.
bool ChatRoomModule::IsTeacherAccount(const std::string& account) {
  return !account.empty() && account.back() == 's';
}

void ApplyMemberOperation(ChatRoomMemberInfo& r, int op) {
  // Taken before the switch, because the seat cases overwrite r.seat while still needing to know
  // whether both seats were held.
  const bool both = r.seat == 2;
  switch (op) {
    case kRaiseHand:
      r.isHandsUp = true;
      r.handsUpTime = NowMs();
      break;
    case kLowerHand:
      // handsUpTime stays as it was; only raising a hand sets it.
      r.isHandsUp = false;
      break;
    case kAllowSpeaking:
      r.isHandsUp = false;
      r.isSpeaking = true;
      break;
    case kForbidSpeaking:
      r.isHandsUp = false;
      r.isSpeaking = false;
      break;
    case kTakeTopSeat:
    case kTakeBottomSeat: {
      r.isHandsUp = false;
      // Speech comes with the first seat only. A player who was forbidden to speak stays silent
      // when he takes the second seat as well.
      if (!r.isPlayer) r.isSpeaking = true;
      r.isPlayer = true;
      const int other = op == kTakeTopSeat ? 1 : 0;
      // Taking the top seat from -1 gives 0; taking it while in the bottom seat (1, which is
      // `other`) gives 2. Taking a seat already held changes nothing, and 2 stays 2.
      r.seat = (r.seat == other || both) ? 2 : (op == kTakeTopSeat ? 0 : 1);
      break;
    }
    case kLeaveTopSeat:
    case kLeaveBottomSeat: {
      r.isHandsUp = false;
      if (!both) r.isSpeaking = false;
      r.isPlayer = both;
      const int left = op == kLeaveTopSeat ? 0 : 1;
      // From both seats, leaving the top (0) gives 1 - 0 = 1: he stays a player in the bottom seat
      // and keeps his speech. With one seat he ends at -1, no longer a player and no longer
      // speaking.
      r.seat = both ? 1 - left : -1;
      break;
    }
    default:
      break;
  }
}

// Changes no member: it only passes the request to the listeners. Seats other than 0 and 1 are
// refused, so someone holding both must be asked for each seat separately. The list is copied
// because a listener may register another while it runs.
void ChatRoomModule::AskToLeaveSeat(const std::string& account, int seat) {
  if (account.empty() || (seat != 0 && seat != 1)) return;
  const auto listeners = leave_seat_listeners_;
  for (const auto& cb : listeners) {
    if (cb) cb(account, seat);
  }
}

void ChatRoomModule::SetMemberLocalPortrait(const std::string& account,
                                            const std::wstring& path) {
  auto it = members_.find(account);
  // Unknown accounts are ignored, and listeners are not told; the path shows up with the next
  // snapshot taken.
  if (it != members_.end()) it->second.localPortrait = path;
}

// Stores the record as given, except for the room's states, the known identity and, with
// keepOnline, the old online status. Unlike AddOrUpdateMember it sets the account and teacher mark
// itself and does not carry over the local portrait. The caller has to notify the listeners.
void ChatRoomModule::AddOrReplaceMember(const std::string& account, ChatRoomMemberInfo n,
                                        bool keepOnline) {
  if (account.empty()) return;
  n.account = account;
  n.isTeacher = IsTeacherAccount(account);
  ClearStates(&n);
  auto it = members_.find(account);
  if (it == members_.end()) {
    members_[account] = n;
    return;
  }
  // `o` refers to the stored record itself, so whatever is to survive must be copied into n before
  // the assignment below.
  const ChatRoomMemberInfo& o = it->second;
  KeepKnownIdentity(o, &n);
  if (keepOnline) n.isOnline = o.isOnline;
  it->second = n;
}

// Takes the account, the teacher mark and the online status from n as they are, so the caller must
// have filled them in, as SetMembers does.
void ChatRoomModule::AddOrUpdateMember(const std::string& account, ChatRoomMemberInfo n) {
  if (account.empty()) return;
  ClearStates(&n);
  auto it = members_.find(account);
  if (it == members_.end()) {
    members_[account] = n;
    return;
  }
  const ChatRoomMemberInfo& o = it->second;
  KeepKnownIdentity(o, &n);
  // A query answer knows nothing of the locally stored picture, so without this line each refresh
  // would lose it.
  n.localPortrait = o.localPortrait;
  it->second = n;
}

void ChatRoomModule::NotifyMembersChanged() {
  // The members as they stand now, the room's states on them, read once for every listener.
  const MemberMap all = GetAllMembers();
  MemberSet online;
  for (const auto& entry : all)
    if (entry.second.isOnline) online.insert(entry.second);
  // Listeners may register or clear while they run: walk copies.
  const auto selects = select_listeners_;
  for (const auto& cb : selects) {
    if (cb) cb(online);
  }
  const auto bottoms = bottom_bar_listeners_;
  for (const auto& cb : bottoms) {
    if (cb) cb(online);
  }
  const auto pairs = select_state_listeners_;
  for (const auto& l : pairs) {
    if (l.onMembers) l.onMembers(online);
  }
  // The seat panel gets offline members too, since a seat can be held by someone who has left or
  // whom the chat room never listed.
  const auto seats = seat_panel_listeners_;
  for (const auto& cb : seats) {
    if (cb) cb(all);
  }
  emit SignalMembersChanged();
}

// Merges an answer into the list; members missing from it are neither removed nor marked offline.
// That matters because the two queries each bring only a part of the room, and the second must not
// undo the first.
void ChatRoomModule::SetMembers(MemberMap members) {
  for (auto& entry : members) {
    entry.second.isTeacher = IsTeacherAccount(entry.first);
    entry.second.isOnline = true;
    entry.second.account = entry.first;
    AddOrUpdateMember(entry.first, entry.second);
  }
  NotifyMembersChanged();
  // Two queries count 2, 1, 0, and the signal goes out with the second answer, after the listeners
  // have seen its members. The test against 0 keeps a call with no query pending from taking the
  // count below zero.
  if (member_queries_ > 0 && --member_queries_ == 0) emit SignalMemberQueriesAnswered();
}

// Leaves the listeners for seat requests and chat lines registered. With the count at 0, an answer
// that arrives late still adds its members but does not raise SignalMemberQueriesAnswered.
void ChatRoomModule::ClearMembers() {
  member_queries_ = 0;
  members_.clear();
  bottom_bar_listeners_.clear();
  select_listeners_.clear();
  select_state_listeners_.clear();
  seat_panel_listeners_.clear();
}

// Registering does not call the listener; it first hears of the members at the next change. The
// same holds for the three registrations below.
void ChatRoomModule::AddBottomBarListener(MemberSetListener cb) {
  bottom_bar_listeners_.push_back(std::move(cb));
}
void ChatRoomModule::AddStudentSelectListener(MemberSetListener cb) {
  select_listeners_.push_back(std::move(cb));
}
void ChatRoomModule::AddStudentSelectStateListener(SelectStateListener listener) {
  select_state_listeners_.push_back(std::move(listener));
}
void ChatRoomModule::AddSeatPanelListener(MemberMapListener cb) {
  seat_panel_listeners_.push_back(std::move(cb));
}
void ChatRoomModule::AddOperationListener(LeaveSeatListener cb) {
  leave_seat_listeners_.push_back(std::move(cb));
}
void ChatRoomModule::AddRightBarListener(RightBarListener listener) {
  right_bar_listeners_.push_back(std::move(listener));
}

void ChatRoomModule::SlotReceiveMsg(qint64 /*roomId*/, nim_chatroom::ChatRoomMessage msg) {
  ChatLineInfo line;
  line.account = BoundedAccount(msg.from_id_);
  // A message without a usable sender is dropped whole, since lines and member records are keyed
  // by the account.
  if (line.account.empty()) return;
  // The result is not needed: with an unreadable extension the line goes on with an empty name and
  // the default user id.
  ReadMemberExtension(msg.from_ext_, &line.nickName, nullptr, &line.userId);
  line.isMine = msg.from_id_ == LoginUserInfo::GetInstance()->GetAccId();
  if (msg.msg_type_ == kMsgTypeText) {
    line.text = BoundedWideText(msg.msg_attach_, chat_room_limits::kMaxTextUnits);
    NotifyChatLine(line);
  } else if (msg.msg_type_ == kMsgTypeNotification) {
    Json::Value attach;
    // The size is tested before parsing, so an oversized attachment costs no parse. Message types
    // other than text and notification produce nothing.
    if (msg.msg_attach_.size() > chat_room_limits::kMaxAttachBytes ||
        !json_util::ParseJson(msg.msg_attach_, attach) || !attach.isObject())
      return;
    nim_chatroom::ChatRoomNotification notification;
    notification.ParseFromJsonValue(attach);
    HandleNotification(notification, line, msg.from_ext_, msg.timetag_);
  }
}

void ChatRoomModule::HandleNotification(const nim_chatroom::ChatRoomNotification& notification,
                                        ChatLineInfo line, const std::string& ext,
                                        int64_t time) {
  // One line per target, naming that target; the sender's extension describes only
  // the sender, so a member change is made only for the sender's own entry.
  std::vector<std::string> nicks(notification.target_nick_.begin(),
                                 notification.target_nick_.end());
  size_t index = 0;
  for (const std::string& named : notification.target_ids_) {
    if (index == chat_room_limits::kMaxTargets) break;
    const std::string target = BoundedAccount(named);
    // Counted before the empty test, so that skipped targets keep their place among the nicknames.
    // With the second of three accounts too long, the third has index 3 and reads nicks[2].
    // Skipped targets also count towards kMaxTargets.
    ++index;
    if (target.empty()) continue;
    ChatLineInfo l = line;
    const bool self = target == line.account;
    l.account = target;
    if (!self) {
      // The copy above brought the sender's id and name with it; both must go, or another person's
      // line would carry them.
      l.userId = 0;
      l.nickName = index - 1 < nicks.size()
                       ? BoundedWideText(nicks[index - 1], chat_room_limits::kMaxNickUnits)
                       : std::wstring();
    }
    if (notification.id_ == kNotifyMemberEntered) {
      if (self && !line.isMine) OnMemberEntered(l, ext, time);
      l.isLeave = false;
    } else if (notification.id_ == kNotifyMemberLeft) {
      l.isLeave = true;
      // Leaving needs nothing from the extension, so it applies to a target other than the sender
      // as well.
      OnMemberLeft(target);
    }
    l.text = NotificationText(notification.id_, line.isMine);
    l.isSystem = true;
    NotifyChatLine(l);
  }
}

void ChatRoomModule::OnMemberEntered(const ChatLineInfo& line, const std::string& ext,
                                     int64_t time) {
  ChatRoomMemberInfo r;
  // Without a readable extension no member is recorded, though HandleNotification still shows the
  // entry line. The user id is not asked for here because the line already carries it.
  if (!ReadMemberExtension(ext, &r.nickName, &r.portraitUrl, nullptr)) return;
  r.account = line.account;
  // The teacher's own entry comes back as a notification too: marked by the account like
  // every other record, so that the teacher is never listed among the students.
  r.isTeacher = IsTeacherAccount(r.account);
  r.userId = line.userId;
  r.enterTime = time;
  r.isOnline = true;
  auto it = members_.find(r.account);
  if (it != members_.end()) {
    // A known member keeps his user id, as every other merge keeps it: another entry of
    // his account under another id is not him, and takes over neither his seat's moves
    // nor his hand.
    if (it->second.userId > 0) r.userId = it->second.userId;
  }
  members_[r.account] = r;
  NotifyMembersChanged();
}

void ChatRoomModule::OnMemberLeft(const std::string& account) {
  auto it = members_.find(account);
  // The record stays, offline, so that his user id is still known if he comes back and the seat
  // panel can still name him.
  if (it != members_.end()) it->second.isOnline = false;
  NotifyMembersChanged();
}

void ChatRoomModule::NotifyChatLine(const ChatLineInfo& line) {
  // Walks a copy, so a listener that registers another while it runs does not invalidate the loop.
  const auto listeners = right_bar_listeners_;
  for (const auto& l : listeners) {
    if (l.onChatLine) l.onChatLine(line);
  }
}
