#pragma once

#include "common/peer_info.h"

// What the classroom window hands a seat panel when it restores one seat from its
// member records. The seat is numbered by the panel's side index.
struct SeatUpdateInfo {
  PeerBaseInfo peer;   // accId, name (UTF-8 nick name), portraitUrl
  int taken = 0;       // non-zero: the seat is taken
  int seat = 0;
  bool speaking = false;
};
