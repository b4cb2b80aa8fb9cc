#pragma once

#include "manual/ui/base_file_form.h"

// A chess manual; opening it shows the web editor on the chess page.
class ChessFileForm : public BaseFileForm {
  Q_OBJECT

 public:
  explicit ChessFileForm(QWidget* parent) : BaseFileForm(parent) {}

  void SetIcon() override;
  void Open() override;
};
