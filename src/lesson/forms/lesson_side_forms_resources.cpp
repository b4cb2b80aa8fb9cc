#include "lesson/forms/lesson_side_forms_resources.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE must be called outside any namespace.
static void InitSideFormsBPictures() { Q_INIT_RESOURCE(side_forms_b); }

void InitLessonSideFormsResources() {
  static std::once_flag once;
  std::call_once(once, InitSideFormsBPictures);
}
