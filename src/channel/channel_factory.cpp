#include "channel/channel_factory.h"

#include "channel/agora_chat_channel.h"
#include "channel/agora_data_channel.h"
#include "channel/channel_kind.h"
#include "channel/nim_chat_channel.h"
#include "channel/nim_data_channel.h"
#include "channel/own_data_channel_maker.h"

std::shared_ptr<BaseDataChannel> MakeDataChannel(int32_t kind, int32_t callerFlag) {
  switch (kind) {
    case kDataChannelNim:
      return std::make_shared<NimDataChannel>(callerFlag);
    case kDataChannelAgora:
      return std::make_shared<AgoraDataChannel>(callerFlag);
    case kDataChannelOwn:
      return MakeOwnDataChannel(callerFlag);
    default:
      return nullptr;
  }
}

std::shared_ptr<BaseChatChannel> MakeChatChannel(int32_t kind, int32_t callerFlag) {
  switch (kind) {
    case kChatChannelNim:
      return std::make_shared<NimChatChannel>(callerFlag);
    case kChatChannelAgora:
      return std::make_shared<AgoraChatChannel>(callerFlag);
    default:
      return nullptr;
  }
}
