// The library's tests against the service double, here and in the program's tests: the
// client is pointed at the double as its demo chess teacher, and the records the
// controller's queued signals carry are registered once.
#pragma once

#include "api/api_meta_types.h"
#include "common/meta_types.h"
#include "login/login_user_info.h"
#include "manual/manual_file_reader.h"
#include "support/service_suite.h"

class ManualServiceSuite : public testenv::ServiceDoubleSuite {
 protected:
  void SetUp() override {
    ServiceDoubleSuite::SetUp();
    static bool registered =
        (RegisterMetaTypes(), RegisterApiMetaTypes(), RegisterManualReaderMetaTypes(), true);
    (void)registered;
    PointClientAtServiceAsDemoTeacher();
    LoginUserInfo::GetInstance()->SetSubjectId(kSubjectChess);
  }
};
