// Heartbeats, the watch of both sides of a one-to-one lesson and the reconnect countdown.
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

}  // namespace

void CommandManager::StartHeartbeat() {
  StartRepeating(heartbeatTimer, kThreadApi, kTickUs, &CommandManager::OnHeartbeatTick);
}

void CommandManager::StartHeartbeatCheck() {
  receiveStopped = false;
  peerMissCount = 0;
  ownMissCount = 0;
  ownLost = false;
  StartRepeating(heartbeatTimer, kThreadApi, kTickUs, &CommandManager::OnHeartbeatCheckTick);
}

void CommandManager::StopHeartbeatCheck() { heartbeatTimer.Cancel(); }

void CommandManager::StartReconnectCountdown() {
  reconnectSeconds = kCountdownSeconds;
  StartRepeating(reconnectTimer, kThreadApi, kTickUs, &CommandManager::OnReconnectCountdownTick);
}

void CommandManager::StopReconnectCountdown() { reconnectTimer.Cancel(); }

void CommandManager::OnHeartbeatTick() {
  if (!LessonChannelHolder::GetInstance()->GetDataChannel()) return;
  SendNow(EncodeMessage(HeartbeatFrame(), kTransportJson, UserId()));
}

void CommandManager::OnHeartbeatCheckTick() {
  if (!LessonChannelHolder::GetInstance()->GetDataChannel()) return;
  SendNow(EncodeMessage(HeartbeatFrame(), kTransportBase64, 0));
  const int peer = ++peerMissCount;
  const int own = ++ownMissCount;
  if (peer >= kLossThreshold && !peerLost) {
    if (services_.reportEvent) {
      services_.reportEvent("ClientLogStuHeartBeatFailed", "{\"class_type\":\"0\"}");
    }
    peerLost = true;
    emit SignalUserDisconnect(kDisconnectPeer);
    StartReconnectCountdown();
  }
  if (own >= kLossThreshold && !ownLost) {
    ownLost = true;
    emit SignalUserDisconnect(kDisconnectSelf);
    StartReconnectCountdown();
  }
}

void CommandManager::OnReconnectCountdownTick() {
  const int left = reconnectSeconds;
  if (left >= 1) {
    emit SignalUpdateReconnectCountdown(left);
    reconnectSeconds = left - 1;
    return;
  }
  reconnectTimer.Cancel();
  emit SignalReconnectTimeout();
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
