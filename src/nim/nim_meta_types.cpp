/*
 * Makes team events known to Qt by name, as queued connections require.
 */
#include "nim/nim_meta_types.h"

void RegisterNimMetaTypes() { qRegisterMetaType<nim::TeamEvent>("nim::TeamEvent"); }
