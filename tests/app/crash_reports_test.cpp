// Crash dumps waiting for delivery and the crashed session's file, against the local
// service double: upload, report, removal, and what happens when any step is refused.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <future>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "api/endpoint_table.h"
#include "app/crash_reports.h"
#include "base/file_util.h"
#include "log_upload/log_report.h"
#include "support/service_suite.h"
#include "support/test_env.h"

namespace {

using crash_reports::CrashSession;

// Runs the crash-report client against a local service double, using a temporary folder as its
// crash folder. A test writes dumps or a session file there, then adopts the session or delivers
// the dumps, and checks the result on disk, in the API header values and in the requests the
// double recorded. The crash folder and the header values are shared by the whole process, so
// TearDown sets both again. Delivery finishes asynchronously, so tests wait on a future or poll
// until the dump is gone.
class CrashReportsTest : public testenv::ServiceDoubleSuite {
 protected:
  void SetUp() override {
    ServiceDoubleSuite::SetUp();
    PointClientAtService();
    SetReportUrls(PATH_LOG_UPLOAD, PATH_QINIU_UPLOAD_TOKEN);
    // File names are appended to this path directly, so it has to end with a separator.
    folder_ = testenv::MakeTempDir("crash").toStdWString();
    crash_reports::SetCrashFolderForTesting(folder_);
  }
  void TearDown() override {
    crash_reports::SetCrashFolderForTesting(L"");
    SetApiHeaderValues({});
  }

  static CrashSession DemoSession() {
    const Json::Value demo = kmvtest::ServiceDoubleProcess::DemoTeacher();
    CrashSession s;
    s.userId = demo["userId"].asInt64();
    s.account = "kmvtea" + std::to_string(s.userId);
    s.token = demo["token"].asString();
    s.auth = demo["auth"].asString();
    s.cookie = demo["auth"].asString();
    return s;
  }

  // Puts the id on a line of its own near the top, ended by a newline, which is the form
  // DumpUserId() accepts.
  std::wstring WriteDump(const std::string& name, int64_t userId) {
    const std::wstring path = folder_ + NativeToPath(name);
    WriteStringToFile(path, "signal: 11 (SIGSEGV)\nuser_id: " + std::to_string(userId) +
                                "\naddress: 0x0\nthread: 1 \"x\"\nbacktrace:\n");
    return path;
  }

  // Deliver() and its outcome.
  static bool DeliverAndWait(const std::wstring& dump, int64_t userId) {
    // A promise cannot be copied, so the callback holds it through a shared pointer. The callback
    // must run only once, because a second set_value() throws.
    auto result = std::make_shared<std::promise<bool>>();
    std::future<bool> future = result->get_future();
    crash_reports::Deliver(dump, userId, nullptr, [result](bool delivered) { result->set_value(delivered); });
    EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    return future.get();
  }

  // A report field as the client meant it (fields travel URL-escaped).
  static std::string Field(const Json::Value& request, const char* name) {
    // A field the request lacks comes back as an empty string, so a comparison fails instead of
    // throwing.
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(request["fields"][name].asString()))
        .toStdString();
  }

  static Json::Value CrashReports() {
    Json::Value found(Json::arrayValue);
    for (const Json::Value& r : Service().Requests(PATH_LOG_UPLOAD))
      if (Field(r, "type") == "Crash") found.append(r);
    return found;
  }

  std::string SessionFile() const { return PathToNative(folder_ + L"crash_session.dat"); }

  std::wstring folder_;
};

TEST_F(CrashReportsTest, TheSessionFileIsOwnerOnlyAndServesItsOwnUserOnce) {
  // With the umask cleared, the mode checked below comes from SaveSession() alone. Under a umask
  // of 077, a file created as 0666 would also end up as 0600 and pass.
  const mode_t oldMask = umask(0);
  const CrashSession demo = DemoSession();
  ASSERT_TRUE(crash_reports::SaveSession(demo));
  umask(oldMask);
  struct stat st {};
  ASSERT_EQ(stat(SessionFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A refused adoption still uses the file up: it is deleted and the API headers stay empty, so
  // the session has to be saved again below.
  EXPECT_FALSE(crash_reports::AdoptSession(demo.userId + 1)) << "another user's session";
  EXPECT_FALSE(QFile::exists(QString::fromStdString(SessionFile()))) << "used at most once";
  EXPECT_EQ(GetApiHeaderValues().token, "");

  ASSERT_TRUE(crash_reports::SaveSession(demo));
  CrashSession adopted;
  // Adoption does two things, both checked here: it fills the optional output and installs the
  // token, auth and cookie as the API header values.
  ASSERT_TRUE(crash_reports::AdoptSession(demo.userId, &adopted));
  EXPECT_EQ(adopted.account, demo.account);
  EXPECT_EQ(GetApiHeaderValues().token, demo.token);
  EXPECT_EQ(GetApiHeaderValues().auth, demo.auth);
  EXPECT_EQ(GetApiHeaderValues().cookie, demo.cookie);
  EXPECT_FALSE(crash_reports::AdoptSession(demo.userId)) << "gone once used";

  ASSERT_TRUE(crash_reports::SaveSession(demo));
  crash_reports::ForgetSession();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(SessionFile())));
}

// A session file that anyone else could have read or written is not trusted.
TEST_F(CrashReportsTest, AHostileSessionFileIsRefused) {
  const CrashSession demo = DemoSession();
  const std::string elsewhere = PathToNative(folder_) + "elsewhere.dat";
  struct Case {
    const char* what;
    // Receives the path of a freshly saved, valid session file and spoils it in place.
    std::function<void(const std::string& path)> spoil;
  } cases[] = {
      {"readable by the group", [](const std::string& p) { chmod(p.c_str(), 0640); }},
      {"writable by others", [](const std::string& p) { chmod(p.c_str(), 0602); }},
      {"a link", [&](const std::string& p) {
         // The rename keeps the content and the 0600 mode, so a check that followed the link would
         // find a proper session file. Only the link itself is wrong.
         rename(p.c_str(), elsewhere.c_str());
         ASSERT_EQ(symlink(elsewhere.c_str(), p.c_str()), 0);
       }},
      {"oversized", [](const std::string& p) {
         // Leading spaces keep this valid JSON at 20002 bytes, and the chmod keeps it owner-only,
         // so neither syntax nor mode explains the refusal.
         WriteStringToFile(NativeToPath(p), std::string(20000, ' ') + "{}");
         chmod(p.c_str(), 0600);
       }},
      {"not JSON", [](const std::string& p) {
         WriteStringToFile(NativeToPath(p), "token=x");
         chmod(p.c_str(), 0600);
       }},
  };
  for (const Case& c : cases) {
    // Clears any token left by the case before, so one wrong adoption does not fail the later
    // cases too.
    SetApiHeaderValues({});
    ASSERT_TRUE(crash_reports::SaveSession(demo));
    c.spoil(SessionFile());
    EXPECT_FALSE(crash_reports::AdoptSession(demo.userId)) << c.what;
    EXPECT_EQ(GetApiHeaderValues().token, "") << c.what;
    // exists() follows links, so the link's target is removed only after this check. Removed
    // earlier, a leftover link would dangle and pass as gone.
    EXPECT_FALSE(QFileInfo(QString::fromStdString(SessionFile())).exists()) << c.what;
    QFile::remove(QString::fromStdString(elsewhere));
  }
}

TEST_F(CrashReportsTest, DumpsRecordWhoseSessionCrashed) {
  // 4294967297 is 2^32 + 1, so an id cut to 32 bits would come back as 1.
  EXPECT_EQ(crash_reports::DumpUserId(WriteDump("a.dmp", 4294967297)), 4294967297);
  EXPECT_EQ(crash_reports::DumpUserId(WriteDump("b.dmp", 0)), 0);
  const struct {
    const char* text;
    // Zero stands for no usable id: a missing line, a stray character, overflow or a missing
    // newline. The newline matters because a cut-off 421 could otherwise read as 42.
    int64_t id;
  } cases[] = {
      {"signal: 6 (SIGABRT)\nuser_id: 42\n", 42},
      {"signal: 6 (SIGABRT)\naddress: 0x0\n", 0},
      {"signal: 6 (SIGABRT)\nuser_id: 4x2\n", 0},
      {"signal: 6 (SIGABRT)\nuser_id: 99999999999999999999999\n", 0},
      {"signal: 6 (SIGABRT)\nuser_id: 42", 0},  // cut off before the line ends
  };
  for (const auto& c : cases) {
    const std::wstring path = folder_ + L"c.dmp";
    WriteStringToFile(path, c.text);
    EXPECT_EQ(crash_reports::DumpUserId(path), c.id) << c.text;
  }
  const std::wstring late = folder_ + L"late.dmp";
  // The well-formed id line starts 5011 bytes in, after 10 + 5000 + 1 bytes.
  WriteStringToFile(late, "signal: 6\n" + std::string(5000, 'x') + "\nuser_id: 42\n");
  EXPECT_EQ(crash_reports::DumpUserId(late), 0) << "only the head of a dump is read";
  EXPECT_EQ(crash_reports::DumpUserId(folder_ + L"missing.dmp"), 0);
}

TEST_F(CrashReportsTest, WaitingDumpsAreBoundedNewestKept) {
  const int count = crash_reports::kMaxWaitingDumps + 5;
  for (int i = 0; i < count; ++i) {
    const std::wstring dump = WriteDump("d" + std::to_string(100 + i) + ".dmp", 1);
    // Sets the times one second apart, since files written this quickly could otherwise tie and
    // leave the oldest undefined.
    struct utimbuf times = {1700000000 + i, 1700000000 + i};
    ASSERT_EQ(utime(PathToNative(dump).c_str(), &times), 0);
  }
  // One byte over the limit, and newer than the stamped dumps. If it took a place among the
  // waiting ones, d105.dmp would be pushed out.
  WriteStringToFile(folder_ + L"huge.dmp", std::string(crash_reports::kMaxDumpBytes + 1, 'h'));
  WriteStringToFile(folder_ + L"note.txt", "not a dump");

  // The call also prunes the folder: with five dumps too many, d100 to d104 are deleted, as is the
  // oversized one.
  const std::vector<std::wstring> waiting = crash_reports::WaitingDumps();
  ASSERT_EQ(waiting.size(), static_cast<size_t>(crash_reports::kMaxWaitingDumps));
  EXPECT_EQ(waiting.front(), folder_ + L"d105.dmp") << "oldest kept first";
  EXPECT_EQ(waiting.back(), folder_ + NativeToPath("d" + std::to_string(100 + count - 1) + ".dmp"));
  const QStringList left = QDir(QString::fromStdWString(folder_)).entryList(QDir::Files);
  // The extra one is note.txt, which is neither counted nor deleted.
  EXPECT_EQ(left.size(), crash_reports::kMaxWaitingDumps + 1) << left.join(' ').toStdString();
  EXPECT_FALSE(left.contains("huge.dmp"));
  EXPECT_FALSE(left.contains("d100.dmp"));
}

// Whatever step fails, the dump stays and the next sign-in delivers it; once the report
// is accepted the dump is gone, and it carries the crashed session's user id.
TEST_F(CrashReportsTest, AnUndeliveredDumpWaitsForTheNextSignIn) {
  const CrashSession demo = DemoSession();
  const std::wstring dump = WriteDump("2026-01-02-030405.dmp", demo.userId);

  // No session: the upload token is refused.
  EXPECT_FALSE(DeliverAndWait(dump, demo.userId));
  EXPECT_TRUE(PathExists(dump));
  // The token is asked for before the report is sent, so a refusal there leaves no report.
  EXPECT_EQ(CrashReports().size(), 0u);

  // Signed in, but the report is refused.
  SetApiHeaderValues({demo.token, demo.auth, demo.cookie});
  // The fault is set on the report request only, so this attempt fails at the last step, after the
  // upload.
  ASSERT_EQ(Service().Fetch("POST", "/__test/fault?path=/member/external/log/upload&kind=server_error").status, 200);
  EXPECT_FALSE(DeliverAndWait(dump, demo.userId));
  EXPECT_TRUE(PathExists(dump));

  // The next sign-in delivers it.
  ASSERT_TRUE(Service().Reset());
  // This call takes no callback, so the test watches for the dump's removal, which follows the
  // accepted report.
  crash_reports::DeliverWaiting();
  ASSERT_TRUE(testenv::SpinUntil([&] { return !PathExists(dump); }, std::chrono::seconds(30)));
  const Json::Value reports = CrashReports();
  ASSERT_EQ(reports.size(), 1u);
  const Json::Value& r = reports[0];
  EXPECT_TRUE(r["accepted"].asBool());
  EXPECT_EQ(Field(r, "content"), "pc_crash");
  EXPECT_EQ(Field(r, "source"), "Server");
  EXPECT_EQ(Field(r, "bizId"), std::to_string(demo.userId));
  const Json::Value storage = Service().Storage();
  ASSERT_EQ(storage.size(), 1u);
  // Ties the report to the upload: its URLs must name the one stored object. The size check above
  // keeps the index valid.
  EXPECT_NE(Field(r, "logUrls").find(storage.getMemberNames()[0]), std::string::npos)
      << Field(r, "logUrls");
}

// A dump already on its way is not sent twice by a sign-in that comes meanwhile.
TEST_F(CrashReportsTest, ADumpInFlightIsNotStartedTwice) {
  const CrashSession demo = DemoSession();
  SetApiHeaderValues({demo.token, demo.auth, demo.cookie});
  const std::wstring dump = WriteDump("2026-01-02-030406.dmp", demo.userId);
  // Holding the report request keeps the first delivery in flight for as long as the test needs.
  ASSERT_EQ(Service().Fetch("POST", "/__test/fault?path=/member/external/log/upload&kind=hold").status, 200);
  auto first = std::make_shared<std::promise<bool>>();
  std::future<bool> firstDone = first->get_future();
  crash_reports::Deliver(dump, demo.userId, nullptr, [first](bool d) { first->set_value(d); });
  // Until the service holds the request, the first delivery is not known to have reached its
  // report step.
  ASSERT_TRUE(testenv::SpinUntil(
      [] { return Service().Fetch("GET", "/__test/held").body == "{\"held\":1}"; },
      std::chrono::seconds(30)));
  // The refusal arrives through the callback as false. It must not wait for the first delivery,
  // which cannot finish before the release below.
  EXPECT_FALSE(DeliverAndWait(dump, demo.userId)) << "refused at once while the first runs";
  ASSERT_EQ(Service().Fetch("POST", "/__test/release").status, 200);
  ASSERT_EQ(firstDone.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(firstDone.get());
  // A single report shows that the second call sent none of its own and did not disturb the first.
  EXPECT_EQ(CrashReports().size(), 1u);
}

}  // namespace
