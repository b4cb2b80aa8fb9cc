/*
 * Picks the Go tile's icon: records with a file extension get a badge, others go by
 * chess_edu_type.
 */
#include "manual/ui/go_chess_file_form.h"

void GoChessFileForm::SetIcon() {
  const BaseFileInfo& info = fileInfo();
  if (!info.chess_filename_extension.empty()) {
    SetIconStyle("lb_weiqi_401", 48, 48);
    AddBadge();
  } else {
    SetIconStyle(info.chess_edu_type == 0 ? "lb_weiqi_402" : "lb_weiqi_403", 48, 48);
  }
}

void GoChessFileForm::Open() { OpenManual(true); }
