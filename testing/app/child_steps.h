#pragma once
// A child's run as a list of steps, polled on the UI thread every 20 ms: a step acts once
// when it begins and is then polled until it is done, which the trace records by its
// name; a step not done within its bound ends the run with "failed <name>".
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "testing/app/child_trace.h"

namespace child_steps {

struct Step {
  std::string name;
  std::function<void()> act;   // once, when the step begins
  std::function<bool()> done;  // polled until true
};

class StepRun {
 public:
  virtual ~StepRun() = default;

 protected:
  explicit StepRun(qint64 stepBoundMs) : bound_ms_(stepBoundMs) {}

  // Starts on the steps built into `steps_`.
  void StartSteps() {
    timer_ = new QTimer(qApp);
    QObject::connect(timer_, &QTimer::timeout, [this] { Tick(); });
    timer_->start(20);
  }

  // A step's extra words for its trace line.
  void Detail(const std::string& text) { detail_ = " " + text; }

  // After a step's failure was traced.
  virtual void OnStepFailed() {}
  // Once, after the last step or a failed one: the child's own end.
  virtual void Finish() = 0;

  std::vector<Step> steps_;

 private:
  void Tick() {
    if (index_ >= steps_.size()) {
      timer_->stop();
      Finish();
      return;
    }
    Step& step = steps_[index_];
    if (!begun_) {
      begun_ = true;
      clock_.start();
      if (step.act) step.act();
      return;
    }
    if (step.done()) {
      child_trace::Write(step.name + detail_);
      detail_.clear();
      ++index_;
      begun_ = false;
    } else if (clock_.elapsed() > bound_ms_) {
      child_trace::Write("failed " + step.name + detail_);
      OnStepFailed();
      index_ = steps_.size();
    }
  }

  const qint64 bound_ms_;
  size_t index_ = 0;
  bool begun_ = false;
  std::string detail_;
  QElapsedTimer clock_;
  QTimer* timer_ = nullptr;
};

}  // namespace child_steps
