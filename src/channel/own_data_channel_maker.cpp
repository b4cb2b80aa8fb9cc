#include "channel/own_data_channel_maker.h"

#include "channel/base_data_channel.h"

// The own-server channel is not built yet: kind 2 gives no channel, as an unknown kind
// does. Its implementation replaces this definition.
std::shared_ptr<BaseDataChannel> MakeOwnDataChannel(int32_t) { return nullptr; }
