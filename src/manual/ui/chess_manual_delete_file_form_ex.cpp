/*
 * Words a delete question to fit the selected ids and sends them to ChessManualController on
 * confirmation. The kinds come from the resource cache when the dialog is built; the ids are
 * copied, so a selection changed afterwards does not alter what is deleted. Both buttons end by
 * hiding the overlay.
 */
#include "manual/ui/chess_manual_delete_file_form_ex.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "manual/chess_manual_controller.h"
#include "manual/chess_manual_resource_cache.h"
#include "manual/manual_resource.h"
#include "manual/ui/manual_ui_util.h"
#include "ui/close_on_escape.h"

ChessManualDeleteFileFormEx::ChessManualDeleteFileFormEx(const std::vector<__int64>& ids,
                                                         QWidget* parent)
    : QWidget(parent), ids_(ids) {
  ApplyManualStyleSheet(this);
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setFixedSize(400, 200);
  QFrame* frame = nullptr;
  QVBoxLayout* column = MakeManualCard(this, "fr_22", &frame);

  auto* question = new QHBoxLayout();
  // In a layout nested in another one a margin of -1 counts as 0, so only the top distance takes
  // effect.
  question->setContentsMargins(-1, 53, -1, -1);
  lb_title_ = new QLabel(frame);
  lb_title_->setObjectName(QStringLiteral("lb_text_313"));
  lb_title_->setAlignment(Qt::AlignCenter);
  question->addWidget(lb_title_);
  column->addLayout(question);
  auto* warning = new QHBoxLayout();
  warning->setContentsMargins(-1, 16, -1, -1);
  lb_content_ = new QLabel(frame);
  lb_content_->setObjectName(QStringLiteral("lb_text_413"));
  lb_content_->setAlignment(Qt::AlignCenter);
  warning->addWidget(lb_content_);
  column->addLayout(warning);

  btn_cancel_ = MakeManualButton(QStringLiteral("取消"), "btn_text_302", 90, 36, frame);
  btn_confirm_ = MakeManualButton(QStringLiteral("确认"), "btn_text_300", 90, 36, frame);
  QHBoxLayout* buttons = MakeManualButtonRow(btn_cancel_, btn_confirm_, 60);
  buttons->setContentsMargins(-1, 32, -1, -1);
  column->addLayout(buttons);
  column->addStretch();

  connect(btn_cancel_, &QPushButton::clicked, this, &ChessManualDeleteFileFormEx::SlotClickCancel);
  CloseOnEscape(this, btn_cancel_);
  connect(btn_confirm_, &QPushButton::clicked, this, &ChessManualDeleteFileFormEx::SlotClickConfirm);
  // Needs both labels, so it follows their creation.
  UpdateTexts();
}

ChessManualDeleteFileFormEx::~ChessManualDeleteFileFormEx() = default;

// Sorts the selection into folders and manuals by the cached records. One folder and two manuals
// set both flags and give the combined question; folders alone give the shorter one. Both of these
// share the warning that a folder takes its manuals with it. An empty selection would get the
// folder wording, since only manuals without folders take the early return.
void ChessManualDeleteFileFormEx::UpdateTexts() {
  bool folders = false;
  bool manuals = false;
  for (__int64 id : ids_) {
    if (ChessManualResourceCache::GetInstance()->GetResourceInfo(id).resType == kManualResFolder)
      folders = true;
    else
      manuals = true;
  }
  if (manuals && !folders) {
    lb_title_->setText(QStringLiteral("确认删除选中的棋谱"));
    lb_content_->setText(QStringLiteral("删除棋谱后不可恢复"));
    return;
  }
  lb_title_->setText(manuals ? QStringLiteral("确认删除选中的文件和棋谱")
                             : QStringLiteral("确认删除选中的文件"));
  lb_content_->setText(QStringLiteral("删除文件不可恢复，删除棋谱库将删除棋谱库中所有棋谱"));
}

// Does not wait for the answer: the overlay goes away whether or not the deletion succeeds.
void ChessManualDeleteFileFormEx::SlotClickConfirm() {
  ChessManualController::GetInstance()->DeleteResources(ids_);
  HideManualShadowForm();
}

void ChessManualDeleteFileFormEx::SlotClickCancel() { HideManualShadowForm(); }
