/*
 * Turns a kind number into a channel held by std::shared_ptr: data kind 2 gives the lesson
 * server's channel, data kinds 0 and 1 give null, so callers must check.
 */
#include "channel/channel_factory.h"

#include "channel/base_chat_channel.h"
#include "channel/base_data_channel.h"
#include "channel/channel_kind.h"
#include "channel/own_data_channel_maker.h"

std::shared_ptr<BaseDataChannel> MakeDataChannel(int32_t kind, int32_t callerFlag) {
  switch (kind) {
    case kDataChannelOwn:
      return MakeOwnDataChannel(callerFlag);
    default:
      return nullptr;
  }
}

std::shared_ptr<BaseChatChannel> MakeChatChannel(int32_t kind, int32_t callerFlag) {
  switch (kind) {
    default:
      (void)callerFlag;
      return nullptr;
  }
}
