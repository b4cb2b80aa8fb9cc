#pragma once

#include <QPoint>
#include <QWidget>

#include <memory>
#include <string>

#include "lesson/forms/board_step_buttons.h"

class FightInfoFormEx;
class GoBasketFormEx;
class QFrame;
namespace Ui {
class ClassOnlineLeftQiLouForm;
}

// The column left of a lesson's Go board: the board mode's title, the two players'
// panels, the white and the black stone bowl, the auto-take check box and the six
// move-navigation buttons. It keeps no game state: it reports the user's actions as
// signals and shows what the lesson window tells it.
//
// Teaching mode (0) hides the player panels and shows the auto-take box, both bowls usable.
// Duel mode (1) shows the panels; the operator (0 black only, 1 white only, 2 both,
// 3 neither) decides which bowls are usable, and a shade darkens the bowl of the side not
// to move. Colours and sides: 1 white, 0 black.
class ClassOnlineLeftBasketFormEx : public QWidget {
  Q_OBJECT

 public:
  explicit ClassOnlineLeftBasketFormEx(QWidget* parent = nullptr);
  ~ClassOnlineLeftBasketFormEx() override;

  void SetEducationMode(int mode, int op, int side_to_move);
  // Side 0 shades the white bowl, side 1 the black bowl; other values change nothing.
  void SetTurnFrame(int side_to_move);
  // UTF-8 names and head URLs; white goes to the upper panel, black to the lower.
  void SetFightInfo(const std::string& white_name, const std::string& white_head,
                    const std::string& black_name, const std::string& black_head);
  void SetCourseStarted(bool started);
  // Colour 1 picks up the white bowl, 0 the black one; the other bowl is left as it is.
  void ActivateQiLou(int colour);
  // Shows the board's auto-take setting without reporting it back.
  void SetTakeChecked(bool on);
  // Where a stone taken from the bowl of the colour is shown, in the parent's coordinates.
  QPoint GetQiLouMovePoint(int colour) const;
  // The centre of the white (true) or black bowl, in the parent's coordinates.
  QPoint GetQiLouCenter(bool white) const;

  GoBasketFormEx* white_bowl() const { return white_bowl_; }
  GoBasketFormEx* black_bowl() const { return black_bowl_; }
  FightInfoFormEx* white_player() const { return white_player_; }
  FightInfoFormEx* black_player() const { return black_player_; }
  QFrame* white_shade() const { return white_shade_; }
  QFrame* black_shade() const { return black_shade_; }

 signals:
  void SignalQiMoveInQiLou(int colour);
  void SignalBtnPlayDisable(int colour);
  void SignalChessMoveBackForward(int direction, int count);
  // Declared only; never emitted.
  void SignalChangeGoOperater(int op);
  void SignalGoAutoTakeState(int on);

 public slots:
  void OnResetQiLouState();
  void SlotQiMoveInQiLou(int colour) { emit SignalQiMoveInQiLou(colour); }
  void SlotBtnPlayDisable(int colour) { emit SignalBtnPlayDisable(colour); }
  void SlotBtnClickReplace() { emit SignalQiMoveInQiLou(2); }
  void SlotBtnClickBackOne();
  void SlotBtnClickBackFive();
  void SlotBtnClickBackFirst();
  void SlotBtnClickForwardOne();
  void SlotBtnClickForwardFive();
  void SlotBtnClickForwardLast();
  void SlotTakeChanged(int state);

 private:
  void Step(board_step::Button button);

  std::unique_ptr<Ui::ClassOnlineLeftQiLouForm> ui_;
  FightInfoFormEx* white_player_ = nullptr;
  FightInfoFormEx* black_player_ = nullptr;
  GoBasketFormEx* white_bowl_ = nullptr;
  GoBasketFormEx* black_bowl_ = nullptr;
  QFrame* white_shade_ = nullptr;
  QFrame* black_shade_ = nullptr;
  // Set while the program changes the check box, so that the change is not reported.
  bool suppress_take_report_ = false;
};
