#pragma once

#include <QObject>
#include <QThread>

#include <vector>

#include "api/api_result.h"

// Owner object in the usual shape: the request callback emits a signal with the
// result, and connected slots on the UI thread take it.
class ResultRelay : public QObject {
  Q_OBJECT
 public:
  struct Seen {
    QThread* thread;
    ApiResult result;
  };
  std::vector<Seen> first;
  std::vector<Seen> second;

 signals:
  void SignalAfterRequest(ApiResult result);

 public slots:
  void SlotAfterRequest(ApiResult result) { first.push_back({QThread::currentThread(), result}); }
  void SlotAfterRequestToo(ApiResult result) {
    second.push_back({QThread::currentThread(), result});
  }
};
