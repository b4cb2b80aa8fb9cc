#pragma once

#include "ui/base_widget.h"

class MainChessManualForm;
class QStackedLayout;
class QVBoxLayout;

// Page 4 of the main window: the manual library. Each Refresh forgets the cached
// library, asks again for the first page of the folder on show (the view stays in its
// folder) and reloads the whole library behind the main window's loading page.
class ChessManualEntrance : public BaseWidget {
  Q_OBJECT

 public:
  explicit ChessManualEntrance(QWidget* parent = nullptr);
  ~ChessManualEntrance() override;

  void Refresh() override;

  MainChessManualForm* manualForm() const { return manualForm_; }

 private:
  QVBoxLayout* mainLayout_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  MainChessManualForm* manualForm_ = nullptr;
};
