#pragma once

// Installs the board command log's rules (chess_command_manager_rules.h): the lesson's
// automatic-capture switch and dead-group search of GoAutoTakeHelper, and the replays of the
// game folder's Go rules and chess model. Called once at start-up, and by the tools and
// tests that replay boards.
void InstallBoardLogRules();
