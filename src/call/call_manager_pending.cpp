/*
 * Sends no extra data with an invitation and marks parsed calls as incoming.
 */
#include "call/call_manager.h"

std::string CallManager::BuildInviteExtra() { return std::string(); }
void CallManager::ParseInviteExtra(One2OneCallInfo& info, std::string) { info.is_caller = false; }
