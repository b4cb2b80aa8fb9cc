#pragma once

#include "manual/ui/base_file_form.h"

// A Go manual; opening it shows the web editor on the Go page.
class GoChessFileForm : public BaseFileForm {
  Q_OBJECT

 public:
  explicit GoChessFileForm(QWidget* parent) : BaseFileForm(parent) {}

  void SetIcon() override;
  void Open() override;
};
