#pragma once

/*
 * Test controls of the stand-in's teams (libnim.so). Not part of the SDK's interface:
 * tests resolve these with dlsym on the loaded library.
 */

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Puts a team on the simulated server, replacing one of the same "tid": `team_json` is a
 * team object with "tid" (keys it lacks get the values of a new team), `members_json` an
 * array of member objects with "accid" ("type" 1 owner, 2 manager, 0 member). False, with
 * nothing changed, for anything else, for more than 2000 members or for a new team when
 * 1000 are held already (creating one then answers 806, a team that would pass 2000
 * members 801). */
bool nim_sim_team_put(const char* team_json, const char* members_json);

/* Hands a team notification, as it stands, to the registered team-event callback on the
 * library's thread. False when none is registered. */
bool nim_sim_team_notify(int res_code, int notification_id, const char* tid,
                         const char* result);

#ifdef __cplusplus
}
#endif
