#pragma once

// Registers, under the names the IM services' signals spell them, the records those
// signals carry, so that a signal emitted on another thread reaches its slot queued on
// the UI thread. Idempotent; each service runs it before connecting its signals.
void RegisterImMetaTypes();
