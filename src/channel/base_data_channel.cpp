/*
 * Supplies the shared part of a data channel: hooks that do nothing by default, and the release
 * step.
 */
#include "channel/base_data_channel.h"

BaseDataChannel::BaseDataChannel(int32_t callerFlag, QObject* parent)
    : QObject(parent), isCaller(callerFlag) {}

BaseDataChannel::~BaseDataChannel() = default;

void BaseDataChannel::MarkLost() {}

void BaseDataChannel::MarkReleased() {
  // The atomic exchange lets one caller through, so OnReleased runs once even when two threads
  // release together.
  if (!released_.exchange(true, std::memory_order_acq_rel)) OnReleased();
}

void BaseDataChannel::OnReleased() {}
