#pragma once

// The classroom's lesson-data synchronisation: what the teacher's window heard of the
// room's data channel, where each heard message lies in the service's channel record, and
// the steps of a sync after the entry or a reconnection. The window feeds it what happens
// (connection up or lost, a message heard, the record come down) and acts on its answers;
// it holds no widget and sends nothing itself.
//
// States of a sync (the window shows the sync toast in all but kLive):
//   kEntering        the room's first sync has not started: nothing was fetched yet
//   kWaitingForMark  the connection is up and a mark of the teacher's own went out (another
//                    every 2 s until one is heard); what is heard now lies in the record
//                    just before the mark heard back, and is held
//   kFetching        a mark of this connection came back (any one of them: the first may be
//                    lost on its way): the record, which holds it, comes down; what is heard
//                    now lies in the record after that mark, and is held
//   kRebuilding      the record is being applied (its manuals may be coming)
//   kLost            the connection is down: nothing is fetched or applied; the countdown
//                    runs; what was held stays held
//   kLive            in sync: what is heard is taken at once
//
// Anchors. A mark is a heartbeat carrying 64 random bits drawn for it alone
// (CommandManager::SendHeartbeatMark, and each heartbeat of a started lesson): no one else
// can send its bytes before the service relayed it, so its first copy in the record is the
// teacher's own, at an exact place. The socket hands over what the service recorded in the
// record's order and without a gap while one connection lasts, so between two marks heard
// on one connection the window's heard places and the record's are the same places, one
// for one, when both count alike. Where they do not (a hostile envelope read one way by the
// service and another by the window), the places between those two marks are judged by
// their commands alone, save the teacher's own heard there, found in order; nothing is
// ever taken whole for being like some earlier message of the teacher's. A message of his
// the window never heard back is the first copy of its bytes in the record: what the
// window heard from a member with those bytes (a copy made once the room relayed it) is
// found after it, never at its place.
//
// Invariants (checked where they are set):
//  - every lesson message heard, held or left out gets one heard index, in the order heard,
//    never reused: the live path notes what it took of it under that index (HeardPlaces);
//  - a connection period begins at the first index heard on its connection; marks heard on
//    it are its anchors, in heard order;
//  - the alignment of what a connection heard among the record's places goes in order,
//    gives each heard message at most one place, and keeps the connection's marks at their
//    places as fixed points;
//  - what a connection heard before its first anchor is placed back from it one for one,
//    save a message the record lacks there that is the teacher's own (a late echo) or
//    bytes the window heard at another index too (a second delivery, next to its first
//    copy or not, on this connection or an earlier one): it holds no place, moves no other
//    place, is never taken after the rebuild, and every later rebuild aligns without it
//    (aside_); where the anchor's own echo came late, what the room relayed after the
//    anchor and was heard before it holds its places right after the anchor; any other
//    difference holds its place, judged there by its commands;
//  - a place no heard message was given lies before the window, in the gap (judged by its
//    commands, or the teacher's own found there), or among what is held;
//  - a connection none of whose anchors the record holds begins at the last place, around
//    its mark or at the record's end, from which all it heard reads (a copy of what it heard
//    first may stand before it); that place is kept, and every later rebuild places what
//    the connection heard from it (the record only grows), so that what the window heard on
//    a connection no mark of which reached the room keeps its places and is never taken
//    for the gap's; his late echo heard on such a connection whose message a rebuild found
//    at a place of his own holds that place only (aside_: no place of the connection, each
//    own place matched to one echo at the most);
//  - an earlier connection of the sync (not the window's first) none of whose marks the
//    record holds is read in order before the next one's first place: from the first start
//    that reads, save where what it reads there is a message the gate refuses from its
//    sender (then the last), so that a member's copy it heard of a gap's message never takes
//    that message's place; his echo of a message not heard back is known by his own
//    tracking and read at no place;
//  - held messages are taken only after the rebuild that the sync ends with, once each,
//    with their senders, in the order heard;
//  - a message a hold left out past its share keeps its sender (HeardPlaces, no payload)
//    until something takes it: where a record holds the bytes heard at its place, that copy
//    is judged as his, after the rebuild among the held in the order heard (the current
//    connection) or at its place (an earlier one), never as the gap's;
//  - a record is applied only in kFetching of the sync that asked for it (its generation),
//    and a rebuild ends only in kRebuilding of its generation: a loss between ends both.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "classroom/model/channel_record.h"
#include "command/command_manager.h"
#include "command/heard_places.h"

// The steps of the alignment that need only the record and what was heard.
namespace classroom_alignment {

// What the window heard at one index, as the alignment weighs it.
struct HeardAt {
  bool known = false;  // what was heard there is known (noted, or held)
  uint64_t digest = 0;
  bool own = false;    // the teacher's own
  bool again = false;  // its bytes were heard at another index too, under its sender
  uint64_t sender = 0; // who it was from (a digest of the id it named), 0 where not kept
  bool unechoed = false;  // his own, one of his messages not heard back until now
};

// Each mark's first place in the record (-1 where the record lacks it): no one else can send
// a mark's bytes before the room relayed it, so its first copy is the genuine one.
std::vector<int64_t> FirstPlaces(const std::vector<std::string>& recorded,
                                 const std::vector<std::string>& marks);

// What a connection heard before its first anchor (`heard`, in heard order; the anchor at
// record place `anchorPlace` of `record`, payload digests; no place up to `lastGiven` is
// free), aligned back from the anchor: each heard message at the place before the one heard
// after it, the places of his own messages and marks the window never heard back (`his`)
// passed over. A heard message the record does not hold there moves no place: the teacher's
// own (his late echo, or a copy of his bytes) and bytes heard at another index too (a second
// delivery) hold none; one whose bytes the record holds at an earlier place not given was in
// flight when the link died and handed late: it is that place (*late gets (index in heard,
// place), in heard order), the places between it and the anchor the gap's; any other
// difference holds its place. Of equal bytes heard in a row, those past what the record holds
// there in a row are the later copies, held nowhere; an echo of his (`unechoed`) holds only
// a place of his messages' first copies (`hisFirst`), another copy of its bytes being a
// member's. Save where the last heard is not the
// record's before the anchor and the fewest last heard read, place for place, as the record
// right after it, with what was heard next after the anchor (`next`, known = false for none)
// after them (the anchor's own echo came late, behind messages the room relayed after it):
// those hold the places after the anchor (HeardAheadOfTheAnchor says how many). Appends
// (index in heard, place) in heard order to *placed and the indexes holding no place to
// *aside; returns the place of the connection's first.
size_t HeardAheadOfTheAnchor(const std::vector<uint64_t>& record, int64_t anchorPlace,
                             const std::vector<HeardAt>& heard, const HeardAt& next,
                             const std::vector<int64_t>& his = {});
int64_t AlignBeforeAnchor(const std::vector<uint64_t>& record, int64_t lastGiven,
                          int64_t anchorPlace, const std::vector<HeardAt>& heard,
                          std::vector<std::pair<size_t, int64_t>>* placed,
                          std::vector<size_t>* aside, const HeardAt& next = HeardAt(),
                          const std::vector<int64_t>& his = {},
                          std::vector<std::pair<size_t, int64_t>>* late = nullptr,
                          const std::vector<int64_t>& hisFirst = {});

}  // namespace classroom_alignment

class ClassroomSync {
 public:
  enum class State { kEntering, kWaitingForMark, kFetching, kRebuilding, kLost, kLive };

  // A lesson message heard while the window syncs, with its heard index in its position.
  struct Held {
    HeardLessonMessage message;
    bool holdsPlace = false;
  };

  // What hearing one message asks of the window.
  enum class Heard {
    kLive,       // take it now
    kHeld,       // held until the rebuild ends
    kLeftOut,    // past the hold's bound: note it as taken in nothing
    kMarkHeard,  // held, and the sync's mark came back: fetch the record
  };

  // What a rebuild takes of the record, and the own messages it finds there.
  struct Plan {
    classroom_record::RebuildView view;
    // The record's lesson payloads after the last place the live path took before the cut,
    // then the held messages' (what CommandManager::ResendUnrecorded weighs).
    std::vector<std::string> recordedSinceCut;
    // The heard index of each held message of an earlier connection judged from its sender
    // (view.judged, in the same order): the window notes each as heard and taken so, so
    // that a later rebuild, which finds it among the places heard, takes it alike.
    std::vector<int64_t> judgedHeard;
    // Each held message of an earlier connection whose place the record shows to be the
    // teacher's own (its echo, held there): its heard index and payload, noted as his own
    // and taken whole, so that a later rebuild takes it so too.
    std::vector<std::pair<int64_t, std::string>> ownHeard;
    // Each held message that holds no place of the record (a second delivery of one that
    // holds its place elsewhere, or his late echo): its heard index and payload, noted as
    // heard and taken in nothing; it is not taken after the rebuild.
    std::vector<std::pair<int64_t, std::string>> asideHeard;
  };

  State state() const { return state_; }
  uint64_t generation() const { return generation_; }
  bool live() const { return state_ == State::kLive; }
  // Whether a mark of the current connection was heard: what is heard on it has a place.
  bool Anchored() const { return !periods_.back().anchors.empty(); }
  size_t HeldCount() const { return held_.size() - dropped_.size(); }
  // Whether a message of these record bytes is held now.
  bool Holds(const std::string& payload) const {
    for (size_t i = 0; i < held_.size(); ++i)
      if (!dropped_.count(i) && held_[i].message.payload == payload) return true;
    return false;
  }
  size_t HeldBytes() const {
    size_t bytes = 0;
    for (const Held& held : held_) bytes += held.message.payload.size();
    return bytes;
  }
  // How many lesson messages holding a place the window heard so far.
  int64_t HeardCount() const { return nextHeard_; }
  // The first index of the sync under way, or of the last one once live.
  int64_t SyncFirstHeard() const { return syncFirstHeard_; }

  // The connection came up (the first join, or back after a loss): a sync begins, of a new
  // generation; the window sends its mark then (MarkSent).
  void ConnectionUp();
  // The mark sent for this sync; "" when none went (no echoing channel): fetch at once.
  // True when the record is to be fetched now.
  bool MarkSent(std::string payload);
  // Every mark the window sent and never heard back (the lesson's heartbeats among them),
  // as the command store keeps them, for the next plan: where the record holds one, it
  // holds none of what was heard.
  void MarksNotHeardBack(std::vector<std::string> marks) { marksNotHeardBack_ = std::move(marks); }
  // The bounded wait for the mark of `generation` is over; true when the record is to be
  // fetched now, without it.
  bool MarkWaitOver(uint64_t generation);
  // The connection is down: a download or rebuild under way is given up.
  void ConnectionLost();

  // Whose room in the hold a message heard while syncing takes (the window judges it by
  // what the room knows): the window's own (its marks and its messages not heard back)
  // are kept whole, each once; every other message counts in its claim's share, within
  // the bound, save a seated player's move (HeldShares) and his hand.
  struct Claim {
    bool own = false;
    // How many messages of these bytes the window sent and has not heard back: an own
    // message is held as his that many times at most, each later copy as someone else's.
    int ownCopies = 1;
    HoldClaim hold;
    // A student's own hand, named by him, whether he sits or not ("" none). It names its student and harms no one, and only his last one
    // tells how he left it: past his share and the bound, his last hand is kept (each one
    // kept so replaces the one before it), so that no flood, not even one under his own
    // id, pushes out how he last set his hand.
    std::string hand;
  };
  // One lesson message heard, its sender and payload in *message; holdsPlace: it is a
  // place of the record; mark: it is a mark this window sent, heard under its own id.
  // claim: its room in the hold (none: a mark is the own, any other message counts in
  // the share of the id it names). Fills message->position with its heard index (-1 when
  // it holds no place). superseded: where this message is a hand kept past the share in
  // the place of an earlier one, that earlier one is no longer held and comes back here
  // (its position -1 when none), to be noted as taken in nothing.
  Heard Hear(HeardLessonMessage* message, bool holdsPlace, bool mark,
             const Claim* claim = nullptr, HeardLessonMessage* superseded = nullptr);
  // A message came that the window reads as no lesson message (an envelope it cannot read
  // or that names no lesson message): a service that reads it otherwise records it, a place
  // the window never heard between the ones it heard.
  void HeardUnread() { ++unreadPending_; }

  // Whether the record of a fetch of `generation` is taken now.
  bool TakesRecord(uint64_t generation) const;
  // Whether a record that came down lags behind the room: the sync's mark came back, so
  // the service had recorded it, yet the record ends before it (served from a copy not
  // brought up to date yet). Rebuilt from it, the cut's gap would be missing.
  bool RecordLagsTheMark(const std::vector<std::string>& recorded) const;
  // The record came (its lesson payloads, member marks passed over); the rebuild's plan,
  // given what the live path made of each index heard and the own messages not heard back
  // (CommandManager::UnechoedPayloads). fetched: the record came down at all.
  // takenOf: what the gate takes of a held message from its sender, as a payload ("" none);
  // held messages of an earlier connection of this sync are taken at their record places
  // so (without it, judged by their commands alone), and so are the record's copies of
  // what a hold left out (leftOut: never judged where it was heard, so a move of his is
  // judged by the seats at its place alone, not by his seat now).
  using TakenOf = std::function<std::string(const HeardLessonMessage&, bool leftOut)>;
  Plan PlanRebuild(const std::vector<std::string>& recorded, const HeardPlaces& heard,
                   const std::vector<std::string>& ownKept, bool fetched,
                   const TakenOf& takenOf = nullptr);
  // What of the invariants above the plan just made breaks (the record, what was heard and
  // his own messages it was made from; called before FinishRebuild): one line a fault,
  // none when it keeps them all. Every heard index names at most one place and is taken at
  // most once (at its place, after the rebuild, or in nothing); the places' indexes rise
  // with the places, save his late echoes; each mark a period's anchors found lies at its
  // first copy; what lies before the window is a prefix and what is held a suffix; what
  // holds no place has its bytes in the record or heard at another index.
  std::vector<std::string> PlanFaults(const Plan& plan, const std::vector<std::string>& recorded,
                                      const HeardPlaces& heard) const;
  // The record of this sync did not come: the boards stay as they are and the held
  // messages are taken after them (a reconnection's sync only).
  void RebuildWithoutRecord();
  // Whether a rebuild may end now (its batch of manuals came, or it had none).
  bool RebuildMayFinish() const;
  // The rebuild ended: the held messages to take, in order; the window is live.
  std::vector<Held> FinishRebuild();

  // What a sync holds at the most of the messages that are not the window's own.
  static constexpr size_t kMaxHeldMessages = CommandManager::kMaxHeldMessages;
  // The students whose last hand a sync keeps past the shares, at the most.
  static constexpr size_t kMaxKeptHands = 256;
  // What one connection keeps of the marks it sent, at the most.
  static constexpr size_t kMaxMarksSent = 64;

 private:
  // The steps of PlanRebuild, in order, on its working state.
  struct Rebuild;
  struct Period;
  // his: the places of his own messages and marks the window never heard back;
  void FindHisUnheard(Rebuild* rebuild, const std::vector<std::string>& ownKept) const;
  // anchor: each period's marks where the record holds them (and where the record holds
  // those never heard back: his, among what was heard);
  void FindAnchors(Rebuild* rebuild) const;
  // align: each period's heard indexes among the record's places;
  void Align(Rebuild* rebuild);
  // (within align) set aside what a connection heard after its first mark that the record
  // holds elsewhere;
  void SetAsideWhatTheRecordHoldsElsewhere(Rebuild* rebuild, int64_t hFrom, int64_t hTo,
                                           int64_t gapFrom, int64_t firstPlace, bool ended);
  // (within align) where an earlier connection none of whose marks the record holds began;
  int64_t ReadEarlierConnection(Rebuild* rebuild, const Period& period, int64_t end, int64_t before);
  // place what was handed late at its own place;
  void PlaceLate(Rebuild* rebuild);
  // class the places: before the window, and held from the current connection's start;
  void ClassPlaces(Rebuild* rebuild, bool fetched);
  // gather the resend: the own messages found in the gap, and what was recorded since;
  void GatherResend(Rebuild* rebuild, const std::vector<std::string>& ownKept);
  // judge the gap's held messages: those of an earlier connection at their places, the
  // rest taken after the rebuild.
  void JudgeHeld(Rebuild* rebuild, const TakenOf& takenOf);
  // judge what the hold left out past its share as its sender's: on an earlier connection
  // at its place, on the current one after the rebuild among the held (CopiesOfTheLeftOut).
  void JudgeLeftOut(Rebuild* rebuild, const TakenOf& takenOf);
  std::vector<Held> CopiesOfTheLeftOut(Rebuild* rebuild) const;
  // (within judge) what the hold left out at heard index h, noted as taken in nothing;
  bool LeftOutOfTheHold(const Rebuild& rebuild, int64_t h) const;

  struct Anchor {
    int64_t heard = 0;
    std::string payload;
  };
  struct Period {
    int64_t firstHeard = 0;
    std::vector<Anchor> anchors;
    // The sync marks sent on it, at most kMaxMarksSent: where the record holds one never heard
    // back, it holds none of what was heard, and the connection began before the first.
    std::vector<std::string> marksSent;
    // The record place of its first index, where a rebuild found it with no anchor of it in
    // the record (-1 none): later rebuilds place the connection from there.
    int64_t start = -1;
  };

  State state_ = State::kEntering;
  uint64_t generation_ = 0;
  // The next heard index.
  int64_t nextHeard_ = 0;
  // One per connection, oldest first; the first begins at index 0.
  std::vector<Period> periods_{Period()};
  // The first index of the sync under way: what was heard before it was taken live.
  int64_t syncFirstHeard_ = 0;
  // The first index heard once the record was asked for (what may come after it was served).
  int64_t fetchedFrom_ = 0;
  // The sync's first mark, and the mark of this connection heard back that ended the wait
  // ("" none yet): the record must hold the one heard.
  std::string syncMark_;
  std::string heardMark_;
  std::vector<Held> held_;
  // The index in held_ of each student's last hand kept past his share, and the entries of
  // held_ a later hand replaced (emptied; dropped from held_ before it is read).
  std::unordered_map<std::string, size_t> keptHands_;
  std::set<size_t> dropped_;
  void DropReplacedHands();
  // The held messages that are not the window's own, bounded in all and per share.
  HeldShares heldMembers_{kMaxHeldMessages, CommandManager::kMaxHeldMessageBytes};
  // The digests of the own messages held, each with how many times: a copy past what the
  // window sent is not the own.
  std::unordered_map<uint64_t, int> ownHeld_;
  // The record's places before the window's first connection when no anchor of its first
  // period was ever found in a record (-1 no record came yet).
  int64_t placesBeforeWindow_ = -1;
  // The record places a rebuild found to hold the teacher's own messages whose echo never
  // came, with their digests: a later rebuild takes them as his again (the window never
  // heard them, and they are no longer waiting for their echo).
  std::unordered_map<int64_t, uint64_t> ownPlaces_;
  // The heard indexes a rebuild found to hold no place of the record (a second delivery,
  // his late echo, what was handed late): every later rebuild aligns without them.
  std::set<int64_t> aside_;
  std::vector<std::string> marksNotHeardBack_;
  // Who each heard index came from (SenderDigest: the id its envelope named).
  static uint64_t SenderDigest(const HeardLessonMessage& message);
  std::vector<uint64_t> senders_;
  // What a connection was handed late (in flight when the one before it died), by heard
  // index: the record place it is (PlaceLate). One place per index aside_ holds for it, so
  // it grows no faster than what was heard: an index kept aside with its place forgotten
  // would leave that place to be judged as the gap's, by its commands alone, and a flood
  // heard ahead of a member's message would have his refused stone taken so.
  std::unordered_map<int64_t, int64_t> lateAt_;
  void SetAsideAsLate(int64_t heard, int64_t place);
  // How many messages the window read as none came on its connection right before a heard
  // index, by that index (one note an index at the most, so it grows no faster than what was
  // heard): what a connection heard after them may lie as many record places further on.
  std::unordered_map<int64_t, int64_t> unreadBefore_;
  int64_t unreadPending_ = 0;
};
