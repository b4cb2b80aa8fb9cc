// Every small lesson, checked exhaustively: every lesson of every_lesson.h within a bound (3
// connections, a cost of 4: 245,622 lessons in 3 parts; and, in a part of its own, the 3,719
// more it makes where a connection after the entry none of whose marks reached the room dies
// before its record at no cost of its own) is played through the teacher's side of the
// classroom's sync (the real ClassroomSync, the
// command store's marks, the heard places the live path notes and the rebuild's own take of
// the record, classroom_record::TakeAsHeard), as the window feeds them, and judged by what
// the lesson itself says happened: who sent each place of the record and what the window
// heard of it. At every rebuild each stateful place must be taken as its truth says, what
// is left to take after the rebuild must be each message held there once, what is sent
// again must be what never reached the room, and the plan must keep the sync's invariants.
// A record the service served while the window still heard (`srv`) ends there: what the
// window heard after it must be taken after the rebuild, each once. Two bounds: every lesson
// within 3 connections and a cost of 4 (Bound(), 245,622 lessons, in three parts), and every
// lesson of the entry's connection with up to 8 of the seated student's heartbeats and hands
// and the record served anywhere after the sync's mark came back (ServedAmidLikeMessages(),
// 72,960 lessons), where the same bytes come again and again around the record's end.
// The room's stones the lesson ends with are judged twice: against each place of the record
// taken as its sender's (the lesson delivered without faults), and against the stones the
// same lesson leaves when it is played again through the same sync with every delivery whole
// (UndisturbedOracle); they may differ only by the named trade of a gap move, counted by kind.
//
// The window's own glue (who a message is from, his messages not heard back, the sender a
// message the hold left out keeps, what the live gate takes of a member: a seated student
// may play, a hostile member may not) is the check's, as small as the window's; the room's state through the real window is judged by
// classroom_every_lesson_service_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../channel/scripted_channels.h"
#include "base/encoding_util.h"
#include "channel/lesson_channel_holder.h"
#include "classroom/model/channel_record.h"
#include "classroom/model/classroom_sync.h"
#include "command/command_manager.h"
#include "command/heard_places.h"
#include "command/held_shares.h"
#include "command/lesson_command_frame.h"
#include "command/whiteboard_record.h"
#include "every_lesson.h"
#include "lesson_traffic.h"

namespace {

using namespace every_lesson;
using classroom_record::PlaceSource;

const std::string kTeacherId = "4294967297";
const std::string kSeatedId = "88";
const std::string kHostileId = "90";
// An honest student at no seat.
const std::string kUnseatedId = "89";
// Whose messages the gate takes whole (the teacher's own).
const std::string kOwnId = "own";
const std::string kTradeTwin =
    "a stone of a member at no seat heard on a connection no mark placed, his byte copy after it: "
    "the two places read the other way round";

CommandArg I(int v) { return CommandArg::Int(v); }

// A stone of message n, at a point of its own.
std::string StonePayload(int code, int n) {
  return lesson_traffic::Payload({{code, {I(0), I(-1), I(-1), I(1 + n % 17), I(1 + n / 17 % 17)}}});
}
std::string BeatPayload() { return lesson_traffic::Payload({{kHeartbeatCode, {}}}); }
std::string PagePayload(int page) { return lesson_traffic::Payload({{24, {I(1), I(page)}}}); }
// A student's hand (his account's), raised or lowered.
const char kSeatedAccount[] = "stu88";
const char kUnseatedAccount[] = "stu89";
std::string HandPayload(bool raised, const char* account = kSeatedAccount) {
  return lesson_traffic::Payload({{62, {CommandArg::Text(account), I(raised ? 1 : 0)}}});
}
// The teacher's seat command: the seated student's seat taken from him, or given back.
std::string SeatPayload(bool seated) {
  return lesson_traffic::Payload({{64, {CommandArg::Text(kSeatedAccount), I(seated ? 1 : 0), I(1),
                                        CommandArg::Text("student"), CommandArg::Text("")}}});
}

// One command as the check compares it.
struct Said {
  int code = 0;
  std::vector<int64_t> ints;
  std::string text;  // its first text (the account a hand or a seat names)
  bool operator==(const Said& o) const { return code == o.code && ints == o.ints && text == o.text; }
};
using SaidList = std::vector<Said>;
SaidList Decode(const std::string& payload) {
  LessonCommandList commands;
  ParseRecoveryFrames(payload, &commands);
  SaidList said;
  for (const LessonCommand& c : commands) {
    Said s;
    s.code = c.code;
    for (const CommandArg& a : c.args) {
      s.ints.push_back(a.type == 1 ? a.longValue : a.intValue);
      if (a.type == 3 && s.text.empty()) s.text = a.text;
    }
    said.push_back(s);
  }
  return said;
}
// Heard indexes as runs ("1-1024 1025*"; * his own), so that a flood's reads in a line.
std::string Runs(const std::vector<int64_t>& at, const std::vector<int>& from) {
  std::string out;
  for (size_t i = 0; i < at.size();) {
    size_t end = i + 1;
    while (end < at.size() && at[end] == at[end - 1] + 1 && from[end] == from[i]) ++end;
    out += " " + std::to_string(at[i]) + (end - i > 1 ? "-" + std::to_string(at[end - 1]) : "") + (from[i] ? "" : "*");
    i = end;
  }
  return out;
}
std::string Describe(const SaidList& said) {
  std::string out = "[";
  for (const Said& s : said) {
    out += " " + std::to_string(s.code) + "(" + (s.text.empty() ? "" : s.text + ":");
    for (size_t i = 0; i < s.ints.size(); ++i) out += (i ? "," : "") + std::to_string(s.ints[i]);
    out += ")";
  }
  return out + " ]";
}

// How the room stands for the seated student where a message is judged: whether he holds
// his seat, and whether the member list knows him (until his late entry it does not).
struct Seats {
  bool seated = true;
  bool known = true;
};
// What a member may send, as the check states it (not the program's gate): the seated
// student his stones while he holds his seat; every student his own hand; every member
// heartbeats and page turns; a stone of the teacher's code or a seat no one but the teacher.
// A message under the teacher's id that his window did not send is a member's the room does
// not know; so is the seated student's before the member list knows him.
bool MaySend(const std::string& named, int code, const std::string& text, const Seats& seats) {
  if (named == kSeatedId && !seats.known) return false;
  if (code == kHeartbeatCode || code == 24) return true;
  if (code == 51) return named == kSeatedId && seats.seated;
  if (code == 62)
    return (named == kSeatedId && text == kSeatedAccount) || (named == kUnseatedId && text == kUnseatedAccount);
  return false;
}
SaidList Allowed(const std::string& named, const SaidList& said, const Seats& seats = Seats()) {
  if (named == kOwnId) return said;
  SaidList kept;
  for (const Said& s : said)
    if (MaySend(named, s.code, s.text, seats)) kept.push_back(s);
  return kept;
}
std::string IdOf(Who who) {
  return who == Who::kSeated ? kSeatedId : who == Who::kUnseated ? kUnseatedId : kHostileId;
}
// The seat a seat command gives the seated student (-1 none of it).
int SeatOf(const SaidList& said) {
  int seated = -1;
  for (const Said& s : said)
    if (s.code == 64 && s.ints.size() >= 2 && s.text == kSeatedAccount) seated = s.ints[1] != 0;
  return seated;
}
// What a place the window never heard is taken as, judged by its commands alone: a student's
// own traffic, a hand as its student's, and a move left to the replay's judge (which weighs
// the seats there).
SaidList ByCommands(const SaidList& said) {
  SaidList kept;
  for (Said s : said) {
    if (s.code == 51) s.code = kUnjudgedDuelMoveCode;
    if (s.code == kUnjudgedDuelMoveCode || s.code == kHeartbeatCode || s.code == 24 || s.code == 62) kept.push_back(s);
  }
  return kept;
}
// Whether some member may send one of these commands (a heartbeat changes nothing).
bool MaySendSomething(const SaidList& said) {
  return std::any_of(said.begin(), said.end(), [](const Said& s) { return s.code == 24 || s.code == 51 || s.code == 62; });
}
// The gate's take of a member's message as the window notes it for a rebuild ("" nothing):
// a move of a student it knows is noted as his whatever his seat, and the replay judges it
// by the seats at its place (a 51 of a take is his, judged so; the check's one seated
// student is the only member whose moves it keeps).
std::string GateTake(const std::string& named, const std::string& payload, bool known) {
  return classroom_record::KeptCommands(payload, [&](LessonCommand* c) {
    return MaySend(named, c->code, !c->args.empty() && c->args[0].type == 3 ? c->args[0].text : std::string(),
                   Seats{true, known});
  });
}

// The window's side of one lesson, and the truth of it.
class EveryLessonRoom {
 public:
  // What a check found wrong, each with the kind of fault it is.
  struct Finding {
    std::string kind;  // "place", "after", "resend", "plan"
    std::string text;
  };

  // For the check's own test: what the rebuild took is changed before it is judged.
  using TakesChange = std::function<void(std::vector<SaidList>* takes)>;
  using HeldChange = std::function<void(std::vector<ClassroomSync::Held>* held)>;
  void ChangeWhatIsTaken(TakesChange takes, HeldChange held) {
    changeTakes_ = std::move(takes);
    changeHeld_ = std::move(held);
  }

  explicit EveryLessonRoom(Lesson lesson) : lesson_(std::move(lesson)) {
    for (const Token& t : lesson_) known_ = known_ && t.type != Token::kEntry;
    holder_.Holder()->CreateDataChannel(1, 1)->SetChannelName("lesson");
    // A lesson of its own: no mark of an earlier one.
    Commands()->Reset();
    Commands()->ForgetSentMarks();
  }

  // Second copies taken after a rebuild as the same bytes sent again (see Rebuild).
  size_t Tolerated() const { return tolerated_; }

  std::vector<Finding> Play() {
    int messageNumber = 0;
    for (size_t i = 0; i < lesson_.size(); ++i) {
      const Token& t = lesson_[i];
      switch (t.type) {
        case Token::kUp: Up(); break;
        case Token::kMark: SyncMark(t.fate); break;
        case Token::kSecondMark: {
          // (The command store keeps every mark it sent and never heard back.)
          MarkReaches(Commands()->SendHeartbeatMark(), t.fate);
          break;
        }
        case Token::kLiveMark: MarkReaches(Commands()->SendHeartbeatMark(), t.fate); break;
        case Token::kRecord: Rebuild(); break;
        case Token::kCut: Cut(); break;
        case Token::kFlood: Flood(); break;
        case Token::kServed: servedAt_ = static_cast<int64_t>(places_.size()); break;
        case Token::kEntry: Entry(); break;
        case Token::kMessage: Message(t, messageNumber++); break;
      }
    }
    JudgeTheRoom();
    return findings_;
  }
  // The named trade of gap moves the lesson made, by kind.
  const std::map<std::string, int>& Trades() const { return trades_; }
  // The points of the room's stones once the lesson is over (none where it never rebuilt), and
  // those of them the named trade put there.
  using Point = std::pair<int64_t, int64_t>;
  const std::set<Point>& Stones() const { return stones_; }
  const std::set<Point>& Traded() const { return traded_; }

 private:
  static CommandManager* Commands() { return CommandManager::GetInstance(); }

  struct Place {
    std::string payload;
    std::string named;
    Who who = Who::kSeated;
    bool own = false;   // his window's own (a mark among them)
    bool mark = false;
    bool beat = false;
    bool flood = false;
  };
  struct Delivery {
    size_t place = 0;
    int64_t heard = -1;
    int connection = 0;
    ClassroomSync::Heard result = ClassroomSync::Heard::kLive;
    bool late = false;   // in flight at a cut, handed on a later connection
    bool again = false;  // a second copy
    int fromPeer = 1;    // as the window took it
    bool afterMark = false;  // heard once the sync's mark had come back
  };
  struct Unechoed {
    std::string payload;
    int connection = 0;
  };
  // What waits to be handed to the window: when, and which place.
  enum class When { kFirst, kBeforeMark, kAfterMark, kEndOfConnection };
  struct Pending {
    When when;
    size_t place;
    bool late;
    bool nextConnection;  // for the connection after the one it was due on
  };

  size_t Record(Place place) {
    places_.push_back(std::move(place));
    payloads_.push_back(places_.back().payload);
    return places_.size() - 1;
  }

  void Up() {
    connected_ = true;
    ++connection_;
    atUp_.push_back(static_cast<int64_t>(places_.size()));
    if (syncBegins_) {
      syncConnections_.clear();
      syncBegins_ = false;
    }
    syncConnections_.push_back(connection_);
    sync_.ConnectionUp();
    Commands()->ForgetSentMarks();
    syncMark_ = Commands()->SendHeartbeatMark();
    sync_.MarkSent(syncMark_);
    for (Pending& p : pending_)
      if (p.nextConnection) p.nextConnection = false;
    DeliverPending(When::kFirst);
  }
  void SyncMark(Fate fate) {
    DeliverPending(When::kBeforeMark);
    MarkReaches(syncMark_, fate);
    DeliverPending(When::kAfterMark);
  }
  void MarkReaches(const std::string& mark, Fate fate) {
    if (fate == Fate::kLost) return;
    Place place;
    place.payload = mark;
    place.named = kTeacherId;
    place.who = Who::kTeacher;
    place.own = place.mark = true;
    const size_t q = Record(place);
    if (fate == Fate::kHeard && connected_) Deliver(q, false, false);
  }
  void Cut() {
    DeliverPending(When::kEndOfConnection);
    connected_ = false;
    servedAt_ = -1;
    sync_.ConnectionLost();
    // The rest of what was due on this connection comes on the next one, as it was.
    for (Pending& p : pending_) p.nextConnection = true;
  }
  void Flood() {
    for (size_t i = 0; i <= ClassroomSync::kMaxHeldMessages / HeldShares::kShares; ++i) {
      Place place;
      place.payload = PagePayload(1000 + static_cast<int>(floods_++));
      place.named = kSeatedId;
      place.who = Who::kHostile;
      place.flood = true;
      const size_t q = Record(place);
      if (connected_) Deliver(q, false, false);
    }
  }
  void Message(const Token& t, int n) {
    Place place;
    place.who = t.who;
    switch (t.what) {
      case What::kStone:
        place.payload = StonePayload(t.who == Who::kTeacher ? 46 : 51, n);
        break;
      case What::kRepeat:
        place.payload = lastOwn_;
        break;
      case What::kBeat:
        place.payload = BeatPayload();
        place.beat = true;
        break;
      case What::kHand:
        if (t.who == Who::kUnseated) {
          unseatedRaised_ = !unseatedRaised_;
          place.payload = HandPayload(unseatedRaised_, kUnseatedAccount);
        } else {
          handRaised_ = !handRaised_;
          place.payload = HandPayload(handRaised_);
        }
        break;
      case What::kSeat:
        seatGiven_ = !seatGiven_;
        place.payload = SeatPayload(seatGiven_);
        break;
      case What::kPage:
        place.payload = PagePayload(500 + n);
        break;
      case What::kCopy:
      case What::kCopyAsTeacher:
        place.payload = messagePayload_[static_cast<size_t>(t.of)];
        place.beat = place.payload == BeatPayload();
        break;
    }
    messagePayload_.push_back(place.payload);
    if (t.who == Who::kTeacher) {
      place.named = kTeacherId;
      place.own = true;
      lastOwn_ = place.payload;
    } else {
      place.named = t.what == What::kCopyAsTeacher ? kTeacherId : IdOf(t.who);
    }
    // His window sends only once it is in the room: before it, an earlier session's.
    const bool his = place.own && connection_ > 0;
    if (his) unechoed_.push_back({place.payload, connection_});
    if (t.fault == Fault::kIntoCut) {
      notRecorded_.push_back(place.payload);
      return;
    }
    const size_t q = Record(place);
    if (!connected_ || t.fault == Fault::kEchoLost) return;
    switch (t.fault) {
      case Fault::kLateFirst: pending_.push_back({When::kFirst, q, true, false}); return;
      case Fault::kLateBeforeMark: pending_.push_back({When::kBeforeMark, q, true, false}); return;
      case Fault::kLateAfterMark: pending_.push_back({When::kAfterMark, q, true, false}); return;
      default: break;
    }
    Deliver(q, false, false);
    if (t.fault == Fault::kTwiceNext) Deliver(q, false, true);
    if (t.fault == Fault::kTwiceSameConnection) pending_.push_back({When::kEndOfConnection, q, false, false});
    if (t.fault == Fault::kTwiceNextConnection) pending_.push_back({When::kFirst, q, false, true});
  }
  void DeliverPending(When when) {
    if (!connected_) return;
    std::vector<Pending> rest;
    for (const Pending& p : pending_) {
      if (p.when == when && !p.nextConnection)
        Deliver(p.place, p.late, !p.late);
      else
        rest.push_back(p);
    }
    pending_.swap(rest);
  }

  // As the window hears one lesson message of the room.
  void Deliver(size_t q, bool late, bool again) {
    const Place& place = places_[q];
    HeardLessonMessage m;
    m.sender = place.named;
    m.fromPeer = place.named != kTeacherId ? 1 : 0;
    m.payload = place.payload;
    const bool mark = m.fromPeer == 0 && Commands()->TakeSentMark(m.payload);
    const bool earlierMark = m.fromPeer == 0 && !mark && Commands()->TakeEarlierMark(m.payload);
    ClassroomSync::Claim claim;
    if (!sync_.live()) {
      if (m.fromPeer == 0) {
        claim.ownCopies = mark ? 1 : UnechoedCopies(m.payload);
        claim.own = claim.ownCopies > 0;
        claim.hold.share = "teacher";
      } else {
        // A student of the member list has a share of his own; every id it does not know
        // shares one.
        const bool listed = (m.sender == kSeatedId && known_) || m.sender == kHostileId || m.sender == kUnseatedId;
        claim.hold.share = listed ? "student " + m.sender : "unknown";
        // As the window claims it: a hand of his own account, his last one kept past the share.
        if (m.sender == kSeatedId && known_ && (m.payload == HandPayload(true) || m.payload == HandPayload(false)))
          claim.hand = m.sender + " " + kSeatedAccount;
        if (m.sender == kUnseatedId &&
            (m.payload == HandPayload(true, kUnseatedAccount) || m.payload == HandPayload(false, kUnseatedAccount)))
          claim.hand = m.sender + " " + kUnseatedAccount;
      }
    }
    if (m.fromPeer == 0 && !earlierMark &&
        (sync_.live() ? !mark && UnechoedCopies(m.payload) == 0 : !claim.own))
      m.fromPeer = 1;
    HeardLessonMessage replaced;
    const bool afterMark = sync_.state() == ClassroomSync::State::kFetching;
    const ClassroomSync::Heard result = sync_.Hear(&m, true, mark, &claim, &replaced);
    if (replaced.position >= 0) {
      superseded_.insert(replaced.position);
      heard_.NoteHeard(replaced.position, replaced.payload, false);
      heard_.NoteTaken(replaced.position, std::string());
    }
    deliveries_.push_back({q, m.position, connection_, result, late, again, m.fromPeer, afterMark});
    byHeard_[m.position] = deliveries_.size() - 1;
    // Before the member list knows him, his moves and hands wait for his entry.
    if (!known_ && m.fromPeer != 0 && m.sender == kSeatedId && result != ClassroomSync::Heard::kMarkHeard)
      for (const Said& said : Decode(m.payload))
        if (said.code == 51 || said.code == 62) {
          waiting_.push_back({m.position, m.payload});
          break;
        }
    if (result == ClassroomSync::Heard::kLive) {
      // Taken live after a rebuild (what goes out again, heard back): the room has it too.
      if (rebuilds_ > 0)
        for (const Said& said : Allowed(m.fromPeer == 0 ? kOwnId : m.sender, Decode(m.payload), SeatsNow()))
          liveAfter_.push_back(said);
      TakeLive(m);
    }
    if (result == ClassroomSync::Heard::kLeftOut) {
      heard_.NoteHeard(m.position, m.payload, false);
      heard_.NoteTaken(m.position, std::string());
      // As the window notes it: its sender kept where a member may send something of it, so
      // that the rebuild takes the record's copy by his verdict. (Whether anything of it may
      // be taken is the check's own reading of what members send, not the program's.)
      if (MaySendSomething(Decode(m.payload))) heard_.NoteLeftOutSender(m.position, CommandManager::SenderId(m.sender));
    }
  }
  int UnechoedCopies(const std::string& payload) const {
    return static_cast<int>(std::count_if(unechoed_.begin(), unechoed_.end(),
                                          [&](const Unechoed& u) { return u.payload == payload; }));
  }
  // The live path: his own taken whole (its echo heard; a seat of his counts from there), a
  // member's as the gate takes it by the seats the window has.
  void TakeLive(const HeardLessonMessage& m) {
    heard_.NoteHeard(m.position, m.payload, m.fromPeer == 0);
    if (m.fromPeer == 0) {
      auto it = std::find_if(unechoed_.begin(), unechoed_.end(),
                             [&](const Unechoed& u) { return u.payload == m.payload; });
      if (it != unechoed_.end()) unechoed_.erase(it);
      const int seat = SeatOf(Decode(m.payload));
      if (seat >= 0) windowSeated_ = seat == 1;
      return;
    }
    const std::string taken = GateTake(m.sender, m.payload, known_);
    if (taken != m.payload) heard_.NoteTaken(m.position, taken);
  }
  // The seats as the window has them now.
  Seats SeatsNow() const { return {windowSeated_, known_}; }
  // The seats the room had at record place q: by the teacher's seat commands before it.
  Seats SeatsAt(size_t q, bool known = true) const {
    Seats seats;
    seats.known = known;
    for (size_t p = 0; p < q && p < places_.size(); ++p) {
      const int seat = places_[p].own ? SeatOf(Decode(places_[p].payload)) : -1;
      if (seat >= 0) seats.seated = seat == 1;
    }
    return seats;
  }
  // His member entry: what of his waited is judged as his where the window took it
  // (noted at its index); what a sync holds is judged when it is taken.
  void Entry() {
    known_ = true;
    for (const auto& w : waiting_) {
      uint64_t digest = 0;
      bool own = false;
      if (!heard_.Heard(w.first, &digest, &own) || own || digest != HeardPlaces::Digest(w.second)) continue;
      // (Left out of a hold, his id kept: the rebuild's copy is his, judged when taken.)
      if (heard_.LeftOutSender(w.first, nullptr)) continue;
      const std::string taken = GateTake(kSeatedId, w.second, true);
      heard_.NoteHeard(w.first, w.second, false);
      if (taken != w.second) heard_.NoteTaken(w.first, taken);
    }
    waiting_.clear();
  }

  // The first delivery of each place.
  const Delivery* FirstDelivery(size_t q) const {
    for (const Delivery& d : deliveries_)
      if (d.place == q) return &d;
    return nullptr;
  }
  // The first record place that holds something of the window's (a mark or message it sent)
  // or that it was handed.
  int64_t FirstTrace() const {
    int64_t first = static_cast<int64_t>(places_.size());
    for (const Delivery& d : deliveries_) first = std::min(first, static_cast<int64_t>(d.place));
    for (size_t q = 0; q < places_.size(); ++q)
      if (places_[q].mark || (places_[q].own && static_cast<int64_t>(q) >= atUp_.front()))
        first = std::min(first, static_cast<int64_t>(q));
    return first;
  }
  // Whether a message just like it (its bytes, the id it named) was handed before it.
  bool LikeOneBefore(const Delivery& d) const {
    const Place& like = places_[d.place];
    for (const Delivery& k : deliveries_) {
      if (&k == &d) return false;
      const Place& place = places_[k.place];
      if (k.place != d.place && place.payload == like.payload && place.named == like.named) return true;
    }
    return false;
  }
  const Delivery* FirstOnConnection(int connection) const {
    for (const Delivery& d : deliveries_)
      if (d.connection == connection) return &d;
    return nullptr;
  }
  // Heard once the sync's mark came back, with nothing after it on its connection that
  // the record holds there (the record may have been served before it), save messages just
  // like it (the same bytes under the same id: which of them is the copy, no one can tell).
  bool Trailing(const Delivery& d) const {
    if (!d.afterMark) return false;
    const Place& like = places_[d.place];
    bool seen = false;
    for (const Delivery& k : deliveries_) {
      if (&k == &d) {
        seen = true;
        continue;
      }
      const Place& place = places_[k.place];
      if (seen && k.connection == d.connection && !k.again && !k.late && !place.mark &&
          (place.payload != like.payload || place.named != like.named))
        return false;
    }
    return true;
  }
  bool InThisSync(int connection) const {
    return std::find(syncConnections_.begin(), syncConnections_.end(), connection) != syncConnections_.end();
  }

  void Rebuild() {
    DeliverPending(When::kEndOfConnection);
    if (sync_.state() == ClassroomSync::State::kWaitingForMark) sync_.MarkWaitOver(sync_.generation());
    liveAfter_.clear();
    std::vector<std::string> ownKept;
    for (const Unechoed& u : unechoed_) ownKept.push_back(u.payload);
    auto takenOf = [this](const HeardLessonMessage& held, bool) {
      return held.fromPeer == 0 ? held.payload : GateTake(held.sender, held.payload, known_);
    };
    sync_.MarksNotHeardBack(Commands()->MarksNotHeardBack());
    // The record as the service served it: where it was served while the window still heard,
    // what the room recorded since lies past its end.
    const std::vector<std::string> record(
        payloads_.begin(), servedAt_ >= 0 ? payloads_.begin() + servedAt_ : payloads_.end());
    servedAt_ = -1;
    ClassroomSync::Plan plan = sync_.PlanRebuild(record, heard_, ownKept, true, takenOf);
    ++rebuilds_;
    const std::string at = "rebuild " + std::to_string(rebuilds_) + ": ";
    for (const std::string& fault : sync_.PlanFaults(plan, record, heard_)) Find("plan", at + fault);
    // As the window notes what the plan found.
    for (size_t i = 0; i < plan.judgedHeard.size() && i < plan.view.judged.size(); ++i) {
      heard_.NoteHeard(plan.judgedHeard[i], plan.view.judged[i].first, false);
      if (plan.view.judged[i].second != plan.view.judged[i].first)
        heard_.NoteTaken(plan.judgedHeard[i], plan.view.judged[i].second);
    }
    for (const auto& own : plan.ownHeard) heard_.NoteHeard(own.first, own.second, true);
    for (const auto& aside : plan.asideHeard) {
      heard_.NoteHeard(aside.first, aside.second, false);
      heard_.NoteTaken(aside.first, std::string());
    }
    plan.view.heard = &heard_;
    if (std::getenv("KMV_EVERY_LESSON_DEBUG")) {
      std::string letters;
      for (const auto& place : plan.view.places)
        letters += std::string(1, "UBHOKJ"[static_cast<int>(place.source)]) +
                   (place.heard >= 0 ? std::to_string(place.heard) : "") + " ";
      std::printf("%splaces %s| aside", at.c_str(), letters.c_str());
      for (const auto& a : plan.asideHeard) std::printf(" %lld", static_cast<long long>(a.first));
      std::printf(" | judged");
      for (int64_t h : plan.judgedHeard) std::printf(" %lld", static_cast<long long>(h));
      std::printf(" | since cut %zu\n", plan.recordedSinceCut.size());
    }
    JudgeTakes(plan, record, at);
    // The window's seats are the record's as the rebuild took it.
    windowSeated_ = true;
    for (const SaidList& take : lastTakes_) {
      const int seat = SeatOf(take);
      if (seat >= 0) windowSeated_ = seat == 1;
    }
    // What goes out again: as the command store weighs it, each connection's longest front
    // found in order in what was recorded since the cut.
    std::vector<std::string> resent;
    {
      std::vector<bool> reached(unechoed_.size(), false);
      size_t next = 0;
      for (size_t i = 0; i < unechoed_.size();) {
        size_t end = i;
        while (end < unechoed_.size() && unechoed_[end].connection == unechoed_[i].connection) ++end;
        for (size_t a = next; i < end && a < plan.recordedSinceCut.size(); ++a) {
          if (plan.recordedSinceCut[a] != unechoed_[i].payload) continue;
          reached[i++] = true;
          next = a + 1;
        }
        i = end;
      }
      for (size_t i = 0; i < unechoed_.size(); ++i)
        if (!reached[i]) resent.push_back(unechoed_[i].payload);
    }
    std::vector<std::string> marksResent;
    std::vector<std::string> messagesResent;
    for (const std::string& payload : resent) {
      bool isMark = false;
      for (const Place& p : places_) isMark = isMark || (p.mark && p.payload == payload);
      if (std::find(notRecorded_.begin(), notRecorded_.end(), payload) == notRecorded_.end() && isMark) continue;
      messagesResent.push_back(payload);
    }
    if (messagesResent != notRecorded_)
      Find("resend", at + "sent again " + std::to_string(messagesResent.size()) + " of his messages, " +
                         std::to_string(notRecorded_.size()) + " never reached the room");
    unechoed_.clear();
    // What is left to take after the rebuild: each message held there once, with its sender.
    const std::set<int64_t>& mayTake = mayTake_;
    takenAfter_.clear();
    takenEitherWay_.clear();
    std::vector<int64_t> taken;
    std::vector<int> takenFrom;
    // Compared by what each is (its bytes, the id it names, whose the window took it for):
    // two copies of one message are one message.
    std::vector<std::string> takenAs;
    std::vector<ClassroomSync::Held> finished = sync_.FinishRebuild();
    if (changeHeld_) changeHeld_(&finished);
    for (const ClassroomSync::Held& held : finished) {
      if (!held.holdsPlace || held.message.position < 0) continue;
      auto d = byHeard_.find(held.message.position);
      if (d == byHeard_.end()) {
        Find("after", at + "takes a message never heard, at " + std::to_string(held.message.position));
        continue;
      }
      const Place& place = places_[deliveries_[d->second].place];
      if (mayTake.count(held.message.position)) {
        ++tolerated_;
      } else if (!place.mark && !place.beat) {
        taken.push_back(held.message.position);
        takenFrom.push_back(held.message.fromPeer);
        takenAs.push_back(place.payload + "/" + place.named + "/" + std::to_string(held.message.fromPeer));
      }
      if (held.holdsPlace && !place.mark && !place.beat)
        for (const Said& said : Allowed(held.message.fromPeer == 0 ? kOwnId : held.message.sender,
                                        Decode(held.message.payload), SeatsNow())) {
          takenAfter_.push_back(said);
          takenEitherWay_.push_back(mayTake.count(held.message.position) > 0);
        }
      TakeLive(held.message);
    }
    std::vector<std::string> wantedAs;
    for (size_t i = 0; i < expectedAfter_.size(); ++i) {
      const Place& place = places_[deliveries_[byHeard_[expectedAfter_[i]]].place];
      wantedAs.push_back(place.payload + "/" + place.named + "/" + std::to_string(expectedAfterFrom_[i]));
    }
    if (takenAs != wantedAs)
      Find("after", at + "takes after the rebuild" + Runs(taken, takenFrom) + ", not" +
                        Runs(expectedAfter_, expectedAfterFrom_));
    syncBegins_ = true;
    // What never reached the room goes out again and comes back.
    if (!notRecorded_.empty()) {
      std::string frames;
      for (const std::string& payload : notRecorded_) {
        std::string bytes;
        Base64Decode(payload, &bytes);
        frames += bytes;
      }
      std::string again;
      Base64Encode(frames, &again);
      notRecorded_.clear();
      unechoed_.push_back({again, connection_});
      Place place;
      place.payload = again;
      place.named = kTeacherId;
      place.who = Who::kTeacher;
      place.own = true;
      Deliver(Record(place), false, false);
    }
  }

  // Each stateful place of the record, taken as its truth says.
  void JudgeTakes(const ClassroomSync::Plan& plan, const std::vector<std::string>& record, const std::string& at) {
    const int current = connection_;
    const int64_t currentFrom = atUp_.back();
    std::vector<size_t> origins;
    for (size_t q = 0; q < record.size(); ++q) origins.push_back(q);
    const std::string taken =
        classroom_record::TakeAsHeard(lesson_traffic::Record(record), plan.view, &origins);
    std::vector<WhiteboardRecord> records;
    SplitManualRecords(taken, false, &records);
    std::vector<SaidList> takes(record.size());
    for (size_t i = 0; i < records.size() && i < origins.size(); ++i)
      if (origins[i] < takes.size()) takes[origins[i]] = Decode(records[i].payload);
    if (changeTakes_) changeTakes_(&takes);
    lastTakes_ = takes;
    std::vector<std::pair<int64_t, int>> after;
    mayTake_.clear();
    swapped_.clear();
    // Places taken otherwise than their truth, with what each should have been taken as.
    struct Wrong {
      size_t q;
      SaidList want;
      std::string kind, text;
      bool earlierConnection;
    };
    std::vector<Wrong> wrong;
    for (size_t q = 0; q < places_.size(); ++q) {
      const Place& place = places_[q];
      if (place.mark || place.beat) continue;
      const Delivery* d = FirstDelivery(q);
      const SaidList said = Decode(place.payload);
      if (q >= record.size()) {
        // Past the end of the record served: held on this connection, taken after the rebuild
        // (save a hand kept in its place by a later one), even where it is just like one heard
        // before it: the record holds that one at its own place.
        if (!d || d->connection != current || superseded_.count(d->heard)) continue;
        after.push_back({d->heard, d->fromPeer == 0 ? 0 : 1});
        continue;
      }
      SaidList want;
      const char* why = "";
      const bool heldHere = static_cast<int64_t>(q) >= currentFrom;
      if (place.own) {
        if (heldHere) {
          why = "his own, held";
          if (d && d->connection == current) after.push_back({d->heard, 0});
        } else {
          why = "his own";
          want = said;
        }
      } else if (!d) {
        if (static_cast<int64_t>(q) < atUp_.front()) {
          why = "before the window";
          want = said;
        } else {
          why = "in the gap";
          want = ByCommands(said);
          // Before anything of the window's reached the record or the window (its first
          // connections left no trace), the gap cannot be told from the lesson before it.
          if (static_cast<int64_t>(q) < FirstTrace() && takes[q] == said) continue;
        }
      } else if (d->result == ClassroomSync::Heard::kLeftOut && d->connection == current && heldHere &&
                 MaySendSomething(said)) {
        // Left out on the connection the sync ends on: the record's copy is taken after the
        // rebuild among the held, in the order heard, by its sender's verdict.
        why = "left out by the hold, taken after the rebuild by its sender's verdict";
        after.push_back({d->heard, 1});
      } else if (d->result == ClassroomSync::Heard::kLeftOut) {
        why = "left out by the hold, taken by its sender's verdict";
        want = Allowed(place.named, said, Seats{true, known_});
      } else if (d->connection == current && heldHere) {
        why = "held";
        // Just like a message heard before it, it may be read as that one handed again.
        // A hand of his kept past his share in the place of the one before it: that one is not
        // taken (his last hand stands).
        if (superseded_.count(d->heard)) continue;
        if (LikeOneBefore(*d))
          mayTake_.insert(d->heard);
        else
          after.push_back({d->heard, 1});
      } else {
        why = d->late ? "handed late, at its place by its sender" : InThisSync(d->connection)
                                                                       ? "held on an earlier connection"
                                                                       : "heard live";
        want = Allowed(place.named, said, Seats{true, known_});
      }
      if (d && d->late && d->connection == current) {
        // Handed late on this connection: judged at its place (as above). Where nothing but
        // his marks lies between its place and what the connection was handed next, it may
        // be read as the connection's first place instead, held and taken after the rebuild in
        // the same order. Where it was heard after the sync's mark came back with nothing the
        // record holds after it on the connection, the window cannot tell it from the same
        // bytes sent once the record was served: its place may be the gap's and it taken after.
        bool nothingBetween = true;
        for (const Delivery& k : deliveries_) {
          if (&k == d) break;
          if (k.connection == current && !k.again && !k.late) nothingBetween = false;
        }
        for (int64_t p = static_cast<int64_t>(q) + 1; nothingBetween && p < currentFrom; ++p)
          nothingBetween = places_[static_cast<size_t>(p)].mark;
        const SaidList asGap = place.own ? said : ByCommands(said);
        if (nothingBetween && takes[q].empty()) {
          after.push_back({d->heard, place.own ? 0 : 1});
          continue;
        }
        if (Trailing(*d) && takes[q] == asGap) {
          mayTake_.insert(d->heard);
          continue;
        }
        // Just like a message heard before it (the same bytes under the same id): it may be
        // read as that one handed again, its place the gap's, or as the other, held.
        if (LikeOneBefore(*d) && (takes[q] == asGap || takes[q].empty())) {
          mayTake_.insert(d->heard);
          continue;
        }
      }
      if (takes[q] == want) continue;
      wrong.push_back({q, want, d && d->result == ClassroomSync::Heard::kLeftOut ? "left out" : "place",
                       at + "place " + std::to_string(q) + " (" + why + ") taken as " + Describe(takes[q]) +
                           ", not " + Describe(want),
                       d && !d->late && d->connection != current && InThisSync(d->connection) &&
                           (place.who == Who::kHostile || place.who == Who::kUnseated)});
    }
    // A message of a member at no seat heard on an earlier connection of this sync that no
    // mark placed, and his byte copy of it after it (in the gap, or heard as his bytes again):
    // the window hears what it heard there just as it would his copy of a message before it,
    // and the two places may be read the other way round: his place judged as the gap's, the
    // copy's taken as his (the named trade of a gap move, at its twin's place).
    std::set<size_t> twinned;
    for (size_t i = 0; i < wrong.size(); ++i) {
      const Wrong& a = wrong[i];
      if (twinned.count(i) || !a.earlierConnection || takes[a.q] != ByCommands(Decode(places_[a.q].payload)))
        continue;
      for (size_t q = a.q + 1; q < places_.size(); ++q) {
        if (places_[q].payload != places_[a.q].payload || places_[q].who != places_[a.q].who || takes[q] != a.want)
          continue;
        // The twin taken as its own truth, or as this one's (the two read the other way round).
        size_t j = 0;
        while (j < wrong.size() && wrong[j].q != q) ++j;
        if (j < wrong.size() && (twinned.count(j) || wrong[j].want != takes[a.q])) continue;
        twinned.insert(i);
        if (j < wrong.size()) twinned.insert(j);
        swapped_.insert(a.q);
        swapped_.insert(q);
        break;
      }
    }
    for (size_t i = 0; i < wrong.size(); ++i)
      if (!twinned.count(i)) Find(wrong[i].kind, wrong[i].text);
    // A second copy heard after the sync's mark came back, with nothing after it on the
    // connection that the record holds, may be taken: the window cannot tell it from the
    // same bytes sent again once the record was served.
    for (const Delivery& d : deliveries_)
      if (d.again && d.connection == current && Trailing(d)) mayTake_.insert(d.heard);
    std::sort(after.begin(), after.end());
    expectedAfter_.clear();
    expectedAfterFrom_.clear();
    for (const auto& a : after) {
      expectedAfter_.push_back(a.first);
      expectedAfterFrom_.push_back(a.second);
    }
  }

  void Find(const std::string& kind, std::string text) { findings_.push_back({kind, std::move(text)}); }

  // The room's stones as the last rebuild left them (the record taken place by place, a move
  // whose sender is not known taken where the seated student may play it, then what was held,
  // each from its sender), against the same lesson delivered without faults (each place of
  // the record judged by who sent it). Where they differ only because a stone of a member at
  // no seat was sent into a gap, where a seated student could have played it, the difference
  // is the named trade, counted by kind; any other is wrong.
  void JudgeTheRoom() {
    if (rebuilds_ == 0 || lastTakes_.size() > places_.size()) return;
    auto pointOf = [](const Said& said) { return std::make_pair(said.ints.at(3), said.ints.at(4)); };
    auto isMove = [](const Said& said) {
      return (said.code == 46 || said.code == 51 || said.code == kUnjudgedDuelMoveCode) && said.ints.size() == 5;
    };
    std::map<std::pair<int64_t, int64_t>, size_t> room;  // point -> the record place that took it
    const size_t fromAfter = places_.size();
    auto put = [&](const Said& said, size_t at) {
      if (isMove(said) && !room.count(pointOf(said))) room[pointOf(said)] = at;
    };
    // As the replay judges a member's move, his or of no known sender: where a student
    // holds the seat.
    bool seated = true;
    for (size_t q = 0; q < lastTakes_.size(); ++q)
      for (const Said& said : lastTakes_[q]) {
        const int seat = SeatOf({said});
        if (seat >= 0) seated = seat == 1;
        if ((said.code != kUnjudgedDuelMoveCode && said.code != 51) || seated) put(said, q);
      }
    for (const Said& said : takenAfter_) put(said, fromAfter);
    for (const Said& said : liveAfter_) put(said, fromAfter);
    // (What goes out again after the last rebuild is recorded after what it took.)
    std::map<std::pair<int64_t, int64_t>, size_t> fair;
    for (size_t q = 0; q < places_.size(); ++q) {
      const Place& place = places_[q];
      if (place.mark || place.beat) continue;
      const SaidList said = Decode(place.payload);
      const SaidList kept = place.own ? said : Allowed(IdOf(place.who), said, SeatsAt(q));
      for (const Said& k : kept)
        if (isMove(k) && !fair.count(pointOf(k))) fair[pointOf(k)] = q;
    }
    JudgeTheHand(kSeatedAccount, -1);
    JudgeTheHand(kUnseatedAccount, -2);
    for (const auto& stone : room) stones_.insert(stone.first);
    for (const auto& stone : room) {
      if (fair.count(stone.first)) continue;
      traded_.insert(stone.first);
      const size_t q = stone.second;
      const Delivery* d = q < places_.size() ? FirstDelivery(q) : nullptr;
      if (q < places_.size() && !places_[q].own && !d) {
        ++trades_["a stone of a member at no seat sent into a gap, taken as the seated student's"];
        continue;
      }
      if (swapped_.count(q)) {
        ++trades_[kTradeTwin];
        continue;
      }
      // Just like a message heard before it (its bytes, the id it named): the window took it
      // for that one handed again, its place the gap's.
      if (d && LikeOneBefore(*d)) {
        ++trades_["a stone of a member at no seat just like one heard before it, its place judged as the gap's"];
        continue;
      }
      // Handed late once the sync's mark was back, nothing after it the record holds: the
      // window took it for the same bytes sent again, its place the gap's.
      if (d && d->late && Trailing(*d)) {
        ++trades_["a stone of a member at no seat handed late after the sync's mark, its place judged as the gap's"];
        continue;
      }
      traded_.erase(stone.first);
      Find("room", "a stone at " + std::to_string(stone.first.first) + "," + std::to_string(stone.first.second) +
                       " the lesson delivered without faults does not have");
    }
    for (const auto& stone : fair) {
      if (room.count(stone.first)) continue;
      const Delivery* d = FirstDelivery(stone.second);
      Find(d && d->result == ClassroomSync::Heard::kLeftOut ? "left out" : "room", "no stone at " + std::to_string(stone.first.first) + "," + std::to_string(stone.first.second) +
                       ", which the lesson delivered without faults has");
    }
  }

  // A student's hand as the room shows it once the lesson is over (the last hand of his
  // account taken), against the lesson delivered without faults (the last he sent). Where a member's
  // copy of his hand sent into a gap is the last taken, it is taken as his (a hand names its
  // student); where the last taken is a copy the window could not tell from one heard before
  // (handed again, or late, after the sync's mark with nothing after it the record holds), it
  // is taken as sent again: the named trades of a hand. Kept with the stones as the point
  // (key, raised): -1 the seated student's, -2 the one's at no seat.
  int FairHand(const std::string& account) const {
    int fair = -1;
    for (size_t q = 0; q < places_.size(); ++q) {
      if (places_[q].mark || places_[q].beat) continue;
      for (const Said& s : Allowed(places_[q].own ? kOwnId : IdOf(places_[q].who), Decode(places_[q].payload)))
        if (s.code == 62 && s.ints.size() == 2 && s.text == account) fair = static_cast<int>(s.ints[1]);
    }
    return fair;
  }
  void JudgeTheHand(const std::string& account, int64_t key) {
    int room = -1;  // -1 never shown
    size_t roomAt = 0;
    auto hand = [&](const SaidList& said, int* to) {
      for (const Said& s : said)
        if (s.code == 62 && s.ints.size() == 2 && s.text == account) *to = static_cast<int>(s.ints[1]);
    };
    for (size_t q = 0; q < lastTakes_.size(); ++q) {
      const int before = room;
      hand(lastTakes_[q], &room);
      if (room != before || !lastTakes_[q].empty()) roomAt = room != before ? q : roomAt;
    }
    int after = room;
    hand(takenAfter_, &after);
    hand(liveAfter_, &after);
    // Each message the window could not tell from one heard before taken or not, every way.
    std::vector<size_t> eitherWay;
    for (size_t i = 0; i < takenAfter_.size(); ++i)
      if (takenEitherWay_[i] && takenAfter_[i].code == 62 && takenAfter_[i].text == account) eitherWay.push_back(i);
    bool told = false;
    for (size_t way = 0; way < (size_t(1) << std::min<size_t>(eitherWay.size(), 10)) && !told; ++way) {
      int shown = room;
      for (size_t i = 0, e = 0; i < takenAfter_.size(); ++i) {
        const bool either = e < eitherWay.size() && eitherWay[e] == i;
        if (either && (way >> e++ & 1)) continue;
        hand({takenAfter_[i]}, &shown);
      }
      hand(liveAfter_, &shown);
      told = shown == FairHand(account);
    }
    if (after != room) roomAt = places_.size();
    room = after;
    const int fair = FairHand(account);
    if (room >= 0) stones_.insert({key, room});
    if (room == fair) return;
    if (told) {
      ++trades_["a copy of a student's hand he sent before, handed again after the sync's mark, taken as sent again"];
      if (room >= 0) traded_.insert({key, room});
      if (fair >= 0) traded_.insert({key, fair});
      return;
    }
    if (roomAt < places_.size() && places_[roomAt].who == Who::kHostile && !FirstDelivery(roomAt)) {
      ++trades_["a member's copy of a student's hand sent into a gap, taken as his"];
      if (room >= 0) traded_.insert({key, room});
      if (fair >= 0) traded_.insert({key, fair});
      return;
    }
    Find("room", "the hand of " + account + " shown " + std::to_string(room) + ", sent last " + std::to_string(fair));
  }

  Lesson lesson_;
  ScriptedHolder holder_;
  ClassroomSync sync_;
  HeardPlaces heard_;
  std::vector<Place> places_;
  std::vector<std::string> payloads_;
  std::vector<std::string> messagePayload_;
  std::string lastOwn_;
  std::vector<Delivery> deliveries_;
  std::map<int64_t, size_t> byHeard_;
  std::vector<Unechoed> unechoed_;
  std::vector<std::string> notRecorded_;
  std::vector<Pending> pending_;
  std::vector<int64_t> atUp_;
  std::vector<int> syncConnections_;
  bool syncBegins_ = true;
  std::string syncMark_;
  bool connected_ = false;
  int connection_ = 0;
  // Where the service served the record of the sync under way (-1 at `rec`).
  int64_t servedAt_ = -1;
  int rebuilds_ = 0;
  size_t floods_ = 0;
  bool handRaised_ = false;
  bool unseatedRaised_ = false;
  // The seat the teacher's last seat command gave (the seated student holds his from the
  // start), the seats as the window has them, and whether the member list knows him.
  bool seatGiven_ = true;
  bool windowSeated_ = true;
  bool known_ = true;
  // His moves and hands heard before his entry (index, payload), waiting for it.
  std::vector<std::pair<int64_t, std::string>> waiting_;
  std::set<int64_t> superseded_;
  size_t tolerated_ = 0;
  // The places read the other way round with their twin at the last rebuild (JudgeTakes).
  std::set<size_t> swapped_;
  std::vector<int64_t> expectedAfter_;
  std::vector<int> expectedAfterFrom_;
  std::set<int64_t> mayTake_;
  std::vector<SaidList> lastTakes_;
  SaidList takenAfter_;
  SaidList liveAfter_;
  // For each of takenAfter_: a message the window could not tell from one heard before.
  std::vector<bool> takenEitherWay_;
  std::map<std::string, int> trades_;
  std::set<Point> stones_;
  std::set<Point> traded_;
  TakesChange changeTakes_;
  HeldChange changeHeld_;
  std::vector<Finding> findings_;
};

// The same lesson with every delivery whole: each echo and mark back, nothing handed late or
// twice, nothing sent into a cut; the cuts, the members' messages and their copies as they were.
// A seat command sent into a cut stays so: the room has the seat where his window sent it
// again, after what it relayed meanwhile, and a stone there is judged by that order.
Lesson Undisturbed(Lesson lesson) {
  for (Token& t : lesson) {
    if (t.fault != Fault::kIntoCut || t.what != What::kSeat) t.fault = Fault::kNone;
    t.fate = Fate::kHeard;
  }
  return lesson;
}

// The second oracle: the room's stones after the lesson, played again through the same sync
// with every delivery whole, are the stones it leaves; a stone one of them has and the other
// lacks is the named trade of one of them or a finding. (Played once for each undisturbed
// lesson: many lessons differ only by their faults.)
class UndisturbedOracle {
 public:
  std::vector<EveryLessonRoom::Finding> Compare(const Lesson& lesson, const EveryLessonRoom& played) {
    const Lesson calm = Undisturbed(lesson);
    const std::string text = Text(calm);
    auto it = played_.find(text);
    if (it == played_.end()) {
      EveryLessonRoom room(calm);
      room.Play();
      it = played_.emplace(text, std::make_pair(room.Stones(), room.Traded())).first;
    }
    const std::set<EveryLessonRoom::Point>& stones = it->second.first;
    const std::set<EveryLessonRoom::Point>& traded = it->second.second;
    std::vector<EveryLessonRoom::Finding> findings;
    auto differs = [&](const std::set<EveryLessonRoom::Point>& has, const std::set<EveryLessonRoom::Point>& lacks,
                       const char* what) {
      for (const auto& p : has)
        if (!lacks.count(p) && !traded.count(p) && !played.Traded().count(p))
          findings.push_back({"undisturbed", std::string(what) + std::to_string(p.first) + "," +
                                                 std::to_string(p.second) + " (" + text + ")"});
    };
    differs(played.Stones(), stones, "a stone the lesson delivered whole does not leave, at ");
    differs(stones, played.Stones(), "no stone where the lesson delivered whole leaves one, at ");
    return findings;
  }

 private:
  std::map<std::string, std::pair<std::set<EveryLessonRoom::Point>, std::set<EveryLessonRoom::Point>>> played_;
};

std::string Findings(const std::vector<EveryLessonRoom::Finding>& findings) {
  std::string out;
  for (const auto& f : findings) out += "\n    " + f.kind + ": " + f.text;
  return out;
}

// The bound's lessons.
constexpr size_t kEveryLessonCount = 245622;

// The lessons found wrong once, each a row, with what was wrong: each must pass like every
// other lesson.
const struct Row {
  const char* lesson;
  const char* was;
} kRows[] = {
    // A member's message in flight at the cut, handed late on the new connection, took the
    // place of the gap's last message (lost) and was taken twice.
    {"up M rec Ss-lf cut Ss up M rec", "the gap's stone lost, the late one taken twice"},
    {"up M rec Xs-lb cut Ss up M rec", "the gap's stone taken as the hostile member's"},
    {"up M rec Ss-la cut up M Ss rec", "a late stone after the mark taken after the rebuild too"},
    {"up M rec Ss-la cut up M rec cut up M rec", "a late stone's place judged as the gap's a rebuild later"},
    {"up M rec Ts-lb cut Ss up M rec", "his late echo took the gap stone's place"},
    // A member's copy of the gap's last stone, his marks' echoes lost, took its place.
    {"up M rec cut Ss up M:e M2:e Xc0 rec", "the genuine stone taken as the copy (his second mark between)"},
    {"up M rec cut Ss up M:e M2 Xc0 rec", "the copy after the anchor"},
    {"up M rec cut Ss up M:x Xc0 cut up M rec",
     "the copy heard on a connection no mark placed found at the genuine stone: the gap's stone taken later"},
    {"up Ss M:e M2 rec", "his lost sync mark between: the held stone taken twice"},
    {"Ss up M:e M2:e Xc0 rec", "at the entry, the lesson's last stone before the window dropped"},
    {"up M rec Ts Lm:e Ts cut up M rec", "a heartbeat mark's echo lost between his stones: the second lost"},
    {"up Ss M:e rec Lm cut up Xc0 M rec", "a stone read as ahead of a late anchor past his lost mark"},
    // Copies handed twice.
    {"up Ss-2n M rec", "the copy taken for the stone, the stone set aside"},
    {"up M Ss-2n Ss rec", "a second copy between two held stones taken after the rebuild"},
    {"up M Ss-2n Xc0 rec", "a second copy took a member's copy's place"},
    {"up Ss-2n Xc0 M rec", "a member's copy set aside for the second copy"},
    {"up M:e Ss-2n rec", "a second copy on a connection no mark placed taken twice"},
    {"up M:e Ss-2x cut up M rec", "handed again on the next connection of the sync: taken there"},
    {"up M rec Ts-2x cut up M rec", "his stone handed again after his echo: taken as a member's"},
    {"up M rec Ss-2x Ts-e cut up M rec", "his stone, its echo lost, held as the next connection's and sent again"},
    // His messages alike.
    {"up M rec Ts-e Tr-lf cut up M rec", "his second click's late echo taken as a member's"},
    {"up M rec Ts Tr-c cut up M Xc0 rec", "his click into the cut not sent again: a member's copy counted as his"},
    {"up M rec Ts Tr-c Xc0-lb cut Ss up M rec", "the same, the copy handed late at its place"},
    {"up M Sb-2n Ss-2n Sb rec", "a second copy of a stone kept, a heartbeat dropped"},
    // The window's first connection.
    {"up M:e rec cut Ss up M rec", "a gap stone taken as the lesson before the window"},
    {"up M:e cut Ss up M rec", "the same, no record at the entry"},
    {"Ts up M:e Ss cut up M rec", "his lesson before the window judged as the gap's"},
    {"Ts up M:x Ss cut up M rec", "the same, the entry's mark never in the room"},
    // His hand kept past the share of a flood under his id.
    {"up F Sh-2n M rec", "his hand's second copy took the kept hand's place and was set aside: never shown"},
    // Floods past a share under the seated student's id: what the hold left out, lost for good.
    {"up M F rec", "a page the hold left out lost for good"},
    {"up M rec cut up F M rec", "the same at a reconnection"},
    // Seats: a seated student's stone is judged by the seat the room gave him at its place.
    {"up M rec Tk-e Ss cut up M rec", "his stone after his seat was taken (its echo lost) kept, the window's seat stale"},
    {"Tk up M Ss cut up M rec", "a stone held on an earlier connection judged by the seats as the window had them"},
    {"up M rec Tk-c cut up M Ss rec", "the lesson delivered whole took the seat before the stone, the room after it"},
    // His member entry after his first messages.
    {"up M rec Ss Tk cut up M J rec", "his stone judged at his entry by the seat he had then, not at its place"},
    {"up M F Ss J rec", "his entry took his stone the hold left out for heard: neither held nor left out, lost"},
    {"up F Sh J M rec", "the same for his hand"},
    // The record served while the window still heard: heartbeats heard after his hand raised
    // again took the places of those heard before it, and his raise was set aside as a copy.
    {"up Sb Sh Sh M Sb Sb srv Sh Sb rec", "his hand raised again shown lowered"},
};

TEST(ClassroomEveryLessonTest, TheRowsPass) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string(row.lesson) + " (was: " + row.was + ")");
    Lesson lesson;
    std::string error;
    ASSERT_TRUE(Parse(row.lesson, &lesson, &error)) << error;
    ASSERT_EQ(Text(lesson), row.lesson) << "a row is written as the generator writes it";
    EveryLessonRoom room(lesson);
    auto findings = room.Play();
    for (auto& f : UndisturbedOracle().Compare(lesson, room)) findings.push_back(std::move(f));
    EXPECT_TRUE(findings.empty()) << Findings(findings);
  }
}

// The generator makes every lesson of the bound once, each fault and token in some: how many
// lessons, how many hold each of them, and that no two lessons are alike. (A generator that
// stopped making one of them would check the rest and pass.)
TEST(ClassroomEveryLessonTest, TheGeneratorMakesEveryKindOfLessonOnce) {
  std::set<std::string> lessons;
  std::map<std::string, size_t> holding;
  size_t made = 0;
  EveryLesson(Bound(), [&](const Lesson& lesson) {
    ++made;
    const std::string text = Text(lesson);
    lessons.insert(text);
    std::set<std::string> tokens;
    for (const Token& t : lesson) {
      std::string token = Text(t);
      if (t.type == Token::kMessage) {
        token = token.substr(0, 2);
        if (t.what == What::kCopy || t.what == What::kCopyAsTeacher) token = token.substr(0, 2) + "j";
        if (t.fault != Fault::kNone) tokens.insert(std::string("-") + FaultName(t.fault));
      }
      tokens.insert(token);
    }
    for (const std::string& token : tokens) ++holding[token];
    Lesson parsed;
    std::string error;
    EXPECT_TRUE(Parse(text, &parsed, &error) && Text(parsed) == text) << text << ": " << error;
  });
  EXPECT_EQ(made, lessons.size()) << "a lesson made twice";
  EXPECT_EQ(made, kEveryLessonCount) << "the bound's lessons";
  for (const char* token : {"up", "M", "M:e", "M:x", "M2", "M2:e", "M2:x", "rec", "cut", "Lm", "Lm:e", "F", "Ts",
                            "Tr", "Tk", "Ss", "Sb", "Sh", "Ug", "Uh", "J", "Xs", "Xcj", "Xtj", "-e", "-c", "-lf", "-lb",
                            "-la", "-2n", "-2s",
                            "-2x"})
    EXPECT_GT(holding[token], 0u) << token;
}

// The check finds what is wrong: a rebuild that took a hostile member's stone it had heard
// (the room then has a stone the lesson delivered without faults has not, no trade: it was
// heard, and the same lesson played with every delivery whole leaves none there), that
// took after it a second copy heard before the sync's mark, or that lost his seat command
// (the stone of the student whose seat it took then stands).
TEST(ClassroomEveryLessonTest, TheCheckFindsAWrongRebuild) {
  auto kinds = [](const std::vector<EveryLessonRoom::Finding>& findings) {
    std::set<std::string> found;
    for (const auto& f : findings) found.insert(f.kind);
    return found;
  };
  {
    SCOPED_TRACE("a hostile member's stone heard live, taken");
    Lesson lesson;
    std::string error;
    ASSERT_TRUE(Parse("up M rec Xs cut up M rec", &lesson, &error)) << error;
    EveryLessonRoom room(lesson);
    room.ChangeWhatIsTaken(
        [](std::vector<SaidList>* takes) {
          if (takes->size() > 1) (*takes)[1] = Decode(StonePayload(51, 0));
        },
        nullptr);
    const auto found = kinds(room.Play());
    EXPECT_TRUE(found.count("place")) << "the place's take";
    EXPECT_TRUE(found.count("room")) << "the room's stones, no trade";
    EXPECT_TRUE(kinds(UndisturbedOracle().Compare(lesson, room)).count("undisturbed"))
        << "the room's stones against the lesson played with every delivery whole";
  }
  {
    SCOPED_TRACE("a second copy heard before the mark, taken after the rebuild");
    Lesson lesson;
    std::string error;
    ASSERT_TRUE(Parse("up Ss-2n M rec", &lesson, &error)) << error;
    EveryLessonRoom room(lesson);
    room.ChangeWhatIsTaken(nullptr, [](std::vector<ClassroomSync::Held>* held) {
      ClassroomSync::Held copy;
      copy.message.fromPeer = 1;
      copy.message.sender = kSeatedId;
      copy.message.payload = StonePayload(51, 0);
      copy.message.position = 1;
      copy.holdsPlace = true;
      held->insert(held->begin() + 1, copy);
    });
    EXPECT_TRUE(kinds(room.Play()).count("after"));
  }
  {
    SCOPED_TRACE("his seat command taken in nothing: the student's stone after it taken");
    Lesson lesson;
    std::string error;
    ASSERT_TRUE(Parse("up M rec Tk Ss cut up M rec", &lesson, &error)) << error;
    EveryLessonRoom room(lesson);
    room.ChangeWhatIsTaken(
        [](std::vector<SaidList>* takes) {
          if (takes->size() > 1) (*takes)[1].clear();
        },
        nullptr);
    const auto found = kinds(room.Play());
    EXPECT_TRUE(found.count("place")) << "the seat's place";
    EXPECT_TRUE(found.count("room")) << "the stone the seat refused";
  }
}

// What playing the lessons of a bound found: how many were played, found wrong (by the kinds of
// their findings), and let pass either way, and the named trades.
struct Played {
  size_t made = 0, lessons = 0, failed = 0, tolerated = 0;
  std::map<std::string, size_t> byKind;
  std::map<std::string, size_t> trades;
  double seconds = 0;
};
// Plays every lesson of the bound that `mine` takes (by the count made before it), each judged
// by its own truth and against itself delivered whole; the first `print` found wrong fail
// with their findings.
Played PlayEveryLesson(const Bound& bound, const std::function<bool(size_t made)>& mine, int print) {
  Played played;
  const auto start = std::chrono::steady_clock::now();
  UndisturbedOracle undisturbed;
  EveryLesson(bound, [&](const Lesson& lesson) {
    if (!mine(played.made++)) return;
    ++played.lessons;
    EveryLessonRoom room(lesson);
    auto findings = room.Play();
    for (auto& f : undisturbed.Compare(lesson, room)) findings.push_back(std::move(f));
    played.tolerated += room.Tolerated();
    for (const auto& trade : room.Trades()) played.trades[trade.first] += trade.second;
    if (findings.empty()) return;
    ++played.failed;
    std::set<std::string> kinds;
    for (const auto& f : findings) kinds.insert(f.kind);
    for (const auto& k : kinds) ++played.byKind[k];
    if (static_cast<int>(played.failed) <= print) ADD_FAILURE() << Text(lesson) << Findings(findings);
  });
  played.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const auto& trade : played.trades)
    std::printf("  the named trade: %zu x %s\n", trade.second, trade.first.c_str());
  return played;
}

// Every lesson within the bound, in kShards parts played side by side (the n-th lesson the
// generator makes in part n % kShards), each with its own figures; then, in kUnplacedShards
// parts more, the kUnplacedLessonCount lessons the same bound makes where a connection none
// of whose marks reached the room dies before its record at no cost of its own, and leaves
// out at the full price (the copy of a gap stone heard on such a connection, whose place
// only what it heard tells, needs more than the bound otherwise). KMV_EVERY_LESSON_COST,
// KMV_EVERY_LESSON_SEATS_COST and KMV_EVERY_LESSON_CONNECTIONS change the bound;
// KMV_EVERY_LESSON_PRINT=N prints the first N lessons found wrong; KMV_EVERY_LESSON_ONLY plays
// one lesson (in part 0).
constexpr size_t kShards = 3;
constexpr size_t kUnplacedShards = 1;
constexpr size_t kUnplacedLessonCount = 3719;
struct ShardFigures {
  size_t lessons;
  size_t tolerated;  // messages the window could not tell from one heard before, taken either way
  std::map<std::string, size_t> trades;
};
const std::string kTradeHandAgain =
    "a copy of a student's hand he sent before, handed again after the sync's mark, taken as sent again";
const std::string kTradeHandCopy = "a member's copy of a student's hand sent into a gap, taken as his";
const std::string kTradeLate =
    "a stone of a member at no seat handed late after the sync's mark, its place judged as the gap's";
const std::string kTradeLike = "a stone of a member at no seat just like one heard before it, its place judged as the gap's";
const std::string kTradeGap = "a stone of a member at no seat sent into a gap, taken as the seated student's";
const ShardFigures kShardFigures[kShards + kUnplacedShards] = {
    {81874, 7330, {{kTradeHandAgain, 91}, {kTradeHandCopy, 101}, {kTradeLate, 8}, {kTradeLike, 1}, {kTradeGap, 10742}}},
    {81874, 7704, {{kTradeHandAgain, 68}, {kTradeHandCopy, 95}, {kTradeLate, 9}, {kTradeGap, 10489}}},
    {81874, 7789, {{kTradeHandAgain, 69}, {kTradeHandCopy, 102}, {kTradeLate, 29}, {kTradeLike, 2}, {kTradeGap, 10594}}},
    {3719, 50, {{kTradeTwin, 6}, {kTradeGap, 278}}},
};

class ClassroomEveryLessonShardTest : public ::testing::TestWithParam<size_t> {};

TEST_P(ClassroomEveryLessonShardTest, EveryLessonWithinTheBoundPasses) {
  const bool unplaced = GetParam() >= kShards;
  const size_t shard = unplaced ? GetParam() - kShards : GetParam();
  const size_t shards = unplaced ? kUnplacedShards : kShards;
  Bound bound;
  if (unplaced) bound.unplacedDeathCost = 0;
  if (const char* cost = std::getenv("KMV_EVERY_LESSON_COST")) bound.cost = std::atoi(cost);
  if (const char* n = std::getenv("KMV_EVERY_LESSON_CONNECTIONS")) bound.connections = std::atoi(n);
  if (const char* seats = std::getenv("KMV_EVERY_LESSON_SEATS_COST")) bound.seatsCost = std::atoi(seats);
  const int print = std::getenv("KMV_EVERY_LESSON_PRINT") ? std::atoi(std::getenv("KMV_EVERY_LESSON_PRINT")) : 10;
  if (const char* only = std::getenv("KMV_EVERY_LESSON_ONLY")) {
    if (GetParam() != 0) return;
    Lesson lesson;
    std::string error;
    ASSERT_TRUE(Parse(only, &lesson, &error)) << error;
    EveryLessonRoom room(lesson);
    auto findings = room.Play();
    for (auto& f : UndisturbedOracle().Compare(lesson, room)) findings.push_back(std::move(f));
    EXPECT_TRUE(findings.empty()) << Text(lesson) << Findings(findings);
    return;
  }
  const Played played =
      PlayEveryLesson(bound, [shard, shards](size_t made) { return made % shards == shard; }, print);
  const size_t made = played.made, lessons = played.lessons, failed = played.failed, tolerated = played.tolerated;
  const std::map<std::string, size_t>& trades = played.trades;
  std::string kinds;
  for (const auto& k : played.byKind) kinds += " " + k.first + " " + std::to_string(k.second);
  std::printf("every lesson within %d connections, cost %d (%d with seats)%s, part %zu of %zu: %zu of %zu lessons, "
              "%zu wrong (%s), in %.1f s; %zu messages the window could not tell from one heard before taken "
              "either way\n",
              bound.connections, bound.cost, bound.seatsCost,
              unplaced ? ", an unplaced connection's death free" : "", shard, shards, lessons, made, failed,
              kinds.c_str(), played.seconds, tolerated);
  EXPECT_EQ(failed, 0u);
  // The bound's own figures: what the check lets pass is counted, and a change in how much
  // it lets pass is a change of the check (or of the sync) to look at.
  if (std::getenv("KMV_EVERY_LESSON_COST") || std::getenv("KMV_EVERY_LESSON_CONNECTIONS") ||
      std::getenv("KMV_EVERY_LESSON_SEATS_COST"))
    return;
  const ShardFigures& want = kShardFigures[GetParam()];
  EXPECT_EQ(made, unplaced ? kUnplacedLessonCount : kEveryLessonCount);
  EXPECT_EQ(lessons, want.lessons);
  EXPECT_EQ(tolerated, want.tolerated) << "messages taken either way";
  EXPECT_EQ(trades, want.trades);
}

// Every lesson the record is served amid (ServedAmidLikeMessages), in one part: the members'
// heartbeats and a student's hands heard before and after the record's end, the same bytes
// again and again. (KMV_EVERY_LESSON_PRINT as above.)
constexpr size_t kServedAmidCount = 72960;
constexpr size_t kServedAmidTolerated = 37882;
TEST(ClassroomEveryLessonTest, EveryLessonTheRecordIsServedAmidPasses) {
  const int print = std::getenv("KMV_EVERY_LESSON_PRINT") ? std::atoi(std::getenv("KMV_EVERY_LESSON_PRINT")) : 10;
  size_t served = 0;
  EveryLesson(ServedAmidLikeMessages(), [&](const Lesson& lesson) {
    served += std::any_of(lesson.begin(), lesson.end(), [](const Token& t) { return t.type == Token::kServed; });
  });
  const Played played = PlayEveryLesson(ServedAmidLikeMessages(), [](size_t) { return true; }, print);
  std::printf("every lesson the record is served amid: %zu lessons (%zu with the record served while he "
              "hears), %zu wrong, in %.1f s; %zu messages the window could not tell from one heard before "
              "taken either way\n",
              played.lessons, served, played.failed, played.seconds, played.tolerated);
  EXPECT_EQ(played.failed, 0u);
  EXPECT_EQ(played.lessons, kServedAmidCount);
  EXPECT_GT(served, 0u);
  EXPECT_EQ(played.tolerated, kServedAmidTolerated) << "messages taken either way";
  EXPECT_TRUE(played.trades.empty()) << "no delivery fault: no trade";
}

INSTANTIATE_TEST_SUITE_P(Parts, ClassroomEveryLessonShardTest, ::testing::Range<size_t>(0, kShards + kUnplacedShards),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return "Part" + std::to_string(info.param);
                         });

}  // namespace
