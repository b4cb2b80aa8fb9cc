#pragma once

#include <cstdint>
#include <memory>

class BaseDataChannel;
class BaseChatChannel;

// A new channel of the kind (see channel_kind.h), or null for a kind without one.
std::shared_ptr<BaseDataChannel> MakeDataChannel(int32_t kind, int32_t callerFlag);
std::shared_ptr<BaseChatChannel> MakeChatChannel(int32_t kind, int32_t callerFlag);
