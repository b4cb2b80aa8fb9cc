/*
 * Shows one game as a small tile with a picture, a name, a mode tag and a cover that marks
 * selection. The constructor builds everything except the board picture and the click area, which
 * SetBoard adds, so the tile does not react to clicks before that call. A press then reaches
 * eventFilter, which toggles the state through SetSelected.
 */
#include "records/ui/chess_history_item_form.h"
#include "ui/plain_text.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kTileWidth = 153;
constexpr int kTileHeight = 164;
constexpr int kPictureSize = 134;
constexpr int kMarkSize = 30;
}  // namespace

ChessHistoryItemForm::ChessHistoryItemForm(bool isCurrent, int playMode, QWidget* parent)
    : QWidget(parent), is_current_(isCurrent), play_mode_(playMode) {
  setWindowFlags(Qt::FramelessWindowHint);
  setObjectName(QStringLiteral("ChessHistoryItemFormUI"));
  setWindowTitle(QStringLiteral("Form"));
  auto* main_layout = new QVBoxLayout(this);
  main_layout->setObjectName(QStringLiteral("main_layout"));
  main_layout->setSpacing(3);
  fr_img_ = new QFrame(this);
  fr_img_->setObjectName(QStringLiteral("fr_img"));
  auto* picture = new QVBoxLayout(fr_img_);
  picture->setObjectName(QStringLiteral("verticalLayout_3"));
  picture->setSpacing(3);
  picture->setContentsMargins(0, 0, 0, 0);
  img_layout_ = new QVBoxLayout;
  img_layout_->setObjectName(QStringLiteral("img_layout"));
  img_layout_->setSpacing(0);
  img_layout_->setContentsMargins(0, 6, 0, 0);
  picture->addLayout(img_layout_);
  main_layout->addWidget(fr_img_);
  auto* name_column = new QVBoxLayout;
  name_column->setObjectName(QStringLiteral("verticalLayout_2"));
  name_column->setSpacing(0);
  lb_chess_layout_name_ = new QLabel(QStringLiteral("第一局"), this);
  lb_chess_layout_name_->setObjectName(QStringLiteral("lb_chess_layout_name"));
  lb_chess_layout_name_->setAlignment(Qt::AlignCenter);
  name_column->addWidget(lb_chess_layout_name_);
  main_layout->addLayout(name_column);
  // SetObjectNames uses the tip, cover and mark that InitLayout creates, so the order matters.
  InitLayout();
  SetObjectNames();
}

void ChessHistoryItemForm::InitLayout() {
  setFixedSize(kTileWidth, kTileHeight);
  fr_img_->setFixedSize(kPictureSize, kPictureSize + 1);
  // Integer division: (153 - 134) / 2 is 9, which leaves 135 for the 134 wide picture and matches
  // the tip's x of 9.
  const int margin = (kTileWidth - kPictureSize) / 2;
  layout()->setContentsMargins(margin, 0, margin, 0);

  tip_ = new QLabel(play_mode_ == 0 ? QStringLiteral("教学") : QStringLiteral("对弈"), this);
  tip_->setAlignment(Qt::AlignCenter);
  tip_->setFixedSize(36, 18);
  tip_->move(9, 6);

  covered_ = new QFrame(this);
  covered_->hide();
  covered_->setFixedSize(kTileWidth, kTileHeight);
  covered_->move(0, 0);
  covered_->setContentsMargins(0, 0, 0, 0);

  // Child of the cover, so it appears and vanishes with it; its x is 153 - 30 - 6 = 117.
  selected_mark_ = new QLabel(covered_);
  selected_mark_->setFixedSize(kMarkSize, kMarkSize);
  selected_mark_->move(kTileWidth - kMarkSize - 6, 6);
}

void ChessHistoryItemForm::SetObjectNames() {
  tip_->setObjectName(play_mode_ == 0 ? QStringLiteral("lb_tip_jiaoxue_401")
                                      : QStringLiteral("lb_tip_duiyi_401"));
  covered_->setObjectName(QStringLiteral("fr_covered"));
  selected_mark_->setObjectName(QStringLiteral("lb_selected_401"));
  tip_->show();
}

void ChessHistoryItemForm::SetBoard(QWidget* board) {
  img_layout_->addWidget(board);
  // Created last, so it lies over the picture, the tip and the cover.
  click_catcher_ = new QFrame(this);
  click_catcher_->setFixedSize(kTileWidth, kTileHeight);
  click_catcher_->move(0, 0);
  // A child added to a visible parent stays hidden until it is shown explicitly.
  click_catcher_->show();
  click_catcher_->installEventFilter(this);
}

void ChessHistoryItemForm::SetName(const std::wstring& name) {
  SetPlainText(lb_chess_layout_name_, name.empty() ? QStringLiteral("第1局")
                                              : QString::fromStdWString(name));
}

void ChessHistoryItemForm::SetSelectCallback(std::function<void()> callback) {
  select_callback_ = std::move(callback);
}

void ChessHistoryItemForm::SetSelected(bool on) {
  if (on) {
    // Runs before this tile's own state changes, so a callback that deselects every tile, this one
    // included, still leaves this one selected: selected_ goes false inside the callback, then
    // true below. It is not called on deselection.
    if (select_callback_) select_callback_();
    covered_->show();
  } else {
    covered_->hide();
  }
  selected_ = on;
}

bool ChessHistoryItemForm::eventFilter(QObject* watched, QEvent* event) {
  // Any mouse button counts. Qt reports the second press of a double click as another event type,
  // so a double click toggles once.
  if (watched == click_catcher_ && event->type() == QEvent::MouseButtonPress)
    SetSelected(!selected_);
  return QWidget::eventFilter(watched, event);
}
