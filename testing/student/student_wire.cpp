/*
 * Joins the teacher's client and a simulated student inside one process. The constructor gives the
 * holder a maker whose channels pass the teacher's sends to FromTeacher, which hands them to the
 * attached student. Send and EchoToTeacher go the other way, through the application's event queue
 * to the command manager. Both directions drop messages while connected_ is false. The maker
 * captures this, so the destructor takes it out again.
 */
#include "testing/student/student_wire.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "channel/lesson_channel_holder.h"
#include "command/command_manager.h"
#include "testing/channel/stand_in_data_channel.h"

namespace student {

StudentWire::StudentWire() {
  LessonChannelHolder* holder = LessonChannelHolder::GetInstance();
  holder->ReleaseDataChannel();
  holder->SetMakersForTesting(
      [this](int32_t kind, int32_t caller) -> std::shared_ptr<BaseDataChannel> {
        // Joined from the start; what the teacher's client sends reaches the student.
        return std::make_shared<StandInDataChannel>(
            kind, caller, true, "lesson",
            StandInDataChannel::Hooks{nullptr, [this](const std::string& message) {
                                        FromTeacher(message);
                                      }});
      },
      nullptr);
}

StudentWire::~StudentWire() {
  LessonChannelHolder* holder = LessonChannelHolder::GetInstance();
  holder->ReleaseDataChannel();
  holder->SetMakersForTesting(nullptr, nullptr);
}

void StudentWire::Attach(SimulatedStudent* student) {
  std::lock_guard<std::mutex> lock(mutex_);
  student_ = student;
}

void StudentWire::SetConnected(bool connected) { connected_ = connected; }

void StudentWire::FromTeacher(const std::string& message) {
  if (!connected_) return;
  ++teacherMessages_;
  SimulatedStudent* student;
  {
    // The lock covers only the copy of the pointer, so a student that calls Attach from inside
    // OnChannelMessage does not deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    student = student_;
  }
  if (student) student->OnChannelMessage(message);
}

bool StudentWire::Send(const std::string& message) {
  if (!connected_) return false;
  ++studentMessages_;
  // Peer 1 marks the student's messages; echoes of the teacher's own go in as peer 0.
  DeliverToTeacher(1, message);
  return true;
}

void StudentWire::EchoToTeacher(const std::string& message) {
  if (connected_) DeliverToTeacher(0, message);
}

void StudentWire::DeliverToTeacher(int fromPeer, const std::string& message) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  // The lambda owns a copy of the message because it runs later, from the event loop, even when
  // the caller is already on that thread.
  QMetaObject::invokeMethod(
      app, [fromPeer, message] { CommandManager::GetInstance()->ParseReceivedData(fromPeer, message); },
      Qt::QueuedConnection);
}

}  // namespace student
