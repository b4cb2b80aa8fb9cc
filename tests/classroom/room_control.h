// The chat-room stand-in's own controls, looked up in the library the client loads, so a
// test steers the same instance the window talks to.
#pragma once

#include "nim/loaded_library.h"
#include "sdk/nim/nim_chatroom_sim.h"

#define ROOM_CONTROL(fn) \
  nimtest::LoadedLibraryFunction<decltype(&fn)>("libnim_chatroom.so", #fn)

// The member list's query, whose answers a test holds to make the list come late.
constexpr char kMemberQuery[] = "nim_chatroom_get_members_online_async";
