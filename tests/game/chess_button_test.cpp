// Piece widgets and the promotion question.
#include "game/chess_button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "game/target_chess_to_promote_dialog.h"

namespace {

// A code is colour times ten plus kind, so 13 is colour 1 with kind 3. The letter leaves the
// colour out: code 13 gives B and code 4 gives Q.
TEST(ChessButtonTest, CodesLettersAndPictures) {
  ChessButton piece(3, kButtonPawn, 1, 0, nullptr);
  EXPECT_EQ(piece.PieceCode(), 0);
  EXPECT_EQ(piece.currentSheet, QString("image:url(:/chess/images/class_online/chess/soldier_red.png);"));
  piece.SetPiece(13);
  EXPECT_EQ(piece.PieceCode(), 13);
  EXPECT_EQ(piece.PieceLetter(), "B");
  EXPECT_EQ(piece.currentSheet, QString("image:url(:/chess/images/class_online/chess/elephant_gray.png);"));
  piece.SetState(4);
  EXPECT_EQ(piece.currentSheet, QString("image:url(:/chess/images/class_online/chess/bishop_move_black.png);"));
  piece.SetState(2);
  EXPECT_EQ(piece.currentSheet, piece.normalSheet);
  piece.SetState(9);  // stored, nothing shown differently
  EXPECT_EQ(piece.state, 9);
  EXPECT_EQ(piece.currentSheet, piece.normalSheet);
  piece.SetPiece(4);
  EXPECT_EQ(piece.PieceCode(), 4);
  EXPECT_EQ(piece.PieceLetter(), "Q");
  // Kinds end at 5, which leaves a gap from 6 to 9 between the two colours; code 7 below falls
  // into it and yields -1.
  for (int code : {0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15}) {
    piece.SetPiece(code);
    EXPECT_EQ(piece.PieceCode(), code);
  }
  EXPECT_EQ(ChessPieceKindFromCode(7), -1);
  // Every picture a piece can show is compiled in.
  for (int code : {0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15}) {
    piece.SetPiece(code);
    for (const QString& sheet : {piece.normalSheet, piece.moveSheet}) {
      // The prefix is 10 characters long and the suffix 2, so dropping 12 leaves the bare resource
      // path that QPixmap can load.
      const QString path = sheet.mid(10, sheet.size() - 12);  // "image:url(" ... ");"
      EXPECT_FALSE(QPixmap(path).isNull()) << path.toStdString();
    }
  }
}

// Runs f once the dialog's own loop is running.
void WhenOpen(std::function<void(game::TargetChessToPromoteDialog*)> f) {
  // The zero timer fires only when an event loop runs, and Run blocks until the question is
  // answered, so WhenOpen has to be called before Run.
  QTimer::singleShot(0, [f] {
    auto* dialog = game::TargetChessToPromoteDialog::Current();
    ASSERT_NE(dialog, nullptr);
    f(dialog);
  });
}

TEST(PromotionDialogTest, ChoiceEscapeAndCloseFromOutside) {
  uint8_t cancelled = 0;
  WhenOpen([](game::TargetChessToPromoteDialog* d) {
    EXPECT_EQ(d->PieceButton(1)->size(), QSize(35, 51));
    EXPECT_EQ(d->PieceButton(2)->size(), QSize(41, 51));
    EXPECT_EQ(d->PieceButton(3)->size(), QSize(35, 54));
    EXPECT_EQ(d->PieceButton(4)->size(), QSize(35, 55));
    // A second question while one is open gets the queen at once.
    EXPECT_EQ(game::TargetChessToPromoteDialog::Run(0, nullptr, nullptr), 4);
    // Button 2 is the knight; with side 1 passed to Run the answer becomes 12.
    d->PieceButton(2)->click();
  });
  EXPECT_EQ(game::TargetChessToPromoteDialog::Run(1, &cancelled, nullptr), 12);
  EXPECT_EQ(cancelled, 0);
  // Deferred deletes wait for an event loop, and none runs between the questions. Sending them by
  // hand destroys the old dialog before the next one opens.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(game::TargetChessToPromoteDialog::Current(), nullptr);

  WhenOpen([](game::TargetChessToPromoteDialog* d) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(d, &escape);
  });
  // Escape counts as an answer, not a cancel: it yields the queen of the side, 14, and the flag
  // stays 0.
  EXPECT_EQ(game::TargetChessToPromoteDialog::Run(1, &cancelled, nullptr), 14);
  EXPECT_EQ(cancelled, 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  WhenOpen([](game::TargetChessToPromoteDialog*) { game::TargetChessToPromoteDialog::CloseIfOpen(); });
  // Closing from outside also returns the queen, so only the flag tells it from a real choice.
  EXPECT_EQ(game::TargetChessToPromoteDialog::Run(0, &cancelled, nullptr), 4);
  EXPECT_EQ(cancelled, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  game::TargetChessToPromoteDialog::CloseIfOpen();  // none open: nothing happens
}

}  // namespace
