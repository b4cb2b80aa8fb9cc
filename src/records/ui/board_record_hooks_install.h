#pragma once

// Gives the boards' record buttons (the boards live below this folder) the lesson's board
// command log to read their records from and the record windows of this folder.
void InstallBoardRecordWindows();

struct ChessRecordTileHooks;

// Opens the chess record list window from the chess boards, with the lesson forms' chess
// record tiles (which live beside this folder).
void InstallChessRecordListWindow(ChessRecordTileHooks tiles);
