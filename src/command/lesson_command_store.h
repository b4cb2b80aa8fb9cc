#pragma once

#include "command/command_manager.h"

// Connects the lesson command store at start-up: the command manager offers received
// commands to ChessCommandManager's board log and queues the teacher's own board commands
// there, the log fetches the manual of a command 71 through the command manager, and the
// boards' commands (BoardCommandSender) become frames of the command manager's send
// pump. services are the command manager's reach beyond its folder.
void InstallLessonCommandStore(CommandManagerServices services);

// Undoes the installation (tests; the exit sequence).
void UninstallLessonCommandStore();
