// The engine's process-wide start-up: its option table, attack tables and hashing keys.
#pragma once

// Runs the start-up once per process, whichever thread calls first; later calls return at once.
void StartEngineOnce();
