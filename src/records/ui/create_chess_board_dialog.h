#pragma once

#include <QDialog>

#include <functional>
#include <vector>

#include "command/chess_command_manager.h"
#include "common/lesson_records.h"

class QComboBox;
class QFormLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The modal dialog in which the teacher starts a new board: name, mode (teaching or play),
// starting layout (the initial board, the game now on the board, or an earlier game of the
// lesson), lines for Go, first mover and, in one-to-one lessons, who plays black and white.
// "新建" with a non-blank name hands a CreateResult and the kind to the callback once and
// closes; the dialog is deleted on close. The earlier boards are read once, at
// construction, from the board command log. UI thread only.
//
// CreateResult field meanings here: title = name, mode = 0 teaching / 1 play,
// firstSeatNotTeacher / secondSeatNotTeacher = 1 when the teacher plays black / white,
// blackFirst = 0 black moves first / 1 white, boardSizeCode = road type, sourceKind = 0
// initial board / 1 current game / 2 earlier game, sourceIndex = its history index.
class CreateChessBoardDialog : public QDialog {
  Q_OBJECT

 public:
  // Kinds: odd Go, even chess; 0/1 one-to-one, 2/3 classroom match, 4/5 classroom board.
  using CreateCallback = std::function<void(CreateResult, int kind)>;
  using BoardNameReader = std::function<void(std::vector<BoardNameEntry>*)>;

  CreateChessBoardDialog(int kind, const CreateResult& current, bool forcePlay,
                         CreateCallback onCreate, QWidget* parent = nullptr);

  // Tests give the earlier boards directly; null restores the board command log.
  static void SetBoardNameReaderForTesting(BoardNameReader reader);

  QLineEdit* nameEdit() const { return lineEdit_; }
  QComboBox* modeList() const { return com_mode_; }
  QComboBox* layoutList() const { return com_status_; }
  QComboBox* linesList() const { return com_qilu_; }
  QComboBox* firstList() const { return com_first_operator_; }
  QComboBox* blackList() const { return com_black_operator_; }
  QComboBox* whiteList() const { return com_white_operator_; }
  QPushButton* createButton() const { return btn_new_; }
  QPushButton* cancelButton() const { return btn_cancel_; }
  QPushButton* closeButton() const { return btn_close_; }
  QFormLayout* rows() const { return formLayout_; }

 public slots:
  void SlotCreate();
  void SlotClickedCancel();
  void SlotCloseClicked();
  void SlotModeIndexChanged(int);
  void SlotStatusIndexChanged(int);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildForm();
  void ShowRowsOfKind();
  void SetSizes();
  // Also sets the fixed count for the list it returns.
  QStringList LayoutEntries(int mode);
  // The earlier board chosen at a layout index i (>= fixed count) under mode, or null.
  const BoardNameEntry* EarlierBoardAt(int i, int mode, int* position) const;
  void SetFromSource(int mode, int roadType, int order, int blackIsTeacher, int whiteIsTeacher);
  bool PlayModeShown() const;

  int kind_;
  CreateCallback on_create_;
  CreateResult current_;
  bool force_play_;
  std::vector<BoardNameEntry> board_names_;
  int fixed_count_ = 1;

  QFrame* fr_title_ = nullptr;
  QLabel* lb_title_ = nullptr;
  QPushButton* btn_close_ = nullptr;
  QFrame* fr_contents_ = nullptr;
  QFormLayout* formLayout_ = nullptr;
  QFrame* fr_button_ = nullptr;
  QPushButton* btn_cancel_ = nullptr;
  QPushButton* btn_new_ = nullptr;
  QLabel* lb_chess_name_ = nullptr;
  QLabel* lb_chess_mode_ = nullptr;
  QLabel* lb_chess_status_ = nullptr;
  QLabel* lb_qilu_ = nullptr;
  QLabel* lb_first_operator_ = nullptr;
  QLabel* lb_black_operator_ = nullptr;
  QLabel* lb_white_operator_ = nullptr;
  QLineEdit* lineEdit_ = nullptr;
  QComboBox* com_mode_ = nullptr;
  QComboBox* com_status_ = nullptr;
  QComboBox* com_qilu_ = nullptr;
  QComboBox* com_first_operator_ = nullptr;
  QComboBox* com_black_operator_ = nullptr;
  QComboBox* com_white_operator_ = nullptr;
};
