// The chat end to end, the program run as a child process against the service double
// (im_chat_child.cpp says what the child does): a student writes, the badge counts it,
// the teacher reads the session and answers with text and emoji, a picture and a screen
// capture, which reach the student with their attachments; voices play one at a time;
// a team shows its members; the history pages back to the first message; the teacher
// logs out and the program exits in order.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>

#include <json/json.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "common/json_util.h"
#include "support/test_env.h"
#include "chat_process_run.h"
#include "testing/app/child_expect.h"
#include "testing/app/child_run.h"
#include "testing/app/file_dialog_expect.h"

namespace {

using chat_process::After;

constexpr int kHistoryTexts = 40;

// An AAC stream (ADTS frames, 44.1 kHz, mono) of about `ms` milliseconds of silence.
QByteArray AdtsVoice(int ms) {
  const int frames = ms * 44100 / 1024 / 1000 + 1;
  const int length = 7 + 6;  // header and a silent raw block
  QByteArray out;
  for (int i = 0; i < frames; ++i) {
    const unsigned char header[7] = {
        0xFF, 0xF1, (1 << 6) | (4 << 2), static_cast<unsigned char>((1 << 6) | (length >> 11)),
        static_cast<unsigned char>((length >> 3) & 0xFF),
        static_cast<unsigned char>(((length & 7) << 5) | 0x1F), 0xFC};
    out.append(reinterpret_cast<const char*>(header), 7);
    out.append(QByteArray(length - 7, '\0'));
  }
  return out;
}

// The double's downloads for this run: a photo and two voices.
bool WriteFiles(const QString& dir) {
  QFile voice(dir + "voice_new.aac"), older(dir + "voice_old.aac");
  return QFile::copy(QString(KMV_SERVICE_FILES) + "/photo.jpg", dir + "photo.jpg") &&
         voice.open(QIODevice::WriteOnly) && voice.write(AdtsVoice(20000)) > 0 &&
         older.open(QIODevice::WriteOnly) && older.write(AdtsVoice(15000)) > 0;
}

// The demo world's people and groups, with a history of our own and nothing unread: the
// student's session holds 40 old texts and a voice message, the first group one line.
bool WriteWorld(const QString& path, const std::string& baseUrl) {
  std::ifstream in(KMV_DEMO_IM_FIXTURE);
  std::stringstream text;
  text << in.rdbuf();
  Json::Value demo;
  if (!json_util::ParseJson(text.str(), demo) || !demo.isObject()) return false;
  Json::Value world;
  world["teacher"] = demo["teacher"];
  world["students"] = demo["students"];
  world["groups"] = demo["groups"];
  world["sessions"] = Json::Value(Json::arrayValue);
  Json::Value history(Json::arrayValue);
  for (int n = 1; n <= kHistoryTexts; ++n) {
    Json::Value m;
    m["from_id"] = "kmvstu2001";
    m["client_msg_id"] = "kmvstu2001-h" + std::to_string(n);
    m["minutesAgo"] = 600 - n;
    m["msg_body"] = "第" + std::to_string(n) + "条消息";
    history.append(m);
  }
  Json::Value voice;
  voice["from_id"] = "kmvstu2001";
  voice["client_msg_id"] = "kmvstu2001-hv";
  voice["minutesAgo"] = 30;
  voice["msg_type"] = 2;
  voice["msg_attach"]["url"] = baseUrl + "/files/voice_old.aac";
  voice["msg_attach"]["dur"] = 15000;
  voice["msg_attach"]["size"] = 2000;
  voice["msg_attach"]["ext"] = "aac";
  voice["msg_attach"]["md5"] = "";
  history.append(voice);
  Json::Value team;
  team["from_id"] = "kmvstu2002";
  team["to_type"] = 1;
  team["to_accid"] = "31001";
  team["minutesAgo"] = 100;
  team["msg_body"] = "老师好[鼓掌]";
  history.append(team);
  world["history"] = history;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const std::string written = json_util::StyledUtf8(world);
  return file.write(written.data(), static_cast<qint64>(written.size())) ==
         static_cast<qint64>(written.size());
}

// A chat child's run with the world above written beside the program.
child_run::Options ChatWorldOptions(const kmvtest::ServiceDoubleProcess& service) {
  const std::string baseUrl = service.BaseUrl();
  return chat_process::ChatRunOptions(service, [baseUrl](const QString& folder) {
    const QString world = folder + "chat_world.json";
    return WriteWorld(world, baseUrl) ? world : QString();
  });
}

TEST(ImProcessTest, AStudentsMessagesAreReadAnsweredPlayedAndPagedBack) {
  const QString files = testenv::MakeTempDir("files");
  ASSERT_TRUE(WriteFiles(files));
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error, {"--files", files.toStdString()})) << error;
  child_run::Options options = ChatWorldOptions(service);
  options.env.insert("KMV_QINIU_UP_HOST", QString::fromStdString(service.StorageUploadHost()));
  // The voice library's calls are recorded, so that the child sees what was played.
  options.env.insert("KMV_SIM_RECORD_CALLS", "1");
  // Run again on an X display, the child also compares what the screen shows around the
  // chat frame's shadow with a fresh paint.
  const bool onDisplay = qEnvironmentVariableIsSet("KMV_IM_ON_DISPLAY");
  if (onDisplay) options.env.insert("QT_QPA_PLATFORM", "xcb");
  // The teacher's own pictures folder, where the picture dialog first opens.
  const QString config = testenv::MakeTempDir("config");
  const QString pictures = testenv::MakeTempDir("pictures");
  ASSERT_TRUE(file_dialog_expect::WriteUserFolders(config, pictures, testenv::MakeTempDir("documents")));
  options.env.insert("XDG_CONFIG_HOME", config);
  const child_run::Outcome run =
      child_run::Run(service, QString(KMV_IM_CHAT_CHILD), QString(KMV_QM_FILE), options);
  ASSERT_EQ(child_run::Failure(run), "");
  // A crash leaves its dump (signal, thread, backtrace) in the data folder.
  EXPECT_EQ(child_run::CrashDumps(run.dataDir), "");

  const QStringList& lines = run.trace;
  const std::string all = lines.join('\n').toStdString();
  child_expect::StepsInOrder(lines, {
      "login clicked",
      "signed_in main_window",
      "student sent 3",
      "badge 3",
      "chat page shown",
      "session opened badge hidden",
      "bubbles ",
      "emoji picker shown",
      "emoji picked",
      "student got text type 0 ",
      "picture dialog caption ",
      "picture picked",
      "student got picture type 1 w 640 h 480 md5 of the sent file",
      "picture dialog again caption ",
      "picture dialog cancelled",
      "capture shown",
      "capture selected 300x200",
      "capture confirmed",
      "student got capture type 1 w 300 h 200 md5 of the sent file",
      "voice playing ",
      "other voice playing first stopped ",
      "team opened ",
      "members shown 4",
      "student again",
      "history loaded ",
      "logout popup",
      "returned 0"});

  // The history's newest voice, a time line, then the student's three in the order sent.
  EXPECT_TRUE(After(lines, "bubbles ").endsWith("history_voice | text picture voice")) << all;
  // The text and the emoji went out as one text with the emoji's tag.
  const QRegularExpressionMatch text =
      QRegularExpression("body (.*) expected (.*)$").match(After(lines, "student got text "));
  ASSERT_TRUE(text.hasMatch()) << all;
  EXPECT_EQ(text.captured(1), text.captured(2));
  // One voice at a time: the second began only after the first was stopped.
  EXPECT_TRUE(QRegularExpression("calls (nim_audio_stop_play_audio,)?nim_audio_play_audio,"
                                 "nim_audio_stop_play_audio,nim_audio_play_audio$")
                  .match(After(lines, "other voice playing "))
                  .hasMatch())
      << all;
  // The picture dialog: Qt's own texts in Chinese, first in the teacher's pictures folder,
  // then where the picture he picked lies.
  file_dialog_expect::ChineseDialogIn(After(lines, "picture dialog "), QStringLiteral("请选择图片"),
                                      pictures);
  file_dialog_expect::ChineseDialogIn(After(lines, "picture dialog again "),
                                      QStringLiteral("请选择图片"),
                                      QDir::tempPath() + "/kmv_chat_child_", true);
  EXPECT_TRUE(After(lines, "team opened ").endsWith("(4)")) << all;
  EXPECT_TRUE(After(lines, "history loaded ").endsWith(QStringLiteral("已加载全部历史消息")))
      << all;
  if (onDisplay) {
    EXPECT_EQ(After(lines, "shadow ring"), " stale 0") << all;
  }
}

// A hostile student's files: one named to climb into the system's temporary folder, one
// named to reach a file of the teacher's outside the session folder. Both land in the
// session's folder under their last name, with the served bytes; the picture the
// student sent enlarges with a click; the team's member rows carry names, the teacher's
// own row the signed-in teacher's.
TEST(ImProcessTest, AHostileStudentsFilesStayInTheirFolderAndAReceivedPictureEnlarges) {
  const QString files = testenv::MakeTempDir("files");
  ASSERT_TRUE(WriteFiles(files));
  const QByteArray notes("notes of the lesson\n");
  {
    QFile f(files + "notes.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(notes);
  }
  const QString notesMd5 =
      QString::fromLatin1(QCryptographicHash::hash(notes, QCryptographicHash::Md5).toHex());
  const QSize photo = QImageReader(files + "photo.jpg").size();
  kmvtest::ServiceDoubleProcess service;
  std::string error;
  ASSERT_TRUE(service.Start(&error, {"--files", files.toStdString()})) << error;
  child_run::Options options = ChatWorldOptions(service);
  options.env.insert("KMV_IM_CHILD_SCENARIO", "files");
  // Where the pictures of the program go: a folder the caller names, else a fresh one.
  const QByteArray shots = qgetenv("KMV_IM_SCREENSHOT_DIR");
  options.env.insert("KMV_IM_SCREENSHOT_DIR",
                     shots.isEmpty() ? testenv::MakeTempDir("shots") : QString::fromLocal8Bit(shots));
  const child_run::Outcome run =
      child_run::Run(service, QString(KMV_IM_CHAT_CHILD), QString(KMV_QM_FILE), options);
  ASSERT_EQ(child_run::Failure(run), "");
  EXPECT_EQ(child_run::CrashDumps(run.dataDir), "");

  const QStringList& lines = run.trace;
  const std::string all = lines.join('\n').toStdString();
  child_expect::StepsInOrder(lines, {"login clicked", "signed_in main_window",
                                     "student sent files", "chat page shown", "session opened",
                                     "picture shown", "picture enlarged", "files downloaded",
                                     "team opened", "member names", "returned 0"});

  // The viewer shows the downloaded picture whole.
  EXPECT_EQ(After(lines, "picture enlarged "),
            QString("%1x%2").arg(photo.width()).arg(photo.height())) << all;
  // Only the two files, in the session's folder, each the served bytes; nothing in the
  // temporary folder, the teacher's file untouched.
  EXPECT_TRUE(QRegularExpression(QString("^in kmv_im_escape_\\d+\\.txt=%1 outside_\\d+\\.txt=%1 "
                                         "escaped no outside kept$")
                                     .arg(notesMd5))
                  .match(After(lines, "files downloaded "))
                  .hasMatch())
      << all;
  // Every row has a name; the teacher's row the teacher's.
  const QRegularExpressionMatch members =
      QRegularExpression("^teacher (\\S+) (.*)$").match(After(lines, "member names "));
  ASSERT_TRUE(members.hasMatch()) << all;
  EXPECT_FALSE(members.captured(1).isEmpty());
  EXPECT_TRUE(members.captured(2).contains(QRegularExpression("kmvtea\\S+=" + members.captured(1))))
      << all;
}

}  // namespace
