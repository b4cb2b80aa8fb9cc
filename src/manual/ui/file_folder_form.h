#pragma once

#include "manual/ui/base_file_form.h"

// A folder of the library; opening it tells the holder.
class FileFolderForm : public BaseFileForm {
  Q_OBJECT

 public:
  explicit FileFolderForm(QWidget* parent) : BaseFileForm(parent) {}

  void SetIcon() override;
  void Open() override;
};
