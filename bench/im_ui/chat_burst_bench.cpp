// What a burst of chat costs the UI thread, each case beside its floor in one run:
//
// "BatchIntoOpenChat": 1,000 messages from the student whose chat is open reach the IM
// stand-in's batch-receive callback in one delivery (a reconnect's backlog) and go the
// program's whole way: the library's thread, task thread 3, the chat service, the model
// and the chat page. stall_ms is the time from the program's receive callback being
// handed the delivery until the list has the last of them and is painted (the stand-in
// takes the messages in on a thread of its own, as the library takes a peer's from the
// network, and the UI thread waits in its event loop meanwhile), ui_cpu_ms the UI
// thread's processor time in it, frames the frames the list holds, built the frames it
// built on the way. Floor "BatchFloor": the
// 200 bubbles the list keeps, added alone. KMV_BENCH_SHOT=<file.png> saves the page after
// the first round.
// "EnlargePicture": a received 8192 x 8192 PNG opened in the picture viewer: stall_ms is
// the UI thread's time in the click, ready_ms the time until the picture shows, rss_mb
// the memory kept while the viewer is open. Floor "EnlargePictureFloor": a picture
// already at the size the viewer shows (1040 x 1040).
// "KnownPicture": a picture message whose 8192 x 8192 PNG is already in the session's
// picture folder, received through the stand-in's receive callback into the open chat:
// stall_ms until its bubble is in the list, ui_cpu_ms the UI thread's processor time in
// it, ui_decodes the pictures the UI thread decoded. Floor "KnownPictureFloor": a text
// message the same way.
// "NewStudents": 1,000 first messages from 1,000 new students in one delivery through the
// batch-receive callback reach the chat page (a row each and the message): stall_ms until
// the last row is there and painted (timed as above), ui_cpu_ms, rss_mb the memory kept.
// Floor "NewStudentsFloor": the 1,000 rows added to the session list alone.
// "PasteMegabyte": 1,000,000 characters on the clipboard pasted into the chat input with
// Ctrl+V: stall_ms the key press and the paint after it, ui_cpu_ms the UI thread's
// processor time in it, delete_ms all of it selected and deleted and painted. Floor
// "PasteMegabyteFloor": the 1,499 units a message may hold, the same way.
// "FloodRefusal/1" and "FloodRefusal/32": a peer's JPEG of 1 MiB and of 32 MiB made of
// nothing but empty comment segments (which the JPEG decoder keeps, and lists at a cost of
// their number squared: without the walk over its segments the 1 MiB file's header read
// takes hours) through the download check (check_ms, FileFetcher::IsValidImage) and the
// bubble's decode (decode_ms, ReadPictureThumbnail); both must refuse it in under 5 ms.
// Floor "FloodRefusalFloor": the same on a 120 x 90 camera-like JPEG, which both take.
// "FloodPictureBatch": 200 picture messages (the bubbles an open chat keeps) naming the
// 1 MiB file, already in the session's picture folder, in one delivery into the open chat:
// stall_ms until the last bubble is in the list and painted (timed as BatchIntoOpenChat),
// answered_ms until every bubble has had its answer (no picture here: each known-picture
// check refuses the file and the download that follows finds nothing). Floor
// "FloodPictureBatchFloor": the same 200 messages naming the 120 x 90 picture, each
// answered with it. "FloodRefusalAtBound" and "FloodPictureBatchAtBound": the same with
// the camera-like picture after as many empty comments as the walk lets through (the
// costliest header a peer's picture may have), which both checks take. The last lines
// give each batch's stall against its floor (goal: 2x).
//
// Each case runs three rounds (--benchmark_repetitions); times are the stall of a round.
// The screen's work area is 1920 x 1040.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <algorithm>
#include <list>
#include <thread>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "api/file_fetcher.h"
#include "base/base_thread_manager.h"
#include "base/utf_util.h"
#include "common/base_session_info.h"
#include "common/json_util.h"
#include "common/picture_file.h"
#include "common/walk_jpeg_segments.h"
#include "courseware/image_tools/image_view_form.h"
#include "courseware/image_tools/image_view_manager.h"
#include "im/bubble_info.h"
#include "im/chat_controller.h"
#include "im/emoji_catalogue.h"
#include "im/im_event_hub.h"
#include "im/im_global_config.h"
#include "im/message_moduler.h"
#include "im/session_controller.h"
#include "im/ui/base_bubble_list_form.h"
#include "im/ui/im_ui_hooks.h"
#include "im/ui/message_main_form.h"
#include "im/ui/sending_form.h"
#include "im/ui/session_list_form.h"
#include "im/user_cache.h"
#include "nim/manager/session_callback.h"
#include "nim/nim_client.h"
#include "nim/nim_sdk_instance.h"
#include "nim/nim_talk.h"
#include "sdk/nim/nim_im_sim.h"
#include "sdk/nim/nim_sim.h"
#include "tests/im_ui/chat_receive_support.h"
#include "tests/support/jpeg_segments.h"
#include "ui/screen_work_area.h"
#include "ui/window_registry.h"

namespace {

constexpr int kListWidth = 480;
constexpr int kListHeight = 420;
constexpr int64_t kFirstTime = 1700000000000LL;
constexpr int kStudents = 1000;

double ResidentMb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * 4.0 / 1024.0;
}

double SettledMb() {
  malloc_trim(0);
  return ResidentMb();
}

std::shared_ptr<BaseBubbleInfo> Record(const std::string& session, int n) {
  auto info = std::make_shared<RichTextBubbleInfo>();
  info->msgId = session + "-m" + std::to_string(n);
  info->msgTime = kFirstTime + int64_t(n) * 1000;
  info->side = kBubbleSidePeer;
  info->isLive = true;
  info->sessionId = session;
  info->senderId = session;
  info->sendState = kSendStateDone;
  info->SetText("第" + std::to_string(n) + "手下在天元[微笑]，请看右上角的定式");
  return info;
}

void Paint(QWidget& widget) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::processEvents();
  widget.repaint();
}

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// When the library last handed the program a delivery: the program's receive callbacks
// are wrapped to note it, on the library's thread, before the program's own code runs.
std::atomic<int64_t> handedAtNs{0};

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void ReceiveOne(const nim::IMMessage& message) {
  handedAtNs = SteadyNs();
  TalkCallback::OnReceiveMsgCallback(message);
}

void ReceiveBatch(const std::list<nim::IMMessage>& messages) {
  handedAtNs = SteadyNs();
  TalkCallback::OnReceiveMsgsCallback(messages);
}

// ---- the IM stand-in, signed in as "teacher1", wired to the IM service as the program does

constexpr char kTeacher[] = "teacher1";

template <typename Fn>
Fn SimControl(const char* name) {
  return reinterpret_cast<Fn>(nim::ClientFunction(name));
}

bool StartIm() {
  NimClientConfig config;
  config.database_encrypt_key_ = "0123456789abcdefghijklmnopq";
  if (!NimClient::Init("app-key", "Kalmorvend_tea", "", config)) return false;
  NimTalk::RegAckCb(&TalkCallback::OnSendMsgCallback);
  NimTalk::RegReceiveCb(&ReceiveOne);
  NimTalk::RegReceiveMsgsCb(&ReceiveBatch);
  ImGlobalConfig::GetInstance()->Init(kTeacher, "Kalmorvend_tea");
  ChatController::GetInstance();
  SessionController::GetInstance();
  InstallImServiceHooks();
  std::atomic<int> reports{0};
  if (!NimClient::Login("app-key", kTeacher, "token", [&reports](const nim::LoginRes&) { ++reports; }))
    return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (reports < 3 && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return reports >= 3;
}

// Everything the library had to deliver has gone through task thread 3 to the UI thread,
// and the UI thread has handled it.
void Settle() {
  for (int round = 0; round < 3; ++round) {
    SimControl<decltype(&nim_sim_wait_idle)>("nim_sim_wait_idle")();
    std::atomic<bool> passed{false};
    PostTask(kThreadUiHelper, [&passed] { passed = true; });
    while (!passed) std::this_thread::yield();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

Json::Value TextMessage(const std::string& from, const std::string& id, int64_t time) {
  return chat_receive::PeerText(from, id, time, "第" + id + "手下在天元[微笑]，请看右上角的定式");
}

// A peer's messages reach the library from the network on a thread of the library's, never
// on the UI thread: the stand-in takes them in (keeps them, updates its sessions) on a
// thread of its own here, and hands them to the program's receive callback: one delivery
// (batch) or one each. The UI thread waits in its event loop meanwhile, and runs until
// `arrived` holds, then paints `page`. Returns the stall in ms, from the moment the
// program was handed the last delivery, and the UI thread's processor time in it.
std::pair<double, double> Receive(const std::vector<Json::Value>& messages, bool batch,
                                  const std::function<bool()>& arrived, QWidget& page) {
  const std::string json = chat_receive::MessageList(messages);
  // Wakes the loop now and then, so that a wait never outlasts a missed wake-up.
  QTimer tick;
  tick.start(20);
  const double cpu = ThreadCpuMs();
  handedAtNs = 0;
  std::atomic<int> delivered{-2};
  std::thread network([&json, batch, &delivered] {
    delivered = SimControl<decltype(&nim_sim_deliver_messages)>("nim_sim_deliver_messages")(
        json.c_str(), batch);
  });
  while (!arrived()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  Paint(page);
  const int64_t end = SteadyNs();
  network.join();
  if (delivered != int(messages.size()))
    std::fprintf(stderr, "the stand-in delivered %d of %zu\n", delivered.load(), messages.size());
  return {double(end - handedAtNs.load()) / 1e6, ThreadCpuMs() - cpu};
}

// A chat page joined to the IM service, shown.
std::unique_ptr<MessageMainForm> ShownPage() {
  auto page = std::make_unique<MessageMainForm>();
  page->resize(MessageMainForm::kWidth, MessageMainForm::kHeight);
  page->show();
  page->Refresh();
  Settle();
  Paint(*page);
  return page;
}

// A new student's chat, opened on the page with its first message in it.
BaseBubbleListForm* OpenNewChat(MessageMainForm& page, const std::string& student) {
  SimControl<decltype(&nim_sim_deliver_messages)>("nim_sim_deliver_messages")(
      json_util::CompactUtf8(TextMessage(student, student + "-first", kFirstTime - 3600000))
          .c_str(),
      false);
  Settle();
  ChatController::GetInstance()->NotifyOpenSession(student);
  Settle();
  Paint(page);
  BaseBubbleListForm* list = page.current_list();
  return list && list->GetSessionId() == student ? list : nullptr;
}

using chat_receive::FrameBuildCounter;

int rounds = 0;  // each round's students and messages are new

void BatchIntoOpenChat(benchmark::State& state) {
  const int count = int(state.range(0));
  for (auto _ : state) {
    auto page = ShownPage();
    const std::string student = "burst" + std::to_string(++rounds);
    BaseBubbleListForm* list = OpenNewChat(*page, student);
    if (!list) {
      state.SkipWithError("the student's chat did not open");
      break;
    }
    std::vector<Json::Value> messages;
    for (int n = 0; n < count; ++n)
      messages.push_back(TextMessage(student, student + "-m" + std::to_string(n),
                                     kFirstTime + int64_t(n) * 1000));
    const std::string last = messages.back()["client_msg_id"].asString();
    FrameBuildCounter counter(list);
    const auto times = Receive(messages, true, [list, &last] { return list->chat_bubble(last); },
                               *page);
    state.SetIterationTime(times.first / 1000.0);
    state.counters["stall_ms"] = times.first;
    state.counters["ui_cpu_ms"] = times.second;
    state.counters["frames"] = list->frame_count();
    state.counters["built"] = counter.built;
    Settle();
    // KMV_BENCH_SHOT names a PNG for the page as the first round left it.
    const QByteArray shot = qgetenv("KMV_BENCH_SHOT");
    if (!shot.isEmpty() && rounds == 1) {
      Paint(*page);
      page->grab().save(QString::fromLocal8Bit(shot));
    }
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void BatchFloor(benchmark::State& state) {
  std::vector<std::shared_ptr<BaseBubbleInfo>> batch;
  for (int n = 0; n < BaseBubbleListForm::kMaxBubbles; ++n) batch.push_back(Record("stu1", n));
  for (auto _ : state) {
    auto list = std::make_unique<P2PBubbleListForm>("stu1", kListWidth);
    list->resize(kListWidth, kListHeight);
    list->show();
    Paint(*list);
    const double cpu = ThreadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    list->AddRecords(batch);
    Paint(*list);
    const double ms = MsSince(start);
    state.SetIterationTime(ms / 1000.0);
    state.counters["stall_ms"] = ms;
    state.counters["ui_cpu_ms"] = ThreadCpuMs() - cpu;
    state.counters["frames"] = list->frame_count();
    list.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

QString PictureFile(int side) {
  static QTemporaryDir dir;
  const QString path = dir.path() + "/picture_" + QString::number(side) + ".png";
  if (!QFileInfo::exists(path)) {
    // A photo-like ground would make a large file; a flat one is what a small file
    // declaring a large picture looks like (the received 8192 x 8192 PNG of 237 KB).
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(0x33, 0x66, 0x99));
    image.save(path, "PNG");
  }
  return path;
}

ImageViewForm* Viewer() {
  return dynamic_cast<ImageViewForm*>(
      WindowRegistry::GetInstance()->GetWindow(L"ImageViewForm", L"ImageViewForm"));
}

void Enlarge(benchmark::State& state, int side) {
  const std::wstring path = PictureFile(side).toStdWString();
  for (auto _ : state) {
    const double before = SettledMb();
    const auto start = std::chrono::steady_clock::now();
    ImageViewManager::GetInstance()->ShowImage(path, 1);
    const double stall = MsSince(start);
    ImageViewForm* viewer = Viewer();
    while (viewer && viewer->SourceImage().isNull()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (viewer) Paint(*viewer);
    const double ready = MsSince(start);
    state.SetIterationTime(stall / 1000.0);
    state.counters["stall_ms"] = stall;
    state.counters["ready_ms"] = ready;
    state.counters["rss_mb"] = SettledMb() - before;
    if (viewer) viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void EnlargePicture(benchmark::State& state) { Enlarge(state, 8192); }
void EnlargePictureFloor(benchmark::State& state) { Enlarge(state, 1040); }

// A picture message from the open chat's student, 8192 x 8192: its file already in the
// session's picture folder (`known`), or not yet downloaded (nothing serves the URL).
void Picture(benchmark::State& state, bool known) {
  const QString picture = PictureFile(8192);
  for (auto _ : state) {
    auto page = ShownPage();
    const std::string student = "pic" + std::to_string(++rounds);
    BaseBubbleListForm* list = OpenNewChat(*page, student);
    if (!list) {
      state.SkipWithError("the student's chat did not open");
      break;
    }
    const std::string name = student + ".png";
    if (known &&
        !QFile::copy(picture, QString::fromStdWString(GetUserImageDir(student)) +
                                  QString::fromStdString(name))) {
      state.SkipWithError("the picture could not be put in the folder");
      break;
    }
    const Json::Value m =
        chat_receive::PeerPicture(student, student + "-pic", kFirstTime, "http://127.0.0.1:1/" + name,
                                  8192, QFileInfo(picture).size());
    const std::string id = m["client_msg_id"].asString();
    const int64_t decodes = LargePictureDecodesOnThisThread();
    const auto times =
        Receive({m}, false, [list, &id] { return list->chat_bubble(id); }, *page);
    state.SetIterationTime(times.first / 1000.0);
    state.counters["stall_ms"] = times.first;
    state.counters["ui_cpu_ms"] = times.second;
    state.counters["ui_decodes"] = double(LargePictureDecodesOnThisThread() - decodes);
    Settle();
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void KnownPicture(benchmark::State& state) { Picture(state, true); }
void KnownPictureFloor(benchmark::State& state) { Picture(state, false); }

BaseSessionInfo Student(int i) {
  BaseSessionInfo session;
  session.sessionId = "new" + std::to_string(i);
  session.type = kSessionTypeP2P;
  session.lastMsgTime = kFirstTime + i;
  return session;
}

void NewStudents(benchmark::State& state) {
  for (auto _ : state) {
    auto page = ShownPage();
    const std::string round = "r" + std::to_string(++rounds) + "-new";
    std::vector<Json::Value> messages;
    for (int i = 0; i < kStudents; ++i) {
      const std::string student = round + std::to_string(i);
      messages.push_back(TextMessage(student, student + "-m", kFirstTime + i));
    }
    const std::string last = round + std::to_string(kStudents - 1);
    SessionListForm* rows = page->session_list();
    const double before = SettledMb();
    const auto times = Receive(
        messages, true,
        [&page, rows, &last] {
          return rows->FindRow(last) && page->knows_record(last, last + "-m");
        },
        *page);
    state.SetIterationTime(times.first / 1000.0);
    state.counters["stall_ms"] = times.first;
    state.counters["ui_cpu_ms"] = times.second;
    state.counters["rss_mb"] = SettledMb() - before;
    state.counters["lists"] = page->findChildren<BaseBubbleListForm*>().size();
    Settle();
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void NewStudentsFloor(benchmark::State& state) {
  for (auto _ : state) {
    auto list = std::make_unique<SessionListForm>();
    list->show();
    Paint(*list);
    const double before = SettledMb();
    const double cpu = ThreadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kStudents; ++i) list->AddSession(Student(i));
    Paint(*list);
    const double ms = MsSince(start);
    state.SetIterationTime(ms / 1000.0);
    state.counters["stall_ms"] = ms;
    state.counters["ui_cpu_ms"] = ThreadCpuMs() - cpu;
    state.counters["rss_mb"] = SettledMb() - before;
    list.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void Paste(benchmark::State& state, int units) {
  QString text;
  for (int line = 0; text.size() < units; ++line)
    text += QStringLiteral("第%1手下在天元，请看右上角的定式。").arg(line);
  text.truncate(units);
  for (auto _ : state) {
    auto page = ShownPage();
    QTextEdit* edit = page->composer()->text_edit();
    edit->setFocus();
    QApplication::clipboard()->setText(text);
    const double cpu = ThreadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    Paint(*page);
    const double stall = MsSince(start);
    const double paste_cpu = ThreadCpuMs() - cpu;
    const auto deleting = std::chrono::steady_clock::now();
    QTest::keySequence(edit, QKeySequence::SelectAll);
    QTest::keyClick(edit, Qt::Key_Delete);
    Paint(*page);
    state.SetIterationTime(stall / 1000.0);
    state.counters["stall_ms"] = stall;
    state.counters["ui_cpu_ms"] = paste_cpu;
    state.counters["delete_ms"] = MsSince(deleting);
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void PasteMegabyte(benchmark::State& state) { Paste(state, 1000000); }
void PasteMegabyteFloor(benchmark::State& state) { Paste(state, SendingForm::kMaxUnits - 1); }

// A 120 x 90 picture as a camera would give it (Exif, an ICC profile), or that picture
// after `megabytes` MiB of empty comment segments, in a folder of the run's.
QString FloodFile(int megabytes) {
  static QTemporaryDir dir;
  const QString path = dir.path() + "/flood_" + QString::number(megabytes) + ".jpg";
  if (!QFileInfo::exists(path)) {
    const QByteArray picture = jpegtest::Encoded(120, 90);
    QByteArray bytes = jpegtest::AfterStart(
        picture, jpegtest::ExifSegment(1, jpegtest::Encoded(16, 12)) +
                     jpegtest::IccSegments(jpegtest::SrgbProfile(), 65519));
    if (megabytes > 0)
      bytes = jpegtest::AfterStart(
          bytes, jpegtest::EmptySegments(0xFE, ((megabytes << 20) - bytes.size()) / 4));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return QString();
  }
  return path;
}

// The camera-like picture with as many more empty comment segments as the walk lets
// through: the costliest header a peer can have the decoder read.
QString AtBoundFile() {
  static QTemporaryDir dir;
  const QString path = dir.path() + "/at_bound.jpg";
  if (!QFileInfo::exists(path)) {
    QFile camera(FloodFile(0));
    if (!camera.open(QIODevice::ReadOnly)) return QString();
    const int kept = WalkJpegSegments(camera, JpegWalkExtent::kWhole).kept_segments;
    const QByteArray bytes = jpegtest::AfterStart(
        camera.readAll(), jpegtest::EmptySegments(0xFE, kMaxJpegKeptSegments - kept));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return QString();
  }
  return path;
}

void Refusal(benchmark::State& state, const QString& path) {
  const std::wstring wide = path.toStdWString();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool valid = FileFetcher::IsValidImage(wide);
    const double check = MsSince(start);
    const auto decoding = std::chrono::steady_clock::now();
    const bool decoded = !ReadPictureThumbnail(wide, QSize(120, 90)).isNull();
    const double decode = MsSince(decoding);
    state.SetIterationTime((check + decode) / 1000.0);
    state.counters["check_ms"] = check;
    state.counters["decode_ms"] = decode;
    state.counters["taken"] = (valid ? 1 : 0) + (decoded ? 1 : 0);
    state.counters["file_mb"] = double(QFileInfo(path).size()) / (1 << 20);
  }
}

void FloodRefusal(benchmark::State& state) { Refusal(state, FloodFile(int(state.range(0)))); }
void FloodRefusalAtBound(benchmark::State& state) { Refusal(state, AtBoundFile()); }
void FloodRefusalFloor(benchmark::State& state) { Refusal(state, FloodFile(0)); }

// The stall of each round of the batches and of their floor, for the last lines.
std::vector<double> floodStalls;
std::vector<double> atBoundStalls;
std::vector<double> floodFloorStalls;

void PictureBatch(benchmark::State& state, const QString& picture, std::vector<double>* stalls) {
  const int count = BaseBubbleListForm::kMaxBubbles;
  for (auto _ : state) {
    auto page = ShownPage();
    const std::string student = "flood" + std::to_string(++rounds);
    BaseBubbleListForm* list = OpenNewChat(*page, student);
    const std::string name = student + ".jpg";
    if (!list || !QFile::copy(picture, QString::fromStdWString(GetUserImageDir(student)) +
                                           QString::fromStdString(name))) {
      state.SkipWithError("the student's chat did not open with the picture in its folder");
      break;
    }
    int answered = 0;
    int pictures = 0;
    QObject::connect(list, &BaseBubbleListForm::SignalDownLoadImageSuccess, list,
                     [&answered, &pictures](std::string path, std::string) {
                       ++answered;
                       if (!path.empty()) ++pictures;
                     });
    std::vector<Json::Value> messages;
    for (int n = 0; n < count; ++n)
      messages.push_back(chat_receive::PeerPicture(
          student, student + "-p" + std::to_string(n), kFirstTime + int64_t(n) * 1000,
          "http://127.0.0.1:1/" + name, 120, QFileInfo(picture).size()));
    const std::string last = messages.back()["client_msg_id"].asString();
    const auto times = Receive(messages, true, [list, &last] { return list->chat_bubble(last); },
                               *page);
    const int64_t handed = handedAtNs.load();
    QTimer tick;
    tick.start(20);
    while (answered < count) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Paint(*page);
    state.SetIterationTime(times.first / 1000.0);
    state.counters["stall_ms"] = times.first;
    state.counters["ui_cpu_ms"] = times.second;
    state.counters["answered_ms"] = double(SteadyNs() - handed) / 1e6;
    state.counters["frames"] = list->frame_count();
    state.counters["pictures"] = pictures;
    stalls->push_back(times.first);
    Settle();
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void FloodPictureBatch(benchmark::State& state) {
  PictureBatch(state, FloodFile(1), &floodStalls);
}
void FloodPictureBatchAtBound(benchmark::State& state) {
  PictureBatch(state, AtBoundFile(), &atBoundStalls);
}
void FloodPictureBatchFloor(benchmark::State& state) {
  PictureBatch(state, FloodFile(0), &floodFloorStalls);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

BENCHMARK(FloodRefusal)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond)->UseManualTime()
    ->Iterations(1);
BENCHMARK(FloodRefusalAtBound)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(FloodRefusalFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(FloodPictureBatch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(FloodPictureBatchAtBound)->Unit(benchmark::kMillisecond)->UseManualTime()
    ->Iterations(1);
BENCHMARK(FloodPictureBatchFloor)->Unit(benchmark::kMillisecond)->UseManualTime()
    ->Iterations(1);
BENCHMARK(BatchIntoOpenChat)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime()
    ->Iterations(1);
BENCHMARK(BatchFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(EnlargePicture)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(EnlargePictureFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(KnownPicture)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(KnownPictureFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(NewStudents)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(NewStudentsFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(PasteMegabyte)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(PasteMegabyteFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv) {
  // The IM library's data and the chats' folders go to a folder of the run's own.
  QTemporaryDir data;
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  QApplication app(argc, argv);
  QDir::setCurrent(QStringLiteral(KMV_BINARY_DIR));
  EmojiCatalogue::GetInstance()->Load();
  SetScreenAreaForTesting(QRect(0, 0, 1920, 1040));
  // Profiles stay unanswered: the bench reaches no service.
  UserCache::GetInstance()->SetRequesterForTest(
      [](const std::string&, const ApiParams&, const ApiResultCallback&) {});
  // The picture is decoded on the task threads, as in the program.
  BaseThreadManager::GetInstance().StartThreads();
  if (!StartIm()) {
    std::fprintf(stderr, "the IM stand-in did not start and sign in\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const double floor = Median(floodFloorStalls);
  for (const auto& batch : {std::make_pair("FloodPictureBatch", &floodStalls),
                            std::make_pair("FloodPictureBatchAtBound", &atBoundStalls)}) {
    if (batch.second->empty() || floor <= 0) continue;
    const double ms = Median(*batch.second);
    std::printf("%s: %.1f ms, floor %.1f ms: %.2fx (goal 2x)\n", batch.first, ms, floor,
                ms / floor);
  }
  NimClient::Cleanup("");
  BaseThreadManager::GetInstance().StopThreads();
  return 0;
}
