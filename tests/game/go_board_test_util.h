#pragma once

#include "base/time.h"
#include "game/class_online_go_board_form_ex.h"
#include "game/go_button.h"
#include "game/recording_command_sender.h"
#include "nim_manager/ring_recorder.h"

#include <QApplication>
#include <QLabel>

#include <memory>

// A lesson Go board as the lesson windows make it, with the command sender and the sound
// player replaced by recorders and the tick clock by a manual one.
class GoBoardFixture {
 public:
  explicit GoBoardFixture(int size = 19) {
    nbase::TimeTicks::SetClockForTesting(&clock);
    MakeBoard(size);
  }
  ~GoBoardFixture() {
    form.reset();
    nbase::TimeTicks::SetClockForTesting(nullptr);
  }

  static GoBoardGeometry LessonGeometry(int size) {
    GoBoardGeometry g;
    g.originX = g.originY = size == 19 ? 19 : 23;
    return g;
  }

  void MakeBoard(int size) {
    form.reset();
    form = std::make_unique<ClassOnlineGoBoardFormEx>(
        size, QStringLiteral(":/go/images/class_online/go/go_board_bk.png"),
        QStringLiteral(":/go/images/class_online/go/circle.png"), LessonGeometry(size));
    form->setFixedSize(516, 518);
    form->boardEnabled = true;
    form->stoneToolActive = true;
  }

  QPoint Centre(int c, int r) const { return form->GridCentre(c, r); }

  // Press and release at a point, then let the double-click time pass: a single click.
  void Click(int c, int r) {
    const QPoint p = Centre(c, r);
    form->OnBoardPress(p.x(), p.y());
    form->OnBoardRelease(p.x(), p.y());
    TimerFires();
  }
  void DoubleClick(int c, int r) {
    const QPoint p = Centre(c, r);
    form->OnBoardPress(p.x(), p.y());
    form->OnBoardRelease(p.x(), p.y());
    clock.Advance(nbase::TimeDelta::FromMilliseconds(120));
    form->OnBoardPress(p.x(), p.y());
    form->OnBoardRelease(p.x(), p.y());
  }
  // Lets the 300 ms double-click time pass on the manual clock; the board's click timer
  // sees the moved clock through the event loop and fires when it is running.
  void TimerFires() {
    clock.Advance(nbase::TimeDelta::FromMilliseconds(ClassOnlineGoBoardFormEx::kClickIntervalMs));
    QCoreApplication::processEvents();
  }
  void RightClick(int c, int r) {
    const QPoint p = Centre(c, r);
    form->OnBoardRightPress(p.x(), p.y());
  }

  int StonesShownOrHeld() const {
    int n = 0;
    for (int c = 0; c < form->boardSize(); ++c)
      for (int r = 0; r < form->boardSize(); ++r) n += form->StoneAtPoint(c, r) ? 1 : 0;
    return n;
  }
  int Colour(int c, int r) const { return form->GoStoneColourAt(c, r); }

  nbase::ManualTickClock clock{1000};
  RecordingCommandSender sender;
  RingRecorder rings;
  std::unique_ptr<ClassOnlineGoBoardFormEx> form;
};
