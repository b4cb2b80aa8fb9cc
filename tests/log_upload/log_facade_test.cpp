/*
 * Drives the log facade end to end against real files in temporary folders, with a double standing
 * in for the API and the storage. The first fixture points the facade's URLs at the double; its
 * tests create or write logs, start an upload, spin until facade and double are both quiet, then
 * compare what was sent with what remains on disk. Closing the double's gate freezes an upload
 * halfway, so a test can act while it is under way. The second fixture runs the periodic size
 * check on real task threads under a hand-moved clock. Log writers and file lists are reached
 * through shared instances, so both fixtures reset them in teardown.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "api/qiniu_upload.h"
#include "base/time.h"
#include "common/log.h"
#include "log_upload/log_facade.h"
#include "log_api_double.h"
#include "support/test_env.h"
#include "tests/common/log_test_util.h"

namespace {

using logtest::Exists;
using logtest::Native;
using logtest::ReadAll;
using logtest::WriteAll;

// Must differ from the double's tokenUrl: the double tells reports from token requests by path
// alone, and Reports() returns whatever did not go to tokenUrl.
const char kReportUrl[] = "/member/external/log/upload";


// A fresh facade over a teacher's data folder, talking to the double.
class LogFacadeTest : public ::testing::Test {
 protected:
  // Sets paths and URLs without creating any folder. Tests that write files themselves first call
  // mkpath or let the facade create the folder.
  void SetUp() override {
    root_ = testenv::MakeTempDir(QStringLiteral("facade")).toStdWString() + L"Kalmorvend_tea/";
    lessons_ = root_ + L"class_online_log/";
    facade_.SetUploadUrls(kReportUrl, api_.tokenUrl);
  }
  void TearDown() override {
    // Let every upload end before the double goes.
    EXPECT_TRUE(testenv::SpinUntil([this] { return api_.Idle() && !facade_.impl()->IsBusy(); }));
    // These objects outlive the fixture, so a path, level, flush period or file list left behind
    // would leak into the next test. The reset comes after the wait above, because an upload that
    // is still ending may yet change the lesson writer's path.
    LogClassOnline::Instance()->GetWriter()->SetPath(L"");
    LogCommon::Instance()->GetWriter()->SetPath(L"");
    LogCommon::Instance()->GetWriter()->SetMinLevel(0);
    LogClassOnline::Instance()->GetWriter()->SetFlushPeriod(nbase::TimeDelta());
    LogCommon::Instance()->GetWriter()->SetFlushPeriod(nbase::TimeDelta());
    LogNim::Instance()->SetFiles({});
    LogAgora::Instance()->SetFiles({});
  }

  // Plain concatenation: lessons_ already ends with a slash.
  std::wstring Lesson(const std::wstring& name) const { return lessons_ + name; }

  // Declared before facade_, so it is constructed first and destroyed last; the facade never
  // exists without the double installed.
  LogApiDouble api_;
  LogFacade facade_;
  std::wstring root_;
  std::wstring lessons_;
};

TEST_F(LogFacadeTest, SetLogDirPointsTheGeneralLogAndRaisesItsLevel) {
  const std::wstring folder = root_ + L"NIM/";
  facade_.SetLogDir(folder);
  EXPECT_TRUE(QDir(QString::fromStdWString(folder)).exists());
  EXPECT_EQ(LogCommon::Instance()->GetWriter()->GetPath(), folder + L"log.txt");
  LOG_DBG(L"debug line");
  LOG_INF(L"info line");
  // The program's logs keep their lines for the log flusher: nothing is written yet.
  EXPECT_EQ(ReadAll(folder + L"log.txt").find("info line"), std::string::npos);
  // Forces the held lines out. The missing debug line below is then due to the raised level and
  // not to buffering.
  LogCommon::Instance()->GetWriter()->Flush();
  const std::string text = ReadAll(folder + L"log.txt");
  EXPECT_EQ(text.find("debug line"), std::string::npos);
  EXPECT_NE(text.find("LV_INF] info line\r\n"), std::string::npos);

  // Compared as vectors, so the order of the files counts as well as their names.
  const std::vector<std::wstring> nim = {folder + L"nim.log",       folder + L"nim_tcp.log",
                                         folder + L"nrtc_chat_session.log",
                                         folder + L"nrtc_vchat.log", folder + L"nrtc_http.log",
                                         folder + L"nim_chatroom.log"};
  EXPECT_EQ(LogNim::Instance()->GetFiles(), nim);
  EXPECT_EQ(LogAgora::Instance()->GetFiles(),
            std::vector<std::wstring>{folder + L"AgoraSDK.log"});
}

// The gate makes the overlap certain: the double records an upload before it waits, so once
// Uploads() shows one entry the facade is still busy and the second call has to be dropped.
TEST_F(LogFacadeTest, OneLessonUploadAtATimeAndTheLogIsDetachedAfterwards) {
  const std::wstring log = Lesson(L"11_Nim_1700000000000_2_call.log");
  facade_.SetClassOnlineLogFile(log);
  CLOG_CALL(L"call started");
  ASSERT_TRUE(Exists(log));

  api_.CloseGate();
  facade_.UploadLogsAsync();
  ASSERT_TRUE(testenv::SpinUntil([this] { return api_.Uploads().size() == 1; }));
  facade_.UploadLogsAsync();  // busy: ignored
  EXPECT_TRUE(facade_.impl()->IsBusy());
  api_.OpenGate();
  ASSERT_TRUE(testenv::SpinUntil([this] { return !facade_.impl()->IsBusy(); }));
  EXPECT_EQ(api_.Uploads().size(), 1u);
  EXPECT_EQ(api_.Reports().size(), 1u);
  // A reported upload removes the file, and the writer's path is emptied so that later lines do
  // not recreate it.
  EXPECT_FALSE(Exists(log));
  EXPECT_EQ(LogClassOnline::Instance()->GetWriter()->GetPath(), L"");

  // Nothing to upload now: the flag clears at once and nothing is sent.
  facade_.UploadLogsAsync();
  ASSERT_TRUE(testenv::SpinUntil([this] { return !facade_.impl()->IsBusy(); }));
  // Both requests belong to the first upload: one for the token and one for the report. The call
  // with no log set added none.
  EXPECT_EQ(api_.RequestCount(), 2u);
}

// The end of an upload may detach the writer only if it still points at the uploaded file. Here
// the path changes from first to second while the upload is held, so the second must survive the
// first one's completion.
TEST_F(LogFacadeTest, ANewLessonDuringTheUploadKeepsItsLog) {
  const std::wstring first = Lesson(L"21_Nim_1700000000000_2_call.log");
  const std::wstring second = Lesson(L"22_Nim_1700000000000_2_call.log");
  facade_.SetClassOnlineLogFile(first);
  CLOG_CALL(L"first call");
  api_.CloseGate();
  facade_.UploadLogsAsync();
  ASSERT_TRUE(testenv::SpinUntil([this] { return api_.Uploads().size() == 1; }));
  facade_.SetClassOnlineLogFile(second);
  CLOG_CALL(L"second call");
  api_.OpenGate();
  ASSERT_TRUE(testenv::SpinUntil([this] { return !facade_.impl()->IsBusy() && api_.Idle(); }));

  EXPECT_FALSE(Exists(first));
  EXPECT_EQ(LogClassOnline::Instance()->GetWriter()->GetPath(), second);
  CLOG_CALL(L"still the second call");
  const std::string text = ReadAll(second);
  EXPECT_NE(text.find("second call"), std::string::npos);
  EXPECT_NE(text.find("still the second call"), std::string::npos);
  // The double reads the file before it waits at the gate, so this is the first log as it stood
  // when its upload began.
  const std::string uploaded = api_.Uploads()[0].content;
  EXPECT_NE(uploaded.find("first call"), std::string::npos);
  EXPECT_EQ(uploaded.find("second call"), std::string::npos);
}

// With uploadOk false the double ends the upload with an error and no report follows. The file
// must stay for a later attempt, while the busy flag and the writer's path are cleared as after a
// success.
TEST_F(LogFacadeTest, FailedLessonUploadKeepsTheFileAndFreesTheFlag) {
  const std::wstring log = Lesson(L"12_Agora_1700000000000_3_o2o.log");
  facade_.SetClassOnlineLogFile(log);
  CLOG_O2O(L"lesson line");
  api_.uploadOk = false;
  facade_.UploadLogsAsync();
  ASSERT_TRUE(testenv::SpinUntil([this] {
    return api_.Uploads().size() == 1 && !facade_.impl()->IsBusy();
  }));
  EXPECT_TRUE(Exists(log));
  EXPECT_EQ(LogClassOnline::Instance()->GetWriter()->GetPath(), L"");

  // Sent again by the next collection, and deleted after its report.
  api_.uploadOk = true;
  facade_.CollectLogFiles(lessons_);
  ASSERT_TRUE(testenv::SpinUntil([&] { return !Exists(log) && api_.Idle(); }));
  // One report for two uploads: the failed attempt sent none.
  EXPECT_EQ(api_.Reports().size(), 1u);
  EXPECT_NE(api_.Uploads().back().content.find("lesson line"), std::string::npos);
}

// The name lacks the underscore-separated fields of the other lesson logs, so not even a token is
// requested. The writer is detached all the same and the flag clears.
TEST_F(LogFacadeTest, AnUnnamedLessonLogIsNotUploaded) {
  facade_.SetClassOnlineLogFile(Lesson(L"scratch.log"));
  CLOG_O2O(L"line");
  facade_.UploadLogsAsync();
  ASSERT_TRUE(testenv::SpinUntil([this] { return !facade_.impl()->IsBusy(); }));
  EXPECT_EQ(api_.RequestCount(), 0u);
  EXPECT_EQ(LogClassOnline::Instance()->GetWriter()->GetPath(), L"");
}

TEST_F(LogFacadeTest, LeftoversGoStrictlyOneAfterAnother) {
  QDir().mkpath(QString::fromStdWString(lessons_));
  const std::vector<std::wstring> sent = {Lesson(L"1_Nim_1_9_call.log"),
                                          Lesson(L"2_Agora_1_9_o2o.log"),
                                          Lesson(L"3_Own_1_9_banke_4_5.log")};
  // Each file holds its own path, which lets the content check below tie an upload to its source.
  for (const std::wstring& path : sent) WriteAll(path, Native(path));
  // Near misses that must stay: an upper-case extension, a name already in the uploaded form, and
  // an unrelated text file. The folder below has a matching name but is no file.
  const std::vector<std::wstring> kept = {Lesson(L"4_Nim_1_9_call.LOG"),
                                          Lesson(L"online_call_log_tea_pc_5_20240101_000000_9.log"),
                                          Lesson(L"notes.txt")};
  for (const std::wstring& path : kept) WriteAll(path, "x");
  const std::wstring folderLikeLog = Lesson(L"6_Nim_1_9_call.log");
  QDir().mkpath(QString::fromStdWString(folderLikeLog));

  facade_.CollectLogFiles(lessons_);
  ASSERT_TRUE(testenv::SpinUntil([this] { return api_.Reports().size() == 3 && api_.Idle(); }));
  // The double counts an upload from its token request until its report is answered, so a peak of
  // 1 means no token was requested while another upload was unfinished.
  EXPECT_EQ(api_.MaxInFlight(), 1);
  const std::vector<LogApiDouble::Upload> uploads = api_.Uploads();
  ASSERT_EQ(uploads.size(), 3u);
  // The kind in the name picks the prefix and the leading number follows it. For example,
  // 3_Own_1_9_banke_4_5.log gives series_course_log_tea_pc_ and then 3_4_5_, with the two trailing
  // numbers added.
  const char* prefixes[] = {"online_call_log_tea_pc_1_", "online_course_log_tea_pc_2_",
                            "series_course_log_tea_pc_3_4_5_"};
  for (size_t i = 0; i < 3; ++i) {
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(uploads[i].key.rfind(prefixes[i], 0), 0u) << uploads[i].key;
    EXPECT_NE(uploads[i].content.find(Native(sent[i])), std::string::npos);
    EXPECT_FALSE(Exists(sent[i]));
  }
  for (const std::wstring& path : kept) EXPECT_TRUE(Exists(path)) << Native(path);
  EXPECT_TRUE(QDir(QString::fromStdWString(folderLikeLog)).exists());
}

// Uploads succeed here but each report is answered with code 1001. A file is deleted only after an
// accepted report, so both stay, and the second is still tried after the first is refused.
TEST_F(LogFacadeTest, AChainGoesOnPastAFailure) {
  QDir().mkpath(QString::fromStdWString(lessons_));
  const std::wstring first = Lesson(L"1_Nim_1_9_call.log");
  const std::wstring second = Lesson(L"2_Nim_1_9_call.log");
  WriteAll(first, "first");
  WriteAll(second, "second");
  api_.reportOk = false;
  facade_.CollectLogFiles(lessons_);
  ASSERT_TRUE(testenv::SpinUntil([this] { return api_.Reports().size() == 2 && api_.Idle(); }));
  EXPECT_TRUE(Exists(first));
  EXPECT_TRUE(Exists(second));
  EXPECT_EQ(api_.MaxInFlight(), 1);
}

TEST_F(LogFacadeTest, AChainGoesOnPastJoinedFilesThatCannotBeWritten) {
  QDir().mkpath(QString::fromStdWString(lessons_));
  // Course ids so long that the joined file's name exceeds what the file system takes.
  std::vector<std::wstring> unwritable;
  // Each source name has 225 + 17 = 242 characters and can be created where names may have 255.
  // The joined name needs 23 for its prefix, 225 for the id and 1 for an underscore, 249 in all,
  // and a date and time of 15 more passes the limit. Three in a row show that the chain survives
  // repeated failures.
  for (wchar_t digit : {L'1', L'2', L'3'}) {
    unwritable.push_back(Lesson(std::wstring(225, digit) + L"_Nim_1_9_call.log"));
    WriteAll(unwritable.back(), "kept");
  }
  const std::wstring fine = Lesson(L"4_Nim_1_9_call.log");
  WriteAll(fine, "sent");
  facade_.CollectLogFiles(lessons_);
  ASSERT_TRUE(testenv::SpinUntil([&] { return !Exists(fine) && api_.Idle(); }));
  EXPECT_EQ(api_.Reports().size(), 1u);
  for (const std::wstring& path : unwritable) EXPECT_TRUE(Exists(path));

  // The chain has ended: a new collection starts another.
  const std::wstring later = Lesson(L"5_Nim_1_9_call.log");
  WriteAll(later, "later");
  facade_.CollectLogFiles(lessons_);
  ASSERT_TRUE(testenv::SpinUntil([&] { return !Exists(later) && api_.Idle(); }));
  EXPECT_EQ(api_.Reports().size(), 2u);
}

TEST_F(LogFacadeTest, CollectingAMissingOrEmptyFolderDoesNothing) {
  facade_.CollectLogFiles(root_ + L"none/");
  QDir().mkpath(QString::fromStdWString(lessons_));
  facade_.CollectLogFiles(lessons_);
  EXPECT_TRUE(api_.Idle());
  EXPECT_EQ(api_.RequestCount(), 0u);
}

// Covers both outcomes of a rename: a free target takes over the file with its earlier lines,
// while a taken target keeps its content and the writer merely switches to it.
TEST_F(LogFacadeTest, RenameMovesTheLessonLogButNeverOverAnotherFile) {
  const std::wstring call = Lesson(L"7_Nim_1_9_call.log");
  const std::wstring lesson = Lesson(L"8_Nim_1_9_o2o.log");
  facade_.SetClassOnlineLogFile(call);
  CLOG_CALL(L"before");
  EXPECT_EQ(facade_.RenameClassOnlineLogFile(lesson), 0);
  CLOG_O2O(L"after");
  EXPECT_FALSE(Exists(call));
  const std::string moved = ReadAll(lesson);
  EXPECT_NE(moved.find("before"), std::string::npos);
  EXPECT_NE(moved.find("after"), std::string::npos);

  const std::wstring other = Lesson(L"9_Nim_1_9_o2o.log");
  WriteAll(other, "another lesson\r\n");
  facade_.RenameClassOnlineLogFile(other);
  CLOG_O2O(L"third");
  EXPECT_TRUE(Exists(lesson));  // stays under its name, collected at the next start
  // The earlier content must still lead the file; anything the writer adds comes after it.
  EXPECT_EQ(ReadAll(other).rfind("another lesson\r\n", 0), 0u);
  EXPECT_EQ(LogClassOnline::Instance()->GetWriter()->GetPath(), other);
}

TEST_F(LogFacadeTest, NormalLogJoinsTheSdkAndGeneralLogs) {
  const std::wstring folder = root_ + L"NIM/";
  facade_.SetLogDir(folder);
  LOG_MSG(L"general line");
  // Written after SetLogDir, which creates the folder and registers these names as the SDK logs to
  // join.
  WriteAll(folder + L"AgoraSDK.log", "agora line");
  WriteAll(folder + L"nim.log", "nim line");

  facade_.UploadNormalLog(42, "pc_crash_log");
  ASSERT_TRUE(testenv::SpinUntil([this] { return api_.Reports().size() == 1 && api_.Idle(); }));
  const LogApiDouble::Upload upload = api_.Uploads().at(0);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(upload.key, m, std::regex(R"(PCLOG_normal_(\d+)_42\.log)")))
      << upload.key;
  // The digits in the key are milliseconds since the epoch; a minute of slack allows for a slow
  // run.
  const long long ms = std::stoll(m[1]);
  EXPECT_LE(std::llabs(ms - QDateTime::currentMSecsSinceEpoch()), 60000);
  // The joined file lies in the log folder under the same name as its key and is gone once
  // reported.
  EXPECT_EQ(upload.localPath, folder + QString::fromStdString(upload.key).toStdWString());
  EXPECT_FALSE(Exists(upload.localPath));

  const size_t agora = upload.content.find("agora line");
  const size_t nim = upload.content.find("nim line");
  const size_t general = upload.content.find("general line");
  ASSERT_NE(agora, std::string::npos);
  ASSERT_NE(nim, std::string::npos);
  ASSERT_NE(general, std::string::npos);
  // The joined order is fixed and does not follow the order in which the files were written.
  EXPECT_LT(agora, nim);
  EXPECT_LT(nim, general);

  EXPECT_EQ(api_.Reports()[0].params, (LogApiServices::Params{{"bizId", "42"},
                                                              {"content", "pc_crash_log"},
                                                              {"type", ""},
                                                              {"source", "PC"},
                                                              {"courseId", ""},
                                                              {"logUrls", "https://store.test/" + upload.key},
                                                              {"param1", ""}}));
  // The general log itself stays.
  EXPECT_TRUE(Exists(folder + L"log.txt"));
}

// With no folder set, a joined file built from an empty folder path would land in the working
// directory, so its listing is compared before and after.
TEST_F(LogFacadeTest, NoNormalLogBeforeTheLogFolderIsSet) {
  const QDir working = QDir::current();
  const QStringList filter{QStringLiteral("PCLOG_normal_*")};
  const QStringList before = working.entryList(filter);
  facade_.UploadNormalLog(43, "pc_crash_log");
  ASSERT_TRUE(testenv::SpinUntil([this] { return api_.Idle(); }));
  EXPECT_EQ(api_.RequestCount(), 0u);
  EXPECT_EQ(api_.Uploads().size(), 0u);
  EXPECT_EQ(working.entryList(filter), before);
}

TEST_F(LogFacadeTest, AnUploadOutlivesItsFacadeSafely) {
  const std::wstring log = Lesson(L"13_Nim_1700000000000_2_call.log");
  {
    // Separate from the fixture's facade_, so it can be destroyed while its upload is held at the
    // gate. The upload must finish, report and delete the file without it.
    LogFacade local;
    local.SetClassOnlineLogFile(log);
    CLOG_CALL(L"short call");
    api_.CloseGate();
    local.UploadLogsAsync();
    ASSERT_TRUE(testenv::SpinUntil([this] { return api_.Uploads().size() == 1; }));
  }
  api_.OpenGate();
  ASSERT_TRUE(testenv::SpinUntil([this] { return api_.Reports().size() == 1 && api_.Idle(); }));
  EXPECT_FALSE(Exists(log));
}

// The lesson log's upload thread and the leftover chain are counted with the storage
// uploads, which the exit waits for before the HTTP client goes: while one is held before
// it runs, the exit's wait sees an upload under way.
TEST_F(LogFacadeTest, TheExitWaitsForTheLessonLogUploadThread) {
  struct Held {
    std::mutex mutex;
    std::vector<std::function<void()>> works;
  };
  // Shared because the installed starter and runHeld both use it, and the starter is kept outside
  // this scope.
  auto held = std::make_shared<Held>();
  SetUploadThreadStarterForTesting([held](std::function<void()> work) {
    std::lock_guard<std::mutex> lock(held->mutex);
    held->works.push_back(std::move(work));
  });
  // Swapping the list out under the lock makes each held work run once. The result tells whether
  // anything was held; moved-from entries still count in the vector.
  auto runHeld = [held] {
    std::vector<std::function<void()>> works;
    {
      std::lock_guard<std::mutex> lock(held->mutex);
      works.swap(held->works);
    }
    for (auto& work : works) std::thread(std::move(work)).detach();
    return !works.empty();
  };
  // Clears uploads left by earlier tests, so that the failed wait below can only come from the
  // thread held here.
  ASSERT_TRUE(WaitForStorageUploads(std::chrono::seconds(10)));
  const std::wstring log = Lesson(L"14_Nim_1700000000000_2_call.log");
  facade_.SetClassOnlineLogFile(log);
  CLOG_CALL(L"call before the exit");
  facade_.UploadLogsAsync();
  // A zero timeout just asks whether anything is counted. The held work has not started, so it
  // must have been counted when it was handed to the starter.
  EXPECT_FALSE(WaitForStorageUploads(std::chrono::milliseconds(0)));
  // The rest runs on real threads: the log's own upload is counted the same way.
  SetUploadThreadStarterForTesting(nullptr);
  // Runs after the starter is reset; otherwise further threads asked for by this work would be
  // held too and the upload would not end.
  EXPECT_TRUE(runHeld());
  ASSERT_TRUE(testenv::SpinUntil([this] { return !facade_.impl()->IsBusy(); }));
  EXPECT_TRUE(WaitForStorageUploads(std::chrono::seconds(10)));
  EXPECT_EQ(api_.Reports().size(), 1u);
}

// The size check on task thread 4 under a manual clock.
class LogSizeCheckTest : public ::testing::Test {
 protected:
  // The clock is installed before the threads start, so delays are measured on it from the first
  // task.
  void SetUp() override {
    nbase::TimeTicks::SetClockForTesting(&clock_);
    threads_.StartThreads();
  }
  // Threads stop before the clocks are restored, so no task sees the time source change under it.
  void TearDown() override {
    threads_.StopThreads();
    nbase::TimeTicks::SetClockForTesting(nullptr);
    SetLogFileClockForTesting(nullptr);
    LogCommon::Instance()->GetWriter()->SetPath(L"");
    LogCommon::Instance()->GetWriter()->SetMinLevel(0);
    LogNim::Instance()->SetFiles({});
    LogAgora::Instance()->SetFiles({});
  }

  // Moves the clock by `delta` and returns once every task of thread 4 due by then ran.
  void AdvanceAndSettle(nbase::TimeDelta delta) {
    // The marker is shared because its task may still run after a timed-out wait has returned.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    // Posted before the clock moves, so it falls due exactly at the new time, behind tasks due
    // earlier. A failed ASSERT here leaves this helper but not the calling test.
    ASSERT_TRUE(PostDelayedTask(kThreadMoreTaskHelper, [ran] { *ran = true; }, delta));
    clock_.Advance(delta);
    ASSERT_TRUE(testenv::SpinUntil([ran] { return ran->load(); }));
  }

  static int64_t Size(const std::wstring& path) {
    return QFileInfo(QString::fromStdWString(path)).size();
  }
  static void Grow(const std::wstring& path, size_t bytes) {
    // Creates the file if needed. The temporary stream closes at the end of the statement, so
    // Size() sees the new bytes at once.
    std::ofstream(Native(path), std::ios::binary | std::ios::app) << std::string(bytes, 'g');
  }

  // Declared before threads_, so it outlives them.
  nbase::ManualTickClock clock_;
  BaseThreadManager threads_;
};

TEST_F(LogSizeCheckTest, RunsAtOnceThenEveryTenMinutesWhileTheFacadeLives) {
  const std::wstring folder =
      testenv::MakeTempDir(QStringLiteral("check")).toStdWString() + L"NIM/";
  QDir().mkpath(QString::fromStdWString(folder));
  const std::wstring general = folder + L"log.txt";
  const std::wstring nim = folder + L"nim.log";
  const std::wstring agora = folder + L"AgoraSDK.log";
  // All three start above the cap of 2097152 bytes, which is 2 * 1024 * 1024; this one has
  // 3145728.
  Grow(general, 3 * 1024 * 1024);
  Grow(nim, 2097152 + 10);
  Grow(agora, 2097152 + 10);
  // The SDK logs count as six days old.
  SetLogFileClockForTesting([] { return static_cast<int64_t>(std::time(nullptr)) + 6 * 86400; });

  auto facade = std::make_unique<LogFacade>();
  facade->SetLogDir(folder);
  ASSERT_TRUE(testenv::SpinUntil([&] {
    return Size(general) == 2097152 && Size(nim) == 2097152 && Size(agora) == 2097152;
  }));
  // Without this the clock could move before the next run is posted, and its ten minutes would
  // count from the later time.
  AdvanceAndSettle(0);  // the check has posted its next run

  Grow(general, 1000);
  // At nine minutes the extra 1000 bytes must remain; the next 60 seconds complete the 600 and the
  // file is cut back to the cap.
  AdvanceAndSettle(nbase::TimeDelta::FromSeconds(9 * 60));
  EXPECT_EQ(Size(general), 2097152 + 1000);
  AdvanceAndSettle(nbase::TimeDelta::FromSeconds(60));
  EXPECT_EQ(Size(general), 2097152);

  // With the facade gone its cycle ends.
  facade.reset();
  Grow(general, 1000);
  // One second past the next due time, so a cycle still alive would have cut the file by now.
  AdvanceAndSettle(nbase::TimeDelta::FromSeconds(10 * 60 + 1));
  EXPECT_EQ(Size(general), 2097152 + 1000);
}

}  // namespace
