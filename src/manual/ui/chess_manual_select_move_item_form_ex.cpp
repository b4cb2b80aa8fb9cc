/*
 * Draws one folder row and hands the folder's id to the holder's callback on a left press.
 */
#include "manual/ui/chess_manual_select_move_item_form_ex.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "manual/chess_manual_resource_cache.h"
#include "ui/plain_text.h"

ChessManualSelectMoveItemFormEx::ChessManualSelectMoveItemFormEx(int64_t folderId,
                                                                 QWidget* parent)
    : QWidget(parent), folderId_(folderId) {
  // The height equals the size hint that the move dialog gives the list item holding this row.
  setFixedSize(594, 50);
  auto* column = new QVBoxLayout(this);
  column->setSpacing(0);
  column->setContentsMargins(25, 0, 25, 0);
  auto* row = new QHBoxLayout();
  row->setSpacing(10);
  row->setContentsMargins(0, 16, -1, 15);
  lb_icon_ = new QLabel(this);
  lb_icon_->setObjectName(QStringLiteral("lb_file"));
  lb_icon_->setFixedSize(30, 23);
  lb_name_ = new QLabel(this);
  lb_name_->setObjectName(QStringLiteral("lb_text_33"));
  lb_name_->setFixedHeight(26);
  // Read once, at construction: a later change of the cached title does not reach an existing row.
  SetPlainText(lb_name_, QString::fromStdWString(
      ChessManualResourceCache::GetInstance()->GetResourceInfo(folderId).title));
  row->addWidget(lb_icon_);
  row->addWidget(lb_name_);
  row->addStretch();
  column->addLayout(row);
  lb_sep_ = new QLabel(this);
  lb_sep_->setObjectName(QStringLiteral("lb_seprator_15"));
  lb_sep_->setFixedHeight(1);
  column->addWidget(lb_sep_);
}

ChessManualSelectMoveItemFormEx::~ChessManualSelectMoveItemFormEx() = default;

void ChessManualSelectMoveItemFormEx::mousePressEvent(QMouseEvent* event) {
  // The callback clears the list that holds this row, so it comes last and no member is touched
  // after it. The base handler is not called, so presses stay accepted here and do not travel on
  // to the parent.
  if (event->button() == Qt::LeftButton && onOpen_) onOpen_(folderId_);
}
