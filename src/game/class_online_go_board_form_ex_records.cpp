// Record functions of the Go board: record points and recorded boards of the lesson
// (through the record hooks), the record-view stones and the stone reported as a record
// point.

#include "game/class_online_go_board_form_ex.h"

#include "game/board_record_hooks.h"
#include "game/go_button.h"
#include "game/board_notation.h"
#include "ui/msg_box.h"

#include <cstdlib>

namespace {

// For stones from CommandsToRecordStones, which have no parent widget to delete them; clearing the
// vector leaves no dangling pointers behind.
void DeleteAll(std::vector<GoButton*>& stones) {
  for (GoButton* stone : stones) delete stone;
  stones.clear();
}

// A board kind written as decimal text; anything that is not a whole number is no kind.
int KindFromText(const std::string& text) {
  // Nine characters at most keep the value within int, 999999999 being the largest; text such as
  // "12a" stops the parse at the "a" and gives -1.
  if (text.empty() || text.size() > 9) return -1;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  return end && *end == '\0' ? static_cast<int>(value) : -1;
}

}  // namespace

// Makes one parentless stone per command from its first point, in command order, skipping commands
// without points or with a negative kind. The caller owns the stones and must delete them.
std::vector<GoButton*> ClassOnlineGoBoardFormEx::CommandsToRecordStones(
    const ChessCmdInfoVector& commands, int board_size) const {
  std::vector<GoButton*> stones;
  for (const ChessCmdInfo& cmd : commands.cmds) {
    if (cmd.points.empty() || cmd.points.front().kind < 0) continue;
    const ChessInfo& p = cmd.points.front();
    // A board_size of 0 lets each command name its own size through textParam.
    const int size = board_size > 0 ? board_size : ChessRoadSizeFromType(KindFromText(cmd.textParam));
    stones.push_back(new GoButton(p.x, p.y, size, p.kind == 1));
  }
  return stones;
}

// Reads only the grid point and colour of the given stone, which stays the caller's; the stone
// shown is a new child of the form.
void ClassOnlineGoBoardFormEx::AddRecordStone(GoButton* stone, int index) {
  int point[2];
  stone->GetGridPoint(point);
  if (!IsValidPoint(point[0], point[1])) return;
  const bool white = stone->IsWhite();
  const QPoint centre = GridCentre(point[0], point[1]);
  QString image;
  int w = 7, h = 8;
  if (big_record_stones_) {
    image = white ? QStringLiteral(":/record/images/class_online/record/white_big.png")
                  : QStringLiteral(":/record/images/class_online/record/black_big.png");
    w = h = 17;
  } else {
    image = white ? QStringLiteral(":/record/images/class_online/record/white_small.png")
                  : QStringLiteral(":/record/images/class_online/record/black_small.png");
  }
  auto* record_stone = new GoButton(centre.x(), centre.y(), board_size_, white, image, w, h, this);
  // The picture constructor takes pixel coordinates and leaves the grid point at 0, 0, so it has
  // to be set here.
  record_stone->SetGridPoint(point[0], point[1]);
  grid_points_[point[0]][point[1]].stone = record_stone;
  record_stone->show();
  connect(record_stone, &GoButton::OnNotifyOpenRecordBoard, this,
          &ClassOnlineGoBoardFormEx::OnReceiveOpenRecordForm);
  if (big_record_stones_) record_stone->AddNumberLabel(index);
}

// Counts stones from 0 in children() order, passing over other child objects: step 2 shows the
// first three stones, and -1 hides them all.
void ClassOnlineGoBoardFormEx::ShowStonesUpTo(int step) {
  int i = 0;
  for (QObject* child : children()) {
    auto* stone = qobject_cast<GoButton*>(child);
    if (!stone) continue;
    stone->setVisible(i <= step);
    ++i;
  }
}

void ClassOnlineGoBoardFormEx::OnReceiveBtnCurrentRecord() {
  const BoardRecordHooks& hooks = GetBoardRecordHooks();
  ChessCmdInfoVector list;
  // Without the hook the list stays empty and the user gets the message box below.
  if (hooks.get_board_record_points)
    hooks.get_board_record_points(ChessRoadTypeFromSize(board_size_), &list);
  std::vector<GoButton*> stones = CommandsToRecordStones(list, board_size_);
  if (stones.empty()) {
    ShowMsgBox(L"还未记谱", L"提示", 3);
    return;
  }
  if (hooks.show_record_window) hooks.show_record_window(stones, record_board_index_, -1);
  // The stones live only until here, so the hook can use the pointers only during its call.
  DeleteAll(stones);
}

void ClassOnlineGoBoardFormEx::OnReceiveBtnShowAllRecord() {
  const BoardRecordHooks& hooks = GetBoardRecordHooks();
  const std::vector<ChessCmdInfoVector> boards = FetchRecordBoards();
  if (boards.empty()) {
    ShowNoRecordBoardsBox();
    return;
  }
  std::vector<std::vector<GoButton*>> all;
  // Size 0 because recorded boards may differ in size; each takes it from its own commands.
  for (const ChessCmdInfoVector& board : boards) all.push_back(CommandsToRecordStones(board, 0));
  if (hooks.show_record_list_window) hooks.show_record_list_window(all);
  for (auto& stones : all) DeleteAll(stones);
}

void ClassOnlineGoBoardFormEx::OnReceiveOpenRecordForm() {
  const BoardRecordHooks& hooks = GetBoardRecordHooks();
  const std::vector<ChessCmdInfoVector> boards = FetchRecordBoards();
  // The cast turns a negative index into a huge one, -1 into 4294967295, so one comparison rejects
  // both ends.
  if (static_cast<unsigned>(record_board_index_) >= boards.size()) return;
  std::vector<GoButton*> stones = CommandsToRecordStones(boards[record_board_index_], board_size_);
  if (hooks.show_record_window) hooks.show_record_window(stones, record_board_index_, -1);
  DeleteAll(stones);
}

void ClassOnlineGoBoardFormEx::OnReceiveBtnRecord() {
  GoButton* stone = StoneAtPoint(moving_point_[0], moving_point_[1]);
  if (!stone) return;
  int point[2];
  stone->GetGridPoint(point);
  const int white = stone->IsWhite() ? 1 : 0;
  // Only the latest report is compared: the same stone twice in a row is reported once, but A, B,
  // A gives three signals. A colour of -1 means there is nothing to compare with.
  if (last_record_colour_ != -1 && last_record_colour_ == white && last_record_x_ == point[0] &&
      last_record_y_ == point[1])
    return;
  // ApplyChanges hides a stone placed with animation, so it may still be invisible here.
  if (!stone->isVisible()) stone->show();
  last_record_colour_ = white;
  last_record_x_ = point[0];
  last_record_y_ = point[1];
  emit OnNotifyBtnRecordPoint(QPoint(point[0], point[1]), white != 0);
}
