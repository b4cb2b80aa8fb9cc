// Heartbeats, the watch of both sides of a one-to-one lesson and the reconnect countdown.
#include <algorithm>
#include <QRandomGenerator>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "base/base_thread_manager.h"
#include "base/q_thread_manager.h"
#include "channel/lesson_channel_holder.h"
#include "command/command_board_log.h"
#include "command/command_manager.h"
#include "common/log.h"

namespace {

constexpr int64_t kTickUs = 1000000;
constexpr int kLossThreshold = 8;
constexpr int kCountdownSeconds = 60;

std::string HeartbeatFrame() {
  std::string frame;
  EncodeFrame(kHeartbeatCode, {CommandArg::Int(0)}, &frame);
  return frame;
}

// A heartbeat that carries, after the side its receivers read, 64 bits drawn from the
// system's secure generator: nobody else in the room can send its bytes before the service
// relayed it.
std::string MarkedHeartbeatFrame() {
  const quint64 drawn = QRandomGenerator::system()->generate64();
  char token[17];
  std::snprintf(token, sizeof token, "%016llx", static_cast<unsigned long long>(drawn));
  std::string frame;
  EncodeFrame(kHeartbeatCode, {CommandArg::Int(0), CommandArg::Text(token)}, &frame);
  return frame;
}

}  // namespace

std::string CommandManager::OwnTagFrame() { return MarkedHeartbeatFrame(); }

void CommandManager::StartHeartbeat() {
  StartRepeating(heartbeatTimer, kThreadApi, kTickUs, &CommandManager::OnHeartbeatTick);
}

std::string CommandManager::SendHeartbeatMark() {
  std::shared_ptr<BaseDataChannel> channel = LessonChannelHolder::GetInstance()->GetDataChannel();
  if (!channel || !channel->EchoesOwnMessages()) return std::string();
  return SendMark(channel.get());
}

std::string CommandManager::SendMark(BaseDataChannel* channel) {
  const std::string frame = MarkedHeartbeatFrame();
  std::string payload = EncodeMessage(frame, kTransportBase64, 0);
  {
    // Kept before it goes: its echo may come back before SendData returns.
    std::lock_guard<std::mutex> lock(marksLock_);
    if (sentMarks_.size() >= kMaxSentMarks) sentMarks_.pop_front();
    sentMarks_.push_back(payload);
  }
  if (!channel->SendData(channel->GetChannelName(), EncodeMessage(frame, kTransportJson, UserId())))
    return std::string();
  return payload;
}

bool CommandManager::TakeSentMark(const std::string& payload) {
  std::lock_guard<std::mutex> lock(marksLock_);
  for (auto it = sentMarks_.begin(); it != sentMarks_.end(); ++it) {
    if (*it != payload) continue;
    // One connection keeps the order: the marks sent before it that were not heard were
    // lost in a cut and never come back.
    for (auto lost = sentMarks_.begin(); lost != it; ++lost) {
      if (lostMarks_.size() >= kMaxSentMarks) lostMarks_.pop_front();
      lostMarks_.push_back(std::move(*lost));
    }
    sentMarks_.erase(sentMarks_.begin(), it + 1);
    return true;
  }
  return false;
}

void CommandManager::ForgetSentMarks() {
  {
    std::lock_guard<std::mutex> pending(pendingLock);
    ++sendConnection_;
  }
  std::lock_guard<std::mutex> lock(marksLock_);
  for (std::string& mark : sentMarks_) {
    if (earlierMarks_.size() >= kMaxSentMarks) earlierMarks_.pop_front();
    earlierMarks_.push_back(std::move(mark));
  }
  sentMarks_.clear();
}

std::vector<std::string> CommandManager::MarksNotHeardBack() {
  std::lock_guard<std::mutex> lock(marksLock_);
  std::vector<std::string> marks(lostMarks_.begin(), lostMarks_.end());
  marks.insert(marks.end(), earlierMarks_.begin(), earlierMarks_.end());
  marks.insert(marks.end(), sentMarks_.begin(), sentMarks_.end());
  return marks;
}

bool CommandManager::TakeEarlierMark(const std::string& payload) {
  std::lock_guard<std::mutex> lock(marksLock_);
  auto it = std::find(earlierMarks_.begin(), earlierMarks_.end(), payload);
  if (it == earlierMarks_.end()) return false;
  earlierMarks_.erase(it);
  return true;
}

void CommandManager::StartHeartbeatCheck() {
  receiveStopped = false;
  peerMissCount = 0;
  ownMissCount = 0;
  ownLost = false;
  uiProbePending = false;
  StartRepeating(heartbeatTimer, kThreadApi, kTickUs, &CommandManager::OnHeartbeatCheckTick);
}

void CommandManager::StopHeartbeatCheck() { heartbeatTimer.Cancel(); }

void CommandManager::StartReconnectCountdown() {
  reconnectSeconds = kCountdownSeconds;
  StartRepeating(reconnectTimer, kThreadApi, kTickUs, &CommandManager::OnReconnectCountdownTick);
}

void CommandManager::StopReconnectCountdown() { reconnectTimer.Cancel(); }

void CommandManager::OnHeartbeatTick() {
  std::shared_ptr<BaseDataChannel> channel = LessonChannelHolder::GetInstance()->GetDataChannel();
  if (!channel) return;
  // On a channel that echoes, each heartbeat is a mark of the teacher's own that anchors
  // what his window heard in the channel's record.
  if (channel->EchoesOwnMessages()) {
    SendMark(channel.get());
    return;
  }
  channel->SendData(channel->GetChannelName(),
                    EncodeMessage(HeartbeatFrame(), kTransportJson, UserId()));
}

void CommandManager::OnHeartbeatCheckTick() {
  std::shared_ptr<BaseDataChannel> channel = LessonChannelHolder::GetInstance()->GetDataChannel();
  if (!channel) return;
  channel->SendData(channel->GetChannelName(),
                    EncodeMessage(HeartbeatFrame(), kTransportBase64, 0));
  // Heartbeats are taken on the UI thread. While it has not yet run the probe of the last
  // tick, what arrived may still wait there: a busy UI thread is no silence of the peer.
  if (uiProbePending.exchange(true)) {
    if (!uiBusyNoted.exchange(true)) LOG_WAR(L"heartbeat watch: UI thread busy, not counting");
    return;
  }
  uiBusyNoted = false;
  ToWeakCallback([this] { uiProbePending = false; })();
  const int peer = ++peerMissCount;
  // Only a channel that returns the sender's own heartbeat can show the own side lost.
  const bool watchOwn = channel->EchoesOwnMessages();
  const int own = watchOwn ? ++ownMissCount : 0;
  if (peer >= kLossThreshold && !peerLost) {
    if (services_.reportEvent) {
      services_.reportEvent("ClientLogStuHeartBeatFailed", "{\"class_type\":\"0\"}");
    }
    peerLost = true;
    EmitOnUiThread([this] { emit SignalUserDisconnect(kDisconnectPeer); });
    StartReconnectCountdown();
  }
  if (own >= kLossThreshold && !ownLost) {
    ownLost = true;
    EmitOnUiThread([this] { emit SignalUserDisconnect(kDisconnectSelf); });
    StartReconnectCountdown();
  }
}

void CommandManager::OnReconnectCountdownTick() {
  const int left = reconnectSeconds;
  if (left >= 1) {
    EmitOnUiThread([this, left] { emit SignalUpdateReconnectCountdown(left); });
    reconnectSeconds = left - 1;
    return;
  }
  reconnectTimer.Cancel();
  EmitOnUiThread([this] { emit SignalReconnectTimeout(); });
}

void CommandManager::EmitOnUiThread(std::function<void()> emitter) {
  // Handed over through the application's loop, as every result that crosses threads, so
  // that the windows' slots run on their own thread by a hand-over the race checker sees.
  ToWeakCallback(std::move(emitter))();
}

bool CommandManager::OnChannelReceive(const std::string& message) {
  if (receiveStopped || message.empty()) return false;
  LessonCommandList commands;
  if (!ParseCommandFrames(message, &commands)) return false;
  return OnChannelCommands(commands);
}

bool CommandManager::OnChannelCommands(const LessonCommandList& commands) {
  bool heartbeat = false;
  std::vector<int32_t> sides;
  for (const LessonCommand& command : commands) {
    if (command.code == kHeartbeatCode) {
      heartbeat = true;
      if (!command.args.empty()) {
        sides.push_back(command.args[0].type == 0 ? command.args[0].intValue : 0);
      }
    } else if (command.code == 60) {
      const std::string chain = boardLog_ ? boardLog_->GetMd5Chain() : std::string();
      CLASS_LOG(CLT_O2O, L"KMV_TEA_SYNC_CURRENT_CHESS_BOARD: {0} ,cmd_args_list_count: {1}")
          << chain << static_cast<int64_t>(commands.size());
      SendCommand(61, {CommandArg::Text(chain)}, false);
    }
  }
  if (!heartbeat) return false;
  for (int32_t side : sides) {
    if (side == 0) {
      if (ownLost.exchange(false)) emit SignalUserReconnectSuccess(kDisconnectSelf);
      ownMissCount = 0;
    } else if (side == 1) {
      if (peerLost.exchange(false)) emit SignalUserReconnectSuccess(kDisconnectPeer);
      peerMissCount = 0;
    }
  }
  return true;
}

void CommandManager::MockHeartStop() {
  sendPumpTimer.Cancel();
  receiveStopped = true;
  heartbeatTimer.Cancel();
  ownLost = true;
  emit SignalUserDisconnect(kDisconnectSelf);
  StartReconnectCountdown();
}

void CommandManager::MockHeartStart() {
  StartSendPump();
  receiveStopped = false;
  StartHeartbeatCheck();
  ownLost = true;
}
