// The promotion chooser with and without a compositing manager.
#include "game/target_chess_to_promote_dialog.h"

#include <QApplication>

#include <gtest/gtest.h>

#include "support/window_shape_check.h"
#include "ui/window_compositing.h"

namespace {

TEST(PromoteDialogLookTest, ChooserIsTranslucentOrCutToItsCard) {
  for (bool composited : {true, false}) {
    SCOPED_TRACE(composited ? "composited" : "not composited");
    // Installed before the dialog is built, so that both its construction and its showing see the
    // chosen answer.
    SetWindowCompositingCheckForTesting([composited] { return composited; });
    auto* dialog = new game::TargetChessToPromoteDialog(nullptr);
    dialog->show();
    testenv::ExpectCardWindow(dialog, dialog->findChild<QWidget*>("fr_main"), composited, true);
    delete dialog;
  }
  // The replaced check is process-wide, so it must be taken out again or later tests would inherit
  // the last answer.
  SetWindowCompositingCheckForTesting(nullptr);
}

}  // namespace
