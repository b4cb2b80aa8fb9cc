#pragma once

#include <cstdint>
#include <memory>

class BaseDataChannel;

// The data channel over the service's own WebSocket lesson server (kind 2). Defined
// beside that channel's implementation.
std::shared_ptr<BaseDataChannel> MakeOwnDataChannel(int32_t callerFlag);
