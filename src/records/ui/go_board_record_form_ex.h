#pragma once

#include <QWidget>

#include <vector>

#include "records/ui/record_form_layouts.h"

class ClassOnlineGoBoardFormEx;
class GoButton;
class QListWidgetItem;

// One recorded Go game: the numbered moves ("1. 黑-D4") beside a read-only board; clicking a
// move shows the stones up to it. The stones are read only while the form is built. A record
// without a first stone of size 9, 13 or 19 gives no board, and clicks then do nothing.
class GoBoardRecordFormEx : public QWidget {
  Q_OBJECT

 public:
  // boardIndex -1 is the board in play ("当前棋谱"); selectedRow -1 selects nothing.
  explicit GoBoardRecordFormEx(const std::vector<GoButton*>& stones, int boardIndex = -1,
                               int selectedRow = -1, QWidget* parent = nullptr);

  ClassOnlineGoBoardFormEx* board() const { return board_; }
  const records_ui::RecordFormWidgets& form() const { return ui_; }

 signals:
  void OnNitifyClose();

 public slots:
  void OnClickClose();
  void OnReceiveListclicked(QListWidgetItem* item);

 private:
  void InitForm(const std::vector<GoButton*>& stones);
  void FillMoveList(const std::vector<GoButton*>& stones);
  void CreateBoard(const std::vector<GoButton*>& stones);

  records_ui::RecordFormWidgets ui_;
  int board_index_;
  ClassOnlineGoBoardFormEx* board_ = nullptr;
};
