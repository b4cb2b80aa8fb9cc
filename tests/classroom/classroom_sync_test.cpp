// The classroom sync's places: a room whose record and whose teacher's window are both
// kept by the test (the ground truth of which record place each heard message is), fed to
// the sync as the window feeds it; after each rebuild every place the sync gives a heard
// index must be the message heard under that index, and every other place must be judged
// as the rows say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../channel/scripted_channels.h"
#include "channel/lesson_channel_holder.h"
#include "classroom/model/classroom_sync.h"
#include "command/command_manager.h"
#include "command/heard_places.h"

namespace {

using classroom_record::PlaceSource;

// The rebuild's plan, which must keep every invariant the sync states.
ClassroomSync::Plan CheckedPlan(ClassroomSync& sync, const std::vector<std::string>& recorded,
                                const HeardPlaces& heard, const std::vector<std::string>& ownKept,
                                bool fetched, const ClassroomSync::TakenOf& takenOf = nullptr) {
  ClassroomSync::Plan plan = sync.PlanRebuild(recorded, heard, ownKept, fetched, takenOf);
  const std::vector<std::string> faults = sync.PlanFaults(plan, recorded, heard);
  for (const std::string& fault : faults) ADD_FAILURE() << "the plan: " << fault;
  return plan;
}

// The room, the service's record of it and the teacher's window. A payload that starts
// with 'R' is one the window's gate refuses whole. The window's marks are drawn, kept and
// recognised by the command store itself (on a scripted channel that echoes): a message is
// a mark only as the window decides it, under the teacher's id and one of the marks it sent
// on this connection.
class SyncRoom {
 public:
  SyncRoom() {
    holder_.Holder()->CreateDataChannel(1, 1)->SetChannelName("lesson");
    Commands()->ForgetSentMarks();
  }
  static CommandManager* Commands() { return CommandManager::GetInstance(); }

  ClassroomSync sync;
  HeardPlaces heard;
  std::vector<std::string> record;
  // The heard index of each record place the window heard (-1 not heard).
  std::vector<int64_t> truth;
  bool connected = false;
  std::vector<std::string> unechoed;
  // The plan of the last Rebuild, and what it left to take after it.
  ClassroomSync::Plan lastPlan;
  std::vector<std::string> takenAfter;
  std::vector<std::string> marks;

  // A member (or, own, the teacher) sends payload; the service records it and relays it to
  // the window while it is connected.
  void Send(const std::string& payload, bool own = false) {
    record.push_back(payload);
    truth.push_back(-1);
    if (connected) Hear(record.size() - 1, own);
  }
  // A member's message the service records as a place and the window reads as none (an
  // envelope the two read differently): never heard.
  void Unread(const std::string& payload) {
    record.push_back(payload);
    truth.push_back(-1);
  }
  // The window's own message reaches the room, which records and relays it, and its echo
  // is lost on the way back: the window keeps it as not heard back.
  void SendEchoLost(const std::string& payload) {
    unechoed.push_back(payload);
    record.push_back(payload);
    truth.push_back(-1);
  }
  // The window's own message sent into a cut it has not noticed: not recorded, kept.
  void SendIntoCut(const std::string& payload) { unechoed.push_back(payload); }
  // The window's own message reaches the service, which records it, and the cut comes
  // before its echo: the window keeps it as not heard back.
  void CutAfterSendingOwn(const std::string& payload) {
    SendEchoLost(payload);
    Cut();
  }
  // The teacher's window sends a mark (a heartbeat of the lesson, or the sync's); echoed:
  // its echo comes back before the window notices a cut.
  std::string Mark(bool forSync = false, bool echoed = true) {
    const std::string mark = Commands()->SendHeartbeatMark();
    EXPECT_FALSE(mark.empty()) << "the scripted channel echoes";
    if (forSync) sync.MarkSent(mark);
    marks.push_back(mark);
    record.push_back(mark);
    truth.push_back(-1);
    if (connected && echoed) Hear(record.size() - 1, true);
    return mark;
  }
  void Cut() {
    connected = false;
    sync.ConnectionLost();
  }
  // The connection is back (the sync's mark goes out next): as the window begins a sync.
  void Back() {
    connected = true;
    sync.ConnectionUp();
    Commands()->ForgetSentMarks();
  }
  // The room entered, its first sync over.
  void Enter() {
    Back();
    Mark(true);
    Rebuild();
  }
  // A cut, and the connection back with the sync's mark sent: the record comes next.
  void Reconnect() {
    Cut();
    Back();
    Mark(true);
  }
  // The record comes down (or not) and the rebuild ends; the held messages are then taken
  // by the live path. The places as the sync found them.
  std::vector<classroom_record::RecordPlace> Rebuild(bool fetched = true,
                                                     const ClassroomSync::TakenOf& takenOf = nullptr) {
    const ClassroomSync::Plan plan = Plan(fetched, takenOf);
    lastPlan = plan;
    takenAfter.clear();
    for (const ClassroomSync::Held& held : sync.FinishRebuild()) {
      takenAfter.push_back(held.message.payload);
      TakeLive(held.message.position, held.message.payload, held.message.fromPeer == 0);
    }
    unechoed.clear();
    return plan.view.places;
  }
  // The rebuild's plan, noted as the window notes it when the record comes (a loss may end
  // the rebuild before it is over).
  ClassroomSync::Plan Plan(bool fetched = true, const ClassroomSync::TakenOf& takenOf = nullptr) {
    const ClassroomSync::Plan plan = CheckedPlan(sync, fetched ? record : std::vector<std::string>(),
                                                      heard, unechoed, fetched, takenOf);
    // As the window notes them: what the rebuild found at the places of messages held on an
    // earlier connection of the sync.
    for (size_t i = 0; i < plan.judgedHeard.size() && i < plan.view.judged.size(); ++i) {
      heard.NoteHeard(plan.judgedHeard[i], plan.view.judged[i].first, false);
      if (plan.view.judged[i].second != plan.view.judged[i].first)
        heard.NoteTaken(plan.judgedHeard[i], plan.view.judged[i].second);
    }
    for (const auto& own : plan.ownHeard) heard.NoteHeard(own.first, own.second, true);
    for (const auto& aside : plan.asideHeard) {
      heard.NoteHeard(aside.first, aside.second, false);
      heard.NoteTaken(aside.first, std::string());
    }
    return plan;
  }
  // A message under the teacher's id that the service records and relays while the window
  // syncs, which the window claims as his own: it has `copies` messages of these bytes not
  // heard back.
  void SendUnderHisId(const std::string& payload, int copies) {
    record.push_back(payload);
    truth.push_back(-1);
    HeardLessonMessage message;
    message.fromPeer = 0;
    message.payload = payload;
    ClassroomSync::Claim claim;
    claim.own = copies > 0;
    claim.ownCopies = copies;
    claim.hold.share = "teacher";
    sync.Hear(&message, true, false, &claim);
    truth.back() = message.position;
  }
  // The window hears again, on the connection it has now, the message the record holds at
  // `place` (a second delivery of it): under the teacher's id as his own (his window sent
  // it and has not heard it back), or as a member's.
  void HearAgain(size_t place, bool his) {
    HeardLessonMessage message;
    message.fromPeer = his ? 0 : 1;
    message.payload = record[place];
    ClassroomSync::Claim claim;
    claim.own = his;
    claim.hold.share = his ? "teacher" : "member";
    if (sync.Hear(&message, true, false, &claim) == ClassroomSync::Heard::kLive)
      TakeLive(message.position, message.payload, his);
  }
  // Places as letters: B before the window, H heard, O own, U unknown, K held, J judged.
  static std::string Letters(const std::vector<classroom_record::RecordPlace>& places) {
    std::string letters;
    for (const auto& place : places) letters += Letter(place.source);
    return letters;
  }
  static char Letter(PlaceSource source) {
    switch (source) {
      case PlaceSource::kBeforeWindow: return 'B';
      case PlaceSource::kHeard: return 'H';
      case PlaceSource::kOwn: return 'O';
      case PlaceSource::kUnknown: return 'U';
      case PlaceSource::kHeld: return 'K';
      case PlaceSource::kJudged: return 'J';
    }
    return '?';
  }
  // Every heard place the sync found is the message heard under its index.
  void ExpectHeardPlacesTrue(const std::vector<classroom_record::RecordPlace>& places) const {
    for (size_t q = 0; q < places.size(); ++q) {
      if (places[q].source != PlaceSource::kHeard) continue;
      EXPECT_EQ(places[q].heard, truth[q]) << "place " << q << " " << record[q];
    }
  }

 private:
  // As the window hears a lesson message: under the teacher's id (own), it is a mark when
  // the command store knows it as one it sent on this connection.
  void Hear(size_t place, bool own) {
    HeardLessonMessage message;
    message.fromPeer = own ? 0 : 1;
    message.payload = record[place];
    const bool mark = own && Commands()->TakeSentMark(message.payload);
    const ClassroomSync::Heard result = sync.Hear(&message, true, mark);
    truth[place] = message.position;
    if (result == ClassroomSync::Heard::kLive) TakeLive(message.position, message.payload, own);
    if (result == ClassroomSync::Heard::kLeftOut) {
      heard.NoteHeard(message.position, message.payload, false);
      heard.NoteTaken(message.position, std::string());
    }
  }
  void TakeLive(int64_t index, const std::string& payload, bool own) {
    heard.NoteHeard(index, payload, own);
    if (!own && !payload.empty() && payload[0] == 'R') heard.NoteTaken(index, std::string());
  }
  ScriptedHolder holder_;
};

// The letters the cases below compare name the sources a real rebuild finds: a lesson
// before the window, a student's message heard, the teacher's own sent into a cut, a gap's
// message, and what was held while syncing.
TEST(ClassroomSyncLettersTest, LettersNameTheSources) {
  SyncRoom room;
  room.Send("board", true);
  room.Enter();
  room.Send("s1");
  room.Mark();
  room.CutAfterSendingOwn("own-stone");
  room.Send("gap");
  room.Back();
  room.Mark(true);
  room.Send("held");
  const auto places = room.Rebuild();
  const std::vector<PlaceSource> sources = {
      PlaceSource::kBeforeWindow, PlaceSource::kHeard, PlaceSource::kHeard,
      PlaceSource::kHeard,        PlaceSource::kOwn,   PlaceSource::kUnknown,
      PlaceSource::kHeld,         PlaceSource::kHeld};
  ASSERT_EQ(places.size(), sources.size());
  for (size_t q = 0; q < places.size(); ++q)
    EXPECT_EQ(places[q].source, sources[q]) << "place " << q << " " << room.record[q];
  EXPECT_EQ(SyncRoom::Letters(places), "BHHHOUKK");
}

// The teacher's last heartbeat before a cut reached the room, its echo lost with the cut;
// after the reconnection, before the sync's mark comes back, a member sends its bytes again
// under the teacher's id. Only a mark sent on this connection anchors it: the replay is a
// message held like any other, the gap is not taken for heard, the teacher's stone sent
// into the cut is found as his own and a move sent into the gap is judged there.
TEST(ClassroomSyncTest, AHeartbeatReplayedInTheTeachersNameAnchorsNothing) {
  SyncRoom room;
  room.Enter();
  room.Send("s1");
  room.Mark();
  const std::string last = room.Mark(false, /*echoed=*/false);
  room.CutAfterSendingOwn("own-stone");
  room.Send("gap-move");
  room.Back();
  room.Send(last, /*own=*/true);  // the replay
  EXPECT_EQ(room.sync.state(), ClassroomSync::State::kWaitingForMark);
  room.Mark(true);
  const auto places = room.Rebuild();
  room.ExpectHeardPlacesTrue(places);
  EXPECT_EQ(SyncRoom::Letters(places), "HHHUOUKK");
}

// The students' heartbeats are all the same bytes and come through every sync: the places
// are found by the teacher's marks, never by likeness, so the stone a seated student played
// after them is his at the next rebuild, at its own place.
TEST(ClassroomSyncTest, IdenticalHeartbeatsThroughTheSyncsKeepEveryPlace) {
  SyncRoom room;
  room.Send("a", true);
  room.Send("b", true);
  room.Back();  // the first entry
  room.Send("hb");
  room.Send("hb");
  room.Mark(true);
  room.Send("hb");
  room.Send("hb");
  auto places = room.Rebuild();
  EXPECT_EQ(SyncRoom::Letters(places), "BBKKKKK");
  room.Send("hb");
  room.Send("stone");
  room.Send("hb");
  room.Mark();
  room.Send("hb");
  room.Cut();
  room.Send("hb");
  room.Send("Rclear");
  room.Back();
  room.Send("hb");
  room.Mark(true);
  room.Send("hb");
  places = room.Rebuild();
  EXPECT_EQ(SyncRoom::Letters(places), "BBHHHHHHHHHHUUKKK");
  room.ExpectHeardPlacesTrue(places);
}

// Where the window and the record count the places between two marks apart (an envelope
// the two read differently), what the window heard there is found by its bytes, in order,
// and taken as it was taken then: the teacher's own whole, a student's byte copy of it as
// the gate took it from him (not as his); a place the window never heard there is judged
// by its commands alone. The places around them are still found one for one. Where his
// echoes were lost (two clears clicked alike, each its own message), the student's copy
// heard is at its own place, after his, at this rebuild and the next, whether a mark of his
// came back after it or the link was cut first (the record then read one for one from the
// last mark); each of his clears is found where the record has it, so the resend finds
// both there and sends neither again. (The copy took his first clear's place: the resend,
// finding that clear at the copy, sent the second one again.)
TEST(ClassroomSyncTest, PlacesCountedApartAreJudgedSaveTheTeachersOwn) {
  enum His { kHeardBack, kEchoesLostThenAMark, kEchoesLostThenTheCut };
  const struct {
    const char* name;
    His his;
    const char* letters;
  } cases[] = {
      {"his clear heard back", kHeardBack, "HHHOHHHK"},
      {"his two clears' echoes lost, a mark of his back after the copy", kEchoesLostThenAMark, "HHHOOHHHK"},
      {"his two clears' echoes lost, the link cut after the copy", kEchoesLostThenTheCut, "HHHOOHK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SyncRoom room;
    room.Enter();
    room.Send("s1");
    room.Mark();
    if (c.his == kHeardBack) {
      room.Send("own-clear", true);
      room.Send("own-clear");  // a student's byte copy
    } else {
      room.SendEchoLost("own-clear-1");
      room.SendEchoLost("own-clear-2");
      room.Send("own-clear-1");  // a student's byte copy
    }
    if (c.his != kEchoesLostThenTheCut) {
      room.Send("x");
      // The window heard one place the record does not keep.
      room.record.erase(room.record.end() - 1);
      room.truth.erase(room.truth.end() - 1);
      room.Mark();
      room.Send("s2");
    }
    room.Reconnect();
    const std::vector<std::string> his = room.unechoed;
    const auto places = room.Rebuild();
    EXPECT_EQ(SyncRoom::Letters(places), c.letters);
    room.ExpectHeardPlacesTrue(places);
    // The resend finds each of his messages, in order, in what the record has of them.
    size_t found = 0;
    for (const std::string& payload : room.lastPlan.recordedSinceCut)
      if (found < his.size() && payload == his[found]) ++found;
    EXPECT_EQ(found, his.size()) << "his messages the resend would send again";
    room.Send("s3");
    room.Mark();
    room.Reconnect();
    const auto next = room.Rebuild();
    room.ExpectHeardPlacesTrue(next);
    const std::string before = std::string(c.letters).substr(0, std::string(c.letters).size() - 1);
    EXPECT_EQ(SyncRoom::Letters(next).substr(0, before.size()), before) << "the next rebuild";
  }
}

// A flood past the hold's bound while the window syncs: the messages left out keep their
// places (taken in nothing), so what is heard after them is found at its own.
TEST(ClassroomSyncTest, MessagesLeftOutOfAFullHoldKeepTheirPlaces) {
  SyncRoom room;
  room.Enter();
  room.Cut();
  room.Back();
  for (size_t i = 0; i < ClassroomSync::kMaxHeldMessages + 5; ++i) room.Send("Rflood");
  room.Mark(true);
  auto places = room.Rebuild();
  room.Send("stone");
  room.Mark();
  room.Reconnect();
  places = room.Rebuild();
  room.ExpectHeardPlacesTrue(places);
  ASSERT_EQ(places.size(), room.record.size());
  const size_t stone = ClassroomSync::kMaxHeldMessages + 7;
  ASSERT_EQ(room.record[stone], "stone");
  EXPECT_EQ(places[stone].source, PlaceSource::kHeard);
  uint64_t digest = 0;
  bool own = true;
  ASSERT_TRUE(room.heard.Heard(places[stone - 1].heard, &digest, &own));
  ASSERT_NE(room.heard.Taken(places[stone - 2].heard), nullptr) << "a flood message left out";
  EXPECT_EQ(*room.heard.Taken(places[stone - 2].heard), "");
}

// A flood fills the hold of a sync whose mark never reached the room, and a second drop ends
// that connection: what the hold left out past its share (the flood, then a stone under the
// flooded id) was refused from its sender. At the next rebuild its places are taken in
// nothing, at this rebuild and the next; none is left to the gap's judge, which would take a
// stone no one is known to have sent wherever a seated student could have sent it.
TEST(ClassroomSyncTest, WhatAHoldLeftOutOnAnEarlierUnplacedConnectionIsTakenInNothing) {
  SyncRoom room;
  room.Enter();
  room.Send("s1");
  room.Cut();
  room.Back();
  room.Mark(true, false);  // the sync's mark never comes back: nothing places this connection
  for (size_t i = 0; i < ClassroomSync::kMaxHeldMessages + 5; ++i) room.Send("Rflood" + std::to_string(i));
  room.Send("stone");
  room.Cut();
  room.Back();
  room.Mark(true);
  const size_t stone = static_cast<size_t>(
      std::find(room.record.begin(), room.record.end(), "stone") - room.record.begin());
  for (const bool later : {false, true}) {
    SCOPED_TRACE(later ? "the next rebuild" : "the rebuild");
    if (later) {
      room.Send("s2");
      room.Reconnect();
    }
    const auto places = room.Rebuild();
    ASSERT_LT(stone, places.size());
    ASSERT_GE(room.truth[stone], 0) << "the window heard the stone";
    ASSERT_NE(room.heard.Taken(room.truth[stone]), nullptr) << "the hold left the stone out";
    EXPECT_EQ(places[stone].source, PlaceSource::kHeard);
    EXPECT_EQ(places[stone].heard, room.truth[stone]);
    size_t leftToTheGap = 0;
    for (size_t q = 0; q < places.size(); ++q)
      if (room.truth[q] >= 0 && room.heard.Taken(room.truth[q]) && places[q].source == PlaceSource::kUnknown)
        ++leftToTheGap;
    EXPECT_EQ(leftToTheGap, 0u);
  }
}

// The first record did not come down: the lesson before the window's first connection is
// still found before its first mark at the next rebuild, and taken as it stands.
TEST(ClassroomSyncTest, ALessonBeforeAFirstRecordThatDidNotComeIsFoundLater) {
  SyncRoom room;
  room.Send("board", true);
  room.Send("old-stone", true);
  room.Back();
  room.Mark(true);
  EXPECT_EQ(SyncRoom::Letters(room.Rebuild(false)), "");
  room.Send("stone");
  room.Mark();
  room.Cut();
  room.Send("Rclear");
  room.Back();
  room.Mark(true);
  const auto places = room.Rebuild();
  EXPECT_EQ(SyncRoom::Letters(places), "BBHHHUK");
  room.ExpectHeardPlacesTrue(places);
}

// Two drops close together: what the window held on the connection between them lies in
// the record before the second cut's gap; it is taken there as its senders' gate takes it,
// and only what was held on the last connection is taken after the rebuild. The teacher's own message sent into the
// first cut is found in order in the gap; a student's copy after it is not his.
TEST(ClassroomSyncTest, TwoDropsCloseTogetherHoldOnlyTheLastConnection) {
  SyncRoom room;
  room.Enter();
  room.Send("s1");
  room.Mark();
  room.CutAfterSendingOwn("own-stone");
  room.Send("own-stone");  // a student's copy
  room.Back();
  room.Send("h1");
  room.Mark(true);
  room.Send("h2");
  EXPECT_EQ(room.sync.state(), ClassroomSync::State::kFetching);
  room.Cut();  // down again before the record came
  EXPECT_FALSE(room.sync.TakesRecord(room.sync.generation() - 1));
  room.Send("gap");
  room.Back();
  room.Send("h3");
  room.Mark(true);
  // What was held on the first connection is taken at its record places as its senders'
  // gate takes it; the gap's message, whose sender is not known, by its commands alone.
  const ClassroomSync::Plan plan = CheckedPlan(room.sync,
      room.record, room.heard, room.unechoed, true,
      [](const HeardLessonMessage& m, bool) { return "taken " + m.payload; });
  EXPECT_EQ(SyncRoom::Letters(plan.view.places), "HHHOUJJJUKK");
  ASSERT_EQ(plan.view.judged.size(), 3u);
  EXPECT_EQ(plan.view.judged[0], (std::pair<std::string, std::string>{"h1", "taken h1"}));
  EXPECT_EQ(plan.view.judged[2], (std::pair<std::string, std::string>{"h2", "taken h2"}));
  const std::vector<ClassroomSync::Held> held = room.sync.FinishRebuild();
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].message.payload, "h3");
}

// His message reached the room but not its echo; a member's byte copy of it under his id
// is held on the first connection of a sync that a second drop ends. The record's first
// copy is his; the held copy is judged at its own place as a member's, never his again.
// (It was taken there as his: his new board twice on his boards.)
TEST(ClassroomSyncTest, ACopyOfHisMessageHeldBeforeASecondDropIsAMembers) {
  SyncRoom room;
  room.Enter();
  room.Send("s1");
  room.CutAfterSendingOwn("own-board");
  room.Back();
  room.Mark(true);
  room.Send("own-board", true);  // a member's copy under his id
  room.Cut();
  room.Back();
  room.Mark(true);
  const size_t genuine = static_cast<size_t>(
      std::find(room.record.begin(), room.record.end(), "own-board") - room.record.begin());
  const ClassroomSync::Plan plan = CheckedPlan(room.sync,
      room.record, room.heard, room.unechoed, true, [](const HeardLessonMessage& m, bool) {
        return m.fromPeer == 0 ? m.payload : "a member's " + m.payload;
      });
  ASSERT_LT(genuine, plan.view.places.size());
  EXPECT_EQ(plan.view.places[genuine].source, PlaceSource::kOwn);
  // Judged there: the first connection's mark (his own) and the copy.
  std::vector<std::string> copies;
  for (const auto& judged : plan.view.judged)
    if (judged.first == "own-board") copies.push_back(judged.second);
  EXPECT_EQ(copies, std::vector<std::string>{"a member's own-board"});
}

// His message went out on the first connection of a sync and its echo was held there; a
// second drop ended that connection. The rebuild finds the place his own; the next
// rebuild, which finds it among the places heard, takes it as his too. (It found the
// heard index noted nowhere and judged the place by its commands alone: his new board,
// taken at one rebuild, was refused at the next.)
TEST(ClassroomSyncTest, HisMessageHeardBackOnAConnectionASecondDropEndedStaysHisAtTheNextRebuild) {
  SyncRoom room;
  room.Enter();
  room.Send("s1");
  room.Cut();
  room.Back();
  room.Mark(true);
  room.SendIntoCut("own-board");
  room.Send("own-board", true);  // recorded, its echo held by the sync
  room.Cut();
  room.Back();
  room.Mark(true);
  const size_t board = static_cast<size_t>(
      std::find(room.record.begin(), room.record.end(), "own-board") - room.record.begin());
  const auto first = room.Rebuild();
  ASSERT_LT(board, first.size());
  EXPECT_EQ(first[board].source, PlaceSource::kOwn);
  room.Send("s2");
  room.Reconnect();
  const auto second = room.Rebuild();
  ASSERT_LT(board, second.size());
  if (second[board].source != PlaceSource::kOwn) {
    ASSERT_EQ(second[board].source, PlaceSource::kHeard);
    uint64_t digest = 0;
    bool own = false;
    ASSERT_TRUE(room.heard.Heard(second[board].heard, &digest, &own))
        << "the place's heard index is noted nowhere: the replay judges it by its commands alone";
    EXPECT_EQ(digest, HeardPlaces::Digest("own-board"));
    EXPECT_TRUE(own);
    EXPECT_EQ(room.heard.Taken(second[board].heard), nullptr);
  }
}

// His message went out while the window synced and a member sent its bytes again under his
// id right after the room relayed it: both are held by the sync. Only as many as the window
// sent are taken as his after the rebuild; each copy past them as a member's the room does
// not know. (The copy was taken as his: a manual he loaded once was loaded twice, a board
// more in his history.)
TEST(ClassroomSyncTest, CopiesOfHisMessageHeldWithItAreAMembers) {
  for (const int sent : {1, 2}) {
    SCOPED_TRACE(std::to_string(sent) + " sent");
    SyncRoom room;
    room.Enter();
    room.Send("s1");
    room.Reconnect();
    for (int i = 0; i < 3; ++i) room.SendUnderHisId("own-load", sent);
    CheckedPlan(room.sync, room.record, room.heard, std::vector<std::string>(sent, "own-load"), true);
    int his = 0, members = 0;
    for (const ClassroomSync::Held& held : room.sync.FinishRebuild()) {
      if (held.message.payload != "own-load") continue;
      ++(held.message.fromPeer == 0 ? his : members);
    }
    EXPECT_EQ(his, sent);
    EXPECT_EQ(members, 3 - sent);
  }
}

// A place the window never counted after the last mark of a connection (the marks every
// second lag on a busy machine): the record cannot be counted one for one from the mark,
// so what the window heard after it is found by its bytes. The stone taken live is heard
// at its own place; the stone held by a sync that a second drop ended is judged at its
// own place from its sender; the place never heard is judged by its commands alone.
TEST(ClassroomSyncTest, APlaceNeverCountedAfterTheLastMarkMovesNothingAfterIt) {
  for (const bool heldBySync : {false, true}) {
    SCOPED_TRACE(heldBySync ? "held by a sync" : "taken live");
    SyncRoom room;
    room.Enter();
    if (heldBySync) {
      room.Cut();
      room.Back();
      room.Mark(true);
    } else {
      room.Mark();
    }
    room.Send("hb");
    room.Unread("Rclear");
    room.Send("stone");
    room.Send("hb");
    const size_t clear = room.record.size() - 3;
    room.Reconnect();
    const ClassroomSync::Plan plan = CheckedPlan(room.sync,
        room.record, room.heard, room.unechoed, true,
        [](const HeardLessonMessage& m, bool) { return "taken " + m.payload; });
    room.ExpectHeardPlacesTrue(plan.view.places);
    const auto& places = plan.view.places;
    ASSERT_GT(places.size(), clear + 2);
    EXPECT_EQ(places[clear].source, PlaceSource::kUnknown);
    if (heldBySync) {
      EXPECT_EQ(SyncRoom::Letters(places).substr(clear - 2), "JJUJJK");
      ASSERT_EQ(plan.view.judged.size(), 4u);
      EXPECT_EQ(plan.view.judged[2], (std::pair<std::string, std::string>{"stone", "taken stone"}));
    } else {
      EXPECT_EQ(SyncRoom::Letters(places).substr(clear - 2), "HHUHHK");
      EXPECT_EQ(places[clear + 1].heard, room.truth[clear + 1]);
    }
  }
}

// The sync's mark is not in the record where the window heard it: it never reached the
// room, the room kept it but its echo never came, or the record was served before it. What
// the window held lies in the record all the same (the gap's copy of a held message's bytes
// before it): those places are found from what was heard on the connection, and held, so
// that each held message is taken once, after the rebuild, with its sender; the gap before
// them is judged by its commands.
TEST(ClassroomSyncTest, WhatWasHeldIsFoundInTheRecordWithoutTheSyncsMark) {
  enum Way { kNeverInTheRoom, kEchoLost, kRecordBeforeIt };
  for (const Way way : {kNeverInTheRoom, kEchoLost, kRecordBeforeIt}) {
    SCOPED_TRACE(way);
    SyncRoom room;
    room.Enter();
    room.Send("s1");
    room.Mark();
    room.Cut();
    room.Send("undo");  // into the gap: the same bytes as the one held below
    room.Send("gap-stone");
    room.Back();
    const size_t gap = room.record.size() - 2;
    if (way == kEchoLost) {
      room.sync.MarkSent("sync-mark");
      room.record.push_back("sync-mark");
      room.truth.push_back(-1);
    } else if (way == kNeverInTheRoom) {
      room.sync.MarkSent("sync-mark");
    }
    room.Send("undo");
    room.Send("page");
    std::vector<std::string> served = room.record;
    if (way == kRecordBeforeIt) {
      room.Mark(true);  // heard: the record below was served before the room had it
    } else {
      ASSERT_TRUE(room.sync.MarkWaitOver(room.sync.generation()));
    }
    const ClassroomSync::Plan plan = CheckedPlan(room.sync, served, room.heard, room.unechoed, true);
    const std::string letters = SyncRoom::Letters(plan.view.places).substr(gap);
    EXPECT_EQ(letters, way == kEchoLost ? "UUKKK" : "UUKK");
    const std::vector<ClassroomSync::Held> held = room.sync.FinishRebuild();
    ASSERT_GE(held.size(), 2u);
    EXPECT_EQ(held[0].message.payload, "undo");
  }
}

// What ends the wait for the sync's mark: any mark of this connection heard back under
// the teacher's id (the first may be lost on its way while the next comes back), never a
// mark sent on an earlier connection, nor a heartbeat his window did not send. The record
// must then hold the mark that was heard.
TEST(ClassroomSyncTest, AnyMarkOfTheConnectionHeardBackEndsTheWait) {
  enum Heard { kTheSyncsMark, kALaterMark, kAnEarlierConnectionsMark, kAHeartbeatNotHis };
  const struct {
    const char* name;
    Heard heard;
    bool endsTheWait;
  } cases[] = {
      {"the sync's own mark", kTheSyncsMark, true},
      {"the next mark, the sync's own lost", kALaterMark, true},
      {"a mark sent before the cut", kAnEarlierConnectionsMark, false},
      {"a heartbeat under his id he did not send", kAHeartbeatNotHis, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SyncRoom room;
    room.Enter();
    CommandManager* commands = SyncRoom::Commands();
    const std::string beforeTheCut = commands->SendHeartbeatMark();  // its echo never came
    room.Cut();
    room.Back();
    const std::string first = commands->SendHeartbeatMark();
    ASSERT_FALSE(room.sync.MarkSent(first));
    const std::string later = commands->SendHeartbeatMark();
    std::string payload = c.heard == kTheSyncsMark            ? first
                          : c.heard == kALaterMark            ? later
                          : c.heard == kAnEarlierConnectionsMark ? beforeTheCut
                                                                 : std::string("heartbeat");
    HeardLessonMessage message;
    message.fromPeer = 0;
    message.payload = payload;
    const bool mark = commands->TakeSentMark(payload);
    const ClassroomSync::Heard result = room.sync.Hear(&message, true, mark);
    EXPECT_EQ(result == ClassroomSync::Heard::kMarkHeard, c.endsTheWait);
    EXPECT_EQ(room.sync.state(), c.endsTheWait ? ClassroomSync::State::kFetching
                                               : ClassroomSync::State::kWaitingForMark);
    if (!c.endsTheWait) continue;
    EXPECT_TRUE(room.sync.RecordLagsTheMark({first == payload ? later : first}))
        << "a record without the mark heard lags";
    EXPECT_FALSE(room.sync.RecordLagsTheMark({payload}));
  }
}

// The sync's mark stands in the record but its echo was lost, and a member sends a copy
// of the gap's last message right after the reconnection: the connection heard only the
// copy, so it begins at the copy's place, wherever the mark stands, and the genuine one is
// the gap's, judged there. (The first place that read as what was heard was taken as the
// connection's start: the genuine message was taken as the held copy, and dropped with it.)
TEST(ClassroomSyncTest, AMembersCopyOfTheGapsLastMessageHeardFirstLeavesTheGenuineOneInTheGap) {
  enum Order { kMarkThenCopy, kCopyThenMark, kNoMarkInTheRoom };
  const struct {
    const char* name;
    Order order;
    const char* letters;  // from the gap's last message on
  } cases[] = {
      {"the mark recorded before the copy", kMarkThenCopy, "UKK"},
      {"the copy recorded before the mark", kCopyThenMark, "UKK"},
      {"the mark never reached the room", kNoMarkInTheRoom, "UK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SyncRoom room;
    room.Enter();
    room.Send("s1");
    room.Mark();
    room.Cut();
    room.Send("gap-stone");  // into the gap
    room.Back();
    const size_t gap = room.record.size() - 1;
    room.sync.MarkSent("sync-mark");
    auto markRecorded = [&] {
      room.record.push_back("sync-mark");  // its echo lost
      room.truth.push_back(-1);
    };
    if (c.order == kMarkThenCopy) markRecorded();
    room.Send("gap-stone");  // the member's copy, heard
    if (c.order == kCopyThenMark) markRecorded();
    ASSERT_TRUE(room.sync.MarkWaitOver(room.sync.generation()));
    const ClassroomSync::Plan plan =
        CheckedPlan(room.sync, room.record, room.heard, room.unechoed, true);
    EXPECT_EQ(SyncRoom::Letters(plan.view.places).substr(gap), c.letters);
    const std::vector<ClassroomSync::Held> held = room.sync.FinishRebuild();
    ASSERT_EQ(held.size(), 1u) << "the copy, taken once with its sender";
    EXPECT_EQ(held[0].message.payload, "gap-stone");
  }
}

// What the new connection heard before its mark came back that the record does not hold
// there holds no place of the connection's: the late echo of the teacher's message in
// flight when the link died (the record has it before the cut), or a member's message
// delivered twice. The gap's last message stays the gap's, judged there, and the
// teacher's own is found where the record has it. (The connection was counted one for one
// back from its mark: it began a place too early, and the gap's last message was taken as
// held and lost.)
TEST(ClassroomSyncTest, WhatTheNewConnectionHeardThatTheRecordLacksThereMovesNoPlace) {
  enum Heard { kHisLateEcho, kAMessageDeliveredTwice };
  const struct {
    const char* name;
    Heard heard;
    const char* letters;  // from his own message on
  } cases[] = {
      {"his late echo", kHisLateEcho, "OUK"},
      {"a member's message delivered twice", kAMessageDeliveredTwice, "HUKK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SyncRoom room;
    room.Enter();
    room.Send("s1");
    room.Mark();
    const size_t from = room.record.size();
    if (c.heard == kHisLateEcho) {
      room.CutAfterSendingOwn("own-clear");  // recorded; its echo in flight
    } else {
      room.Send("s2");
      room.Cut();
    }
    room.Send("gap-stone");  // into the gap
    room.Back();
    if (c.heard == kHisLateEcho) {
      room.HearAgain(from, true);
    } else {
      room.Send("dup");
      room.HearAgain(room.record.size() - 1, false);
    }
    room.Mark(true);
    const ClassroomSync::Plan plan = CheckedPlan(room.sync, room.record, room.heard, room.unechoed, true);
    EXPECT_EQ(SyncRoom::Letters(plan.view.places).substr(from), c.letters);
    room.ExpectHeardPlacesTrue(plan.view.places);
  }
}

// The same faults as above where the copy is not next to what it copies, at a reconnection
// and at the entry, and at the rebuild after: a member's message heard live before the cut
// and handed again on the new connection; one delivered twice with another between; at the
// entry, the room's lesson before the window ends with the teacher's own stone. What the
// record lacks there holds no place, is not taken after the rebuild (a page turn delivered
// twice acts once), and the next rebuild finds every place where this one did. (Counted
// one for one back from the mark, the connection began a place too early: the gap's last
// stone, or his own before the window, was taken for the copy's place and lost.)
TEST(ClassroomSyncTest, ACopyHeardOnANewConnectionAwayFromWhatItCopiesMovesNoPlace) {
  enum Case { kRedeliveredAfterTheCut, kTwiceWithOneBetween, kAtTheEntry, kHisLateEcho };
  const struct {
    const char* name;
    Case which;
    const char* letters;      // from the first place the case is about on
    const char* takenAfter;   // what the rebuild leaves to take, in order
    const char* nextLetters;  // the same places at the next rebuild
  } cases[] = {
      {"a message heard before the cut handed again", kRedeliveredAfterTheCut, "HUK", "", "HUH"},
      {"a page turn twice with a stone between", kTwiceWithOneBetween, "UKKK", "page,stone2",
       "UHHH"},
      {"at the entry, after his own stone", kAtTheEntry, "BKKK", "page,stone2", "BHHH"},
      {"his late echo, then a member's message", kHisLateEcho, "OUKK", "stone2", "OUHH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SyncRoom room;
    size_t from = 0;
    if (c.which == kAtTheEntry) {
      room.Send("board", true);
      room.Send("own-stone", true);  // his, before the window
      from = room.record.size() - 1;
      room.Back();
    } else {
      room.Enter();
      room.Send("s1");
      room.Mark();
      from = room.record.size();
      if (c.which == kHisLateEcho)
        room.CutAfterSendingOwn("own-clear");
      else if (c.which == kRedeliveredAfterTheCut)
        room.Send("s2");  // heard live
      if (c.which != kHisLateEcho) room.Cut();
      room.Send("gap-stone");  // the gap's last
      room.Back();
    }
    switch (c.which) {
      case kRedeliveredAfterTheCut:
        room.HearAgain(from, false);
        break;
      case kHisLateEcho:
        room.HearAgain(from, true);
        room.Send("stone2");
        break;
      case kTwiceWithOneBetween:
      case kAtTheEntry:
        room.Send("page");
        room.Send("stone2");
        room.HearAgain(room.record.size() - 2, false);
        break;
    }
    room.Mark(true);
    const auto places = room.Rebuild();
    EXPECT_EQ(SyncRoom::Letters(places).substr(from), c.letters);
    room.ExpectHeardPlacesTrue(places);
    std::string taken;
    for (const std::string& payload : room.takenAfter)
      if (std::find(room.marks.begin(), room.marks.end(), payload) == room.marks.end())
        taken += (taken.empty() ? "" : ",") + payload;
    EXPECT_EQ(taken, c.takenAfter) << "each held message once, the copy not again";
    // The next rebuild: every place this one found stays where it was.
    room.Send("s3");
    room.Mark();
    room.Reconnect();
    const auto next = room.Rebuild();
    room.ExpectHeardPlacesTrue(next);
    EXPECT_EQ(SyncRoom::Letters(next).substr(from, std::string(c.nextLetters).size()),
              c.nextLetters);
  }
}

// Before the first mark of a new connection the window reads a member's envelope otherwise
// than the service recorded it (bytes heard once, not his): it holds its place, so the
// gap's last stone stays the gap's and the message is held, taken once after the rebuild.
// (Taken for a copy, it moved the connection's start past its place: the place was judged
// as the gap's and the held message dropped.)
TEST(ClassroomSyncTest, AnEnvelopeReadOtherwiseBeforeTheFirstMarkHoldsItsPlace) {
  SyncRoom room;
  room.Enter();
  room.Send("s1");
  room.Mark();
  room.Cut();
  room.Send("gap-stone");
  const size_t from = room.record.size() - 1;
  room.Back();
  room.record.push_back("stone");  // recorded so, heard as below
  room.truth.push_back(-1);
  HeardLessonMessage message;
  message.fromPeer = 1;
  message.sender = "88";
  message.payload = "stone, read otherwise";
  room.sync.Hear(&message, true, false);
  room.Mark(true);
  EXPECT_EQ(SyncRoom::Letters(room.Rebuild()).substr(from), "UKK");
  EXPECT_EQ(room.takenAfter.size(), 2u) << "the message and the mark, each once";
  // Its bytes heard again later change nothing of where the next rebuild places it.
  room.Send("stone, read otherwise");
  room.Reconnect();
  EXPECT_EQ(SyncRoom::Letters(room.Rebuild()).substr(from), "UHHHK");
}

// Connections no mark of which ever reached the room (the entry's mark lost, and the
// lesson not started: no heartbeat of his went out after it; or a reconnection whose
// sync's mark and every heartbeat mark after it were lost until the next cut): each rebuild
// that finds no anchor of such a connection places it from where the rebuild on it found it
// to begin. What the window heard there keeps its heard places at every later rebuild, a
// message its gate refused live among them, and the lesson before the window is taken as
// it stands. (Those places were given no heard index: the stone heard live, the message
// refused live and the entry's held one were judged as the gap's by their commands; and,
// forgotten, the record's places from the start were taken as the first connection's.)
TEST(ClassroomSyncTest, WhatAConnectionNoMarkOfWhichReachedTheRoomHeardKeepsItsPlaces) {
  enum Lost { kTheEntrys, kTheNextConnections, kBoth };
  const struct {
    const char* name;
    Lost lost;
    const char* letters;      // the rebuild after the next cut
    const char* nextLetters;  // the rebuild after the one after
  } cases[] = {
      {"the entry's", kTheEntrys, "BBHHHUK", "BBHHHUHHHUK"},
      {"the next connection's", kTheNextConnections, "BBHHHHUHHHUK", "BBHHHHUHHHUHHHUK"},
      {"both", kBoth, "BBHHHUHHHUK", "BBHHHUHHHUHHHUK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SyncRoom room;
    room.Send("board", true);
    room.Send("old-stone", true);
    room.Back();
    if (c.lost == kTheNextConnections) {
      room.Mark(true);
    } else {
      room.sync.MarkSent("entry-mark");  // never in the room
      ASSERT_TRUE(room.sync.MarkWaitOver(room.sync.generation()));
    }
    room.Send("s1");
    room.Rebuild();
    room.Send("stone");
    room.Send("Rstone");  // refused live
    if (c.lost != kTheEntrys) {
      room.Cut();
      room.Send("gap1");
      room.Back();
      room.sync.MarkSent("next-mark");  // never in the room, nor any heartbeat after it
      ASSERT_TRUE(room.sync.MarkWaitOver(room.sync.generation()));
      room.Send("h1");
      room.Rebuild();
      room.Send("stone2");
      room.Send("Rstone2");
    }
    room.Cut();
    room.Send("Rclear");
    room.Back();
    room.Mark(true);
    const auto places = room.Rebuild();
    EXPECT_EQ(SyncRoom::Letters(places), c.letters);
    room.ExpectHeardPlacesTrue(places);
    room.Send("s3");
    room.Mark();
    room.Cut();
    room.Send("gap3");
    room.Back();
    room.Mark(true);
    const auto next = room.Rebuild();
    EXPECT_EQ(SyncRoom::Letters(next), c.nextLetters);
    room.ExpectHeardPlacesTrue(next);
  }
}

// The entry's mark never reached the room; after a cut, the next connection's sync holds a
// student's stone and a second cut ends it before any mark of it came back. At the rebuild
// after, what the entry's connection heard keeps its heard places, the gaps are the gaps,
// and the held stone is judged at its own place from its sender, never taken for a gap's
// message. (The entry's places were given no heard index, so the gap began at the window's
// first place and the held stone's bytes were looked for from there.)
TEST(ClassroomSyncTest, AStoneHeldOnASyncASecondCutEndedAfterAnUnanchoredEntryIsJudgedFromItsSender) {
  SyncRoom room;
  room.Send("board", true);
  room.Back();
  room.sync.MarkSent("entry-mark");  // never in the room
  ASSERT_TRUE(room.sync.MarkWaitOver(room.sync.generation()));
  room.Rebuild();
  room.Send("stone");  // heard live
  room.Cut();
  room.Send("gap1");
  room.Back();
  room.sync.MarkSent("sync-mark");  // never in the room
  room.Send("held-stone");
  room.Cut();  // before the mark's wait was over
  room.Send("gap2");
  room.Back();
  room.Mark(true);
  const ClassroomSync::Plan plan = CheckedPlan(room.sync,
      room.record, room.heard, room.unechoed, true,
      [](const HeardLessonMessage& m, bool) { return "taken " + m.payload; });
  EXPECT_EQ(SyncRoom::Letters(plan.view.places), "BHUJUK");
  room.ExpectHeardPlacesTrue(plan.view.places);
  ASSERT_EQ(plan.view.judged.size(), 1u);
  EXPECT_EQ(plan.view.judged[0], (std::pair<std::string, std::string>{"held-stone", "taken held-stone"}));
}

// His stone reached the room, its echo lost with the cut (the room went on without him); on
// the next connection, none of whose marks reached the room, the room hands him its late
// echo, and then (a row) the late echo of a heartbeat of his recorded right after the stone,
// or a member's copy of the stone's bytes under his id recorded there, or nothing (a
// member's copy recorded in the next gap, and that rebuild cut short by a loss); a second
// cut ends that connection. His stone is his at its one place, at the rebuild after and at
// every later one, and the echo holds no other; the message heard after the echo keeps its
// own place. (The echo was taken as one of the places that connection was handed in order,
// from a start counted back over it: a later rebuild placing the connection from there
// found the stone's place as bytes never heard and refused it, or found its bytes again at
// the copy and took his stone twice.) In one row a flood of one member's heartbeats follows
// the copy, past his share of the hold, and the gap holds one more of its bytes: the first
// one the hold left out lies after the places of the held ones, not at the gap's copy
// (found there, the connection's start counted back from it fell to the record's first
// place, and the next rebuild gave the member's copy his stone's place).
TEST(ClassroomSyncTest, HisLateEchoOnAConnectionNoMarkPlacedIsHisStoneOnceAtEveryLaterRebuild) {
  enum After { kHisBeat, kMembersCopy, kNothing };
  const struct {
    const char* name;
    After after;
    bool flood;
  } cases[] = {{"his heartbeat's late echo after it", kHisBeat, false},
               {"a member's copy after it", kMembersCopy, false},
               {"a member's copy after it, then a flood the gap holds a copy of", kMembersCopy, true},
               {"nothing after it, a rebuild cut short", kNothing, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SyncRoom room;
    room.Enter();
    room.Send("s1");
    room.CutAfterSendingOwn("own-stone");
    const size_t stone = room.record.size() - 1;
    if (c.after == kHisBeat) {
      room.record.push_back("own-beat");  // his heartbeat, recorded; its echo lost too
      room.truth.push_back(-1);
    }
    room.Send("gap1");
    if (c.flood) room.Send("beat");
    room.Back();
    room.sync.MarkSent("lost-mark");  // never in the room
    room.HearAgain(stone, true);
    const int64_t echo = room.sync.HeardCount() - 1;
    size_t after = stone + 1;
    if (c.after == kMembersCopy) {
      room.SendUnderHisId("own-stone", 1);
      after = room.record.size() - 1;
    } else if (c.after == kHisBeat) {
      room.HearAgain(after, true);
    }
    const int64_t afterHeard = room.sync.HeardCount() - 1;
    if (c.flood)
      for (size_t i = 0; i < ClassroomSync::kMaxHeldMessages / HeldShares::kShares + 76; ++i) room.Send("beat");
    room.Cut();  // before any mark of it came back
    room.Send(c.after == kNothing ? "own-stone" : "gap2");
    room.Back();
    room.Mark(true);
    auto takenOf = [](const HeardLessonMessage& m, bool) { return m.fromPeer == 0 ? m.payload : std::string(); };
    if (c.after == kNothing) {
      room.Plan(true, takenOf);
      room.Reconnect();  // before the rebuild ended
    }
    for (int rebuild = 0; rebuild < 3; ++rebuild) {
      SCOPED_TRACE("rebuild " + std::to_string(rebuild + 1));
      if (rebuild > 0) {
        room.Send("s" + std::to_string(rebuild + 1));
        room.Reconnect();
      }
      const auto places = room.Rebuild(true, takenOf);
      ASSERT_EQ(places.size(), room.record.size());
      // His at a place: found his own, or heard there as his own and taken so.
      auto his = [&](size_t q) {
        uint64_t digest = 0;
        bool own = false;
        return places[q].source == PlaceSource::kOwn ||
               (places[q].source == PlaceSource::kHeard && room.heard.Heard(places[q].heard, &digest, &own) &&
                own && room.heard.Taken(places[q].heard) == nullptr);
      };
      EXPECT_TRUE(his(stone)) << "his stone, taken whole";
      if (c.flood) room.ExpectHeardPlacesTrue(places);
      for (size_t q = 0; q < places.size(); ++q) {
        if (q != stone && room.record[q] == "own-stone") EXPECT_FALSE(his(q)) << "his stone a second time at " << q;
        if (q != stone && places[q].source == PlaceSource::kHeard)
          EXPECT_NE(places[q].heard, echo) << "the echo at " << q << " too";
      }
      if (c.after == kNothing) continue;
      // What was heard after the echo: where it stands, as it was taken.
      if (rebuild == 0) {
        EXPECT_EQ(places[after].source, PlaceSource::kJudged);
      } else {
        EXPECT_EQ(places[after].source, PlaceSource::kHeard);
        EXPECT_EQ(places[after].heard, afterHeard);
      }
    }
  }
}

// The alignment before a connection's first anchor, on records of one letter a place (the
// anchor right after them, then what the record holds after it): heard letters, '*' after
// one for the teacher's own, '+' after that for one of his not heard back until now, '?'
// for a place whose message is not known; bytes heard on an earlier connection too are
// named; his places never heard back (`his`) and his messages' first copies (`hisFirst`) as
// digits. A letter heard after the same letter holds it again.
TEST(ClassroomAlignmentTest, WhatAConnectionHeardBeforeItsFirstAnchorIsAlignedBackFromIt) {
  const struct {
    const char* name;
    const char* record;
    const char* heard;
    const char* heardEarlier;
    int64_t lastGiven;
    int64_t first;        // the place of the connection's first
    const char* placed;   // per heard letter its place, '-' none
    const char* late = "";   // per heard letter the place it was handed late for, '-' none
    const char* after = "";  // the record after the anchor
    const char* next = "";   // what was heard next after the anchor ("" nothing)
    const char* his = "";
    const char* hisFirst = "";
  } cases[] = {
      {"all read", "abXY", "XY", "", -1, 2, "23"},
      {"his late echo", "aOg", "O*", "", -1, 3, "-"},
      // A copy handed twice comes after its first: the first keeps the place.
      {"twice in a row", "aX", "XX", "", -1, 1, "1-"},
      {"twice with one between", "sXY", "XYX", "", -1, 1, "12-"},
      {"handed again from an earlier connection", "Xg", "X", "X", -1, 2, "-"},
      {"an envelope read otherwise", "gZ", "W", "", -1, 1, "1"},
      {"not known", "gab", "?b", "", -1, 1, "12"},
      {"places given before", "abc", "Qbc", "", 0, 0, "012"},
      // The anchor's echo late: what the room relayed after it was heard before it.
      {"heard ahead of the late anchor", "aH", "S", "", -1, 2, "3", "", "S"},
      {"two heard ahead of it", "xa", "aST", "", -1, 1, "134", "", "ST"},
      {"the record's own before it reads", "aS", "S", "", -1, 1, "1", "", "S"},
      {"ahead, but what came before reads nowhere", "xH", "QS", "", -1, 0, "01", "", "S"},
      {"ahead, what was heard next after them", "aH", "S", "", -1, 2, "3", "", "ST", "T"},
      {"what was heard next reads right after the anchor", "aH", "S", "", -1, 1, "1", "", "S", "S"},
      // In flight when the link died, handed late on this connection: it is its own place
      // and moves no other; what lies between it and the anchor is the gap's.
      {"in flight, the gap's message after it", "Mg", "M", "", -1, 2, "-", "0"},
      {"two in flight", "ABg", "AB", "", -1, 3, "--", "01"},
      {"in flight, then what came after the cut", "Mgx", "Mx", "", -1, 2, "-2", "0-"},
      // A place the service took as a message and the window as none (an envelope read two
      // ways) right before the anchor reads so too: what was heard before it moves no place,
      // each its own place's, and heartbeats heard again hold none.
      {"a place never heard behind equal heartbeats", "sHHHR", "sHHH", "", -1, 5, "----", "03--"},
      {"a hand heard before too, behind them", "sKHHR", "sKHH", "K", -1, 5, "----", "0-3-"},
      {"two places never heard", "sHHRR", "sHH", "", -1, 5, "---", "02-"},
      {"a copy more of bytes heard before it", "xHabHRSR", "HabHRS", "", -1, 7, "----7-", "123--6"},
      // His places never heard back (a mark whose echo was lost, his message's) hold none of
      // what was heard; his echo holds only his message's first copy.
      {"his mark between what was heard", "gsMc", "sc", "", -1, 1, "13", "", "", "", "2"},
      {"his echo at a member's later copy of it", "OgO", "O*+", "", -1, 3, "-", "", "", "", "0", "0"},
      {"his echo at his message's place", "gO", "O*+", "", -1, 1, "1", "", "", "", "1", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint64_t> record;
    const std::string recordLetters = std::string(c.record) + "#" + c.after;
    for (char r : recordLetters) record.push_back(HeardPlaces::Digest(std::string(1, r)));
    std::vector<classroom_alignment::HeardAt> heard;
    const std::string letters = c.heard;
    std::string plain;
    for (size_t i = 0; i < letters.size(); ++i) {
      classroom_alignment::HeardAt at;
      const char letter = letters[i];
      at.known = letter != '?';
      at.digest = HeardPlaces::Digest(std::string(1, letter));
      at.own = i + 1 < letters.size() && letters[i + 1] == '*';
      if (at.own) ++i;
      at.unechoed = at.own && i + 1 < letters.size() && letters[i + 1] == '+';
      if (at.unechoed) ++i;
      at.again = at.known && (plain.find(letter) != std::string::npos ||
                              std::string(c.heardEarlier).find(letter) != std::string::npos);
      heard.push_back(at);
      plain += letter;
    }
    auto places = [](const char* digits) {
      std::vector<int64_t> out;
      for (const char* d = digits; *d; ++d) out.push_back(*d - '0');
      return out;
    };
    std::vector<std::pair<size_t, int64_t>> placed;
    std::vector<size_t> aside;
    std::vector<std::pair<size_t, int64_t>> late;
    const int64_t anchor = static_cast<int64_t>(std::strlen(c.record));
    classroom_alignment::HeardAt next;
    next.known = *c.next != 0;
    next.digest = HeardPlaces::Digest(c.next);
    EXPECT_EQ(classroom_alignment::AlignBeforeAnchor(record, c.lastGiven, anchor, heard, &placed, &aside, next,
                                                     places(c.his), &late, places(c.hisFirst)),
              c.first);
    std::string got(heard.size(), '-');
    for (const auto& at : placed) got[at.first] = static_cast<char>('0' + at.second);
    EXPECT_EQ(got, c.placed);
    std::string gotLate(heard.size(), '-');
    for (const auto& at : late) gotLate[at.first] = static_cast<char>('0' + at.second);
    EXPECT_EQ(gotLate, *c.late ? std::string(c.late) : std::string(heard.size(), '-'));
    EXPECT_EQ(aside.size() + placed.size() + late.size(), heard.size()) << "each heard message once";
  }
}

// Between two marks of a connection the record holds a place the window read as none (an
// envelope read two ways): the places there count apart, and each message heard there is
// found where the record holds its bytes, not one for one from the first mark. (Placed one
// for one, the stone heard after the unread place took that place, and its own was judged
// as no one's.)
TEST(ClassroomSyncStepsTest, BetweenTwoMarksCountedApartEachHeardMessageHoldsItsBytesPlace) {
  SyncRoom room;
  room.Enter();
  room.Mark();
  room.Send("s1");
  room.Unread("Rclear");
  room.Send("stone");
  room.Mark();
  room.Reconnect();
  const auto places = room.Rebuild();
  room.ExpectHeardPlacesTrue(places);
  const size_t stone = static_cast<size_t>(
      std::find(room.record.begin(), room.record.end(), "stone") - room.record.begin());
  ASSERT_LT(stone, places.size());
  EXPECT_EQ(places[stone].source, PlaceSource::kHeard);
  EXPECT_EQ(places[stone - 1].source, PlaceSource::kUnknown) << "the place read as none";
}

// His two messages alike (the sync is checked without the token his window adds to each):
// the first heard live as the last place before the cut, the second's echo lost in it. The
// resend weighs what came after that last place: the second is found at its own place,
// taken whole, and not sent again. (Taken from one place early, the gap's start matched the
// first again: the second was judged by its commands and lost, and not sent again either.)
TEST(ClassroomSyncStepsTest, HisMessageAlikeTheLastTakenLiveIsFoundAfterIt) {
  SyncRoom room;
  room.Enter();
  room.Send("s1");
  room.Send("own-clear", true);
  room.CutAfterSendingOwn("own-clear");
  room.Back();
  room.Mark(true);
  const auto places = room.Rebuild();
  ASSERT_EQ(places.size(), room.record.size());
  const size_t second = room.record.size() - 2;
  ASSERT_EQ(room.record[second], "own-clear");
  EXPECT_EQ(places[second].source, PlaceSource::kOwn) << "his second, its echo lost";
  EXPECT_EQ(places[second - 1].source, PlaceSource::kHeard) << "his first, heard";
  size_t resent = 0;
  for (const std::string& payload : room.lastPlan.recordedSinceCut) resent += payload == "own-clear";
  EXPECT_EQ(resent, 1u) << "the resend finds the second where the record has it, once";
}

// A record that lacks a mark the window heard in the middle of a connection (a record cut
// where the service served it) still anchors the connection at its marks after it: what was
// heard after them keeps its places. (The anchors ended at the first mark the record lacked:
// the connection was placed by its bytes from its first place, and a student's byte copy
// heard after the later mark took the stone's place before it.)
TEST(ClassroomSyncStepsTest, AMarkTheRecordLacksEndsNoAnchors) {
  SyncRoom room;
  room.Enter();
  room.Send("s1");
  const std::string lacking = room.Mark();
  room.Send("stone");
  room.Unread("stone");  // a member's copy the window read as none
  room.Mark();
  room.Send("stone");    // heard: a byte copy of it
  const auto gone = std::find(room.record.begin(), room.record.end(), lacking);
  room.truth.erase(room.truth.begin() + (gone - room.record.begin()));
  room.record.erase(gone);
  room.Reconnect();
  const auto places = room.Rebuild();
  room.ExpectHeardPlacesTrue(places);
}

// A student's stone handed twice to the teacher's window while live, at the end of that
// connection; after the cut a member's byte copy of it is heard on the next connection after
// its mark. The first connection's places end where the next one's mark stands, and its
// second copy holds none: the copy keeps its own place, held. (The second copy took the
// copy's place, beyond the next connection's mark.)
TEST(ClassroomSyncStepsTest, AConnectionsLastPlacesEndBeforeTheNextOnesMark) {
  SyncRoom room;
  room.Enter();
  room.Mark();
  room.Send("stone");
  room.HearAgain(room.record.size() - 1, false);  // handed twice, taken live twice
  room.Cut();
  room.Back();
  room.Mark(true);
  room.Send("stone");  // a member's byte copy of it, held
  const size_t copy = room.record.size() - 1;
  const auto places = room.Rebuild();
  ASSERT_LT(copy, places.size());
  EXPECT_EQ(places[copy].source, PlaceSource::kHeld) << "the copy, held";
  room.ExpectHeardPlacesTrue(places);
}

// A mark's first copy in the record is its place; a mark the record lacks has none.
TEST(ClassroomAlignmentTest, EachMarksFirstCopyIsItsPlace) {
  const std::vector<std::string> record = {"hb", "m1", "x", "m1", "m2", "m22"};
  EXPECT_EQ(classroom_alignment::FirstPlaces(record, {"m1", "m2", "m3", "m22"}),
            (std::vector<int64_t>{1, 4, -1, 5}));
}

// A member's flood while the window syncs fills only his share of the hold: a seated
// student's message after it is still held, to be taken after the rebuild.
TEST(ClassroomSyncTest, AFloodWhileSyncingLeavesTheOtherMembersTheirShare) {
  ClassroomSync sync;
  sync.ConnectionUp();
  auto hear = [&](const std::string& sender, const std::string& payload) {
    HeardLessonMessage message;
    message.fromPeer = 1;
    message.sender = sender;
    message.payload = payload;
    return sync.Hear(&message, true, false);
  };
  size_t leftOut = 0;
  for (size_t i = 0; i <= ClassroomSync::kMaxHeldMessages; ++i)
    if (hear("103", "Rflood") == ClassroomSync::Heard::kLeftOut) ++leftOut;
  const size_t share = ClassroomSync::kMaxHeldMessages / HeldShares::kShares;
  EXPECT_EQ(leftOut, ClassroomSync::kMaxHeldMessages + 1 - share);
  EXPECT_EQ(hear("101", "stone"), ClassroomSync::Heard::kHeld);
  EXPECT_EQ(sync.HeldCount(), share + 1);
}

}  // namespace

// A flood under a seated student's id fills his share while the window syncs, then he sets
// his hand, more than once: his last hand is held past his share and the bound, each one
// it replaced comes back to be taken in nothing, and no flood of his hands holds more than
// one. Hands heard while the rebuild runs replace those held before it alike. (His hand
// fell out of the hold with the flood: after the rebuild it showed as it was before. And a
// second copy of his hand took the place of the one kept, and the rebuild set it aside as a
// copy: his raised hand was never shown.)
TEST(ClassroomSyncTest, AFloodUnderAStudentsIdLeavesHisLastHandHeld) {
  const struct Row {
    const char* name;
    std::vector<std::string> hands;  // his hands after the flood, in order
    size_t beforePlan;               // how many of them come before the rebuild is planned
  } rows[] = {
      {"one hand", {"raise"}, 1},
      {"raised then lowered", {"raise", "lower"}, 2},
      {"raised, lowered, raised again", {"raise", "lower", "raise2"}, 3},
      {"raised, the same hand again (handed twice), lowered", {"raise", "raise", "lower"}, 3},
      {"lowered while the rebuild runs", {"raise", "lower"}, 1},
      {"a flood of his hands", std::vector<std::string>(20000, "raise"), 10000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> hands = row.hands;
    hands.back() = "last";
    ClassroomSync sync;
    sync.ConnectionUp();
    std::vector<int64_t> replaced;
    int64_t last = -1;
    auto hear = [&](const std::string& sender, const std::string& payload, bool hand) {
      HeardLessonMessage message;
      message.fromPeer = 1;
      message.sender = sender;
      message.payload = payload;
      ClassroomSync::Claim claim;
      claim.hold.share = "student " + sender;
      if (hand) claim.hand = sender + " stu" + sender;
      HeardLessonMessage out;
      out.position = 7;  // cleared when nothing was replaced
      const ClassroomSync::Heard heard = sync.Hear(&message, true, false, &claim, &out);
      if (out.position >= 0) replaced.push_back(out.position);
      last = message.position;
      return heard;
    };
    // His share and the whole bound full: the floods under his id and under three more.
    for (size_t i = 0; i < ClassroomSync::kMaxHeldMessages; ++i)
      for (const char* id : {"101", "102", "103", "104"}) hear(id, "Rflood", false);
    ASSERT_EQ(hear("101", "Rflood", false), ClassroomSync::Heard::kLeftOut);
    const size_t full = sync.HeldCount();
    // Each hand kept replaces the one before it; the same hand again (a copy handed twice, or
    // sent again) leaves the one kept as it is, and is left out.
    std::vector<int64_t> handAt;
    std::string kept;
    HeardPlaces heard;
    for (size_t i = 0; i < hands.size(); ++i) {
      if (i == row.beforePlan) CheckedPlan(sync, {}, heard, {}, false);
      const bool again = hands[i] == kept;
      EXPECT_EQ(hear("101", hands[i], true), again ? ClassroomSync::Heard::kLeftOut : ClassroomSync::Heard::kHeld) << i;
      if (!again) handAt.push_back(last);
      kept = hands[i];
      EXPECT_EQ(sync.HeldCount(), full + 1) << i;
    }
    if (row.beforePlan == hands.size()) CheckedPlan(sync, {}, heard, {}, false);
    EXPECT_EQ(replaced, std::vector<int64_t>(handAt.begin(), handAt.end() - 1));
    std::vector<std::string> takenHands;
    for (const ClassroomSync::Held& held : sync.FinishRebuild())
      if (held.message.payload != "Rflood") takenHands.push_back(held.message.payload);
    EXPECT_EQ(takenHands, std::vector<std::string>{"last"});
  }
}

// His message reached the room just before a cut swallowed its echo; while the window
// syncs, a member sends its bytes again under his id, and the window, still waiting for its
// echo, claims the copy as his. The record holds his message before the hold: the copy is
// a member's, taken as one the room does not know, not his twice. (It was taken as his: a
// board he made once twice in his history.)
TEST(ClassroomSyncTest, AHeldCopyOfHisMessageTheRecordHoldsBeforeTheHoldIsAMembers) {
  for (const bool gapAfterIt : {false, true}) {
    SCOPED_TRACE(gapAfterIt ? "the room went on after it" : "nothing after it");
    SyncRoom room;
    room.Enter();
    room.Send("s1");
    room.CutAfterSendingOwn("own-board");
    if (gapAfterIt) room.Send("gap-stone");
    room.Back();
    room.Mark(true);
    room.SendUnderHisId("own-board", 1);
    const ClassroomSync::Plan plan = CheckedPlan(room.sync, room.record, room.heard, room.unechoed, true);
    const size_t genuine = static_cast<size_t>(
        std::find(room.record.begin(), room.record.end(), "own-board") - room.record.begin());
    ASSERT_LT(genuine, plan.view.places.size());
    EXPECT_EQ(plan.view.places[genuine].source, PlaceSource::kOwn);
    int his = 0, members = 0;
    for (const ClassroomSync::Held& held : room.sync.FinishRebuild())
      if (held.message.payload == "own-board") ++(held.message.fromPeer == 0 ? his : members);
    EXPECT_EQ(his, 0);
    EXPECT_EQ(members, 1);
  }
}

// A flood under his id while the window syncs fills the share of what comes under it
// before his own message, sent as he came back, is heard back: his own is kept whole
// whatever that share holds, and taken as his after the rebuild, once. (It counted in that
// share and was left out: his stone never reached his board.)
TEST(ClassroomSyncTest, AFloodUnderHisIdLeavesHisOwnMessageHeld) {
  SyncRoom room;
  room.Enter();
  room.Send("s1");
  room.Reconnect();
  const size_t share = ClassroomSync::kMaxHeldMessages / HeldShares::kShares;
  for (size_t i = 0; i < share + 10; ++i) room.SendUnderHisId("Rflood", 0);
  room.SendIntoCut("own-stone");
  room.SendUnderHisId("own-stone", 1);
  CheckedPlan(room.sync, room.record, room.heard, room.unechoed, true);
  int his = 0, floods = 0;
  for (const ClassroomSync::Held& held : room.sync.FinishRebuild()) {
    if (held.message.payload == "own-stone" && held.message.fromPeer == 0) ++his;
    if (held.message.payload == "Rflood") ++floods;
  }
  EXPECT_EQ(his, 1);
  EXPECT_EQ(floods, static_cast<int>(share));
}

// A student raises his hand, the teacher's link is cut and he lowers it in the gap; at the
// return, while the record comes down, the members' heartbeats (all the same bytes) are
// held, the record is served, and then he raises his hand again, followed by more
// heartbeats. The record ends before his raise: it is taken after the rebuild, though its
// bytes are those of his first raise and the heartbeats heard after it have the bytes of
// those the record ends with. A second delivery of his first raise heard among what the
// record holds stays a copy, taken in nothing.
TEST(ClassroomSyncTest, AHandRaisedAgainAfterTheRecordWasServedIsTakenAfterTheRebuild) {
  for (const bool doubled : {false, true}) {
    SCOPED_TRACE(doubled ? "his first raise delivered again" : "raised again");
    SyncRoom room;
    room.Enter();
    room.Send("hb");
    room.Send("raise");
    const size_t first = room.record.size() - 1;
    room.Send("hb");
    room.Mark();
    room.Cut();
    room.Send("lower");
    room.Send("hb");
    room.Back();
    room.Mark(true);
    room.Send("hb");
    room.Send("hb");
    room.Send("stone");
    if (doubled) room.HearAgain(first, false);
    room.Send("hb");
    room.Send("hb");
    const std::vector<std::string> served = room.record;
    if (!doubled) room.Send("raise");
    room.Send("hb");
    room.Send("hb");
    const ClassroomSync::Plan plan = CheckedPlan(room.sync, served, room.heard, room.unechoed, true);
    int raisesAside = 0;
    for (const auto& aside : plan.asideHeard) raisesAside += aside.second == "raise";
    std::vector<std::string> after;
    for (const ClassroomSync::Held& held : room.sync.FinishRebuild())
      if (held.message.payload == "raise" || held.message.payload == "stone")
        after.push_back(held.message.payload);
    EXPECT_EQ(raisesAside, doubled ? 1 : 0);
    const std::vector<std::string> taken =
        doubled ? std::vector<std::string>{"stone"} : std::vector<std::string>{"stone", "raise"};
    EXPECT_EQ(after, taken);
  }
}

// A member's copy of a gap's stone is the first the window hears on a connection none of
// whose marks reached the room, a flood of thousands of messages under made-up ids after it,
// and a second cut ends that connection before any rebuild on it. At the rebuild after, the
// connection begins at the copy's place, and the genuine stone stays the gap's. (Each start
// the connection might have read from cost as much as it heard, so the bound of work ran out
// before the starts came near the copy: the connection was read from deep in the flood, the
// copy taken as in flight at the genuine stone's place, and the gap's stones out of order.)
TEST(ClassroomSyncTest, ACopyOfAGapStoneBeforeAFloodOnAConnectionNoMarkReachedKeepsTheGapsOrder) {
  SyncRoom room;
  room.Enter();
  room.Send("s1");
  room.Mark();
  room.Cut();
  room.Send("gap-stone");  // into the gap
  room.Send("gap-stone-2");
  const size_t gap = room.record.size() - 2;
  room.Back();
  room.sync.MarkSent("sync-mark");  // never in the room
  room.Send("gap-stone");           // the member's copy, heard first
  for (int i = 0; i < 9000; ++i) room.Send("flood-" + std::to_string(i));
  room.Cut();  // before the mark's wait was over
  room.Send("gap3");
  room.Back();
  room.Mark(true);
  const auto places = room.Rebuild(true, [](const HeardLessonMessage& m, bool) { return "taken " + m.payload; });
  room.ExpectHeardPlacesTrue(places);
  // The gap's stones judged in the gap, the copy from its sender at its own place.
  EXPECT_EQ(SyncRoom::Letters(places).substr(gap, 4), "UUJJ");
}
