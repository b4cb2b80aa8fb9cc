#include "manual/ui/chess_file_form.h"

void ChessFileForm::SetIcon() {
  const BaseFileInfo& info = fileInfo();
  // A manual from a file shows the file's icon whatever its mode.
  if (!info.chess_filename_extension.empty())
    SetIconStyle("lb_big_pgn_icon", 48, 48);
  else
    SetIconStyle(info.chess_edu_type == 0 ? "lb_xiangqi_402" : "lb_xiangqi_403", 48, 48);
}

void ChessFileForm::Open() { OpenManual(false); }
