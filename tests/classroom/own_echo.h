#pragma once

#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "channel/channel_kind.h"
#include "channel/lesson_channel_holder.h"
#include "command/command_manager.h"
#include "login/login_user_info.h"
#include "testing/channel/stand_in_data_channel.h"

// The teacher's own messages as the room hands them back. The window takes a message under
// his user id as his only when it sent it and waits for its echo; so what it queued goes
// out through its send pump, over a channel of the lesson server that echoes, and comes
// back as the room's socket gives it, under his id. Returns the messages as the room
// relays them back.
inline std::vector<std::string> SendQueuedAsOwn() {
  auto sent = std::make_shared<std::vector<std::string>>();
  LessonChannelHolder* holder = LessonChannelHolder::GetInstance();
  holder->SetMakersForTesting(
      [sent](int32_t kind, int32_t callerFlag) {
        return std::make_shared<StandInDataChannel>(
            kind, callerFlag, true, "room",
            StandInDataChannel::Hooks{nullptr, [sent](const std::string& m) { sent->push_back(m); }});
      },
      nullptr);
  holder->CreateDataChannel(kDataChannelOwn, 1);
  CommandManager* commands = CommandManager::GetInstance();
  commands->OnSendPumpTick();
  holder->ReleaseDataChannel();
  holder->SetMakersForTesting(nullptr, nullptr);
  const std::string teacher =
      std::to_string(static_cast<long long>(LoginUserInfo::GetInstance()->userId));
  std::vector<std::string> relayed;
  for (const std::string& message : *sent) {
    Json::Value envelope;
    if (Json::Reader().parse(message, envelope) && envelope.isObject()) {
      relayed.push_back(message);
      continue;
    }
    // The payload alone (the window's transport form): the room's envelope around it.
    Json::Value root(Json::objectValue);
    root["type"] = 0;
    root["msg"] = message;
    root["userId"] = teacher;
    relayed.push_back(Json::FastWriter().write(root));
  }
  return relayed;
}
