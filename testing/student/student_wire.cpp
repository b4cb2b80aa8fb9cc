#include "testing/student/student_wire.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "channel/base_data_channel.h"
#include "channel/lesson_channel_holder.h"
#include "command/command_manager.h"

namespace student {

namespace {

// The holder's data channel of every kind while a wire is installed.
class WireDataChannel : public BaseDataChannel {
 public:
  WireDataChannel(int32_t kind, int32_t callerFlag, StudentWire* wire)
      : BaseDataChannel(callerFlag), kind_(kind), wire_(wire) {}

  void JoinChannel(std::string channelName, const DataJoinCallback& onJoined,
                   std::string) override {
    SetChannelName(channelName);
    if (onJoined) onJoined(channelName, 0);
  }
  void DoJoinChannel(const DataJoinCallback& onJoined) override {
    if (onJoined) onJoined(GetChannelName(), 0);
  }
  void LeaveChannel(std::string, std::string, const DataJoinCallback&) override {}
  bool SendData(std::string, std::string text) override {
    if (IsReleased()) return false;
    wire_->FromTeacher(text);
    return true;
  }
  bool SendPeerData(std::string, int32_t, std::string text) override {
    return SendData(std::string(), std::move(text));
  }
  void SetState(bool connected) override { connected_ = connected; }
  void CopyStateTo(DataChannelState* out) override {
    if (!out) return;
    out->connected = connected_;
    out->channelName = GetChannelName();
  }
  int32_t GetType() override { return kind_; }
  std::string GetChannelName() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return name_;
  }
  void SetChannelName(std::string name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    name_ = std::move(name);
  }
  void SetStateCallback(DataStateCallback) override {}
  void SetReceiveCallback(DataReceiveCallback) override {}

 private:
  const int32_t kind_;
  StudentWire* const wire_;
  std::mutex mutex_;
  std::string name_ = "lesson";
  std::atomic<bool> connected_{true};
};

}  // namespace

StudentWire::StudentWire() {
  LessonChannelHolder* holder = LessonChannelHolder::GetInstance();
  holder->ReleaseDataChannel();
  holder->SetMakersForTesting(
      [this](int32_t kind, int32_t caller) -> std::shared_ptr<BaseDataChannel> {
        return std::make_shared<WireDataChannel>(kind, caller, this);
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
    std::lock_guard<std::mutex> lock(mutex_);
    student = student_;
  }
  if (student) student->OnChannelMessage(message);
}

bool StudentWire::Send(const std::string& message) {
  if (!connected_) return false;
  ++studentMessages_;
  DeliverToTeacher(1, message);
  return true;
}

void StudentWire::EchoToTeacher(const std::string& message) {
  if (connected_) DeliverToTeacher(0, message);
}

void StudentWire::DeliverToTeacher(int fromPeer, const std::string& message) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(
      app, [fromPeer, message] { CommandManager::GetInstance()->ParseReceivedData(fromPeer, message); },
      Qt::QueuedConnection);
}

}  // namespace student
