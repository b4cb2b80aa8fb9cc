#pragma once

// Points the client's libraries at a running service double the way start-up points them
// at a deployment. Shared by the test suites and the gallery, which link kmv_api.

#include <json/json.h>

#include "api/api_settings.h"
#include "api/deployment.h"
#include "api/https_client.h"
#include "base/config_map.h"
#include "sdk/qiniu/qiniu.h"
#include "testing/service/launcher/service_launcher.h"

namespace kmvtest {

// The API client, the storage uploads and the HTTP tools reach the double and trust its
// CA. Without as_demo_teacher no login headers are set; with it, the demo teacher's
// session headers are (the upload's cookie carries the auth value, as after a sign-in).
inline void PointClientAtService(const ServiceDoubleProcess& service, bool as_demo_teacher) {
  InitApiSettings();
  SetApiBaseUrl(service.Host());
  SetApiPort(service.Port());
  SetApiHeaderValues({});
  SetKeyConfig("BURIALPOINT_SECRET_KEY", deployment::kBurialPointSecretKey);
  CHttpClient::SetCaFile(service.CaFile());
  Qiniu_Set_UpHost(service.StorageUploadHost().c_str());
  if (!as_demo_teacher) return;
  const Json::Value demo = ServiceDoubleProcess::DemoTeacher();
  SetApiHeaderValues(
      {demo["token"].asString(), demo["auth"].asString(), demo["auth"].asString()});
}

}  // namespace kmvtest
