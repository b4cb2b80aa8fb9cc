#pragma once

// Gives the boards' record buttons (the boards live below this folder) the lesson's board
// command log to read their records from and the record windows of this folder.
void InstallBoardRecordWindows();
