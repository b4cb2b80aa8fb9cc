/*
 * Builds a tile with a small board above a caption and lets the owner change the caption's text
 * and style. The constructor lays out the column with an empty place for the board, and
 * CreateBoard then fills that place and styles the caption. A missing board is no error: the
 * caption works the same without it.
 */
#include "records/ui/go_board_record_list_item_form_ex.h"

#include <QLabel>
#include <QVBoxLayout>

#include "game/class_online_go_board_form_ex.h"
#include "records/ui/record_form_style.h"

namespace {

// The small record board's layout values per board size.
constexpr records_ui::GoRecordBoardLayout kSmallLayouts[] = {
    {9, {3, 9, 9, 122, 112, 2, 2}},
    {13, {3, 7, 7, 126, 116, 2, 2}},
    {19, {3, 7, 7, 114, 104, 2, 2}},
};

}  // namespace

// The size is passed apart from the stones, so size 19 with an empty vector still gives a board,
// while size 0 gives none.
GoBoardRecordListItemFormEx::GoBoardRecordListItemFormEx(int boardSize,
                                                         const std::vector<GoButton*>& stones,
                                                         QWidget* parent)
    : QWidget(parent), board_size_(boardSize) {
  setObjectName(QStringLiteral("GoBoardRecordListItemForm"));
  setWindowFlags(Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Form"));
  resize(140, 180);
  auto* holder = new QWidget(this);
  holder->setObjectName(QStringLiteral("verticalLayoutWidget"));
  holder->setGeometry(0, 0, 141, 181);
  auto* column = new QVBoxLayout(holder);
  column->setObjectName(QStringLiteral("verticalLayout"));
  column->setContentsMargins(0, 0, 0, 0);
  layout_board_ = new QVBoxLayout;
  layout_board_->setObjectName(QStringLiteral("layout_board"));
  column->addLayout(layout_board_);
  lb_idx_ = new QLabel(QStringLiteral("第一局"), holder);
  lb_idx_->setObjectName(QStringLiteral("lb_idx"));
  column->addWidget(lb_idx_);
  // The expanding spacer takes the height left over, which keeps the board and caption together at
  // the top.
  column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
  // This comes last because it uses both layout_board_ and lb_idx_, which must exist by then.
  CreateBoard(stones);
}

void GoBoardRecordListItemFormEx::CreateBoard(const std::vector<GoButton*>& stones) {
  board_ = records_ui::MakeRecordGoBoard(
      board_size_, kSmallLayouts,
      QStringLiteral(":/record/images/class_online/record/record_small_bk.png"),
      QStringLiteral(":/record/images/class_online/record/star_small.png"), stones, false);
  // Only the board depends on the size; the caption below is styled in either case.
  if (board_) {
    board_->setFixedSize(130, 131);
    layout_board_->addWidget(board_);
  }
  lb_idx_->setStyleSheet(records_ui::kCaptionStyle);
  lb_idx_->setAlignment(Qt::AlignCenter);
}

void GoBoardRecordListItemFormEx::SetGameIndex(int n) {
  // The number is used as given, so the caller counts from 1. A negative n would turn into a huge
  // unsigned number.
  lb_idx_->setText(records_ui::GameTitle(static_cast<unsigned>(n)));
}

void GoBoardRecordListItemFormEx::SetSelected(bool selected) {
  // The whole style sheet is replaced, so each of the two styles must be complete in itself.
  lb_idx_->setStyleSheet(selected ? records_ui::kCaptionSelectedStyle : records_ui::kCaptionStyle);
}
