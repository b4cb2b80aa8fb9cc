/*
 * Shows a list of moves beside a board and keeps the two in step. The constructor builds the
 * widgets, then InitForm connects the close button, fills the list and creates the board, and last
 * of all the initial row is applied. A clicked row's number goes straight to the board as the
 * point up to which stones are shown. Closing is only announced by a signal, so the owner has to
 * act on it.
 */
#include "records/ui/go_board_record_form_ex.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "game/class_online_go_board_form_ex.h"
#include "game/go_button.h"
#include "game/board_notation.h"
#include "records/ui/record_form_style.h"
#include "ui/close_on_escape.h"

namespace {

// The large record board's layout values per board size.
constexpr records_ui::GoRecordBoardLayout kBigLayouts[] = {
    {9, {7, 13, 13, 298, 288, 3, 2}},
    {13, {7, 16, 16, 294, 284, 3, 2}},
    {19, {7, 11, 11, 292, 284, 3, 1}},
};

}  // namespace

GoBoardRecordFormEx::GoBoardRecordFormEx(const std::vector<GoButton*>& stones, int boardIndex,
                                         int selectedRow, QWidget* parent)
    : QWidget(parent), board_index_(boardIndex) {
  setWindowFlags(Qt::FramelessWindowHint);
  ui_ = records_ui::BuildRecordForm(this);
  InitForm(stones);
  // This waits until InitForm is done, as it needs both the rows and the board. setCurrentRow does
  // not emit itemClicked, so the board has to be told separately.
  if (selectedRow >= 0 && board_) {
    ui_.listWidget->setCurrentRow(selectedRow);
    board_->ShowStonesUpTo(selectedRow);
  }
}

void GoBoardRecordFormEx::InitForm(const std::vector<GoButton*>& stones) {
  connect(ui_.btn_close, &QPushButton::clicked, this, &GoBoardRecordFormEx::OnClickClose);
  CloseOnEscape(this, ui_.btn_close);
  // Game indexes count from 0 and titles from 1, so index 2 asks for the title of game 3. The -1
  // case never reaches GameTitle, which takes an unsigned number.
  ui_.lb_title->setText(board_index_ == -1 ? QStringLiteral("当前棋谱")
                                           : records_ui::GameTitle(board_index_ + 1));
  FillMoveList(stones);
  CreateBoard(stones);
}

void GoBoardRecordFormEx::FillMoveList(const std::vector<GoButton*>& stones) {
  records_ui::StyleMoveList(ui_.listWidget);
  connect(ui_.listWidget, &QListWidget::itemClicked, this,
          &GoBoardRecordFormEx::OnReceiveListclicked);
  int number = 0;
  for (GoButton* stone : stones) {
    // A null stone gets neither a row nor a number, so the numbers shown have no gaps.
    if (!stone) continue;
    int point[2];
    stone->GetGridPoint(point);
    // Grid points count from 0 and the text from 1: point {3, 3} gives column number 4, turned
    // into a letter, and row 4.
    const QString text = QStringLiteral("%1. %2-%3%4")
                             .arg(++number)
                             .arg(stone->IsWhite() ? QStringLiteral("白") : QStringLiteral("黑"))
                             .arg(QString::fromStdString(GoColumnLetter(point[0] + 1)))
                             .arg(point[1] + 1);
    records_ui::AddMoveRow(ui_.listWidget, 80, text);
  }
}

void GoBoardRecordFormEx::CreateBoard(const std::vector<GoButton*>& stones) {
  // The board size is read from the first stone, so without one no layout can be chosen and board_
  // stays null.
  if (stones.empty() || !stones.front()) return;
  board_ = records_ui::MakeRecordGoBoard(
      stones.front()->GetBoardSize(), kBigLayouts,
      QStringLiteral(":/record/images/class_online/record/record_big_bk.png"),
      QStringLiteral(":/record/images/class_online/record/star_big.png"), stones, true);
  if (!board_) return;
  board_->setFixedSize(316, 318);
  // A record is looked at, never played on.
  board_->movieRunning = false;
  board_->boardEnabled = false;
  board_->SetStonesInMovie(true);
  board_->SetRecordBoardIndex(board_index_);
  // The board was made without a parent; adding it to the layout makes it a child of the form's
  // holder widget, which deletes it.
  ui_.layout_board->addWidget(board_);
}

void GoBoardRecordFormEx::OnClickClose() { emit OnNitifyClose(); }

void GoBoardRecordFormEx::OnReceiveListclicked(QListWidgetItem*) {
  if (!board_) return;
  board_->ShowStonesUpTo(ui_.listWidget->currentRow());
}
