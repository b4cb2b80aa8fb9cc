// The chat's receive path end to end: 1,000, 10,000 and 100,000 messages of mixed kinds (text with emoji,
// pictures, voice, files, call records; one-to-one and group chats) across 50 sessions go
// into the stand-in IM library, which stores and delivers them; the IM layer hands each
// to the chat service on the UI thread, which converts it into a bubble record and gives
// it to the message model (unread counts, session records, the windows' notices).
// "JsonFloor" parses the same message texts with jsoncpp alone: the least any client
// could do with them. "ClientShare" hands the same messages straight to the IM layer's
// receive callback, without the stand-in's own bookkeeping. items_per_second is messages per second; rss_growth_mb is what
// the process's resident memory grew by for one round of messages; "rss_total_growth_mb"
// what it grew by since the program started, which stays flat once the model and the
// session records hold as much as they ever keep. At the end the unread
// counts and the session order are checked against what was sent.
//
// "SplitRichText" cuts composer text with emoji pictures into parts and writes the
// emoji back as tags, then turns the text into a bubble's HTML with emoji pictures;
// bytes_per_second counts the UTF-8 text.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <json/reader.h>
#include <json/value.h>

#include "base/base_thread_manager.h"
#include "im/chat_controller.h"
#include "im/emoji_catalogue.h"
#include "im/im_event_hub.h"
#include "im/im_global_config.h"
#include "im/im_send_helper.h"
#include "im/message_moduler.h"
#include "im/session_controller.h"
#include "nim/manager/session_callback.h"
#include "nim/nim_client.h"
#include "nim/nim_sdk_instance.h"
#include "nim/nim_talk.h"
#include "sdk/nim/nim_sim.h"

namespace {

constexpr int kSessions = 50;

template <typename Fn>
Fn Control(const char* name) {
  return reinterpret_cast<Fn>(nim::ClientFunction(name));
}

double ResidentMb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * 4096.0 / (1024.0 * 1024.0);
}

// Session s: even ones are students, odd ones groups.
std::string SessionOf(int s) {
  return s % 2 == 0 ? "stu" + std::to_string(s) : std::to_string(700000 + s);
}

std::string MessageJson(int n, int64_t time) {
  const int s = n % kSessions;
  const bool team = s % 2 == 1;
  Json::Value m;
  m["from_id"] = "stu" + std::to_string(s - (team ? 1 : 0));
  m["to_accid"] = team ? SessionOf(s) : std::string("teacher1");
  m["talk_id"] = SessionOf(s);
  m["to_type"] = team ? 1 : 0;
  m["client_msg_id"] = "b" + std::to_string(n) + "-" + std::to_string(time);
  m["time"] = Json::Int64(time);
  m["from_client_type"] = 2;
  switch (n % 6) {
    case 0:
    case 1:
      m["msg_type"] = 0;
      m["msg_body"] = "第" + std::to_string(n) + "手下在天元[微笑]，请看这里[大哭]好的";
      break;
    case 2:
      m["msg_type"] = 1;
      m["msg_attach"] =
          R"({"md5":"0cc175b9c0f1b6a831c399e269772661","size":20480,"url":"https://nos/i/)" +
          std::to_string(n) + R"(.png","name":"p.png","ext":".png","w":640,"h":480})";
      break;
    case 3:
      m["msg_type"] = 2;
      m["msg_attach"] = R"({"md5":"0cc175b9c0f1b6a831c399e269772661","size":4096,"url":"https://nos/a/)" +
                        std::to_string(n) + R"(.aac","dur":5300})";
      break;
    case 4:
      m["msg_type"] = 6;
      m["msg_attach"] = R"({"md5":"0cc175b9c0f1b6a831c399e269772661","size":123456,"url":"https://nos/f/)" +
                        std::to_string(n) + R"(","name":"讲义.pdf","ext":".pdf"})";
      break;
    default:
      m["msg_type"] = 100;
      m["msg_body"] = "";
      m["msg_attach"] = R"({"type":4,"data":{"flag":1,"timespan":125}})";
      break;
  }
  return nim::JsonToCompactString(m);
}

// One round's messages, a second apart from `base` on, each between `before` and `after`.
std::vector<std::string> RoundTexts(int messages, int64_t base, const std::string& before,
                                    const std::string& after) {
  std::vector<std::string> texts;
  texts.reserve(messages);
  for (int n = 0; n < messages; ++n) texts.push_back(before + MessageJson(n, base + n * 1000) + after);
  return texts;
}

std::vector<std::string> g_texts;
double g_startMb = 0;
// Rounds of every case so far: each round's messages are later than all before it.
int64_t g_round = 0;
int64_t g_added = 0;
int64_t g_lists = 0;

void LoadEmoji() {
  const char* candidates[] = {KMV_SOURCE_DIR "/res/emoji.xml",
                              KMV_SOURCE_DIR "/tests/im/data/emoji.xml"};
  for (const char* path : candidates) {
    if (QFile::exists(path)) {
      EmojiCatalogue::GetInstance()->ResetForTest();
      EmojiCatalogue::GetInstance()->LoadFile(path);
      return;
    }
  }
}

void DeliverToBubbles(benchmark::State& state) {
  const int kMessages = static_cast<int>(state.range(0));
  auto receive = Control<decltype(&nim_sim_receive_message)>("nim_sim_receive_message");
  MessageModuler* model = MessageModuler::GetInstance();
  // Earlier cases' messages are still counted as unread.
  std::vector<int> unreadBefore;
  for (int s = 0; s < kSessions; ++s)
    unreadBefore.push_back(model->GetSessionInfo(SessionOf(s)).unreadCount);
  int round = 0;
  for (auto _ : state) {
    // Each round sends new messages, later than every earlier one.
    const int64_t base = 1700000000000LL + g_round++ * 1000000000LL;
    ++round;
    state.PauseTiming();
    const std::vector<std::string> texts = RoundTexts(kMessages, base, "", "");
    const int64_t target = g_added + kMessages;
    const double before = ResidentMb();
    state.ResumeTiming();
    for (const std::string& text : texts) receive(text.c_str());
    while (g_added < target) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    state.PauseTiming();
    state.counters["rss_growth_mb"] = ResidentMb() - before;
    state.counters["rss_total_growth_mb"] = ResidentMb() - g_startMb;
    // The session list as the library keeps it, through the session service.
    const int64_t lists = g_lists;
    SessionController::GetInstance()->QueryChatList();
    while (g_lists == lists) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Every message of this round counts as unread in its session, and the list is
    // ordered by the newest message: session 49's last message is the latest.
    std::string error;
    for (int s = 0; s < kSessions && error.empty(); ++s) {
      const BaseSessionInfo session = model->GetSessionInfo(SessionOf(s));
      const int expected = unreadBefore[s] + round * (kMessages / kSessions);
      if (session.unreadCount != expected) {
        error = "unread count of " + SessionOf(s) + " is " + std::to_string(session.unreadCount) +
                ", not " + std::to_string(expected);
      } else if (session.lastMsgTime != base + (kMessages - kSessions + s) * 1000) {
        error = "last message time of " + SessionOf(s) + " is " +
                std::to_string(session.lastMsgTime);
      }
    }
    std::set<BaseSessionInfo> ordered;
    for (int s = 0; s < kSessions; ++s) ordered.insert(model->GetSessionInfo(SessionOf(s)));
    int expect = kSessions - 1;
    for (const BaseSessionInfo& session : ordered) {
      if (error.empty() && session.sessionId != SessionOf(expect))
        error = "session order: " + session.sessionId + " where " + SessionOf(expect) + " belongs";
      --expect;
    }
    g_texts = texts;
    state.ResumeTiming();
    if (!error.empty()) {
      std::fprintf(stderr, "%s\n", error.c_str());
      state.SkipWithError(error.c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

// The same path without the stand-in's bookkeeping (history, recent sessions, unread
// totals): the envelopes go straight into the receive callback, so what is left is the
// client's own share.
void ClientShare(benchmark::State& state) {
  const int kMessages = static_cast<int>(state.range(0));
  auto inject = Control<decltype(&nim_sim_inject)>("nim_sim_inject");
  for (auto _ : state) {
    const int64_t base = 1700000000000LL + g_round++ * 1000000000LL;
    state.PauseTiming();
    // As the library hands a received message to its callback.
    const std::vector<std::string> envelopes =
        RoundTexts(kMessages, base, R"({"rescode":200,"feature":1,"content":)", "}");
    const int64_t target = g_added + kMessages;
    const double before = ResidentMb();
    state.ResumeTiming();
    for (const std::string& envelope : envelopes)
      inject("nim_talk_reg_receive_cb", 0, 0, envelope.c_str());
    while (g_added < target) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    state.PauseTiming();
    state.counters["rss_growth_mb"] = ResidentMb() - before;
    state.counters["rss_total_growth_mb"] = ResidentMb() - g_startMb;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

void JsonFloor(benchmark::State& state) {
  const int kMessages = static_cast<int>(state.range(0));
  g_texts = RoundTexts(kMessages, 0, "", "");
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  for (auto _ : state) {
    for (const std::string& text : g_texts) {
      Json::Value value;
      std::string errors;
      reader->parse(text.data(), text.data() + text.size(), &value, &errors);
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

void SplitRichTextBench(benchmark::State& state) {
  // A composer text: a line of chat with two emoji and a picture, many times over.
  QString plain;
  QString html = QStringLiteral("<html><body><p>");
  std::vector<RichTextImage> images;
  for (int i = 0; i < 2000; ++i) {
    plain += QStringLiteral("这一步黑棋应该下在星位") + QChar(0xFFFC) + QStringLiteral("然后白棋") +
             QChar(0xFFFC) + QStringLiteral("看图") + QChar(0xFFFC);
    html += QStringLiteral("这一步<img src=\"res/emoji/smile.png\" />然后<img src=\"res/emoji/cry.png\" />"
                           "看图<img src=\"/tmp/board_thumb.png\" />");
  }
  html += QStringLiteral("</p></body></html>");
  const std::vector<RichTextImage> parsed = ParseRichTextImages(html);
  const int64_t bytes = plain.toUtf8().size();
  for (auto _ : state) {
    const std::vector<RichTextPart> parts = SplitRichText(plain, parsed);
    for (const RichTextPart& part : parts) {
      if (!part.isText) continue;
      QString out, outPlain;
      EmojiCatalogue::GetInstance()->ReplaceEmojiTags(QString::fromStdWString(part.content), out,
                                                      outPlain);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

BENCHMARK(DeliverToBubbles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
    ->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(ClientShare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
    ->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(JsonFloor)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(SplitRichTextBench)->Unit(benchmark::kMillisecond);

bool StartIm() {
  NimClientConfig config;
  config.database_encrypt_key_ = "0123456789abcdefghijklmnopq";
  if (!NimClient::Init("app-key", "Kalmorvend_tea", "", config)) return false;
  if (auto record = Control<decltype(&nim_sim_record_calls)>("nim_sim_record_calls"))
    record(false);
  NimTalk::RegAckCb(&TalkCallback::OnSendMsgCallback);
  NimTalk::RegReceiveCb(&TalkCallback::OnReceiveMsgCallback);
  NimTalk::RegReceiveMsgsCb(&TalkCallback::OnReceiveMsgsCallback);
  ImGlobalConfig::GetInstance()->Init("teacher1", "Kalmorvend_tea");
  ChatController::GetInstance();
  SessionController::GetInstance();
  MessageModuler::GetInstance()->MarkChatPageOpened();
  ChatFormObserver observer;
  observer.onAddMessages = [](BubbleList list) { g_added += int64_t(list.size()); };
  ImEventHub::GetInstance()->AddChatFormObserver(observer);
  SessionObserver sessions;
  sessions.onSessionList = [](std::set<BaseSessionInfo>, int) { ++g_lists; };
  ImEventHub::GetInstance()->AddSessionObserver(sessions);

  std::mutex mutex;
  std::condition_variable cond;
  int reports = 0;
  if (!NimClient::Login("app-key", "teacher1", "token", [&](const nim::LoginRes&) {
        std::lock_guard<std::mutex> lock(mutex);
        ++reports;
        cond.notify_all();
      }))
    return false;
  std::unique_lock<std::mutex> lock(mutex);
  cond.wait(lock, [&] { return reports >= 3; });
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  BaseThreadManager::GetInstance().StartThreads();
  LoadEmoji();
  if (!StartIm()) return 1;
  g_startMb = ResidentMb();
  benchmark::RunSpecifiedBenchmarks();
  NimClient::Cleanup("");
  BaseThreadManager::GetInstance().StopThreads();
  return 0;
}
