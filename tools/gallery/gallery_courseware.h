#pragma once

#include <QString>

// The courseware panel of a lesson: a picture page and a whiteboard page with both
// people's strokes, each under the whiteboard tool bar:
//   kmv_gallery --courseware [--screenshot <file.png>]
// Returns the program's exit code.
int RunCoursewareGallery(const QString& screenshot);
