#pragma once

#include <cstdint>
#include <string>

// The reply of entering a classroom.
struct ClassroomInfo {
  int64_t courseId = 0;
  int64_t curTime = 0;
  int64_t roomId = 0;
  int64_t itemId = 0;
  std::string dataChannelName;
  std::string channelName;
  int32_t status = 0;
  int32_t subjectId = 0;
  int32_t boardSize = 0;  // Go board lines from the reply's "chessBoardType" (9, 13, 19; 0 unknown)
  int64_t teaId = 0;
  std::string teaNickName;
  std::string teaPortrait;
  std::string title;
  int32_t lessonCount = 0;
};

// The reply of starting a class lesson.
struct StartCourseInfo {
  int64_t curTime = 0;
  int64_t lessonId = 0;
  int64_t startTime = 0;
  int64_t maxCourseDragTime = 0;
  int64_t extraValue = 0;
  int32_t lessonCount = 0;
};
