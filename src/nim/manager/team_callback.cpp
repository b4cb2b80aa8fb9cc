/*
 * Passes two kinds of SDK callback on to the TeamManager singleton, which calls the registered
 * observers. A system message goes there directly, while a team event first waits for an
 * asynchronous lookup and arrives together with the record found. No state is kept here: the event
 * travels inside the lookup's closure.
 */
#include "nim/manager/team_callback.h"

#include "common/log.h"
#include "nim/manager/team_manager.h"
#include "nim/nim_team.h"

namespace nim_comp {

void TeamCallback::OnTeamEventCallback(const nim::TeamEvent& event) {
  // The lookup goes out before the line is written; an empty team id is refused by it.
  NimTeam::QueryTeamInfoAsync(
      event.team_id,
      [event](const std::string& tid, const nim::TeamInfo& team_info) {
        // The closure holds its own copy of the event, because the reference passed in need not
        // outlive this call.
        OnTeamEvent(event, tid, team_info);
      },
      "");
  LOG_MSG(L"OnTeamEventCallback: notify_id={0} code={1} tid={2}")
      << event.notification_id << static_cast<int32_t>(event.result_code) << event.team_id;
}

void TeamCallback::OnTeamEvent(const nim::TeamEvent& event, const std::string& tid,
                               const nim::TeamInfo& team_info) {
  LOG_MSG(L"TeamEvent: notify_id={0} tid={1} code={2}")
      << event.notification_id << tid << static_cast<int32_t>(event.result_code);
  TeamManager::GetInstance()->NotifyTeamNotification(event, tid, team_info);
}

void TeamCallback::OnReceiveSysmsgCallback(const nim::SysMessage& msg) {
  LOG_INF(L"OnReceiveSysmsgCallback: content: {0} - attach : {1}") << msg.content_
                                                                    << msg.attach_;
  TeamManager::GetInstance()->NotifyReceiveSysmsg(msg);
}

}  // namespace nim_comp
