/*
 * Gives folder tiles their icon and reports opening through onOpenFolder.
 */
#include "manual/ui/file_folder_form.h"

void FileFolderForm::SetIcon() { SetIconStyle("lb_folder_401", 60, 46); }

void FileFolderForm::Open() {
  if (callbacks().onOpenFolder) callbacks().onOpenFolder(GetFileId());
}
