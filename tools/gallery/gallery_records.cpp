/*
 * Opens the board record windows and board dialogs side by side over a dark backdrop, filled with
 * sample Go and chess games. Small builders turn fixed move lists into stones, positions and
 * history entries. The dialogs read their data through replaceable readers, so those are set
 * before each dialog is made. Once everything is open the windows are moved to fixed places, and
 * with a screenshot path a timer paints them into one picture and ends the program.
 */
#include "tools/gallery/gallery_records.h"
#include "tools/gallery/gallery_compose.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <map>
#include <vector>

#include "game/go_button.h"
#include "records/ui/board_record_windows.h"
#include "records/ui/chess_history_item_form.h"
#include "records/ui/chess_setting_dialog.h"
#include "records/ui/create_chess_board_dialog.h"
#include "records/ui/select_history_dialog.h"

namespace {

// A joseki-like opening on 19 lines, black first: (column, row) from the top-left.
const int kGoGame[][2] = {{15, 3},  {3, 15}, {16, 15}, {3, 2},   {2, 4},  {5, 2},  {13, 2},
                          {15, 16}, {14, 16}, {16, 16}, {15, 15}, {16, 17}, {14, 15}, {17, 15},
                          {2, 13},  {5, 15}, {9, 3},  {3, 9},   {9, 15}, {15, 9}, {2, 2},
                          {3, 3},   {2, 3},  {4, 4},  {13, 5},  {10, 16}, {16, 10}, {12, 15}};

// Makes new stones for the first moves of the sample game, at most its 28, with the colours
// alternating; the caller must delete them. Shift and remainder fit the 19-line points onto
// smaller boards: (15, 3) on 9 lines with shift 1 becomes (7, 4). Points that wrap onto each other
// are all kept, as (2, 4) and (2, 13) on 9 lines.
std::vector<GoButton*> GoStones(size_t count, int size, int shift = 0) {
  std::vector<GoButton*> stones;
  for (size_t i = 0; i < count && i < std::size(kGoGame); ++i) {
    const int column = (kGoGame[i][0] + shift) % size;
    const int row = (kGoGame[i][1] + shift) % size;
    stones.push_back(new GoButton(column, row, size, i % 2 == 1));
  }
  return stones;
}

// Chess pieces by square: code (0..5 white pawn..king, 10..15 black) at (column, row),
// row 0 being rank 8.
using Position = std::map<std::pair<int, int>, int>;

Position StartPosition() {
  Position p;
  // Rook, knight, bishop, queen, king, then back out to the rook. Adding 10 gives the same piece
  // in black.
  const int back[8] = {1, 2, 3, 4, 5, 3, 2, 1};
  for (int c = 0; c < 8; ++c) {
    p[{c, 0}] = 10 + back[c];
    p[{c, 1}] = 10;
    p[{c, 6}] = 0;
    p[{c, 7}] = back[c];
  }
  return p;
}

// The map is ordered by column and then by row, so the pieces come out file by file.
ChessInfoVector Pieces(const Position& p) {
  ChessInfoVector pieces;
  for (const auto& [square, code] : p) pieces.push_back({code, square.first, square.second});
  return pieces;
}

// An open game, one record point per move: the move text and the position after it.
ChessCmdInfoVector ChessGame() {
  const struct {
    const char* text;
    int fc, fr, tc, tr;
  } moves[] = {{"e2-e4", 4, 6, 4, 4}, {"e7-e5", 4, 1, 4, 3}, {"Ng1-f3", 6, 7, 5, 5},
               {"Nb8-c6", 1, 0, 2, 2}, {"Bf1-c4", 5, 7, 2, 4}, {"Bf8-c5", 5, 0, 2, 3},
               {"c2-c3", 2, 6, 2, 5}, {"Ng8-f6", 6, 0, 5, 2}, {"d2-d4", 3, 6, 3, 4},
               {"e5xd4", 4, 3, 3, 4}, {"c3xd4", 2, 5, 3, 4}, {"Bc5-b4", 2, 3, 1, 4}};
  Position position = StartPosition();
  ChessCmdInfoVector record;
  for (const auto& m : moves) {
    // The source square must be occupied, because operator[] would insert code 0, a white pawn,
    // for an empty one. Captures need no extra step: assigning to the target replaces its piece,
    // so "e5xd4" leaves 31 pieces and "c3xd4" 30.
    const int code = position[{m.fc, m.fr}];
    position.erase({m.fc, m.fr});
    position[{m.tc, m.tr}] = code;
    ChessCmdInfo point;
    point.code = 53;
    point.text1 = m.text;
    point.points = Pieces(position);
    record.cmds.push_back(point);
  }
  return record;
}

// Makes one tile's entry. Kind 3 is chess; kinds 0, 1 and 2 are Go on 9, 13 and 19 lines. The
// current game has history index 0, while the others have their number less one.
HistoryBoardEntry HistoryGame(int number, int kind, int mode, bool current = false) {
  HistoryBoardEntry g;
  g.isCurrent = current;
  g.kind = kind;
  g.ruleMode = mode;
  g.name = (current ? "当前-第" : "第") + std::to_string(number) + "局";
  g.historyIndex = current ? 0 : number - 1;
  if (kind == 3) {
    // The remainder keeps the index within the twelve record points. Game 2 takes point 2, the
    // position after the third move, "Ng1-f3".
    g.pieces = ChessGame().cmds[static_cast<size_t>(number % 12)].points;
  } else {
    const int size = kind == 0 ? 9 : kind == 1 ? 13 : 19;
    // The game number sets both the stone count and the shift, so the boards differ: game 4 has 18
    // stones moved by 4.
    std::vector<GoButton*> stones = GoStones(static_cast<size_t>(6 + number * 3), size, number);
    for (size_t i = 0; i < stones.size(); ++i) {
      int point[2];
      stones[i]->GetGridPoint(point);
      // The entry stores only colour and point, 0 for black and 1 for white, so each stone can be
      // deleted once it has been read.
      g.pieces.push_back({static_cast<int>(i % 2), point[0], point[1]});
      delete stones[i];
    }
  }
  return g;
}

void DeleteAll(std::vector<GoButton*>& stones) {
  for (GoButton* s : stones) delete s;
  stones.clear();
}

}  // namespace

int RunRecordsGallery(const QString& screenshot) {
  auto* backdrop = new QWidget;
  backdrop->setStyleSheet("background:#5d6470;");
  // This is also the size of the saved picture, so the window positions set below must stay within
  // it. Starting at (0, 0) makes screen and picture positions the same.
  backdrop->setGeometry(0, 0, 1660, 1160);
  auto* caption = new QLabel(QStringLiteral("棋谱窗口与棋局对话框"), backdrop);
  caption->setStyleSheet("color:#ffffff;font-size:18px;font-weight:bold;");
  caption->move(24, 16);
  backdrop->show();

  // The record of the Go board in play, the fifth move picked; a chess record; the list.
  std::vector<GoButton*> stones = GoStones(std::size(kGoGame), 19);
  ShowGoBoardRecordWindow(stones, -1, -1);
  // The stones belong to this function and are freed as soon as the call returns.
  DeleteAll(stones);
  ShowChessBoardRecordWindow(ChessGame(), 1, 9);
  std::vector<std::vector<GoButton*>> games = {GoStones(12, 19), GoStones(20, 13, 2),
                                               GoStones(9, 9, 1), GoStones(28, 19, 3)};
  ShowGoBoardRecordListWindow(games);
  for (auto& game : games) DeleteAll(game);

  // The lesson's games: six tiles, the third selected.
  SelectHistoryDialog::SetHistoryReaderForTesting([](std::vector<HistoryBoardEntry>* out) {
    *out = {HistoryGame(1, 2, 0), HistoryGame(2, 3, 1), HistoryGame(3, 1, 0),
            HistoryGame(4, 0, 1), HistoryGame(5, 3, 0), HistoryGame(6, 2, 1, true)};
  });
  // An empty dialog stands in for the save dialog, so nothing can be saved from here.
  SelectHistoryDialog::SetSaveDialogMaker(
      [](SaveManualResultCallback, QWidget* parent) { return new QDialog(parent); });
  auto* history = new SelectHistoryDialog(nullptr, nullptr, nullptr);
  // Left non-modal, like the dialogs below, so that all the windows can be open and used together.
  history->setModal(false);
  history->show();
  history->Tiles()[2]->SetSelected(true);

  CreateChessBoardDialog::SetBoardNameReaderForTesting([](std::vector<BoardNameEntry>* out) {
    BoardNameEntry earlier;
    earlier.name = L"第2局";
    out->push_back(earlier);
  });
  CreateResult current;
  current.title = L"第3局";
  auto* create = new CreateChessBoardDialog(1, current, false, nullptr, nullptr);
  create->setModal(false);
  create->show();

  SettingInfo options;
  options.music = true;
  options.count = true;
  options.lastMark = true;
  auto* settings = new ChessSettingDialog(3, options, nullptr, nullptr);
  settings->setModal(false);
  settings->show();
  auto* chessSettings = new ChessSettingDialog(2, options, nullptr, nullptr);
  chessSettings->setModal(false);
  chessSettings->show();

  // The record windows were opened by functions that hand back no pointer here, so they are found
  // by class name, and renaming a class means changing its string too. The two setting dialogs
  // share a class, so they are told apart by pointer.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w == backdrop) continue;
    const QString name = w->metaObject()->className();
    if (name == "GoBoardRecordWindow") w->move(24, 56);
    else if (name == "ChessBoardRecordWindow") w->move(560, 56);
    else if (name == "GoBoardRecordListWindow") w->move(24, 520);
    else if (name == "SelectHistoryDialog") w->move(1100, 56);
    else if (w == create) w->move(660, 520);
    else if (w == settings) w->move(1110, 520);
    else if (w == chessSettings) w->move(1110, 840);
  }

  if (!screenshot.isEmpty()) {
    // The timer fires only once exec() runs below, and the two seconds give the windows time to
    // lay out and paint.
    QTimer::singleShot(2000, [screenshot, backdrop] {
      // Composed from the windows themselves, as a compositing desktop shows them.
      QImage shot(backdrop->size(), QImage::Format_ARGB32);
      QPainter painter(&shot);
      // A new QImage has undefined pixels, so the backdrop goes first and covers the whole picture
      // before the windows are drawn over it.
      painter.drawImage(0, 0, backdrop->grab().toImage());
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == backdrop || !w->isVisible()) continue;
        DrawWindowAsShown(painter, w);
      }
      // Painting has to be finished before the image is saved.
      painter.end();
      const bool ok = shot.save(screenshot);
      std::fprintf(stderr, ok ? "saved %s\n" : "could not save %s\n", qPrintable(screenshot));
      QApplication::exit(ok ? 0 : 1);
    });
  }
  return QApplication::exec();
}
