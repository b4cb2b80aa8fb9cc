/*
 * Adds the Go board's middle part to the shared seat panel: two bowls whose signals are passed on
 * as the panel's own, and whose enabled state follows the play state.
 */
#pragma once

#include "classroom/panels/classroom_seat_panel.h"

class GoBasketFormEx;

// The classroom's left column on a Go board: the two seats (0 top, 1 bottom) around the
// teacher's two stone bowls, white above and black below.
class ClassroomLeftBasketFormEx : public ClassroomSeatPanel {
  Q_OBJECT

 public:
  explicit ClassroomLeftBasketFormEx(QWidget* parent = nullptr);

  void SetCourseStarted(bool started) override;
  void SetPlayState(int state, int seatsKind, int side);
  int ShowTurnMarker(int side);
  void SetTurnMarkers(int mode);
  void SetBowlsDisabled(bool disabled);
  void SelectBowl(int colour);
  void GetBowlCenter(bool top, QPoint& point) const;
  // Adds the panel's pos(), so the point is in the parent's coordinates; a colour other than 0 or
  // 1 gives (-50, 20) from the panel's corner.
  void GetBowlAnimationStart(QPoint& point, int colour) const;

  GoBasketFormEx* bowl(bool top) const { return top ? top_bowl_ : bottom_bowl_; }

 signals:
  void SignalQiMoveInQiLou(int colour);
  void SignalBtnPlayDisable(int colour);

 public slots:
  void OnResetQiLouState();
  void SlotQiMoveInQiLou(int colour);
  void SlotBtnPlayDisable(int colour);

 protected:
  // Seats count from the top, but bowls go by colour: 1 is the top bowl, 0 the bottom.
  int SideOf(bool top) const override { return top ? 0 : 1; }
  int NewBoardKind() const override { return 3; }
  void OnSeatCountChanged() override;
  void PositionTurnMarkers() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceSwapButton();

  GoBasketFormEx* top_bowl_ = nullptr;
  GoBasketFormEx* bottom_bowl_ = nullptr;
};
