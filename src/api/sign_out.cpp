/*
 * Sends the sign-out through a local ApiCaller, with a callback that discards the result.
 */
#include "api/sign_out.h"

#include "api/api_caller.h"
#include "api/endpoint_table.h"

void PostTeacherLogout() {
  ApiCaller caller;
  ApiParams params;
  ApiResultCallback ignore = [](ApiResult) {};
  caller.AsyncPost(PATH_TEACHER_LOGOUT, params, ignore, false);
}
