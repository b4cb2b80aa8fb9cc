/*
 * Shows three stacked entries for one folder and hides itself on a click or on losing the focus.
 * Each slot hides the pop-up first and then passes on parentId_ as it is at that moment, so a
 * SetParentId between two uses takes effect.
 */
#include "manual/ui/folder_pop_up_form.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

#include "manual/chess_manual_controller.h"
#include "manual/chess_manual_view_controller.h"
#include "manual/ui/manual_ui_util.h"

FolderPopUpForm::FolderPopUpForm(int64_t parentId, QWidget* parent)
    : QWidget(parent), parentId_(parentId) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(142, 180);
  setFocusPolicy(Qt::ClickFocus);
  QFrame* frame = nullptr;
  QVBoxLayout* column = MakeManualCard(this, "fr_selected_bg_401", &frame);
  column->setSpacing(8);
  column->setContentsMargins(15, 29, 15, 15);
  auto make = [frame, column](const QString& text) {
    // The 112 px width is what the 142 px pop-up leaves between its 15 px side margins.
    QPushButton* button = MakeManualButton(text, "btn_455", 112, 30, frame);
    // The pop-up closes when it loses the focus; a button that took it would close
    // the pop-up before its click arrived.
    button->setFocusPolicy(Qt::NoFocus);
    column->addWidget(button);
    return button;
  };
  btn_new_chess_file_ = make(QStringLiteral("新建棋谱"));
  btn_new_folder_ = make(QStringLiteral("新建棋谱库"));
  btn_leading_in_ = make(QStringLiteral("导入棋谱文件"));
  connect(btn_new_chess_file_, &QPushButton::clicked, this, &FolderPopUpForm::SlotClickedBtnNewFile);
  connect(btn_new_folder_, &QPushButton::clicked, this, &FolderPopUpForm::SlotClickedBtnNewFolder);
  connect(btn_leading_in_, &QPushButton::clicked, this, &FolderPopUpForm::SlotClickedLeadIn);
}

FolderPopUpForm::~FolderPopUpForm() = default;

void FolderPopUpForm::showEvent(QShowEvent* event) {
  // Keyboard focus is only delivered in the active window. Without it focusOutEvent would not
  // come, and the pop-up would stay open when the user clicks elsewhere.
  if (!window()->isActiveWindow()) window()->activateWindow();
  raise();
  setFocus(Qt::MouseFocusReason);
  QWidget::showEvent(event);
}

void FolderPopUpForm::focusInEvent(QFocusEvent* event) { QWidget::focusInEvent(event); }

void FolderPopUpForm::focusOutEvent(QFocusEvent* event) {
  // Hiding can itself take the focus away and lead back here; the second hide() then does nothing.
  hide();
  QWidget::focusOutEvent(event);
}

void FolderPopUpForm::SlotClickedBtnNewFile() {
  hide();
  ChessManualViewController::GetInstance()->NotifyNewResourceRequest(parentId_, kChessCreateManual);
}

void FolderPopUpForm::SlotClickedBtnNewFolder() {
  hide();
  ChessManualViewController::GetInstance()->NotifyNewResourceRequest(parentId_, kChessCreateFolder);
}

void FolderPopUpForm::SlotClickedLeadIn() {
  hide();
  // Import goes straight to the controller, while the two creation entries go through the listener
  // hub.
  ChessManualController::GetInstance()->ImportFiles(parentId_);
}
