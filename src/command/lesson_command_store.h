#pragma once

#include "command/command_manager.h"

// Connects the command manager to the rest of the program at start-up: its services
// (the signed-in teacher, analytics, uploads, downloads) and the boards' commands
// (BoardCommandSender), which become frames of its send pump. The board log installs
// itself as the manager's board log (ChessCommandManager::InstallAsBoardLog).
void InstallLessonCommandStore(CommandManagerServices services);

// Undoes the installation (tests; the exit sequence).
void UninstallLessonCommandStore();
