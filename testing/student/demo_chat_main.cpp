// The teacher's program with a student who sends a reconnect's backlog into the open chat,
// for `scripts/run.sh --demo-chat`. The demo teacher's credentials (KMV_DEMO_MOBILE /
// KMV_DEMO_PASSWORD) are filled into the login page; once the teacher has opened the chat
// of the demo student "林小雨" (the "我的消息" button, then her row), her 1,000 messages
// reach the IM stand-in's batch-receive callback in one delivery, as a reconnect's offline
// messages do, and go the program's whole way to the open chat.
//
// The student's client hands the batch to the IM stand-in on a thread of its own, as the
// library takes a peer's messages from the network; "backlog shown after N ms" runs from
// the delivery until the chat has the last message laid out and painted. Beside it,
// "backlog floor M ms" is what the chat's list costs for the 200 bubbles it keeps when
// they are added alone, in this same process: a list of her chat of its own, made and
// shown first, takes them as one batch and is laid out and painted.
//
// With KMV_DEMO_AUTOPLAY (scripts/run.sh without a display) it plays the teacher too: signs
// in, clicks the chat button and the student's row, saves a picture of the screen to
// KMV_DEMO_SCREENSHOT once the last message is shown, logs out and exits in order. Each step
// goes to KMV_APP_TRACE; a step that does not come within its time ends the run with a
// "failed <what>" line.
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/main_left_bar_form_ex.h"
#include "app/main_window.h"
#include "im/bubble_info.h"
#include "im/ui/base_bubble_list_form.h"
#include "im/ui/message_main_form.h"
#include "im/ui/session_item_form.h"
#include "im/ui/session_list_form.h"
#include "testing/app/child_program.h"
#include "testing/app/child_trace.h"
#include "testing/app/demo_pace.h"
#include "testing/app/demo_sign_in.h"
#include "testing/app/screen_picture.h"
#include "testing/student/im_peer.h"

namespace {

// The demo world's student (testing/service/fixtures/demo_im.json).
constexpr char kStudent[] = "kmvstu2001";
constexpr int kBacklog = 1000;
constexpr qint64 kStepBoundMs = 60000;
// What a person sees of the chat before the picture: its layout and paint after the batch.
constexpr qint64 kSettleMs = 1500;

void Trace(const std::string& line) { child_trace::Write(line); }

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Lays out and paints what a person would see of `widget` now.
void Paint(QWidget* widget) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  widget->repaint();
}

// What her chat's list costs for the bubbles it keeps, added alone: a list of her chat,
// shown, takes them as one batch and is painted. Returns the ms it took.
qint64 BacklogFloor(const QSize& size) {
  std::vector<std::shared_ptr<BaseBubbleInfo>> records;
  const int64_t now = QDateTime::currentMSecsSinceEpoch();
  for (int i = 1; i <= BaseBubbleListForm::kMaxBubbles; ++i) {
    auto record = std::make_shared<RichTextBubbleInfo>();
    record->msgId = "floor-" + std::to_string(i);
    record->msgTime = now - int64_t(BaseBubbleListForm::kMaxBubbles - i + 1) * 1000;
    record->side = kBubbleSidePeer;
    record->isLive = true;
    record->sessionId = kStudent;
    record->senderId = kStudent;
    record->sendState = kSendStateDone;
    record->SetText("老师，第" + std::to_string(i) + "题我下在了星位[微笑]，这样对吗？");
    records.push_back(record);
  }
  auto list = std::make_unique<P2PBubbleListForm>(kStudent, size.width());
  list->resize(size);
  list->show();
  QCoreApplication::processEvents();
  Paint(list.get());
  QElapsedTimer clock;
  clock.start();
  list->AddRecords(records);
  Paint(list.get());
  return clock.elapsed();
}

MessageMainForm* ChatPage() {
  MainWindow* main = GetMainWindow();
  return main ? main->findChild<MessageMainForm*>() : nullptr;
}

class DemoChat {
 public:
  void Start() { pace_.Start([this] { Tick(); }); }

 private:
  enum Stage { kSignIn, kChatPage, kStudentRow, kDelivering, kDelivered, kShown, kDone };

  void Next(Stage stage, const std::string& trace) {
    stage_ = stage;
    pace_.Moved(trace);
  }
  bool Late(const std::string& what) {
    if (!pace_.Overdue(kStepBoundMs)) return false;
    Trace("failed " + what);
    LogOut();
    return true;
  }

  void Tick() {
    switch (stage_) {
      case kSignIn:
        if (signIn_.Turn(pace_.autoplay)) {
          Next(kChatPage, "");
        } else if (signIn_.waiting()) {
          Late("sign-in");
        }
        break;
      case kChatPage:
        OpenChatPage();
        break;
      case kStudentRow:
        OpenStudent();
        break;
      case kDelivering:
        WaitForDelivery();
        break;
      case kDelivered:
        WaitForBacklog();
        break;
      case kShown:
        if (pace_.clock.elapsed() >= kSettleMs) {
          // The floor's list is a window of its own: measured after the picture.
          if (pace_.autoplay) {
            screenshot_.SaveOnce("chat_backlog");
            TraceFloor();
            LogOut();
          } else {
            TraceFloor();
            Next(kDone, "");
            pace_.timer->stop();
          }
        }
        break;
      case kDone:
        break;
    }
  }

  void OpenChatPage() {
    MessageMainForm* page = ChatPage();
    if (page && page->isVisible()) {
      Next(kStudentRow, "chat page shown");
      return;
    }
    MainWindow* main = GetMainWindow();
    QToolButton* button = main ? main->leftBar()->button(kFormMessages) : nullptr;
    if (pace_.autoplay && button && button->isVisible() && !chatClicked_) {
      QTest::mouseClick(button, Qt::LeftButton);
      chatClicked_ = true;
      Trace("chat button clicked");
    }
    Late("chat page");
  }

  void OpenStudent() {
    MessageMainForm* page = ChatPage();
    BaseBubbleListForm* list = page ? page->current_list() : nullptr;
    if (list && list->GetSessionId() == kStudent && page->isVisible()) {
      Deliver();
      return;
    }
    SessionItemForm* row = page ? page->session_list()->FindRow(kStudent) : nullptr;
    if (pace_.autoplay && row && row->isVisible() && !rowClicked_) {
      page->session_list()->scroll_area()->ensureWidgetVisible(row, 0, 0);
      QTest::mouseClick(row, Qt::LeftButton);
      rowClicked_ = true;
      Trace("student row clicked");
    }
    Late("student chat");
  }

  // Her backlog, a second apart, the newest a second ago: one delivery, handed over from
  // a thread of her client's, as the network hands it to the library.
  void Deliver() {
    student::ImPeer peer(kStudent);
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    std::vector<Json::Value> messages;
    for (int i = 1; i <= kBacklog; ++i) {
      messages.push_back(peer.Text("老师，第" + std::to_string(i) +
                                       "题我下在了星位[微笑]，这样对吗？",
                                   now - int64_t(kBacklog - i + 1) * 1000));
    }
    last_ = messages.back()["client_msg_id"].asString();
    network_ = std::thread([this, peer, messages] {
      const int delivered = peer.SendBatch(messages);
      deliveredAtNs_ = SteadyNs();
      delivered_ = delivered;
    });
    Next(kDelivering, "");
  }

  void WaitForDelivery() {
    const int delivered = delivered_;
    if (delivered == kNotYet) {
      Late("delivery");
      return;
    }
    network_.join();
    if (delivered != kBacklog) {
      Trace("failed delivery: " + std::to_string(delivered));
      if (pace_.autoplay) LogOut();
      return;
    }
    Next(kDelivered, "backlog delivered " + std::to_string(delivered));
  }

  void WaitForBacklog() {
    MessageMainForm* page = ChatPage();
    BaseBubbleListForm* list = page ? page->current_list() : nullptr;
    if (list && list->GetSessionId() == kStudent && list->chat_bubble(last_)) {
      Paint(GetMainWindow());
      const int64_t ms = (SteadyNs() - deliveredAtNs_) / 1000000;
      shownSize_ = list->size();
      Next(kShown, "backlog shown after " + std::to_string(ms) + " ms, " +
                       std::to_string(list->frame_count()) + " frames");
      return;
    }
    Late("backlog shown");
  }

  void TraceFloor() {
    Trace("backlog floor " + std::to_string(BacklogFloor(shownSize_)) + " ms, " +
          std::to_string(BaseBubbleListForm::kMaxBubbles) + " bubbles alone");
  }

  void LogOut() {
    if (network_.joinable()) network_.join();
    Next(kDone, "");
    pace_.timer->stop();
    screenshot_.SaveOnce("last_screen");
    Trace(std::string("logout ") + (demo_sign_in::LogOutAndExit() ? "popup" : "window"));
  }

  static constexpr int kNotYet = -2;

  demo_pace::Pace pace_;
  std::thread network_;
  std::atomic<int> delivered_{kNotYet};
  std::atomic<int64_t> deliveredAtNs_{0};
  QSize shownSize_;
  Stage stage_ = kSignIn;
  bool chatClicked_ = false;
  bool rowClicked_ = false;
  std::string last_;
  screen_picture::Screenshot screenshot_;
  demo_sign_in::SignInStep signIn_;
};

}  // namespace

int main(int argc, char** argv) {
  static DemoChat run;
  return child_program::Run(argc, argv, [] { run.Start(); });
}
