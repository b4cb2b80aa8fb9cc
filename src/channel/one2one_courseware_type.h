#pragma once

// The courseware kind of a page, as the page signals of the text command stream carry it.
enum One2OneCoursewareType : int {
  kOne2OneCoursewarePpt = 0,
  kOne2OneCoursewarePicture = 1,
  kOne2OneCoursewareWhiteboard = 2,
};
