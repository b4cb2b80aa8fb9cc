// A returning student's recovery data (55 -> the teacher's two uploads -> 56 each) through
// the storage the program really uploads to, the service double's, and the student's
// https download of both files: the path a whole lesson takes when the student comes back.
// Real threads and clock; every wait is for a state.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <atomic>
#include <memory>
#include <string>

#include "api/qiniu_upload.h"
#include "base/file_util.h"
#include "base/q_thread_manager.h"
#include "base/utf_util.h"
#include "channel/channel_kind.h"
#include "channel/lesson_channel_holder.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "common/app_data_folder.h"
#include "lesson/forms/board_log_rules.h"
#include "sdk/qiniu/qiniu.h"
#include "support/service_suite.h"
#include "support/test_env.h"
#include "testing/student/recovery_fetch.h"
#include "testing/student/simulated_student.h"
#include "testing/student/student_wire.h"
#include "student_test_support.h"

namespace {

using student::Move;
using student::SimulatedStudent;

CommandManager* Teacher() { return CommandManager::GetInstance(); }
ChessCommandManager* BoardLog() { return ChessCommandManager::GetInstance(); }

size_t LogSize() {
  const ChessCmdInfoVector* list = BoardLog()->FindBoard(2);
  return list ? list->cmds.size() : 0;
}

QStringList RecoveryFilesLeft() {
  return QDir(QString::fromStdWString(GetLessonTempFolder()))
      .entryList({"recovery_download=*.gz"}, QDir::Files);
}

class StudentRecoveryStorageTest : public testenv::ServiceDoubleThreadsSuite {
 protected:
  static void SetUpTestSuite() {
    ServiceDoubleThreadsSuite::SetUpTestSuite();
    InstallBoardLogRules();
  }

  void SetUp() override {
    ServiceDoubleThreadsSuite::SetUp();
    PointClientAtServiceAsDemoTeacher();
    student_test::ResetTeacherSide();
    CreateDirectoryRecursive(GetLessonTempFolder());
    for (const QString& left : RecoveryFilesLeft())
      QFile::remove(QString::fromStdWString(GetLessonTempFolder()) + left);

    CommandManagerServices services;
    services.userId = [] { return int64_t(4294967297LL); };
    services.agoraAccount = [] { return std::string("tea_pc"); };
    // The program's own upload; the count says when both have ended, however they ended.
    services.uploadFile = [this](std::wstring key, std::wstring path,
                                 std::function<void(bool, std::string)> done) {
      QiNiuUploadInfo info;
      info.key = std::move(key);
      info.localPath = std::move(path);
      UploadFileToQiNiu(info, [this, done](bool ok, std::string url) {
        done(ok, url);
        ++uploadsEnded_;
      });
    };
    Teacher()->SetServices(services);
    ChessCommandManager::InstallAsBoardLog();
    connection_ = QObject::connect(Teacher(), &CommandManager::SignalReconnectSendDataSucc,
                                   [this] { ++recoveriesSent_; });

    wire_ = std::make_unique<student::StudentWire>();
    SimulatedStudent::Options options;
    options.echoTeacher = true;
    student_ = std::make_unique<SimulatedStudent>(wire_.get(), options);
    wire_->Attach(student_.get());
    const std::string ca = Service().CaFile();
    student_->SetFetcher(
        [ca](const std::string& url) { return student::FetchRecoveryFile(url, ca); });
    LessonChannelHolder::GetInstance()->CreateDataChannel(kDataChannelAgora, 1);

    Teacher()->SetWBDataFiles(L"5000000003_1700000000000_tea.txt",
                              L"5000000003_1700000000000_stu.txt");
    Teacher()->SetRecordStartMs(1700000000000LL);
    Teacher()->StartWBFileWriter();
    Teacher()->StartSendPump();
  }
  void TearDown() override {
    QObject::disconnect(connection_);
    student_test::TearDownStudentAndTeacher(&wire_, &student_);
    Qiniu_Set_UpHost(Service().StorageUploadHost().c_str());
    for (const char* name :
         {"5000000003_1700000000000_tea.txt", "5000000003_1700000000000_stu.txt"})
      DeleteFilePath(GetLessonTempFolder() + UTF8ToUTF16(name));
  }

  // A Go board with a move each way, then the student gone while the teacher places one
  // more stone, then back asking for the recovery data.
  void PlayDropAndReturn() {
    Teacher()->SendCommand(40, {CommandArg::Int(2)});
    student_->SetMoveScript(2, {Move{1, -1, -1, 4, 4}});
    Teacher()->SendCommand(46, Move{0, -1, -1, 3, 3}.Args());
    ASSERT_TRUE(testenv::SpinUntil([] { return LogSize() == 3; }, std::chrono::seconds(60)));
    student_->Drop();
    Teacher()->SendCommand(46, Move{0, -1, -1, 15, 15}.Args());
    ASSERT_TRUE(testenv::SpinUntil([] { return LogSize() == 4; }, std::chrono::seconds(60)));
    student_->Reconnect(kThreadUiHelper, "back-1");
  }

  std::unique_ptr<student::StudentWire> wire_;
  std::unique_ptr<SimulatedStudent> student_;
  std::atomic<int> uploadsEnded_{0};
  std::atomic<int> recoveriesSent_{0};
  QMetaObject::Connection connection_;
};

TEST_F(StudentRecoveryStorageTest, BothFilesReachTheStudentThroughTheStorage) {
  PlayDropAndReturn();
  ASSERT_TRUE(testenv::SpinUntil(
      [&] { return student_->RecoveryDone() || !student_->RecoveryError().empty(); },
      std::chrono::seconds(120)));
  EXPECT_EQ(student_->RecoveryError(), "");
  EXPECT_EQ(recoveriesSent_.load(), 1);
  EXPECT_EQ(student_->CountReceived(56), 2u);
  // Every move back, none doubled: the mirror holds the teacher's log.
  const ChessCmdInfoVector mirror = student_->BoardCommands(2);
  ASSERT_EQ(mirror.cmds.size(), 4u);
  EXPECT_EQ(mirror.cmds[3].param5, 15);
  EXPECT_EQ(
      SimulatedStudent::BoardText(2, student_->BoardPieces(2)),
      SimulatedStudent::BoardText(2, SimulatedStudent::ReplaySorted(2, *BoardLog()->FindBoard(2))));
  // Uploaded files are not kept.
  EXPECT_TRUE(RecoveryFilesLeft().isEmpty()) << RecoveryFilesLeft().join(' ').toStdString();
}

// Storage the program cannot reach (the lesson process test once ran with the stand-in's
// default host): the teacher answers nothing, deletes each packed file when its own upload
// has ended, and the student's recovery stays open, so the reconnect countdown decides.
class UnreachableStorageTest : public StudentRecoveryStorageTest,
                               public ::testing::WithParamInterface<const char*> {};

TEST_P(UnreachableStorageTest, SendsNoAnswer) {
  Qiniu_Set_UpHost(GetParam());
  PlayDropAndReturn();
  ASSERT_TRUE(testenv::SpinUntil([&] { return uploadsEnded_ == 2; }, std::chrono::seconds(120)));
  // Anything the failed uploads had queued would leave before this mark.
  Teacher()->SendCommand(61, {CommandArg::Text("mark")});
  ASSERT_TRUE(testenv::SpinUntil([&] { return student_->CountReceived(61) == 1; },
                                 std::chrono::seconds(60)));
  EXPECT_EQ(student_->CountReceived(56), 0u);
  EXPECT_FALSE(student_->RecoveryDone());
  EXPECT_EQ(recoveriesSent_.load(), 0);
  EXPECT_TRUE(RecoveryFilesLeft().isEmpty()) << RecoveryFilesLeft().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Hosts, UnreachableStorageTest,
                         ::testing::Values("https://127.0.0.1:1/storage",
                                           "https://upload.storage.invalid"));

}  // namespace
