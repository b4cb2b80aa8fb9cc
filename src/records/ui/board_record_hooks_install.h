#pragma once

// Gives the boards' record buttons the record windows of this folder (the boards live
// below it). The hooks that read the recorded boards are left as they are.
void InstallBoardRecordWindows();
