#pragma once

// The door through which the SDK's team notifications and system messages enter: each
// is logged and handed to the team manager, on task thread 3. A team notification first
// looks its team up and reaches the manager with the answer; one without a team id goes
// no further than the log.

#include <string>

#include "nim/nim_sysmsg.h"
#include "nim/team_info.h"

namespace nim_comp {

class TeamCallback {
 public:
  // Registered with NimTeam::RegTeamEventCb.
  static void OnTeamEventCallback(const nim::TeamEvent& event);
  // The team lookup's answer for `event`.
  static void OnTeamEvent(const nim::TeamEvent& event, const std::string& tid,
                          const nim::TeamInfo& team_info);
  // Registered with NimSysMsg::RegSysmsgCb.
  static void OnReceiveSysmsgCallback(const nim::SysMessage& msg);
};

}  // namespace nim_comp
