#pragma once

#include <cstdint>
#include <string>

// Courseware types: the page lists of a lesson. The lesson protocol numbers them one
// higher (0 is the game board there); the lesson windows translate before calling.
enum CoursewareType : int {
  kCoursewarePpt = 0,
  kCoursewareWhiteboard = 1,
  kCoursewarePicture = 2,
};

// The description of one courseware page, as the panel builds it for the page model.
struct CoursewarePageInfo {
  int32_t page_index = 0;     // position in its list, from 0
  bool draw_enabled = true;   // the teacher may draw on it
  std::wstring text;          // notice on a page without picture
  std::wstring local_path;    // the picture file
  std::string url;            // where the picture can be fetched
  std::string key;            // the whiteboard item's text and the page's key
  bool centred = false;       // the picture is centred in the page
  bool from_student = true;   // with upload_label: the student's upload, not the teacher's
  bool upload_label = false;  // the page carries an uploader caption
};
