/*
 * Asks for a promotion piece and holds the caller until an answer is there. Run creates the
 * dialog, notes it in one shared pointer and passes control to Exec, which wires the buttons and
 * runs a nested event loop. A click writes its code through result_ and closes the dialog. Code
 * that runs inside that loop can call CloseIfOpen, which raises the caller's cancel flag and
 * closes it as well.
 */
#include "game/target_chess_to_promote_dialog.h"

#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

#include "base/widget_geometry.h"
#include "game/chess_button.h"
#include "game/chess_rule_wrapper.h"
#include "ui/window_compositing.h"
#include "ui_target_chess_to_promote_dialog.h"

namespace game {

namespace {

QPointer<TargetChessToPromoteDialog>& OpenDialog() {
  // A QPointer turns null by itself when the dialog is destroyed, so no path has to clear it.
  static QPointer<TargetChessToPromoteDialog> dialog;
  return dialog;
}

// Rook, knight, bishop, queen of one colour.
const QStringList& Images(int colour) {
  // The order must match buttons and kinds in Exec, where one index serves all three lists.
  static const QStringList white = {":/chess/images/chess/rook_red.png", ":/chess/images/chess/knight_red.png",
                                    ":/chess/images/chess/bishop_red.png", ":/chess/images/chess/queen_red.png"};
  static const QStringList black = {":/chess/images/chess/rook_black.png", ":/chess/images/chess/knight_black.png",
                                    ":/chess/images/chess/bishop_black.png", ":/chess/images/chess/queen_black.png"};
  return colour ? black : white;
}

}  // namespace

int TargetChessToPromoteDialog::Run(int colour, uint8_t* cancelled, QWidget* board) {
  // A second request made during the nested loop gets the queen at once, 14 for colour 1, and its
  // cancel flag stays untouched.
  if (OpenDialog()) return MakeChessCode(colour ? 1 : 0, kChessQueen);
  // Must live on the heap: with WA_DeleteOnClose set, the dialog deletes itself after closing.
  auto* dialog = new TargetChessToPromoteDialog(board);
  OpenDialog() = dialog;
  return dialog->Exec(colour, cancelled);
}

void TargetChessToPromoteDialog::CloseIfOpen() {
  TargetChessToPromoteDialog* dialog = OpenDialog();
  if (!dialog) return;
  // The waiting Run still returns a piece code, so only this flag tells a cancelled move from a
  // queen chosen or taken by default.
  if (dialog->cancelFlag_) *dialog->cancelFlag_ = 1;
  dialog->close();
}

TargetChessToPromoteDialog* TargetChessToPromoteDialog::Current() { return OpenDialog(); }

TargetChessToPromoteDialog::TargetChessToPromoteDialog(QWidget* board)
    : QDialog(nullptr), ui_(new Ui::TargetChessToPromateDialog) {
  InitChessResources();
  ui_->setupUi(this);
  InitWindow(board);
}

TargetChessToPromoteDialog::~TargetChessToPromoteDialog() { delete ui_; }

void TargetChessToPromoteDialog::InitWindow(QWidget* board) {
  setWindowTitle(QStringLiteral("青枰阁"));
  setWindowIcon(QIcon(":/icon/images/icon/vlmt-logo.ico"));
  setWindowFlags(Qt::FramelessWindowHint);
  setAttribute(Qt::WA_DeleteOnClose);
  MakeTranslucentCardWindow(this, ui_->fr_main, 4);
  setAutoFillBackground(true);
  setFixedSize(300, 116);
  ui_->fr_main->setStyleSheet("QFrame{background:rgba(0,0,0,60%); border-radius:4px;}");
  raise();
  // Half of the fixed 300 x 116 size, which puts the two centres on each other. Global coordinates
  // are needed because the dialog has no parent.
  if (board) move(board->mapToGlobal(board->rect().center()) - QPoint(150, 58));
}

QPushButton* TargetChessToPromoteDialog::PieceButton(int kind) const {
  switch (kind) {
    case kChessRook: return ui_->chess_rook;
    case kChessKnight: return ui_->chess_knight;
    case kChessBishop: return ui_->chess_bishop;
    case kChessQueen: return ui_->chess_queen;
    default: return nullptr;
  }
}

int TargetChessToPromoteDialog::Exec(int colour, uint8_t* cancelled) {
  cancelFlag_ = cancelled;
  const int side = colour ? 1 : 0;
  int result = MakeChessCode(side, kChessQueen);
  // Points at a local of this call, which stays valid for the click handlers because exec blocks
  // until the dialog closes.
  result_ = &result;
  QPushButton* buttons[] = {ui_->chess_rook, ui_->chess_knight, ui_->chess_bishop, ui_->chess_queen};
  const int kinds[] = {kChessRook, kChessKnight, kChessBishop, kChessQueen};
  for (int i = 0; i < 4; ++i) {
    const int code = MakeChessCode(side, kinds[i]);
    connect(buttons[i], &QPushButton::clicked, this, [this, code] {
      if (result_) *result_ = code;
      close();
    });
    const QString path = Images(side)[i];
    buttons[i]->setStyleSheet(QString("QPushButton{ border:none; background-image:url(%1); }").arg(path));
    // The button takes the picture's size, since a style sheet background is repeated in a larger
    // button and cut off in a smaller one.
    buttons[i]->setFixedSize(QPixmap(path).size());
    buttons[i]->setCursor(Qt::PointingHandCursor);
  }
  setWindowModality(Qt::ApplicationModal);
  exec();
  // The dialog may be gone (deleted on close) once exec returns: touch only locals.
  return result;
}

}  // namespace game
