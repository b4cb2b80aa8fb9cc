#pragma once
// One run of a lesson child program against the service double; the recovery files the
// lesson writes go to the double's storage.
#include "testing/app/child_run.h"

inline child_run::Outcome RunLessonChild(const kmvtest::ServiceDoubleProcess& service,
                                         const QString& binary) {
  child_run::Options options;
  options.env.insert("KMV_QINIU_UP_HOST", QString::fromStdString(service.StorageUploadHost()));
  return child_run::Run(service, binary, QString(KMV_QM_FILE), options);
}
