/*
 * Queries the engine once, takes only a return of 0 as success, and later releases exactly what it
 * was given.
 */
#include "agora/ag_parameter_holder.h"

AGParameterHolder::AGParameterHolder(agora::rtc::IRtcEngine* engine) {
  void* parameters = nullptr;
  if (engine && engine->queryInterface(agora::rtc::kParameterId, &parameters) == 0)
    parameters_ = static_cast<agora::rtc::IRtcEngineParameter*>(parameters);
}

AGParameterHolder::~AGParameterHolder() {
  if (parameters_) parameters_->release();
}
