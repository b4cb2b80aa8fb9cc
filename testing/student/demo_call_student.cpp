/*
 * Drives a scripted student through one call and one lesson as a small state machine. Start places
 * the call and posts a repeated Tick. Tick polls the caller and, on acceptance, wires a link to a
 * pupil, then watches for the lesson's end. The stage only moves forward, and one mutex guards it,
 * the link and the pupil.
 */
#include "testing/student/demo_call_student.h"

#include <utility>

#include "base/q_thread_manager.h"

namespace student {

DemoCallStudent::DemoCallStudent(Options options)
    : options_(std::move(options)), caller_(options_.accounts), game_(GoGame()) {}

DemoCallStudent::~DemoCallStudent() { Stop(); }

bool DemoCallStudent::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stage_ != Stage::kIdle) return true;
  uid_ = caller_.GoOnline();
  // A failed call leaves the stage at kIdle, so a later Start tries again.
  if (!caller_.CallOverSignalling(options_.channel, InvitationText(options_.card))) return false;
  stage_ = Stage::kCalling;
  Trace("calling " + options_.channel);
  tickFlag_.Cancel();
  std::function<void()> tick = [this] { Tick(); };
  PostRepeatedTask(options_.threadId, tickFlag_.ToWeakCallback(tick),
                   nbase::TimeDelta(options_.periodUs));
  return true;
}

void DemoCallStudent::Stop() {
  tickFlag_.Cancel();
  std::lock_guard<std::mutex> lock(mutex_);
  if (link_) link_->StopPumping();
  if (pupil_) pupil_->StopHeartbeats();
}

DemoCallStudent::Stage DemoCallStudent::CurrentStage() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stage_;
}

CallState DemoCallStudent::Call() const { return caller_.OwnCall(); }

SimulatedStudent* DemoCallStudent::Pupil() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pupil_.get();
}

void DemoCallStudent::Tick() {
  std::lock_guard<std::mutex> lock(mutex_);
  caller_.Poll();
  if (stage_ == Stage::kCalling) {
    const CallState call = caller_.OwnCall();
    if (call == CallState::kRinging) return;
    if (call != CallState::kAccepted) {
      stage_ = Stage::kDone;
      Trace(std::string("call ") + CallStateName(call));
      return;
    }
    Trace("accepted");
    // The lesson's data channel is the call's signalling channel.
    link_ = std::make_unique<AgoraPeerLink>(options_.accounts.agora, options_.channel);
    const bool joined = link_->Join(uid_);
    // The pupil gets a raw pointer to the link, which is declared first and so destroyed last.
    pupil_ = std::make_unique<SimulatedStudent>(link_.get(), SimulatedStudent::Options{});
    pupil_->SetMoveScript(game_.kind, game_.student);
    // Pumps five times per tick: the default 50000 gives 10000 microseconds.
    link_->StartPumping(pupil_.get(), options_.threadId, options_.periodUs / 5);
    pupil_->StartHeartbeats(options_.threadId);
    stage_ = Stage::kInLesson;
    Trace(std::string("lesson joined ") + (joined ? "1" : "0"));
    return;
  }
  if (stage_ != Stage::kInLesson) return;
  if (pupil_->EndedByTeacher()) {
    stage_ = Stage::kDone;
    pupil_->StopHeartbeats();
    Trace("lesson ended by teacher");
    return;
  }
  // Zero moves left is not enough: at least one must have been played.
  const bool movesDone = pupil_->MovesPlayed() > 0 && pupil_->MovesLeft(game_.kind) == 0;
  if (!options_.endLesson || !movesDone || pupil_->CourseId() == 0) return;
  Trace("moves done " + std::to_string(pupil_->MovesPlayed()));
  const bool sent = pupil_->EndLesson();
  pupil_->StopHeartbeats();
  // Final even when EndLesson returns false; the trace then ends in 0.
  stage_ = Stage::kDone;
  Trace(std::string("lesson ended ") + (sent ? "1" : "0"));
}

// Callers hold mutex_, so the trace function must not call CurrentStage, Pupil or Stop.
void DemoCallStudent::Trace(const std::string& line) {
  if (options_.trace) options_.trace("student " + line);
}

}  // namespace student
