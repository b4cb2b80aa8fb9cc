// An SDK library that lacks most exports: it starts, and knows nothing else.
#include "sdk/nim/nim_sdk.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT bool nim_client_init(const char*, const char*, const char*) { return true; }
EXPORT void nim_client_cleanup(const char*) {}
