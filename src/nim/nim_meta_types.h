#pragma once

// The IM layer's records that travel in queued signals between threads.

#include <QMetaType>

#include "nim/team_info.h"

Q_DECLARE_METATYPE(nim::TeamEvent)

// Registers them under their names ("nim::TeamEvent"); called once at start-up.
void RegisterNimMetaTypes();
