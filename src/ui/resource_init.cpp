#include "ui/resource_init.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be called outside any namespace.
static void InitKmvResources() { Q_INIT_RESOURCE(kmv_res); }

void InitUiResources() {
  static const bool done = (InitKmvResources(), true);
  (void)done;
}
