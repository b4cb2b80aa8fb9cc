#include "courseware/courseware_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be called outside any namespace.
static void InitCoursewarePictures() { Q_INIT_RESOURCE(courseware_res); }

void InitCoursewareResources() {
  static const bool done = (InitCoursewarePictures(), true);
  (void)done;
}
