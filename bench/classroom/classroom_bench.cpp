// kmv_classroom_bench [moves]
//
// Starts the service double and measures, on loopback:
//   - a teacher's move (46) sent through the double's lesson socket until every simulated
//     student of the room has taken it into its board log, for 6 and for 30 students
//     (median and 99th percentile), beside one relay of the same bytes to the same
//     students' sockets until each socket has it, without the students' client reading
//     it (the floor);
//   - a student's chat line reaching the classroom's right bar until it is painted;
//   - resident memory over a two-hour class of 30 students on the replaceable clock: a
//     move, a stroke and a chat line every few seconds through the teacher's command
//     manager, board log and right bar.
// The teacher's end is a WsService, the lesson channel's own connection; the students are
// the simulated class (testing/student).
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <json/json.h>

#include "api/https_client.h"
#include "base/base_thread_manager.h"
#include "base/encoding_util.h"
#include "base/time.h"
#include "channel/ws_service.h"
#include "classroom/model/chat_room_module.h"
#include "classroom/panels/classroom_right_bar_form_ex.h"
#include "command/chess_command_manager.h"
#include "command/command_manager.h"
#include "command/lesson_command_frame.h"
#include "command/lesson_command_store.h"
#include "login/login_user_info.h"
#include "testing/service/launcher/service_launcher.h"
#include "testing/student/simulated_class.h"
#include "ui/custom_head_form_ex.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kTeacherId[] = "4294967297";

long ResidentKiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5));
  return values[at];
}

std::string Message(int code, const CommandArgList& args) {
  std::string frames;
  EncodeFrame(code, args, &frames);
  return EncodeMessage(frames, kTransportJson, 4294967297LL);
}

std::string MoveMessage(int i) {
  return Message(46, {CommandArg::Int(i % 2), CommandArg::Int(-1), CommandArg::Int(-1),
                      CommandArg::Int(i % 19), CommandArg::Int((i / 19) % 19)});
}

// The teacher's connection: sends and waits (bounded) for its own echo of a text.
class Teacher {
 public:
  explicit Teacher(const std::string& url) {
    service_.AddMessageCallback([this](std::string text) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (text == expected_) {
        echoed_ = true;
        changed_.notify_all();
      }
    });
    thread_ = std::thread([this, url] { service_.Run(url); });
  }
  ~Teacher() {
    service_.Stop();
    thread_.join();
  }
  // Sends text; with wait, until its echo is back (false after 10 s).
  bool Send(const std::string& text, bool wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    expected_ = text;
    echoed_ = false;
    lock.unlock();
    service_.Send(text);
    if (!wait) return true;
    lock.lock();
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return echoed_; });
  }
  // The connection is up once a text comes back.
  bool WaitOpen() {
    for (int attempt = 0; attempt < 100; ++attempt)
      if (Send("{\"type\":1,\"msg\":\"hello\"}", true)) return true;
    return false;
  }

 private:
  WsService service_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string expected_;
  bool echoed_ = false;
};

// The fewest messages any student of the room has heard (Heard) or handled (Handled).
using StudentCount = uint64_t (student::ClassStudent::*)() const;
uint64_t Least(const student::SimulatedClass& room, StudentCount count) {
  uint64_t least = UINT64_MAX;
  for (size_t i = 0; i < room.Size(); ++i) least = std::min(least, (room.At(i)->*count)());
  return least;
}

// Waits until every student has heard or handled `count` messages (bounded at 10 s).
bool WaitAll(const student::SimulatedClass& room, StudentCount what, uint64_t count) {
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (Least(room, what) < count) {
    if (Clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

bool WaitHandled(const student::SimulatedClass& room, uint64_t count) {
  return WaitAll(room, &student::ClassStudent::Handled, count);
}

void SetDeaf(const student::SimulatedClass& room, bool deaf) {
  for (size_t i = 0; i < room.Size(); ++i) room.At(i)->SetDeaf(deaf);
}

bool FanOut(const kmvtest::ServiceDoubleProcess& service, int students, int moves) {
  const std::string room = "class_bench_" + std::to_string(students);
  student::SimulatedClass::Options options;
  options.dataChannelName = room;
  options.socketHost = service.SocketHost();
  options.caFile = service.CaFile();
  student::SimulatedClass cls(options);
  cls.AddStudents(students, 5001);
  cls.EnterAll();
  const auto until = Clock::now() + std::chrono::seconds(30);
  while (!cls.AllConnected() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Teacher teacher(service.LessonSocketUrl(room, kTeacherId));
  if (!cls.AllConnected() || !teacher.WaitOpen()) {
    std::fprintf(stderr, "the class of %d did not connect\n", students);
    return false;
  }
  // The board the moves go on.
  teacher.Send(Message(40, {CommandArg::Int(2)}), true);
  uint64_t handled = 1;
  if (!WaitHandled(cls, handled)) return false;

  std::vector<double> fan, floor;
  for (int i = 0; i < moves; ++i) {
    const std::string move = MoveMessage(i);
    // The move until the last student has it in its board log.
    const auto t0 = Clock::now();
    teacher.Send(move, false);
    if (!WaitHandled(cls, ++handled)) {
      std::fprintf(stderr, "move %d did not reach every student\n", i);
      return false;
    }
    fan.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    // The same bytes relayed once to the same sockets, each socket only counting them:
    // the double's relay and the sockets, without the students' client.
    SetDeaf(cls, true);
    const uint64_t heard = Least(cls, &student::ClassStudent::Heard);
    const auto t1 = Clock::now();
    teacher.Send(move, false);
    if (!WaitAll(cls, &student::ClassStudent::Heard, heard + 1)) {
      std::fprintf(stderr, "the floor's copy of move %d did not reach every socket\n", i);
      return false;
    }
    floor.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t1).count());
    SetDeaf(cls, false);
  }
  // Every log holds every move, and none of the floor's copies.
  size_t complete = 0;
  for (size_t s = 0; s < cls.Size(); ++s) {
    const ChessCmdInfoVector log = cls.At(s)->BoardCommands(2);
    complete += log.cmds.size() == static_cast<size_t>(1 + moves) ? 1 : 0;
  }
  std::printf("fan-out %2d students, %d moves: median %.3f ms, p99 %.3f ms; relay floor median %.3f ms, "
              "p99 %.3f ms; ratio of medians %.2f; logs complete %zu/%d\n",
              students, moves, Percentile(fan, 0.5), Percentile(fan, 0.99), Percentile(floor, 0.5),
              Percentile(floor, 0.99), Percentile(fan, 0.5) / std::max(0.001, Percentile(floor, 0.5)),
              complete, students);
  cls.LeaveAll();
  return complete == static_cast<size_t>(students);
}

ChatLineInfo Line(int i) {
  ChatLineInfo line;
  line.account = "stu" + std::to_string(5001 + i % 30);
  line.userId = 5001 + i % 30;
  line.nickName = L"学生" + std::to_wstring(i % 30 + 1);
  line.text = L"老师，这一步我想下在星位，可以吗？" + std::to_wstring(i);
  return line;
}

void ChatPaint(int lines) {
  ClassroomRightBarFormEx bar;
  bar.resize(170, 594);
  bar.show();
  QApplication::processEvents();
  std::vector<double> times;
  for (int i = 0; i < lines; ++i) {
    QElapsedTimer t;
    t.start();
    bar.OnChatLine(Line(i));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    bar.repaint();
    times.push_back(t.nsecsElapsed() / 1e6);
  }
  std::printf("chat line to the right bar painted, %d lines: median %.3f ms, p99 %.3f ms\n", lines,
              Percentile(times, 0.5), Percentile(times, 0.99));
}

// Two hours of a class of 30 on the replaceable clock: every 3 s a move of a student and a
// stroke of the teacher through the command manager into the board log, every 5 s a chat
// line into the right bar; memory before and after.
void TwoHourClass(nbase::ManualTickClock* clock) {
  ClassroomRightBarFormEx bar;
  bar.resize(170, 594);
  bar.show();
  CommandManager* commands = CommandManager::GetInstance();
  commands->transportForm = kTransportBase64;
  commands->ParseReceivedData(1, [] {
    std::string frames;
    EncodeFrame(40, {CommandArg::Int(2)}, &frames);
    std::string text;
    Base64Encode(frames, &text);
    return text;
  }());
  QApplication::processEvents();
  const long before = ResidentKiB();
  constexpr int kSeconds = 2 * 3600;
  int moves = 0, chats = 0;
  for (int second = 1; second <= kSeconds; ++second) {
    clock->Advance(nbase::TimeDelta::FromSeconds(1));
    if (second % 3 == 0) {
      std::string frames;
      const int i = moves++;
      EncodeFrame(51, {CommandArg::Int(i % 2), CommandArg::Int(-1), CommandArg::Int(-1),
                       CommandArg::Int(i % 19), CommandArg::Int((i / 19) % 19)},
                  &frames);
      for (int op : {25, 26, 27})
        EncodeFrame(op, {CommandArg::Float(0.1f * (i % 9)), CommandArg::Float(0.5f)}, &frames);
      std::string text;
      Base64Encode(frames, &text);
      commands->ParseReceivedData(1, text);
    }
    if (second % 5 == 0) bar.OnChatLine(Line(chats++));
    if (second % 60 == 0) QApplication::processEvents();
  }
  QApplication::processEvents();
  const long after = ResidentKiB();
  std::printf("two-hour class of 30 (replaceable clock): %d moves with strokes, %d chat lines; "
              "resident %ld KiB -> %ld KiB (growth %.1f MiB)\n",
              moves, chats, before, after, (after - before) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  nbase::ManualTickClock clock;
  nbase::TimeTicks::SetClockForTesting(&clock);
  QApplication app(argc, argv);
  const int moves = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;

  kmvtest::ServiceDoubleProcess service;
  std::string error;
  if (!service.Start(&error, {"--quiet"})) {
    std::fprintf(stderr, "the service double did not start: %s\n", error.c_str());
    return 1;
  }
  CHttpClient::SetCaFile(service.CaFile());
  BaseThreadManager threads;
  threads.StartThreads();
  RegisterClassroomMetaTypes();
  LoginUserInfo::GetInstance()->SetAccId("tea1s");
  LoginUserInfo::GetInstance()->SetNickName("王老师");
  CustomHeadFormEx::SetFetchFunction(
      [](const std::string&, const std::string&, std::function<void(std::string)>, bool) {
        return -1;
      });
  CommandManagerServices services;
  services.userId = [] { return int64_t{4294967297LL}; };
  InstallLessonCommandStore(std::move(services));
  ChessCommandManager::InstallAsBoardLog();

  bool ok = true;
  for (int students : {6, 30}) ok = FanOut(service, students, moves) && ok;
  ChatPaint(500);
  TwoHourClass(&clock);

  CommandManager::GetInstance()->StopTimers();
  UninstallLessonCommandStore();
  threads.StopThreads();
  nbase::TimeTicks::SetClockForTesting(nullptr);
  return ok ? 0 : 1;
}
