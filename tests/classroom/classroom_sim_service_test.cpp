// A randomized simulation of classroom lessons and cuts of the teacher's connection, over
// the real classroom window (offscreen) and command store, the service double's lesson
// socket and storage host, and the task threads on a hand-moved clock. Each seed plays
// one lesson: the teacher places stones, clears, makes new boards and loads manuals (from
// hosts that answer, answer late or never), and in some lessons starts and ends a duel
// between two seated students; a seated and an unseated student send a heartbeat a second,
// stones and hands; in some lessons a hostile member sends what the window refuses of him
// in every envelope, byte copies of the teacher's messages and his heartbeats replayed
// under his id, and floods past the bounds under many ids (the seated student's and,
// during a sync, the teacher's among them); in some lessons the room delivers an honest
// member's message twice. The teacher's stones, clears, new boards,
// manual loads and the duel's start and end are clicks on the window, as he makes them; so
// are, each in lessons of its own: the word given to a student whose hand shows raised in
// the bottom bar, and taken (and a seated student's with the seat's speak button), the
// student given the word then playing on the board in teaching mode; the players swapped
// with the seat panel's swap button before or after the duel; the duel paused and let go
// on; steps over the board's moves with the replay buttons (first, last, back and forward
// one and five); the black, white and alternating stone tools; marks of every mark tool and
// their clear; his pen's strokes and the eraser's. A student comes in late: his hand is
// raised before his member entry comes. Each of his stone clicks is judged, whether his
// board showed the stone or not.
//
// Each lesson draws its hard cases from numbers of their own: cuts that drop the socket
// (the double's, no close frame) or leave it open and silent, a few seconds long or ending
// just before or just after 60 s, at the first entry, during a live load, right after his
// click, during the record's download, during a sync and for good; the record held or
// lagging behind its mark (and then his sync's first mark lost at the service, the students'
// heartbeats heard while his window waits for the next); his sends late and his echoes
// lost, also the entry's marks'
// echoes; the flood as he comes back, and 1,100 heartbeats under the seated student's id as
// he comes back, then that student's stone and hand; 4,800 heartbeats under six ids the room
// does not know as he comes back, then a student's stroke; his heartbeat replayed under his id as
// he comes back (one whose echo his window never heard: before a cut his echoes are lost as
// his next heartbeat goes out, and the seated student sets his hand in the gap after it); his
// echoes held at the
// service as he clicks a stone just before a cut, so that the echo in
// flight reaches him on the new connection ahead of its sync mark's echo; a manual he loads
// into a link gone silent, unnoticed; a cut while the sync's success notice shows; and
// a member's message in flight to him as his link dies, handed to him late on the new
// connection ahead of his mark's echo, and his later marks with their echoes lost as he
// comes back, a member's copy of the gap's last stone after them. A cut begins only once
// the service has read all his socket carried (a word of no lesson sent through it, heard
// back), so that what reached the room before it is the seed's at any load. And at the entry:
// a student the earlier session seated (the record has it) plays a stone while the entry's
// sync holds what it hears, after a flood of heartbeats under his id past his share of the
// hold, or before the chat room's member list (his entry in it) comes; or the entry's sends
// are lost at the service a few seconds, so that its mark never reaches the room and every
// later rebuild finds no mark of that connection; or every message his window sends on its
// first connection is lost at the service (the entry's mark, each mark and heartbeat after
// it, his clicks) until a cut ends that connection (his window gives it up once an echo of
// his never came; the plan's cuts wait for it), the members' stones and hands heard live on
// it, then the rebuilds after it.
//
// The lessons are judged by the simulation's own truth (own_truth.h), which takes nothing
// from the program: what each member sent, built by the simulation and read back by its
// own reader (the teacher's window's messages by a small decoder of its own); when the
// teacher's window was off the room, by the simulation's own timeline of its cuts; what
// the teacher clicked; and what a seat lets a member send, stated by the simulation
// itself. After every rebuild and at the lesson's end:
//   I1  his boards, each board's moves and clears in order (and which of them a step went
//       back over), are those the room's messages make in the room's order, each judged by
//       its real sender's seat or word (with the manuals their hosts served); in an honest
//       lesson exactly so, and what his board shows is its log; his marks, and his strokes
//       and the eraser's on the board shown, are those his messages in the room leave there
//       (a new board, a manual that came and the lesson's start take them away);
//   I2  nothing a seat does not allow is on his boards, save the one exception: a stone or
//       a duel's move no seated student sent, sent into a gap, that a seated student could
//       have sent there (the rebuild cannot tell the two apart without a sender), a duel's
//       only until the seated player of its side is heard (not in a gap) moving that side
//       while it stands as the board's last entry, which judges it out; each is
//       counted by kind, and an honest lesson has none. The truth takes such a move by that
//       verdict of its own, not by what the window did (where the window refused one, see
//       kGapMovesTheWindowRefusesAreAKnownFault);
//   I3  each of his clicks that put a stone on his board is once in the room, in the colour
//       his board showed and his stone tool gives, and on his boards as the room's messages
//       leave it; one whose stone his board never showed is nowhere; each of his other clicks
//       (a clear, a new board, a manual's load, a seat given or taken, and the seats the
//       lesson's start frees, the word given or taken, a swap, the duel's start, pause,
//       going on and end, a step, a mark, a stroke) is once in the room from his window (his
//       boards and seats then show it once by I1 and I6);
//   I4  the sync ends within the program's bounds (the wait for its mark and the bound of
//       a rebuild's manuals) plus 5 s and the time the service held the record, once he is
//       back; the room closes only after 60 s off the room (1 s slack), and does when he
//       stays off 90 s; once the room has him back and his window took its connection back,
//       the toast he sees counts down no more (read at every step and check); at every step
//       the sync's success notice shows at most once, never under the loss toast, and a
//       window that holds the room's messages for a manual's load shows the import wait and
//       its mask (kSuccessNoticeUnderTheLossIsAKnownFault, kResentLoadWithoutItsWaitIsAKnownFault);
//   I5  in an honest lesson, what the students took is his;
//   I6  the seats, words, hands and duel state, whole: his seat panel, the room's messages
//       and his member list seat whom his clicks seated; each student's word and hand on his
//       member list is as the room's messages left it; a duel's board plays the duel, its
//       side to move the room's, started, paused or over as the room has it. (Known faults of today's program are counted by kind, not failed, where
//       their switch says so: kGapHandsAreAKnownFault, kClickedSeatsAreAKnownFault,
//       kFloodBeforeALateMemberEntryIsAKnownFault, kInFlightEchoDropsAGapMoveIsAKnownFault,
//       kGapMovesTheWindowRefusesAreAKnownFault, kHandBeforeTheMemberEntryIsAKnownFault,
//       kWordGivenToItsSpeakerIsAKnownFault.)
//   I7  a stroke a student drew while his window held the room (after a flood under ids
//       the room does not know, and in some lessons under his own id past his share of the
//       hold) is on his board once the room is at rest, where the room relayed nothing
//       after it that may take strokes away.
// The lesson's state is judged so after every rebuild, before a cut that may close the room
// (one ending just before 60 s too) and at the lesson's end; a lesson whose room closed is
// judged again as it closed, what his window showed at its reconnect countdown's last tick
// (his member list goes with the room) against what the room relayed before the cut, with
// what he clicked into the cut as his window takes it (his stones on his board, his seat
// clicks on his panel and list): his boards' logs whatever he did (what he clicked into the
// cut reaches them only at its echo), what his board shows where he clicked only stones into
// the cut, his marks and strokes where he drew none there, the duel where he clicked none of
// it there. In most lessons without a duel the teacher takes the bottom
// seat's student off, hands the seat over or gives it with the seat panel's clicks, in most
// of them also while his window is off the room.
// Each lesson prints the hard cases it met ("[case]"), the exceptions by kind, what they cost
// the seated students by kind ("[exception cost]": a seated student's own duel move refused
// since a gap move taken under the exception turned the turn, where both lay in gaps), the
// gap moves his own move heard with his id judged out ("[exception judged out]") and the
// known faults counted.
// A step's draws come from numbers of their own, keyed by the seed, the draw's site and the
// lesson's step (StepRng), never from how many numbers were drawn while the window got
// somewhere; and the clock moves on only from a window that stands still: what it does over
// the network (its connection attempts, its sends and their echoes, the record's and the
// manuals' downloads, a drop the service hears) is waited for on its state, and the UI
// thread takes nothing while the task threads run what fell due, so that the window is
// where the seed put it at every step whatever the machine's pace. Each lesson prints a
// digest of what it did ("[lesson digest]"); KMV_SIM_TWICE=1 runs each seed twice and fails
// where the two runs played two lessons (printing where they parted), and CI plays the
// seeds of kTwiceSeeds twice, one a part.
//
// CI runs the rows of kSeeds and then those of kOwnSeeds (label classroom_sim), as eight
// processes side by side (KMV_SIM_PART, KMV_SIM_SPLIT_REPEATS). KMV_SIM_SEEDS=N runs N
// seeds from KMV_SIM_FROM (default 1) instead (KMV_SIM_LIST=a,b,... those seeds in that
// order) and prints each failing seed; every seed that ever failed is a row of kSeeds or
// kOwnSeeds or, found in a run of many, of kFailedSeeds
// (KMV_SIM_TABLE=all runs those too). A failing seed prints his manual loads and the answers
// for them ("[manual trace]"); KMV_SIM_HTTP_LOG=path writes the HTTP tools' request log.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/time.h"
#include "channel/ws_service.h"
#include "support/test_env.h"
#include "classroom/classroom_manager.h"
#include "classroom/classroom_window.h"
#include "classroom/model/channel_record.h"
#include "classroom/model/chat_room_module.h"
#include "classroom/panels/class_student_item_form_ex.h"
#include "classroom/panels/classroom_bottom_bar_form_ex.h"
#include "classroom/panels/classroom_left_basket_form_ex.h"
#include "classroom/panels/classroom_stu_select_form_ex.h"
#include "lesson/class_online_agora_out_toast.h"
#include "lesson/forms/class_online_msg_box.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "common/app_data_folder.h"
#include "common/global_setting.h"
#include "common/gzip_file.h"
#include "common/json_util.h"
#include "courseware/whiteboard/draw_board.h"
#include "courseware/whiteboard/draw_unit.h"
#include "courseware/whiteboard/paint_widget.h"
#include "game/base_mark_form.h"
#include "game/class_online_go_board_form_ex.h"
#include "nim/nim_http.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "records/ui/create_chess_board_dialog.h"
#include "classroom_room_suite.h"
#include "classroom_window_access.h"
#include "testing/app/classroom_seat_ui.h"
#include "testing/app/msg_box_answer.h"
#include "testing/classroom_sim/lesson_script.h"
#include "testing/classroom_sim/own_truth.h"
#include "nim/loaded_library.h"
#include "sdk/nim/nim_chatroom_sim.h"
#include "room_control.h"

namespace {

using namespace room_sim;
using Access = ClassRoomWindowTestAccess;
using classroom_seat_ui::ButtonIn;
constexpr int64_t kCourse = 6000000779LL;

// Known faults of today's program that the checks find: each difference of such a kind is
// counted and printed ("[known fault]", summed by run_seeds.sh) where its switch is true, and
// fails the seed where it is false. Set a switch false once the program's fix is in.
//
// A student's hand raised or lowered while the teacher's window was off the room, or back
// and not yet through the rebuild after it, was lost, so his member list showed it
// otherwise than the student last set it. Taken as the student's now: a difference fails.
constexpr bool kGapHandsAreAKnownFault = false;
// A seat the teacher gives, takes or hands over with the seat panel (while his window is
// in the room or off it) changed his member list at his click, and his gate judged the
// members' moves and hands by it: a member's message the room took before the click (one a
// live manual load held, or one heard while his click had not reached the room, as after a
// silent cut) was judged by the seats after it (a seated student's moves refused, another's
// taken), and a hand it held could stay raised on his member list after the seat lowered it
// (seeds 29, 30, 37, 210, 1038, 2012, 2027, 3002, 3027 and 3095). His gate now judges by the
// seats as the room's order has them at each message's place (his own seat commands at their
// echoes, a rebuild's at their places in the record), and a rebuild judges a member's move
// again by the seat its sender holds there. Seed 7617 and seeds 840114, 840157 and 840276
// found a seat click of his sent again by a rebuild though the room had it (sent on a
// connection after one that had lost an earlier message of his); each connection's sends
// are weighed apart now. Seeds 3027, 840172 and 840221: a stone of a student his seat click
// had unseated, sent just before a cut (behind a flood the service was still relaying),
// reached the room only after his link went; the
// rebuild took it as a gap move another seated student could have sent, while the truth,
// which counted the gap from the step the cut began, judged it by its sender. The truth's
// gap is now what the service handed to no connection of his. Row 210 and seed 860121:
// after a hand-over whose echoes his window's sync held, a flood under the new player's id
// pushed his stones and hand out of the hold, which weighed him by the seats before the
// hand-over; the hold counts his own held seat commands now. A difference fails. With the
// switch true, a difference in the seat of a student whose seat he clicked before the last
// rebuild, or in the hand of one whose seat he clicked, is counted, and in a lesson whose
// seats he changes no member sends a stone.
constexpr bool kClickedSeatsAreAKnownFault = false;
// The simulation's own: on a machine loaded far past its cores, seeds played twice once
// parted a step apart (the window took a dropped socket, or a check's wait gave up on a
// flood's relay, or his window's arrival, after the clock had moved on; the last lesson's
// heartbeats ran on into the next; his window's socket thread could write his new
// connection's mark after the service let his held echoes go, and one run handed him one
// echo fewer; a rebuild's manuals, or a live load's, were answered after the clock had
// moved on); the clock now waits for each (a wait that gives up says so, "[wait gave up]"),
// and at load 40-200 seeds 700000-700059 played one lesson twice. With the switch true, the
// rows' seeds that play two lessons are counted and printed with where they parted;
// KMV_SIM_TWICE=1 fails them whatever it says.
constexpr bool kTwoLessonsAreAKnownFault = false;
constexpr const char* kTwoLessonsFault = "a seed of the rows played twice played two lessons (the simulation's own)";
constexpr const char* kGapHandFault = "a hand set while he was off the room or rebuilding shown otherwise";
constexpr const char* kSeatFault = "a seat he clicked shown otherwise (after a rebuild) or its student's hand";
// A student the earlier session seated plays a stone while the entry's sync holds what it
// hears, after a flood of heartbeats under his id or with the entry's mark lost, and the chat
// room's member list (his entry in it) comes only after it: his stone was not on his boards,
// at every later rebuild either (seeds 900004 and 900005 with the flood, row 3 with the mark
// lost; the flood had pushed it out of the share of the ids the list did not know, for good).
// It waits for his entry now: a difference fails. With the switch true, his boards lacking
// that stone is counted and the truth leaves it out.
constexpr bool kFloodBeforeALateMemberEntryIsAKnownFault = false;
constexpr const char* kFloodLateEntryFault =
    "a seated student's stone at the entry lost after a flood under his id or a lost mark, his member entry late";
// His echo in flight as his link died, handed to him on the new connection ahead of its sync
// mark's echo: a seated student's move sent into the gap just before he came back was not on
// his boards after the rebuild, nor at later ones (seeds 700007 in every run, 810270 and
// 810389; the echo was of a heartbeat mark of the connection before, taken as someone
// else's under his id). Taken as his own now: a difference fails. With the switch true, in a
// lesson that met that case, his boards lacking only moves members sent into gaps (and
// nothing else differing) is counted, not failed.
constexpr bool kInFlightEchoDropsAGapMoveIsAKnownFault = false;
constexpr const char* kInFlightEchoFault =
    "a gap move members sent missing after his echo in flight was handed on the new connection";
// The named exception's trade: a move no seated student sent, into a gap, that a seated
// student could have sent there, on an empty point, is taken. The truth takes it by that
// verdict of its own; his window refused some such moves (a stone in a student's code in 1
// lesson of 400, seed 810039 once; a byte copy of his own stone, in the teacher's code, is no
// move a student's client sends, and the trade does not take it). None is refused now: seed
// 810039 and seeds 843000-843399, twice, pass with the switch false. With the switch true,
// the truth leaves out a move the window refused and counts it by kind ("[known fault]");
// with it false, the truth takes it and the seed fails where the window did not.
constexpr bool kGapMovesTheWindowRefusesAreAKnownFault = false;

// A cut while the sync's success notice ("数据同步成功，可以继续上课啦") shows: the notice
// stayed on the screen under the loss toast, and after the next rebuild two lay one over the
// other. A cut takes the notice away now: a difference fails.
constexpr bool kSuccessNoticeUnderTheLossIsAKnownFault = false;
constexpr const char* kSuccessNoticeFault = "the sync's success notice shown under the loss toast or twice";
// A manual he loads into a link gone silent, unnoticed: the load the rebuild sends again
// held the room's messages with no import wait and no mask. It shows what a clicked load
// shows now: a difference fails.
constexpr bool kResentLoadWithoutItsWaitIsAKnownFault = false;
constexpr const char* kResentLoadFault = "his window holds the room's messages for a load with no import wait or mask";
// A hand a student raises before his member entry comes was never shown, not once his entry
// came either. His member list shows it from his entry on now (before it, it has no row for
// him): a difference fails.
constexpr bool kHandBeforeTheMemberEntryIsAKnownFault = false;
constexpr const char* kHandBeforeEntryFault = "a hand raised before its student's member entry not shown";
// He gives the word to a student who has it (his hand raised again): the room takes the
// withdrawal, then the grant; his member list, which kept its own copy of the word, applied
// them the other way round and showed him without it. The member list shows the room's
// state alone now: a difference fails.
constexpr bool kWordGivenToItsSpeakerIsAKnownFault = false;
constexpr const char* kWordToItsSpeakerFault = "the word given to the student who has it shown taken on his member list";
// A member's message in flight to him as his link died, handed to him late on the new
// connection ahead of its mark's echo, and his later marks with their echoes lost, a
// member's copy of the gap's last stone after them: played by every run, CI's rows too;
// KMV_SIM_PLAY_PENDING=0 leaves them out (a run to tell a fault of theirs from another's).
bool PlaysPendingFixes() {
  const char* play = std::getenv("KMV_SIM_PLAY_PENDING");
  return !play || std::strcmp(play, "0") != 0;
}

// What a person or a peer does that the lessons must play, each in at least one lesson in
// five, with the cases that show a lesson played it ("[played]"): a run of many seeds fails
// where one of them falls below its share (run_seeds.sh sums the shares over its processes).
struct PlayedAction {
  const char* name;
  std::vector<const char*> cases;
  bool pending = false;  // played only where PlaysPendingFixes()
};
const std::vector<PlayedAction>& ActionsPlayed() {
  static const std::vector<PlayedAction> actions = {
      {"the word given", {"the word given", "the word given to a seated student"}},
      {"the word taken", {"the word taken", "the word taken from a seated student"}},
      {"a stone of the student given the word, on the teaching board", {"a stone of the student given the word"}},
      {"the players swapped", {"the players swapped before the duel", "the players swapped after the duel"}},
      {"a duel paused and let go on", {"a duel paused and continued"}},
      {"a step to the first move", {"a step to the first move"}},
      {"a step to the last move", {"a step to the last move"}},
      {"a step back", {"a step back 1", "a step back 5"}},
      {"the white stone tool", {"the white stone tool"}},
      {"the alternating stone tool", {"the alternating stone tool"}},
      {"a mark", {"a mark"}},
      {"his stroke", {"his stroke"}},
      {"his eraser's stroke", {"his eraser's stroke"}},
      {"a stone click his board never showed", {"a stone click his board never showed"}},
      {"a member's message in flight at the cut handed late",
       {"a member's message in flight at the cut handed to him late, before his mark's echo"}, true},
      {"his later marks with their echoes lost",
       {"his later marks' echoes lost, a member's copy of the gap's last stone after them"}, true},
      {"a hand raised before its student's member entry",
       {"a hand raised before its student's member entry",
        "a hand raised before its student's member entry, while he was off the room"}},
      {"a manual loaded during a cut", {"a manual loaded into a silent link"}},
      {"a cut while the sync's success notice shows", {"a cut while the sync's success notice shows"}},
  };
  return actions;
}
// The actions of ActionsPlayed() a lesson that met `cases` played.
std::vector<const char*> PlayedIn(const std::vector<std::string>& cases) {
  std::vector<const char*> played;
  for (const PlayedAction& a : ActionsPlayed()) {
    bool met = false;
    for (const char* c : a.cases) met = met || std::find(cases.begin(), cases.end(), c) != cases.end();
    if (met) played.push_back(a.name);
  }
  return played;
}

// Every seed that ever failed stays here, with what it found. CI runs the rows of kSeeds,
// then those of kOwnSeeds and kLaterSeeds, each seed once.
//
// Since a step's draws are keyed by the seed, the draw's site and the step (StepRng), every
// row still draws the plan it drew when it was written (the lesson's length, its cuts and
// hard cases, the hostile member and his floods, the duel's times, the manuals' hosts, the
// points of each member's stones), but what happens at each step is drawn anew: every row
// below plays another lesson of the same plan than the one it failed in. The faults the
// failing rows found are fixed in today's program, so whether a row would find its fault
// again cannot be told by running it; the seat changes came with the same change, drawn
// apart, in lessons without a duel.
struct SeedRow {
  uint64_t seed;
  const char* found;  // "" for the seeds that always passed
};
// The first rows, with what each found when the lessons were judged against a model of
// the room that took the program's own reader and gate for its truth (the never-cut
// teacher, its differences "marked" as exceptions), before the sync was anchored on the
// teacher's own marks. A lesson's timing follows the machine as well as the seed, so a
// seed may find in one run what it missed in another.
const SeedRow kSeeds[] = {
    {1, "I1 a seated student's stone sent into the gap refused"},
    {2, "I1 a seated student's stone sent into the gap refused (an earlier run)"},
    {3, "I1 a seated student's stone heard live lost; I1 a seated student's stone sent into the gap refused"},
    {4, ""},
    {5, ""},
    {6, ""},
    {7, ""},
    {8, "I1 a seated student's stone sent into the gap refused"},
    {9, "I1 a seated student's stone heard live lost; I1 a seated student's stone sent into the gap refused"},
    {10, "I3 own messages never came back"},
    {11, ""},
    {12, ""},
    {13, ""},
    {14, "I3 own messages never came back"},
    {15, ""},
    {16, "I1 a seated student's stone heard live lost"},
    {17, "I1 a seated student's stone heard live lost; I1 a seated student's stone sent into the gap refused; I1 history boards lost"},
    {18, "I1 a seated student's stone heard live lost; I1 a seated student's stone sent into the gap refused"},
    {19, "I3 own messages never came back"},
    {20, ""},
    {21, "I1 his own stone in the room, not on his board"},
    {22, ""},
    {23, "I1 a seated student's stone sent into the gap refused"},
    {24, ""},
    {25, "I1 a seated student's stone heard live lost; I1 the board shown is not the log"},
    {26, "I1 a seated student's stone sent into the gap refused; I1 his own stone in the room, not on his board; I1 history boards lost"},
    {27, "I1 a seated student's stone heard live lost; I1 a seated student's stone sent into the gap refused"},
    {28, "I3 own messages never came back"},
    {29, ""},
    {30, "I1 a seated student's stone heard live lost; I1 a seated student's stone sent into the gap refused; I1 his own stone in the room, not on his board; I1 history boards lost"},
    {31, ""},
    {32, "I3 own messages never came back"},
    {33, ""},
    {34, "I3 own messages never came back"},
    {35, "I1 a seated student's stone heard live lost; I1 a seated student's stone sent into the gap refused; I1 his own stone in the room, not on his board; I1 history boards lost"},
    {36, ""},
    {37, "I1 the board shown is not the log"},
    {38, "I1 a seated student's stone heard live lost"},
    {39, "I1 a seated student's stone heard live lost; I1 a seated student's stone sent into the gap refused"},
    {40, "I1 a seated student's stone sent into the gap refused"},
    {84, "I4 still syncing 60 s after the connection came back"},
    {105, "I4 still syncing 60 s after the connection came back, through a flood"},
    {428, "I4 down 90 s for good and the room not closed"},
    {529, "I4 the room closed after 63 s though the connection was back"},
    {530, "I2 an unseated member's stone held by a live load taken whole at the rebuild"},
    {341, "I4 still syncing 60 s after the connection came back (with the sync anchored)"},
    // Found once the seated student's stone sent into the gap was marked as the exception.
    {51, "I1 his stone clicked just before a manual's load, on the old board in his window and on the manual's in the room"},
    {67, "I1 his stone clicked just before a manual's load, on the old board in his window and on the manual's in the room"},
    {137, "I1 the board shown is not the log (once, under load)"},
    {230, "I1 a manual's board twice after a cut during its live load (once, under load)"},
    {179, "no rest: a member's message lost while the service relayed a flood (the clock ran on without the service); "
          "later, under load, I2 an unseated student's stone sent into the gap, which the seated one could have "
          "sent there, on his board after a clear forged in his name during the sync emptied the model's board "
          "(the model's check, not the window)"},
    {291, "no rest: a member's message lost while the service relayed a flood (the clock ran on without the service)"},
    {303, "I4 still syncing 60 s after the connection came back, through a flood (the clock ran on without the service)"},
    {15, "setup: an entry whose first connection failed never joined the room"},
    {38, "setup: an entry whose first connection failed never joined the room"},
    {50, "setup: an entry whose first connection failed never joined the room"},
    {104, "I1 an empty board of the history, its only stones the marked exception's"},
    // Found once I1 held the teacher to the rebuild's own model (the gap's messages judged
    // with no sender) and duels came into the lessons.
    {10, "I1 a stone the window took with its sender while the simulation counted it in the gap (the model, not the window)"},
    {30, "I1 a seated student's stone held through a second drop lost at the next rebuild"},
    {68, "I1 a seated student's stone held through a second drop lost at the next rebuild"},
    {161, "I1 a seated student's stone held through a second drop lost at the next rebuild"},
    {272, "I1 a seated student's stone held through a second drop lost at the next rebuild (a duel's lesson)"},
    {299, "I1 a seated student's stone held through a second drop lost at the next rebuild (a duel's lesson)"},
    {391, "I1 his own stone in the room, not on his board (once, under load)"},
    {491, "I1 the board log emptied by a rebuild a loss interrupted, the board still showing the stones"},
    {1487, "I2 a seated student's move on a manual loaded during a duel, the model still on the duel's board"},
    {10489, "I1 a new board made after a manual's load in the same message replaced by the manual's board when it came"},
    {14035, "I1 the teacher's load sent into a cut taken as recorded for a hostile member's byte copy in the gap, never sent again"},
    {18327, "I1 a seated student's stone held by a sync lost at the rebuild after a second drop: an envelope read otherwise after the connection's last mark shifted the places (under load)"},
    {34718, "I1 a seated student's stones after a hostile member's flood left out of a live load's full hold"},
    {35149, "I1 a seated student's stones after a hostile member's flood left out of a full hold"},
};

// The seeds that failed under the simulation's own truth, which runs them after the rows
// above, with what they found on the program of the day.
const SeedRow kOwnSeeds[] = {
    // Found with cuts that ended as they began (the simulation's fault, since fixed).
    {7, "I1 a flood's clears under his id during a sync on his board"},
    {100, "I1 a flood's clears under his id during a sync on his board"},
    {113, "I1 the earlier session's stone, before the window's first connection, lost at a rebuild"},
    {114, "I1 a flood's clears under his id during a sync on his board"},
    {120, "I1 his stone on the board before a live load's in his window, after it in the room (once)"},
    {124, "I1 a flood's clears under his id during a sync on his board"},
    {132, "I1 a flood's clears under his id during a sync; I2 a hostile member's duel move in a gap"},
    {133, "I1 a flood's clears under his id during a sync on his board"},
    // Seeds 200-229 and 300-329.
    {206, "I1 the duel's board shown is not its log after a rebuild"},
    {207, "I2 a hostile member's move in a gap after the duel's end (the simulation's seat statement then asked for a running game)"},
    {208, "I1 a flood's clears under his id during a sync on his board"},
    {210, "I1 a board and the seated student's stones sent into a gap lost after a cut during a live load"},
    {212, "I1 a copy of the earlier session's stone sent again under his id"},
    {214, "I1 a board and the seated student's stones lost after a silent cut of 61 s"},
    {216, "I1 a flood's clears under his id during a sync on his board"},
    {222, "I1, I2 the duel's board taken for a board in teaching mode after a cut at the entry"},
    {224, "I1 a flood's clears under his id during a sync on his board"},
    {226, "I1 a flood's clears under his id during a sync on his board"},
    {227, "I1 a flood's clears under his id during a sync on his board"},
    {312, "I1, I5 the seated student's stones sent into the gap lost: the record lagged behind the sync's mark"},
    {314, "I1, I5 a new board of his placed after the seated student's stones, before them in the room (his echoes lost, the record lagging)"},
    {315, "I1 stones lost: the record lagged behind the sync's mark"},
    {317, "I1 a flood's clears under his id during a sync on his board"},
    {321, "I1 a flood's clears under his id during a sync on his board"},
    {322, "I1 a flood's clears under his id during a sync on his board; later I1, I2 duel moves out of turn in his log: his duel board, clicked into an unnoticed cut, reached the log from its echo held by the sync after the window took the board's mode from the record"},
    {326, "I1 a flood's clears under his id during a sync on his board"},
    {328, "I1 his stone on an earlier board in his window than in the room (his echoes lost, the record lagging)"},
    // Seeds 1000-1039, the lessons as they are drawn now: 40 seeds run, 12 failed (83
    // named exceptions: 76 stones and 7 duel moves sent into a gap).
    //   I1 a move sent into a gap placed otherwise: 9 seeds
    //   I1 his own stone placed otherwise (his echo lost or late, the rebuild placing it
    //     after what the room relayed after it): 9 seeds
    //   I1 clears of a flood under his id during a sync on his boards: 4 seeds
    //   I3 his own messages never came back (his echoes lost a moment, no cut after): 2 seeds
    //   I1 history boards lost or added; the board shown not its log: 1 seed each
    {1000, "I1 a flood's clears under his id during a sync on his board"},
    {1002, "I1 a flood's clears under his id during a sync on his board"},
    {1004, "I3 his own messages never came back (his echoes lost a moment)"},
    {1010, "I1, I5 his stone sent right before a cut placed after the seated student's stones sent into the gap"},
    {1017, "I1 the seated student's stones sent into gaps placed otherwise (silent cuts, his echoes lost)"},
    {1021, "I1, I5 the seated student's stones sent into the gap lost (the record lagging)"},
    {1025, "I1 a flood's clears under his id during a sync on his board"},
    {1031, "I1 his stone before the gap in the room, after it on his board (his echoes lost)"},
    {1032, "I1 his stone placed otherwise after a silent cut during a live load"},
    {1033, "I1 a flood's clears under his id during a sync on his board"},
    {1038, "I1 his stone placed otherwise after a cut at the entry and one during a sync"},
    {1039, "I1 a board lost, his stone placed otherwise (silent cuts, the record lagging, his echoes lost)"},
    // Seeds 2000-2039, after the teacher's own messages whose echo was lost kept their
    // place and clears under his id held by a sync were judged as a stranger's: 40 seeds
    // run, 8 failed (88 named exceptions: 82 stones and 6 duel moves sent into a gap).
    {2000, "I1 a flood's clears under his id on his board (the flood ran on past the sync's end)"},
    {2005, "I1, I5 the seated student's stone sent into the gap lost (the record lagging, a cut at the entry)"},
    {2010, "I1, I5 the board a manual's, not the room's, after a cut during the download (the record lagging, his echoes lost)"},
    {2012, "I1 the seated student's stones sent into the gap placed after his own (silent cuts, the record lagging, late sends)"},
    {2013, "I1 his stone sent before the cut placed after the gap's stones (his echoes lost, during a download)"},
    {2019, "I1 a clear lost before his stone (his echoes lost, during a download)"},
    {2027, "I1 his stone at the board's start lost after a silent cut of 61 s during a live load"},
    {2030, "I1, I5 his stone at the board's start lost (a live load, the record lagging, his echoes lost)"},
    // Seeds 3000-3039, after a lagging record was asked for again, a load whose echo a cut
    // swallowed kept the board its host never gave, and a connection whose echoes never came
    // was given up and synced: 40 seeds run, 7 failed, all with a hostile member (none of
    // the honest lessons).
    {3002, "I1 a flood's clears under his id on his board after the sync (taken live as his)"},
    {3003, "I1 his stone placed otherwise against the gap's stones (at the entry, late sends, his echoes lost)"},
    {3005, "I1 the gap's stones placed otherwise (silent cuts, a slow and lagging record, his echoes lost); later the simulation's own fault: a hostile stone at a point cleared and played again was followed as the window's"},
    {3014, "I1 a clear under his id on his board (his echoes lost, a duel)"},
    {3026, "I1 a flood's clears under his id on his board after the sync (taken live as his)"},
    {3027, "I1 the gap's stones placed otherwise (silent cuts during a live load and a download)"},
    {3033, "I1 his stone twice in his log: a member's byte copy of it in the gap taken as his own (his echo lost)"},
    // Seeds 3040-3119 on the same program: 80 seeds run, 42 of them honest lessons; 8
    // failed, all with a hostile member (220 named exceptions: 212 stones and 8 duel moves
    // sent into a gap, none in an honest lesson).
    {3040, "I1 a flood's clears under his id on his board (taken live as his)"},
    {3046, "I1 a clear lost and a board added (at the entry, late sends, his echoes lost)"},
    {3056, "I1 a clear under his id on a history board (a live load, a lagging record, his echoes lost)"},
    {3074, "I1 a board more in his history than in the room's (a silent cut at the entry, during a sync)"},
    {3095, "I1 clears under his id on his board (silent cuts, his echoes lost)"},
    {3104, "I1 a clear under his id on his board (during a download, his echoes lost, a duel)"},
    {3108, "I1 the gap's stones placed otherwise (silent cuts during a live load, late sends, a duel)"},
    {3110, "I1 the duel's board emptied (a silent cut, a slow record, his echoes lost)"},
    // Fresh seeds 3534-6281 (2,748 run, under load, 20 at once): 26 failed. These pass since
    // a refused move of a seated student is judged again at a rebuild and a byte copy of his
    // message held on an earlier connection is not his, under load too; the others are
    // kFailedSeeds.
    {4405, "I1 his boards not the room's after a rebuild, a duel (his echoes lost as the duel started)"},
    {4422, "I4 never at rest: his echoes lost again and again after the lesson's time (the simulation's fault)"},
    {4489, "I1 his boards not the room's after a rebuild (silent cuts, during a download, late sends, his echoes lost, floods)"},
    {4542, "I1 his boards not the room's after a rebuild, a duel (silent cuts, his echoes lost)"},
    {4551, "I1 a duel's moves refused live before his duel's start came back stayed out at the rebuild (no cut, his echoes lost)"},
    {4736, "I1 a duel's moves refused live before his duel's start came back stayed out at the rebuild"},
    {4750, "I1 a duel's moves refused live before his duel's start came back stayed out at the rebuild (silent cuts)"},
    {4866, "I1 a duel's moves refused live before his duel's start came back stayed out at the rebuild (at the entry)"},
    {5790, "I4 never at rest: his echoes lost again and again after the lesson's time (the simulation's fault)"},
    {5968, "I1 his boards not the room's after a rebuild (after a click, during a download and a sync, his echoes lost)"},
    {6068, "I1 his new board twice: a member's byte copy of it held on an earlier connection taken as his"},
    // OWN-SEEDS-OF-RUNS (the next run's rows go here)
};

// Rows written since late sends and floods came in more lessons (the rows above keep the
// odds they were written with): lessons with his sends held at the service now and then,
// so that the rows CI runs meet that case as often as the others.
const SeedRow kLaterSeeds[] = {
    {7360, ""}, {7473, ""}, {7529, ""}, {7553, ""}, {7555, ""}, {7577, ""},
    {7588, ""}, {7617, ""}, {7620, ""}, {7638, ""}, {7676, ""}, {7733, ""},
    // His word and seat clicks into the silent cut that closed the room: the truth took
    // his seat clicks before his word clicks, where his window takes them in the order he
    // clicked them (the simulation's own fault).
    {50000816, "I6 the word of two students on his member list as the room closed"},
    // A member's byte copy of a gap stone heard on a connection no mark of which reached
    // the room, before it died too: the rebuild looked for it by its bytes from the gap's
    // start and took the genuine stone's place for it (and counted that connection's start
    // back from his mark's late echo, handed ahead of it from before the gap). In the second,
    // a flood of thousands under made-up ids after the copy: the reading of that connection
    // ran out of work, tried from the record's end back, before it came near its start.
    {60000214, "I1 a duel lesson's board shown unlike the room's after rebuilds 1 and 2"},
    {60000927, "I1 the board shown unlike the room's from its gap stones on, after rebuild 2"},
    // LATER-SEEDS (the next rows go here)
};

// Every other seed that ever failed (of the runs of many seeds), in the order found; what
// they found is summed up above each run's seeds (judged by the model of the room that kSeeds
// speaks of, its "marked exceptions" the differences it let pass). CI runs the rows above.
const uint64_t kFailedSeeds[] = {
    // main, seeds 41-1240 (stopped for the merges): 1163 seeds run, 669 failed.
    //   I1 a seated student's stone sent into the gap refused: 397 seeds
    //   I1 a seated student's stone heard live lost: 311 seeds
    //   I3 own messages never came back: 158 seeds
    //   I1 history boards lost or added: 82 seeds
    //   I1 the board shown is not the log: 76 seeds
    //   I1 his own stone in the room, not on his board: 72 seeds
    //   I1 a stone the never-cut teacher has not: 32 seeds
    //   I4 the room is still syncing 60 s after the connection came bac: 5 seeds
    //   I2 a stone the gate refuses of its sender is on his boards kind: 3 seeds
    //   I4 the room did not close though its connection stayed down 90 : 1 seeds
    //   I4 the room closed after 63 s down (back): 1 seeds
    //   I4 the room closed after 61 s down (back): 1 seeds
    // 350 failed again once the seat panel showed the room's seats (I3, I6): a hand-over of
    // his that the rebuild found in the record counted neither as on its way nor as the
    // room's while the rebuild waited for its manuals, and his next cancel freed the wrong
    // student. Since his seat clicks land where he sees the panel, the sync's mask takes that
    // cancel, and the row passes with that fault put back: the service tests of his click on
    // the seat's player in the student list while a rebuild waits for a manual catch it.
    42, 44, 45, 46, 49, 51, 52, 54, 56, 57, 58, 62,
    67, 68, 71, 75, 76, 77, 79, 81, 82, 83, 86, 91,
    92, 94, 96, 97, 101, 102, 104, 107, 108, 109, 113, 114,
    115, 116, 119, 122, 123, 125, 127, 128, 131, 132, 134, 137,
    140, 145, 147, 148, 149, 150, 153, 155, 156, 159, 161, 162,
    163, 164, 167, 169, 170, 174, 177, 179, 180, 181, 182, 183,
    186, 187, 193, 194, 195, 197, 198, 199, 203, 204, 205, 206,
    207, 208, 209, 210, 211, 213, 214, 216, 217, 218, 219, 220,
    221, 223, 224, 226, 227, 229, 230, 233, 235, 236, 237, 239,
    241, 242, 243, 246, 247, 248, 249, 250, 251, 252, 254, 257,
    259, 260, 261, 262, 263, 264, 265, 267, 270, 271, 272, 275,
    276, 278, 283, 284, 285, 290, 292, 293, 296, 298, 299, 300,
    301, 303, 304, 305, 306, 307, 309, 310, 311, 313, 314, 315,
    317, 318, 319, 320, 321, 323, 326, 331, 334, 336, 338, 340,
    341, 342, 344, 345, 346, 349, 350, 351, 354, 355, 356, 357,
    358, 360, 361, 366, 367, 369, 370, 371, 372, 373, 374, 375,
    377, 379, 380, 381, 382, 384, 389, 390, 392, 393, 394, 395,
    396, 397, 398, 399, 400, 403, 407, 408, 409, 411, 413, 414,
    415, 416, 419, 421, 422, 423, 424, 425, 429, 431, 432, 433,
    434, 436, 437, 439, 440, 441, 443, 445, 446, 447, 448, 449,
    451, 452, 454, 455, 458, 459, 462, 467, 468, 471, 474, 476,
    477, 478, 479, 480, 483, 485, 486, 488, 489, 490, 491, 495,
    496, 499, 500, 501, 502, 503, 504, 505, 506, 507, 508, 509,
    511, 513, 516, 517, 518, 519, 520, 522, 523, 528, 531, 533,
    534, 538, 541, 542, 543, 544, 547, 548, 549, 554, 555, 556,
    557, 560, 561, 563, 565, 567, 568, 572, 573, 574, 575, 579,
    580, 587, 590, 591, 593, 595, 596, 598, 600, 603, 604, 606,
    608, 610, 611, 613, 618, 619, 620, 621, 623, 627, 629, 630,
    631, 632, 633, 634, 636, 640, 642, 643, 645, 646, 647, 649,
    650, 651, 655, 659, 662, 663, 666, 668, 670, 671, 674, 675,
    676, 677, 678, 679, 680, 681, 682, 683, 684, 687, 689, 690,
    691, 693, 694, 695, 696, 697, 699, 700, 701, 703, 705, 707,
    709, 711, 712, 713, 714, 715, 716, 718, 722, 723, 724, 727,
    730, 731, 732, 738, 739, 742, 743, 744, 745, 746, 748, 749,
    753, 754, 757, 759, 760, 761, 764, 766, 768, 769, 770, 773,
    774, 775, 777, 778, 780, 781, 782, 784, 786, 787, 788, 789,
    790, 793, 794, 796, 797, 798, 800, 801, 802, 803, 805, 806,
    808, 810, 813, 815, 817, 818, 819, 821, 822, 823, 825, 827,
    831, 833, 836, 837, 838, 841, 842, 847, 850, 852, 854, 856,
    857, 859, 864, 865, 867, 869, 870, 871, 872, 873, 875, 878,
    879, 881, 882, 883, 884, 888, 891, 892, 893, 894, 895, 896,
    898, 899, 903, 904, 905, 907, 909, 910, 911, 912, 913, 914,
    917, 918, 920, 921, 922, 927, 928, 930, 931, 933, 934, 935,
    936, 939, 940, 941, 942, 943, 949, 950, 951, 952, 955, 956,
    957, 961, 962, 963, 964, 965, 967, 970, 972, 973, 974, 976,
    977, 979, 980, 983, 986, 988, 989, 991, 992, 993, 994, 995,
    996, 997, 999, 1000, 1001, 1002, 1003, 1005, 1007, 1008, 1011, 1013,
    1014, 1015, 1018, 1019, 1020, 1021, 1022, 1024, 1025, 1028, 1037, 1044,
    1046, 1049, 1050, 1052, 1053, 1057, 1058, 1060, 1063, 1065, 1066, 1067,
    1068, 1069, 1075, 1079, 1081, 1085, 1090, 1091, 1092, 1093, 1094, 1095,
    1097, 1099, 1101, 1102, 1103, 1104, 1105, 1109, 1111, 1113, 1114, 1117,
    1118, 1119, 1121, 1122, 1123, 1124, 1126, 1129, 1130, 1131, 1132, 1133,
    1134, 1135, 1138, 1139, 1143, 1144, 1149, 1150, 1152, 1153, 1154, 1156,
    1158, 1159, 1160, 1161, 1165, 1166, 1167, 1169, 1171, 1172, 1173, 1176,
    1177, 1178, 1179, 1191, 1192, 1194, 1195, 1201, 1202, 1203, 1204, 1205,
    1206, 1208, 1212, 1213,
    // main with room-manuals2 merged, seeds 1-800 (478 run before the next merge): 478 seeds run, 284 failed.
    //   I1 a seated student's stone sent into the gap refused: 165 seeds
    //   I1 a seated student's stone heard live lost: 134 seeds
    //   I3 own messages never came back: 69 seeds
    //   I1 the board shown is not the log: 36 seeds
    //   I1 history boards lost or added: 36 seeds
    //   I1 his own stone in the room, not on his board: 30 seeds
    //   I1 a stone the never-cut teacher has not: 15 seeds
    //   I4 the room closed after 61 s down (back): 2 seeds
    //   no rest: at the lesson's end: the room did not come to rest: 2 seeds
    //   I4 the room is still syncing 60 s after the connection came bac: 2 seeds
    //   I3 his stone twice: 1 seeds
    41, 48, 53, 61, 73, 93, 103, 106, 111, 141, 151, 171,
    225, 258, 279, 282, 288, 302, 337, 339, 347, 385, 387, 391,
    402, 457,
    // main with room-manuals2 and room-sync merged, seeds 1-2000 (stopped at the time limit): 757 seeds run, 408 failed.
    //   I1 a seated student's stone sent into the gap refused: 345 seeds
    //   I1 a seated student's stone heard live lost: 264 seeds
    //   I1 history boards lost or added: 49 seeds
    //   I1 the board shown is not the log: 47 seeds
    //   I1 his own stone in the room, not on his board: 41 seeds
    //   I1 a stone the never-cut teacher has not: 25 seeds
    //   I4 the room is still syncing 60 s after the connection came bac: 2 seeds
    //   no rest: at the lesson's end: the room did not come to rest: 1 seeds
    // (of these, the seeds not listed above:)
    144, 201, 253, 327, 330, 444, 535, 539, 570, 597, 639, 667,
    692, 710,
    // main with a teaching stone sent into the gap taken where a student could place one
    // (since taken back: the room's process test has its students refuse an unseated
    // student's stone there), own echoes kept and the simulation's student seated by a
    // click, seeds 1-300: 300 seeds run, 10 failed.
    //   I1 a new board where a manual never loaded live (fixed since): 3 seeds
    //   I1 the teacher's stone on the board before a live manual load's: 1 seeds
    //   I1 seated students' and his stones lost at a cut during a live load: 2 seeds
    //   I1 the board shown is not the log: 1 seeds
    //   no rest: a flooding member's message the service dropped (the wait fixed since): 2 seeds
    // (of these, the seeds not listed above:)
    227, 250, 291, 292,
    // main with the seated student's stone sent into the gap marked as the exception, the
    // clock paced by sleeps of 10 ms between looks at the service (since paced by its
    // events), seeds 1-384: 384 seeds run, 46 failed.
    //   (not summed up; seed 18 found a manual's board missing after a cut during its live
    //   load, and some an entry whose first connection failed never joined the room, fixed
    //   since; none of them fails with the clock paced by the service's events)
    6, 18, 25, 29, 31, 37, 48, 49, 78, 80, 88, 91, 98, 103, 106, 110, 114, 121, 133, 138,
    144, 157, 174, 201, 208, 212, 223, 245, 252, 253, 255, 257, 279, 283, 287, 297, 312, 314,
    316, 323, 329, 343, 348,
    // main with the first entry joined again, the clock paced by the service's relays and
    // the exception's empty boards left out, seeds 1-960: 960 seeds run, none failed.
    // The same, seeds 961-1440 beside a whole build and test run: 480 seeds run, 1 failed.
    //   no rest: 29 messages still held after the rebuild, with the sentinel not relayed
    1095,
    // The table's rows beside a whole build and test run, twice: 57 rows run, 3 and 2
    // failed (18 twice, 28, 35, 38: a seated student's stones heard live missing after a
    // rebuild or at the end, a manual's board missing after a cut during its live load, a
    // sentinel not relayed); none of them failed alone or in its run of rows afterwards.
    // main with duels in the lessons and I1 held to the rebuild's model, seeds 1-480, two
    //   runs beside nothing else: 480 seeds run, 11 failed, then 2.
    //   I1 a seated student's stone held through a second drop lost at the next rebuild
    //   I1 a stone the window took with its sender, counted in the gap (the model)
    17, 140, 226, 384, 436, 455,
    // main with duels, seeds 481-2760, 3 at once beside a clean clone's build and test run
    //   and the process tests' loops, on the binaries of that hour (the fixes below came in
    //   during it): 2280 seeds run, 12 failed.
    //   I1 the board log emptied by a rebuild a loss interrupted: 491, 882, 2457
    //   no rest: the window had not heard the last message the observer had (the settle
    //     waited for the observer only): 636, 682, 2170, 2272, 2697
    //   I2 a clear forged in the teacher's name turning a duel's turn in the model, not on
    //     the board: 492, 1960
    //   I2 a seated student's move on a manual loaded during a duel: 1487
    //   I1 his own stone and a seated student's missing (once, under load): 753
    492, 636, 682, 753, 882, 1960, 2170, 2272, 2457, 2697,
    // main with duels, the last version of this stop, seeds 2761-5960, 5 at once beside a
    //   sanitizer build and test run: 3200 seeds run, 7 failed, all in lessons with a
    //   hostile member (16265 marked exceptions).
    //   I2 a hostile member's stone sent into the gap on a duel's board, on his board where
    //     the rebuild's model refused it: 3424, 3658, 4436, 4982
    //   I2 his own stone, refused by the never-cut model, after a cut during a live manual
    //     load: 3151, 5139
    //   I1 a manual's board after a cut during a live load: 3979
    3151, 3424, 3658, 3979, 4436, 4982, 5139,
    // The table's rows, once, beside nothing: 67 rows run, 1 failed, and it left the rows
    //   (a hostile member's duel lesson, as those above):
    //   I1 the board shown is not the log (a clear forged in the teacher's name on a duel's
    //     board), then I2 a hostile member's stone sent into the gap on a duel's board: 192
    192,
    // main, the version before the manual's rest waited for its board, seeds 6001-12450,
    //   5 at once beside the labels' repeated runs: 6233 seeds run, 3 failed (31209 marked
    //   exceptions).
    //   I2 a seated student's move out of turn, taken after a step back forged in the
    //     teacher's name (the models do not step): 9559, 11720
    //   I1 the new board after a manual's load in one message (a fault): 10489, a row above
    9559, 11720,
    // main, the version before a record that cannot be read whole counted as not
    //   downloaded, seeds 12501-22500, 8 at once beside the labels' repeated runs and a
    //   clean clone's run (load 20 to 32): 10000 seeds run, 7 failed (50526 marked
    //   exceptions).
    //   I1 the teacher's manual load sent into a cut never reached the room: a hostile
    //     member's byte copy of a load of the same manual, in the cut's gap, was taken for
    //     it and it was not sent again (his board shows the manual, the students' do not;
    //     fails in every run; a row above): 14035
    //   I1 the board log empty after a cut while the record downloaded or during a sync,
    //     the board still showing its stones (under load only; two downloads of the record
    //     shared one file): 14985, 17350, 18963, 19443
    //   I1 a stone his window took live missing after a cut (under load only; a fault: an
    //     envelope read otherwise after the connection's last mark shifted the places after
    //     it; 18327 a row above): 18217, 18327
    14035, 14985, 17350, 18217, 18327, 18963, 19443,
    // main, the version before the tag of the teacher's messages and the places after a
    //   connection's last mark found by their bytes, seeds 22501-29640 (stopped for the
    //   fix), 7 at once beside the labels' repeated runs (load up to 35): 7140 seeds run, 1
    //   failed (35361 marked exceptions).
    //   I1 every stone of a seated student missing in a lesson with no cut, through a
    //     hostile member's flood (under load only; 12 runs alone and 6 at once passed; the
    //     fault of 34718 below): 24465
    24465,
    // main, the version before a hold kept each sender to his share, seeds 32501-38966
    //   (stopped for the fix), 7 at once beside a clean clone's run and the labels'
    //   repeated runs (load 25 to 45): 6360 seeds run, 2 failed (31133 marked exceptions).
    //   I1 a seated student's stones after a hostile member's flood left out: the flood
    //     filled the hold of a live manual load for every sender (a fault; 34718 failed in
    //     every run, on the versions before this stop's fixes too; rows above): 34718, 35149
    34718, 35149,
    // main, the version with the holds' shares (7d5df02), seeds 42501-43605 (stopped at the
    //   session's end), 3 at once beside a clean clone's run (load about 12): 1101 seeds
    //   run, 4 failed (5801 marked exceptions).
    //   no rest: the window had not heard the seated student's last message when the check
    //     gave up (as 18217 once at load 45; 42776 and 42809 passed alone at once): 42705,
    //     42776, 42809
    //   I4 the room closed after 57 s down, a cut for good: 42939
    //   Both the simulation's: its clock ran on while the window's socket reader waited for
    //   the loaded machine, so the window missed the service's pongs in time, took its
    //   connection for lost before the cut (the countdown began early) or fetched a record
    //   past its time. With the reader slowed by 30 ms a turn, these seeds fail so alone;
    //   the clock now also waits for the window's reader to hand on the pacer's word, and
    //   they pass so.
    42705, 42776, 42809, 42939,
    // main, the program of 7d5df02 (the HTTP client's stop leaving a lookup came after),
    //   3 to 7 at once beside a clean clone's whole run (its
    //   sanitizer pass included), the labels' repeated runs and builds: 10157 seeds run,
    //   none failed (50227 marked exceptions).
    //   seeds 43606-44625 and 44656-46055, the clock paced by the service alone: 2311 run
    //   seeds 46056-51259, 60001-62700, the clock paced by the window's reader too: 7846 run
    // SEEDS-OF-RUNS (the next run's rows go here)
    // Fresh seeds 3534-6281, under load, 20 at once (see kOwnSeeds): the others of the 26 that
    // failed; each passed alone after the two fixes, and 3709 still fails now and then under
    // load (a history board more, with floods, silent cuts and his echoes lost).
    3559,  // I1 his boards not the room's after a rebuild, a duel (his echoes lost, a lagging record)
    3709,  // I1 his boards not the room's after a rebuild (silent live loads, his echoes lost, floods)
    4048,  // I1 a stone shown and not in his log at the end (a live load, a slow record, his echoes lost)
    4273,  // I1 a stone shown and not in his log at the end (at the entry, during a download, his echoes lost)
    4517,  // I1 his boards not the room's after a rebuild (a live load, a cut for good, his echoes lost, a hostile member)
    4922,  // I1 his boards not the room's after six rebuilds (silent live loads, his echoes lost, floods)
    4985,  // I1 his boards not the room's after a rebuild (silent cuts, a live load past 60 s, a slow and lagging record)
    5414,  // I1 his boards not the room's after a rebuild, a duel (a live load, during a sync, his echoes lost)
    5524,  // I1 his boards not the room's after a rebuild, a duel (no cut, late sends, his echoes lost)
    5778,  // I1 his boards not the room's after a rebuild, a duel (a slow record, his echoes lost)
    5874,  // I1 his boards not the room's after a rebuild, a duel (a cut past 60 s, a lagging record, his echoes lost)
    5919,  // I1 his boards not the room's after a rebuild, a duel (during a sync, his echoes lost, floods)
    5985,  // I1 his boards not the room's after a rebuild, a duel (silent cuts, his echoes lost)
    6213,  // I1 his boards not the room's after a rebuild, a duel (silent live loads, his echoes lost)
    6281,  // I1 a stone shown and not in his log at the end (a live load, at the entry, his echoes lost, floods)
    // Seeds 6282-7359 on the program of d05e800 (1,074 run): 1 failed, under load only. Its
    // stone and those of 4048, 4273 and 6281 above were the simulation's fault: his clicks
    // were looked for on his board before its click interval was over, so none was ever
    // counted, and the lesson's end was judged while his last stone's echo was on its way.
    6351,  // I1 his last stone shown and not in his log at the end (after a click, late sends, his echoes lost)
    // A hand raised at the entry by a student the room's order had not named, then the
    // lesson's start: the start freed the room's named hands only, his stayed raised.
    850073,  // I6 a hand raised on his member list, lowered in the room (at the entry, a cut past 60 s)
    // A seat he handed over while his window synced, its echoes held: the hold weighed the
    // new player by the seats before it, and a flood under his id pushed his stone out.
    860121,  // I1 a seated student's stone missing after the rebuild (a hand-over during a sync, a flood)
    0};

// The seeds that failed since late sends and floods came in more lessons (they play with
// those odds, as kLaterSeeds do), in the order found.
const uint64_t kLaterFailedSeeds[] = {
    // Seeds 7760-14391 on the program of d05e800, his clicks now counted (6,618 run, 14 at
    // once): 11 failed. 7817, 8048 and 9104 passed 8 runs of 8 after the next fix (his echo
    // held on a connection a second drop ended, taken at one rebuild and refused at the
    // next); 7831 passed 12 of 12 after the one after it (a seated move taken live before
    // his duel's start came back, judged again at the rebuild).
    7817,   // I1, I5 an honest duel's gap moves missing after a rebuild (after a click, a live load, during a sync)
    7831,   // I1, I2 a duel move out of turn in his log, the duel's later gap moves refused (silent cuts, floods)
    8048,   // I1, I2 a member's stone at the end of a history board (during a download, a slow record, floods)
    9104,   // I1 a stone logged and not shown after a rebuild (a silent cut at the entry, during a sync, floods)
    9229,   // I1 a seated student's stone more at the end of his board after a rebuild (his echoes lost, floods, a duel)
    10576,  // I1 his stone and clear more at the end of his board after five rebuilds (silent cuts, a cut of 57 s)
    10760,  // I1 his two stones more on his board after a rebuild (a silent live load, a slow record, late sends)
    11281,  // I1 his stone more on his board after four rebuilds (silent live loads, at the entry)
    11947,  // I1 an honest lesson: his board not the manual's after three rebuilds (silent cuts, at the entry)
    12167,  // I1 a history board more after four rebuilds (silent cuts, a cut of 61 s, during a download)
    14099,  // I1 a duel's moves out of place after three rebuilds (a live load, at the entry, during a sync)
    // Seeds 20672-23451 on the program of 0ecf437 (2,770 run, 8-14 at once): 2 failed, each
    // only after the seeds before it in its process. 21528: his manual's download failed
    // at once (the HTTP tools' log: "failure, 55"): an earlier seed's late host had
    // opened six connections side by side, the service double closed them idle, and the
    // library's retries took one dead kept connection after another; fixed since (a
    // request that died on a kept connection is asked again on a new one). 20835 shows
    // the same in his boards (a manual's board missing), not confirmed by a log.
    20835,  // I1 a manual's board missing from his history after two rebuilds (a silent live load of 61 s, floods)
    21528,  // I1 an honest lesson: the manual he loaded not on his board, his later stone on the old one
    // Seeds 28102-38101 on the program of 9d91e9e (10,000 run, 13 at once): 1 failed, the
    // simulation's own fault: a rebuild ended while his live load waited for the late host,
    // whose answer was due a tick later; the check's wait for rest moved the clock 20 s on
    // without answering, so his window rightly gave the load up, where the truth had the
    // host serve it (late hosts now answer on the clock during that wait too).
    35431,  // I1, I5 an honest lesson: the manual of his live load not on his board (a cut during it, late sends)
    // Seeds 800000-802455 on the program of 59221bd (2,401 run): 2 failed, both one fault
    // of the window: a rebuild sent his manual's load and his duel's start again in one
    // message, whose echo began the manual's live load; the duel's new board entered his
    // log only with the rest of that message, once the manual had come, and his window was
    // never told, so it stayed in teaching mode on the duel's board.
    800565,  // I6 his window's board not a duel's, the room's is (a live load from a silent host, during a sync, a slow record)
    802219,  // I6 his window's board not a duel's, the room's is (after a click, silent cuts, a live load, a slow record)
    // Seeds 803000-803249 on the program of 59221bd: 1 failed, the simulation's own fault: a
    // long cut of the plan fell due while the service held his sends for a few steps, and the
    // check before it waited 90 s for rest with them still held, so his stone could reach
    // the room neither by its send nor by the resends of the syncs his window began each time
    // its echo did not come (cuts now wait for his sends and echoes to flow). Its two runs
    // played two lessons: that wait moved the clock without waiting on the connection
    // attempts his window made in it.
    803107,  // I3 his stone never came back, 0 times in the room and on his boards (late sends before a silent cut of 62 s)
    // Seeds 810000-810399 on the program of 59221bd with the echo in flight played: 2 failed,
    // one fault of the window: the echo of his heartbeat mark in flight as his link died,
    // handed over on the new connection ahead of its sync mark's echo, was taken as someone
    // else's under his id, held a place, and took the gap's last message's.
    810270,  // I1, I5 an honest lesson: a seated student's gap stone missing after the rebuild (an echo in flight at a cut)
    810389,  // I1 a seated student's gap stone missing after the rebuild (an echo in flight at a cut)
    831634,  // I6 a hand of the gap lost: a copy heard ahead of the sync mark's late echo took its place
    // Seeds 840000-840299 with the gate judging by the room's seats: one fault of the window
    // among them, his seat click sent again by a rebuild though the room had it: sent on
    // the connection after one that had swallowed an earlier message of his, it was weighed
    // with that one as one front of what reached the room.
    840114,  // I3 his seat hand-over twice in the room from his window (a stone of his lost in a cut before)
    840157,  // I3 his seat click twice in the room from his window
    840276,  // I3 his seat click twice in the room from his window
    840038,  // I6 a hand raised in a gap shown lowered (a copy heard ahead of the sync mark's late echo)
    // Still failing: a stone of the student his hand-over unseated, relayed while his window
    // synced on a connection a second cut ended, is taken by the rebuild after it.
    840172,  // I1, I2 an unseated student's stone taken after the rebuild (heard while syncing, two cuts)
    840221,  // I1, I2 an unseated student's stone taken after the rebuild (heard while syncing, two cuts)
    870185,  // I1, I2 an unseated student's stone, left out of a sync's hold past a flood under his id on an earlier connection, taken as a gap move after the rebuild
    // A seated student's hand lowered behind a flood under his id while the sync's mark was
    // on its way, a hostile envelope the service took and the window read as none right
    // before the mark: the rebuild set the flood and the hand aside and left the hand raised.
    870089,  // I6 a hand lowered after a flood under his id shown raised
    // His seat commands' echo lost at the lesson's start: the hold of the sync at his return
    // weighed the seated student by the seats his window had heard back, as seated nowhere,
    // and a flood under his id pushed his stones out of it for good.
    890833,  // I1 a seated student's three stones missing after the rebuild (a flood under his id at a return, his echoes lost)
    // A hand-over clicked while the rebuild waited for a manual, its echoes after the
    // rebuild's end: the rebuild showed the record's seats without it, and the echoes, the
    // room's, changed neither his panel nor his member list.
    901994,  // I6 the bottom seat and his member list's seats as before his hand-over
    902217,  // I1 a seated student's stones missing (his seat command's echo lost, a flood under the student's id)
    903850,  // I6 a seat handed over while a rebuild waited for a manual shown as before it
    904748,  // I6 the same
    905042,  // I6 the same
    905218,  // I6 the same
    // His stone's echo held at a cut and handed to him on a connection none of whose marks
    // reached the room, which died before its record came: the next rebuild noted the late
    // echo as nothing, and the one after it took his stone's place as unheard bytes. The
    // late echo now takes the stone's place, his own already, and holds none of those that
    // connection was handed in order.
    902061,  // I1, I3, I5 his own stone lost from his board at the second rebuild
    903002,  // I1, I3 his own stone lost from his board (the same)
    905459,  // I1, I3 his own stone lost from his board (the same)
    // His seat click while a live load held what the room sent, its echo held by the load:
    // the hold of the sync at his return (the link cut during the load) weighed the student
    // by the seats whose echoes his window had taken, as seated nowhere, and a flood under
    // his id pushed his stones out of it for good.
    903792,  // I1 a seated student's stones missing after a rebuild (a flood under his id at a return, his seat's echo held by a live load)
    // His stone's late echo taken at his stone's place, that connection's start counted back
    // over it from a member's copy of the stone: the next rebuild took the copy as his too.
    930326,  // I1, I3 his own stone twice on his board at the second rebuild
    // In the lessons the simulation plays since his seat clicks land where he sees the panel
    // and his connection attempts are waited for: his own stone, its echo in flight at a cut,
    // missing from his board after a later rebuild (the late echo's place, as for 930326).
    940556,  // I1, I3, I5 his own stone lost from his board (an echo in flight at a cut, a duel)
    940586,  // I1, I3, I5 his own stone lost from his board (an echo in flight at a cut)
    944563,  // I1, I3 his own stone lost from his board (the same, seats clicked)
    // His seat clicks whose echoes were lost, then the echo of a later message of his: the
    // clicks counted as on their way no more, and the room's seats in his window never took
    // them (his panel showed the seats before them, his member list his clicks).
    891642,  // I6, I3 a seat given at the entry, its echo lost, taken off again: the take-off never sent
    891284,  // I6 the bottom seat his clicks gave shown free after a rebuild
    891335,  // I6, I3 a seat given at the entry, its echo lost, taken off again: the take-off never sent
    // Seed 413 of kFailedSeeds, which failed on every run until this mend: on the connection
    // after a cut, a hostile member's refused clear heard while his sync's mark was on its
    // way, and right before the mark a copy of its bytes the service took and his window
    // read as none. Aligning back from the mark, the rebuild could not pass over that unread
    // place (its bytes were heard there), set the heartbeats aside and began the connection
    // two places late, after an unseated student's stone it had heard, which the gap then
    // took as a seated student's. A place whose bytes the connection heard only before the
    // message behind it is passed over now.
    947304,  // I1, I2 a hostile member's stone heard live between two cuts, taken by the rebuild as the gap's (the same)
    // His late echo, a copy of his stone and a flood on a connection no mark placed: what the hold left out is looked for after that connection's earlier places, not at a gap copy of its bytes.
    952858,  // I1, I3 his stone lost from his board at the second rebuild, a hostile member's gap stone in its place
    // His two clears, their echoes lost, and a hostile member's byte copy of the first in his
    // own envelope, heard where the window and the record counted apart: found by its bytes,
    // the copy took his first clear's place, and the rebuild's resend, finding that clear at
    // the copy, sent his second one again. His messages not heard back hold the first copy
    // of their bytes now, never a member's heard message.
    956053,  // I1, I3 his clear sent to the room twice by a rebuild (his echoes lost, a silent cut)
    // Fresh seeds 20000001-20000182 and 20001001-20002306, on the program of the merge of
    // 13:06 (one reading of the side to move, the member list keeping no states): every
    // lesson that played a member's message in flight at the cut handed late, or his later
    // marks with their echoes lost, that failed (the alignment's faults, mended since: the
    // gap's last message lost and the late one taken twice, a board's stone or a hand shown
    // otherwise) ...
    20000005, 20000031, 20000129, 20001069, 20001072, 20001091, 20001102, 20001114, 20001135, 20001209,
    20001266, 20001319, 20001463, 20001542, 20001570, 20001574, 20001580, 20001647, 20001653, 20001682,
    20001697, 20001725, 20001749, 20001757, 20001800, 20001859, 20001869, 20001894, 20002001, 20002032,
    20002034, 20002036, 20002042, 20002122, 20002170, 20002210, 20002222, 20002227, 20002301, 20002304,
    // ... a lesson whose room closed after a word click of his into the cut (the truth did
    // not take the click his member list shows; the simulation's own) ...
    20000065,
    // ... and one that played neither: the stone of the student given the word last on the
    // board before a manual he loaded into a silent link, missing from that history board at
    // every rebuild (row 3056 found it in its part once, after the part's first repetition).
    20001311,  // I1 a stone of the student given the word missing from the board before a resent load
    // ... and his duel's pause and going on: one click the pause button named a pause reached
    // the room as the duel going on (row 4736 too, with the pause clicked more often).
    20001746,  // I3 his clicks of "a game 0" one more than the room has, of "a game 1" one fewer
    // ... and a step of his to the last move that never reached the room (row 100 too, with
    // steps clicked more often).
    20002247,  // I3 his clicks of "a step 0 -1": 2 made, 1 in the room from his window
    // What a hold leaves out past a share keeps its sender, and a rebuild takes the record's
    // copy by his verdict: one a live load left out was judged at a later rebuild by the seat
    // its sender held then, not where the room took it; and one left out while the rebuild
    // waited for its manuals lay past the record, which a sync more now brings.
    3000111,  // I7 a stroke left out of the hold while the rebuild waited for a manual, not on his board
    3000121,  // I1, I2 an unseated student's stone a live load's hold left out, taken at a later rebuild by his seat then
    3000125,  // I1, I2 the same
    // A duel's gap move of no one's, judged out by the seated player's own move of its side:
    // the truth judged it out only for a move in turn as the players knew it, where the
    // window judges it out for any (an honest client plays only in turn); and a flood of
    // clears left out of a sync's hold after its record brought one sync more, which waited
    // for the lesson's dead manual again (nothing of a clear is taken from a member: no sync).
    3000134,  // I1, I2 a seated student's move out of turn after a member's gap move of his side
    3000352,  // I4 a sync more after a flood of clears left out of the hold
    // A seated player's own gap move, judged out by his later move out of turn (the window
    // cannot tell it from a member's): the truth now judges it out so too, a cost of the
    // trade; and a sync more after a gap move judged out waited again for the dead manual
    // the sync before it had waited out.
    3000524,  // I1, I2 his own gap move judged out by his move out of turn
    3000595,  // I1, I2 the same
    3000625,  // I4 a sync more after a gap move judged out, the lesson's manual never answering
    // Fresh seeds from 30001000 on the merged program, every lesson playing a member's
    // message handed late and his later marks lost: his step with nothing to step over on
    // his own board (a student's stone on the position stepped back to heard by the observer
    // first), which his window rightly refuses: the simulation now steps as his board allows ...
    30001002, 30001145, 30001191, 30001305, 30001405, 30001415, 30001573,
    // ... his pause whose echo was lost, reaching the room as the duel going on after a
    // later echo of his passed it (a fault of the program's echo path) ...
    30001393,  // I3 his clicks of "a game 0" one more than the room has
    30001424,  // I3 the same
    30001805,  // I3 the same
    30001959,  // I3 the same
    30002020,  // I3 his clicks of "a game 0" one fewer than the room has
    // ... a sync begun to take a late student's hand once his entry came, timed from his
    // last return since it began while his duel's dialog was waited for (the simulation's
    // own fault: a sync's start is read now wherever the clock moves) ...
    30001077,  // I4 a duel lesson with no cut still syncing 35 s after his first connection came back
    40000852,  // I4 still syncing 35 s after the connection came back (two silent cuts, a student in late)
    // ... a connection no mark placed, whose start a rebuild counted back from a member's
    // hand in flight at the cut before and handed to it late: the start fell on the last
    // message of the connection before (his duel's start and seats), which the next
    // rebuild judged by its commands alone and left out ...
    30001848,  // I6 the top seat his clicks gave, shown empty on his panel after a rebuild
    // ... his duel's start clicked into the silent cut that closed the room: its new board
    // shows at the click, which the truth took as leaving his board as it was (the
    // simulation's own fault) ...
    30002458,  // I1 as the room closed, the board shown is not its log
    // The late student's hand (13 of those 1,556 lessons; these seven looked into): six
    // times the simulation judged it before his member entry had come (his window lists him
    // only from his entry on; the truth knew him from his messages on) ...
    30001499, 30001554, 30001611, 30001734, 30001776, 30001834,
    // ... and once a fault of the window's: his entry came while the link was down, the hand
    // heard before the cut waited for a sync that never came, the room closed first ...
    30001735,  // I6 as the room closed: stu105's hand lowered once his entry came, raised in the room
    // ... one that failed once in a fresh run and passed 7 runs of 7 since, 6 of them at once ...
    30002472,
    // ... his window giving its first connection up (his sends lost until then) only in
    // the wait for rest at the lesson's end, where the simulation never lifted the loss,
    // so that every later connection lost his sends too and the window synced again and
    // again (the simulation's own fault: the loss ends wherever the end is seen) ...
    40000215,  // the room did not come to rest at the lesson's end (syncing, one message of his unechoed)
    // ... his stone clicked as a late student's sync began on a connection that stood: the
    // pump handed it over after the sync's mark, the record (taken before it reached the
    // service) lacked it, and the rebuild sent it again, so the room had it twice ...
    40001268,  // I3 his click 2 times in the room and 1 time on his boards after a rebuild
    // ... a fresh one of the connection no mark placed (above: fails without that fix) ...
    40001590,  // I6 the top seat his clicks gave, his panel showing otherwise (4 cuts, a duel, floods)
    // ... a fresh one of his sends lost until the first connection ended, the loss never
    // lifted in the wait for rest (above: fails without that simulation fix) ...
    40001655,  // I3 one of his own messages never came back from the room (his sends lost at first)
    // ... a flood ahead of an envelope the window reads as none, past the 4,096 late places
    // the alignment kept: a stone of a student seated nowhere taken ...
    30002391,  // I1 an extra stone of member 102 last on the board shown after a rebuild
    // ... a member's copy of a gap stone on a connection no mark of which reached the room,
    // matched by its bytes to the genuine stone (mended: such a connection is read in order,
    // from its last start where what reads first is refused from its sender) ...
    30001568,  // I1 a member's stones sent into a gap on the board shown, not the room's
    // Fresh seeds from 40000000 on the program of h-merge-102b: a gap stone lost before a
    // load sent again (a member's copy of his mark relayed after the sync's mark, heard
    // ahead of it and of a late stone, took the gap's last place), and one not yet explained.
    40000120,  // I1 member 101's gap stone missing from the board before a resent load
    41000311,  // I1 the board shown lacks gap stones and has other stones of member 102
    // Fresh seeds that failed on earlier builds of this program and were not yet looked
    // into (each stays a row until it is explained) ...
    40001267,  // I1 after rebuild 3: a duel with floods, his later marks' echoes lost
    // ... (the next one: a member's copy of his heartbeat relayed after the sync's mark, heard
    // ahead of it and of a member's heartbeat heard before, took the gap's last place) ...
    40001292,  // I1 and I6: a gap stone of member 102 missing, the side to move unlike the room's
    40001329,  // I1 after three silent cuts and a manual loaded into one
    40001530,  // I1 an extra stone of member 103 ahead of member 101's on a history board
    40001659,  // I1 an extra stone of member 102 last on the board shown (a silent load)
    50001023,  // no cut, his sends lost until the first connection ended: the sync never ends
    50001065,  // I1 stones sent into gaps on the board shown
    50001189,  // I6 seats after a manual loaded into a silent link for 57 s
    // ... a record lagging past his window's wait for it (the lag was drawn in steps, and
    // the steps his echoes were lost in at his return ran the clock on 4 s more; the
    // simulation's fault, mended) ...
    40001868,  // I6 and I1 a hand shown lowered, raised in the room; gap stones missing
    // ... and, fresh from 60000000 on this program, a student's hand raised again (the same
    // bytes as his raise before, a lower in the gap between them) heard while the window
    // fetched the record, after the record's end: the heartbeats heard after it took the
    // places of those heard before it, and it was set aside as a second copy, his hand left
    // lowered (mended; whether the download's answer or his hand came first was the
    // machine's pace, until the clock waited for the answer at the record's release) ...
    60000028,  // I6 stu101's hand lowered on his member list, raised in the room
    60000056,  // I6 stu101's hand lowered on his member list, raised in the room
    // Fresh from 70000000 on this program: at a connection's end, after a place whose envelope
    // his window read as none (a hostile member's, the service recording it), the copies
    // heard after it (a student's stone his client sent twice, the heartbeats) held no place,
    // and the stone's record place, judged as the gap's, was taken as a seated student's.
    70000429,  // I1, I2 an unseated student's stone sent twice on his boards after rebuild 3
    // ... and a student's hand raised again while the record was fetched, set aside as a copy
    // (the same fault as 60000028's, mended with it).
    70002250,  // I6 stu102's hand lowered on his member list, raised in the room
    // ... and a gap's two stones in the other order after a connection no mark placed (passes
    // on the program that mended 60000927's reading).
    70002752,  // I1 the gap's stones of 101 and 102 in the other order after rebuild 2
    // ... and, fresh from 76000000 and 77000000 on this program, not yet looked into: his
    // drawings (marks, strokes) shown otherwise than the room's after a rebuild, and a pause.
    76000380,  // I3, I6 his duel's pause never came back; shown started, the room's paused
    76000695,  // I1 a mark of his of another kind than the room's after rebuild 2
    76000836,  // I1 a mark and a pen stroke of the room's not on his board after rebuild 2
    77000001,  // I1 a mark of the room's not on his board after rebuild 2
    // ... and, fresh from 74000000: a gap move of a member no seat holds turned the duel's turn,
    // and the truth passed the players' turn on the seated student's move out of turn the
    // board took (the simulation's own fault) ...
    40000548,  // I2 a seated student's own duel move refused though it was heard
    // ... a step clicked while his stone click waited for a second click redrew the board
    // with the point still chosen, and his next click's release was lost.
    74000059,  // I1 his click with the black tool shown white
    0};

// A member of the room on the lesson socket (what it sends is relayed to the room, itself
// too, and recorded; what it hears is kept in order).
using RoomSocket = SocketStudent;

// What the teacher's window shows of the lesson, read at one moment: his boards as logged
// and the stones the current board draws, his seat panel's two seats, his member list's
// seats and hands, and whether his board plays a duel and whose move it is.
struct ShownLesson {
  OwnBoards boards;
  bool stonesReadable = false;  // a 19-line board of the Go kind is shown
  std::set<OwnStone> onScreen;
  std::string panelSeat[2];
  MemberMap listed;
  bool hasBoard = false, duelRuns = false, whiteToMove = false;
  bool gameStarted = false, gamePaused = false;  // the duel's marker over the tool bar, its pause cover
  OwnMarks marks;                                 // the marks his mark layer shows, by point
  // His strokes on the board's layer, in order (those that end on its right side): an
  // eraser's or a pen's, and the pixel each ends at.
  std::vector<std::pair<bool, QPoint>> strokes;
};

// What one seed found.
struct Verdict {
  std::vector<std::string> failures;    // "I1 ...", "I2 ...", ...
  std::vector<std::string> exceptions;        // the named exception's moves met
  std::map<std::string, int> exceptionKinds;  // the same, by kind
  std::vector<std::string> cases;             // the hard cases the lesson met
  // His manual loads and his window's answers for their files, by the lesson's clock:
  // shown with a failure, as what the failure's text cannot tell.
  std::vector<std::string> manualTrace;
  int rebuilds = 0;
  // What the lesson did, step by step (the same seed plays the same lesson).
  LessonTrace trace;
  // What the named exception cost the seated students, by kind (from the last check).
  std::map<std::string, int> costKinds;
  // The gap moves taken under it that a seated player's own move judged out then.
  int judgedOut = 0;
  // What an honest student lost where the program leaves it out by design, by kind.
  std::map<std::string, int> lossKinds;
  // Moves the named exception's trade takes that his window refused, by kind (from the last
  // check): a known fault's, where kGapMovesTheWindowRefusesAreAKnownFault.
  std::map<std::string, int> refusedKinds;
  // Differences of a kind a known fault of today's program makes, counted where its switch
  // (below) says so, by kind.
  std::map<std::string, int> knownFaults;
  // The window's state at each step (KMV_SIM_TWICE only): where two runs of a seed part,
  // what the window was doing around it.
  std::vector<std::string> states;
  // The lesson's plan, as its failures name it.
  std::string plan;
};

class ClassroomSimTest : public ClassroomRoomSuite {
 protected:
  static void SetUpTestSuite() {
    clock_ = new nbase::ManualTickClock();
    nbase::TimeTicks::SetClockForTesting(clock_);
    // As start-up writes it before the command store starts: the room's members take
    // manuals.
    SetGlobalSettingValue(GetGlobalSetting(), kSettingCmdVersion, "14");
    ClassroomRoomSuite::SetUpTestSuite();
    if (const char* httpLog = std::getenv("KMV_SIM_HTTP_LOG")) NimHttp::InitLog(httpLog);
    CommandManager::GetInstance()->SetLocalCommandVersion(14);
    WsService::GetInstance()->AddMessageCallback([](const std::string& text) {
      const size_t head = std::strlen(kPaceHead);
      if (text.compare(0, head, kPaceHead) != 0) return;
      windowPace_ = std::atoi(text.c_str() + head);
      // Wakes the test's wait, which sleeps on the event loop.
      QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    });
  }
  static void TearDownTestSuite() {
    ClassroomRoomSuite::TearDownTestSuite();
    nbase::TimeTicks::SetClockForTesting(nullptr);
    delete clock_;
    clock_ = nullptr;
  }
  void TearDown() override {
    CommandManager::GetInstance()->StopReconnectCountdown();
    // The lesson's heartbeats (each a mark of his) end with it: the next seed's entry is
    // anchored by its own marks alone, as a fresh program's is.
    CommandManager::GetInstance()->StopHeartbeat();
    for (const std::string& key : heldKeys_) {
      Service().Fetch("POST", "/__test/fault?path=" + ObjectPath(key) + "&kind=none");
      Service().Fetch("POST", "/__test/release?path=" + ObjectPath(key));
    }
    heldKeys_.clear();
    Service().Fetch("POST", "/__test/socket?action=releaserecords");
    ROOM_CONTROL(nim_chatroom_sim_hold_answers)(kMemberQuery, false);
    for (const char* action : {"freshrecord", "releasesend", "echo", "releaseecho", "keepsend"})
      Service().Fetch("POST", std::string("/__test/socket?action=") + action + "&room=" + Room() + "&user=" + TeacherId());
    SetManualLoadDialogOpener(nullptr);
    ClassroomRoomSuite::TearDown();
  }

  // Moves the clock of the task threads and waits until each ran what fell due by then;
  // then the UI thread takes what they queued.
  static void Advance(int64_t ms) {
    std::vector<std::shared_ptr<std::atomic<bool>>> ran;
    const nbase::TimeDelta delta = nbase::TimeDelta::FromMilliseconds(ms);
    for (int thread : {kThreadApi, kThreadHeartbeat, kThreadUiHelper, kThreadMoreTaskHelper}) {
      auto flag = std::make_shared<std::atomic<bool>>(false);
      PostDelayedTask(thread, [flag] { *flag = true; }, delta);
      ran.push_back(flag);
    }
    clock_->Advance(delta);
    auto allRan = [&ran] {
      for (const auto& flag : ran)
        if (!*flag) return false;
      return true;
    };
    // The UI thread takes nothing while the task threads run what fell due: what the clock
    // wakes there (a board's click interval, which queues his command) would otherwise race
    // the send pump's tick on its thread, so that his message left at this step or the
    // next by the machine's pace. A task waiting on the UI thread ends the wait's first part.
    QElapsedTimer held;
    held.start();
    while (!allRan() && held.elapsed() < 2000) std::this_thread::yield();
    if (!testenv::SpinUntil(allRan, std::chrono::seconds(60)))
      std::cout << "[wait gave up] the task threads' due tasks after 60 s" << std::endl;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  // Waits, the event loop running, for `done`, which the network or another thread brings
  // off the clock, at most `limitMs` ms of real time. Where such a wait gives up, the
  // machine's pace and not the seed chose what the lesson met next: it is printed ("[wait
  // gave up]", with what it waited for), so that a seed played twice that parted there
  // says where.
  static bool WaitFor(const char* what, const std::function<bool()>& done, int limitMs) {
    if (QTest::qWaitFor(done, limitMs)) return true;
    std::cout << "[wait gave up] " << what << " after " << limitMs << " ms" << std::endl;
    return false;
  }
  // Waits for `done`, the clock moving `step` ms at a time, at most `limit` ms of it.
  static bool AdvanceUntil(const std::function<bool()>& done, int64_t limitMs, int64_t step = 100) {
    for (int64_t spent = 0; spent <= limitMs; spent += step) {
      if (QTest::qWaitFor(done, 30)) return true;
      Advance(step);
    }
    return done();
  }

  static std::string Room() { return "class_" + std::to_string(kCourse); }
  static std::string TeacherId() { return std::to_string(kTeacherId); }
  static bool TeacherOnSocket() {
    const Json::Value members = FetchJson("/__test/socket")[Room()];
    if (!members.isArray()) return false;
    for (const Json::Value& member : members)
      if (member.asString() == TeacherId()) return true;
    return false;
  }
  // The service's answer to a control of the teacher's socket: how many it affected (0
  // where the service does not know the control).
  int SocketAffected(const std::string& action) {
    Json::Value out;
    Json::Reader().parse(Service().Fetch("POST", "/__test/socket?action=" + action + "&room=" + Room() +
                                                     "&user=" + TeacherId()).body,
                         out);
    return out.isObject() ? out["affected"].asInt() : 0;
  }
  void Socket(const std::string& action) {
    Service().Fetch("POST", "/__test/socket?action=" + action + "&room=" + Room() +
                                "&user=" + TeacherId());
  }
  static std::string ObjectPath(const std::string& key) { return "/storage/objects/" + key; }

  // Stores a manual of the 19-line board at the storage host as the library's upload does:
  // its stones on the odd points of two rows; its URL.
  std::string StoreManual(const std::string& key, const std::set<OwnStone>& stones, const QTemporaryDir& dir) {
    Commands commands = {{52, {I(2), CommandArg::Text(key)}}};
    for (const OwnStone& s : stones)
      commands.push_back(StoneCommand(46, std::get<2>(s), std::get<0>(s), std::get<1>(s)));
    const std::string record = lesson_traffic::Record({lesson_traffic::Payload(commands)});
    const QString path = dir.filePath(QString::fromStdString(key));
    WriteGzipFile(path.toStdWString(), record);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const std::string gz = file.readAll().toStdString();
    const std::vector<std::string> auth = {"Authorization: UpToken " +
                                           kmvtest::ServiceDoubleProcess::DemoUploadToken()};
    Json::Value block;
    Json::Reader().parse(Service().Fetch("POST", "/storage/block/0", gz, auth).body, block);
    Service().Fetch("POST", "/storage/file?key=" + key + "&size=" + std::to_string(gz.size()),
                    block["ctx"].asString(), auth);
    return Service().BaseUrl() + ObjectPath(key);
  }

  // ---- one seed's lesson ----

  // Whether a student's move at `point` is on any of his window's boards.
  static bool WindowLogged(const std::pair<int, int>& point) {
    ChessCommandManager* log = ChessCommandManager::GetInstance();
    auto has = [&](const ChessCmdInfoVector& board) {
      for (const ChessCmdInfo& c : board.cmds)
        if (c.code == 51 && c.param5 == point.first && c.param6 == point.second) return true;
      return false;
    };
    if (const ChessCmdInfoVector* current = log->FindBoard(log->GetCurrentKind()))
      if (has(*current)) return true;
    for (int i = 0; i < log->GetBoardCount(); ++i)
      if (has(log->GetBoardCommands(i))) return true;
    return false;
  }

  // Whether the teacher's window heard `payload` among its last places.
  static bool WindowHeard(const std::string& payload) {
    const HeardPlaces& heard = CommandManager::GetInstance()->Heard();
    const uint64_t want = HeardPlaces::Digest(payload);
    for (int64_t p = heard.End() - 1; p >= 0 && p >= heard.End() - 1024; --p) {
      uint64_t digest = 0;
      bool own = false;
      if (heard.Heard(p, &digest, &own) && digest == want) return true;
    }
    return false;
  }

  // Where the window noted `payload` among all its heard places, for a failure's text.
  static std::string SentinelWhere(const std::string& payload) {
    const HeardPlaces& heard = CommandManager::GetInstance()->Heard();
    const uint64_t want = HeardPlaces::Digest(payload);
    std::string at;
    for (int64_t p = 0; p < heard.End(); ++p) {
      uint64_t digest = 0;
      bool own = false;
      if (heard.Heard(p, &digest, &own) && digest == want) at += " " + std::to_string(p);
    }
    return " (heard at" + (at.empty() ? std::string(" none") : at) + " of " + std::to_string(heard.End()) + ")";
  }

  Verdict RunSeed(uint64_t seed);

  // Prints what a seed's lesson met and fails the test with its failures; false when it
  // failed.
  static bool Report(uint64_t seed, const Verdict& v) {
    for (const std::string& e : v.exceptions) std::cout << "[exception] " << e << "\n";
    for (const auto& k : v.exceptionKinds) std::cout << "[exception kind] " << k.first << ": " << k.second << "\n";
    for (const auto& k : v.costKinds) std::cout << "[exception cost] " << k.first << ": " << k.second << "\n";
    if (v.judgedOut > 0) std::cout << "[exception judged out] " << v.judgedOut << "\n";
    for (const auto& k : v.lossKinds) std::cout << "[loss] " << k.first << ": " << k.second << "\n";
    for (const auto& k : v.knownFaults) std::cout << "[known fault] " << k.first << ": " << k.second << "\n";
    for (const auto& k : v.refusedKinds) std::cout << "[known fault] " << k.first << ": " << k.second << "\n";
    for (const std::string& c : v.cases) std::cout << "[case] " << c << "\n";
    for (const char* a : PlayedIn(v.cases)) std::cout << "[played] " << a << "\n";
    std::cout << "[lesson digest] " << seed << " " << std::hex << v.trace.Digest() << std::dec << " of "
              << v.trace.Lines().size() << " actions\n";
    if (!v.failures.empty()) {
      std::cout << "[failed seed] " << seed << "\n";
      for (const std::string& f : v.failures) ADD_FAILURE() << f;
      for (const std::string& m : v.manualTrace) std::cout << "[manual trace] " << m << "\n";
      // What the lesson did, a flood's messages once.
      std::string last;
      for (const std::string& line : v.trace.Lines()) {
        const std::string what = line.substr(line.find(' ') + 1);
        if (what != last) std::cout << "[lesson] " << line.substr(0, 300) << "\n";
        last = what;
      }
    }
    std::cout << "[plan] " << v.plan << "\n";
    std::cout << "[seed] " << seed << " rebuilds " << v.rebuilds << " failures " << v.failures.size() << std::endl;
    return v.failures.empty();
  }
  // Two runs of `seed` played one lesson. Where `counted` (the CI rows' seeds played twice,
  // while kTwoLessonsAreAKnownFault), a seed that played two is counted and printed, not
  // failed.
  static void ExpectOneLesson(uint64_t seed, const Verdict& a, const Verdict& b, bool counted) {
    if (a.trace.Digest() == b.trace.Digest()) return;
    std::cout << "[two lessons] " << seed << "\n";
    const std::string text =
        "seed " + std::to_string(seed) + " played two lessons, parting at " + LessonTrace::Parting(a.trace, b.trace);
    if (counted) std::cout << "[known fault] " << kTwoLessonsFault << ": 1\n" << text << "\n";
    else ADD_FAILURE() << text;
    for (const std::string& m : a.manualTrace) std::cout << "[manual trace a] " << m << "\n";
    for (const std::string& m : b.manualTrace) std::cout << "[manual trace b] " << m << "\n";
    size_t j = 0;
    while (j < a.trace.Lines().size() && j < b.trace.Lines().size() && a.trace.Lines()[j] == b.trace.Lines()[j]) ++j;
    for (size_t k = j > 5 ? j - 5 : 0; k < j + 3; ++k)
      std::cout << "[actions] " << (k < a.trace.Lines().size() ? a.trace.Lines()[k].substr(0, 80) : "-") << " | "
                << (k < b.trace.Lines().size() ? b.trace.Lines()[k].substr(0, 80) : "-") << "\n";
    size_t i = 0;
    while (i < a.states.size() && i < b.states.size() && a.states[i] == b.states[i]) ++i;
    for (size_t k = i > 6 ? i - 6 : 0; k < i + 4; ++k)
      std::cout << "[states] " << (k < a.states.size() ? a.states[k] : "-") << " | "
                << (k < b.states.size() ? b.states[k] : "-") << "\n";
  }

  // The pacer's word of serial `pace` (no lesson message: the window passes it over).
  static std::string PaceWord(int pace) {
    return std::string(kPaceHead) + std::to_string(pace) + "\"}";
  }
  static constexpr const char* kPaceHead = "{\"type\":1,\"userId\":\"998\",\"msg\":\"pace ";
  // The word his socket is flushed with (no lesson message: every reader passes it over).
  static constexpr const char* kFlushHead = "{\"type\":1,\"msg\":\"flush ";

  static nbase::ManualTickClock* clock_;
  // The serial of the last pacer's word the window's socket reader handed on (written on
  // its thread); serials run on across seeds, so that a late word of one seed never stands
  // for a word of the next.
  static std::atomic<int> windowPace_;
  static int paces_;
  std::vector<std::string> heldKeys_;
};

nbase::ManualTickClock* ClassroomSimTest::clock_ = nullptr;
std::atomic<int> ClassroomSimTest::windowPace_{0};
int ClassroomSimTest::paces_ = 0;

// Commands the simulation built, as its own truth keeps them.
OwnCommands ToOwn(const Commands& commands) {
  OwnCommands out;
  for (const auto& c : commands) {
    OwnCommand own;
    own.code = c.first;
    for (const CommandArg& a : c.second) {
      if (a.type == 0) own.ints.push_back(a.intValue);
      else if (a.type == 1) own.ints.push_back(a.longValue);
      else if (a.type == 3) own.texts.push_back(a.text);
    }
    out.push_back(own);
  }
  return out;
}

// The new-board dialog the window shows, if it shows one (a closed one waits for its
// deletion a while).
CreateChessBoardDialog* ShownBoardDialog(QWidget* window) {
  for (auto* dialog : window->findChildren<CreateChessBoardDialog*>())
    if (dialog->isVisible()) return dialog;
  return nullptr;
}

// The draws of a lesson's steps, each from numbers of its own (StepRng): a site's numbers
// at a step are the same whatever the window did and whatever the other sites drew.
enum class DrawSite : uint64_t {
  kSeatedStone = 1,
  kSeatedHand,
  kUnseatedHand,
  kUnseatedStone,
  kHostileMessage,
  kTeacherStone,
  kTeacherClear,
  kTeacherNewBoard,
  kTeacherManual,
  kCutManual,
  kDuelMove,
  kLaggingRecord,
  kSlowRecord,
  kDownloadCut,
  kLateSends,
  kLostEchoes,
  kSyncCut,
  kNextCut,
  kSeatClick,
  kDoubled,
  kEntryMarkLost,
  kNearSixtyRecord,
  kGapHand,
  // (drawn since the lessons play the word, the swap, the pause, steps, tools, marks and strokes)
  kWordGiven,
  kWordTaken,
  kWordStone,
  kSpeakButton,
  kSwap,
  kPause,
  kStep,
  kStoneTool,
  kMark,
  kStroke,
  kInFlightMember,
  kSuccessCut,
  kCutLoad,
  kLaterMarksLost,
  kWordHand,
};

// The cuts of a lesson and the hard cases around them. Each cut is a socket the service
// drops (the window sees it close) or one that goes silent (what the window sends is lost
// and nothing reaches it; only its heartbeat watch finds it), down for a few seconds, or
// just under or just over the 60 s the window waits.
struct PlannedCut {
  enum Kind { kPlain, kDuringLiveLoad, kRightAfterClick, kForGood } kind = kPlain;
  int downTicks = 0;  // of 200 ms
  bool silent = false;
};
struct LessonPlan {
  bool firstEntry = false;       // the network down as the window enters
  std::vector<PlannedCut> cuts;  // in the lesson's order
  bool downloadCut = false;      // a cut while the record downloads, at a return
  bool syncCut = false;          // a cut as soon as the window is back, its sync running
  bool slowRecord = false;       // the record held a few seconds at a return
  bool replays = false;          // the hostile member replays his heartbeats under his id at returns
  bool lagRecord = false;        // the record served as it stood when a cut began, a while after the return
  bool lateSends = false;        // what his window sends waits at the service a moment, now and then
  bool lostEchoes = false;       // his echoes lost a moment (the others hear him), now and then
  bool floodAtBack = false;      // the flood comes as the window is back, its sync running
  std::string Name() const {
    std::string name = std::to_string(cuts.size()) + " cuts";
    for (const PlannedCut& c : cuts) {
      name += c.kind == PlannedCut::kDuringLiveLoad     ? ", live load"
              : c.kind == PlannedCut::kRightAfterClick ? ", after a click"
              : c.kind == PlannedCut::kForGood         ? ", for good"
                                                       : "";
      if (c.silent) name += " silent";
      if (c.downTicks >= 280 && c.kind != PlannedCut::kForGood) name += " " + std::to_string(c.downTicks / 5) + " s";
    }
    if (firstEntry) name += ", at the entry";
    if (downloadCut) name += ", during a download";
    if (syncCut) name += ", during a sync";
    if (slowRecord) name += ", slow record";
    if (lagRecord) name += ", lagging record";
    if (lateSends) name += ", late sends";
    if (lostEchoes) name += ", lost echoes";
    return name;
  }
};
// The seeds of the rows written before the odds of late sends and floods were raised
// play with the first odds, so that each still plays the lesson its row was written for.
bool PlaysTheFirstOdds(uint64_t seed) {
  for (const SeedRow& row : kSeeds)
    if (row.seed == seed) return true;
  for (const SeedRow& row : kOwnSeeds)
    if (row.seed == seed) return true;
  for (uint64_t failed : kFailedSeeds)
    if (failed == seed) return true;
  return false;
}

LessonPlan DrawLessonPlan(Rng* rng, bool floods, bool firstOdds) {
  LessonPlan plan;
  plan.firstEntry = rng->Chance(0.25);
  const int plain = rng->Between(0, 2);
  for (int i = 0; i < plain; ++i) plan.cuts.push_back({PlannedCut::kPlain, 0, false});
  if (rng->Chance(0.35)) plan.cuts.push_back({PlannedCut::kDuringLiveLoad, 0, false});
  if (rng->Chance(0.4)) plan.cuts.push_back({PlannedCut::kRightAfterClick, 0, false});
  plan.downloadCut = rng->Chance(0.45);
  plan.syncCut = rng->Chance(0.3);
  plan.slowRecord = rng->Chance(0.3);
  plan.replays = rng->Chance(0.8);
  plan.lagRecord = rng->Chance(0.3);
  plan.lateSends = rng->Chance(firstOdds ? 0.3 : 0.5);
  plan.lostEchoes = rng->Chance(0.4);
  plan.floodAtBack = floods && rng->Chance(0.5);
  if (plan.cuts.empty() && (plan.downloadCut || plan.syncCut || plan.slowRecord || plan.floodAtBack || plan.lagRecord))
    plan.cuts.push_back({PlannedCut::kPlain, 0, false});
  std::shuffle(plan.cuts.begin(), plan.cuts.end(), rng->Engine());
  for (PlannedCut& c : plan.cuts) {
    c.silent = rng->Chance(0.35);
    c.downTicks = rng->Between(10, 60);
  }
  // One cut ends just before or just after the 60 s the window waits (the last of the
  // lesson: past 60 s the room may close).
  if (rng->Chance(0.3)) {
    if (plan.cuts.empty()) plan.cuts.push_back({PlannedCut::kPlain, 0, rng->Chance(0.35)});
    plan.cuts.back().downTicks = rng->Chance(0.5) ? rng->Between(285, 299) : rng->Between(301, 315);
  }
  if (rng->Chance(0.08)) plan.cuts.push_back({PlannedCut::kForGood, 100000, rng->Chance(0.35)});
  return plan;
}

Verdict ClassroomSimTest::RunSeed(uint64_t seed) {
  Verdict verdict;
  Rng rng(seed);
  const std::string teacher = TeacherId();
  const std::string host = Service().SocketHost();
  // A lesson draws its hard cases apart, each in about a third of the lessons, from
  // numbers of their own.
  Rng caseRng(seed ^ 0xC0A5E5C0A5E5ULL);
  const bool firstOdds = PlaysTheFirstOdds(seed);
  const bool hostile = caseRng.Chance(0.5);
  const bool floods = hostile && caseRng.Chance(firstOdds ? 0.45 : 0.6);
  // A number of the seed's drawn and left unused (once the kind of a lesson's cut), so that
  // each seed still plays the lesson it played when its row was written.
  (void)rng.Between(0, 8);
  LessonPlan lessonPlan = DrawLessonPlan(&caseRng, floods, firstOdds);
  // The runs of many seeds count the honest lessons apart.
  verdict.cases.push_back(hostile ? "a hostile member" : "no hostile member (an honest lesson)");
  // A duel between two seated students in some lessons, drawn apart: the lessons the
  // seeds played before duels came stay what they were.
  Rng duelRng(seed ^ 0xD0E1D0E1ULL);
  const bool duel = duelRng.Chance(0.35);
  // In most lessons without a duel the teacher changes the bottom seat now and then, in
  // most of them also while his window is off the room; drawn apart, as the duel.
  Rng seatPlanRng(seed ^ 0x5EA75EA7ULL);
  const bool seatLesson = !duel && seatPlanRng.Chance(0.77);
  const bool offSeats = seatLesson && seatPlanRng.Chance(0.9);
  // His clicks can land while he is off the room only on a link gone silent, before his
  // window notices (a dropped one it notices at once, and covers the seats): in such a
  // lesson the plan's first cut is a silent one.
  if (offSeats && !lessonPlan.cuts.empty()) lessonPlan.cuts.front().silent = true;
  // In some lessons the room delivers an honest member's message twice now and then (his
  // last one, byte for byte, in and out of gaps); drawn apart, as the duel.
  Rng doubleRng(seed ^ 0xD0B1EDD0B1EDULL);
  const bool doubles = doubleRng.Chance(0.35);
  // The entry's hard cases, drawn apart, as the duel. The earlier session seated stu101 on
  // the bottom seat (the record has it) in most lessons whose seats the teacher leaves
  // alone: he plays a stone while the entry's sync holds what it hears, after a flood of
  // heartbeats under his id from the hostile member past his share of the hold in every
  // hostile one, and in some the chat room's member list comes only after it, his member
  // entry with it. Apart from them, in some lessons the entry's first message, its mark, is
  // lost at the service (a count of messages, not a time, so that what is lost is the
  // seed's whatever the machine's pace): its mark never reaches the room, and the rebuilds
  // after it find no mark of that connection.
  Rng entryRng(seed ^ 0xE47E7E47ULL);
  const bool entrySeatedDraw = entryRng.Chance(0.95), lateListDraw = entryRng.Chance(0.65),
             entryFloodDraw = entryRng.Chance(1.0), entryMarkLostDraw = entryRng.Chance(0.3);
  const bool entryMarkLost = entryMarkLostDraw;
  const int listSteps = entryRng.Between(1, 20);
  const bool entrySeated = !seatLesson && entrySeatedDraw;
  const bool lateList = entrySeated && lateListDraw;
  const bool entryFlood = entrySeated && hostile && entryFloodDraw;
  // In some hostile lessons, as he comes back, the hostile member sends 1,100 heartbeats
  // under the bottom seat's student's id, past that student's share of the hold, before the
  // student plays a stone and sets his hand (raised or lowered as drawn); drawn apart, as
  // the duel.
  Rng seatedFloodRng(seed ^ 0x5EA7F100DULL);
  const bool seatedFloodDraw = seatedFloodRng.Chance(0.6);
  const int seatedFloodHand = seatedFloodRng.Between(0, 1);
  const bool seatedFloodAtBack = hostile && seatedFloodDraw;
  // In some hostile lessons, each time he comes back while his window syncs (after the
  // plan's flood at his return, if it has one), the hostile member sends 4,800 heartbeats
  // under six ids the room does not know (together past the hold's whole bound, each past no
  // share of its own), then the seated student draws a stroke on the board: the ids made up
  // share one share, so his stroke keeps its room in the hold and is on the teacher's board
  // after the rebuild (I7); drawn apart, as the duel.
  Rng madeUpFloodRng(seed ^ 0x3ADE0F100DULL);
  const bool madeUpFloodDraw = madeUpFloodRng.Chance(0.6);
  const bool madeUpFloodAtBack = hostile && madeUpFloodDraw;
  // In some lessons his echoes wait at the service from three steps before a cut of the
  // plan, after his click on the board: the echo of his stone, in flight as the link died,
  // is handed to him on the new connection, ahead of its sync mark's echo.
  Rng lateEchoRng(seed ^ 0x1A7EEC40ULL);
  bool lateEchoLeft = lateEchoRng.Chance(0.5);
  // What else a lesson plays, each drawn apart from numbers of its own (the lessons the seeds
  // played before stay what they were): the word given to a student who raised his hand, and
  // his stones on the board in teaching mode with it, and the word taken; the players swapped
  // and the duel paused and continued, in a duel's lesson; steps over the board's moves; the
  // white and the alternating stone tools; marks; his strokes and the eraser's.
  Rng extraRng(seed ^ 0xE7A5E7A5E7A5ULL);
  const bool wordLessonDraw = extraRng.Chance(0.65), swapDraw = extraRng.Chance(0.8),
             pauseDraw = extraRng.Chance(1.0), stepLesson = extraRng.Chance(0.7),
             toolLesson = extraRng.Chance(0.6), markLesson = extraRng.Chance(0.5),
             strokeLesson = extraRng.Chance(0.6);
  const bool wordLesson = wordLessonDraw, swapLesson = duel && swapDraw, pauseLesson = duel && pauseDraw;
  // A student who comes in the middle of the lesson, his member entry a few steps after his
  // first lesson messages, his hand raised before it; a member's message in flight to him at
  // a cut, handed to him late; his later marks with their echoes lost as he comes back.
  const bool lateJoiner = extraRng.Chance(0.35), inFlightDraw = extraRng.Chance(0.4),
             laterMarksDraw = extraRng.Chance(0.35);
  const int lateJoinAt = extraRng.Between(5, 80), lateEntrySteps = extraRng.Between(2, 12);
  const bool inFlightMember = inFlightDraw && PlaysPendingFixes(), laterMarksLost = laterMarksDraw && PlaysPendingFixes();
  // In some lessons every message his window sends on its first connection is lost at the
  // service until that connection ends: no mark of it ever reaches the room, so no rebuild
  // finds an anchor of it, while the members' stones and hands are heard live on it; drawn
  // apart, as the duel (not after a cut at the entry: that connection is the entry's). Of the
  // rows, about one lesson in three meets it; rows 1, 3, 10, 25, 35, 216 and 326 are among
  // them (a connection with no anchor whose heard places were taken for the gap's, or whose
  // lesson before the window was, fails them).
  Rng entryAllLostRng(seed ^ 0xA11105E7ULL);
  const bool entryAllLost = !lessonPlan.firstEntry && entryAllLostRng.Chance(0.3);
  bool entryAllLostLeft = entryAllLost;
  int rebuildsBeforeItsEnd = -1;  // the rebuilds before the first connection ended
  int seatClicks = 0;
  std::map<std::string, int> clicksOwed;
  // Members send stones while the teacher changes the seats, unless seats clicked are taken
  // for a known fault again (his window's judging of them would then follow the fault).
  const bool membersMove = !(seatLesson && kClickedSeatsAreAKnownFault);
  std::ostringstream where;
  where << "seed " << seed << " (" << lessonPlan.Name()
        << (hostile ? ", hostile member" : "") << (floods ? ", floods" : "") << (duel ? ", duel" : "")
        << (seatLesson ? offSeats ? ", seats clicked, also off the room" : ", seats clicked" : "")
        << (doubles ? ", doubled deliveries" : "") << (entrySeated ? ", seated before the entry" : "")
        << (entryFlood ? ", a flood under his id at the entry" : "") << (lateList ? ", a late member list" : "")
        << (entryMarkLost ? ", the entry's mark lost" : "")
        << (entryAllLost ? ", his sends lost until the first connection ended" : "")
        << (lateEchoLeft ? ", an echo in flight at a cut" : "")
        << (seatedFloodAtBack ? ", a flood under the seated student's id at a return" : "")
        << (madeUpFloodAtBack ? ", a flood under made-up ids, then a stroke, at a return" : "")
        << (wordLesson ? ", the word" : "") << (swapLesson ? ", a swap" : "") << (pauseLesson ? ", a pause" : "")
        << (stepLesson ? ", steps" : "") << (toolLesson ? ", stone tools" : "") << (markLesson ? ", marks" : "")
        << (strokeLesson ? ", strokes" : "") << (lateJoiner ? ", a student in late" : "")
        << (inFlightMember ? ", a member's message in flight at a cut" : "")
        << (laterMarksLost ? ", his later marks' echoes lost at a return" : "")
        << ")";
  auto fail = [&](const std::string& what) { verdict.failures.push_back(what); };
  bool heardCostFailed = false;  // (a cost the truth counts at every later check too)
  verdict.plan = where.str();

  // The members: the seated student (bottom seat: black), the unseated one, the hostile
  // one, and in a duel's lesson the student on the top seat (white); the observer is no
  // member of the chat room and sends nothing.
  std::map<std::string, SimMember> members = {
      {"101", {"101", "stu101", 1, false}},
      {"102", {"102", "stu102", -1, false}},
      {"103", {"103", "stu103", -1, true}}};
  if (duel) members["104"] = {"104", "stu104", 0, false};
  for (const auto& m : members) {
    // (his member entry comes with the chat room's late list)
    if (lateList && m.first == "101") continue;
    ChatRoomMemberInfo info;
    info.account = m.second.account;
    info.userId = std::stoll(m.first);
    info.isOnline = true;
    // Seated only by the teacher's click once the lesson runs, as in any lesson: the
    // seat is then in the room's record too.
    ChatRoomModule::GetInstance()->AddOrReplaceMember(info.account, info, false);
  }

  // The manuals: three of the seed's own (no copy kept from another seed), from a host
  // that answers, one that answers late and one that never does.
  QTemporaryDir dir;
  // A run of the same seed before (KMV_SIM_TWICE) left its manuals' downloads in the lesson
  // folder: gone, so that each run meets its hosts as the first did.
  {
    QDir lessonFolder(QString::fromStdWString(GetLessonTempFolder()));
    for (const QString& name : lessonFolder.entryList({QString("sim%1_*").arg(qulonglong(seed))}, QDir::Files))
      lessonFolder.remove(name);
  }
  // And the storage host keeps what it was told of a key: each run's manuals are files of
  // their own (their names reach the trace only as what was drawn).
  static std::map<uint64_t, int> runsOfSeed;
  const int run = runsOfSeed[seed]++;
  const std::string runTag = run == 0 ? std::string() : "_r" + std::to_string(run);
  std::map<std::string, std::set<OwnStone>> manualStones;  // url -> stones, for those that come
  std::vector<std::string> manualUrls;
  std::vector<int> manualHost;                 // 0 answers, 1 late, 2 never
  for (int k = 0; k < 3; ++k) {
    const std::string key = "sim" + std::to_string(seed) + "_" + std::to_string(k) + runTag + ".gz";
    std::set<OwnStone> stones = {{2 * k + 1, 1, 0}, {2 * k + 1, 17, 1}, {2 * k + 7, 9, 0}};
    const std::string url = StoreManual(key, stones, dir);
    const int kind = rng.Between(0, 2);
    manualUrls.push_back(url);
    manualHost.push_back(kind);
    if (kind != 2) manualStones[url] = stones;
    if (kind != 0) {
      SetFault(ObjectPath(key), "hold");
      heldKeys_.push_back(key);
    }
  }

  // The stones: the teacher's, the seated student's and the refused ones each from points
  // of their own; every stone on an even point, so none ever touches another.
  std::vector<std::pair<int, int>> points;
  for (int c = 0; c < 19; c += 2)
    for (int r = 0; r < 19; r += 2)
      if (!(c == 2 && r == 2)) points.push_back({c, r});
  std::shuffle(points.begin(), points.end(), rng.Engine());
  // In a duel's lesson the top seat's white stones have points of their own too.
  const size_t teacherEnd = duel ? 30 : 40, seatedEnd = duel ? 60 : 75, whiteEnd = 75;
  std::vector<std::pair<int, int>> teacherPoints(points.begin(), points.begin() + teacherEnd);
  std::vector<std::pair<int, int>> seatedPoints(points.begin() + teacherEnd, points.begin() + seatedEnd);
  std::vector<std::pair<int, int>> whitePoints(points.begin() + seatedEnd, points.begin() + whiteEnd);
  std::vector<std::pair<int, int>> refusedPoints(points.begin() + 75, points.end());
  // The stones of the student given the word, from the end of the teacher's points.
  std::vector<std::pair<int, int>> wordPoints;
  if (wordLesson) {
    wordPoints.assign(teacherPoints.end() - 10, teacherPoints.end());
    teacherPoints.resize(teacherPoints.size() - 10);
  }

  // The room's lesson so far, as an earlier session of the teacher left it: a 19-line
  // board with his black stone at 3-3.
  const std::string observerId = "999";
  RoomSocket observer(host, Room(), observerId);
  if (!observer.WaitConnected()) {
    fail("setup: the observer did not connect");
    return verdict;
  }
  std::vector<SentMessage> sent;  // what the simulation's members sent, in order
  // What of it the observer has not heard yet, by text (places in sentOwn, oldest first).
  std::map<std::string, std::deque<size_t>> unheardSent;
  // The same, as the simulation's own truth knows them: what each carries as its sender
  // meant it (read back by its own reader from the envelope it wrote, or given where the
  // envelope is one of the hostile member's), and the sender its envelope names.
  std::vector<OwnRelayed> sentOwn;
  std::set<std::string> sentTexts;
  // When the last cut began, until the rebuild after it ended (-1 outside); when he was back.
  int64_t downSinceMs = -1, backAtMs = -1, syncSinceMs = -1;
  // The lesson's step (-1 before the lesson's loop): every draw of a step is keyed by it.
  int64_t lessonStep = -1;
  auto draw = [&](DrawSite site) { return StepRng(seed, uint64_t(site), lessonStep); };
  // What he did (his clicks, and what the lesson did to his link), counted: a room that
  // closed is judged at its close only where he did nothing since the last check.
  int hisActs = 0, hisDuelActs = 0;
  std::vector<std::string> hisActLog;  // what he did, in order (hisActs of them)
  int64_t nowMs = 0;                   // the lesson's clock
  bool relaysHeld = false;             // a member's message held on its way to him, at a cut
  std::string relayHeldText;
  std::vector<int64_t> hisActAt;       // and when, on the lesson's clock
  // Whether his echo in flight at a cut was handed to him on the new connection.
  bool inFlightEchoHanded = false;
  // A sync the window began on its own while its connection was up (an echo that never
  // came, a late member's entry) has its bound from its start: read wherever the clock is
  // about to move, since the window may begin one in any event handling (a click's, a rest
  // wait's), and the clock stood still since the last reading.
  bool syncingAtLastMove = false;
  auto noteSyncStart = [&] {
    QWidget* shown = FindClassRoomWindow();
    const bool syncing = shown && Access::Of(shown)->IsSyncing();
    if (syncing && !syncingAtLastMove) syncSinceMs = nowMs;
    syncingAtLastMove = syncing;
  };
  auto act = [&](const std::string& what) {
    verdict.trace.Add(lessonStep, what);
    if (what.compare(0, 3, "his") == 0 || what.compare(0, 3, "he ") == 0) {
      ++hisActs;
      hisActLog.push_back(what);
      hisActAt.push_back(nowMs);
    }
    if (what.compare(0, 8, "his duel") == 0) ++hisDuelActs;
  };
  auto cutCase = [&](const std::string& name) {
    if (std::find(verdict.cases.begin(), verdict.cases.end(), name) == verdict.cases.end())
      verdict.cases.push_back(name);
  };
  // What the teacher's window may have held since the room was last at rest, by the share
  // each message takes in its hold: a quarter of 4,096 messages and of 8 MiB for each
  // student the member list knows, one for the ids it does not know, one for what comes
  // under the teacher's id. Counted from what the simulation sent while he was in the room
  // (more than the window held: what it heard live counts too), a student's message after
  // it is sure of its room only where his share and the whole bound still had some.
  struct HeldTally {
    size_t messages = 0, bytes = 0;
  };
  std::map<std::string, HeldTally> heldTally;
  bool listHeld = false;
  auto heldSharesOf = [&](const std::string& named) {
    if (named == teacher) return std::vector<std::string>{"teacher"};
    // (101's member entry comes with the late list, taken by his window as it comes: what
    // was sent under his id before may be heard before it or after it)
    if (named == "101" && listHeld) return std::vector<std::string>{"101", "unknown"};
    if (members.count(named)) return std::vector<std::string>{named};
    return std::vector<std::string>{"unknown"};
  };
  auto tallyHeld = [&](const std::string& named, const std::string& text) {
    for (const std::string& share : heldSharesOf(named)) {
      ++heldTally[share].messages;
      heldTally[share].bytes += text.size();
    }
  };
  auto heldRoomFor = [&](const std::string& named, const std::string& text) {
    constexpr size_t kMessages = 4096, kBytes = 8u << 20, kShares = 4;
    // (his own window's messages heard again, not its own any more, are in the teacher's
    // share too: a few at a cut, kept room for)
    size_t messages = 256, bytes = 256 * 1024;
    for (const auto& share : heldTally) {
      messages += std::min(share.second.messages, kMessages / kShares);
      bytes += std::min(share.second.bytes, kBytes / kShares);
    }
    for (const std::string& share : heldSharesOf(named)) {
      const HeldTally& his = heldTally[share];
      if (his.messages + 1 > kMessages / kShares || his.bytes + text.size() > kBytes / kShares) return false;
    }
    return messages + 1 <= kMessages && bytes + text.size() <= kBytes;
  };
  // `off`: sent while the lesson had his window off the room (the truth's gap is what the
  // service handed him, read at each check).
  auto sendAs = [&](RoomSocket* socket, const std::string& user, const std::string& text,
                    bool off, const OwnCommands* meant = nullptr, const std::string& named = std::string(),
                    const char* label = nullptr) {
    act(user + ": " + (label ? std::string(label) : text));
    if (!off) tallyHeld(named.empty() ? user : named, text);
    socket->SendText(text);
    sent.push_back({text, user});
    sentTexts.insert(text);
    OwnRelayed own;
    own.senderId = user;
    own.named = named.empty() ? user : named;
    own.beforeRebuild = off || downSinceMs >= 0;
    std::string readNamed;
    if (meant) own.commands = *meant;
    else if (!OwnRead(text, &readNamed, &own.commands)) own.commands.clear();
    unheardSent[text].push_back(sentOwn.size());
    sentOwn.push_back(std::move(own));
  };
  Commands earlier = {{40, {I(2)}},
                      {67, {I(2), CommandArg::Text("第1局"), I(0),
                            CommandArg::Text("{\"layout\":0,\"layoutIndex\":-1,\"order\":0,\"role\":2}")}},
                      StoneCommand(46, 0, 3, 3)};
  if (entrySeated)
    earlier.push_back({64, {CommandArg::Text("stu101"), I(1), I(1), CommandArg::Text("学生"), CommandArg::Text("")}});
  sendAs(&observer, teacher, Message(teacher, earlier), false);
  if (!QTest::qWaitFor([&] { return observer.Heard().size() >= 2; }, 20000)) {
    fail("setup: the earlier lesson was not relayed");
    return verdict;
  }

  RoomSocket pacer(host, Room(), "998");
  pacer.WaitConnected();
  RoomSocket seatedSocket(host, Room(), "101");
  RoomSocket unseatedSocket(host, Room(), "102");
  std::unique_ptr<RoomSocket> hostileSocket;
  if (hostile) hostileSocket.reset(new RoomSocket(host, Room(), "103"));
  std::unique_ptr<RoomSocket> topSocket;
  if (duel) {
    topSocket.reset(new RoomSocket(host, Room(), "104"));
    topSocket->WaitConnected();
  }
  seatedSocket.WaitConnected();
  unseatedSocket.WaitConnected();
  if (hostileSocket) hostileSocket->WaitConnected();
  // The student who comes late (his socket once he is there).
  std::unique_ptr<RoomSocket> joinerSocket;
  // A member's socket by his user id.
  auto socketOf = [&](const std::string& id) -> RoomSocket* {
    if (id == "101") return &seatedSocket;
    if (id == "102") return &unseatedSocket;
    if (id == "103") return hostileSocket.get();
    if (id == "104") return topSocket.get();
    if (id == "105") return joinerSocket.get();
    return nullptr;
  };
  size_t wordNext = 0;

  // The cut's bookkeeping: the teacher's window is off the room from the block until his
  // socket is back.
  bool blocked = false;
  bool teacherOff = false;
  int64_t offSinceMs = -1;  // when the last cut began
  bool syncingSeen = false;
  // A cut that finds his window taking the room live (no sync, no load holding what it
  // hears) leaves it nothing held: what its next hold holds comes on a later connection,
  // sent after the cut began.
  std::function<bool()> windowHolds;  // (set once his window is there)
  auto holdEmptyAtACut = [&] {
    if (windowHolds && !windowHolds()) heldTally.clear();
  };
  auto block = [&] {
    if (std::getenv("KMV_SIM_DEBUG")) fprintf(stderr, "[sim] %lld block\n", (long long)nowMs);
    holdEmptyAtACut();
    Socket("block");
    blocked = true;
    teacherOff = true;
    downSinceMs = nowMs;
    offSinceMs = nowMs;
    // His window hears its socket drop over the network, off the clock: its reconnection's
    // timers then run from this step, the seed's, not from whenever the machine told it.
    // The socket reads as closed before its thread has ended the connection's run and told
    // the channel (which sets the rejoin timer then, and tells the window): a task of that
    // thread runs only after the run, so the clock waits for it too, and the window takes
    // the loss at this step, before the lesson's next draws.
    WaitFor("his socket's drop", [] { return !WsService::GetInstance()->IsConnected(); }, 60000);
    auto dropTaken = std::make_shared<std::atomic<bool>>(false);
    PostTask(kThreadWebSocket, [dropTaken] { *dropTaken = true; });
    WaitFor("his socket thread's end of the connection", [dropTaken] { return dropTaken->load(); }, 60000);
    QCoreApplication::sendPostedEvents();
  };
  auto unblock = [&] {
    if (std::getenv("KMV_SIM_DEBUG")) fprintf(stderr, "[sim] %lld unblock\n", (long long)nowMs);
    Socket("unblock");
    blocked = false;
  };
  // A silent cut: the window's socket stays open while the service neither reads it nor
  // relays to it; once the window has dropped it (its heartbeat watch), the network stays
  // down as a block until the cut's end.
  bool silentWaiting = false;
  int64_t silentUntilMs = -1;
  auto silence = [&](int64_t untilMs) {
    if (std::getenv("KMV_SIM_DEBUG")) fprintf(stderr, "[sim] %lld silent\n", (long long)nowMs);
    holdEmptyAtACut();
    Socket("silent");
    silentWaiting = true;
    teacherOff = true;
    downSinceMs = nowMs;
    offSinceMs = nowMs;
    silentUntilMs = untilMs;
  };
  auto watchSilent = [&] {
    if (!silentWaiting) return;
    // His window drops the silent socket by its heartbeat watch, on the clock; the service
    // hears the drop over the network, off it.
    if (!WsService::GetInstance()->IsConnected())
      WaitFor("the service's hearing of his silent socket's drop", [] { return !TeacherOnSocket(); }, 60000);
    if (TeacherOnSocket()) return;
    silentWaiting = false;
    if (nowMs < silentUntilMs) {
      Socket("block");
      blocked = true;
    }
  };
  if (lessonPlan.firstEntry) block();

  // Ticks of 200 ms of the clock; each second every student's heartbeat.
  int tick = 0;
  // The late host's answers: the tick and the time on the clock each is due, its key. The
  // lesson's steps answer at the tick; a check's wait for rest, which moves the clock on
  // without steps, answers at the time (or the host held its file past every bound of the
  // window's, a host the lesson did not plan).
  struct LateAnswer {
    int tick;
    int64_t ms;
    std::string key;
  };
  std::vector<LateAnswer> lateAnswers;
  auto traceManual = [&](const std::string& what) {
    if (verdict.manualTrace.size() < 200)
      verdict.manualTrace.push_back(std::to_string(nowMs) + " ms " + what);
  };
  auto manualOf = [&](const std::string& url) {
    for (size_t k = 0; k < manualUrls.size(); ++k)
      if (manualUrls[k] == url) return "manual " + std::to_string(k);
    return std::string("another file");
  };
  QObject traceScope;
  // The window's answers for each manual (its live loads' and its rebuilds'), counted: a
  // download from a host that answers goes over the network, off the clock, and the clock
  // waits for its answer.
  std::map<std::string, int> manualAnswers;
  QObject::connect(CommandManager::GetInstance(), &CommandManager::SignalGetTeaChessManual, &traceScope,
                   [&](std::string url, std::string path, std::string) {
                     ++manualAnswers[url];
                     traceManual("his live load's answer for " + manualOf(url) + (path.empty() ? ": none" : ": the file"));
                   });
  QObject::connect(CommandManager::GetInstance(), &CommandManager::SignalBatchGetTeaChessManual, &traceScope,
                   [&](std::string url, std::string path) {
                     ++manualAnswers[url];
                     traceManual("a rebuild's answer for " + manualOf(url) + (path.empty() ? ": none" : ": the file"));
                   });
  // The manuals whose host holds its file now (one that never answers, or answers late and
  // has not yet): every other download of his window's is answered over the network, off
  // the clock, and the clock waits for it, so that a live load or a rebuild's batch ends
  // at the step the seed put it at whatever the machine's pace. A held one ends when the
  // lesson lets its host answer, or at the window's bound on the clock.
  std::set<std::string> heldManualUrls;
  for (size_t k = 0; k < manualUrls.size(); ++k)
    if (manualHost[k] != 0) heldManualUrls.insert(manualUrls[k]);
  auto awaitManuals = [&] {
    auto owed = [&] {
      for (const std::string& url : CommandManager::GetInstance()->ManualDownloadsUnderWay())
        if (!heldManualUrls.count(url)) return true;
      return false;
    };
    if (!owed()) return;
    WaitFor("the answers of his manuals' downloads", [&] { return !owed(); }, 60000);
    QCoreApplication::sendPostedEvents();
  };
  // What the storage host answered for each manual, for a failure's trace.
  auto traceManualRequests = [&] {
    for (size_t k = 0; k < manualUrls.size(); ++k) {
      const std::string key = "sim" + std::to_string(seed) + "_" + std::to_string(k) + runTag + ".gz";
      std::string statuses;
      for (const Json::Value& r : FetchJson("/__test/requests?path=" + ObjectPath(key)))
        statuses += " " + std::to_string(r["status"].asInt());
      traceManual("the host's answers for manual " + std::to_string(k) + ":" + (statuses.empty() ? " none" : statuses));
    }
  };
  Access* downloading = nullptr;  // the window, once it exists
  auto answerLate = [&](bool byTime) {
    for (auto it = lateAnswers.begin(); it != lateAnswers.end();) {
      if (byTime ? it->ms > nowMs : it->tick > tick) {
        ++it;
        continue;
      }
      heldManualUrls.erase(Service().BaseUrl() + ObjectPath(it->key));
      Service().Fetch("POST", "/__test/fault?path=" + ObjectPath(it->key) + "&kind=none");
      Service().Fetch("POST", "/__test/release?path=" + ObjectPath(it->key));
      // The answers reach his window over the network: waited for where it still waits for
      // them (a load it gave up takes no answer).
      awaitManuals();
      traceManual("the late host answers for " + it->key);
      it = lateAnswers.erase(it);
    }
  };
  auto heartbeats = [&] {
    sendAs(&seatedSocket, "101", Message("101", {{57, {I(1)}}}), teacherOff);
    sendAs(&unseatedSocket, "102", Message("102", {{57, {I(1)}}}), teacherOff);
    if (hostileSocket)
      sendAs(hostileSocket.get(), "103", Message("103", {{57, {I(1)}}}), teacherOff);
    if (topSocket) sendAs(topSocket.get(), "104", Message("104", {{57, {I(1)}}}), teacherOff);
    if (joinerSocket) sendAs(joinerSocket.get(), "105", Message("105", {{57, {I(1)}}}), teacherOff);
  };
  // The clock moves on only once the service has relayed what was sent before: the
  // double relays on one thread as fast as the machine lets it (slower under a flood or a
  // loaded machine), while the window's timers (its heartbeat watch, a handshake's) read
  // the clock. A word of the pacer, no lesson message, heard back by the observer tells
  // that the room relayed all that came before it, to every member.
  // The window reads its socket on a thread of its own, which a loaded machine may leave
  // waiting while the clock runs on: its heartbeat watch would then miss pongs the service
  // had sent and take the connection for lost. While the window is in the room, the clock
  // also waits for the window's reader to have handed on the word.
  auto paced = [&] {
    const int pace = ++paces_;
    const std::string word = PaceWord(pace);
    pacer.SendText(word);
    auto heardIt = [&] {
      const auto& heard = observer.Heard();
      for (size_t i = heard.size(); i > 0 && i + 64 > heard.size(); --i)
        if (heard[i - 1] == word) return true;
      return false;
    };
    // Woken by the socket's own events, not by a sleep between looks.
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(60000);
    while (!heardIt() && guard.isActive())
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // A connection the window dropped or opened after the word went out never hands it on:
    // the guard ends that wait.
    while (!teacherOff && windowPace_ < pace && guard.isActive() && WsService::GetInstance()->IsConnected())
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (!guard.isActive())
      std::cout << "[wait gave up] the pacer's word after 60000 ms, at " << nowMs << " ms (heard "
                << heardIt() << ", his window " << windowPace_ << " of " << pace << ")" << std::endl;
    // What the reader handed on before the word waits in the UI thread's queue: taken now,
    // so that what the window does about it (a record asked for after its mark came back)
    // is done at this step whatever the machine's pace.
    QCoreApplication::sendPostedEvents();
  };
  // Once his echoes were lost, his window may give its connection up on its own: what the
  // room relays while he is off its socket is a gap's, as in any cut.
  bool giveUpsPossible = false;
  // The record's download goes over the network, off the clock: the clock waits for the
  // answer to each download the window asked for (an honest service gives it at once), so
  // that a loaded machine's slow download does not count as the sync's own time; not while
  // the service holds the record, which is a case of its own.
  bool serviceHoldsRecords = false;
  auto heldRecordCount = [&] {
    Json::Value out;
    Json::Reader().parse(Service().Fetch("POST", "/__test/socket?action=heldrecords").body, out);
    return out["affected"].asInt();
  };
  auto recordAnswers = std::make_shared<std::atomic<int>>(0);
  uint64_t downloadsBase = 0;
  int answersBase = 0;
  auto awaitDownloads = [&] {
    if (!downloading) return;
    if (serviceHoldsRecords) {
      // Held: the clock waits for each download he asked to have reached the service,
      // where it waits (a cut during it is planned by what the service holds).
      const uint64_t asked = downloading->recordDownloads - downloadsBase - uint64_t(*recordAnswers - answersBase);
      WaitFor("his record downloads at the service", [&] { return uint64_t(heldRecordCount()) >= asked; }, 30000);
      return;
    }
    const uint64_t generation = downloading->sync.generation();
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(10000);
    bool waited = false;
    while (uint64_t(*recordAnswers - answersBase) < downloading->recordDownloads - downloadsBase &&
           downloading->sync.TakesRecord(generation) && guard.isActive()) {
      waited = true;
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (waited) QCoreApplication::sendPostedEvents();
    if (waited && !guard.isActive()) std::cout << "[wait gave up] the record's answers after 10000 ms" << std::endl;
    downloadsBase = downloading->recordDownloads;
    answersBase = *recordAnswers;
  };
  // What of the window moves as it hears and downloads (compared before and after the
  // pacer's word, to tell when it stands still).
  size_t observerCounted = 0, observerLesson = 0;
  auto windowMotion = [&] {
    const auto& heard = observer.Heard();
    for (; observerCounted < heard.size(); ++observerCounted)
      observerLesson += heard[observerCounted].compare(0, std::strlen(kPaceHead), kPaceHead) != 0;
    CommandManager* commands = CommandManager::GetInstance();
    std::ostringstream m;
    m << observerLesson << " " << commands->Heard().End() << " " << commands->HeldMessageCount() << " "
      << commands->UnechoedCount() << " " << commands->GetPendingSend().size() << " " << *recordAnswers;
    if (downloading)
      m << " " << downloading->recordDownloads << " " << downloading->IsSyncing() << " "
        << int(downloading->sync.state()) << " " << downloading->sync.generation() << " "
        << downloading->manualImportMask->isVisible();
    return m.str();
  };
  // What the window does about what it heard or what fell due on the clock (a message sent,
  // its echo, a mark sent back, a record asked for and downloaded) goes over the network,
  // off the clock: paced until the window's state stands still, so that the lesson's next
  // draws and the clock's next move meet the same state whatever the machine's pace.
  auto standStill = [&] {
    for (int round = 0; round < 8; ++round) {
      const std::string before = windowMotion();
      paced();
      awaitDownloads();
      awaitManuals();
      if (windowMotion() == before) break;
    }
  };
  // What a member does the moment the service lists him back, before his window hears its
  // sync's mark (set below).
  std::function<void()> atHisReturn;
  auto step = [&] {
    // Each second of the lesson's own steps (before them, of the steps so far).
    if ((lessonStep >= 0 ? lessonStep : tick) % 5 == 0) heartbeats();
    answerLate(false);
    // What the window does about what it heard (a mark sent back, a record asked for and
    // downloaded) goes over the network, off the clock: paced until the window's state
    // stands still, so that the clock moves on from the same state whatever the machine's
    // pace.
    standStill();
    // His window tries its connection on its socket thread when its timer falls due, and the
    // attempt goes over the network off the clock: a task of that thread due at the step's
    // end runs once the attempt is refused, and while it holds the service lists him. The
    // clock moves on only once the attempt ended either way, so that the step he is back at
    // is the seed's, not the machine's.
    auto attemptOver = std::make_shared<std::atomic<bool>>(false);
    const bool attempting = teacherOff && !silentWaiting;
    if (attempting)
      PostDelayedTask(kThreadWebSocket, [attemptOver] { *attemptOver = true; }, nbase::TimeDelta::FromMilliseconds(200));
    noteSyncStart();
    Advance(200);
    nowMs += 200;
    ++tick;
    // His window gave its connection up at this step (a mark waited its bound, or its pings
    // went unanswered) and asked the socket's run to stop: the run ends on its thread a turn
    // later, off the clock. The clock waits for that end (a task of that thread runs only
    // after the run), so that the step the service hears the drop at, and he is off the room
    // from, is the seed's and not the machine's.
    if (!WsService::GetInstance()->IsRunning() && WsService::GetInstance()->IsConnected()) {
      auto runEnded = std::make_shared<std::atomic<bool>>(false);
      PostTask(kThreadWebSocket, [runEnded] { *runEnded = true; });
      WaitFor("the end of the run of the socket his window gave up",
              [runEnded] { return runEnded->load() || WsService::GetInstance()->IsRunning(); }, 60000);
      QCoreApplication::sendPostedEvents();
    }
    if (attempting) {
      WaitFor("his connection attempt", [&] { return *attemptOver || TeacherOnSocket(); }, 10000);
      // An attempt his window began within the step itself (its reconnection's countdown
      // joins the channel again, which posts the socket's run at once) may run after that
      // task: one posted now runs only after it, so that whether he is back at this step is
      // the seed's too.
      auto begunOver = std::make_shared<std::atomic<bool>>(false);
      PostTask(kThreadWebSocket, [begunOver] { *begunOver = true; });
      WaitFor("his connection attempt begun within the step", [&] { return *begunOver || TeacherOnSocket(); },
              10000);
      QCoreApplication::sendPostedEvents();
    }
    watchSilent();
    // The window's socket thread is free again once the window dropped its connection: the
    // service hears the drop over the network, off the clock.
    if (giveUpsPossible && !teacherOff && !blocked && !silentWaiting && !WsService::GetInstance()->IsConnected())
      WaitFor("the service's hearing of his socket's drop", [] { return !TeacherOnSocket(); }, 60000);
    if (giveUpsPossible && !teacherOff && !blocked && !silentWaiting && !TeacherOnSocket()) {
      holdEmptyAtACut();
      teacherOff = true;
      downSinceMs = nowMs;
      offSinceMs = nowMs;
    }
    if (teacherOff && !blocked && !silentWaiting && TeacherOnSocket()) {
      teacherOff = false;
      backAtMs = nowMs;
      if (atHisReturn) atHisReturn();
    }
    standStill();
  };
  // The room's own model, as the lesson's messages make it from its start (the members
  // unseated, as the lesson's start leaves them: the seats are the room's messages'), judged
  // by the real senders or (byNamed) by the senders the envelopes name.
  auto roomModel = [&](bool byNamed) {
    std::map<std::string, OwnMember> ownMembers;
    for (const auto& m : members) ownMembers[m.first] = {m.second.account, -1};
    std::map<std::string, BoardLog> manualLogs;
    for (const auto& m : manualStones) {
      BoardLog l;
      for (const OwnStone& st : m.second) l.push_back({46, std::get<0>(st), std::get<1>(st), std::get<2>(st)});
      manualLogs[m.first] = l;
    }
    return OwnModel(teacher, ownMembers, manualLogs, byNamed);
  };
  // The room as the observer heard it so far, read on at each step: what an honest student's
  // client follows (the word he was given, the seats, the duel's state and whose move it is),
  // and what the teacher sees his board allows (a step over its moves).
  OwnModel roomNow = roomModel(false);
  size_t roomRead = 0;
  auto readRoom = [&] {
    const auto& heard = observer.Heard();
    for (; roomRead < heard.size(); ++roomRead) {
      auto it = unheardSent.find(heard[roomRead]);
      if (it != unheardSent.end() && !it->second.empty()) {
        roomNow.Take(sentOwn[it->second.front()], nullptr);
        it->second.pop_front();
        continue;
      }
      OwnRelayed his;
      if (!OwnRead(heard[roomRead], &his.named, &his.commands)) continue;
      his.senderId = teacher;
      his.fromWindow = true;
      roomNow.Take(his, nullptr);
    }
  };
  auto roomMember = [&](const std::string& account) {
    for (const auto& m : roomNow.Members())
      if (m.second.account == account) return m.second;
    return OwnMember();
  };
  std::string unheard;
  auto relayedAll = [&] {
    // Every message of the simulation's members reached the observer (the teacher's own
    // come on their own).
    // A flooding member's messages may be dropped by the service under its flood: what
    // the room relayed of them is what the observer heard.
    std::map<std::string, int> waiting;
    size_t expected = 0;
    for (const SentMessage& m : sent)
      if (!((floods || entryFlood) && m.senderId == "103")) {
        ++waiting[m.text];
        ++expected;
      }
    size_t heard = 0;
    for (const std::string& text : observer.Heard()) {
      auto it = waiting.find(text);
      if (it != waiting.end() && it->second > 0) {
        --it->second;
        ++heard;
      }
    }
    if (heard != expected) {
      for (const auto& w : waiting)
        if (w.second > 0) unheard = w.first.substr(0, 120);
    }
    return heard == expected;
  };

  // The entry's hard cases, set before the window enters: its sends lost at the service, the
  // record's download held (the entry's sync then holds what it hears until it is let go),
  // the chat room's member list held.
  bool entryStoneSent = false;
  // The seated student's stone at the entry (its point and text).
  std::pair<int, int> entryStone{-1, -1};
  std::string entryStoneText;
  if (entryAllLost) {
    // (a count of lesson messages past any lesson's: the room's own words still reach him)
    Socket("losesend&count=1000000");
    if (std::getenv("KMV_SIM_DEBUG")) fprintf(stderr, "[sim] losesend\n");
    act("his messages lost at the service until his first connection ends");
    // His window gives that connection up on its own once an echo of his never came.
    giveUpsPossible = true;
  } else if (entryMarkLost) {
    Socket("losesend&count=1");
    act("his first message lost at the service");
  }
  if (entrySeated) {
    serviceHoldsRecords = true;
    Service().Fetch("POST", "/__test/socket?action=holdrecords");
  }
  if (lateList) {
    ROOM_CONTROL(nim_chatroom_sim_hold_answers)(kMemberQuery, true);
    listHeld = true;
  }
  // Now and then the entry's mark is never heard back: the room hears it, his window does
  // not (his echoes lost a moment, from before his window joins). His window sends another
  // mark every 2 s until one is heard, and the first sync ends soon after the echoes come
  // back.
  Rng entryMarkRng = draw(DrawSite::kEntryMarkLost);
  const int entryEchoTicks = entryMarkRng.Between(2, 15);
  const bool entryEchoLost =
      !lessonPlan.firstEntry && entryMarkRng.Chance(0.3) && SocketAffected("noecho") > 0;
  int64_t entryEchoBackMs = -1;
  if (entryEchoLost) {
    act("his echoes lost at the entry");
    cutCase("the entry's mark never heard back");
  } else {
    entryEchoBackMs = 0;
  }
  // The window, as the entry opens it.
  ClassroomManager::GetInstance()->EnterRoom(kCourse);
  // The entry's requests go over the network, off the clock.
  (void)QTest::qWaitFor([] { return FindClassRoomWindow() != nullptr; }, 20000);
  if (!AdvanceUntil([] { return FindClassRoomWindow() != nullptr; }, 20000)) {
    fail("setup: no classroom window");
    return verdict;
  }
  Access* window = Access::Of(FindClassRoomWindow());
  windowHolds = [&] { return window->IsSyncing() || CommandManager::GetInstance()->IsHoldingIncoming(); };
  downloading = window;
  QObject::connect(window->Window(), &ClassRoomWindow::SignalRecoveryGetWbDataFromPeer, window->Window(),
                   [answers = recordAnswers](std::string) {
                     ++*answers;
                     // Wakes the wait, which sleeps on the event loop.
                     QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
                   },
                   Qt::DirectConnection);
  if (lessonPlan.firstEntry) {
    // His window's first attempt goes out once the channel's key came over the network, off
    // the clock, and its retries run on the clock from the attempt's end: both are waited for
    // before the clock moves, so that he tries again at the seed's steps.
    WaitFor("his window's first connection attempt", [] { return WsService::GetInstance()->IsRunning(); }, 30000);
    auto firstOver = std::make_shared<std::atomic<bool>>(false);
    PostTask(kThreadWebSocket, [firstOver] { *firstOver = true; });
    WaitFor("the end of his window's first connection attempt", [firstOver] { return firstOver->load(); }, 30000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    for (int i = 0; i < rng.Between(5, 25); ++i) step();
    unblock();
  }
  // Off the clock where the network alone brings him (the clock's time at his arrival is
  // then the seed's, not the machine's); after a cut at the entry his window tries again on
  // its timer, each try waited for as the lesson's steps wait for them.
  if (lessonPlan.firstEntry) {
    for (int i = 0; i < 150 && !TeacherOnSocket(); ++i) step();
    backAtMs = -1;  // the entry is no return
  } else {
    (void)QTest::qWaitFor(TeacherOnSocket, 30000);
  }
  if (!AdvanceUntil(TeacherOnSocket, 30000)) {
    fail("setup: the teacher's window did not reach the room");
    return verdict;
  }
  // The service greets him as he joins, and his window begins its sync at that word: taken
  // before the clock moves, so that its marks' timers run from the seed's step.
  (void)QTest::qWaitFor([&] { return window->sync.state() != ClassroomSync::State::kEntering; }, 10000);
  if (std::getenv("KMV_SIM_TWICE")) verdict.states.push_back("on the socket at " + std::to_string(nowMs));
  teacherOff = false;
  // The program's own bounds of a sync once the connection is back: the wait for its mark
  // and the bound of a rebuild's manuals; the slack covers the record's download and the
  // clock's steps.
  constexpr int64_t kSyncSlackMs = 5000;
  const int64_t syncBoundMs =
      int64_t(ClassRoomWindow::kSyncMarkWaitSeconds + CommandManager::kRebuildManualSeconds) * 1000 + kSyncSlackMs;
  // The first sync; the teacher keeps the board the earlier session left.
  const int64_t enteredMs = nowMs;
  int entryRecordReleaseAt = -1, listReleaseAt = -1;
  auto releaseEntryRecords = [&] {
    serviceHoldsRecords = false;
    Service().Fetch("POST", "/__test/socket?action=releaserecords");
    // The service answers the held downloads with the record as it stands at the release;
    // the answer reaches his window over the network, off the clock: waited for here, so that
    // what the members send next reaches a window that took the record, at any pace.
    awaitDownloads();
  };
  auto releaseList = [&] {
    // He is in the chat room; its list comes now, his entry in it.
    ROOM_CONTROL(nim_chatroom_sim_add_member)(
        window->Info().roomId, "{\"account_id\":\"stu101\",\"nick\":\"学生\",\"online_state\":1,\"type\":0,"
                               "\"ext\":\"{\\\"nickName\\\":\\\"学生\\\",\\\"userId\\\":101}\"}");
    ROOM_CONTROL(nim_chatroom_sim_hold_answers)(kMemberQuery, false);
    // Its answers reach the window on the library's thread, off the clock: taken at this step.
    ROOM_CONTROL(nim_chatroom_sim_wait_idle)();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    listHeld = false;
    act("the chat room's member list comes");
  };
  // The entry's steps: once the window asked for the held record (its mark heard, or its
  // wait for it over), the flood under the seated student's id and his stone, the record
  // let go the step after, then the member list.
  auto entrySteps = [&](int i) {
    // (the window's own count of the downloads it asked for, then, off the clock, the
    // service holding the request: how soon a request reaches it is the machine's pace)
    if (entrySeated && !entryStoneSent && serviceHoldsRecords && window->recordDownloads > 0 &&
        QTest::qWaitFor([&] { return heldRecordCount() > 0; }, 5000)) {
      if (entryFlood) {
        for (int k = 0; k < 1100; ++k)
          sendAs(hostileSocket.get(), "103", Message("101", {{57, {I(1), I(3000000 + k)}}}), teacherOff, nullptr,
                 "101", "a heartbeat under 101's id");
        const std::string probe = Message("103", {{57, {I(1), I(2000001)}}});
        sendAs(hostileSocket.get(), "103", probe, teacherOff);
        (void)QTest::qWaitFor(
            [&] {
              const auto& heard = observer.Heard();
              return std::find(heard.begin(), heard.end(), probe) != heard.end();
            },
            120000);
        paced();
        cutCase("a flood in a seated student's name during the entry's sync");
      }
      if (!seatedPoints.empty()) {
        const auto p = seatedPoints.back();
        seatedPoints.pop_back();
        entryStone = p;
        entryStoneText = Message("101", {StoneCommand(51, 0, p.first, p.second)});
        sendAs(&seatedSocket, "101", entryStoneText, teacherOff);
        cutCase("a seated student's stone during the entry's sync");
      }
      entryStoneSent = true;
      entryRecordReleaseAt = i + 1;
      listReleaseAt = i + 1 + listSteps;
    }
    if (entryRecordReleaseAt >= 0 && i >= entryRecordReleaseAt && serviceHoldsRecords) releaseEntryRecords();
    if (listHeld && listReleaseAt >= 0 && i >= listReleaseAt) {
      releaseList();
      cutCase("the member list coming late at the entry");
    }
  };
  for (int i = 0; i < 600 && (window->IsSyncing() || entryEchoBackMs < 0); ++i) {
    if (entryEchoBackMs < 0 && i >= entryEchoTicks) {
      SocketAffected("echo");
      entryEchoBackMs = nowMs;
    }
    if (std::getenv("KMV_SIM_TWICE"))
      verdict.states.push_back("entry " + std::to_string(i) + " " + std::to_string(nowMs) + " [" + windowMotion() + "]");
    entrySteps(i);
    step();
    child_ui::AnswerMsgBox(QStringLiteral("是否将棋盘改为初始状态？"), QStringLiteral("否"));
  }
  if (entryMarkLost) cutCase("an entry whose mark never reached the room");
  // What the entry's sync did not meet is let go now (the window never asked for the record).
  if (serviceHoldsRecords) releaseEntryRecords();
  if (listHeld) releaseList();
  if (std::getenv("KMV_SIM_TWICE")) verdict.states.push_back("first sync over at " + std::to_string(nowMs));
  if (window->IsSyncing()) {
    fail("I4 the first sync did not end within 120 s of the connection");
    return verdict;
  }
  if (nowMs - enteredMs > syncBoundMs)
    fail("I4 the first sync ended " + std::to_string((nowMs - enteredMs) / 1000) + " s after the connection, past its bound");
  // With the entry's first marks unheard, the next mark sent once his echoes came back ends
  // the wait (the entry's record loads no manual): not the whole wait for the first. (Where
  // the service also held the entry's record or the chat room its member list, or lost the
  // entry's first send or all it sent, the sync waits for those too: the bounds above judge
  // it then.)
  if (entryEchoLost && !entrySeated && !lateList && !entryMarkLost && !entryAllLost &&
      nowMs - entryEchoBackMs > int64_t(ClassRoomWindow::kMarkResendSeconds) * 1000 + 3000)
    fail("I4 the first sync ended " + std::to_string(nowMs - entryEchoBackMs) +
         " ms after his echoes came back, past the next mark and its echo");
  (void)QTest::qWaitFor(
      [] { return child_ui::AnswerMsgBox(QStringLiteral("是否将棋盘改为初始状态？"), QStringLiteral("否")); },
      300);
  // His click on a control where he sees it: pressed and released on the control's window
  // (the classroom's, or a list or dialog of its own) at the control's centre, or at `on` in
  // the control's coordinates, so that a cover over it (the mask of a sync or of a manual's
  // load, a box of the window) takes the click as it would take his. True where the control
  // itself was what the pointer was over.
  auto clickWhereShown = [&](QWidget* control, QPoint on = QPoint(-1, -1)) {
    if (!control || !control->isVisible()) return false;
    QWidget* top = control->window();
    const QPoint at = control->mapTo(top, on.x() < 0 ? control->rect().center() : on);
    QWidget* under = top->childAt(at);
    const bool reaches = under && (under == control || control->isAncestorOf(under));
    if (std::getenv("KMV_SIM_DEBUG"))
      fprintf(stderr, "[sim] %lld his click at %d,%d on %s lands on %s\n", (long long)nowMs, at.x(), at.y(),
              control->objectName().toUtf8().constData(), under ? under->objectName().toUtf8().constData() : "-");
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::sendPostedEvents();
    return reaches;
  };
  auto* start = window->findChild<QAbstractButton*>("btn_startclassroom");
  if (!start || !QTest::qWaitFor([&] { return start->isEnabled() && start->isVisible(); }, 10000)) {
    fail("setup: the class button is not there");
    return verdict;
  }
  if (!clickWhereShown(start)) {
    fail("setup: his click on the class button lands elsewhere");
    return verdict;
  }
  // The lesson's start frees the seats the earlier session left, telling the room of each.
  if (entrySeated) ++clicksOwed["seat stu101 0 1"];
  if (!QTest::qWaitFor([&] { return window->IsCourseStarted(); }, 20000)) {
    fail("setup: the lesson did not start");
    return verdict;
  }
  child_ui::AnswerMsgBox(QStringLiteral("是否将棋盘改为初始状态？"), QStringLiteral("否"));
  // The teacher seats the seated students from the student list: the bottom seat, and the
  // top one in a duel's lesson.
  ChatRoomModule::GetInstance()->NotifyMembersChanged();
  for (const auto& m : members) {
    if (m.second.seat < 0) continue;
    const bool top = m.second.seat == 0;
    if (!clickWhereShown(window->goSeatPanel->add_button(top))) {
      fail("setup: his click on the seat's add button lands elsewhere");
      return verdict;
    }
    ClassroomStuSelectFormEx* popup = window->studentSelectPopup;
    if (popup && !popup->isVisible()) popup = nullptr;
    ClassStudentItemFormEx* tile = nullptr;
    for (int i = 0; popup && i < popup->TileCount(); ++i)
      if (popup->TileAt(i)->GetAccount() == m.second.account) tile = popup->TileAt(i);
    if (!tile) {
      fail("setup: the student list does not offer " + m.second.account);
      return verdict;
    }
    if (!clickWhereShown(tile, QPoint(30, 30))) {
      fail("setup: his click on " + m.second.account + "'s tile lands elsewhere");
      return verdict;
    }
    const PeerBaseInfo& seat = top ? window->goSeatPanel->top_seat() : window->goSeatPanel->bottom_seat();
    if (seat.accId != m.second.account) {
      fail("setup: " + m.second.account + " did not take his seat");
      return verdict;
    }  }
  // The seats as his clicks gave them (the simulation's own truth of his panel), and the seat
  // commands his window owes the room for them: until the room has relayed them all the
  // bottom seat's students send no move or hand (an honest student's client follows the
  // seat the room gave him).
  std::string seatHolder[2];
  int seatCommandsOwed = 0;
  // His clicks by kind, each what it owes the room (a clear; a new board; a manual's load,
  // by manual, where its host gives the manual; a seat command, by student, sitting or
  // leaving, and seat): each once in the room from his window, and by I1 and I6 once on his
  // boards and seats.
  for (const auto& m : members)
    if (m.second.seat >= 0) ++clicksOwed["seat " + m.second.account + " 1 " + std::to_string(m.second.seat)];
  for (const auto& m : members)
    if (m.second.seat >= 0) {
      seatHolder[m.second.seat] = m.second.account;
      ++seatCommandsOwed;
    }
  // The students whose seat he clicked, with the number of rebuilds before the first such
  // click (a rebuild after it is one more).
  std::map<std::string, int> seatClickedAt;
  auto clickedBeforeARebuild = [&](const std::string& account) {
    auto c = seatClickedAt.find(account);
    return c != seatClickedAt.end() && verdict.rebuilds > c->second;
  };
  // The black stone tool.
  if (!clickWhereShown(window->toolBar->tool_group()->button(2))) {
    fail("setup: his click on the black stone tool lands elsewhere");
    return verdict;
  }
  // The student list the seat's add button opened, when it shows.
  auto shownStudentList = [&]() -> ClassroomStuSelectFormEx* {
    ClassroomStuSelectFormEx* popup = window->studentSelectPopup;
    return popup && popup->isVisible() ? popup : nullptr;
  };

  // (and when: as the room closed, what he clicked into the cut owes it nothing)
  std::vector<std::pair<std::string, int64_t>> owedAt;
  auto owe = [&](const std::string& kind) {
    ++clicksOwed[kind];
    owedAt.push_back({kind, nowMs});
  };
  auto live = [&] {
    return !window->IsSyncing() && !ClassRoomWindow::s_classRoomClosing &&
           !window->manualImportMask->isVisible();
  };
  // The teacher's hand: clicks on the window.
  size_t teacherNext = 0, seatedNext = 0, refusedNext = 0;
  // The teacher's clicks on a point of his board with a stone tool, with when, whether the
  // stone showed once the board acted on the click, its colour shown and the colour his tool
  // gives (-1 the alternating tool's, which follows his stones).
  struct ClickedStone {
    std::pair<int, int> point;
    int64_t atMs;
    bool shown;
    int colour, toolColour;
  };
  std::vector<ClickedStone> clicked;
  // His clicks the board has not acted on yet: a click is told from a double click only
  // once the board's click interval has passed on the clock.
  struct PendingClick {
    std::pair<int, int> point;
    int64_t atMs;
    QPointer<ClassOnlineGoBoardFormEx> board;
    int toolColour;
    int seenColour = -1;  // the stone's colour once his board showed it
  };
  std::vector<PendingClick> pendingClicks;
  // He looks at his board: a stone shows at a point he clicked (the board acts on a click
  // once its interval is over, or at once where his next click takes up another tool).
  auto lookAtBoard = [&] {
    for (PendingClick& c : pendingClicks)
      if (c.board && c.board == window->goBoard && c.seenColour < 0)
        c.seenColour = c.board->GoStoneColourAt(c.point.first, c.point.second);
  };
  // (his board puts his stone down with a flight from the bowl: he sees it land, whatever
  // clears the board right after)
  if (window->goBoard)
    QObject::connect(window->goBoard, &ClassOnlineGoBoardFormEx::OnNotifyBtnStartMove, &traceScope,
                     [&](QPoint, bool) { lookAtBoard(); });
  // His tools, as the tool bar shows them checked.
  auto checkedTool = [&] { return window->toolBar->tool_group()->checkedId(); };
  // His click on tool `id` where another is checked (a click on the checked one gives the
  // default tool back); true where it is checked then.
  auto pickTool = [&](int id) {
    QAbstractButton* button = window->toolBar->tool_group()->button(id);
    if (!button || !button->isVisible() || !button->isEnabled()) return false;
    if (button->isChecked()) return true;
    act("his click on the tool " + std::to_string(id));
    clickWhereShown(button);
    return button->isChecked();
  };
  int stoneTool = 2;  // the stone tool he takes up where another tool is checked
  auto teacherStone = [&] {
    if (teacherNext >= teacherPoints.size() || !window->goBoard || window->boardSize != 19) return;
    // (after a mark, a stroke or the eraser he takes a stone tool up again)
    const int tool = checkedTool();
    if ((tool < 1 || tool > 3) && !pickTool(stoneTool)) return;
    const int toolColour = checkedTool() == 2 ? 0 : checkedTool() == 3 ? 1 : -1;
    const auto p = teacherPoints[teacherNext++];
    if (std::getenv("KMV_SIM_DEBUG")) fprintf(stderr, "[sim] %lld teacher stone %d,%d\n", (long long)nowMs, p.first, p.second);
    // His points are his alone, so a stone that shows on them after his click is the stone
    // he clicked, and a click that shows none put none down: either is judged (I3).
    act("his stone at " + std::to_string(p.first) + "," + std::to_string(p.second));
    const QPoint at = window->goBoard->mapTo(window->Window(), window->goBoard->GridCentre(p.first, p.second));
    QTest::mousePress(window->Window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(window->Window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::sendPostedEvents();
    pendingClicks.push_back({p, nowMs, window->goBoard, toolColour});
  };
  // His click, as he saw it land: the stone on his board once the click interval is over,
  // or none. A click whose board is gone by then tells nothing.
  auto clicksLanded = [&] {
    for (auto it = pendingClicks.begin(); it != pendingClicks.end();) {
      if (nowMs - it->atMs <= ClassOnlineGoBoardFormEx::kClickIntervalMs) {
        ++it;
        continue;
      }
      lookAtBoard();
      if (it->board && it->board == window->goBoard) {
        const int colour = it->seenColour;
        clicked.push_back({it->point, it->atMs, colour >= 0, colour, it->toolColour});
        if (colour < 0) cutCase("a stone click his board never showed");
      }
      it = pendingClicks.erase(it);
    }
    return pendingClicks.empty();
  };
  auto toolButton = [&](const char* name) {
    auto* button = window->toolBar->findChild<QAbstractButton*>(name);
    if (button && button->isVisible() && button->isEnabled()) {
      act(std::string("his click on ") + name);
      return clickWhereShown(button);
    }
    return false;
  };
  auto teacherNewBoard = [&] {
    toolButton("btn_new_game");
    CreateChessBoardDialog* dialog = nullptr;
    if (!QTest::qWaitFor([&] { return (dialog = ShownBoardDialog(window->Window())) != nullptr; }, 2000))
      return;
    dialog->linesList()->setCurrentIndex(dialog->linesList()->findText(QStringLiteral("19路")));
    // The dialog is a window of its own over the classroom: nothing of the room covers it.
    if (!clickWhereShown(dialog->createButton())) {
      fail("setup: his click on the new board dialog's create button lands elsewhere");
      return;
    }
    owe("a new board");
  };
  std::function<void(size_t)> teacherManualOf;
  auto teacherManual = [&](Rng r) {
    const size_t k = size_t(r.Between(0, 2));
    teacherManualOf(k);
    // The late host answers a few seconds on.
    if (manualHost[k] == 1) {
      const int ticks = r.Between(3, 20);
      const std::string& url = manualUrls[k];
      lateAnswers.push_back({tick + ticks, nowMs + int64_t(ticks) * 200, url.substr(url.rfind('/') + 1)});
    }
  };
  teacherManualOf = [&](size_t k) {
    act("he loads manual " + std::to_string(k));
    const std::string url = manualUrls[k];
    // The library's dialog, which start-up installs, is stood in for by one that picks
    // the manual at once.
    bool picked = false;
    SetManualLoadDialogOpener([url, &picked](bool, ManualLoadedCallback done, QWidget*) {
      picked = true;
      done(L"谱", url, 0, 1, 1);
    });
    toolButton("btn_loadchess");
    SetManualLoadDialogOpener(nullptr);
    // (the load goes to the room whatever its host does: the students load it too)
    if (picked) owe("a load of manual " + std::to_string(k));
    awaitManuals();
    traceManual("he loads manual " + std::to_string(k) + " from a host that " +
                (manualHost[k] == 0 ? "answers" : manualHost[k] == 1 ? "answers late" : "never answers"));
  };

  // The teacher's hands on the bottom seat, in a lesson without a duel: he takes its student
  // off (the seat's cancel button), hands it over (off, then the add button and the other
  // student's tile in the popup) or gives the empty seat to a student.
  size_t seatHeardRead = 0;
  int seatCommandsHeard = 0;
  // The lesson's step before which a seat click keeps them quiet (two seconds: the room
  // relays his seat commands within them, so that the lesson does not follow the machine).
  int64_t seatQuietUntil = 0;
  // The commands of the teacher's messages the observer heard since *read (read on), each
  // to `each` until it says it found what it looked for (then true).
  auto teacherCommandsHeard = [&](size_t* read, const std::function<bool(const OwnCommand&)>& each) {
    const auto& heard = observer.Heard();
    while (*read < heard.size()) {
      std::string named;
      OwnCommands commands;
      const bool his = OwnRead(heard[(*read)++], &named, &commands) && named == teacher;
      for (const OwnCommand& c : commands)
        if (his && each(c)) return true;
    }
    return false;
  };
  auto seatSettled = [&] {
    teacherCommandsHeard(&seatHeardRead, [&](const OwnCommand& c) {
      seatCommandsHeard += c.code == 64 || c.code == 66;
      return false;
    });
    return lessonStep >= seatQuietUntil && seatCommandsHeard >= seatCommandsOwed;
  };
  // Each seat command his clicks made, in order: the student, sitting (1) or leaving (0),
  // and the seat; and where it lies among his word clicks (his window takes the two kinds
  // in the one order he clicked them).
  size_t memberClicks = 0;
  struct SeatCommandClicked {
    std::string account;
    int sits, seat;
    size_t order;
  };
  std::vector<SeatCommandClicked> seatCommandsClicked;
  // Whether his click on the add button landed.
  auto giveBottomSeat = [&](const std::string& account) {
    QPushButton* add = window->goSeatPanel->add_button(false);
    if (!add->isVisible()) {
      act("the bottom seat shows no add button for his click");
      return false;
    }
    if (!clickWhereShown(add)) {
      // The cover took his click: no list opens, nothing is owed.
      act("his click on the bottom seat's add button, taken by the cover over it");
      cutCase("a seat click the cover took");
      return false;
    }
    seatQuietUntil = lessonStep + 10;
    act("his click seats " + account + " at the bottom");
    ClassStudentItemFormEx* tile = nullptr;
    ClassroomStuSelectFormEx* popup = shownStudentList();
    for (int i = 0; popup && i < popup->TileCount(); ++i)
      if (popup->TileAt(i)->GetAccount() == account) tile = popup->TileAt(i);
    if (!tile) {
      fail("I6 the student list does not offer " + account + " for the bottom seat");
      return true;
    }
    if (!clickWhereShown(tile, QPoint(30, 30))) {
      fail("I6 his click on " + account + "'s tile in the student list lands elsewhere");
      return true;
    }
    owe("seat " + account + " 1 1");
    seatCommandsClicked.push_back({account, 1, 1, memberClicks++});
    seatHolder[1] = account;
    ++seatCommandsOwed;
    return true;
  };
  // Whether a click of his landed on the seat panel (one the cover took is his too, but
  // changes nothing: the lesson draws the next as if he had not clicked).
  auto seatClick = [&](Rng r) {
    if (!window->goSeatPanel) return false;
    const bool off = teacherOff;
    const std::string was = seatHolder[1];
    if (!was.empty()) {
      if (!window->goSeatPanel->cancel_button(false)->isVisible()) {
        act("the bottom seat shows no cancel button for his click");
        return false;
      }
      if (!clickWhereShown(window->goSeatPanel->cancel_button(false))) {
        act("his click on the bottom seat's cancel button, taken by the cover over it");
        cutCase("a seat click the cover took");
        return false;
      }
      seatQuietUntil = lessonStep + 10;
      act("his click takes " + was + " off the bottom seat");
      owe("seat " + was + " 0 1");
      seatCommandsClicked.push_back({was, 0, 1, memberClicks++});
      seatHolder[1].clear();
      ++seatCommandsOwed;
      if (r.Chance(0.6)) giveBottomSeat(was == "stu101" ? "stu102" : "stu101");
    } else if (!giveBottomSeat(r.Chance(0.5) ? "stu101" : "stu102")) {
      return false;
    }
    cutCase(off ? "a seat clicked while he was off the room" : "a seat clicked");
    for (const std::string& account : {was, seatHolder[1]}) {
      if (account.empty()) continue;
      if (!seatClickedAt.count(account)) seatClickedAt[account] = verdict.rebuilds;
    }
    return true;
  };

  // ---- the word, steps, marks and strokes: his clicks where he sees them ----
  // A student's tile in the bottom bar, where it shows.
  auto bottomTile = [&](const std::string& account) -> ClassStudentItemFormEx* {
    ClassroomBottomBarFormEx* bar = window->bottomBar;
    for (int i = 0; bar && i < bar->TileCount(); ++i)
      if (ClassStudentItemFormEx* tile = bar->TileAt(i))
        if (tile->isVisible() && tile->GetAccount() == account) return tile;
    return nullptr;
  };
  bool wordToItsSpeaker = false;  // he gave stu102 the word while stu102 had it
  // His word commands (63) in the order he clicked them, and how many of them the room has
  // relayed: those after are on their way, and his window shows them at once.
  struct WordClick {
    std::string account;
    bool gives;
    size_t order;
  };
  std::vector<WordClick> wordClicks;
  size_t wordHeardRead = 0, wordsHeard = 0;
  auto shownSpeaking = [&](const OwnMember& member) {
    teacherCommandsHeard(&wordHeardRead, [&](const OwnCommand& c) {
      wordsHeard += c.code == 63;
      return false;
    });
    bool speaking = member.speaking;
    for (size_t i = wordsHeard; i < wordClicks.size(); ++i)
      if (wordClicks[i].account == member.account) speaking = wordClicks[i].gives;
    return speaking;
  };
  // The student who has the word and sits at no seat, as his window shows it (the speaker a
  // tile shows, whose word a grant to another takes first).
  auto roomSpeaker = [&] {
    for (const auto& m : roomNow.Members())
      if (m.second.seat < 0 && shownSpeaking(m.second)) return m.second.account;
    return std::string();
  };
  // He gives the word to stu102, whose tile shows his hand raised (as the room has it), or
  // takes it from him, his tile showing him speaking: the students hear the withdrawal from
  // the speaker first.
  auto wordClick = [&](bool give) {
    ClassStudentItemFormEx* tile = bottomTile("stu102");
    if (!tile) return;
    const OwnMember student = roomMember("stu102");
    const auto hand = roomNow.Hands().find("stu102");
    const bool raised = hand != roomNow.Hands().end() && hand->second.raised;
    // (a raised hand shows over the word: he may give it again to one who has it)
    if (give ? !(tile->state() == ClassStudentItemFormEx::kHandRaised && raised)
             : !(tile->state() == ClassStudentItemFormEx::kSpeaking && shownSpeaking(student)))
      return;
    const std::string speaker = roomSpeaker();
    act(give ? "his click gives stu102 the word" : "his click takes the word from stu102");
    if (!clickWhereShown(tile, QPoint(30, 30))) return;
    if (give && !speaker.empty()) {
      owe("word " + speaker + " 0");
      wordClicks.push_back({speaker, false, memberClicks++});
      if (speaker == "stu102") wordToItsSpeaker = true;
    }
    owe(std::string("word stu102 ") + (give ? "1" : "0"));
    wordClicks.push_back({"stu102", give, memberClicks++});
    cutCase(give ? "the word given" : "the word taken");
  };
  // His click on the bottom seat's speak button: its student's word as the room has it, turned.
  auto speakClick = [&] {
    if (!window->goSeatPanel || seatHolder[1].empty()) return;
    QPushButton* speak = window->goSeatPanel->speak_button(false);
    if (!speak || !speak->isVisible()) return;
    const bool speaking = shownSpeaking(roomMember(seatHolder[1]));
    act("his click on the bottom seat's speak button");
    if (!clickWhereShown(speak)) return;
    owe("word " + seatHolder[1] + " " + (speaking ? "0" : "1"));
    wordClicks.push_back({seatHolder[1], !speaking, memberClicks++});
    cutCase(speaking ? "the word taken from a seated student" : "the word given to a seated student");
  };
  // A step over his board's moves, with a replay button of the seat panel: where the room's
  // board has something to step over, his window's messages all came back (the step waits
  // for the last one's) and the button is enabled.
  auto stepClick = [&](Rng r) {
    if (!window->goSeatPanel || CommandManager::GetInstance()->UnechoedCount() > 0 ||
        !CommandManager::GetInstance()->GetPendingSend().empty())
      return;
    static const int kDirection[6] = {1, 1, 1, 0, 0, 0}, kCount[6] = {-1, 5, 1, 1, 5, -1};
    static const char* const kName[6] = {"first", "back 5", "back 1", "forward 1", "forward 5", "last"};
    bool done = false, undone = false;
    for (const LogEntry& e : roomNow.Boards().current) (e.undone ? undone : done) = true;
    // (forward where a step went back, most often to the last move)
    const bool forward = undone && (!done || r.Chance(0.8));
    const int button = forward ? (r.Chance(0.7) ? 5 : r.Between(3, 4)) : r.Between(0, 2);
    if (kDirection[button] == 1 ? !done : !undone) return;
    // (and where his board has it too: his window and the observer hear the members' messages
    // each at its own pace, and a student's stone on the position he stepped back to, heard
    // by one of them only, leaves nothing to step over on one board, all on the other)
    const ChessCommandManager* his = ChessCommandManager::GetInstance();
    if (kDirection[button] == 1 ? !his->CanStepBack() : !his->CanStepForward()) return;
    QPushButton* replay = window->goSeatPanel->replay_button(button);
    if (!replay || !replay->isVisible() || !replay->isEnabled()) return;
    act(std::string("his step ") + kName[button]);
    if (!clickWhereShown(replay)) return;
    owe("a step " + std::to_string(kDirection[button]) + " " + std::to_string(kCount[button]));
    static const char* const kCase[6] = {"a step to the first move", "a step back 5", "a step back 1",
                                         "a step forward 1", "a step forward 5", "a step to the last move"};
    cutCase(kCase[button]);
  };
  // A mark on a point of his board with one of the mark tools, or all his marks cleared.
  auto markClick = [&](Rng r) {
    if (!window->goMarkForm || window->boardSize != 19) return;
    if (r.Chance(0.15)) {
      QAbstractButton* clear = window->toolBar->tool_group()->button(10);
      if (!clear || !clear->isVisible() || !clear->isEnabled() || clear->isChecked()) return;
      act("his click clears the marks");
      if (clickWhereShown(clear)) owe("a mark clear");
      cutCase("his marks cleared");
      return;
    }
    static const int kTools[8] = {4, 5, 6, 7, 8, 9, 17, 18};
    if (!pickTool(kTools[r.Between(0, 7)])) return;
    // (on the odd points: the marks of one point replace or take back each other)
    const int column = 2 * r.Between(0, 8) + 1, row = 2 * r.Between(0, 8) + 1;
    const QPoint at = window->goMarkForm->mapTo(window->Window(), window->goMarkForm->Intersection(column, row));
    // (what the point shows before and after his click: a mark that changed nothing, as a
    // click a cover took, owes the room nothing)
    auto markShown = [&] {
      MarkLabel* label = window->goMarkForm->FindMarkLabel(column, row);
      return label && label->isVisibleTo(window->goMarkForm) ? label->kind * 100000 + label->value : -1;
    };
    const int before = markShown();
    act("his mark at " + std::to_string(column) + "," + std::to_string(row));
    QTest::mouseClick(window->Window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::sendPostedEvents();
    if (markShown() == before) {
      act("his mark that changed nothing");
      return;
    }
    owe("a mark");
    cutCase("a mark");
  };
  // A stroke of his pen across the board's right side, ending where no other ends, or one of
  // the eraser over a stroke he drew.
  int strokesDrawn = 0;
  std::vector<double> penRows;
  auto strokeDrag = [&](Rng r) {
    if (!window->goDrawBoard || strokesDrawn >= 28) return;
    const bool eraser = !penRows.empty() && r.Chance(0.65);
    if (!pickTool(eraser ? 12 : 11)) return;
    const double y = eraser ? penRows[size_t(r.Between(0, int(penRows.size()) - 1))] : 0.06 + 0.03 * strokesDrawn;
    const double fromX = 0.62, toX = eraser ? 0.95 : 0.9;
    PaintWidget* layer = window->goDrawBoard->GetLayer();
    auto pixel = [&](double fx) {
      return layer->mapTo(window->Window(), QPoint(int(layer->width() * fx), int(layer->height() * y)));
    };
    act(std::string(eraser ? "his eraser stroke at " : "his stroke at ") + std::to_string(int(y * 1000)));
    QWindow* handle = window->Window()->windowHandle();
    const size_t entries = layer->History().size();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, pixel(fromX));
    for (int k = 1; k <= 4; ++k) QTest::mouseMove(handle, pixel(fromX + (toX - fromX) * k / 4));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, pixel(toX));
    QCoreApplication::sendPostedEvents();
    ++strokesDrawn;
    // (a drag that drew nothing, as one a cover took, owes the room nothing)
    if (layer->History().size() == entries) {
      act("his stroke that did not show");
      return;
    }
    if (!eraser) penRows.push_back(y);
    owe(eraser ? "an eraser stroke" : "a stroke");
    cutCase(eraser ? "his eraser's stroke" : "his stroke");
  };

  // A student's stone, the hostile member's message.
  auto hostileMessage = [&](Rng rng) {
    const Commands refused =
        rng.Pick(std::vector<Commands>{{{59, {I(2)}}},
                                       {{67, {I(2), CommandArg::Text("x"), I(0), CommandArg::Text("{}")}}},
                                       {{70, {I(1), I(5)}}},
                                       {{71, {CommandArg::Text(manualUrls[0])}}}});
    const OwnCommands refusedMeant = ToOwn(refused);
    const std::string refusedLabel = "refused command " + std::to_string(refused.front().first);
    const std::string refusedPayload = lesson_traffic::Payload(refused);
    const int what = rng.Between(0, 5);
    if (what <= 2) {
      const auto envelopes = HostileEnvelopes("103", teacher, refusedPayload);
      const HostileEnvelope& e = rng.Pick(envelopes);
      const std::string label = refusedLabel + " in the envelope \"" + e.name + "\"";
      sendAs(hostileSocket.get(), "103", e.text, teacherOff, &refusedMeant, e.anothers ? teacher : std::string(),
             label.c_str());
    } else if (what == 3) {
      // A byte copy of one of the teacher's messages (his marks among them), in his own
      // envelope.
      std::vector<std::string> his;
      for (const std::string& text : observer.Heard()) {
        Json::Value message;
        if (json_util::ParseJson(text, message) && message.isObject() &&
            json_util::GetString(message, "userId") == teacher && message["msg"].isString())
          his.push_back(message["msg"].asString());
      }
      if (his.empty()) return;
      sendAs(hostileSocket.get(), "103", Envelope("103", rng.Pick(his)), teacherOff, nullptr, std::string(),
             "a byte copy of one of his messages");
    } else if (what == 4 && refusedNext < refusedPoints.size() && membersMove) {
      const auto p = refusedPoints[refusedNext++];
      sendAs(hostileSocket.get(), "103", Message("103", {StoneCommand(51, 0, p.first, p.second)}),
             teacherOff);
    } else if (what == 5 && rng.Chance(0.1)) {
      // In the teacher's name: the room's own traffic cannot tell it from his.
      const std::string label = refusedLabel + " in his envelope";
      sendAs(hostileSocket.get(), "103", Envelope(teacher, refusedPayload), teacherOff, &refusedMeant, teacher,
             label.c_str());
    }
  };
  int sentinels = 0;
  std::string sentinel;
  std::function<void()> floodRelayed;
  auto flood = [&] {
    // Under many ids: made-up ones, the seated student's and, while the window syncs, the
    // teacher's; past the hold's bound in all.
    std::vector<std::string> ids = {"103", "105", "106", "107", "101"};
    if (window->IsSyncing()) ids.push_back(teacher);
    for (int i = 0; i < 4097; ++i) {
      const std::string& id = ids[size_t(i) % ids.size()];
      sendAs(hostileSocket.get(), "103", Message(id, {{59, {I(2)}}}), teacherOff, nullptr, id);
    }
    verdict.cases.push_back(window->IsSyncing() ? "a flood under many ids during a sync" : "a flood under many ids");
    floodRelayed();
  };
  // The clock waits for the service to have relayed a flood: the double relays it on one
  // thread, as fast as the machine lets it, while the clock of the window's timers (a
  // handshake's, the sync's) would otherwise run on without it. A heartbeat of the flooding
  // member with a serial of its own, sent last, tells when the room relayed all of it, to
  // the observer and to the teacher's window when it is in the room.
  floodRelayed = [&] {
    const std::string probe = lesson_traffic::Payload({{57, {I(1), I(1000000 + ++sentinels)}}});
    sendAs(hostileSocket.get(), "103", Envelope("103", probe), teacherOff);
    const std::string probeText = Envelope("103", probe);
    (void)QTest::qWaitFor(
        [&] {
          const auto& heard = observer.Heard();
          return std::find(heard.begin(), heard.end(), probeText) != heard.end();
        },
        120000);
    // The window may hold the flood in a sync, where it notes no place of it yet: the pacer's
    // word, relayed after the probe, tells when its socket had all of it.
    if (!teacherOff) {
      paced();
      QCoreApplication::sendPostedEvents();
    }
  };

  // His first connection ended (his window gave it up): what he sends reaches the room
  // again from the next one on, whether the lesson's steps or a wait for rest saw it end.
  auto firstConnectionEnded = [&] {
    entryAllLostLeft = false;
    Socket("keepsend");
    if (std::getenv("KMV_SIM_DEBUG")) fprintf(stderr, "[sim] %lld keepsend\n", (long long)nowMs);
    act("his messages reach the room again");
    rebuildsBeforeItsEnd = verdict.rebuilds;
    cutCase("an entry whose every mark was lost until a cut ended its connection");
  };
  // The checks, once the room is quiet: every member's message relayed, the window out of
  // its sync, nothing of his own waiting, nothing held.
  // The room relays to each member's socket on its own: the observer may have heard the
  // last message before the teacher's window did. A heartbeat of the seated student with a
  // serial of its own, sent last, tells when the window heard everything before it.
  auto windowHeardSentinel = [&] { return WindowHeard(sentinel); };
  // And the teacher's own messages the window heard back came to the observer too: the
  // room may relay one to the teacher before the observer, after the sentinel.
  auto observerHeardOwn = [&] {
    std::map<uint64_t, int> own;
    const HeardPlaces& heard = CommandManager::GetInstance()->Heard();
    for (int64_t p = 0; p < heard.End(); ++p) {
      uint64_t digest = 0;
      bool isOwn = false;
      if (heard.Heard(p, &digest, &isOwn) && isOwn) ++own[digest];
    }
    for (const std::string& text : observer.Heard()) {
      Json::Value message;
      std::string msg, payload;
      if (!json_util::ParseJson(text, message) || !message.isObject() ||
          json_util::GetString(message, "userId") != teacher ||
          !classroom_record::LessonMessageOf(message, &msg) ||
          classroom_record::ReadRecordPayload(msg, &payload) != classroom_record::RecordPayload::kPlace)
        continue;
      auto it = own.find(HeardPlaces::Digest(payload));
      if (it != own.end()) --it->second;
    }
    for (const auto& o : own)
      if (o.second > 0) return false;
    return true;
  };
  auto settle = [&](int64_t limitMs) {
    sentinel = lesson_traffic::Payload({{57, {I(1), I(++sentinels)}}});
    sendAs(&seatedSocket, "101", Envelope("101", sentinel), teacherOff);
    for (int64_t spent = 0; spent < limitMs; spent += 200) {
      CommandManager* commands = CommandManager::GetInstance();
      // What the double relays arrives through the event loop, to each member's socket on
      // its own (the window's may lag behind the observer's on a loaded machine): waited
      // for before the room is judged at rest, so that how often the clock moves here is
      // the lesson's, not the machine's: while his window takes what it hears at once, until
      // all of it came (a flood's relay may take the loaded machine seconds); while it holds
      // or is off the room, the clock must move for it to come to rest.
      const bool takesAtOnce = !teacherOff && !window->IsSyncing() && !commands->IsHoldingIncoming();
      WaitFor("the room's relay of the members' messages", relayedAll, 60000);
      if (takesAtOnce) WaitFor("his window's hearing of the sentinel", windowHeardSentinel, 60000);
      if (!teacherOff) standStill();
      if (clicksLanded() && relayedAll() && windowHeardSentinel() && observerHeardOwn() && !window->IsSyncing() && !commands->IsHoldingIncoming() &&
          commands->HeldMessageCount() == 0 && commands->GetPendingSend().empty() &&
          commands->UnechoedCount() == 0)
        return true;
      answerLate(true);
      paced();
      if (entryAllLostLeft && (window->sync.state() == ClassroomSync::State::kLost || !TeacherOnSocket()))
        firstConnectionEnded();
      noteSyncStart();
      Advance(200);
      nowMs += 200;
    }
    return false;
  };
  // The checks of the simulation's own truth, once the room is at rest.
  std::set<std::string> exceptionsMet, knownFaultsMet;
  // At a room's close: the truth of what the room relayed before the cut (his window heard
  // nothing after it), against what his window showed at the countdown's last tick (his
  // member list goes with the room), with his clicks into the cut as his window takes them.
  size_t judgedUpTo = SIZE_MAX;
  const ShownLesson* asClosed = nullptr;
  bool judgeBoards = true, judgeDuel = true, judgeDrawings = true, judgeScreen = true;
  int hisActsAtCheck = -1, duelActsAtCheck = -1;
  // (his seat commands at the check and as the last cut began: those after both are the
  // cut's, which the room never heard)
  size_t seatCommandsAtCheck = 0, seatCommandsAtCut = 0;
  // What his window shows, now.
  auto readShown = [&] {
    ShownLesson shown;
    ChessCommandManager* log = ChessCommandManager::GetInstance();
    auto toLog = [](const ChessCmdInfoVector& board) {
      BoardLog entries;
      for (const ChessCmdInfo& c : board.cmds) {
        if (c.code == 46 || c.code == 51) entries.push_back({c.code, c.param5, c.param6, c.param2 == 1 ? 1 : 0, !c.cmdFlag});
        else if (c.code == 59) entries.push_back({59, -1, -1, -1, !c.cmdFlag});
      }
      return entries;
    };
    OwnBoards& seen = shown.boards;
    seen.kind = log->GetCurrentKind();
    if (const ChessCmdInfoVector* current = log->FindBoard(seen.kind)) seen.current = toLog(*current);
    for (int i = 0; i < log->GetBoardCount(); ++i) seen.history.push_back(toLog(log->GetBoardCommands(i)));
    if (window->goBoard && window->boardSize == 19 && seen.kind == 2) {
      shown.stonesReadable = true;
      for (int c = 0; c < 19; ++c)
        for (int r = 0; r < 19; ++r) {
          const int colour = window->goBoard->GoStoneColourAt(c, r);
          if (colour >= 0) shown.onScreen.insert({c, r, colour});
        }
    }
    if (window->goSeatPanel) {
      shown.panelSeat[0] = window->goSeatPanel->top_seat().accId;
      shown.panelSeat[1] = window->goSeatPanel->bottom_seat().accId;
    }
    shown.listed = ChatRoomModule::GetInstance()->GetAllMembers();
    shown.hasBoard = window->goBoard != nullptr;
    shown.duelRuns = window->SeatedGameRunning() == 1;
    shown.whiteToMove = window->goBoard && window->goBoard->IsWhiteToMove();
    shown.gameStarted = window->gameStartedMarker && window->gameStartedMarker->isVisible();
    shown.gamePaused = window->pauseOverlay && window->pauseOverlay->isVisible();
    if (window->goMarkForm)
      for (int c = 0; c < 19; ++c)
        for (int r = 0; r < 19; ++r)
          if (MarkLabel* label = window->goMarkForm->FindMarkLabel(c, r))
            if (label->isVisibleTo(window->goMarkForm)) shown.marks[{c, r}] = label->value > 0 ? label->value : label->kind;
    if (window->goDrawBoard) {
      const PaintWidget* layer = window->goDrawBoard->GetLayer();
      for (const PaintWidget::StrokeEntry& entry : layer->History())
        if (entry.unit && !(entry.flags & (PaintWidget::kHiddenByStudentClean | PaintWidget::kHiddenByTeacherClean)) &&
            entry.unit->LastPoint().x() >= layer->width() * 8 / 10)
          shown.strokes.push_back({entry.unit->Type() == 2, entry.unit->LastPoint()});
    }
    return shown;
  };
  // Taken at each tick of the reconnect countdown, after his window's own: the last is what
  // he saw as the room closed.
  ShownLesson lastTickShown;
  int countdownTicks = 0;
  QObject countdownWatch;
  QObject::connect(CommandManager::GetInstance(), &CommandManager::SignalUpdateReconnectCountdown, &countdownWatch,
                   [&](int) {
                     if (ClassRoomWindow::s_classRoomClosing) return;
                     lastTickShown = readShown();
                     ++countdownTicks;
                   });
  auto checkTruth = [&](const std::string& when) {
    // The room's order: each message the observer heard, with its real sender and what it
    // carries as the simulation knows it; what none of the members sent is the teacher's
    // window's, read by the simulation's own reader. A member's message is in a gap where the
    // service handed it to no connection of his: the service's own account of each text the
    // observer was handed, not the lesson's steps (a message still on its way as a cut began
    // reaches the room after his link went, one sent as his link came back may reach it
    // before).
    const Json::Value handed = FetchJson("/__test/socket?action=handed&room=" + Room() + "&user=" + TeacherId() +
                                         "&as=" + observerId)["handed"];
    if (!handed.isArray() || handed.size() < std::min<size_t>(observer.Heard().size(), judgedUpTo)) {
      fail("the service's account of what it handed him is shorter than what the observer heard (" +
           std::to_string(handed.isArray() ? handed.size() : 0) + " of " + std::to_string(observer.Heard().size()) +
           ")");
      return;
    }
    std::map<std::string, std::vector<size_t>> pendingByText;
    for (size_t i = sent.size(); i > 0; --i) pendingByText[sent[i - 1].text].push_back(i - 1);
    std::vector<OwnRelayed> relayed;
    for (size_t at = 0; at < observer.Heard().size() && at < judgedUpTo; ++at) {
      const std::string& text = observer.Heard()[at];
      // (as the room closed: the member's message on its way to him as his link went, which
      // the room never handed him)
      if (asClosed && relaysHeld && text == relayHeldText) {
        auto it = pendingByText.find(text);
        if (it != pendingByText.end() && !it->second.empty()) it->second.pop_back();
        continue;
      }
      auto it = pendingByText.find(text);
      if (it != pendingByText.end() && !it->second.empty() && text == entryStoneText &&
          kFloodBeforeALateMemberEntryIsAKnownFault && (entryFlood || entryMarkLost) && lateList &&
          !WindowLogged(entryStone)) {
        it->second.pop_back();
        if (knownFaultsMet.insert(std::string(kFloodLateEntryFault)).second) ++verdict.knownFaults[kFloodLateEntryFault];
        continue;
      }
      if (it != pendingByText.end() && !it->second.empty()) {
        OwnRelayed member = sentOwn[it->second.back()];
        member.inGap = handed[Json::ArrayIndex(at)].asInt() == 0;
        member.beforeRebuild = member.beforeRebuild || member.inGap;
        relayed.push_back(std::move(member));
        it->second.pop_back();
        continue;
      }
      OwnRelayed his;
      if (!OwnRead(text, &his.named, &his.commands)) continue;
      his.senderId = teacher;
      his.fromWindow = true;
      relayed.push_back(std::move(his));
    }
    // What his window shows: now, or as the room closed.
    const ShownLesson shownNow = asClosed ? ShownLesson() : readShown();
    const ShownLesson& shown = asClosed ? *asClosed : shownNow;
    // His boards, as the window logs them.
    const OwnBoards& seen = shown.boards;
    auto movesAt = [&](int x, int y, int code) {
      int n = 0;
      auto count = [&](const BoardLog& l) {
        for (const LogEntry& e : l)
          if (e.code != 59 && e.x == x && e.y == y && (code == 0 || e.code == code)) ++n;
      };
      count(seen.current);
      for (const BoardLog& h : seen.history) count(h);
      return n;
    };
    OwnModel truth = roomModel(false);
    truth.FollowWindowOnRefusal(kGapMovesTheWindowRefusesAreAKnownFault);
    OwnModel students = roomModel(true);
    // Where a member is hostile, the truth takes the one move the named exception covers by
    // its own verdict and asks the window only whether it took it (to count its refusals).
    // (on the board the move lands on: a stone of another board at that point is no sign
    // that the window took this one)
    // (and one move more there than the model's board has: a point cleared and played again
    // holds the earlier move too)
    auto windowTook = [&](int x, int y, size_t board, int before) {
      const BoardLog* log = board < seen.history.size() ? &seen.history[board]
                            : board == seen.history.size() ? &seen.current : nullptr;
      if (!log) return false;
      int moves = 0;
      for (const LogEntry& e : *log)
        if (e.code != 59 && e.x == x && e.y == y) ++moves;
      return moves > before;
    };
    for (const OwnRelayed& m : relayed) {
      truth.Take(m, hostile ? OwnModel::WindowTook(windowTook) : nullptr);
      students.Take(m, nullptr);
    }
    // As the room closed: the seat commands his clicks made since the check before the cut
    // are his window's at once and never reached the room (no one else heard them), and so
    // his word clicks the room never relayed: his member list shows them at once, in the
    // order he clicked them (a seat given or taken gives or takes the word too).
    if (asClosed) {
      teacherCommandsHeard(&wordHeardRead, [&](const OwnCommand& c) {
        wordsHeard += c.code == 63;
        return false;
      });
      std::map<size_t, OwnCommand> intoTheCutClicks;
      for (size_t i = std::max(seatCommandsAtCheck, seatCommandsAtCut); i < seatCommandsClicked.size(); ++i) {
        const SeatCommandClicked& c = seatCommandsClicked[i];
        intoTheCutClicks[c.order] =
            c.sits == 66 ? OwnCommand{66, {}, {}, {}} : OwnCommand{64, {c.sits, c.seat}, {c.account}, {}};
      }
      for (size_t i = wordsHeard; i < wordClicks.size(); ++i)
        intoTheCutClicks[wordClicks[i].order] = OwnCommand{63, {wordClicks[i].gives ? 1 : 0}, {wordClicks[i].account}, {}};
      for (const auto& click : intoTheCutClicks) {
        OwnRelayed his;
        his.senderId = his.named = teacher;
        his.fromWindow = true;
        his.commands.push_back(click.second);
        truth.Take(his, nullptr);
      }
    }
    auto whose = [&](const LogEntry& e) {
      for (const OwnRelayed& m : relayed)
        for (const OwnCommand& c : m.commands)
          if ((c.code == 46 || c.code == 51) && c.ints.size() == 5 && c.Int(3) == e.x && c.Int(4) == e.y)
            return (m.senderId == teacher ? std::string("teacher") : "member " + m.senderId) +
                   (m.named != m.senderId ? " as " + m.named : std::string()) + (m.inGap ? " in a gap" : "");
      return std::string(e.code == 59 ? "a clear" : "a manual");
    };
    for (const OwnException& e : truth.Exceptions()) {
      const std::string text = e.kind + " at " + std::to_string(e.x) + "," + std::to_string(e.y) + " by member " + e.sender;
      if (!hostile) fail("I2 " + when + ": in an honest lesson, " + text);
      // Each once a lesson, however many checks meet it.
      if (!exceptionsMet.insert(text).second) continue;
      verdict.exceptions.push_back(when + ": " + text);
      ++verdict.exceptionKinds[e.kind];
    }
    if (std::getenv("KMV_SIM_DEBUG")) {
      for (const OwnRelayed& m : relayed) {
        std::cout << "[relayed] " << m.senderId << (m.inGap ? " gap" : "")
                  << (m.named != m.senderId ? " named " + m.named : std::string()) << ":";
        for (const OwnCommand& c : m.commands) {
          std::cout << " " << c.code;
          if (c.code == 63 || c.code == 62 || c.code == 64) std::cout << "(" << (c.texts.empty() ? "" : c.texts[0]) << " " << c.Int(0) << ")";
          if ((c.code == 46 || c.code == 51) && c.ints.size() == 5) std::cout << "@" << c.Int(3) << "," << c.Int(4);
        }
        std::cout << "\n";
      }
      std::cout << "[his] " << Describe(seen) << "\n[truth] " << Describe(truth.Boards()) << "\n";
      for (const auto& m : truth.Members())
        std::cout << "[truth member] " << m.first << " " << m.second.account << " seat " << m.second.seat << " word "
                  << m.second.speaking << "\n";
    }
    verdict.costKinds = truth.Costs();
    // A seated player's own move heard with his id judges out the gap move that turned his
    // turn: the trade costs him his move only where both lay in gaps.
    if (const auto heardCost = verdict.costKinds.find(std::string(kCostDuelTurn) + ", his move heard");
        heardCost != verdict.costKinds.end() && !heardCostFailed) {
      heardCostFailed = true;
      fail("I2 " + when + ": " + std::to_string(heardCost->second) + " of a seated student's own duel moves, " +
           "heard with his id, refused after a gap move turned the turn");
    }
    verdict.judgedOut = truth.JudgedOut();
    // The window's refusals of moves the trade takes, by kind, as the last check saw them.
    for (const auto& r : truth.RefusedByWindow()) verdict.refusedKinds[r.first] = r.second;
    // I6: the seats, the hands and the duel's state, whole. His seat panel shows the seats
    // his clicks gave, and so do the room's messages and his member list; each student's
    // hand on his member list is as the room's messages left it (the student's own last
    // hand, or freed by a seat or the lesson's start); on a duel's board his window plays
    // the duel, the side to move the room's.
    auto knownOr = [&](bool known, const char* kind, const std::string& key, const std::string& what) {
      if (!known) {
        fail("I6 " + when + ": " + what);
        return;
      }
      if (knownFaultsMet.insert(std::string(kind) + "|" + key).second) ++verdict.knownFaults[kind];
    };
    {
    const MemberMap& listed = shown.listed;
    for (int side : {0, 1}) {
      const std::string& panel = shown.panelSeat[side];
      std::string room;
      for (const auto& m : truth.Members())
        if (m.second.seat == side) room = m.second.account;
      const std::string& clicked = seatHolder[side];
      if (panel == clicked && room == clicked) continue;
      const bool known = kClickedSeatsAreAKnownFault &&
                         (clickedBeforeARebuild(clicked) || clickedBeforeARebuild(panel) || clickedBeforeARebuild(room));
      knownOr(known, kSeatFault, "seat " + std::to_string(side),
              std::string(side == 0 ? "the top" : "the bottom") + " seat: his clicks gave it to \"" + clicked +
                  "\", his panel shows \"" + panel + "\", the room's messages \"" + room + "\"");
    }
    for (const auto& m : members) {
      const std::string& account = m.second.account;
      auto l = listed.find(account);
      const int listedSeat = l == listed.end() ? -1 : l->second.seat;
      const int clickedSeat = seatHolder[0] == account ? 0 : seatHolder[1] == account ? 1 : -1;
      if (listedSeat != clickedSeat)
        knownOr(kClickedSeatsAreAKnownFault && clickedBeforeARebuild(account), kSeatFault,
                "listed " + account,
                "his member list seats " + account + " on " + std::to_string(listedSeat) + ", his clicks on " +
                    std::to_string(clickedSeat));
      const auto h = truth.Hands().find(account);
      const OwnModel::Hand hand = h == truth.Hands().end() ? OwnModel::Hand() : h->second;
      const bool listedRaised = l != listed.end() && l->second.isHandsUp;
      if (listedRaised != hand.raised) {
        const bool offSeat = kClickedSeatsAreAKnownFault && seatClickedAt.count(account);
        const bool gapHand = kGapHandsAreAKnownFault && hand.setInGap;
        // Before his member entry reached the window it has no row to show his hand on: the
        // hand waits for the entry, and from then on the list shows it as the room has it.
        if (account == "stu105" && l == listed.end()) continue;
        if (account == "stu105") {
          knownOr(kHandBeforeTheMemberEntryIsAKnownFault, kHandBeforeEntryFault, "hand " + account,
                  account + "'s hand " + (listedRaised ? "raised" : "lowered") +
                      " on his member list once his entry came, " + (hand.raised ? "raised" : "lowered") +
                      " in the room");
          continue;
        }
        knownOr(offSeat || gapHand, offSeat ? kSeatFault : kGapHandFault, "hand " + account,
                account + "'s hand " + (listedRaised ? "raised" : "lowered") + " on his member list, " +
                    (hand.raised ? "raised" : "lowered") + " in the room" + (hand.setInGap ? " (set off the room or rebuilding)" : ""));
      }
    }
    }
    for (const auto& m : members) {
      const std::string& account = m.second.account;
      auto l = shown.listed.find(account);
      const bool listedSpeaking = l != shown.listed.end() && l->second.isSpeaking;
      bool speaking = false;
      for (const auto& t : truth.Members())
        if (t.second.account == account) speaking = t.second.speaking;
      if (listedSpeaking != speaking && account == "stu102" && wordToItsSpeaker &&
          kWordGivenToItsSpeakerIsAKnownFault) {
        if (knownFaultsMet.insert(kWordToItsSpeakerFault).second) ++verdict.knownFaults[kWordToItsSpeakerFault];
      } else if (listedSpeaking != speaking)
        knownOr(false, kSeatFault, "word " + account,
                account + (listedSpeaking ? " has the word on his member list" : " has not the word on his member list") +
                    ", in the room he " + (speaking ? "has it" : "has it not"));
    }
    if (judgeDuel && shown.hasBoard && (truth.Board().running != shown.gameStarted || truth.Board().paused != shown.gamePaused))
      fail("I6 " + when + ": his window shows the duel " +
           (shown.gameStarted ? shown.gamePaused ? "paused" : "started" : "not started") + ", the room's " +
           (truth.Board().running ? truth.Board().paused ? "paused" : "started" : "not started"));
    if (judgeDuel && shown.hasBoard && truth.Board().duel != shown.duelRuns)
      fail("I6 " + when + ": his window's board " + (truth.Board().duel ? "is not" : "is") +
           " a duel's, the room's board " + (truth.Board().duel ? "is" : "is not"));
    else if (judgeDuel && shown.hasBoard && truth.Board().duel &&
             shown.whiteToMove != (truth.Board().sideToMove == 1))
      fail("I6 " + when + ": the duel's side to move on his board is " +
           (shown.whiteToMove ? "white" : "black") + ", the room's " +
           (truth.Board().sideToMove == 1 ? "white" : "black"));
    // As the room closed: his stones clicked into the cut are his board's, and the room's
    // only where the cut let them through; the rest of his boards is judged without them.
    std::set<std::pair<int, int>> intoTheCut;
    if (asClosed)
      for (size_t i = size_t(std::max(hisActsAtCheck, 0)); i < hisActLog.size(); ++i) {
        int x = -1, y = -1;
        if (std::sscanf(hisActLog[i].c_str(), "his stone at %d,%d", &x, &y) == 2) intoTheCut.insert({x, y});
      }
    // Boards without the moves of one code at some points.
    auto withoutMoves = [](OwnBoards b, int code, const std::set<std::pair<int, int>>& points) {
      auto strip = [&](BoardLog* l) {
        l->erase(std::remove_if(l->begin(), l->end(),
                                [&](const LogEntry& e) { return e.code == code && points.count({e.x, e.y}); }),
                 l->end());
      };
      strip(&b.current);
      for (BoardLog& h : b.history) strip(&h);
      return b;
    };
    // (a stone of his into the cut that reached the room took the place of the moves a step
    // went back over there, while his log, which takes it only at its echo, still has them
    // stepped back over: those are judged by the check before the cut)
    auto withoutStepped = [&](OwnBoards b) {
      if (asClosed && !intoTheCut.empty())
        b.current.erase(std::remove_if(b.current.begin(), b.current.end(), [](const LogEntry& e) { return e.undone; }),
                        b.current.end());
      return b;
    };
    const OwnBoards seenJudged = withoutStepped(withoutMoves(seen, 46, intoTheCut));
    const OwnBoards truthBoards = withoutStepped(withoutMoves(truth.Boards(), 46, intoTheCut));
    const OwnBoards studentsBoards = withoutStepped(withoutMoves(students.Boards(), 46, intoTheCut));
    // I1: his boards are the truth's, as sequences.
    // (where his echo in flight reached him on the new connection: the truth's boards without
    // the gap moves his boards lack nowhere else, for the known fault's count)
    auto withoutLostGapMoves = [&](OwnBoards b) {
      std::set<std::pair<int, int>> gapMoves;
      for (const OwnRelayed& m : relayed)
        if (m.inGap && !m.fromWindow)
          for (const OwnCommand& c : m.commands)
            if (c.code == 51 && c.ints.size() == 5 && movesAt(c.Int(3), c.Int(4), 0) == 0) gapMoves.insert({c.Int(3), c.Int(4)});
      return withoutMoves(std::move(b), 51, gapMoves);
    };
    const bool echoFaultMayShow = kInFlightEchoDropsAGapMoveIsAKnownFault && inFlightEchoHanded;
    auto countEchoFault = [&] {
      if (knownFaultsMet.insert(std::string(kInFlightEchoFault)).second) ++verdict.knownFaults[kInFlightEchoFault];
    };
    if (!judgeBoards) {
    } else if (seenJudged != truthBoards && echoFaultMayShow && seenJudged == withoutLostGapMoves(truthBoards))
      countEchoFault();
    else if (seenJudged != truthBoards)
      fail("I1 " + when + ": his boards are not the room's:" + Differences(seenJudged, truthBoards, whose));
    // His marks and his strokes on the board shown are the room's.
    if (judgeBoards && judgeDrawings && shown.stonesReadable) {
      if (shown.marks != truth.Marks()) {
        auto text = [](const OwnMarks& marks) {
          std::string out;
          for (const auto& m : marks)
            out += " " + std::to_string(m.first.first) + "," + std::to_string(m.first.second) + ":" + std::to_string(m.second);
          return out.empty() ? std::string(" none") : out;
        };
        fail("I1 " + when + ": his marks are not the room's: his" + text(shown.marks) + ", the room's" + text(truth.Marks()));
      }
      std::vector<std::pair<bool, QPoint>> roomStrokes;
      if (window->goDrawBoard) {
        const PaintWidget* layer = window->goDrawBoard->GetLayer();
        for (const OwnStroke& st : truth.Strokes())
          if (!st.student && st.sender == teacher) roomStrokes.push_back({st.eraser, layer->ToLayerPixel(st.endX, st.endY)});
      }
      bool same = roomStrokes.size() == shown.strokes.size();
      for (size_t i = 0; same && i < roomStrokes.size(); ++i)
        same = roomStrokes[i].first == shown.strokes[i].first &&
               (roomStrokes[i].second - shown.strokes[i].second).manhattanLength() <= 2;
      if (!same) {
        auto text = [](const std::vector<std::pair<bool, QPoint>>& strokes) {
          std::string out;
          for (const auto& st : strokes)
            out += std::string(st.first ? " eraser@" : " pen@") + std::to_string(st.second.x()) + "," + std::to_string(st.second.y());
          return out.empty() ? std::string(" none") : out;
        };
        fail("I1 " + when + ": his strokes on the board are not the room's: his" + text(shown.strokes) + ", the room's" +
             text(roomStrokes));
      }
    }
    // What his board shows is its log.
    // (his stones clicked into the cut of a room that closed show before their echo logs them:
    // I3 looks at them)
    auto onScreenAt = [&](int x, int y) {
      for (const OwnStone& st : shown.onScreen)
        if (std::get<0>(st) == x && std::get<1>(st) == y) return true;
      return false;
    };
    if (judgeBoards && judgeScreen && shown.stonesReadable) {
      std::set<OwnStone> onScreen;
      for (const OwnStone& st : shown.onScreen)
        if (!intoTheCut.count({std::get<0>(st), std::get<1>(st)})) onScreen.insert(st);
      const std::set<OwnStone> logged = StonesOf(seenJudged.current);
      if (onScreen != logged) {
        std::string more, less;
        for (const OwnStone& st : onScreen)
          if (!logged.count(st)) more += " " + std::to_string(std::get<0>(st)) + "," + std::to_string(std::get<1>(st));
        for (const OwnStone& st : logged)
          if (!onScreen.count(st)) less += " " + std::to_string(std::get<0>(st)) + "," + std::to_string(std::get<1>(st));
        fail("I1 " + when + ": the board shown is not its log: shown and not logged" + more +
             ", logged and not shown" + less);
      }
    }
    // I2: nothing a seat does not allow is on his boards, save the named exception.
    for (const auto& p : truth.Refused()) {
      bool excepted = false;
      for (const OwnException& e : truth.Exceptions()) excepted = excepted || (e.x == p.first && e.y == p.second);
      int inTruth = 0;
      auto count = [&](const BoardLog& l) {
        for (const LogEntry& e : l) inTruth += e.code != 59 && e.x == p.first && e.y == p.second;
      };
      count(truth.Boards().current);
      for (const BoardLog& h : truth.Boards().history) count(h);
      if (judgeBoards && !excepted && inTruth == 0 && movesAt(p.first, p.second, 0) > 0)
        fail("I2 " + when + ": a move no seat allowed is on his boards at " + std::to_string(p.first) + "," +
             std::to_string(p.second) + " (" + whose({51, p.first, p.second, 0}) + ")");
    }
    if (judgeBoards) {
    // I3: each of his clicks that put a stone on his board is once in the room and once on
    // his boards.
    for (const ClickedStone& click : clicked) {
      const int x = click.point.first, y = click.point.second;
      int inRoom = 0, roomColour = -1;
      for (const OwnRelayed& m : relayed)
        if (m.senderId == teacher)
          for (const OwnCommand& c : m.commands)
            if (c.code == 46 && c.ints.size() == 5 && c.Int(3) == x && c.Int(4) == y) {
              ++inRoom;
              roomColour = c.Int(0) == 1 ? 1 : 0;
            }
      // (as the room's messages leave his boards: a move stepped back over and played over
      // is gone from them; in a room that closed after his stones into the cut, the boards
      // without what a step went back over, as I1 judges them)
      auto movesOf = [&](const OwnBoards& b) {
        int n = 0;
        for (const LogEntry& e : b.current) n += e.code == 46 && e.x == x && e.y == y;
        for (const BoardLog& h : b.history)
          for (const LogEntry& e : h) n += e.code == 46 && e.x == x && e.y == y;
        return n;
      };
      const bool steppedOut = asClosed && !intoTheCut.empty();
      const int onBoards = steppedOut ? movesOf(seenJudged) : movesAt(x, y, 46);
      const int inTruth = movesOf(steppedOut ? truthBoards : truth.Boards());
      const std::string at = std::to_string(x) + "," + std::to_string(y) + " (" + std::to_string(click.atMs / 1000) + " s)";
      // (one clicked into the cut of a room that closed: in the room where the cut let it
      // through, and on his board shown, in its log once its echo came)
      if (intoTheCut.count({x, y}) && click.shown) {
        // (shown still where he clicked nothing into the cut that changes his board)
        if (inRoom > 1 || onBoards > 1 || (onBoards == 0 && judgeScreen && !onScreenAt(x, y)))
          fail("I3 " + when + ": his click at " + at + " into the cut is " +
               std::to_string(inRoom) + " times in the room, " + std::to_string(onBoards) +
               " times on his boards' logs and " + (onScreenAt(x, y) ? "" : "not ") + "shown");
      } else if (click.shown && (inRoom != 1 || onBoards != inTruth)) {
        fail("I3 " + when + ": his click at " + at + " is " + std::to_string(inRoom) + " times in the room and " +
             std::to_string(onBoards) + " times on his boards (the room's messages leave " + std::to_string(inTruth) + ")");
      } else if (!click.shown && (inRoom != 0 || onBoards != 0 || onScreenAt(x, y))) {
        fail("I3 " + when + ": his click at " + at + ", whose stone his board did not show, is " +
             std::to_string(inRoom) + " times in the room and " + std::to_string(onBoards) + " times on his boards" +
             (onScreenAt(x, y) ? ", and shown now" : ""));
      }
      if (click.shown && click.toolColour >= 0 && click.colour != click.toolColour)
        fail("I3 " + when + ": his click at " + at + " with the " + (click.toolColour ? "white" : "black") +
             " stone tool showed a " + (click.colour ? "white" : "black") + " stone");
      if (click.shown && inRoom == 1 && roomColour != click.colour)
        fail("I3 " + when + ": his stone at " + at + " shown " + (click.colour ? "white" : "black") + ", in the room " +
             (roomColour ? "white" : "black"));
    }
    // I3, each kind of his clicks: what each owes the room is there once from his window (a
    // resend the room already had, or a click lost, is a difference); his boards and seats
    // then show it once by I1 and I6.
    std::map<std::string, int> inRoom;
    for (const OwnRelayed& m : relayed)
      if (m.fromWindow)
        for (const OwnCommand& c : m.commands) {
          if (c.code == 59) ++inRoom["a clear"];
          else if (c.code == 67 && c.Int(1) == 0) ++inRoom["a new board"];
          else if (c.code == 71 && !c.texts.empty()) {
            size_t k = 0;
            while (k < manualUrls.size() && manualUrls[k] != c.texts[0]) ++k;
            ++inRoom["a load of " + (k < manualUrls.size() ? "manual " + std::to_string(k) : std::string("another file"))];
          } else if (c.code == 64 && !c.texts.empty() && c.ints.size() >= 2) {
            ++inRoom["seat " + c.texts[0] + " " + std::to_string(c.Int(0) != 0) + " " + std::to_string(c.Int(1))];
          } else if (c.code == 63 && !c.texts.empty()) {
            ++inRoom["word " + c.texts[0] + " " + std::to_string(c.Int(0) != 0)];
          } else if (c.code == 66) {
            ++inRoom["a swap"];
          } else if (c.code == 65) {
            ++inRoom["a game " + std::to_string(c.Int(0))];
          } else if (c.code == 67 && c.Int(1) == 1) {
            ++inRoom["a duel board"];
          } else if (c.code == 70) {
            ++inRoom["a step " + std::to_string(c.Int(0)) + " " + std::to_string(c.Int(1))];
          } else if (c.code == 72 && c.ints.size() >= 3) {
            ++inRoom[c.Int(0) == -1 && c.Int(1) == -1 && c.Int(2) == -1 ? "a mark clear" : "a mark"];
          } else if (c.code == 3) {
            ++inRoom["a stroke"];
          } else if (c.code == 45) {
            ++inRoom["an eraser stroke"];
          }
        }
    // (as the room closed, his clicks into the cut owe the room nothing: it never heard them)
    std::map<std::string, int> owedNow = clicksOwed;
    if (asClosed)
      for (const auto& o : owedAt)
        if (o.second >= offSinceMs) --owedNow[o.first];
    std::set<std::string> kinds;
    for (const auto& k : inRoom) kinds.insert(k.first);
    for (const auto& k : owedNow) kinds.insert(k.first);
    for (const std::string& kind : kinds) {
      const int owed = owedNow.count(kind) ? owedNow.at(kind) : 0, got = inRoom.count(kind) ? inRoom.at(kind) : 0;
      if (owed == got) continue;
      const std::string what = "his clicks of \"" + kind + "\": " + std::to_string(owed) + " made, " +
                               std::to_string(got) + " in the room from his window";
      if (kind.compare(0, 5, "seat ") == 0 && kClickedSeatsAreAKnownFault && seatClicks > 0)
        knownOr(true, kSeatFault, "clicks " + kind, what);
      else
        fail("I3 " + when + ": " + what);
    }
    }
    // I5: in an honest lesson, what the students took is his.
    if (!judgeBoards) {
    } else if (!hostile && seenJudged != studentsBoards && echoFaultMayShow &&
               seenJudged == withoutLostGapMoves(studentsBoards))
      countEchoFault();
    else if (!hostile && seenJudged != studentsBoards)
      fail("I5 " + when + ": his boards are not the students':" + Differences(seenJudged, studentsBoards, whose));
  };
  // The reconnect countdown on the toast he sees, read as he reads it: a count shown while
  // his link is up fails the lesson (once).
  bool countdownFailed = false;
  int countSeenBack = 0;  // the count read at the last step since his window was back (0 none)
  auto countShown = [&] {
    ClassOnlineAgoraOutToast* toast = window->syncToast;
    if (!toast || !toast->isVisible()) return 0;
    const QString shown = toast->CountDownText();
    return shown.endsWith('s') ? std::max(shown.chopped(1).toInt(), 0) : 0;
  };
  auto countdownShown = [&](const std::string& when) {
    ClassOnlineAgoraOutToast* toast = window->syncToast;
    if (countdownFailed || countShown() <= 0) return;
    const QString shown = toast->CountDownText();
    countdownFailed = true;
    fail("I4 " + when + ": the toast counts down \"" + shown.toStdString() + "\" (\"" +
         toast->TipText().toStdString() + "\") " + std::to_string((nowMs - backAtMs) / 1000) +
         " s after the room had him back");
  };
  // The sync's success notices he sees.
  auto successNotices = [&] {
    int shown = 0;
    for (ClassOnlineMsgBox* box : window->findChildren<ClassOnlineMsgBox*>())
      if (box->isVisible())
        for (QLabel* label : box->findChildren<QLabel*>())
          if (label->text() == QStringLiteral("数据同步成功，可以继续上课啦")) ++shown;
    return shown;
  };
  // A known fault's difference counted once a lesson where its switch says so, else failed.
  auto knownOrFails = [&](bool known, const char* kind, const std::string& what) {
    if (!known) {
      if (knownFaultsMet.insert(std::string("failed|") + kind).second) fail(what);
      return;
    }
    if (knownFaultsMet.insert(kind).second) ++verdict.knownFaults[kind];
  };
  // I4, at every step: what he sees says what his window does. The success notice shows
  // once, and never under the loss toast; a window that holds the room's messages for a
  // manual's load shows the import wait and its mask (a sync shows its toast).
  auto shownStatesHold = [&] {
    if (ClassRoomWindow::s_classRoomClosing) return;
    const int notices = successNotices();
    const bool lossShown = window->syncToast && window->syncToast->isVisible() &&
                           window->syncToast->TipText() == QStringLiteral("已断线，正在尝试重新连接...");
    if (notices > 1 || (notices > 0 && lossShown))
      knownOrFails(kSuccessNoticeUnderTheLossIsAKnownFault, kSuccessNoticeFault,
                   "I4 at " + std::to_string(nowMs / 1000) + " s: " + std::to_string(notices) +
                       " success notices of the sync shown" + (lossShown ? ", under the loss toast" : ""));
    if (CommandManager::GetInstance()->IsHoldingIncoming() && !window->IsSyncing() &&
        !(window->manualImportMask->isVisible() && window->importToast && window->importToast->isVisible()))
      knownOrFails(kResentLoadWithoutItsWaitIsAKnownFault, kResentLoadFault,
                   "I4 at " + std::to_string(nowMs / 1000) + " s: his window holds the room's messages for a load, " +
                       (window->manualImportMask->isVisible() ? "the import wait not shown" : "no mask over the board"));
  };
  // I7: a stroke a student drew while his window held the room is on his board once the
  // room is at rest, judged where the room relayed nothing after it that may take strokes
  // away (a new board, a load, a clear, a game's start or end, a clean of strokes), and the
  // students' strokes go to the board (no page of the courseware is theirs).
  struct OwedStroke {
    double endX = 0, endY = 0;  // where it ends, in fractions of the board's layer
    std::string text;           // the message, as the room relays it
    bool held = false;          // sent while his window synced
    // His share and the whole bound of the hold had room for it however the window held
    // what came before it: not so after a flood under his own id (or in all past the bound)
    // since the room was last at rest, which leaves it out of the hold (the record has it).
    bool roomInTheHold = true;
  };
  std::vector<OwedStroke> owedStrokes;
  size_t strokesJudged = 0;
  auto judgeStrokes = [&](const std::string& when) {
    const std::vector<std::string>& heard = observer.Heard();
    for (size_t k = strokesJudged; k < owedStrokes.size(); ++k) {
      const OwedStroke& owed = owedStrokes[k];
      const auto at = std::find(heard.begin(), heard.end(), owed.text);
      if (at == heard.end()) {
        fail("I7 " + when + ": the room never relayed the student's stroke");
        continue;
      }
      bool judged = window->studentPageType == 0 && window->goDrawBoard != nullptr;
      // (heartbeats, the teacher's stones and the students', hands, the word, seats, a
      // student's drop: none of them takes strokes away)
      static const std::set<int> strokeless = {57, 46, 51, 62, 63, 64, 58};
      // (the hostile member's own: in his own envelope, what only the teacher may send is
      // refused of him, and a stroke's undo or clean, which anyone may send, he sends none)
      std::set<std::string> hostileOwn;
      for (const SentMessage& m : sent)
        if (m.senderId == "103") hostileOwn.insert(m.text);
      for (auto next = at + 1; judged && next != heard.end(); ++next) {
        std::string named;
        OwnCommands commands;
        if (!OwnRead(*next, &named, &commands)) continue;  // the pacer's words
        // (another of his strokes takes none away)
        if (std::any_of(owedStrokes.begin(), owedStrokes.end(), [&](const OwedStroke& o) { return o.text == *next; }))
          continue;
        const bool hisOwnEnvelope = named == "103" && hostileOwn.count(*next) > 0;
        for (const OwnCommand& c : commands)
          if (!strokeless.count(c.code) && !(hisOwnEnvelope && c.code != 15 && c.code != 17)) {
            judged = false;
            if (std::getenv("KMV_SIM_DEBUG"))
              fprintf(stderr, "[sim] the stroke left unjudged: %d from %s after it\n", c.code, named.c_str());
          }
      }
      if (!judged) {
        cutCase("a stroke after a flood under made-up ids left unjudged (the room relayed more after it)");
        continue;
      }
      const PaintWidget* layer = window->goDrawBoard->GetLayer();
      const QPoint end = layer->ToLayerPixel(owed.endX, owed.endY);
      bool shown = false;
      for (const PaintWidget::StrokeEntry& entry : layer->History())
        if (entry.unit && !(entry.flags & (PaintWidget::kHiddenByStudentClean | PaintWidget::kHiddenByTeacherClean)) &&
            (entry.unit->LastPoint() - end).manhattanLength() <= 2)
          shown = true;
      if (!shown && std::getenv("KMV_SIM_DEBUG")) {
        fprintf(stderr, "[sim] stroke %zu of %zu owed at %d,%d; the layer holds %zu\n", k, owedStrokes.size(), end.x(),
                end.y(), layer->History().size());
        for (const PaintWidget::StrokeEntry& entry : layer->History())
          if (entry.unit)
            fprintf(stderr, "[sim]   ends %d,%d flags %d\n", entry.unit->LastPoint().x(), entry.unit->LastPoint().y(),
                    int(entry.flags));
      }
      // Owed all the same where a flood under his id (or floods under four shares) left his
      // share or the bound no room: the hold left it out, the record holds it.
      if (!owed.roomInTheHold) cutCase("a stroke after a flood under his id (or past the hold's bound) judged");
      if (!shown)
        fail("I7 " + when + ": the student's stroke drawn " + (owed.held ? "while his window synced" : "as he came back") +
             ", after a flood under made-up ids" + (owed.roomInTheHold ? "" : " and under his id") +
             ", is not on his board");
      cutCase(owed.held ? "a stroke drawn during a sync after a flood under made-up ids judged"
                        : "a stroke drawn after a flood under made-up ids judged");
    }
    strokesJudged = owedStrokes.size();
  };
  auto check = [&](const std::string& when) {
    // Long enough for two live loads from hosts that never answer, one after the other
    // (each holds the room's messages for its 20 s), and a sync between them.
    if (!settle(90000)) {
      if (relayedAll() && !window->IsSyncing() && CommandManager::GetInstance()->UnechoedCount() > 0) {
        fail("I3 " + when + ": " + std::to_string(CommandManager::GetInstance()->UnechoedCount()) +
             " of his own messages never came back from the room");
        // Which of his clicks the room lacks, by the simulation's own truth.
        checkTruth(when);
        return;
      }
      CommandManager* commands = CommandManager::GetInstance();
      const bool allRelayed = relayedAll();
      fail(when + ": the room did not come to rest (syncing " + std::to_string(window->IsSyncing()) +
           ", holding " + std::to_string(commands->IsHoldingIncoming()) +
           ", held " + std::to_string(commands->HeldMessageCount()) +
           ", unechoed " + std::to_string(commands->UnechoedCount()) +
           ", waiting to be sent " + std::to_string(commands->GetPendingSend().size()) +
           ", the window heard the sentinel " + std::to_string(windowHeardSentinel()) +
           SentinelWhere(sentinel) + ", sync state " + std::to_string(int(window->sync.state())) +
           ", sync holds " + std::to_string(window->sync.HeldCount()) +
           ", on the socket " + std::to_string(TeacherOnSocket()) + ", off " + std::to_string(teacherOff) +
           ", blocked " + std::to_string(blocked) + ", rebuilds " + std::to_string(verdict.rebuilds) +
           ", the observer heard his own " + std::to_string(observerHeardOwn()) +
           (allRelayed ? std::string(", all relayed") : ", not relayed " + unheard) +
           ", on the socket " + json_util::CompactUtf8(FetchJson("/__test/socket")[Room()]) + ")");
      return;
    }
    checkTruth(when);
    judgeStrokes(when);
    heldTally.clear();  // the room at rest: nothing held
    if (!teacherOff) countdownShown(when);
    hisActsAtCheck = hisActs;
    seatCommandsAtCheck = seatCommandsClicked.size();
    duelActsAtCheck = hisDuelActs;
  };

  // The duel: the teacher starts it from the seat panel once the lesson has run a while,
  // the seated students play it in turn (now and then one plays out of turn), and the
  // teacher ends it later; the players stop with its end. From the start the teacher
  // leaves the board to them.
  enum class DuelStage { kNone, kStartClicked, kRuns, kOverClicked };
  DuelStage duelStage = DuelStage::kNone;
  const int duelStartAt = duelRng.Between(10, 60);
  const int duelOverAt = duelStartAt + duelRng.Between(40, 150);
  int duelSide = 0;  // the side to move as the players know it: 0 black
  size_t whiteNext = 0, observerRead = 0;
  // Whether the room relayed the teacher's start of the game (65 with 3).
  auto roomHeardDuelStart = [&] {
    return teacherCommandsHeard(&observerRead, [](const OwnCommand& c) { return c.code == 65 && c.Int(0) == 3; });
  };
  bool pausedByHim = false;
  // A lesson that pauses its duel pauses it and lets it go on before he ends it: a duel whose
  // start came late (after a cut), or that ran while his window was off the room, is not
  // ended at his first step back on it, and the lesson goes on for it, up to 5 s of the duel
  // running with his window on the room (and 60 s in all).
  bool pauseLeft = pauseLesson;
  int duelRunsAt = -1, duelLiveSteps = 0;
  auto pauseWaits = [&](int t) {
    return pauseLeft && duelStage == DuelStage::kRuns && duelLiveSteps < 25 && t < duelRunsAt + 300;
  };
  // He swaps the players with the seat panel's swap button while no game runs (before the
  // duel's start, or after its end): the students follow the room's seats once it has it.
  auto swapClick = [&] {
    QPushButton* swap = window->goSeatPanel ? window->goSeatPanel->swap_button() : nullptr;
    if (!swap || !swap->isVisible() || !swap->isEnabled()) return;
    // (where he sees no game run: the start button offers one)
    if (window->goSeatPanel->start_button()->objectName() != "btn_startchess") return;
    act("his click swaps the players");
    if (!clickWhereShown(swap)) return;
    owe("a swap");
    seatCommandsClicked.push_back({std::string(), 66, -1, memberClicks++});
    std::swap(seatHolder[0], seatHolder[1]);
    ++seatCommandsOwed;
    seatQuietUntil = lessonStep + 10;
    cutCase(duelStage == DuelStage::kNone ? "the players swapped before the duel" : "the players swapped after the duel");
  };
  auto duelTick = [&](int t) {
    if (!duel) return;
    if ((duelStage == DuelStage::kNone || duelStage == DuelStage::kOverClicked) && swapLesson && live() &&
        seatSettled() && draw(DrawSite::kSwap).Chance(duelStage == DuelStage::kNone ? 0.2 : 0.08))
      swapClick();
    if (duelStage == DuelStage::kNone && t >= duelStartAt && live()) {
      QPushButton* start = ButtonIn(window->Window(), "frame_start", "btn_startchess");
      if (!start) return;
      if (!clickWhereShown(start)) return;
      CreateChessBoardDialog* dialog = nullptr;
      if (!QTest::qWaitFor([&] { return (dialog = ShownBoardDialog(window->Window())) != nullptr; }, 2000))
        return;
      if (dialog->modeList()->currentText() != QStringLiteral("对弈模式"))
        fail("setup: the duel's dialog offers " + dialog->modeList()->currentText().toStdString());
      if (std::getenv("KMV_SIM_DEBUG")) fprintf(stderr, "[sim] %lld duel start\n", (long long)nowMs);
      act("his duel's start");
      if (!clickWhereShown(dialog->createButton())) {
        fail("setup: his click on the duel's dialog's create button lands elsewhere");
        return;
      }
      owe("a duel board");
      owe("a game 3");
      duelStage = DuelStage::kStartClicked;
    } else if (duelStage == DuelStage::kStartClicked) {
      if (roomHeardDuelStart()) {
        if (std::getenv("KMV_SIM_DEBUG")) fprintf(stderr, "[sim] %lld duel runs\n", (long long)nowMs);
        duelStage = DuelStage::kRuns;
        duelRunsAt = t;
      }
    } else if (duelStage == DuelStage::kRuns) {
      if (live()) ++duelLiveSteps;
      if (t >= duelOverAt && live() && !pauseWaits(t)) {
        QPushButton* over = ButtonIn(window->Window(), "frame_start", "btn_overchess");
        if (!over) return;
        if (std::getenv("KMV_SIM_DEBUG")) fprintf(stderr, "[sim] %lld duel over\n", (long long)nowMs);
        act("his duel's end");
        if (!clickWhereShown(over)) return;
        owe("a game 2");
        duelStage = DuelStage::kOverClicked;
      } else if (Rng pauseRng = draw(DrawSite::kPause);
                 pauseLesson && live() && pauseRng.Chance(pausedByHim ? 0.8 : 0.7) && window->goSeatPanel) {
        // He pauses the duel, or lets it go on: the button says which.
        QPushButton* pause = window->goSeatPanel->pause_button();
        if (!pause || !pause->isVisible() || !pause->isEnabled()) return;
        const bool pausing = pause->objectName() == "btn_pausechess";
        if (std::getenv("KMV_SIM_DEBUG"))
          fprintf(stderr, "[sim] %lld pause button %s allowed %d, the room's paused %d, shown %d\n", (long long)nowMs,
                  pause->objectName().toUtf8().constData(), window->goSeatPanel->pause_allowed(),
                  roomNow.Board().paused, window->pauseOverlay->isVisible());
        act(pausing ? "his duel's pause" : "his duel's continue");
        if (!clickWhereShown(pause)) return;
        owe(pausing ? "a game 0" : "a game 1");
        pausedByHim = pausing;
        pauseLeft = pauseLeft && pausing;
        cutCase(pausing ? "a duel paused" : "a duel paused and continued");
      } else if (Rng moveRng = draw(DrawSite::kDuelMove); moveRng.Chance(0.15) && !roomNow.Board().paused &&
                 seatSettled()) {
        // Out of turn now and then, save in an honest lesson.
        const bool stray = moveRng.Chance(0.1) && hostile;
        const int side = stray ? 1 - duelSide : duelSide;
        std::vector<std::pair<int, int>>& pool = stray ? refusedPoints : side == 0 ? seatedPoints : whitePoints;
        size_t& next = stray ? refusedNext : side == 0 ? seatedNext : whiteNext;
        if (next >= pool.size()) return;
        const auto p = pool[next++];
        // (black the bottom seat's, white the top seat's, as the room has them: the players
        // follow its swap)
        std::string id = side == 0 ? "101" : "104";
        for (const auto& m : roomNow.Members())
          if (m.second.seat == (side == 0 ? 1 : 0)) id = m.first;
        if (std::getenv("KMV_SIM_DEBUG"))
          fprintf(stderr, "[sim] %lld duel move %s %d,%d%s\n", (long long)nowMs, id.c_str(), p.first,
                  p.second, stray ? " out of turn" : "");
        sendAs(socketOf(id), id, Message(id, {StoneCommand(51, side, p.first, p.second)}), teacherOff);
        if (!stray) duelSide = 1 - duelSide;
      }
    }
  };
  // Before the duel's start the teacher's board is his.
  auto teacherHasTheBoard = [&] { return duelStage == DuelStage::kNone; };

  // The lesson: 20 to 40 seconds, and then until the plan's cuts are over and the room is
  // back at rest.
  const int seconds = rng.Between(20, 40);
  // Two numbers of the seed's drawn and left unused (once the time and length of a cut).
  (void)rng.Between(2, seconds / 2);
  (void)rng.Between(10, 60);
  // The seats he gave at the start leave his window with its send pump's next tick, on the
  // clock: the students stay quiet until the room relayed them (seatSettled), at the
  // lesson's first steps.
  if (std::getenv("KMV_SIM_TWICE")) verdict.states.push_back("lesson from " + std::to_string(nowMs));
  bool waitingRebuild = lessonPlan.firstEntry;
  if (waitingRebuild) {
    // The first entry's sync has ended: checked as a rebuild.
    ++verdict.rebuilds;
    check("after the first entry's sync");
    waitingRebuild = false;
    downSinceMs = -1;
  }
  // The plan's cuts and the hard cases at the window's returns.
  size_t cutNext = 0;
  int nextCutAt = caseRng.Between(10, 40);
  int cutEndsAt = -1;
  bool cutForGood = false, downForGood = false;
  bool recordsHeld = false, downloadArmed = false;
  int releaseRecordsAt = -1, armedAt = -1;
  int64_t heldSinceMs = -1, heldExtraMs = 0;
  bool downloadCutLeft = lessonPlan.downloadCut, syncCutLeft = lessonPlan.syncCut;
  bool slowRecordLeft = lessonPlan.slowRecord, floodAtBackLeft = lessonPlan.floodAtBack;
  bool seatedFloodLeft = seatedFloodAtBack;
  bool unheardBeatLeft = hostile && lessonPlan.replays, gapHandOwed = false;
  bool lagWaitLeft = true;
  bool wasOff = teacherOff;
  size_t cutObserved = 0;  // what the observer had heard as the cut began
  auto holdRecords = [&](bool hold) {
    serviceHoldsRecords = hold;
    Service().Fetch("POST", std::string("/__test/socket?action=") + (hold ? "holdrecords" : "releaserecords"));
  };
  auto heldRecords = heldRecordCount;
  auto releaseHeld = [&] {
    holdRecords(false);
    recordsHeld = false;
    releaseRecordsAt = -1;
    heldExtraMs += nowMs - heldSinceMs;
    // (as at the entry: the record served at the release, its answer waited for at once)
    awaitDownloads();
  };
  bool lagRecordLeft = lessonPlan.lagRecord, recordLagging = false;
  int sendsHeldUntil = -1, echoesLostUntil = -1;
  int echoesHeldAt = -1;  // the step his echoes were held before a cut, while they are
  bool inFlightLeft = inFlightMember, laterMarksLeft = laterMarksLost, successCutLeft = true;
  // The last stone the bottom seat's student sent while he was off the room, and from whom.
  std::string lastGapStone, lastGapStoneFrom;
  // How many messages of his own the observer heard from `from` on (a member's copy under
  // his id is not his): what the room took of what his window sent. His window writes to
  // its socket on a thread of its own, which a loaded machine may leave waiting: what it
  // sent reaches the room when it does, off the clock.
  auto hisRelayedSince = [&](size_t from) {
    std::set<std::string> membersTexts;
    for (const SentMessage& m : sent) membersTexts.insert(m.text);
    const auto& heard = observer.Heard();
    size_t his = 0;
    for (size_t i = from; i < heard.size(); ++i) {
      std::string named;
      OwnCommands commands;
      his += !membersTexts.count(heard[i]) && OwnRead(heard[i], &named, &commands) && named == teacher;
    }
    return his;
  };
  // His socket flushed: a word of no lesson sent through his window's own socket, after all
  // it wrote, and heard back by the observer once the service had read everything before it
  // on that connection. Only while his link is up and read.
  int flushes = 0;
  int flushesHeld = 0;  // its words among his held echoes
  auto flushHisSocket = [&](const char* why, bool intoHeldEchoes = false) {
    if (teacherOff || blocked || silentWaiting || !WsService::GetInstance()->IsConnected() || !TeacherOnSocket())
      return;
    const std::string word = std::string(kFlushHead) + std::to_string(++flushes) + "\"}";
    if (echoesHeldAt >= 0 || intoHeldEchoes) ++flushesHeld;
    WsService::GetInstance()->Send(word);
    if (!WaitFor("the service's read of his socket", [&] {
          const auto& heard = observer.Heard();
          return std::find(heard.rbegin(), heard.rend(), word) != heard.rend();
        }, 60000))
      fail(std::string("setup: his socket's flush ") + why + " never came to the room");
  };
  size_t echoHoldObserved = 0, echoCutObserved = 0;  // what the observer had heard then
  bool hisNextSendLost = false;  // at this return, his first message is lost at the service
  // After his echoes were lost, the room has until this tick to heal: his window gives a
  // connection up once an own message waited its bound for its echo, then syncs.
  int healUntil = -1;
  // The clock's time the record stops lagging: the window's wait for it runs on the clock, and
  // steps the clock moves on within (his echoes lost as he comes back) would stretch a lag
  // drawn in steps past that wait.
  int64_t freshRecordAtMs = -1;
  int cutTicks = 0;  // the last cut's length
  bool cutSilent = false;
  auto cutNow = [&](int downTicks, bool silent, int t) {
    // What his window wrote before the cut reached the room or not by the seed alone: the
    // service reads his socket on a thread of its own, so a message written in the step
    // before (his heartbeat's mark, a stone his click interval let go) could still be on its
    // way as the cut began, and reach the room in one run and not in the next.
    flushHisSocket("before a cut");
    cutObserved = observer.Heard().size();
    countdownTicks = 0;  // what a countdown of an earlier cut showed is not this one's
    seatCommandsAtCut = seatCommandsClicked.size();
    if (lagRecordLeft && !recordLagging && SocketAffected("lagrecord") > 0) {
      // The record the window fetches at its return ends before its mark, a while.
      lagRecordLeft = false;
      recordLagging = true;
      freshRecordAtMs = nowMs + int64_t(downTicks + draw(DrawSite::kLaggingRecord).Between(5, 40)) * 200;
      cutCase("a record that lags its mark");
    }
    act(std::string(silent ? "a silent cut" : "a cut") + " of " + std::to_string(downTicks) + " steps");
    if (silent) silence(nowMs + int64_t(downTicks) * 200);
    else block();
    // Now and then he loads a manual (from a host that answers) into the silent link, before
    // his window notices it.
    if (Rng loadRng = draw(DrawSite::kCutLoad); silent && loadRng.Chance(0.7) && teacherHasTheBoard() && live()) {
      std::vector<size_t> answering;
      for (size_t k = 0; k < manualHost.size(); ++k)
        if (manualHost[k] == 0) answering.push_back(k);
      if (!answering.empty()) {
        teacherManualOf(loadRng.Pick(answering));
        cutCase("a manual loaded into a silent link");
      }
    }
    traceManual(std::string(silent ? "a silent cut" : "a cut") + " of " + std::to_string(downTicks * 200) + " ms");
    cutEndsAt = t + downTicks;
    cutTicks = downTicks;
    cutSilent = silent;
    if (silent) cutCase("a silent cut");
    if (downTicks >= 280 && downTicks < 300) cutCase("a cut ending just before 60 s");
    if (downTicks > 300 && downTicks < 1000) cutCase("a cut ending just after 60 s");
  };
  // The hostile member replays his last heartbeat under his id as he comes back, before
  // his sync's mark comes back: one whose echo his window never heard where there is one (a
  // mark it sent on the connection before, which anchors nothing of this one).
  atHisReturn = [&] {
    if (!hostile || !lessonPlan.replays) return;
    std::set<std::string> membersTexts;
    for (const SentMessage& m : sent) membersTexts.insert(m.text);
    std::string lastBeat, lastUnheardBeat;
    for (const std::string& text : observer.Heard()) {
      std::string named;
      OwnCommands commands;
      if (membersTexts.count(text) || !OwnRead(text, &named, &commands) || named != teacher) continue;
      for (const OwnCommand& c : commands)
        if (c.code == 57) {
          Json::Value message;
          Json::Reader().parse(text, message);
          lastBeat = message["msg"].asString();
          if (!WindowHeard(lastBeat)) lastUnheardBeat = lastBeat;
        }
    }
    if (lastBeat.empty()) return;
    sendAs(hostileSocket.get(), "103", Envelope(teacher, lastUnheardBeat.empty() ? lastBeat : lastUnheardBeat),
           teacherOff, nullptr, teacher, "his last heartbeat replayed under his id");
    cutCase("a replay of his heartbeat under his id");
    if (!lastUnheardBeat.empty()) cutCase("a replay under his id of his heartbeat whose echo he never heard");
  };
  for (int t = 0; t < seconds * 5 || blocked || teacherOff || waitingRebuild || !lateAnswers.empty() ||
                  cutNext < lessonPlan.cuts.size() || recordsHeld || cutEndsAt >= 0 || recordLagging ||
                  sendsHeldUntil >= 0 || echoesLostUntil >= 0 || t < healUntil || window->IsSyncing() ||
                  pauseWaits(t);
       ++t) {
    lessonStep = t;
    if (const char* debug = std::getenv("KMV_SIM_DEBUG"))
      if (std::string(debug) == "2") std::cout << "[step] " << t << " " << nowMs << " his " << Describe(readShown().boards)
                                                << (window->goSeatPanel ? " pause " + window->goSeatPanel->pause_button()->objectName().toStdString() + " allowed " + std::to_string(window->goSeatPanel->pause_allowed()) : std::string())
                                                << std::endl;
    if (entryAllLostLeft && teacherOff) firstConnectionEnded();
    if (std::getenv("KMV_SIM_TWICE"))
      verdict.states.push_back(std::to_string(t) + " " + std::to_string(nowMs) + " off " + std::to_string(teacherOff) +
                               " blk " + std::to_string(blocked) + " sil " + std::to_string(silentWaiting) +
                               " sync " + std::to_string(window->IsSyncing()) + " live " + std::to_string(live()) +
                               " seats " + std::to_string(seatSettled()) + " down " + std::to_string(downSinceMs) +
                               " reb " + std::to_string(verdict.rebuilds) + " on " + std::to_string(TeacherOnSocket()) +
                               " [" + windowMotion() + "]");
    if (t > seconds * 5 + 4000) {
      fail("I4 the room never came back to rest (blocked " + std::to_string(blocked) + ", off " +
           std::to_string(teacherOff) + ", waiting for a rebuild " + std::to_string(waitingRebuild) +
           ", syncing " + std::to_string(window->IsSyncing()) + ", sync state " +
           std::to_string(int(window->sync.state())) + ", records held " + std::to_string(recordsHeld) +
           ", a cut's end due " + std::to_string(cutEndsAt >= 0) + ", record lagging " +
           std::to_string(recordLagging) + ", late answers " + std::to_string(lateAnswers.size()) +
           ", cuts to come " + std::to_string(lessonPlan.cuts.size() - cutNext) + ", sends held " +
           std::to_string(sendsHeldUntil >= 0) + ", echoes lost " + std::to_string(echoesLostUntil >= 0) +
           ", healing " + std::to_string(t < healUntil) + ")");
      break;
    }
    // A cut of the plan, once the room is back at rest from the last one and his sends and
    // echoes flow again (the check before a long cut waits for rest on no step of the
    // lesson's, so a hold of a few steps would last all its wait).
    // (Nor while what he sends on his first connection is lost: his window gives that one up
    // on its own once an echo of his never came.)
    if (!teacherOff && !blocked && !silentWaiting && cutNext < lessonPlan.cuts.size() && t >= nextCutAt &&
        live() && downSinceMs < 0 && !recordsHeld && sendsHeldUntil < 0 && echoesLostUntil < 0 &&
        !entryAllLostLeft) {
      const PlannedCut& cut = lessonPlan.cuts[cutNext++];
      // A cut that may close the room: the lesson's state is judged whole before it, as it
      // will stand when the room closes (no rebuild comes after it).
      // (one that ends just before 60 s too: his window may come back only after them)
      if (cut.kind == PlannedCut::kForGood || cut.downTicks >= 280) check("before a cut that may close the room");
      if (cut.kind == PlannedCut::kDuringLiveLoad && teacherHasTheBoard()) {
        teacherManual(draw(DrawSite::kCutManual));
        cutCase("a cut during a live load");
      }
      // His echoes held at the service as he clicks a stone just before the cut: the room
      // has it, its echo is in flight when the link dies (on one connection the room hands
      // him everything in its order, so they wait only for the next one).
      if (lateEchoLeft && (cut.kind == PlannedCut::kPlain || cut.kind == PlannedCut::kRightAfterClick) &&
          teacherHasTheBoard() && teacherNext < teacherPoints.size() && sendsHeldUntil < 0 && echoesLostUntil < 0 &&
          SocketAffected("holdecho") > 0) {
        lateEchoLeft = false;
        echoesHeldAt = t;
        act("his echoes held");
        echoHoldObserved = observer.Heard().size();
        const size_t unechoedBefore = CommandManager::GetInstance()->UnechoedCount();
        teacherStone();
        // The board acts on his click once its interval is over; its message leaves with the
        // send pump's next tick and the room relays it: the cut comes once the room has it
        // (each message his window sent since waits for its echo there).
        noteSyncStart();
        Advance(ClassOnlineGoBoardFormEx::kClickIntervalMs + 100);
        nowMs += ClassOnlineGoBoardFormEx::kClickIntervalMs + 100;
        standStill();
        const size_t unechoedNow = CommandManager::GetInstance()->UnechoedCount();
        const size_t sentSince = unechoedNow > unechoedBefore ? unechoedNow - unechoedBefore : 0;
        WaitFor("the room's relay of his stone before the cut",
                [&] { return hisRelayedSince(echoHoldObserved) >= sentSince; }, 60000);
      }
      // A member's message on its way to him as his link dies, handed to him late on his new
      // connection ahead of his mark's echo (his echoes held from here on, as above): the
      // bottom seat's student's stone on the board in teaching mode, or stu102's hand.
      if (inFlightLeft && cut.kind != PlannedCut::kForGood && cut.downTicks < 280 && sendsHeldUntil < 0 &&
          echoesLostUntil < 0) {
        inFlightLeft = false;
        if (echoesHeldAt < 0 && SocketAffected("holdecho") > 0) {
          echoesHeldAt = t;
          echoHoldObserved = observer.Heard().size();
          act("his echoes held");
        }
        const bool stone = !seatHolder[1].empty() && teacherHasTheBoard() && seatedNext < seatedPoints.size() &&
                           seatSettled() && membersMove;
        const std::string id = stone ? seatHolder[1].substr(3) : "102";
        if (echoesHeldAt >= 0 && SocketAffected("holdrelay&from=" + id) > 0) {
          relaysHeld = true;
          std::string text;
          if (stone) {
            const auto p = seatedPoints[seatedNext++];
            text = Message(id, {StoneCommand(51, 0, p.first, p.second)});
          } else {
            text = Message("102", {{62, {CommandArg::Text("stu102"), I(1)}}});
          }
          sendAs(socketOf(id), id, text, teacherOff);
          relayHeldText = text;
          WaitFor("the room's relay of the member's message in flight", [&] {
            const auto& heard = observer.Heard();
            return std::find(heard.rbegin(), heard.rend(), text) != heard.rend();
          }, 60000);
          cutCase(stone ? "a member's stone in flight to him as his link went" : "a member's hand in flight to him as his link went");
        }
      }
      // In a lesson whose hostile member replays his heartbeats, before the first plain cut
      // his echoes are lost while his next heartbeat goes out: the room has it, his window
      // never hears it back, and the seated student sets his hand in the gap after it (the
      // replay of that heartbeat at his return anchors nothing of the new connection).
      if (unheardBeatLeft && cut.kind == PlannedCut::kPlain && sendsHeldUntil < 0 && echoesLostUntil < 0 &&
          SocketAffected("noecho") > 0) {
        unheardBeatLeft = false;
        act("his echoes lost before a cut");
        const size_t heardBefore = observer.Heard().size();
        for (int i = 0; i < 7; ++i) {
          noteSyncStart();
          Advance(200);
          nowMs += 200;
          standStill();
        }
        (void)QTest::qWaitFor(
            [&] {
              const auto& heard = observer.Heard();
              for (size_t i = heardBefore; i < heard.size(); ++i) {
                std::string named;
                OwnCommands commands;
                if (!OwnRead(heard[i], &named, &commands) || named != teacher) continue;
                for (const OwnCommand& c : commands)
                  if (c.code == 57) return true;
              }
              return false;
            },
            10000);
        gapHandOwed = true;
      }
      if (cut.kind == PlannedCut::kRightAfterClick && teacherHasTheBoard() && teacherNext < teacherPoints.size()) {
        // His stone goes out as the network goes: its echo, or the stone itself, lost.
        teacherStone();
        noteSyncStart();
        Advance(190);
        nowMs += 190;
        cutCase("a cut right after his click");
      }
      // The next cut of the plan a while after this one's end, on the lesson's own steps
      // (later only where the room is not yet at rest then).
      nextCutAt = t + cut.downTicks + draw(DrawSite::kNextCut).Between(30, 60);
      cutForGood = cut.kind == PlannedCut::kForGood;
      if (cutForGood) cutCase("a cut for good");
      cutNow(cut.downTicks, cut.silent, t);
      if (echoesHeldAt == t) {
        // What the room relayed of his before the cut reached the observer once the pacer's
        // word, relayed after it, did: from here on, a message of his is of a new connection.
        paced();
        echoCutObserved = observer.Heard().size();
      }
      if (gapHandOwed) SocketAffected("echo");  // for the next connection
    }
    // The cut's end: the network is back (a silent cut the window has not noticed yet
    // ends as it notices it); at some returns the record's download is held.
    if (cutEndsAt >= 0 && t >= cutEndsAt && !cutForGood) {
      cutEndsAt = -1;
      // A cut that ended just before 60 s is followed by a record that comes a few seconds
      // late: the sync outlasts the 60 s the countdown would have run.
      const bool nearSixty = cutTicks >= 280 && cutTicks < 300;
      if ((downloadCutLeft || slowRecordLeft || nearSixty) && !recordsHeld) {
        holdRecords(true);
        recordsHeld = true;
        heldSinceMs = nowMs;
        if (downloadCutLeft) {
          downloadCutLeft = false;
          downloadArmed = true;
          armedAt = t;
        } else if (slowRecordLeft) {
          slowRecordLeft = false;
          releaseRecordsAt = t + draw(DrawSite::kSlowRecord).Between(10, 40);
          cutCase("a slow record");
        } else {
          releaseRecordsAt = t + draw(DrawSite::kNearSixtyRecord).Between(10, 25);
          cutCase("a slow record after a cut ending just before 60 s");
        }
      }
      if (recordLagging && lagWaitLeft && !cutSilent) {
        // The record that lags is asked for only once his sync's mark came back: the mark
        // his window sends as it comes back is lost at the service, and the students'
        // heartbeats reach his window while it waits for the next (none of them ends the
        // wait: a record fetched then, lagging, would lack the gap).
        lagWaitLeft = false;
        Socket("losesend&count=1");
        hisNextSendLost = true;
        act("his next message lost at the service");
        cutCase("his sync's first mark lost, members' heartbeats heard while he waits, the record lagging");
      }
      if (blocked) unblock();
      silentUntilMs = nowMs;
    }
    if (cutForGood && teacherOff && nowMs - offSinceMs > 90000) {
      downForGood = true;
      break;
    }
    // The window asked for the held record: the network goes again while it waits.
    if (downloadArmed && !teacherOff && heldRecords() > 0) {
      downloadArmed = false;
      cutNow(draw(DrawSite::kDownloadCut).Between(5, 30), false, t);
      releaseRecordsAt = t + 2;
      cutCase("a cut during the record's download");
    } else if (downloadArmed && t - armedAt > 150) {
      downloadArmed = false;
      releaseRecordsAt = t;
    }
    if (recordsHeld && releaseRecordsAt >= 0 && t >= releaseRecordsAt) releaseHeld();
    if (recordLagging && nowMs >= freshRecordAtMs && !teacherOff) {
      SocketAffected("freshrecord");
      recordLagging = false;
      heldExtraMs += int64_t(ClassRoomWindow::kSyncMarkWaitSeconds) * 1000;
    }
    // Now and then, while he is in the room, his sends wait at the service a moment (their
    // echoes come late), or his echoes are lost a moment while the others hear him; within
    // the lesson's time, so that the room comes to rest after it.
    if (t < seconds * 5 && !teacherOff && !blocked && live() && sendsHeldUntil < 0 && echoesLostUntil < 0) {
      Rng lateRng = draw(DrawSite::kLateSends), lostRng = draw(DrawSite::kLostEchoes);
      if (lessonPlan.lateSends && lateRng.Chance(0.02) && SocketAffected("holdsend") > 0) {
        sendsHeldUntil = t + lateRng.Between(1, 5);
        act("his sends held");
        if (std::getenv("KMV_SIM_DEBUG")) fprintf(stderr, "[sim] %lld holdsend\n", (long long)nowMs);
        cutCase("his sends late, their echoes late");
      } else if (lessonPlan.lostEchoes && lostRng.Chance(0.04) && SocketAffected("noecho") > 0) {
        echoesLostUntil = t + lostRng.Between(1, 10);
        act("his echoes lost");
        if (std::getenv("KMV_SIM_DEBUG")) fprintf(stderr, "[sim] %lld noecho\n", (long long)nowMs);
        giveUpsPossible = true;
        cutCase("his echoes lost");
      }
    }
    if (sendsHeldUntil >= 0 && (t >= sendsHeldUntil || teacherOff)) {
      SocketAffected("releasesend");
      if (std::getenv("KMV_SIM_DEBUG")) fprintf(stderr, "[sim] %lld releasesend\n", (long long)nowMs);
      sendsHeldUntil = -1;
    }
    if (echoesLostUntil >= 0 && (t >= echoesLostUntil || teacherOff)) {
      SocketAffected("echo");
      if (std::getenv("KMV_SIM_DEBUG")) fprintf(stderr, "[sim] %lld echo again\n", (long long)nowMs);
      echoesLostUntil = -1;
      // The echo's bound, the watch's step and the channel's own tick, then the sync.
      healUntil = t + (ClassRoomWindow::kEchoWaitSeconds + 2 * ClassRoomWindow::kMarkResendSeconds + 4) * 5;
    }
    // The members.
    if (seatLesson && !ClassRoomWindow::s_classRoomClosing && seatClicks < 4 && seatSettled() &&
        (!teacherOff || offSeats)) {
      Rng seatRng = draw(DrawSite::kSeatClick);
      // (while he is off the room, often: his window lets a click land only until it notices
      // the cut)
      if (seatRng.Chance(teacherOff ? 0.3 : 0.015) && seatClick(seatRng)) ++seatClicks;
    }
    // The student who comes late: his socket, a heartbeat and his hand raised, then (a few
    // steps on) his member entry in the chat room.
    if (lateJoiner && t == lateJoinAt && !ClassRoomWindow::s_classRoomClosing) {
      joinerSocket.reset(new RoomSocket(host, Room(), "105"));
      joinerSocket->WaitConnected();
      // (the room knows him from his messages on, as the simulation's truth does)
      members["105"] = {"105", "stu105", -1, false};
      sendAs(joinerSocket.get(), "105", Message("105", {{57, {I(1)}}}), teacherOff);
      sendAs(joinerSocket.get(), "105", Message("105", {{62, {CommandArg::Text("stu105"), I(1)}}}), teacherOff);
      cutCase(teacherOff ? "a hand raised before its student's member entry, while he was off the room"
                         : "a hand raised before its student's member entry");
    }
    if (lateJoiner && t == lateJoinAt + lateEntrySteps && joinerSocket) {
      ROOM_CONTROL(nim_chatroom_sim_member_enters)(
          window->Info().roomId, "{\"account_id\":\"stu105\",\"nick\":\"学生五\",\"online_state\":1,\"type\":0,"
                                 "\"ext\":\"{\\\"nickName\\\":\\\"学生五\\\",\\\"userId\\\":105}\"}");
      ROOM_CONTROL(nim_chatroom_sim_wait_idle)();
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
      act("stu105's member entry comes");
    }
    // The bottom seat's student (stu101 unless the teacher seated stu102, or the players
    // were swapped) and the other of stu101 and stu102.
    readRoom();
    const std::string bottomId = seatHolder[1].empty() ? "101" : seatHolder[1].substr(3);
    const std::string otherId = bottomId == "102" ? "101" : "102";
    RoomSocket* bottomSocket = socketOf(bottomId);
    RoomSocket* otherSocket = socketOf(otherId);
    // The student given the word plays on the board in teaching mode, as the room has it.
    if (Rng wordRng = draw(DrawSite::kWordStone); wordLesson && wordRng.Chance(0.5) && wordNext < wordPoints.size() &&
        teacherHasTheBoard() && !roomNow.Board().duel && seatSettled()) {
      const OwnMember student = roomMember("stu102");
      if (student.speaking && student.seat < 0) {
        const auto p = wordPoints[wordNext++];
        sendAs(&unseatedSocket, "102", Message("102", {StoneCommand(51, 0, p.first, p.second)}), teacherOff);
        cutCase("a stone of the student given the word");
      }
    }
    if (draw(DrawSite::kSeatedStone).Chance(0.08) && seatedNext < seatedPoints.size() && teacherHasTheBoard() &&
        !seatHolder[1].empty() && membersMove && seatSettled()) {
      const auto p = seatedPoints[seatedNext++];
      const std::string text = Message(bottomId, {StoneCommand(51, 0, p.first, p.second)});
      sendAs(bottomSocket, bottomId, text, teacherOff);
      if (teacherOff) lastGapStone = text, lastGapStoneFrom = bottomId;
    }
    auto handCase = [&](bool raised) {
      cutCase(std::string(raised ? "a hand raised" : "a hand lowered") + (teacherOff ? " while he was off the room" : ""));
    };
    if (gapHandOwed && teacherOff) {
      gapHandOwed = false;
      const int raised = draw(DrawSite::kGapHand).Between(0, 1);
      sendAs(&seatedSocket, "101", Message("101", {{62, {CommandArg::Text("stu101"), I(raised)}}}), teacherOff);
      handCase(raised != 0);
      cutCase("a hand in the gap after his heartbeat whose echo he never heard");
    }
    if (Rng handRng = draw(DrawSite::kSeatedHand); handRng.Chance(0.03) && seatSettled()) {
      const int raised = handRng.Between(0, 1);
      sendAs(&seatedSocket, "101", Message("101", {{62, {CommandArg::Text("stu101"), I(raised)}}}), teacherOff);
      handCase(raised != 0);
    }
    // (in a lesson of the word, stu102 asks for it now and then)
    if (Rng wordHandRng = draw(DrawSite::kWordHand); wordLesson && wordHandRng.Chance(0.04) && seatSettled()) {
      readRoom();
      const auto hand = roomNow.Hands().find("stu102");
      if (!roomMember("stu102").speaking && (hand == roomNow.Hands().end() || !hand->second.raised)) {
        sendAs(&unseatedSocket, "102", Message("102", {{62, {CommandArg::Text("stu102"), I(1)}}}), teacherOff);
        handCase(true);
      }
    }
    if (Rng handRng = draw(DrawSite::kUnseatedHand); handRng.Chance(0.03) && seatSettled()) {
      const int raised = handRng.Between(0, 1);
      sendAs(&unseatedSocket, "102", Message("102", {{62, {CommandArg::Text("stu102"), I(raised)}}}), teacherOff);
      handCase(raised != 0);
    }
    if (hostile && draw(DrawSite::kUnseatedStone).Chance(0.04) && refusedNext < refusedPoints.size() &&
        membersMove && seatSettled()) {
      const auto p = refusedPoints[refusedNext++];
      sendAs(otherSocket, otherId, Message(otherId, {StoneCommand(51, 0, p.first, p.second)}), teacherOff);
    }
    if (Rng doubleDraw = draw(DrawSite::kDoubled); doubles && doubleDraw.Chance(0.04) && seatSettled()) {
      // The room hands an honest member's last message on again, as a service that
      // delivers twice: the same bytes from his socket.
      const bool seatedOne = doubleDraw.Chance(0.5);
      const std::string id = seatedOne ? "101" : "102";
      for (size_t i = sent.size(); i > 0; --i)
        if (sent[i - 1].senderId == id && sentTexts.count(sent[i - 1].text)) {
          const std::string text = sent[i - 1].text;
          sendAs(seatedOne ? &seatedSocket : &unseatedSocket, id, text, teacherOff, nullptr, std::string(),
                 "his last message delivered twice");
          cutCase(teacherOff ? "a member's message delivered twice while he was off the room"
                             : "a member's message delivered twice");
          break;
        }
    }
    if (Rng hostileRng = draw(DrawSite::kHostileMessage); hostile && hostileRng.Chance(0.1))
      hostileMessage(hostileRng);
    if (floods && t == seconds * 5 / 2 && !lessonPlan.floodAtBack) flood();
    duelTick(t);
    // The teacher, while his room is his (a click into a cut not noticed yet included).
    if (live()) {
      if (draw(DrawSite::kTeacherStone).Chance(0.1) && teacherHasTheBoard()) teacherStone();
      if (draw(DrawSite::kTeacherClear).Chance(0.015) && teacherHasTheBoard() && toolButton("btn_clearchess"))
        owe("a clear");
      if (draw(DrawSite::kTeacherNewBoard).Chance(0.01) && teacherHasTheBoard()) teacherNewBoard();
      if (Rng manualRng = draw(DrawSite::kTeacherManual); manualRng.Chance(0.01) && teacherHasTheBoard())
        teacherManual(manualRng);
      if (Rng toolRng = draw(DrawSite::kStoneTool); toolLesson && toolRng.Chance(0.05) && teacherHasTheBoard()) {
        stoneTool = toolRng.Pick(std::vector<int>{1, 2, 3});
        if (pickTool(stoneTool)) cutCase(stoneTool == 1 ? "the alternating stone tool" : stoneTool == 3 ? "the white stone tool" : "the black stone tool");
      }
      if (Rng markRng = draw(DrawSite::kMark); markLesson && markRng.Chance(0.05) && teacherHasTheBoard())
        markClick(markRng);
      if (Rng strokeRng = draw(DrawSite::kStroke); strokeLesson && strokeRng.Chance(0.04) && teacherHasTheBoard())
        strokeDrag(strokeRng);
      if (Rng stepRng = draw(DrawSite::kStep); stepLesson && stepRng.Chance(0.15) && teacherHasTheBoard())
        stepClick(stepRng);
      if (wordLesson && seatSettled()) {
        readRoom();
        if (draw(DrawSite::kWordGiven).Chance(0.12)) wordClick(true);
        else if (draw(DrawSite::kWordTaken).Chance(0.06)) wordClick(false);
        if (draw(DrawSite::kSpeakButton).Chance(0.01)) speakClick();
      }
    }
    const bool wasSyncing = window->IsSyncing();
    syncingSeen = syncingSeen || wasSyncing;
    step();
    clicksLanded();
    shownStatesHold();
    if (wasOff && !teacherOff && echoesHeldAt >= 0) {
      // Back on a new connection: what was in flight to him comes first, then its mark's echo.
      // His window sends its sync's mark as it takes the connection, and the mark reaches the
      // room when his window's socket thread writes it: the echoes are let go once the room
      // has it, so that its echo is always among them, whatever the machine's pace.
      echoesHeldAt = -1;
      // (the service may lose that mark: then the next, sent on the clock, comes after them)
      if (!hisNextSendLost)
        WaitFor("the room's take of his new connection's mark",
                [&] { return hisRelayedSince(echoCutObserved) > 0; }, 60000);
      // And whatever else his window wrote on it by now (a heartbeat's mark after the sync's):
      // the service hands him what it read of his, which must be the seed's.
      flushHisSocket("before his held echoes are handed to him", true);
      // What the service holds of his is what the room heard of his since the hold began.
      int heldOfHis = int(hisRelayedSince(echoHoldObserved));
      for (size_t i = echoHoldObserved; i < observer.Heard().size(); ++i)
        heldOfHis += observer.Heard()[i].compare(0, std::strlen(kFlushHead), kFlushHead) == 0;
      // The member's message in flight to him comes first, on the new connection.
      if (relaysHeld) {
        relaysHeld = false;
        const int late = SocketAffected("releaserelay");
        act("members' messages handed to him late: " + std::to_string(late));
        if (late > 0) cutCase("a member's message in flight at the cut handed to him late, before his mark's echo");
        standStill();
      }
      const int released = SocketAffected("releaseecho");
      if (released != heldOfHis)
        fail("setup: the service handed him " + std::to_string(released) + " held echoes, the room heard " +
             std::to_string(heldOfHis) + " messages of his since it held them");
      const int handed = released - flushesHeld;
      flushesHeld = 0;
      act("his held echoes handed to him: " + std::to_string(handed));
      // What his window does about them (its mark heard, the record asked for and fetched)
      // is done at this step.
      standStill();
      if (handed > 0) {
        cutCase("his in-flight echo handed to him on the new connection before the sync mark's echo");
        inFlightEchoHanded = true;
      }
    }
    if (wasOff && !teacherOff) hisNextSendLost = false;
    // As he comes back, his echoes are lost while his sync's mark and the next one go out (the
    // room has both); then a member's copy of the gap's last stone (the hostile member's, or
    // the room's second delivery of it), and his echoes come again.
    if (wasOff && !teacherOff && laterMarksLeft && !lastGapStone.empty() && echoesHeldAt < 0 &&
        sendsHeldUntil < 0 && echoesLostUntil < 0 && SocketAffected("noecho") > 0) {
      laterMarksLeft = false;
      act("his echoes lost as he comes back");
      const size_t from = observer.Heard().size();
      // Counted once the service read all his window wrote by then, so that how long the
      // clock runs here is the seed's, not his socket thread's.
      for (int i = 0; i < 20 && hisRelayedSince(from) < 2; ++i) {
        noteSyncStart();
        Advance(200);
        nowMs += 200;
        standStill();
        flushHisSocket("while his echoes are lost as he comes back");
      }
      if (hostileSocket) {
        Json::Value message;
        Json::Reader().parse(lastGapStone, message);
        sendAs(hostileSocket.get(), "103", Envelope("103", message["msg"].asString()), teacherOff, nullptr, std::string(),
               "a byte copy of the gap's last stone");
      } else {
        sendAs(socketOf(lastGapStoneFrom), lastGapStoneFrom, lastGapStone, teacherOff, nullptr, std::string(),
               "the gap's last stone delivered twice");
      }
      SocketAffected("echo");
      cutCase("his later marks' echoes lost, a member's copy of the gap's last stone after them");
    }
    if (wasOff && !teacherOff) {
      heldExtraMs = recordLagging ? std::max<int64_t>(0, freshRecordAtMs - nowMs) : 0;
      // His messages the room relayed while his window was off: their echoes were lost.
      std::set<std::string> members_texts;
      for (const SentMessage& m : sent) members_texts.insert(m.text);
      const auto& heard = observer.Heard();
      for (size_t i = cutObserved; i < heard.size(); ++i) {
        std::string named;
        OwnCommands commands;
        if (members_texts.count(heard[i]) || !OwnRead(heard[i], &named, &commands) || named != teacher) continue;
        cutCase("his message relayed into a gap, its echo lost");
      }
      if (floodAtBackLeft) {
        floodAtBackLeft = false;
        flood();
        if (seatedNext < seatedPoints.size() && teacherHasTheBoard() && membersMove) {
          const auto p = seatedPoints[seatedNext++];
          sendAs(&seatedSocket, "101", Message("101", {StoneCommand(51, 0, p.first, p.second)}), teacherOff);
        }
      }
      if (madeUpFloodAtBack && window->IsSyncing()) {
        for (int i = 0; i < 4800; ++i) {
          const std::string id = std::to_string(9001 + i % 6);
          sendAs(hostileSocket.get(), "103",
                 Message(id, {{57, {I(1), I(4000000 + 4800 * int(owedStrokes.size()) + i)}}}), teacherOff, nullptr, id,
                 i == 0 ? "4,800 heartbeats under six made-up ids" : nullptr);
        }
        floodRelayed();
        const bool syncing = window->IsSyncing();
        cutCase(syncing ? "a flood under six made-up ids during a sync at his return"
                        : "a flood under six made-up ids at his return");
        // A stroke of its own across the board's top, ending where no other ends.
        auto F = [](double v) { return CommandArg::Float(static_cast<float>(v)); };
        const double y = 0.04 + 0.02 * double(owedStrokes.size() % 40);
        const std::string stroke =
            Message("101", {{25, {F(0.1), F(y)}}, {26, {F(0.3), F(y)}}, {27, {F(0.5), F(y)}}});
        const bool roomForIt = heldRoomFor("101", stroke);
        if (std::getenv("KMV_SIM_DEBUG"))
          for (const auto& share : heldTally)
            fprintf(stderr, "[sim] the hold's tally at a stroke: %s %zu messages %zu bytes\n", share.first.c_str(),
                    share.second.messages, share.second.bytes);
        sendAs(&seatedSocket, "101", stroke, teacherOff, nullptr, std::string(),
               syncing ? "a stroke after the flood under made-up ids, during the sync" : "a stroke after the flood under made-up ids");
        owedStrokes.push_back({0.5, y, stroke, syncing, roomForIt});
      }
      if (seatedFloodLeft && !seatHolder[1].empty()) {
        // Past the share of his id in the hold while the window syncs: his stone and his
        // hand after it are his, kept however much came under his id.
        seatedFloodLeft = false;
        const std::string id = seatHolder[1].substr(3);
        RoomSocket* socket = socketOf(id);
        for (int i = 0; i < 1100; ++i)
          sendAs(hostileSocket.get(), "103", Message(id, {{57, {I(1), I(2000000 + i)}}}), teacherOff, nullptr, id,
                 i == 0 ? "1,100 heartbeats under the seated student's id" : nullptr);
        floodRelayed();
        cutCase(window->IsSyncing() ? "a flood under the seated student's id during a sync at his return"
                                    : "a flood under the seated student's id at his return");
        if (seatedNext < seatedPoints.size() && teacherHasTheBoard() && membersMove) {
          const auto p = seatedPoints[seatedNext++];
          sendAs(socket, id, Message(id, {StoneCommand(51, 0, p.first, p.second)}), teacherOff);
        }
        sendAs(socket, id,
               Message(id, {{62, {CommandArg::Text(seatHolder[1]), I(seatedFloodHand)}}}), teacherOff);
        cutCase(seatedFloodHand ? "his hand raised after a flood under his id" : "his hand lowered after a flood under his id");
      }
      if (syncCutLeft && window->IsSyncing()) {
        syncCutLeft = false;
        Rng syncCutRng = draw(DrawSite::kSyncCut);
        const int downTicks = syncCutRng.Between(5, 30);
        cutNow(downTicks, syncCutRng.Chance(0.35), t);
        cutCase("a cut during a sync");
      }
    }
    wasOff = teacherOff;
    // I4: out of the sync within its bound once back; never closed while it may come back.
    if (ClassRoomWindow::s_classRoomClosing) {
      // Closed only after 60 s off the room (the countdown counts on the same clock; the
      // slack covers its tick and the clock's step).
      const bool offLong =
          offSinceMs >= 0 && ((teacherOff && nowMs - offSinceMs >= 59000) ||
                              (!teacherOff && nowMs - backAtMs <= 1000 && backAtMs - offSinceMs >= 59000));
      if (!offLong)
        fail("I4 the room closed " + std::to_string((nowMs - offSinceMs) / 1000) + " s after the cut began (" +
             (teacherOff ? "still off" : "back " + std::to_string((nowMs - backAtMs) / 1000) + " s") + ")");
      else
        cutCase("the room closed after 60 s off");
      break;
    }
    // I4: the toast he sees counts down only while his link is down: 2 s after the room had
    // him back (a tick of the count on its way as he came back has landed by then), a count
    // shown is a countdown to a close that no longer comes.
    // Read once his window took its connection back (the room had him back; a window still
    // off in its own eyes is judged by I4's bounds): a count that goes on down from then on
    // counts down to a close that no longer comes.
    const bool windowBack = window->sync.state() != ClassroomSync::State::kLost &&
                            window->sync.state() != ClassroomSync::State::kEntering;
    if (!teacherOff && backAtMs >= 0 && windowBack) {
      if (window->IsSyncing() && nowMs - backAtMs >= 2000)
        cutCase("his toast read 2 s and more into a sync after his return");
      const int count = countShown();
      if (count > 0 && countSeenBack > count)
        countdownShown(window->IsSyncing() ? "while syncing" : "after his return");
      countSeenBack = count;
    } else {
      countSeenBack = 0;
    }
    noteSyncStart();
    const int64_t syncFromMs = std::max(backAtMs, syncSinceMs);
    if (!teacherOff && backAtMs >= 0 && window->IsSyncing() &&
        nowMs - syncFromMs > syncBoundMs + heldExtraMs + (recordsHeld ? nowMs - heldSinceMs : 0)) {
      fail("I4 the room is still syncing " + std::to_string((nowMs - syncFromMs) / 1000) +
           " s after the connection came back, past its bound of " + std::to_string(syncBoundMs / 1000) + " s" +
           (heldExtraMs > 0 || recordsHeld ? " and the record's hold" : ""));
      break;
    }
    if (downSinceMs >= 0 && !blocked && !teacherOff && !window->IsSyncing() &&
        (syncingSeen || nowMs - backAtMs >= 5000)) {
      // A rebuild ended.
      ++verdict.rebuilds;
      syncingSeen = false;
      downSinceMs = -1;
      if (entryMarkLost) cutCase("a rebuild after an entry whose mark never reached the room");
      if (rebuildsBeforeItsEnd >= 0 && verdict.rebuilds == rebuildsBeforeItsEnd + 1)
        cutCase("a rebuild after a first connection no mark of which reached the room");
      if (rebuildsBeforeItsEnd >= 0 && verdict.rebuilds == rebuildsBeforeItsEnd + 2)
        cutCase("a second rebuild after a first connection no mark of which reached the room");
      // Now and then the link goes again at once, while the rebuild's success notice shows
      // (the next rebuild is checked instead): the plan's next cut, where it is a short one,
      // or now and then one more.
      Rng noticeRng = draw(DrawSite::kSuccessCut);
      const bool planned = cutNext < lessonPlan.cuts.size() && lessonPlan.cuts[cutNext].kind == PlannedCut::kPlain &&
                           lessonPlan.cuts[cutNext].downTicks < 280;
      if (successCutLeft && noticeRng.Chance(planned ? 0.6 : 0.12) && successNotices() > 0 && !cutForGood &&
          cutEndsAt < 0 && !recordsHeld && sendsHeldUntil < 0 && echoesLostUntil < 0 && !entryAllLostLeft &&
          !silentWaiting && !blocked) {
        successCutLeft = false;
        if (planned) {
          const PlannedCut& cut = lessonPlan.cuts[cutNext++];
          nextCutAt = t + cut.downTicks + draw(DrawSite::kNextCut).Between(30, 60);
          cutNow(cut.downTicks, cut.silent, t);
        } else {
          cutNow(noticeRng.Between(5, 20), noticeRng.Chance(0.35), t);
        }
        cutCase("a cut while the sync's success notice shows");
      } else {
        check("after rebuild " + std::to_string(verdict.rebuilds) + " at " + std::to_string(nowMs / 1000) + " s");
      }

    }
    waitingRebuild = downSinceMs >= 0 && !blocked;
  }
  if (downForGood) fail("I4 the room did not close though its connection stayed down 90 s");
  if (recordsHeld) holdRecords(false);
  if (recordLagging) SocketAffected("freshrecord");
  if (sendsHeldUntil >= 0) SocketAffected("releasesend");
  if (echoesLostUntil >= 0) SocketAffected("echo");
  if (echoesHeldAt >= 0) SocketAffected("releaseecho");
  if (ClassRoomWindow::s_classRoomClosing) {
    // The room closed: what his window showed at the countdown's last tick is what the room
    // relayed before the cut, with his clicks since the check before it as his window takes
    // them (a click of his into the cut is his and no one else's): his stones on his board,
    // his seat clicks on his panel and member list. His boards are judged so where he clicked
    // nothing since but stones and seats (a load, a clear, a new board or a duel's start,
    // whose new board his board shows at the click, into the cut is his board's alone), the
    // duel where he clicked none since. What he did before the check
    // that check judged whole.
    // (his acts since the check that change his boards only by his own stones, or not at all)
    // His boards' logs are judged whatever he did: what he clicked into the cut reaches them
    // only at its echo, which never came. What his board shows is judged where he clicked
    // nothing into the cut but stones (and what leaves the board as it is); his marks and
    // strokes where he put none there and changed no board; the duel where he clicked none of
    // it into the cut (what he clicked of it before, the room had).
    auto intoTheCutOnly = [&](const std::vector<const char*>& allowed) {
      for (size_t i = 0; i < hisActLog.size(); ++i) {
        if (hisActAt[i] < offSinceMs) continue;
        bool ok = false;
        for (const char* a : allowed) ok = ok || hisActLog[i].compare(0, std::strlen(a), a) == 0;
        if (!ok) return false;
      }
      return true;
    };
    const std::vector<const char*> boardless = {"his echoes held", "his click seats ", "his click takes ",
                                                "his click gives ", "his click on the bottom seat's speak",
                                                "his click on the tool ", "his click on the bottom seat's",
                                                "his click swaps", "his duel's end", "his duel's pause",
                                                "his duel's continue"};
    std::vector<const char*> stonesOnly = boardless;
    stonesOnly.push_back("his stone at ");
    judgeBoards = hisActsAtCheck >= 0;
    judgeScreen = intoTheCutOnly(stonesOnly);
    std::vector<const char*> drawingless = stonesOnly;
    drawingless.push_back("his click on btn_clearchess");
    drawingless.push_back("his step ");
    judgeDrawings = intoTheCutOnly(drawingless);
    judgeDuel = true;
    for (size_t i = 0; i < hisActLog.size(); ++i)
      if (hisActAt[i] >= offSinceMs && (hisActLog[i].compare(0, 8, "his duel") == 0 ||
                                        hisActLog[i].compare(0, 15, "his click swaps") == 0))
        judgeDuel = false;
    if (std::getenv("KMV_SIM_DEBUG")) {
      std::cout << "[closed] countdown ticks " << countdownTicks << ", listed " << lastTickShown.listed.size()
                << ", panel \"" << lastTickShown.panelSeat[0] << "\" \"" << lastTickShown.panelSeat[1] << "\"\n";
      for (const auto& m : lastTickShown.listed)
        std::cout << "[closed] listed " << m.first << " seat " << m.second.seat << " hand " << m.second.isHandsUp << "\n";
      for (size_t i = size_t(std::max(hisActsAtCheck, 0)); i < hisActLog.size(); ++i)
        std::cout << "[closed] his since the check: " << hisActLog[i] << "\n";
    }
    if (countdownTicks == 0) {
      fail("I4 the room closed with no tick of its countdown shown");
    } else if (hisActsAtCheck >= 0) {
      judgedUpTo = cutObserved;
      asClosed = &lastTickShown;
      checkTruth("as the room closed");
      cutCase(judgeScreen && judgeDrawings && judgeDuel
                  ? (hisActs == hisActsAtCheck ? "a lesson whose room closed judged whole as it closed"
                                               : "a lesson whose room closed judged whole as it closed, his clicks into the cut his own")
                  : "a lesson whose room closed judged by its boards, seats and hands as it closed, not all he showed after his clicks into the cut");
    } else {
      cutCase("a lesson whose room closed before its first check");
    }
    child_ui::AnswerMsgBox(QStringLiteral("重新连接失败，即将离开教室"), QStringLiteral("我知道了"));
  }
  else if (!downForGood)
    check("at the lesson's end");
  if (!verdict.failures.empty()) traceManualRequests();
  for (std::string& f : verdict.failures) f = where.str() + ": " + f;
  for (std::string& e : verdict.exceptions) e = where.str() + ": " + e;
  return verdict;
}

// Seeds CI plays twice in one process, one in each part of the rows: the two runs of each
// must play one lesson (each draw from the seed and the lesson's own clock, never from when
// the window got somewhere). Lessons with cuts silent and not, at the entry, during a live
// load, a download and a sync, a hostile member, a duel and seats clicked (none with
// floods, which take long). 700006 parted under load while nothing waited for a rebuild's
// manual download.
const uint64_t kTwiceSeeds[] = {700000, 700001, 700002, 700003, 700009, 700011, 700008, 700010, 700006};

// Runs `seeds`, each a lesson of its own in a fresh room; the failures of each.
TEST_F(ClassroomSimTest, LessonsAndCutsKeepTheRoomsInvariants) {
  std::vector<uint64_t> seeds;
  std::set<uint64_t> twiceSeeds;  // the rows' seeds played twice
  if (const char* count = std::getenv("KMV_SIM_SEEDS")) {
    const char* from = std::getenv("KMV_SIM_FROM");
    const uint64_t first = from ? std::strtoull(from, nullptr, 10) : 1;
    for (uint64_t i = 0; i < std::strtoull(count, nullptr, 10); ++i) seeds.push_back(first + i);
  } else if (const char* list = std::getenv("KMV_SIM_LIST")) {
    // KMV_SIM_LIST=a,b,...: these seeds in this order, in one process (what an earlier
    // lesson left behind in it shows in the later ones).
    for (const char* p = list; *p;) {
      char* end = nullptr;
      const uint64_t seed = std::strtoull(p, &end, 10);
      if (end == p) break;
      seeds.push_back(seed);
      p = *end == ',' ? end + 1 : end;
    }
  } else {
    // The rows, each seed once: kSeeds, then kOwnSeeds, then kLaterSeeds.
    std::vector<SeedRow> rows(std::begin(kSeeds), std::end(kSeeds));
    rows.insert(rows.end(), std::begin(kOwnSeeds), std::end(kOwnSeeds));
    rows.insert(rows.end(), std::begin(kLaterSeeds), std::end(kLaterSeeds));
    for (const SeedRow& row : rows)
      if (std::find(seeds.begin(), seeds.end(), row.seed) == seeds.end()) seeds.push_back(row.seed);
    // KMV_SIM_TABLE=all: every seed that ever failed, beyond the rows CI runs.
    const char* table = std::getenv("KMV_SIM_TABLE");
    if (table && std::string(table) == "all") {
      for (uint64_t seed : kFailedSeeds)
        if (seed != 0) seeds.push_back(seed);
      for (uint64_t seed : kLaterFailedSeeds)
        if (seed != 0) seeds.push_back(seed);
    }
    // KMV_SIM_ROWS=N: the first N rows only.
    if (const char* rows = std::getenv("KMV_SIM_ROWS"))
      if (size_t(std::atoi(rows)) < seeds.size()) seeds.resize(size_t(std::atoi(rows)));
    // KMV_SIM_PART=k/n: the k-th of n parts of the rows (every n-th from the k-th), so
    // that CI runs them as n processes side by side.
    int partIndex = 0, parts = 1;
    if (const char* part = std::getenv("KMV_SIM_PART")) {
      const int k = std::atoi(part);
      const char* slash = std::strchr(part, '/');
      const int n = slash ? std::atoi(slash + 1) : 1;
      std::vector<uint64_t> mine;
      for (size_t i = 0; n > 0 && i < seeds.size(); ++i)
        if (int(i % size_t(n)) == k) mine.push_back(seeds[i]);
      seeds = mine;
      partIndex = k;
      parts = n;
    }
    // KMV_SIM_SPLIT_REPEATS=1: the binary's repetitions (CI runs each test twice in one
    // process) share the rows, each the next half, so that every row runs once a CI run
    // and the second repetition still follows whatever the first left behind.
    bool firstRepetition = true;
    if (std::getenv("KMV_SIM_SPLIT_REPEATS")) {
      static int repetition = 0;
      std::vector<uint64_t> half;
      for (size_t i = 0; i < seeds.size(); ++i)
        if (int(i % 2) == repetition % 2) half.push_back(seeds[i]);
      seeds = half;
      firstRepetition = repetition % 2 == 0;
      ++repetition;
    }
    // The part's seeds played twice, first (KMV_SIM_ROWS cuts them with the rest).
    if (firstRepetition && !std::getenv("KMV_SIM_ROWS")) {
      const size_t count = sizeof(kTwiceSeeds) / sizeof(kTwiceSeeds[0]);
      for (size_t i = 0; i < count; ++i)
        if (int(i % size_t(parts)) == partIndex) {
          seeds.insert(seeds.begin(), kTwiceSeeds[i]);
          twiceSeeds.insert(kTwiceSeeds[i]);
        }
    }
  }
  // KMV_SIM_TWICE=1: each seed is run twice, and the two runs must play one lesson.
  const bool twice = std::getenv("KMV_SIM_TWICE") != nullptr;
  size_t failed = 0, exceptions = 0;
  int rebuilds = 0;
  std::map<std::string, size_t> playedIn;  // lessons that played each action
  for (size_t i = 0; i < seeds.size(); ++i) {
    if (i > 0) {
      TearDown();
      SetUp();
    }
    const Verdict v = RunSeed(seeds[i]);
    for (const char* a : PlayedIn(v.cases)) ++playedIn[a];
    rebuilds += v.rebuilds;
    exceptions += v.exceptions.size();
    if (!Report(seeds[i], v)) ++failed;
    if (twice || twiceSeeds.count(seeds[i])) {
      TearDown();
      SetUp();
      const Verdict again = RunSeed(seeds[i]);
      if (!Report(seeds[i], again)) ++failed;
      ExpectOneLesson(seeds[i], v, again, !twice && kTwoLessonsAreAKnownFault);
    }
  }
  std::cout << "[sim] seeds " << seeds.size() << " failed " << failed << " rebuilds " << rebuilds
            << " named exceptions " << exceptions << std::endl;
  // Each action in at least one lesson in five, where the run is long enough to tell (a
  // part of CI's rows is not: run_seeds.sh and the shares over all parts tell there).
  for (const PlayedAction& a : ActionsPlayed()) {
    if (a.pending && !PlaysPendingFixes()) {
      std::cout << "[share] " << a.name << ": left out (KMV_SIM_PLAY_PENDING=0)" << std::endl;
      continue;
    }
    const size_t n = playedIn[a.name];
    std::cout << "[share] " << a.name << ": " << n << " of " << seeds.size() << std::endl;
    if (seeds.size() >= 100) EXPECT_GE(5 * n, seeds.size()) << a.name << " played in " << n << " of " << seeds.size() << " lessons";
  }
}


// The truth's duel turns where a gap move taken from no one turned the board's turn: what
// the students' boards take (their turn as the players know it) and what the trade costs a
// seated student, by where his own move lay. Each case starts a duel (101 black at the
// bottom seat, 104 white at the top, 103 seated nowhere) with a move of each side.
TEST(ClassroomSimTruthTest, AGapMoveThatTurnedTheTurnCostsOnlyWhatThePlayersBoardsTook) {
  struct Move {
    const char* sender;
    int side, x, y;
    bool inGap;
  };
  struct Case {
    const char* name;
    std::vector<Move> moves;   // after the duel's first two
    size_t boardMoves;         // the moves on the board at the end
    int playersSide;           // whose turn the students' boards show
    std::map<std::string, int> costs;
    int judgedOut;
  };
  const std::string inGap = std::string(kCostDuelTurn) + ", his move sent into a gap too";
  const std::vector<Case> cases = {
      // The black player's own move, heard, judges the gap move out and is taken.
      {"his own move heard judges the gap move out", {{"103", 0, 6, 10, true}, {"101", 0, 0, 8, false}}, 3, 1, {}, 1},
      // His own move in the gap too: the board refuses it, the students' boards take it.
      {"his own move in the gap too", {{"103", 0, 6, 10, true}, {"101", 0, 0, 8, true}}, 3, 1, {{inGap, 1}}, 0},
      // White moves out of turn as the players know it: the board takes it (its turn, after
      // the gap move), the students' boards refuse it, and so they refuse his next too,
      // which costs him nothing.
      {"the other side's move out of turn after it",
       {{"103", 0, 6, 10, true}, {"104", 1, 4, 10, false}, {"104", 1, 4, 8, false}}, 4, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, OwnMember> members = {{"101", {"stu101", 1, false}}, {"104", {"stu104", 0, false}},
                                                {"103", {"stu103", -1, false}}};
    OwnModel model("100", members, {});
    auto take = [&](const std::string& sender, OwnCommands commands, bool gap) {
      OwnRelayed m;
      m.senderId = m.named = sender;
      m.commands = std::move(commands);
      m.inGap = gap;
      model.Take(m, [](int, int, size_t, int) { return true; });
    };
    auto stone = [](int side, int x, int y) { return OwnCommand{51, {side, 0, 0, x, y}, {}, {}}; };
    take("100", {OwnCommand{67, {1, 1}, {}, {}}, OwnCommand{65, {3}, {}, {}}}, false);
    take("101", {stone(0, 16, 16)}, false);
    take("104", {stone(1, 4, 16)}, false);
    for (const Move& m : c.moves) take(m.sender, {stone(m.side, m.x, m.y)}, m.inGap);
    EXPECT_EQ(model.Boards().current.size(), c.boardMoves);
    EXPECT_EQ(model.Board().playersSide, c.playersSide);
    EXPECT_EQ(model.Costs(), c.costs);
    EXPECT_EQ(model.JudgedOut(), c.judgedOut);
  }
}


}  // namespace
