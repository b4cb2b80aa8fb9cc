// The student's invitation as the teacher's client reads it: every member the student
// writes lands in the teacher's call record.
#include <gtest/gtest.h>

#include "call/invite_extra.h"
#include "testing/student/student_call.h"

namespace {

// Writes a filled-in call card as invitation text, reads it back with the teacher's
// ReadInviteExtra and compares the resulting call record member by member. It runs once for each
// invite method, with a new record each time, so no value can be left over from the pass before.
TEST(StudentInvitationTest, TheTeachersReaderTakesEveryMemberTheStudentWrites) {
  for (int method : {0, 1}) {
    student::CallCard card;
    card.studentId = 8589934593;  // above 32 bits
    card.studentName = "模拟学生";
    card.headUrl = "https://127.0.0.1/head.png";
    card.nimAccount = "stu_nim";
    card.gradeName = "三年级";
    card.teacherName = "演示老师";
    card.rank = "5段";
    card.price = 12;
    card.balance = 356.5;
    card.imId = 9001;
    card.subjectId = 1047;
    card.chessBoardType = 2;
    card.inviteMethod = method;
    card.dataService = 2;
    card.audioService = 0;

    One2OneCallInfo info;
    ReadInviteExtra(info, student::InvitationText(card));
    EXPECT_FALSE(info.is_caller);
    // The id is 2^33 + 1, so a reader that kept only 32 bits would give 1.
    EXPECT_EQ(info.peer_uid, 8589934593);
    EXPECT_EQ(info.parent_name, "模拟学生");
    EXPECT_EQ(info.peer_head_url, "https://127.0.0.1/head.png");
    EXPECT_EQ(info.peer_accid, "stu_nim");
    EXPECT_EQ(info.grade_name, "三年级");
    EXPECT_EQ(info.scholar_name, "演示老师");
    EXPECT_EQ(info.rank, "5段");
    EXPECT_DOUBLE_EQ(info.price, 12);
    EXPECT_DOUBLE_EQ(info.rel_balance, 356.5);
    EXPECT_EQ(info.im_id, 9001);
    EXPECT_EQ(info.subject_id, 1047);
    EXPECT_EQ(info.chess_board_type, 2);
    // Running both methods matters because a 0 alone could not be told from a member that was
    // never read.
    EXPECT_EQ(info.invite_method, method);
    EXPECT_EQ(info.data_service, 2);
    EXPECT_EQ(info.audio_service, 0);
  }
}

}  // namespace
