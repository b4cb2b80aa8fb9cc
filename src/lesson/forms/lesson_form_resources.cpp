#include "lesson/forms/lesson_form_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be called outside any namespace.
static void InitBasketPictures() { Q_INIT_RESOURCE(lesson_forms_res); }

void InitLessonFormResources() {
  static const bool done = (InitBasketPictures(), true);
  (void)done;
}
