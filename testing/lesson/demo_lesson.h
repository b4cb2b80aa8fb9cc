#pragma once

// A one-to-one lesson with a student the service double keeps an account of (with money),
// as the lesson window tests and the gallery open it over the double.

#include "api/api_meta_types.h"
#include "channel/channel_meta_types.h"
#include "command/chess_cmd_info_vector.h"
#include "command/command_manager.h"
#include "common/call_records.h"
#include "common/meta_types.h"

namespace kmvtest {

constexpr int kDemoGo = 1047;
constexpr int kDemoChess = 1048;
constexpr int64_t kDemoStudent = 2001;

// The accepted call a lesson window is built from: subject 1047 Go or 1048 chess,
// road_type the Go board's size code, lesson_kind 0 paid, 2 audition.
inline One2OneCallInfo DemoLessonCall(int subject = kDemoGo, int road_type = 2,
                                      int lesson_kind = 0) {
  One2OneCallInfo call;
  call.invite_method = 1;
  call.peer_uid = kDemoStudent;
  call.im_id = 7001;
  call.channel_name = "lesson-room-1";
  call.data_service = 1;
  call.course_type = lesson_kind;
  call.subject_id = subject;
  call.chess_board_type = road_type;
  call.price = 1.5;
  call.rel_balance = 356.5;
  call.trial_balance = 30;
  call.parent_name = "Student";
  return call;
}

// The queued signals a lesson window's replies and stores travel in.
inline void RegisterLessonWindowMetaTypes() {
  RegisterMetaTypes();
  RegisterApiMetaTypes();
  RegisterCommandMetaTypes();
  RegisterChannelMetaTypes();
  RegisterCommandManagerMetaTypes();
}

}  // namespace kmvtest
