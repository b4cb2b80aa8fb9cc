#include "courseware/courseware_panel_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be called outside any namespace.
static void InitPanelPictures() { Q_INIT_RESOURCE(courseware_panel_res); }

void InitCoursewarePanelResources() {
  static const bool done = (InitPanelPictures(), true);
  (void)done;
}
