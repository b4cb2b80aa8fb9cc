#pragma once

#include "api/request_signing.h"

// This machine's facts for time stamps and the client description.
ClientFacts MachineClientFacts();
