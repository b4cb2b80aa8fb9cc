#include "lesson/forms/chess_board_record_list_item_form_ex.h"

#include <QLabel>

#include "game/chess_board.h"
#include "ui_go_board_record_list_item_form.h"

namespace {

const char kPlainTitle[] = "QLabel{font-family:'Microsoft YaHei';font-size:14px;padding-right:10px;}";
const char kSelectedTitle[] = "QLabel{font-family:'Microsoft YaHei';font-size:14px;color:#ffffff;padding-right:10px;}";

}  // namespace

ChessBoardRecordListItemFormEx::ChessBoardRecordListItemFormEx(int item_index, const ChessCmdInfoVector& commands,
                                                               QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::GoBoardRecordListItemForm>()), item_index_(item_index) {
  // Copying takes a new serial; the tile keeps the one of the list it was given.
  commands_ = commands;
  commands_.serial = commands.serial;
  setWindowFlags(Qt::FramelessWindowHint);
  ui_->setupUi(this);
  board_ = new ChessBoard(true, 130, 15, 6, 6, commands_, nullptr);
  board_->setFixedSize(130, 130);
  // The list and the record window opened from this tile learn the game from the board.
  board_->SetRecordBoardIndex(item_index_);
  ui_->layout_board->addWidget(board_, 0);
  ui_->lb_idx->setStyleSheet(kPlainTitle);
  ui_->lb_idx->setAlignment(Qt::AlignCenter);
}

ChessBoardRecordListItemFormEx::~ChessBoardRecordListItemFormEx() = default;

QLabel* ChessBoardRecordListItemFormEx::title() const { return ui_->lb_idx; }

void ChessBoardRecordListItemFormEx::SetSelected(bool selected) {
  ui_->lb_idx->setStyleSheet(selected ? kSelectedTitle : kPlainTitle);
}

void ChessBoardRecordListItemFormEx::SetGameIndex(int number) {
  ui_->lb_idx->setText(QStringLiteral("第%1局").arg(number));
}
