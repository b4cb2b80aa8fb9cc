/*
 * Runs one data channel on top of the shared WsService: joining posts a run of the socket to the
 * WebSocket thread, and the service hands texts and closes back to OnMessage and OnConnectionLost.
 * The first text other than "pong", not the connect itself, makes the channel count as connected
 * and starts the heartbeat. A loss stops the heartbeat and starts a repeated rejoin, which the
 * first text of a new connection stops again. State is shared between threads under mutex_, so
 * methods copy callbacks out under the lock and call them after releasing it.
 */
#include "channel/own_data_channel.h"

#include "base/base_thread_manager.h"
#include "base/utf_util.h"
#include "channel/channel_kind.h"
#include "channel/own_data_channel_maker.h"
#include "channel/ws_service.h"
#include "common/log.h"

namespace {

constexpr int64_t kHeartbeatSeconds = 2;
constexpr int64_t kRejoinSeconds = 3;

}  // namespace

std::shared_ptr<BaseDataChannel> MakeOwnDataChannel(int32_t callerFlag) {
  return std::make_shared<OwnDataChannel>(callerFlag);
}

OwnDataChannel::OwnDataChannel(int32_t callerFlag, WsService* service)
    : BaseDataChannel(callerFlag), service_(service ? service : WsService::GetInstance()) {}

OwnDataChannel::~OwnDataChannel() {
  RemoveServiceCallbacks();
  std::lock_guard<std::mutex> guard(mutex_);
  heartbeatFlag_.Cancel();
  rejoinFlag_.Cancel();
}

// Takes the ids out and zeroes them under the lock, then calls the service unlocked. An id of 0
// means nothing is registered, so a second call does nothing.
void OwnDataChannel::RemoveServiceCallbacks() {
  int messageId, closeId;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    messageId = messageCallbackId_;
    closeId = closeCallbackId_;
    messageCallbackId_ = closeCallbackId_ = 0;
  }
  if (messageId) service_->RemoveCallback(messageId);
  if (closeId) service_->RemoveCallback(closeId);
}

void OwnDataChannel::JoinChannel(std::string channelName, const DataJoinCallback& onJoined,
                                 std::string key) {
  bool registered;
  {
    // The new name, callback and URL are stored before the new run is posted, so its first message
    // finds them in place.
    std::lock_guard<std::mutex> guard(mutex_);
    channelName_ = channelName;
    joinCallback_ = onJoined;
    socketUrl_ = key;
    registered = messageCallbackId_ != 0;
  }
  service_->Stop();  // a run still going on thread 5 ends
  // Registered once per channel: a second pair would deliver every message twice.
  if (!registered) {
    const int messageId = service_->AddMessageCallback(
        BindToChannel([this](std::string text) { OnMessage(text); }));
    const int closeId = service_->AddCloseCallback(BindToChannel([this] { OnConnectionLost(); }));
    std::lock_guard<std::mutex> guard(mutex_);
    messageCallbackId_ = messageId;
    closeCallbackId_ = closeId;
  }
  // The task captures the service pointer and the URL by value, so it reads no guarded member on
  // the WebSocket thread.
  WsService* service = service_;
  PostTask(kThreadWebSocket, BindToChannel([service, key] { service->Run(key); }));
  CLOG_O2O(L"websocket url:{0}.") << UTF8ToUTF16(key);
  CLOG_O2O(L"Join Own Data Channel: first connect...");
}

void OwnDataChannel::DoJoinChannel(const DataJoinCallback&) {}

void OwnDataChannel::LeaveChannel(std::string, std::string, const DataJoinCallback&) {
  CLOG_O2O(L"OwnDataChannel::LeaveChannel");
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // Cancelled before the stop below, so that a later rejoin tick does not open the socket again.
    rejoinFlag_.Cancel();
    heartbeatFlag_.Cancel();
  }
  service_->Stop();
}

void OwnDataChannel::OnReleased() {
  // A released channel keeps no timers; the run it started ends with LeaveChannel.
  std::lock_guard<std::mutex> guard(mutex_);
  rejoinFlag_.Cancel();
  heartbeatFlag_.Cancel();
}

// True means that the text was handed to the service, not that it reached the server.
bool OwnDataChannel::SendData(std::string, std::string text) {
  if (IsReleased()) return false;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!connected_) return false;
  }
  service_->Send(std::move(text));
  return true;
}

bool OwnDataChannel::SendPeerData(std::string, int32_t, std::string) { return false; }

void OwnDataChannel::SetState(bool connected) {
  std::lock_guard<std::mutex> guard(mutex_);
  connected_ = connected;
}

void OwnDataChannel::CopyStateTo(DataChannelState* out) {
  if (!out) return;
  std::lock_guard<std::mutex> guard(mutex_);
  out->channelName = channelName_;
  out->connected = connected_;
}

int32_t OwnDataChannel::GetType() { return kDataChannelOwn; }

std::string OwnDataChannel::GetChannelName() {
  std::lock_guard<std::mutex> guard(mutex_);
  return channelName_;
}

void OwnDataChannel::SetChannelName(std::string) {}

void OwnDataChannel::SetStateCallback(DataStateCallback callback) {
  std::lock_guard<std::mutex> guard(mutex_);
  stateCallback_ = std::move(callback);
}

void OwnDataChannel::SetReceiveCallback(DataReceiveCallback callback) {
  std::lock_guard<std::mutex> guard(mutex_);
  receiveCallback_ = std::move(callback);
}

void OwnDataChannel::MarkLost() {
  std::lock_guard<std::mutex> guard(mutex_);
  lostMark_ = true;
}

// On the first text after a first join, the pending join callback gets (name, 0) and the state
// callback stays silent. After a rejoin no join callback is left, so the state callback gets 1
// instead. The text that marks the connection still goes on to the receive callback.
void OwnDataChannel::OnMessage(const std::string& text) {
  DataJoinCallback joined;
  DataStateCallback state;
  DataReceiveCallback receive;
  std::string name;
  bool startHeartbeat = false;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // A ping answer just resets the count: it neither marks the channel connected nor reaches a
    // callback.
    if (text == "pong") {
      missedPings_ = 0;
      return;
    }
    name = channelName_;
    if (joinCallback_) {
      joined.swap(joinCallback_);  // at most once
    } else if (!connected_) {
      state = stateCallback_;
    }
    if (!connected_) {
      connected_ = true;
      startHeartbeat = true;
    }
    receive = receiveCallback_;
  }
  if (joined) joined(name, 0);
  if (state) state(1);
  if (startHeartbeat) StartHeartbeat();
  if (receive) receive(text);
}

// Clearing connected_ under the lock makes a loss count once: a further close report, or a
// heartbeat tick racing with it, finds it false and neither reports 0 nor starts a second rejoin.
void OwnDataChannel::OnConnectionLost() {
  DataStateCallback state;
  DataJoinCallback joined;
  std::string name;
  bool wasConnected;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    wasConnected = connected_;
    if (wasConnected) state = stateCallback_;
    connected_ = false;
    joined.swap(joinCallback_);
    name = channelName_;
  }
  if (wasConnected) {
    if (state) state(0);
    OnRejoinConnect();
  }
  if (joined) joined(name, -1);
}

// Ends the old run and replaces both timers with the rejoin timer, which repeats until
// StartHeartbeat cancels it on the first text of a new connection.
void OwnDataChannel::OnRejoinConnect() {
  CLOG_O2O(L"OwnDataChannel::OnRejoinConnect...");
  service_->Stop();
  std::lock_guard<std::mutex> guard(mutex_);
  heartbeatFlag_.Cancel();
  rejoinFlag_.Cancel();
  WsService* service = service_;
  const std::string url = socketUrl_;
  PostRepeatedTask(kThreadWebSocket,
                   rejoinFlag_.ToWeakCallback(std::function<void()>(
                       BindToChannel([service, url] { service->Run(url); }))),
                   nbase::TimeDelta::FromSeconds(kRejoinSeconds));
}

void OwnDataChannel::StartHeartbeat() {
  std::lock_guard<std::mutex> guard(mutex_);
  missedPings_ = 0;
  rejoinFlag_.Cancel();
  heartbeatFlag_.Cancel();
  PostRepeatedTask(kThreadMoreTaskHelper,
                   heartbeatFlag_.ToWeakCallback(
                       std::function<void()>(BindToChannel([this] { OnHeartbeatTick(); }))),
                   nbase::TimeDelta::FromSeconds(kHeartbeatSeconds));
}

// Without a pong the ticks find missedPings_ at 0, 1 and 2: the first two send a ping and the
// third reports the loss. A pong in between sets the count back to 0.
void OwnDataChannel::OnHeartbeatTick() {
  bool lost = false;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // MarkLost takes effect here, at the next tick, and the mark is used up so that it ends one
    // connection and not the following one too.
    if (lostMark_) {
      lostMark_ = false;
      lost = true;
    } else if (missedPings_ > 1) {
      lost = true;
    } else {
      ++missedPings_;
    }
  }
  if (lost) {
    OnConnectionLost();
  } else {
    service_->SendPing();
  }
}
