/*
 * Builds the form in a fixed order: close button and title, move rows, then the board, and last
 * the initial selection. From then on a click on a row drives the board, and the close button ends
 * in OnNitifyClose for the host window to act on.
 */
#include "records/ui/chess_board_record_form_ex.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "game/chess_board.h"
#include "records/ui/record_form_style.h"
#include "ui/close_on_escape.h"

ChessBoardRecordFormEx::ChessBoardRecordFormEx(const ChessCmdInfoVector& record, int boardIndex,
                                               int selectedRow, QWidget* parent)
    : QWidget(parent), record_(record), board_index_(boardIndex) {
  setWindowFlags(Qt::FramelessWindowHint);
  ui_ = records_ui::BuildRecordForm(this);
  InitForm();
  if (selectedRow >= 0 && board_) {
    // Selecting a row from code emits no itemClicked, so the board is moved separately. Row 3
    // selects the fourth move and shows step 3.
    ui_.listWidget->setCurrentRow(selectedRow);
    board_->ShowRecordStep(static_cast<unsigned>(selectedRow));
  }
}

void ChessBoardRecordFormEx::InitForm() {
  connect(ui_.btn_close, &QPushButton::clicked, this, &ChessBoardRecordFormEx::OnClickClose);
  CloseOnEscape(this, ui_.btn_close);
  // The index counts from 0 and the title from 1, so index 2 gives game 3.
  ui_.lb_title->setText(board_index_ == -1 ? QStringLiteral("当前棋谱")
                                           : records_ui::GameTitle(board_index_ + 1));
  FillMoveList();
  CreateBoard();
}

void ChessBoardRecordFormEx::FillMoveList() {
  records_ui::StyleMoveList(ui_.listWidget);
  connect(ui_.listWidget, &QListWidget::itemClicked, this,
          &ChessBoardRecordFormEx::OnReceiveListclicked);
  // Numbers the rows, not pairs of moves: the first command is 1 and sits in row 0.
  int number = 0;
  for (const ChessCmdInfo& command : record_.cmds) {
    records_ui::AddMoveRow(
        ui_.listWidget, 85,
        QStringLiteral("%1. %2").arg(++number).arg(QString::fromStdString(command.text1)));
  }
}

void ChessBoardRecordFormEx::CreateBoard() {
  records_ui::InitRecordResources();
  board_ = new ChessBoard(false, 316, 36, 16, 16, record_, nullptr);
  board_->setFixedSize(316, 316);
  board_->SetRecordBoardIndex(board_index_);
  ui_.layout_board->addWidget(board_);
}

void ChessBoardRecordFormEx::OnClickClose() { emit OnNitifyClose(); }

void ChessBoardRecordFormEx::OnReceiveListclicked(QListWidgetItem*) {
  if (!board_) return;
  const int row = ui_.listWidget->currentRow();
  // currentRow is -1 with no current row; the check keeps that from becoming a huge unsigned step.
  if (row >= 0) board_->ShowRecordStep(static_cast<unsigned>(row));
}
