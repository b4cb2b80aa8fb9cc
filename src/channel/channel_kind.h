#pragma once

#include <cstdint>

// The numbers that select a channel's implementation. They travel in the call record
// ("dataService", "audioService") and in the classroom's channel record, and the data
// kind also selects the transport form of the lesson command frames.
enum DataChannelKind : int32_t {
  kDataChannelNim = 0,    // NIM real-time session
  kDataChannelAgora = 1,  // Agora signalling channel
  kDataChannelOwn = 2,    // the service's own WebSocket lesson server
};

enum ChatChannelKind : int32_t {
  kChatChannelNim = 0,    // NIM video chat
  kChatChannelAgora = 1,  // Agora RTC engine
};
