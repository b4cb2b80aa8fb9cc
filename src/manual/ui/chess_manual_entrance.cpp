/*
 * Hosts the library form as the single page of a stacked layout and restarts its loading on
 * Refresh.
 */
#include "manual/ui/chess_manual_entrance.h"

#include <QStackedLayout>
#include <QVBoxLayout>

#include "manual/chess_manual_controller.h"
#include "manual/chess_manual_resource_cache.h"
#include "manual/ui/main_chess_manual_form.h"
#include "manual/ui/manual_ui_util.h"

ChessManualEntrance::ChessManualEntrance(QWidget* parent) : BaseWidget(parent) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setFixedSize(808, 626);
  mainLayout_ = new QVBoxLayout(this);
  mainLayout_->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedLayout();
  mainLayout_->addLayout(stack_);
  manualForm_ = new MainChessManualForm();
  stack_->addWidget(manualForm_);
}

ChessManualEntrance::~ChessManualEntrance() = default;

void ChessManualEntrance::Refresh() {
  // Cleared before either request goes out, so it cannot throw away what their answers bring. The
  // page number goes back to 0 before LoadNextPage, which would otherwise carry on from the old
  // position.
  ChessManualResourceCache::GetInstance()->Clear();
  manualForm_->setNextPage(0);
  manualForm_->LoadNextPage();
  // The whole library's answer hides the loading page again.
  ShowManualLoading(true);
  ChessManualController::GetInstance()->GetAllFiles();
}
