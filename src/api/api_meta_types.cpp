/*
 * Makes ApiResult known to Qt, so queued connections can copy it.
 */
#include "api/api_meta_types.h"

#include <QMetaType>

#include "api/api_result.h"

void RegisterApiMetaTypes() {
  qRegisterMetaType<ApiResult>("ApiResult");
}
