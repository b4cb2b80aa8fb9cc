/*
 * Pins down two things about the shared plain records: the values they hold right after
 * construction, and that copies own their data. The first two tests only construct records and
 * read them. The other three copy a record, then change, clear or destroy one side and check the
 * other, so a copy that shared strings or list elements would show up.
 */
#include "common/base_file_info.h"
#include "common/base_session_info.h"
#include "common/bill_records.h"
#include "common/call_records.h"
#include "common/case_records.h"
#include "common/classroom_records.h"
#include "common/evaluation_records.h"
#include "common/lesson_records.h"
#include "common/peer_info.h"
#include "common/update_info.h"

#include <gtest/gtest.h>

#include <memory>

// The records are declared without braces, so a number or flag has a defined value here only if
// the record itself sets one. Dropping such an initialiser would make these reads undefined rather
// than reliably zero.
TEST(SharedRecordsTest, DefaultsOfCallAndLessonRecords) {
  One2OneCallInfo call;
  EXPECT_TRUE(call.is_caller);
  EXPECT_EQ(call.invite_method, 1);
  EXPECT_EQ(call.audio_service, 1);
  EXPECT_EQ(call.data_service, 1);
  EXPECT_EQ(call.aux_value, 0);
  EXPECT_EQ(call.im_id, 0);
  EXPECT_EQ(call.peer_uid, 0);
  EXPECT_EQ(call.price, 0);
  EXPECT_TRUE(call.launch_from.empty());

  ChessCmdInfo cmd;
  EXPECT_EQ(cmd.cmdFlag, 1);
  // These eight fields start at 0, unlike cmdFlag, which starts at 1. A failure here shows the
  // value but not which field held it.
  for (int v : {cmd.cmdValue, cmd.code, cmd.param1, cmd.param2, cmd.param3, cmd.param4, cmd.param5,
                cmd.param6}) {
    EXPECT_EQ(v, 0);
  }
  EXPECT_TRUE(cmd.points.empty());

  CreateResult create;
  // Zero is not the neutral value throughout this record: both seat fields start at 1,
  // boardSizeCode at 2 and sourceIndex at -1, so clearing the record to zero bytes would not give
  // the same state.
  EXPECT_EQ(create.firstSeatNotTeacher, 1);
  EXPECT_EQ(create.secondSeatNotTeacher, 1);
  EXPECT_EQ(create.boardSizeCode, 2);
  EXPECT_EQ(create.sourceIndex, -1);
  EXPECT_EQ(create.sourceKind, 0);
  EXPECT_EQ(create.mode, 0);
  EXPECT_EQ(create.flag1, 0);

  StartCourseInfo start;
  EXPECT_EQ(start.curTime, 0);
  EXPECT_EQ(start.extraValue, 0);
  EXPECT_EQ(start.lessonCount, 0);

  UpdateInfo update;
  EXPECT_FALSE(update.popUp);
  EXPECT_FALSE(update.forceUpgrade);
  EXPECT_TRUE(update.updateLog.empty());
}

TEST(SharedRecordsTest, DefaultsOfPeopleAndSessionRecords) {
  PeerExtInfo peer;
  EXPECT_EQ(peer.id, 0);
  EXPECT_EQ(peer.currentStatus, 0);
  EXPECT_EQ(peer.priceOnline, 0);
  EXPECT_EQ(peer.trialBalance, 0);
  EXPECT_FALSE(peer.onlineStatus);
  EXPECT_FALSE(peer.isStar);
  EXPECT_TRUE(peer.name.empty());
  EXPECT_TRUE(peer.peerWideText.empty());
  EXPECT_EQ(peer.teachMinites, 0);
  EXPECT_TRUE(peer.tagList.empty());

  BaseSessionInfo session;
  EXPECT_FALSE(session.onTop);
  EXPECT_FALSE(session.quitByDismiss);
  EXPECT_EQ(session.unreadCount, 0);

  BaseFileInfo file;
  EXPECT_EQ(file.version, 0);
  EXPECT_EQ(file.chess_edu_type, 0);
  EXPECT_TRUE(file.chess_filename_extension.empty());

  BaseEvaluationInfo eval;
  EXPECT_EQ(eval.appraiseCnt, 0);
  EXPECT_EQ(eval.avgCourseAppraiseScore, 0);
  EXPECT_TRUE(eval.entries.empty());

  StudentCaseInfo demand;
  // Unlike the peer record above, whose id starts at 0, this one starts at -1, so one test for an
  // unset id does not serve both.
  EXPECT_EQ(demand.id, -1);
  EXPECT_FALSE(demand.isNew);
}

TEST(SharedRecordsTest, UpdateInfoCopyKeepsItsOwnLogLines) {
  UpdateInfo source;
  source.version = "2.4.6.0";
  source.updateLog = {"one", "two", "three"};
  UpdateInfo copy(source);
  source.updateLog.clear();
  source.version.clear();
  EXPECT_EQ(copy.updateLog, (std::list<std::string>{"one", "two", "three"}));
  EXPECT_EQ(copy.version, "2.4.6.0");
}

TEST(SharedRecordsTest, PeerExtInfoCopyDuplicatesEveryLayer) {
  // Held on the heap so that the source can be destroyed before the copy is read.
  auto source = std::make_unique<PeerExtInfo>();
  source->id = 42;
  source->name = "张三";
  source->peerWideText = L"wide";
  source->remarkName = "remark";
  source->tagList = {L"围棋", L"象棋"};
  source->verifyInfo = {L"verified"};
  source->onlineStatus = true;

  PeerExtInfo copy = *source;
  // Writes through the copy and checks the source; the destruction below tests the other
  // direction.
  copy.tagList[0] = L"changed";
  EXPECT_EQ(source->tagList[0], L"围棋");

  source.reset();  // the copy shares nothing with the destroyed source
  EXPECT_EQ(copy.id, 42);
  EXPECT_EQ(copy.name, "张三");
  EXPECT_EQ(copy.peerWideText, L"wide");
  EXPECT_EQ(copy.remarkName, "remark");
  EXPECT_EQ(copy.tagList, (std::vector<std::wstring>{L"changed", L"象棋"}));
  EXPECT_EQ(copy.verifyInfo, (std::vector<std::wstring>{L"verified"}));
  EXPECT_TRUE(copy.onlineStatus);
}

TEST(SharedRecordsTest, NestedCommandListsAreCopiedDeeply) {
  DecodedCommand command;
  command.code = 7;
  CommandParam param;
  param.intValue = 3;
  param.textValue = "text";
  command.params.push_back(param);

  DecodedCommand copy = command;
  // The element is changed before the list is cleared: a shared element would read "changed" in
  // the copy, and a shared list would leave it empty.
  command.params.front().textValue = "changed";
  command.params.clear();
  // Fatal on purpose, because calling front() on an empty list is undefined.
  ASSERT_EQ(copy.params.size(), 1u);
  EXPECT_EQ(copy.code, 7);
  EXPECT_EQ(copy.params.front().intValue, 3);
  EXPECT_EQ(copy.params.front().textValue, "text");

  ChessCmdInfo cmd;
  // The first number of each point is its kind, so the kinds are 1 and -1. Only the first point is
  // changed after the copy.
  cmd.points = {{1, 3, 4}, {-1, 0, 0}};
  ChessCmdInfo cmd_copy = cmd;
  cmd.points[0].kind = 0;
  EXPECT_EQ(cmd_copy.points[0].kind, 1);
  EXPECT_EQ(cmd_copy.points[1].kind, -1);
}
