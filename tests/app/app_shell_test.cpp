// The shell's small parts: navigation history, developer commands, res/setting.xml,
// relaunch arguments, the web-view data file, the form manager.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTextStream>

#include <json/json.h>

#include <sys/stat.h>

#include "api/api_settings.h"
#include "common/json_util.h"
#include "app/app_tool.h"
#include "app/crash_handler.h"
#include "app/crash_reports.h"
#include "app/form_history.h"
#include "app/form_manager.h"
#include "app/project_setting.h"
#include "app/report_records.h"
#include "app/short_cut_manager.h"
#include "base/config_map.h"
#include "base/file_util.h"
#include "support/test_env.h"
#include "ui/base_widget.h"

namespace {

// ---- Navigation history ----------------------------------------------------------

class FormHistoryTest : public ::testing::Test {
 protected:
  // The history is a single object shared by the tests, so it is reset first, and only then are
  // the callbacks attached. Whatever the reset itself may report therefore never reaches the
  // states list.
  void SetUp() override {
    history().ResetForTesting();
    history().SetStateCallback([this](int button, bool on) { states.emplace_back(button, on); });
    // The switcher is what the history calls to bring a page up. Here it only notes the main id,
    // so shown lists the pages in the order they were asked for.
    history().SetSwitcher([this](const FormHistoryEntry& e) { shown.push_back(e.mainId); });
  }
  void TearDown() override {
    // Both callbacks capture this fixture, which gtest destroys after each test, while the history
    // lives on. They have to be detached here or a later call would write into a dead object.
    history().SetStateCallback(nullptr);
    history().SetSwitcher(nullptr);
    history().ResetForTesting();
  }
  FormHistory& history() { return FormHistory::GetInstance(); }
  // Hands over the reports collected so far and leaves the list empty, so each expectation sees
  // only what happened since the previous call. In each pair, 0 is the back button and 1 the
  // forward button, and the bool tells whether it is enabled.
  std::vector<std::pair<int, bool>> TakeStates() { return std::exchange(states, {}); }

  std::vector<std::pair<int, bool>> states;
  std::vector<int> shown;
};

TEST_F(FormHistoryTest, BackForwardAndTheDuplicateRules) {
  // What lands on the back stack is the page being left, not the one pushed. After a reset the
  // current page is {0, 0} without data, so pushing page 1 stores that entry and enables back
  // alone.
  history().Push(1, -1, QVariant());
  ASSERT_EQ(history().back().size(), 1u);
  EXPECT_EQ(history().back().back(), (FormHistoryEntry{0, 0, QVariant()}));
  EXPECT_EQ(TakeStates(), (std::vector<std::pair<int, bool>>{{0, true}, {1, false}}));

  // Going back from page 1 shows page 0 and moves page 1 to the forward stack, so the two buttons
  // swap states: back is off, forward is on.
  history().GoBack();
  EXPECT_EQ(shown, std::vector<int>{0});
  EXPECT_EQ(TakeStates(), (std::vector<std::pair<int, bool>>{{0, false}, {1, true}}));

  // Equal to the newest forward entry: not recorded, forward stays.
  history().Push(1, -1, QVariant());
  EXPECT_TRUE(TakeStates().empty());
  EXPECT_EQ(history().forward().size(), 1u);

  // This step works only because the duplicate push above left the forward entry in place. Page 0
  // returns to the top of the back stack as page 1 is shown again.
  history().GoForward();
  EXPECT_EQ(shown, (std::vector<int>{0, 1}));
  EXPECT_EQ(history().back().back().mainId, 0);

  // Same ids, other data: a new entry, and the forward stack is emptied.
  history().GoBack();
  history().Push(2, -1, QVariant(QString("session a")));
  history().Push(2, -1, QVariant(QString("session b")));
  EXPECT_TRUE(history().forward().empty());
  EXPECT_EQ(history().current().data.toString(), "session b");
}

TEST_F(FormHistoryTest, BackWithNothingToGoBackToStillReportsTheButtons) {
  // With an empty back stack the switcher is not called, yet the state callback still runs for
  // both buttons, so a listener can rely on a report after every such call.
  history().GoBack();
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(TakeStates(), (std::vector<std::pair<int, bool>>{{0, false}, {1, false}}));
}

TEST_F(FormHistoryTest, RecordingTheCurrentPageCopiesItOnce) {
  // The first push equals the page that is current after a reset and is still recorded, which puts
  // one {0, 0} entry on the back stack. The second would add an identical entry on top of it and
  // is dropped, so the size stays at 1.
  history().Push(0, 0, QVariant());
  history().Push(0, 0, QVariant());
  EXPECT_EQ(history().back().size(), 1u);
}

// ---- Developer commands ---------------------------------------------------------

struct CommandCase {
  const char* text;
  const char* signal;  // the one signal expected, or "" for none
  // The first argument the signal has to carry. A default QVariant is invalid and means that the
  // argument is not compared, as for "#classroom:1047", where only the signal itself is counted.
  QVariant argument;
  // The expected return value of HandleCommand. Apart from the two accepted "#reading_setting"
  // forms, and those only when that command is switched on, it is false even for commands that
  // raise a signal.
  bool swallowed;
};

TEST(ShortCutManagerTest, CommandTable) {
  ShortCutManager* m = ShortCutManager::GetInstance();
  // The reading-setting rows follow this switch, so the table holds either way: switched on, the
  // values 0 and 1 raise the signal and are swallowed; switched off, they raise nothing and return
  // false. The value 2 is refused in both cases.
  const bool rs = ShortCutManager::kReadingSettingCommandOn;
  // The rows pin the edges of the syntax. One hash before digits means one playback signal, three
  // mean the other, and two mean nothing. A version of "abc" is reported as 0, but an empty
  // version raises no signal at all. Commands are case-sensitive, need the leading hash, and do
  // not match when a colon stands in front of the name.
  const CommandCase cases[] = {
      {"#mock_heart_start", "SignalMockHeartStart", {}, false},
      {"#mock_heart_stop", "SignalMockHeartStop", {}, false},
      {"#mock_agora_out", "SignalMockAgoraLogout", {}, false},
      {"#mock_server_break", "SignalMockServerHeartStop", {}, false},
      {"#mock_server_start", "SignalMockServerHeartStart", {}, false},
      {"#mock_own_stop", "SignalMockOwnStop", {}, false},
      {"#12345", "SignalO2OPlayback", QVariant(qulonglong(12345)), false},
      {"###12345", "SignalO2MPlayback", QVariant(qulonglong(12345)), false},
      {"##12345", "", {}, false},
      {"#playback:77", "SignalO2OPlayback", QVariant(qulonglong(77)), false},
      {"#classback:78", "SignalO2MPlayback", QVariant(qulonglong(78)), false},
      {"#cmd_version:abc", "SingalChangeVersion", QVariant(0), false},
      {"#cmd_version:12", "SingalChangeVersion", QVariant(12), false},
      {"#cmd_version:", "", {}, false},
      {"#classroom:1047", "SignalMockOpenClassroom", {}, false},
      {"#reading_setting:1", rs ? "SignalReadingSetting" : "", QVariant(true), rs},
      {"#reading_setting:0", rs ? "SignalReadingSetting" : "", QVariant(false), rs},
      {"#reading_setting:2", "", {}, false},
      {"#", "", {}, false},
      {"#MOCK_HEART_STOP", "", {}, false},
      {"mock_heart_stop", "", {}, false},
      {"#:mock_heart_start", "", {}, false},
  };
  // Only signals named here are watched, and each of them is checked for every row. That is how a
  // command that raises an extra signal is caught. A new row with a new signal needs its name
  // added here too, or its count is never looked at.
  const char* names[] = {"SignalMockHeartStart", "SignalMockHeartStop", "SignalMockAgoraLogout",
                         "SignalMockServerHeartStop", "SignalMockServerHeartStart",
                         "SignalMockOwnStop", "SignalO2OPlayback", "SignalO2MPlayback",
                         "SingalChangeVersion", "SignalMockOpenClassroom", "SignalReadingSetting"};
  for (const CommandCase& c : cases) {
    // The spies are rebuilt for each row, so counts start from zero and emissions of earlier
    // commands do not carry over.
    std::map<std::string, std::unique_ptr<QSignalSpy>> spies;
    for (const char* name : names) {
      const QMetaObject* meta = m->metaObject();
      // Starting at methodOffset skips the methods inherited from base classes. Looking the signal
      // up by name lets the table leave out parameter types, which differ between the signals.
      for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.name() == name)
          spies[name] = std::make_unique<QSignalSpy>(m, method);
      }
    }
    EXPECT_EQ(m->HandleCommand(c.text), c.swallowed) << c.text;
    for (auto& [name, spy] : spies) {
      // This compares a std::string with a C string, so it is by content. An empty expected signal
      // equals no name, and every spy must then have stayed at zero.
      const int expected = name == c.signal ? 1 : 0;
      // This has to be an ASSERT, because the code below reads the first emission and would index
      // an empty list if the signal had not arrived.
      ASSERT_EQ(spy->count(), expected) << c.text << " " << name;
      if (expected && c.argument.isValid()) {
        EXPECT_EQ(spy->at(0).at(0), c.argument) << c.text;
      }
    }
  }
}

// ---- res/setting.xml -------------------------------------------------------------

QString WriteXml(const QString& body) {
  // The file name is appended directly, so the directory string has to bring its own trailing
  // separator.
  const QString path = testenv::MakeTempDir("xml") + "setting.xml";
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  // The write may still sit in a buffer here. The QFile destructor closes and flushes it on
  // return, before the caller hands the path to Load.
  file.write(body.toUtf8());
  return path;
}

TEST(ProjectSettingReaderTest, AppliesOnlyTheFirstSetNamedByUsing) {
  // The API settings are global to the process. Starting from the built-in values keeps the result
  // independent of tests that ran before, and the same call at the end undoes what this file
  // applied.
  InitApiSettings();
  const std::string socketBefore = GetApiSettings().socketHost;
  ProjectSettingReader reader;
  reader.Load(WriteXml(
      "<ProjectSetting><Using>A</Using>"
      "<B><e Name=\"API_HOST\" Value=\"https://b.example\"/></B>"
      "<A><e Name=\"API_HOST\" Value=\"https://first.example\"/>"
      "<e Name=\"API_HOST\" Value=\"https://127.0.0.1\"/>"
      "<e Name=\"API_PORT\" Value=\"8443abc\"/><!-- a note -->"
      "<e Name=\"WEB_HOST\" Value=\"https://web.local\"/>"
      "<e Name=\"NIM_APPKEY\" Value=\"k1\"/></A>"
      "<A><e Name=\"API_PORT\" Value=\"9\"/></A></ProjectSetting>")
                  .toStdString());
  const ApiSettings s = GetApiSettings();
  // The chosen set names API_HOST twice and the later entry wins. The host in set B is passed over
  // because Using names A.
  EXPECT_EQ(s.baseUrl, "https://127.0.0.1");
  // The number is read up to the first non-digit, so "8443abc" gives 8443. The 9 in the second A
  // set would show up here if later sets of the same name were applied as well.
  EXPECT_EQ(s.port, 8443);
  // A setting that the file does not mention keeps its earlier value.
  EXPECT_EQ(s.socketHost, socketBefore);
  EXPECT_EQ(GetHostConfig("WEB_HOST"), "https://web.local");
  EXPECT_EQ(GetKeyConfig("NIM_APPKEY"), "k1");
  EXPECT_EQ(reader.entries().count(""), 1u) << "the comment counts as an empty entry";
  InitApiSettings();
}

// A host that is not https (nor loopback) is refused and the compiled-in one stays.
TEST(ProjectSettingReaderTest, RefusesHostsThatAreNotHttps) {
  // Known values are planted first, so a refused entry can be told from one that was applied: the
  // plain http host must leave its value alone, while the plain http loopback address must replace
  // the other.
  SetHostConfig("WEB_HOST", "https://compiled.example");
  SetHostConfig("API_PPT_HOST", "https://ppt.compiled.example");
  ProjectSettingReader reader;
  reader.Load(WriteXml("<ProjectSetting><Using>A</Using><A>"
                       "<e Name=\"WEB_HOST\" Value=\"http://web.evil.example\"/>"
                       "<e Name=\"API_PPT_HOST\" Value=\"http://127.0.0.1:8443\"/>"
                       "</A></ProjectSetting>")
                  .toStdString());
  EXPECT_EQ(GetHostConfig("WEB_HOST"), "https://compiled.example");
  EXPECT_EQ(GetHostConfig("API_PPT_HOST"), "http://127.0.0.1:8443");
  SetHostConfig("WEB_HOST", "");
  SetHostConfig("API_PPT_HOST", "");
}

TEST(ProjectSettingReaderTest, BrokenMissingOrUnnamedSetsChangeNothing) {
  InitApiSettings();
  const ApiSettings before = GetApiSettings();
  // The three bodies are a document cut off inside an element, one without Using, and one whose
  // Using names a set that does not exist. The port must stay as it was and no entry may be kept.
  for (const QString& body :
       {QString("<ProjectSetting><Using>A</Using><A><e Name=\"API_PORT\""),
        QString("<ProjectSetting><A><e Name=\"API_PORT\" Value=\"1\"/></A></ProjectSetting>"),
        QString("<ProjectSetting><Using>C</Using><A><e Name=\"API_PORT\" Value=\"1\"/></A>"
                "</ProjectSetting>")}) {
    ProjectSettingReader reader;
    reader.Load(WriteXml(body).toStdString());
    EXPECT_EQ(GetApiSettings().port, before.port) << body.toStdString();
    EXPECT_TRUE(reader.entries().empty());
  }
  ProjectSettingReader reader;
  // A missing file is an ordinary case: Load returns without raising an error and the settings
  // stay as they are.
  reader.Load("no/such/setting.xml");
  EXPECT_EQ(GetApiSettings().baseUrl, before.baseUrl);
}

// The file holds a handful of short values: an oversized file is not read at all, an
// oversized value is refused while the others apply, and entries beyond the bound are
// ignored. (Three 10 MB values once cost half a gigabyte after sign-in.)
TEST(ProjectSettingReaderTest, OversizedFileValuesAndListsAreRefused) {
  InitApiSettings();
  const ApiSettings before = GetApiSettings();
  const std::string keyBefore = GetKeyConfig("NIM_APPKEY");

  ProjectSettingReader big;
  // The port entry stands before the 300 KB value, so a reader that applied entries while going
  // along would already have set 7. The unchanged port shows that the size is checked before
  // anything is applied.
  big.Load(WriteXml("<P><Using>A</Using><A><e Name=\"API_PORT\" Value=\"7\"/><e Name=\"x\" Value=\"" +
                    QString(300 * 1024, 'v') + "\"/></A></P>")
               .toStdString());
  EXPECT_EQ(GetApiSettings().port, before.port);
  EXPECT_TRUE(big.entries().empty());

  ProjectSettingReader longValue;
  // Here the file is small enough to be read, and only the 4096-character value is too long. The
  // port entry after it still applies, so one refused value does not end the reading.
  longValue.Load(WriteXml("<P><Using>A</Using><A><e Name=\"NIM_APPKEY\" Value=\"" +
                          QString(4096, 'k') + "\"/><e Name=\"API_PORT\" Value=\"7\"/></A></P>")
                     .toStdString());
  EXPECT_EQ(GetApiSettings().port, 7);
  EXPECT_EQ(longValue.entries().count("NIM_APPKEY"), 0u);
  EXPECT_EQ(GetKeyConfig("NIM_APPKEY"), keyBefore);

  QString many = "<P><Using>A</Using><A>";
  // Each entry takes about 26 characters, so the whole text is some 26 KB, far smaller than the
  // refused file above, and it is the entry count that stops the reader. Entries k0 to k255 make
  // up the 256 kept, and k256 is the first one dropped.
  for (int i = 0; i < 1000; ++i) many += QString("<e Name=\"k%1\" Value=\"v\"/>").arg(i);
  ProjectSettingReader manyEntries;
  manyEntries.Load(WriteXml(many + "</A></P>").toStdString());
  EXPECT_EQ(manyEntries.entries().size(), 256u);
  EXPECT_EQ(manyEntries.entries().count("k255"), 1u);
  EXPECT_EQ(manyEntries.entries().count("k256"), 0u);
  InitApiSettings();
}

TEST(ProjectSettingReaderTest, EmptyPortValueSetsZero) {
  InitApiSettings();
  ProjectSettingReader reader;
  reader.Load(WriteXml("<P><Using>A</Using><A><e Name=\"API_PORT\" Value=\"\"/></A></P>")
                  .toStdString());
  // An empty value is not treated as a missing entry: it parses as 0 and overwrites the port.
  EXPECT_EQ(GetApiSettings().port, 0);
  InitApiSettings();
}

// ---- Relaunch arguments ----------------------------------------------------------

TEST(GetArgValueTest, FindsTheValueAfterTheExactKey) {
  // Keys and values sit side by side, and the value is the element right after the key. A key in
  // last place has nothing after it and gives an empty string, the same result as a key that is
  // not found.
  const QStringList args = {"prog", "AppCrash", "/x/a.dmp", "ErrCode", "5", "UserId"};
  EXPECT_EQ(GetArgValue(L"AppCrash", args), L"/x/a.dmp");
  EXPECT_EQ(GetArgValue(L"ErrCode", args), L"5");
  EXPECT_EQ(GetArgValue(L"UserId", args), L"") << "the last element has no value";
  EXPECT_EQ(GetArgValue(L"appcrash", args), L"");
  EXPECT_EQ(GetArgValue(L"AppCrash", {"prog", "AppCrash"}), L"");
}

// A restart (after a kick-out) is a fresh start: a session that began as a crash
// relaunch does not hand the crash arguments on, so no second crash report is filed,
// and the new process gets its own path as its program, never as a first argument.
TEST(RestartApplicationTest, DropsTheCrashRelaunchArguments) {
  struct Case {
    // The full argument list with the program at index 0, which is never matched against the keys
    // and never passed on.
    QStringList given;
    // The list the starter must receive. Each crash key is dropped together with the element after
    // it, whatever that is: in "Account ErrCode keep" the ErrCode is the value of Account, so
    // "keep" survives. Treating ErrCode as a key of its own would remove "keep" too. An empty
    // value, as after LoginCookie, is still a value and goes with its key.
    QStringList started;
  } cases[] = {
      {{"prog", "AppCrash", "/c/a.dmp", "Account", "acc", "ErrCode", "b", "LoginCookie", "",
        "UserId", "42"},
       {}},
      {{"prog", "--x", "UserId", "7", "--y"}, {"--x", "--y"}},
      {{"prog", "Account", "ErrCode", "keep"}, {"keep"}},  // a value that looks like a key
      {{"prog", "AppCrash"}, {}},
      {{"prog", "appcrash", "v"}, {"appcrash", "v"}},  // keys match exactly
      {{"AppCrash", "x"}, {"x"}},                      // the program path is no key
      {{"prog"}, {}},                                  // the program is no argument of its own
  };
  std::vector<QStringList> started;
  // The starter is replaced so that no process is launched and the argument lists can be compared
  // afterwards. It writes to a local vector, so it must be cleared again before this test returns.
  SetRestartStarterForTesting([&started](const QStringList& args) {
    started.push_back(args);
    return true;
  });
  for (const Case& c : cases) EXPECT_TRUE(RestartApplication(c.given));
  SetRestartStarterForTesting(nullptr);
  // One start per call is required before the loop indexes both lists in step.
  ASSERT_EQ(started.size(), std::size(cases));
  for (size_t i = 0; i < started.size(); ++i)
    EXPECT_EQ(started[i], cases[i].started) << cases[i].given.join(' ').toStdString();
}

// A crash relaunch that crashes again within the window is not relaunched; any other
// crash is.
TEST(CrashRelaunchTest, RelaunchesOnceWithinTheWindow) {
  // The window includes its start and excludes its end. For a session that was itself a relaunch
  // and began at 100, a crash from 100 to 100 + w - 1 is refused, and one at 100 + w is allowed. A
  // session that was not a relaunch ignores the times altogether.
  const long long w = kCrashRelaunchWindowSeconds;
  EXPECT_TRUE(ShouldRelaunchAfterCrash(false, 100, 101));
  EXPECT_TRUE(ShouldRelaunchAfterCrash(false, 100, 100 + 10 * w));
  EXPECT_FALSE(ShouldRelaunchAfterCrash(true, 100, 100));
  EXPECT_FALSE(ShouldRelaunchAfterCrash(true, 100, 100 + w - 1));
  EXPECT_TRUE(ShouldRelaunchAfterCrash(true, 100, 100 + w));
}

// ---- Web-view data file ----------------------------------------------------------

TEST(CefDataCacheTest, KeepsOtherMembersAndReplacesTheToken) {
  CefDataCache cache;
  cache.SetFolder(testenv::MakeTempDir("cef").toStdWString());
  // The file already holds a member the cache knows nothing about, so SetValue has to merge into
  // the existing object instead of writing a new one. The second token also checks that non-ASCII
  // text survives the round trip.
  WriteStringToFile(cache.FilePath(), "{\"other\":\"x\"}");
  cache.SetValue("token", "first");
  cache.SetValue("token", "第二");
  std::string text;
  ASSERT_TRUE(ReadFileToString(cache.FilePath(), &text));
  Json::Value root;
  ASSERT_TRUE(json_util::ParseJson(text, root));
  EXPECT_EQ(json_util::GetString(root, "token"), "第二");
  EXPECT_EQ(json_util::GetString(root, "other"), "x");
  EXPECT_NE(text.find('\n'), std::string::npos) << "styled text";

  // This is valid JSON, but its root is an array and cannot take a named member. SetValue discards
  // it and starts a new object that holds just the token.
  WriteStringToFile(cache.FilePath(), "[1,2]");
  cache.SetValue("token", "t");
  ReadFileToString(cache.FilePath(), &text);
  ASSERT_TRUE(json_util::ParseJson(text, root));
  EXPECT_EQ(root.getMemberNames(), std::vector<std::string>{"token"});
}

// The file holds the login token: owner-only, whether it is new or an older file was
// readable by others, and whatever the process's umask.
TEST(CefDataCacheTest, TheTokenFileIsOwnerOnly) {
  // With an empty umask the system removes no permission bits, so the 0600 expected below can only
  // come from the code that writes the file. The mask belongs to the whole process and is put back
  // at the end.
  const mode_t oldMask = umask(0);
  CefDataCache cache;
  cache.SetFolder(testenv::MakeTempDir("cef").toStdWString());
  const std::string path = PathToNative(cache.FilePath());
  // The order matters: the first pass creates the file, and the second needs it to exist so that
  // chmod can open it up before the next write.
  for (const char* when : {"new file", "older file readable by all"}) {
    if (std::string(when) != "new file") {
      ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    }
    cache.SetValue("token", "secret");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0) << when;
    // The mask keeps the permission bits and drops the file type bits that st_mode also carries.
    // 0600 is read and write for the owner and nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << when;
  }
  umask(oldMask);
}

// ---- Report records ---------------------------------------------------------------

TEST(ReportRecordsTest, EveryKeyIsSentEvenWhenEmpty) {
  // A default record still yields all five keys. The user agent and client type are filled in by
  // the builder, while unset fields go out as empty strings.
  const auto event = BuildReportFields(BurialPointEvent());
  EXPECT_EQ(event, (std::map<std::string, std::string>{{"source", ""},
                                                        {"user_agent", "Windows"},
                                                        {"client_type", "PC"},
                                                        {"event_name", ""},
                                                        {"event_properties", ""}}));
  LogUploadInfo login;
  login.type = "Login";
  login.content = "TeaLogin";
  login.source = "Server";
  const auto fields = BuildReportFields(login);
  // Only three fields were set, yet seven keys are present, among them the unset bizId.
  EXPECT_EQ(fields.size(), 7u);
  EXPECT_EQ(fields.at("type"), "Login");
  EXPECT_EQ(fields.at("bizId"), "");
}

// ---- Form manager -----------------------------------------------------------------

class CountingPage : public BaseWidget {
 public:
  using BaseWidget::BaseWidget;
  // Counts the calls in place of reloading anything, so the test can tell that the manager reached
  // this page.
  void Refresh() override { ++refreshes; }
  int refreshes = 0;
};

TEST(FormManagerTest, RefreshesTheLastShownPageAndForgetsDestroyedOnes) {
  FormManager* manager = FormManager::GetInstance();
  // The manager learns which page is shown from events passing through the application, so the
  // filter has to be in place before any page is shown.
  qApp->installEventFilter(manager);
  QWidget host;
  auto* a = new CountingPage(&host);
  auto* b = new CountingPage(&host);
  // Showing the host also shows its children. Both are hidden again so that the later show calls
  // produce real show events in a known order.
  host.show();
  a->hide();
  b->hide();
  b->show();
  EXPECT_EQ(manager->GetCurrentForm(), b);
  manager->RefreshCurrentForm();
  EXPECT_EQ(b->refreshes, 1);
  a->show();
  EXPECT_EQ(manager->GetCurrentForm(), a);
  // Page b is still visible, but the manager does not fall back to it: once the current page is
  // gone there is no current form until another one is shown. Deleting a child also detaches it
  // from the host, so the host does not delete it again.
  delete a;
  EXPECT_EQ(manager->GetCurrentForm(), nullptr);
  manager->RefreshCurrentForm();  // nothing to refresh, nothing dangling
  // The manager outlives this test, and without this it would keep following the widgets of later
  // tests.
  qApp->removeEventFilter(manager);
}

}  // namespace
