#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/call_records.h"

// The invitation description: the JSON text an outgoing call's invitation carries to
// the student's client, and that an incoming invitation brings. CallManager writes it
// from the current call and the signed-in teacher, and reads incoming ones into a call
// record.

// The signed-in teacher as the description names them.
struct InviteTeacher {
  int64_t user_id = 0;
  std::string nick_name;
  std::string portrait_url;
  std::string accid;  // NIM account
};

// Longer incoming descriptions are not read (a peer's text is bounded before parsing).
constexpr size_t kMaxInviteExtraBytes = 64 * 1024;

// The styled JSON object of the call's 27 members.
std::string WriteInviteExtra(const One2OneCallInfo& info, const InviteTeacher& teacher);

// Marks the record as the callee's, then fills it from the description. A text that is
// empty, too long, not JSON or not an object changes nothing else. Values of the wrong
// type read as empty or 0; a number that cannot be read leaves the field as the decimal
// parse of the base library leaves it, and a price that is not finite leaves it as it was.
void ReadInviteExtra(One2OneCallInfo& info, const std::string& text);
