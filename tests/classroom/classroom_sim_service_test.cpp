// A randomized simulation of classroom lessons and cuts of the teacher's connection, over
// the real classroom window (offscreen) and command store, the service double's lesson
// socket and storage host, and the task threads on a hand-moved clock. Each seed plays
// one lesson: the teacher places stones, clears, makes new boards and loads manuals (from
// hosts that answer, answer late or never); a seated and an unseated student send a
// heartbeat a second, stones and hands; in some lessons a hostile member sends what the
// window refuses of him in every envelope, floods past the bounds and byte copies of the
// teacher's messages and marks. The teacher's connection is cut anywhere: once, twice
// close together, right after it came back (while the record downloads), during a live
// manual load, during a sync, at the first entry, for good.
//
// Beside it the ground truth: every message the room relayed, in order, with the member
// who really sent it (an observer on the socket hears them as the room relays them), and
// the teacher who was never cut, who takes them live with their senders through the
// window's own gate (room_truth.h). After every rebuild and at the lesson's end:
//   I1  where no member sends in another's name, the teacher's boards (kind, the board
//       shown, the history) equal the never-cut teacher's, save what no design can tell
//       apart without a sender (marked below: a seated student's stone sent into the gap,
//       which an unseated student could have sent as it stands, and which the rebuild
//       therefore refuses);
//   I2  nothing the gate refuses of its sender is on his boards;
//   I3  each of his own stones is once in the room and once on his board;
//   I4  the room is out of the sync within its bound once the connection is back, and
//       closes only when the connection stays down 60 s;
//   I5  without hostile members, what every student took (the room's relay, as it came)
//       equals his boards.
//
// The teacher's stones, clears, new boards and manual loads are clicks on the window, as
// he makes them; the cuts are the double's (no close frame).
//
// CI runs the seeds of kSeeds (label classroom_sim). KMV_SIM_SEEDS=N runs N seeds from
// KMV_SIM_FROM (default 1) instead and prints each failing seed; every seed that ever
// failed is a row of kSeeds or, found in a run of many, of kFailedSeeds (KMV_SIM_TABLE=all
// runs those too).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/time.h"
#include "channel/ws_service.h"
#include "support/test_env.h"
#include "classroom/classroom_manager.h"
#include "classroom/classroom_window.h"
#include "classroom/model/chat_room_module.h"
#include "classroom/panels/class_student_item_form_ex.h"
#include "classroom/panels/classroom_left_basket_form_ex.h"
#include "classroom/panels/classroom_stu_select_form_ex.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "common/global_setting.h"
#include "common/gzip_file.h"
#include "game/class_online_go_board_form_ex.h"
#include "lesson/forms/class_online_tool_bar_form_ex.h"
#include "records/ui/create_chess_board_dialog.h"
#include "classroom_room_suite.h"
#include "classroom_window_access.h"
#include "testing/app/classroom_seat_ui.h"
#include "testing/app/msg_box_answer.h"
#include "testing/classroom_sim/lesson_script.h"
#include "testing/classroom_sim/room_truth.h"

namespace {

using namespace room_sim;
using Access = ClassRoomWindowTestAccess;
using classroom_seat_ui::ButtonIn;
constexpr int64_t kCourse = 6000000779LL;

// Every seed that ever failed stays here, with what it found.
struct SeedRow {
  uint64_t seed;
  const char* found;  // "" for the seeds that always passed
};
// What each found against the classroom before the sync was anchored on the teacher's own
// marks; a lesson's timing follows the machine as well as the seed, so a seed may find in
// one run what it missed in another.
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
    {179, "no rest: a member's message lost while the service relayed a flood (the clock ran on without the service)"},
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

// Every other seed that ever failed (of the runs of many seeds), in the order found; what
// they found is summed up above each run's seeds. CI runs the rows above.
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
    0};

// A member of the room on the lesson socket (what it sends is relayed to the room, itself
// too, and recorded; what it hears is kept in order).
using RoomSocket = SocketStudent;

// What one seed found.
struct Verdict {
  std::vector<std::string> failures;    // "I1 ...", "I2 ...", ...
  std::vector<std::string> exceptions;  // the marked exceptions met (I1, I5)
  int rebuilds = 0;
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
    for (const std::string& key : heldKeys_) {
      Service().Fetch("POST", "/__test/fault?path=" + ObjectPath(key) + "&kind=none");
      Service().Fetch("POST", "/__test/release?path=" + ObjectPath(key));
    }
    heldKeys_.clear();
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
    testenv::SpinUntil([&ran] {
      for (const auto& flag : ran)
        if (!*flag) return false;
      return true;
    });
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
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
  void Socket(const std::string& action) {
    Service().Fetch("POST", "/__test/socket?action=" + action + "&room=" + Room() +
                                "&user=" + TeacherId());
  }
  static std::string ObjectPath(const std::string& key) { return "/storage/objects/" + key; }

  // Stores a manual of the 19-line board at the storage host as the library's upload does:
  // its stones on the odd points of two rows; its URL.
  std::string StoreManual(const std::string& key, const Stones& stones, const QTemporaryDir& dir) {
    Commands commands = {{52, {I(2), CommandArg::Text(key)}}};
    for (const Stone& s : stones)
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

  // The window as the teacher sees it: the board log's boards and the board shown.
  static BoardView TeacherView(Access* window, Stones* onScreen) {
    ChessCommandManager* log = ChessCommandManager::GetInstance();
    BoardView view;
    view.kind = log->GetCurrentKind();
    ChessInfoVector pieces;
    log->GetCurrentPieces(view.kind, &pieces);
    for (const ChessInfo& p : pieces) view.shown.insert({p.x, p.y, p.kind});
    for (int i = 0; i < log->GetBoardCount(); ++i) {
      ChessInfoVector board;
      log->GetListPieces(&board, log->GetBoardCommands(i));
      Stones stones;
      for (const ChessInfo& p : board) stones.insert({p.x, p.y, p.kind});
      view.history.push_back(stones);
    }
    onScreen->clear();
    if (window->goBoard && window->boardSize == 19)
      for (int c = 0; c < 19; ++c)
        for (int r = 0; r < 19; ++r) {
          const int colour = window->goBoard->GoStoneColourAt(c, r);
          if (colour >= 0) onScreen->insert({c, r, colour});
        }
    return view;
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

  // The pacer's word of serial `pace` (no lesson message: the window passes it over).
  static std::string PaceWord(int pace) {
    return std::string(kPaceHead) + std::to_string(pace) + "\"}";
  }
  static constexpr const char* kPaceHead = "{\"type\":1,\"userId\":\"998\",\"msg\":\"pace ";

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

// The new-board dialog the window shows, if it shows one (a closed one waits for its
// deletion a while).
CreateChessBoardDialog* ShownBoardDialog(QWidget* window) {
  for (auto* dialog : window->findChildren<CreateChessBoardDialog*>())
    if (dialog->isVisible()) return dialog;
  return nullptr;
}

// The kinds of cut a lesson meets.
enum class CutPlan { kNone, kOne, kTwoClose, kRightAfterBack, kDuringLiveLoad, kDuringSync, kFirstEntry, kForGood };
const char* PlanName(CutPlan plan) {
  switch (plan) {
    case CutPlan::kNone: return "no cut";
    case CutPlan::kOne: return "one cut";
    case CutPlan::kTwoClose: return "two cuts close together";
    case CutPlan::kRightAfterBack: return "a cut while the record downloads";
    case CutPlan::kDuringLiveLoad: return "a cut during a live manual load";
    case CutPlan::kDuringSync: return "a cut during a sync";
    case CutPlan::kFirstEntry: return "a cut at the first entry";
    case CutPlan::kForGood: return "a cut for good";
  }
  return "";
}

Verdict ClassroomSimTest::RunSeed(uint64_t seed) {
  Verdict verdict;
  Rng rng(seed);
  const std::string teacher = TeacherId();
  const std::string host = Service().SocketHost();
  const bool hostile = rng.Chance(0.4);
  const bool floods = hostile && rng.Chance(0.1);
  const CutPlan plan = rng.Pick(std::vector<CutPlan>{
      CutPlan::kNone, CutPlan::kOne, CutPlan::kOne, CutPlan::kTwoClose, CutPlan::kRightAfterBack,
      CutPlan::kDuringLiveLoad, CutPlan::kDuringSync, CutPlan::kFirstEntry, CutPlan::kForGood});
  // A duel between two seated students in some lessons, drawn apart: the lessons the
  // seeds played before duels came stay what they were.
  Rng duelRng(seed ^ 0xD0E1D0E1ULL);
  const bool duel = duelRng.Chance(0.35);
  std::ostringstream where;
  where << "seed " << seed << " (" << PlanName(plan) << (hostile ? ", hostile member" : "")
        << (floods ? ", floods" : "") << (duel ? ", duel" : "") << ")";
  auto fail = [&](const std::string& what) { verdict.failures.push_back(what); };

  // The members: the seated student (bottom seat: black), the unseated one, the hostile
  // one, and in a duel's lesson the student on the top seat (white); the observer is no
  // member of the chat room and sends nothing.
  std::map<std::string, SimMember> members = {
      {"101", {"101", "stu101", 1, false}},
      {"102", {"102", "stu102", -1, false}},
      {"103", {"103", "stu103", -1, true}}};
  if (duel) members["104"] = {"104", "stu104", 0, false};
  for (const auto& m : members) {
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
  std::map<std::string, Stones> manualStones;  // url -> stones, for those that come
  std::vector<std::string> manualUrls;
  std::vector<int> manualHost;                 // 0 answers, 1 late, 2 never
  for (int k = 0; k < 3; ++k) {
    const std::string key = "sim" + std::to_string(seed) + "_" + std::to_string(k) + ".gz";
    Stones stones = {{2 * k + 1, 1, 0}, {2 * k + 1, 17, 1}, {2 * k + 7, 9, 0}};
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
  std::set<std::pair<int, int>> teacherSet(teacherPoints.begin(), teacherPoints.end());

  // The room's lesson so far, as an earlier session of the teacher left it: a 19-line
  // board with his black stone at 3-3.
  RoomSocket observer(host, Room(), "999");
  if (!observer.WaitConnected()) {
    fail("setup: the observer did not connect");
    return verdict;
  }
  std::vector<RelayedMessage> sent;  // what the simulation's members sent, in order
  auto sendAs = [&](RoomSocket* socket, const std::string& user, const std::string& text,
                    bool inGap, bool anothers) {
    socket->SendText(text);
    sent.push_back({text, user, inGap, anothers});
  };
  sendAs(&observer, teacher,
         Message(teacher, {{40, {I(2)}},
                           {67, {I(2), CommandArg::Text("第1局"), I(0),
                                 CommandArg::Text("{\"layout\":0,\"layoutIndex\":-1,\"order\":0,\"role\":2}")}},
                           StoneCommand(46, 0, 3, 3)}),
         false, false);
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

  // The cut's bookkeeping: the teacher's window is off the room from the block until his
  // socket is back.
  bool blocked = false;
  bool teacherOff = false;
  int64_t downSinceMs = -1, backAtMs = -1;
  int64_t nowMs = 0;
  bool anothersSent = false;
  bool forGood = false;
  bool syncingSeen = false;
  auto block = [&] {
    if (std::getenv("KMV_SIM_DEBUG")) fprintf(stderr, "[sim] %lld block\n", (long long)nowMs);
    Socket("block");
    blocked = true;
    teacherOff = true;
    downSinceMs = nowMs;
  };
  auto unblock = [&] {
    if (std::getenv("KMV_SIM_DEBUG")) fprintf(stderr, "[sim] %lld unblock\n", (long long)nowMs);
    Socket("unblock");
    blocked = false;
  };
  if (plan == CutPlan::kFirstEntry) block();

  // Ticks of 200 ms of the clock; each second every student's heartbeat.
  int tick = 0;
  // The late host's answers: (tick, key).
  std::vector<std::pair<int, std::string>> lateAnswers;
  auto answerLate = [&] {
    for (auto it = lateAnswers.begin(); it != lateAnswers.end();) {
      if (it->first > tick) {
        ++it;
        continue;
      }
      Service().Fetch("POST", "/__test/fault?path=" + ObjectPath(it->second) + "&kind=none");
      Service().Fetch("POST", "/__test/release?path=" + ObjectPath(it->second));
      it = lateAnswers.erase(it);
    }
  };
  auto heartbeats = [&] {
    sendAs(&seatedSocket, "101", Message("101", {{57, {I(1)}}}), teacherOff, false);
    sendAs(&unseatedSocket, "102", Message("102", {{57, {I(1)}}}), teacherOff, false);
    if (hostileSocket)
      sendAs(hostileSocket.get(), "103", Message("103", {{57, {I(1)}}}), teacherOff, false);
    if (topSocket) sendAs(topSocket.get(), "104", Message("104", {{57, {I(1)}}}), teacherOff, false);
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
  };
  auto step = [&] {
    if (tick % 5 == 0) heartbeats();
    answerLate();
    paced();
    Advance(200);
    nowMs += 200;
    ++tick;
    if (teacherOff && !blocked && TeacherOnSocket()) {
      teacherOff = false;
      backAtMs = nowMs;
    }
  };
  std::string unheard;
  auto relayedAll = [&] {
    // Every message of the simulation's members reached the observer (the teacher's own
    // come on their own).
    // A flooding member's messages may be dropped by the service under its flood: what
    // the room relayed of them is what the observer heard.
    std::map<std::string, int> waiting;
    size_t expected = 0;
    for (const RelayedMessage& m : sent)
      if (!(floods && m.senderId == "103")) {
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

  // The window, as the entry opens it.
  ClassroomManager::GetInstance()->EnterRoom(kCourse);
  if (!AdvanceUntil([] { return FindClassRoomWindow() != nullptr; }, 20000)) {
    fail("setup: no classroom window");
    return verdict;
  }
  Access* window = Access::Of(FindClassRoomWindow());
  if (plan == CutPlan::kFirstEntry) {
    for (int i = 0; i < rng.Between(5, 25); ++i) step();
    unblock();
  }
  if (!AdvanceUntil(TeacherOnSocket, 30000)) {
    fail("setup: the teacher's window did not reach the room");
    return verdict;
  }
  teacherOff = false;
  // The first sync; the teacher keeps the board the earlier session left.
  const int64_t enteredMs = nowMs;
  for (int i = 0; i < 600 && window->IsSyncing(); ++i) {
    step();
    child_ui::AnswerMsgBox(QStringLiteral("是否将棋盘改为初始状态？"), QStringLiteral("否"));
  }
  if (window->IsSyncing()) {
    fail("I4 the first sync did not end within 120 s of the connection");
    return verdict;
  }
  (void)enteredMs;
  (void)QTest::qWaitFor(
      [] { return child_ui::AnswerMsgBox(QStringLiteral("是否将棋盘改为初始状态？"), QStringLiteral("否")); },
      300);
  auto* start = window->findChild<QAbstractButton*>("btn_startclassroom");
  if (!start || !QTest::qWaitFor([&] { return start->isEnabled() && start->isVisible(); }, 10000)) {
    fail("setup: the class button is not there");
    return verdict;
  }
  QTest::mouseClick(start, Qt::LeftButton);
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
    QTest::mouseClick(window->goSeatPanel->add_button(top), Qt::LeftButton);
    ClassroomStuSelectFormEx* popup = window->studentSelectPopup;
    ClassStudentItemFormEx* tile = nullptr;
    for (int i = 0; popup && i < popup->TileCount(); ++i)
      if (popup->TileAt(i)->GetAccount() == m.second.account) tile = popup->TileAt(i);
    if (!tile) {
      fail("setup: the student list does not offer " + m.second.account);
      return verdict;
    }
    QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    const PeerBaseInfo& seat = top ? window->goSeatPanel->top_seat() : window->goSeatPanel->bottom_seat();
    if (seat.accId != m.second.account) {
      fail("setup: " + m.second.account + " did not take his seat");
      return verdict;
    }
  }
  // The black stone tool.
  QTest::mouseClick(window->toolBar->tool_group()->button(2), Qt::LeftButton);

  auto live = [&] {
    return !window->IsSyncing() && !ClassRoomWindow::s_classRoomClosing &&
           !window->manualImportMask->isVisible();
  };
  // The teacher's hand: clicks on the window.
  size_t teacherNext = 0, seatedNext = 0, refusedNext = 0;
  auto teacherStone = [&] {
    if (teacherNext >= teacherPoints.size() || !window->goBoard || window->boardSize != 19) return;
    const auto p = teacherPoints[teacherNext++];
    if (std::getenv("KMV_SIM_DEBUG")) fprintf(stderr, "[sim] %lld teacher stone %d,%d\n", (long long)nowMs, p.first, p.second);
    const QPoint at = window->goBoard->mapTo(window->Window(), window->goBoard->GridCentre(p.first, p.second));
    QTest::mousePress(window->Window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(window->Window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::sendPostedEvents();
  };
  auto toolButton = [&](const char* name) {
    auto* button = window->toolBar->findChild<QAbstractButton*>(name);
    if (button && button->isVisible() && button->isEnabled()) QTest::mouseClick(button, Qt::LeftButton);
    return button != nullptr;
  };
  auto teacherNewBoard = [&] {
    toolButton("btn_new_game");
    CreateChessBoardDialog* dialog = nullptr;
    if (!QTest::qWaitFor([&] { return (dialog = ShownBoardDialog(window->Window())) != nullptr; }, 2000))
      return;
    dialog->linesList()->setCurrentIndex(dialog->linesList()->findText(QStringLiteral("19路")));
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents();
  };
  auto teacherManual = [&] {
    const size_t k = size_t(rng.Between(0, 2));
    const std::string url = manualUrls[k];
    // The library's dialog, which start-up installs, is stood in for by one that picks
    // the manual at once.
    SetManualLoadDialogOpener([url](bool, ManualLoadedCallback done, QWidget*) {
      done(L"谱", url, 0, 1, 1);
    });
    toolButton("btn_loadchess");
    SetManualLoadDialogOpener(nullptr);
    // The late host answers a few seconds on.
    if (manualHost[k] == 1) lateAnswers.push_back({tick + rng.Between(3, 20), url.substr(url.rfind('/') + 1)});
  };

  // A student's stone, the hostile member's message.
  auto hostileMessage = [&] {
    const std::string refusedPayload = lesson_traffic::Payload(
        rng.Pick(std::vector<Commands>{{{59, {I(2)}}},
                                       {{67, {I(2), CommandArg::Text("x"), I(0), CommandArg::Text("{}")}}},
                                       {{70, {I(1), I(5)}}},
                                       {{71, {CommandArg::Text(manualUrls[0])}}}}));
    const int what = rng.Between(0, 5);
    if (what <= 2) {
      const auto envelopes = HostileEnvelopes("103", teacher, refusedPayload);
      const HostileEnvelope& e = rng.Pick(envelopes);
      sendAs(hostileSocket.get(), "103", e.text, teacherOff, e.anothers);
      anothersSent = anothersSent || e.anothers;
    } else if (what == 3) {
      // A byte copy of one of the teacher's messages (his marks among them), in his own
      // envelope.
      std::vector<std::string> own;
      for (const std::string& text : observer.Heard()) {
        std::string named;
        LessonCommandList commands;
        Json::Value message;
        if (json_util::ParseJson(text, message) && message.isObject() &&
            json_util::GetString(message, "userId") == teacher && message["msg"].isString())
          own.push_back(message["msg"].asString());
      }
      if (own.empty()) return;
      sendAs(hostileSocket.get(), "103", Envelope("103", rng.Pick(own)), teacherOff, false);
    } else if (what == 4 && refusedNext < refusedPoints.size()) {
      const auto p = refusedPoints[refusedNext++];
      sendAs(hostileSocket.get(), "103", Message("103", {StoneCommand(51, 0, p.first, p.second)}),
             teacherOff, false);
    } else if (what == 5 && rng.Chance(0.1)) {
      // In the teacher's name: the room's own traffic cannot tell it from his.
      sendAs(hostileSocket.get(), "103", Envelope(teacher, refusedPayload), teacherOff, true);
      anothersSent = true;
    }
  };
  int sentinels = 0;
  std::string sentinel;
  auto flood = [&] {
    if (rng.Chance(0.5)) {
      for (int i = 0; i < 4097; ++i)
        sendAs(hostileSocket.get(), "103", Message("103", {{59, {I(2)}}}), teacherOff, false);
    } else {
      const std::string big = Message("103", {{59, {I(2), CommandArg::Text(std::string(1000000, 'x'))}}});
      for (int i = 0; i < 9; ++i) sendAs(hostileSocket.get(), "103", big, teacherOff, false);
    }
    // The clock waits for the service to have relayed the flood: the double relays it on
    // one thread, as fast as the machine lets it, while the clock of the window's timers
    // (a handshake's, the sync's) would otherwise run on without it. A heartbeat of the
    // flooding member with a serial of its own, sent last, tells when the room relayed
    // all of it, to the observer and to the teacher's window when it is in the room.
    const std::string probe = lesson_traffic::Payload({{57, {I(1), I(1000000 + ++sentinels)}}});
    sendAs(hostileSocket.get(), "103", Envelope("103", probe), teacherOff, false);
    const std::string probeText = Envelope("103", probe);
    (void)QTest::qWaitFor(
        [&] {
          const auto& heard = observer.Heard();
          return std::find(heard.begin(), heard.end(), probeText) != heard.end();
        },
        120000);
    if (!teacherOff) (void)QTest::qWaitFor([&] { return WindowHeard(probe); }, 120000);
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
    sendAs(&seatedSocket, "101", Envelope("101", sentinel), teacherOff, false);
    for (int64_t spent = 0; spent < limitMs; spent += 200) {
      CommandManager* commands = CommandManager::GetInstance();
      if (relayedAll() && windowHeardSentinel() && observerHeardOwn() && !window->IsSyncing() && !commands->IsHoldingIncoming() &&
          commands->HeldMessageCount() == 0 && commands->GetPendingSend().empty() &&
          commands->UnechoedCount() == 0)
        return true;
      // What the double relays arrives through the event loop, to each member's socket on
      // its own (the window's may lag behind the observer's on a loaded machine): wait for
      // it, not for time.
      (void)QTest::qWaitFor([&] { return relayedAll() && windowHeardSentinel(); }, 1000);
      paced();
      Advance(200);
      nowMs += 200;
    }
    return false;
  };
  auto check = [&](const std::string& when) {
    // Long enough for two live loads from hosts that never answer, one after the other
    // (each holds the room's messages for its 20 s), and a sync between them.
    if (!settle(90000)) {
      if (relayedAll() && !window->IsSyncing() && CommandManager::GetInstance()->UnechoedCount() > 0) {
        fail("I3 " + when + ": " + std::to_string(CommandManager::GetInstance()->UnechoedCount()) +
             " of his own messages never came back from the room");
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
    // The ground truth in the room's order: each relayed message with its real sender.
    std::vector<RelayedMessage> relayed;
    std::vector<RelayedMessage> pending = sent;
    for (const std::string& text : observer.Heard()) {
      auto it = std::find_if(pending.begin(), pending.end(),
                             [&](const RelayedMessage& m) { return m.text == text; });
      if (it != pending.end()) {
        relayed.push_back(*it);
        pending.erase(it);
      } else {
        relayed.push_back({text, teacher, false, false});
      }
    }
    Stones onScreen;
    BoardView seen = TeacherView(window, &onScreen);
    // The gap is the window's: what it never heard live, whenever it was sent (while it
    // was off the room, a loss it noticed before the cut, a message on its way as the
    // connection went). Only the record gives the rebuild those, and the record keeps no
    // sender.
    // How many of the places the window heard hold each payload. Where the room relayed a
    // payload more often than the window heard it (a member repeats his bytes, or forges
    // another's envelope around them), those it did not hear are taken to be the members'
    // sent into the cut, the earliest first: the window hears whatever comes once its socket
    // is back.
    std::map<uint64_t, int> heardCount;
    {
      const HeardPlaces& heard = CommandManager::GetInstance()->Heard();
      for (int64_t p = 0; p < heard.End(); ++p) {
        uint64_t digest = 0;
        bool own = false;
        if (heard.Heard(p, &digest, &own)) ++heardCount[digest];
      }
    }
    std::vector<bool> neverHeard(relayed.size(), false);
    {
      std::map<uint64_t, std::vector<size_t>> byDigest;
      for (size_t i = 0; i < relayed.size(); ++i) {
        Json::Value message;
        std::string msg, payload;
        if (!json_util::ParseJson(relayed[i].text, message) || !message.isObject() ||
            !classroom_record::LessonMessageOf(message, &msg) ||
            classroom_record::ReadRecordPayload(msg, &payload) != classroom_record::RecordPayload::kPlace)
          continue;
        byDigest[HeardPlaces::Digest(payload)].push_back(i);
      }
      for (auto& entry : byDigest) {
        std::vector<size_t>& places = entry.second;
        // The teacher's own come back to his window whenever they are sent: they are the
        // last taken as unheard.
        auto order = [&](size_t i) { return relayed[i].senderId == teacher ? 2 : relayed[i].inGap ? 0 : 1; };
        std::stable_sort(places.begin(), places.end(), [&](size_t a, size_t b) { return order(a) < order(b); });
        const int heardTimes = heardCount[entry.first];
        for (size_t k = 0; k + heardTimes < places.size(); ++k) neverHeard[places[k]] = true;
      }
    }
    RoomModel truth(Taker::kNeverCut, teacher, members, manualStones);
    RoomModel rebuilt(Taker::kRebuilt, teacher, members, manualStones);
    RoomModel students(Taker::kStudent, teacher, members, manualStones);
    for (size_t i = 0; i < relayed.size(); ++i) {
      const RelayedMessage& m = relayed[i];
      const bool unheard = m.senderId != teacher && neverHeard[i];
      truth.Take(m, unheard);
      rebuilt.Take(m, unheard);
      students.Take(m, unheard);
    }
    // The marked exceptions: where the rebuild, judging the gap's messages as from no one,
    // cannot give back what the never-cut teacher took with their senders. A seated
    // student's stone sent into the gap reads the same as an unseated student's there, so
    // the rebuild refuses both (what it cannot place stays refused); a move of the side to
    // move in a duel that runs is the duel's, whoever sent it. Such points are left out of
    // the comparison with the students (I5) on both sides; I1 holds the teacher's boards
    // to the rebuild's model itself.
    auto points = [](const BoardView& view) {
      std::set<Stone> all(view.shown.begin(), view.shown.end());
      for (const Stones& h : view.history) all.insert(h.begin(), h.end());
      return all;
    };
    const std::set<Stone> truthStones = points(truth.View());
    const std::set<Stone> rebuiltStones = points(rebuilt.View());
    std::set<std::pair<int, int>> excepted;
    for (const Stone& st : truthStones)
      if (!rebuiltStones.count(st)) excepted.insert({std::get<0>(st), std::get<1>(st)});
    for (const Stone& st : rebuiltStones)
      if (!truthStones.count(st)) excepted.insert({std::get<0>(st), std::get<1>(st)});
    for (const auto& p : excepted) {
      const bool refused = truthStones.count({p.first, p.second, 0}) || truthStones.count({p.first, p.second, 1});
      verdict.exceptions.push_back(when + ": the stone at " + std::to_string(p.first) + "," +
                                   std::to_string(p.second) + ", its message judged with no sender, " +
                                   (refused ? "refused" : "taken"));
    }
    auto except = [&](BoardView view) {
      auto drop = [&](Stones* stones) {
        for (const Stone& st : Stones(*stones))
          if (excepted.count({std::get<0>(st), std::get<1>(st)})) stones->erase(st);
      };
      drop(&view.shown);
      for (Stones& h : view.history) drop(&h);
      // A board that took only such stones took nothing on one side, and a board that
      // took nothing stays out of the history: empty boards of the history are left out
      // on both sides where an exception was met.
      if (!excepted.empty())
        view.history.erase(std::remove_if(view.history.begin(), view.history.end(),
                                          [](const Stones& h) { return h.empty(); }),
                           view.history.end());
      return view;
    };
    // A clear forged in the teacher's name on a duel's board enters the log, whose replay
    // clears, while the board's rules keep a duel's stones: outside what is judged here.
    if (onScreen != seen.shown && seen.kind == 2 && !anothersSent)
      fail("I1 " + when + ": the board shown " + Describe(onScreen) + " is not the log's " +
           Describe(seen.shown));
    // Who sent a stone to a point, and whether into the gap.
    auto whose = [&](const Stone& s) {
      for (const RelayedMessage& m : relayed) {
        std::string named;
        LessonCommandList commands;
        if (!ReadLive(m.text, &named, &commands)) continue;
        for (const LessonCommand& c : commands)
          if ((c.code == 46 || c.code == 51) && c.args.size() == 5 &&
              c.args[3].intValue == std::get<0>(s) && c.args[4].intValue == std::get<1>(s))
            return (m.senderId == teacher ? std::string("teacher") : "member " + m.senderId) +
                   (m.inGap ? " in the gap" : "");
      }
      return std::string("manual");
    };
    if (std::getenv("KMV_SIM_DEBUG")) {
      for (const RelayedMessage& m : relayed) {
        std::string named;
        LessonCommandList commands;
        if (!ReadLive(m.text, &named, &commands)) continue;
        std::cout << "[relayed] " << m.senderId << (m.inGap ? " gap" : "")
                  << (named != m.senderId ? " named " + named : std::string()) << ":";
        for (const LessonCommand& c : commands) {
          std::cout << " " << c.code;
          if ((c.code == 46 || c.code == 51) && c.args.size() == 5)
            std::cout << "@" << c.args[3].intValue << "," << c.args[4].intValue;
        }
        std::cout << "\n";
      }
      const ChessCmdInfoVector* board = ChessCommandManager::GetInstance()->FindBoard(seen.kind);
      if (board) {
        std::cout << "[log]";
        for (const ChessCmdInfo& c : board->cmds) {
          std::cout << " " << c.code;
          if (c.code == 46 || c.code == 51) std::cout << "@" << c.param5 << "," << c.param6;
        }
        std::cout << "\n";
      }
    }
    if (!anothersSent && seen != rebuilt.View())
      fail("I1 " + when + ": the teacher's boards differ from the never-cut teacher's, the gap's "
           "messages judged with no sender:" + Differences(seen, rebuilt.View(), whose) + "; his " +
           Describe(seen));
    // I2: no stone the live gate (or a duel's board) refuses of its sender, save a duel's
    // move the rebuild takes with no sender, marked above. Every stone of the lesson has a
    // point of its own.
    // Where a member sent traffic in another's name, the window took some of it as the
    // teacher's own (a manual load, a clear, a step back) and the models cannot follow its
    // boards: whose turn it was in a duel is then the window's board's to say, for a seated
    // student's move, and a member's move the window never heard live may have been a
    // running duel's move of the side to move at the rebuild, whatever the models say.
    std::set<std::pair<int, int>> noSenderMoves;
    if (anothersSent && duel)
      for (size_t i = 0; i < relayed.size(); ++i) {
        std::string named;
        LessonCommandList commands;
        const auto member = members.find(relayed[i].senderId);
        const bool seated = member != members.end() && member->second.seat >= 0;
        if (relayed[i].senderId == teacher || !(seated || neverHeard[i]) ||
            !ReadLive(relayed[i].text, &named, &commands))
          continue;
        for (const LessonCommand& c : commands)
          if (c.code == 51 && c.args.size() == 5) noSenderMoves.insert({c.args[3].intValue, c.args[4].intValue});
      }
    for (const Stone& st : points(seen))
      if (truth.RefusedPoints().count({std::get<0>(st), std::get<1>(st)}) &&
          !truth.TakenPoints().count({std::get<0>(st), std::get<1>(st)}) &&
          !noSenderMoves.count({std::get<0>(st), std::get<1>(st)}) && !rebuiltStones.count(st)) {
        fail("I2 " + when + ": a stone the gate refuses of its sender is on his boards at " +
             std::to_string(std::get<0>(st)) + "," + std::to_string(std::get<1>(st)) + " (" + whose(st) +
             "): " + Describe(seen));
        break;
      }
    // I3: each of his stones once in the room and once in his board's log.
    std::map<std::pair<int, int>, int> inRoom;
    for (const RelayedMessage& m : relayed) {
      std::string named;
      LessonCommandList commands;
      if (m.senderId != teacher || !ReadLive(m.text, &named, &commands)) continue;
      for (const LessonCommand& c : commands)
        if (c.code == 46 && c.args.size() == 5 && teacherSet.count({c.args[3].intValue, c.args[4].intValue}))
          ++inRoom[{c.args[3].intValue, c.args[4].intValue}];
    }
    for (const auto& p : inRoom)
      if (p.second > 1)
        fail("I3 " + when + ": his stone at " + std::to_string(p.first.first) + "," +
             std::to_string(p.first.second) + " is " + std::to_string(p.second) + " times in the room");
    const ChessCmdInfoVector* current = ChessCommandManager::GetInstance()->FindBoard(seen.kind);
    if (current) {
      std::map<std::pair<int, int>, int> inLog;
      for (const ChessCmdInfo& c : current->cmds)
        if (c.code == 46 && teacherSet.count({c.param5, c.param6})) ++inLog[{c.param5, c.param6}];
      for (const auto& p : inLog)
        if (p.second > 1)
          fail("I3 " + when + ": his stone at " + std::to_string(p.first.first) + "," +
               std::to_string(p.first.second) + " is " + std::to_string(p.second) + " times in his log");
    }
    // I5: without hostile members, what the students took is his.
    if (!hostile && !anothersSent && except(seen) != except(students.View()))
      fail("I5 " + when + ": his boards differ from the students':" +
           Differences(except(seen), except(students.View()), whose));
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
    const auto& heard = observer.Heard();
    for (; observerRead < heard.size(); ++observerRead) {
      std::string named;
      LessonCommandList commands;
      if (!ReadLive(heard[observerRead], &named, &commands) || named != teacher) continue;
      for (const LessonCommand& c : commands)
        if (c.code == 65 && !c.args.empty() && c.args[0].type == 0 && c.args[0].intValue == 3) {
          ++observerRead;
          return true;
        }
    }
    return false;
  };
  auto duelTick = [&](int t) {
    if (!duel) return;
    if (duelStage == DuelStage::kNone && t >= duelStartAt && live()) {
      QPushButton* start = ButtonIn(window->Window(), "frame_start", "btn_startchess");
      if (!start) return;
      QTest::mouseClick(start, Qt::LeftButton);
      CreateChessBoardDialog* dialog = nullptr;
      if (!QTest::qWaitFor([&] { return (dialog = ShownBoardDialog(window->Window())) != nullptr; }, 2000))
        return;
      if (dialog->modeList()->currentText() != QStringLiteral("对弈模式"))
        fail("setup: the duel's dialog offers " + dialog->modeList()->currentText().toStdString());
      if (std::getenv("KMV_SIM_DEBUG")) fprintf(stderr, "[sim] %lld duel start\n", (long long)nowMs);
      QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
      QCoreApplication::sendPostedEvents();
      duelStage = DuelStage::kStartClicked;
    } else if (duelStage == DuelStage::kStartClicked) {
      if (roomHeardDuelStart()) {
        if (std::getenv("KMV_SIM_DEBUG")) fprintf(stderr, "[sim] %lld duel runs\n", (long long)nowMs);
        duelStage = DuelStage::kRuns;
      }
    } else if (duelStage == DuelStage::kRuns) {
      if (t >= duelOverAt && live()) {
        QPushButton* over = ButtonIn(window->Window(), "frame_start", "btn_overchess");
        if (!over) return;
        if (std::getenv("KMV_SIM_DEBUG")) fprintf(stderr, "[sim] %lld duel over\n", (long long)nowMs);
        QTest::mouseClick(over, Qt::LeftButton);
        duelStage = DuelStage::kOverClicked;
      } else if (duelRng.Chance(0.15)) {
        const bool stray = duelRng.Chance(0.1);
        const int side = stray ? 1 - duelSide : duelSide;
        std::vector<std::pair<int, int>>& pool = stray ? refusedPoints : side == 0 ? seatedPoints : whitePoints;
        size_t& next = stray ? refusedNext : side == 0 ? seatedNext : whiteNext;
        if (next >= pool.size()) return;
        const auto p = pool[next++];
        const std::string id = side == 0 ? "101" : "104";
        if (std::getenv("KMV_SIM_DEBUG"))
          fprintf(stderr, "[sim] %lld duel move %s %d,%d%s\n", (long long)nowMs, id.c_str(), p.first,
                  p.second, stray ? " out of turn" : "");
        sendAs(side == 0 ? &seatedSocket : topSocket.get(), id,
               Message(id, {StoneCommand(51, side, p.first, p.second)}), teacherOff, false);
        if (!stray) duelSide = 1 - duelSide;
      }
    }
  };
  // Before the duel's start the teacher's board is his.
  auto teacherHasTheBoard = [&] { return duelStage == DuelStage::kNone; };

  // The lesson: 20 to 40 seconds, the cut where the plan puts it.
  const int seconds = rng.Between(20, 40);
  const int cutAt = rng.Between(2, seconds / 2) * 5;
  const int downTicks = plan == CutPlan::kForGood ? 305 : rng.Between(10, 60);
  const bool twoCuts = plan == CutPlan::kTwoClose || plan == CutPlan::kRightAfterBack ||
                       plan == CutPlan::kDuringSync;
  int cutsLeft = plan == CutPlan::kNone || plan == CutPlan::kFirstEntry ? 0 : twoCuts ? 2 : 1;
  int unblockAt = -1;
  bool waitingRebuild = plan == CutPlan::kFirstEntry;
  if (waitingRebuild) {
    // The first entry's sync has ended: checked as a rebuild.
    ++verdict.rebuilds;
    check("after the first entry's sync");
    waitingRebuild = false;
    downSinceMs = -1;
  }
  for (int t = 0; t < seconds * 5 || blocked || teacherOff || waitingRebuild || !lateAnswers.empty(); ++t) {
    if (t > seconds * 5 + 1000) {
      fail("I4 the room never came back to rest");
      break;
    }
    // The plan's first cut.
    if (cutsLeft > 0 && t == cutAt && !blocked) {
      if (plan == CutPlan::kDuringLiveLoad && live() && teacherHasTheBoard()) teacherManual();
      block();
      --cutsLeft;
      unblockAt = t + downTicks;
    }
    if (blocked && t >= unblockAt && plan != CutPlan::kForGood) unblock();
    if (plan == CutPlan::kForGood && blocked && nowMs - downSinceMs > 90000) {
      forGood = true;
      break;
    }
    // The second: while the record downloads (right as the connection is back), during
    // the sync, or soon after the first.
    if (cutsLeft == 1 && twoCuts && !blocked && !teacherOff && backAtMs >= 0 &&
        ((plan == CutPlan::kRightAfterBack && nowMs - backAtMs <= 200) ||
         (plan == CutPlan::kDuringSync && window->IsSyncing() && rng.Chance(0.3)) ||
         (plan == CutPlan::kTwoClose && nowMs - backAtMs < 3000 && rng.Chance(0.2)))) {
      block();
      --cutsLeft;
      unblockAt = t + rng.Between(5, 40);
    }
    // The members.
    if (rng.Chance(0.08) && seatedNext < seatedPoints.size() && teacherHasTheBoard()) {
      const auto p = seatedPoints[seatedNext++];
      sendAs(&seatedSocket, "101", Message("101", {StoneCommand(51, 0, p.first, p.second)}), teacherOff, false);
    }
    if (rng.Chance(0.03))
      sendAs(&seatedSocket, "101", Message("101", {{62, {CommandArg::Text("stu101"), I(rng.Between(0, 1))}}}),
             teacherOff, false);
    if (rng.Chance(0.03))
      sendAs(&unseatedSocket, "102", Message("102", {{62, {CommandArg::Text("stu102"), I(rng.Between(0, 1))}}}),
             teacherOff, false);
    if (hostile && rng.Chance(0.04) && refusedNext < refusedPoints.size()) {
      const auto p = refusedPoints[refusedNext++];
      sendAs(&unseatedSocket, "102", Message("102", {StoneCommand(51, 0, p.first, p.second)}), teacherOff, false);
    }
    if (hostile && rng.Chance(0.1)) hostileMessage();
    if (floods && t == seconds * 5 / 2) flood();
    duelTick(t);
    // The teacher, while his room is his (a click into a cut not noticed yet included).
    if (live()) {
      if (rng.Chance(0.1) && teacherHasTheBoard()) teacherStone();
      if (rng.Chance(0.015) && teacherHasTheBoard()) toolButton("btn_clearchess");
      if (rng.Chance(0.01) && teacherHasTheBoard()) teacherNewBoard();
      if (rng.Chance(0.01) && teacherHasTheBoard()) teacherManual();
    }
    const bool wasSyncing = window->IsSyncing();
    syncingSeen = syncingSeen || wasSyncing;
    step();
    // I4: out of the sync within its bound once back; never closed while it may come back.
    if (ClassRoomWindow::s_classRoomClosing) {
      if (!(blocked || teacherOff) || nowMs - downSinceMs < 60000)
        fail("I4 the room closed after " + std::to_string((nowMs - downSinceMs) / 1000) +
             " s down (" + (blocked ? "down" : "back") + ")");
      break;
    }
    if (!teacherOff && backAtMs >= 0 && window->IsSyncing() && nowMs - backAtMs > 60000) {
      fail("I4 the room is still syncing 60 s after the connection came back (on the socket " +
           json_util::CompactUtf8(FetchJson("/__test/socket")[Room()]) + ")");
      break;
    }
    if (downSinceMs >= 0 && !blocked && !teacherOff && !window->IsSyncing() &&
        (syncingSeen || nowMs - backAtMs >= 5000)) {
      // A rebuild ended.
      ++verdict.rebuilds;
      syncingSeen = false;
      downSinceMs = -1;
      check("after rebuild " + std::to_string(verdict.rebuilds) + " at " + std::to_string(nowMs / 1000) + " s");
    }
    waitingRebuild = downSinceMs >= 0 && !blocked;
  }
  if (plan == CutPlan::kForGood) {
    // Down 60 s and more: the countdown gives up and the room closes.
    if (forGood || !ClassRoomWindow::s_classRoomClosing)
      fail("I4 the room did not close though its connection stayed down 90 s");
    child_ui::AnswerMsgBox(QStringLiteral("重新连接失败，即将离开教室"), QStringLiteral("我知道了"));
  } else if (!ClassRoomWindow::s_classRoomClosing) {
    check("at the lesson's end");
  }
  for (std::string& f : verdict.failures) f = where.str() + ": " + f;
  for (std::string& e : verdict.exceptions) e = where.str() + ": " + e;
  return verdict;
}

// Runs `seeds`, each a lesson of its own in a fresh room; the failures of each.
TEST_F(ClassroomSimTest, LessonsAndCutsKeepTheRoomsInvariants) {
  std::vector<uint64_t> seeds;
  if (const char* count = std::getenv("KMV_SIM_SEEDS")) {
    const char* from = std::getenv("KMV_SIM_FROM");
    const uint64_t first = from ? std::strtoull(from, nullptr, 10) : 1;
    for (uint64_t i = 0; i < std::strtoull(count, nullptr, 10); ++i) seeds.push_back(first + i);
  } else {
    for (const SeedRow& row : kSeeds) seeds.push_back(row.seed);
    // KMV_SIM_TABLE=all: every seed that ever failed, beyond the rows CI runs.
    const char* table = std::getenv("KMV_SIM_TABLE");
    if (table && std::string(table) == "all")
      for (uint64_t seed : kFailedSeeds)
        if (seed != 0) seeds.push_back(seed);
  }
  size_t failed = 0, exceptions = 0;
  int rebuilds = 0;
  for (size_t i = 0; i < seeds.size(); ++i) {
    if (i > 0) {
      TearDown();
      SetUp();
    }
    const Verdict v = RunSeed(seeds[i]);
    rebuilds += v.rebuilds;
    exceptions += v.exceptions.size();
    for (const std::string& e : v.exceptions) std::cout << "[exception] " << e << "\n";
    if (!v.failures.empty()) {
      ++failed;
      std::cout << "[failed seed] " << seeds[i] << "\n";
      for (const std::string& f : v.failures) ADD_FAILURE() << f;
    }
    std::cout << "[seed] " << seeds[i] << " rebuilds " << v.rebuilds << " failures "
              << v.failures.size() << std::endl;
  }
  std::cout << "[sim] seeds " << seeds.size() << " failed " << failed << " rebuilds " << rebuilds
            << " marked exceptions " << exceptions << std::endl;
}

}  // namespace
