#pragma once

// The lesson's data channel inside one process, for tests and the benchmark that run the
// teacher's command manager beside a simulated student: a data channel that the lesson
// channel holder makes, whose sends reach the student, and the student's link, whose
// sends reach the command manager as the peer's messages. The channel echoes what the
// teacher sends, as the real channels do, so the teacher's own board commands enter the
// board log. Both directions arrive at the command manager on the UI thread (queued to
// the application object), in the order they were sent.
//
//   student::StudentWire wire;                       // installs the holder's maker
//   student::SimulatedStudent s(&wire, {});
//   wire.Attach(&s);
//   LessonChannelHolder::GetInstance()->CreateDataChannel(kDataChannelAgora, 1);
//
// A dropped wire (SetConnected(false)) loses what is sent either way, echoes included,
// as a connection that is gone would; the student's own dropping is its business.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "testing/student/simulated_student.h"

namespace student {

class StudentWire : public StudentLink {
 public:
  StudentWire();
  ~StudentWire() override;

  // The student that takes the teacher's messages (not owned; null detaches).
  void Attach(SimulatedStudent* student);
  void SetConnected(bool connected);

  bool Send(const std::string& message) override;
  void EchoToTeacher(const std::string& message) override;

  // Called by the wire's data channel with each message the teacher's client sends.
  void FromTeacher(const std::string& message);

  uint64_t TeacherMessages() const { return teacherMessages_; }
  uint64_t StudentMessages() const { return studentMessages_; }

 private:
  void DeliverToTeacher(int fromPeer, const std::string& message);

  std::mutex mutex_;
  SimulatedStudent* student_ = nullptr;
  std::atomic<bool> connected_{true};
  std::atomic<uint64_t> teacherMessages_{0};
  std::atomic<uint64_t> studentMessages_{0};
};

}  // namespace student
