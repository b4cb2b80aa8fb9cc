// The run of cuts close to a rebuild's end: the teacher's connection is cut, he comes back
// and the window rebuilds from the channel record; at a moment around that rebuild's end
// his connection is cut again and kept down. Each moment is a row of the table below:
//   while the rebuild waits for the last manual of the record (its host holds it; it is
//   let go once the loss shows);
//   right as the rebuild ends (the cut made from within the hiding of the sync toast);
//   on the next turn of the loop after the sync toast hid, the sync notice up;
//   as the teacher closes the sync notice;
//   and, last, just after the sync toast hid with his connection kept down past the
//   reconnection's countdown.
// After each second cut the window must show the loss as after any other: the toast reads
// "已断线，正在尝试重新连接...", the mask lies over the board and the countdown runs on the
// program's clock, a second a step. Then he comes back and the room syncs again, the
// countdown stopped (the clock stepped past its 60 s closes nothing). In the last row the
// loss shows every second of the countdown, and at its end the room says that it closes
// ("重新连接失败，即将离开教室"), the teacher answers and the window closes.
// Every wait is for a state, bounded; the clock only moves when this file steps it.
#include <QEvent>
#include <QFrame>

#include <algorithm>
#include <string>
#include <vector>

#include "classroom/classroom_window.h"
#include "lesson/class_online_agora_out_toast.h"
#include "testing/student/simulated_class.h"
#include "tests/classroom_process/classroom_child.h"
#include "ui/msg_box.h"

namespace classroom_child {

namespace {

// Where the second cut comes.
enum class Moment { kBeforeLastManual, kAtTheRebuildsEnd, kAfterTheToastHid, kNoticeClosed };

struct CutRow {
  const char* name;
  Moment moment;
  // The connection is kept down until the room closes at the countdown's end.
  bool keptDown;
};

constexpr CutRow kRows[] = {
    {"before the last manual", Moment::kBeforeLastManual, false},
    {"at the rebuild's end", Moment::kAtTheRebuildsEnd, false},
    {"after the toast hid", Moment::kAfterTheToastHid, false},
    {"as the notice closed", Moment::kNoticeClosed, false},
    {"at the rebuild's end, kept down", Moment::kAtTheRebuildsEnd, true},
};

// The library's Go manual.
constexpr wchar_t kManualTitle[] = L"星位定式";
// The seconds the loss's countdown is followed before he comes back.
constexpr int kFollowedSeconds = 3;
// The reconnection's countdown, and the seconds stepped after a return to see it stopped.
constexpr int kCountdownSeconds = 60;
constexpr int kAfterReturnSeconds = kCountdownSeconds + 5;
const QString kLostText = QStringLiteral("已断线，正在尝试重新连接...");
const QString kClosingText = QStringLiteral("重新连接失败，即将离开教室");

bool OnSocket(const std::vector<std::string>& members, const std::string& teacher) {
  return std::find(members.begin(), members.end(), teacher) != members.end();
}

enum CutStep {
  kManualHeld,
  kManualOpen,
  kManualPick,
  kManualConfirm,
  kManualHeard,
  kFirstCut,
  kFirstAway,
  kMoment,
  kLossShown,
  kFollow,
  kReturn,
  kAfterReturn,
  kToTheEnd,
  kClosed,
  kDone
};

// Cuts the teacher's connection from within the sync toast's hiding: the rebuild's end
// hides it, and the loss reaches the window while that end is still running.
class CutAtHide : public QObject {
 public:
  CutAtHide(student::SimulatedClass* students, std::string teacher)
      : students_(students), teacher_(std::move(teacher)) {}
  bool cut = false;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && !cut) {
      cut = students_->BlockSocketMember(teacher_, true);
      watched->removeEventFilter(this);
    }
    return false;
  }

 private:
  student::SimulatedClass* students_;
  std::string teacher_;
};

}  // namespace

struct CutStages::State : StagesBase<CutStep> {
  using StagesBase::StagesBase;

  size_t row = 0;
  bool failed = false;
  int stepped = 0;
  int shownAtStep = -1;
  size_t manualHeardBefore = 0;
  // The toast the first cut showed: the window's sync toast.
  ClassOnlineAgoraOutToast* syncToast = nullptr;
  std::unique_ptr<CutAtHide> cutAtHide;
  // What the window showed at each second of the kept-down row's countdown.
  int secondsShown = 0;
  int lowestShown = kCountdownSeconds + 1;

  const CutRow& Row() const { return kRows[row]; }
  std::string RowName() const { return std::string(Row().name); }

  bool Late(const std::string& what) {
    if (!Overdue(RowName() + ": " + what)) return false;
    students->BlockSocketMember(teacher, false);
    ManualHost(false);
    failed = true;
    stage = kDone;
    return true;
  }
  void ManualHost(bool held) { LibraryManualHost(students, held); }
  // The room's echoes to the teacher held back or let go.
  bool Echoes(const char* action) const {
    return Window() && students->ControlPost(std::string("/__test/socket?action=") + action + "&room=" +
                                             Window()->Info().dataChannelName + "&user=" + teacher);
  }
  int ManualAsked() const { return LibraryManualRequestsHeld(students); }
  static QFrame* Mask() {
    return Window() ? Window()->findChild<QFrame*>(QStringLiteral("classroom_import_mask")) : nullptr;
  }
  // What the window shows of the loss: the toast's text and countdown, the mask.
  static std::string Shown() {
    ClassRoomWindow* window = Window();
    if (!window) return "no window";
    std::string shown;
    for (auto* toast : window->findChildren<ClassOnlineAgoraOutToast*>())
      shown += std::string("toast ") + (toast->isVisible() ? "shown" : "hidden") + " [" +
               toast->TipText().toStdString() + "] [" + toast->CountDownText().toStdString() + "] ";
    QFrame* mask = Mask();
    shown += std::string("mask ") + (mask && mask->isVisible() ? "shown" : "hidden") +
             (window->IsSyncing() ? " syncing" : " in sync");
    return shown;
  }
  bool TeacherOnSocket() const { return OnSocket(students->SocketMembers(), teacher); }
  // The loss as a teacher sees it: the toast's words, the mask over the board.
  static bool LossShown(ClassOnlineAgoraOutToast* toast) {
    QFrame* mask = Mask();
    return toast && toast->TipText() == kLostText && mask && mask->isVisible();
  }

  void StartRow() {
    stepped = 0;
    shownAtStep = -1;
    Next(Row().moment == Moment::kBeforeLastManual ? kManualHeld : kFirstCut, "");
  }

  // ---- the manual the rebuild waits for ----

  // Loaded live while the room keeps his echoes back, so that the window never fetched it
  // (a live load fetches at the echo): the rebuild's record names it, and the rebuild
  // waits for it while its host holds it.
  void ManualHeld() {
    if (!Echoes("holdecho")) {
      Late("echoes held");
      return;
    }
    Next(kManualOpen, "");
  }
  void ManualOpen() {
    if (Click(ShownButton(Window(), "btn_loadchess"))) {
      manualHeardBefore = LeastHeard(students, 71);
      Next(kManualPick, "");
    } else {
      Late("manual library button");
    }
  }
  void ManualPick() {
    if (PressManualTile(kManualTitle)) {
      Next(kManualConfirm, "");
    } else {
      Late("manual tile");
    }
  }
  void ManualConfirm() {
    if (ConfirmSelectedManual()) {
      Next(kManualHeard, "");
    } else {
      Late("manual confirm");
    }
  }
  // Every student heard the load (the record has it); its host holds it from now on.
  void ManualHeard() {
    if (LeastHeard(students, 71) <= manualHeardBefore) {
      Late("manual heard");
      return;
    }
    ManualHost(true);
    Next(kFirstCut, "");
  }

  // ---- the first cut and the return whose rebuild the second cut meets ----

  void FirstCut() {
    if (!students->BlockSocketMember(teacher, true)) {
      Late("first cut");
      return;
    }
    // The echoes held go with the connection: handed to none.
    if (Row().moment == Moment::kBeforeLastManual) Echoes("releaseecho");
    Next(kFirstAway, "");
  }
  void FirstAway() {
    ClassOnlineAgoraOutToast* toast = LossToast(Window());
    if (!LossShown(toast) || TeacherOnSocket()) {
      Late("first loss shown, " + Shown());
      return;
    }
    syncToast = toast;
    if (Row().moment == Moment::kAtTheRebuildsEnd) {
      cutAtHide = std::make_unique<CutAtHide>(students, teacher);
      syncToast->installEventFilter(cutAtHide.get());
    }
    students->BlockSocketMember(teacher, false);
    Next(kMoment, "");
  }

  bool NoticeShown() const { return ShownButton(Window(), "btn_msg_ok") != nullptr; }

  // The second cut, at the row's moment.
  void AtTheMoment() {
    ClassRoomWindow* window = Window();
    bool cut = false;
    switch (Row().moment) {
      case Moment::kBeforeLastManual:
        // Back on the socket, the record applied, its manual asked for and held. The
        // board stays covered while the rebuild waits (the live load it ended took its
        // own wait down).
        if (window && window->IsSyncing() && TeacherOnSocket() && ManualAsked() >= 1) {
          if (!Mask() || !Mask()->isVisible()) {
            Trace("failed " + RowName() + ": the board uncovered while the rebuild waits, " + Shown());
            students->BlockSocketMember(teacher, false);
            ManualHost(false);
            failed = true;
            stage = kDone;
            return;
          }
          cut = students->BlockSocketMember(teacher, true);
          if (cut) ManualHost(false);
        }
        break;
      case Moment::kAtTheRebuildsEnd:
        cut = cutAtHide && cutAtHide->cut;
        break;
      case Moment::kAfterTheToastHid:
        if (window && !window->IsSyncing() && NoticeShown())
          cut = students->BlockSocketMember(teacher, true);
        break;
      case Moment::kNoticeClosed:
        if (window && !window->IsSyncing() && Click(ShownButton(window, "btn_msg_ok")))
          cut = students->BlockSocketMember(teacher, true);
        break;
    }
    if (!cut) {
      Late("second cut, " + Shown());
      return;
    }
    Next(kLossShown, "");
  }

  // The loss shows as after any cut, with its countdown from the start (before its first
  // tick too); the countdown then runs a second a step.
  void LossShownAgain() {
    ClassOnlineAgoraOutToast* toast = LossToast(Window());
    if (!LossShown(toast) || TeacherOnSocket()) {
      Late("loss shown, " + Shown());
      return;
    }
    if (toast->CountDown() <= 0 || toast->CountDownText() != QString::number(toast->CountDown()) + "s") {
      Trace("failed " + RowName() + ": the loss shown without its countdown, " + Shown());
      students->BlockSocketMember(teacher, false);
      failed = true;
      stage = kDone;
      return;
    }
    Shot(("cut_" + std::to_string(row)).c_str());
    Next(Row().keptDown ? kToTheEnd : kFollow, "");
  }

  void Follow() {
    ClassOnlineAgoraOutToast* toast = LossToast(Window());
    if (!LossShown(toast)) {
      Late("loss shown after " + std::to_string(stepped) + " s, " + Shown());
      return;
    }
    if (stepped < kFollowedSeconds) {
      if (StepAwaySecond(toast, &shownAtStep, &stepped)) {
        bound.restart();
      } else {
        Late("countdown after " + std::to_string(stepped) + " s, " + Shown());
      }
      return;
    }
    const int shown = toast->CountDown();
    if (shown == shownAtStep) {
      Late("countdown after " + std::to_string(stepped) + " s, " + Shown());
      return;
    }
    Trace("cut " + RowName() + ": " + toast->TipText().toStdString() + " mask shown, countdown " +
          (shown < shownAtStep && shown <= kCountdownSeconds - kFollowedSeconds ? "running" : "stuck") +
          " after " + std::to_string(stepped) + " s");
    students->BlockSocketMember(teacher, false);
    stepped = 0;
    Next(kReturn, "");
  }

  // He comes back; the room syncs again and says so.
  void Return() {
    ClassRoomWindow* window = Window();
    if (!window || window->IsSyncing() || !TeacherOnSocket() ||
        !Click(ShownButton(window, "btn_msg_ok"))) {
      Late("rebuild after the second cut, " + Shown());
      return;
    }
    Next(kAfterReturn, "");
  }

  // The countdown ended with his return: a minute more on the clock closes nothing.
  void AfterReturn() {
    ClassRoomWindow* window = Window();
    if (!window || ClassRoomWindow::s_classRoomClosing || OpenMsgBox(kClosingText)) {
      Trace("cut " + RowName() + ": the room closed after the return, " + Shown());
      failed = true;
      stage = kDone;
      return;
    }
    if (stepped < kAfterReturnSeconds) {
      ++stepped;
      Clock().Advance(1000);
      return;
    }
    // One turn of the loop after the last step (a tick the clock let go runs first).
    if (stepped == kAfterReturnSeconds) {
      ++stepped;
      return;
    }
    // A countdown still running would write its seconds into the hidden toast.
    const bool stopped = syncToast && syncToast->CountDownText().isEmpty();
    Trace("cut " + RowName() + ": back, rebuilt " + std::string(window->IsSyncing() ? "syncing" : "in sync") +
          ", room open after " + std::to_string(kAfterReturnSeconds) + " s more, countdown " +
          (stopped ? "stopped" : "running " + syncToast->CountDownText().toStdString()));
    // Gone, it watches no more.
    cutAtHide.reset();
    ++row;
    if (row == std::size(kRows)) {
      stage = kDone;
      return;
    }
    StartRow();
  }

  // Kept down: the loss shows at every second of the countdown, and at its end the room
  // says it closes.
  void ToTheEnd() {
    if (MsgBox* box = OpenMsgBox(kClosingText)) {
      (void)box;
      Shot("cut_closing");
      Trace("cut " + RowName() + ": loss shown " + std::to_string(secondsShown) +
            " s down to " + std::to_string(lowestShown) + "s, then " + kClosingText.toStdString() +
            (ClassRoomWindow::s_classRoomClosing ? " room closing" : " room open"));
      Next(kClosed, "");
      return;
    }
    ClassOnlineAgoraOutToast* toast = LossToast(Window());
    if (!LossShown(toast)) {
      Late("loss shown at " + std::to_string(stepped) + " s of the countdown, " + Shown());
      return;
    }
    const int shown = toast->CountDown();
    if (shown > 0 && shown != shownAtStep) {
      ++secondsShown;
      lowestShown = std::min(lowestShown, shown);
    }
    // The second after the one that showed 1 ends the countdown.
    if (shown == 1 && shownAtStep == 1) {
      if (stepped > kCountdownSeconds + 5) {
        Late("the room's close at the countdown's end");
        return;
      }
      ++stepped;
      Clock().Advance(1000);
      return;
    }
    if (stepped <= kCountdownSeconds + 5 && StepAwaySecond(toast, &shownAtStep, &stepped)) {
      bound.restart();
    } else {
      Late("countdown at " + std::to_string(stepped) + " s, " + Shown());
    }
  }

  void Closed() {
    if (AnswerMsgBox(kClosingText, QStringLiteral("我知道了")) || !OpenMsgBox(kClosingText)) {
      if (!Window()) {
        Trace("cut " + RowName() + ": classroom closed");
        stage = kDone;
        return;
      }
    }
    Late("classroom closed");
  }

  bool Tick() {
    switch (stage) {
      case kManualHeld: ManualHeld(); break;
      case kManualOpen: ManualOpen(); break;
      case kManualPick: ManualPick(); break;
      case kManualConfirm: ManualConfirm(); break;
      case kManualHeard: ManualHeard(); break;
      case kFirstCut: FirstCut(); break;
      case kFirstAway: FirstAway(); break;
      case kMoment: AtTheMoment(); break;
      case kLossShown: LossShownAgain(); break;
      case kFollow: Follow(); break;
      case kReturn: Return(); break;
      case kAfterReturn: AfterReturn(); break;
      case kToTheEnd: ToTheEnd(); break;
      case kClosed: Closed(); break;
      case kDone: break;
    }
    return stage == kDone;
  }
};

CutStages::CutStages(student::SimulatedClass* students, int goKind)
    : state_(std::make_unique<State>(students, goKind, kManualHeld)) {}

CutStages::~CutStages() = default;

bool CutStages::Tick() { return state_->Tick(); }

bool CutStages::Failed() const { return state_->failed; }

}  // namespace classroom_child
