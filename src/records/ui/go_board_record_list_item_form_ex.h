#pragma once

#include <QWidget>

#include <vector>

class ClassOnlineGoBoardFormEx;
class GoButton;
class QLabel;
class QVBoxLayout;

// A 140 x 180 tile showing one Go game as a small read-only board over a caption ("第一局"
// until a game index is given). Sizes other than 9, 13 and 19 give the caption alone. The
// stones are read only while the tile is built; their owner may delete them afterwards.
// The tile does not react to clicks. UI thread only.
class GoBoardRecordListItemFormEx : public QWidget {
  Q_OBJECT

 public:
  GoBoardRecordListItemFormEx(int boardSize, const std::vector<GoButton*>& stones,
                              QWidget* parent = nullptr);

  // Caption "第%s局" with n in Chinese numerals.
  void SetGameIndex(int n);
  // Only the caption's colour changes (white when selected).
  void SetSelected(bool selected);

  ClassOnlineGoBoardFormEx* board() const { return board_; }
  QLabel* caption() const { return lb_idx_; }

 private:
  void CreateBoard(const std::vector<GoButton*>& stones);

  int board_size_;
  QVBoxLayout* layout_board_ = nullptr;
  QLabel* lb_idx_ = nullptr;
  ClassOnlineGoBoardFormEx* board_ = nullptr;
};
