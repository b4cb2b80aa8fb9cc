// The program run as a child process for the hostile-peer chat test. It records each step
// in the file named by KMV_APP_TRACE (one line each) and, once the event loop runs:
//   signs the demo teacher in and opens a student's session with clicks;
//   has that student (the IM stand-in runs in this process; the student writes from a
//   thread of its own, as the network would) send a 10 MB text full of emoji, a picture
//   that declares itself 100,000,000 px tall followed by a text, and then 10,000 texts,
//   half to the open session and half to a session not shown, in batches of 100, each
//   batch once the one before has reached its list;
//   scrolls to the end after the picture and looks whether the text after it is in view;
//   measures all along the UI thread's longest stall (the largest gap between the ticks
//   of a 5 ms timer), in wall time and in the UI thread's own processor time across the
//   gap, and the resident memory before and after;
//   logs out and lets the program exit in order.
// Each wait is for a state with a generous bound; a step that does not come within it
// ends the run with a "failed <what>" line.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "im/ui/base_bubble_list_form.h"
#include "im/ui/base_chat_bubble.h"
#include "im/ui/message_main_form.h"
#include "im/ui/session_item_form.h"
#include "im/ui/session_list_form.h"
#include "chat_child_page.h"
#include "testing/app/child_program.h"
#include "testing/app/child_steps.h"
#include "testing/app/child_trace.h"
#include "testing/app/demo_sign_in.h"
#include "testing/student/im_peer.h"

namespace {

constexpr char kStudent[] = "kmvstu2001";  // the session opened
constexpr char kOther[] = "kmvstu2002";    // a session not shown
constexpr qint64 kStepBoundMs = 120000;
constexpr int kBatches = 100;
constexpr int kBatch = 100;

void Trace(const std::string& line) { child_trace::Write(line); }

using chat_child::BaseUrl;
using chat_child::ChatPage;
using chat_child::List;

double ResidentMb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * 4096.0 / (1024.0 * 1024.0);
}

using child_steps::Step;

class FloodRun : public child_steps::StepRun {
 public:
  FloodRun() : StepRun(kStepBoundMs) {}

  void Start() {
    BuildSteps();
    StartSteps();
  }

  ~FloodRun() {
    if (writer_.joinable()) writer_.join();
  }

 private:
  void Finish() override {
    Stop();
    Trace(std::string("logout ") + (demo_sign_in::LogOutAndExit() ? "popup" : "window"));
  }

  // The processor time the calling thread has used, in milliseconds.
  static double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
  }

  // The UI thread's heartbeat: the longest gap between two ticks is its longest stall. Its
  // wall time grows with the machine's load; the UI thread's own processor time across the
  // gap is the work the program did there without returning to its loop.
  void StartWatch() {
    rss_before_ = ResidentMb();
    beat_ = new QTimer(qApp);
    beat_->setTimerType(Qt::PreciseTimer);
    last_beat_.start();
    last_beat_cpu_ms_ = ThreadCpuMs();
    QObject::connect(beat_, &QTimer::timeout, [this] {
      const double cpu = ThreadCpuMs();
      longest_stall_ = std::max(longest_stall_, last_beat_.restart());
      longest_stall_cpu_ms_ = std::max(longest_stall_cpu_ms_, cpu - last_beat_cpu_ms_);
      last_beat_cpu_ms_ = cpu;
    });
    beat_->start(5);
  }

  // The student writes from its own thread: `send` runs there.
  void Write(std::function<void()> send) {
    if (writer_.joinable()) writer_.join();
    writer_ = std::thread(std::move(send));
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    cond_.notify_all();
    if (writer_.joinable()) writer_.join();
  }

  void BuildSteps() {
    steps_.push_back(chat_child::ClickLogin());
    steps_.push_back(chat_child::SignedIn([] { return true; }));
    steps_.push_back(chat_child::ShowChatPage(kStudent));
    steps_.push_back(chat_child::OpenSession("session opened", kStudent));

    // Ten megabytes of text with an emoji every few characters.
    steps_.push_back({"long text",
                      [this] {
                        std::string text;
                        text.reserve(10 << 20);
                        while (text.size() < (10u << 20)) text += "这一步[微笑]下在天元 ";
                        auto message = std::make_shared<Json::Value>(student_.Text(text));
                        long_id_ = (*message)["client_msg_id"].asString();
                        // The watch starts once the test's own making of the text is done.
                        StartWatch();
                        Write([this, message] { student_.Send(*message); });
                      },
                      [this] {
                        BaseBubbleListForm* list = List();
                        BaseChatBubble* frame = list ? list->chat_bubble(long_id_) : nullptr;
                        if (!frame) return false;
                        Detail("height " + std::to_string(frame->height()));
                        return true;
                      }});

    // A picture that declares itself 100,000,000 px tall, and a text after it.
    steps_.push_back({"tall picture",
                      [this] {
                        const Json::Value picture = student_.Picture(
                            BaseUrl() + "/files/photo.jpg", 260, 100000000, 30000, "jpg");
                        const Json::Value after = student_.Text("图片之后的一句话");
                        tall_id_ = picture["client_msg_id"].asString();
                        after_id_ = after["client_msg_id"].asString();
                        Write([this, picture, after] {
                          student_.Send(picture);
                          student_.Send(after);
                        });
                      },
                      [this] {
                        BaseBubbleListForm* list = List();
                        BaseChatBubble* tall = list->chat_bubble(tall_id_);
                        BaseChatBubble* after = list->chat_bubble(after_id_);
                        if (!tall || !after) return false;
                        QScrollBar* bar = list->scroll_area()->verticalScrollBar();
                        if (bar->value() != bar->maximum()) {
                          QTest::keyClick(bar, Qt::Key_End);
                          return false;
                        }
                        QWidget* viewport = list->scroll_area()->viewport();
                        const int top = after->mapTo(viewport, QPoint(0, 0)).y();
                        const bool in_view = top >= 0 && top + after->height() <= viewport->height();
                        Detail("height " + std::to_string(tall->height()) + " after " +
                               (in_view ? "in_view" : "out_of_view " + std::to_string(top)));
                        return in_view;
                      }});

    // 10,000 texts in batches of 100, the open session and a closed one in turn.
    steps_.push_back({"flood",
                      [this] {
                        for (int b = 0; b < kBatches; ++b) {
                          const student::ImPeer& peer = b % 2 == 0 ? student_ : other_;
                          std::vector<Json::Value> batch;
                          for (int i = 0; i < kBatch; ++i)
                            batch.push_back(peer.Text("第" + std::to_string(b * kBatch + i) +
                                                      "条消息[大哭]"));
                          last_ids_.push_back(batch.back()["client_msg_id"].asString());
                          batches_.push_back(std::move(batch));
                        }
                        Write([this] {
                          for (int b = 0; b < kBatches; ++b) {
                            std::unique_lock<std::mutex> lock(mutex_);
                            cond_.wait(lock, [this, b] { return stopping_ || acked_ >= b; });
                            if (stopping_) return;
                            lock.unlock();
                            (b % 2 == 0 ? student_ : other_).SendBatch(batches_[b]);
                          }
                        });
                      },
                      [this] {
                        MessageMainForm* page = ChatPage();
                        int acked = 0;
                        {
                          std::lock_guard<std::mutex> lock(mutex_);
                          acked = acked_;
                        }
                        if (acked < kBatches) {
                          if (page->knows_record(acked % 2 == 0 ? kStudent : kOther,
                                                 last_ids_[acked])) {
                            {
                              std::lock_guard<std::mutex> lock(mutex_);
                              ++acked_;
                            }
                            cond_.notify_all();
                          }
                          return false;
                        }
                        BaseBubbleListForm* open = page->bubble_list(kStudent);
                        BaseBubbleListForm* closed = page->bubble_list(kOther);
                        Detail("open_frames " + std::to_string(open->frame_count()) + " window " +
                               std::to_string(BaseBubbleListForm::kMaxBubbles) +
                               " closed_frames " + std::to_string(closed ? closed->frame_count() : 0));
                        return true;
                      }});
    steps_.push_back({"bounds", nullptr, [this] {
                        char line[160];
                        std::snprintf(line, sizeof line,
                                      "stall_ms %lld stall_cpu_ms %.0f rss_growth_mb %.0f",
                                      static_cast<long long>(longest_stall_),
                                      longest_stall_cpu_ms_, ResidentMb() - rss_before_);
                        Detail(line);
                        return true;
                      }});
  }

  student::ImPeer student_{kStudent};
  student::ImPeer other_{kOther};
  std::string long_id_, tall_id_, after_id_;
  std::vector<std::vector<Json::Value>> batches_;
  std::vector<std::string> last_ids_;
  std::thread writer_;
  std::mutex mutex_;
  std::condition_variable cond_;
  int acked_ = 0;
  bool stopping_ = false;
  QTimer* beat_ = nullptr;
  QElapsedTimer last_beat_;
  qint64 longest_stall_ = 0;
  double last_beat_cpu_ms_ = 0;
  double longest_stall_cpu_ms_ = 0;
  double rss_before_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  static FloodRun run;
  return child_program::Run(argc, argv, [] { run.Start(); });
}
