#pragma once

#include <QString>

// The whiteboard with the teacher's and the student's strokes, a picture page, the
// image clip window and the image viewer:
//   kmv_gallery --courseware [--screenshot <file.png>]
// Returns the program's exit code.
int RunCoursewareGallery(const QString& screenshot);
