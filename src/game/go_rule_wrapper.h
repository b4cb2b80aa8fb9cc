#pragma once

#include "command/chess_cmd_info_vector.h"
#include "game/change_record.h"
#include "game/go_move_history.h"
#include "game/go_rule_helper.h"
#include "game/grid_point.h"

#include <memory>
#include <string>
#include <vector>

namespace game {

// The Go message table: a refused operation's record carries the text of one of these.
// The board form compares the texts of kGoNoGoPoint and kGoKoPoint.
enum GoRuleError : RuleError {
  kGoParamErrorFrom = 0,
  kGoParamErrorTo = 1,
  kGoExistingOnTo = 2,
  kGoNotExistingOnFrom = 3,
  kGoTakeOwnColour = 4,
  kGoIdMismatchFrom = 5,
  kGoNoMoveOutWithRule = 6,
  kGoNoMoveInsideWithRule = 7,
  kGoNoClearWithRule = 8,
  kGoNotSideToMove = 9,
  kGoNoGoPoint = 10,
  kGoKoPoint = 11,
};
const std::string& GoRuleMessage(RuleError error);

// A stone as the boards and records show it.
struct GoStone {
  int32_t column = 0;
  int32_t row = 0;
  int32_t colour = 0;
  int32_t moveNumber = 0;
  bool operator==(const GoStone& o) const {
    return column == o.column && row == o.row && colour == o.colour &&
           moveNumber == o.moveNumber;
  }
};

// What the rules read of a board widget before a local operation: its size and, per
// point, -1 no stone, 0 black, 1 white.
class GoBoardSource {
 public:
  virtual ~GoBoardSource() = default;
  virtual int32_t GoBoardSize() const = 0;
  virtual int32_t GoStoneColourAt(int32_t column, int32_t row) const = 0;
  // The colour of every point of an n-line board, column by column (`out[c * n + r]`): the
  // rules read the whole board for each operation, a source may do it in one pass.
  virtual void GoStoneColours(int32_t n, int32_t* out) const {
    for (int32_t c = 0; c < n; ++c)
      for (int32_t r = 0; r < n; ++r) out[c * n + r] = GoStoneColourAt(c, r);
  }
};

class GoRuleWrapper;

// The position of one board size. A placement captures when ruleMode or autoCapture is
// set; in rule mode only placements are allowed, colours alternate (black first),
// suicide and the immediate recapture of a single stone are refused.
class GoRuleAdapterBase {
 public:
  GoRuleAdapterBase(int32_t board_size, bool rule_mode, bool auto_capture)
      : boardSize(board_size), ruleMode(rule_mode), autoCapture(auto_capture) {}
  virtual ~GoRuleAdapterBase() = default;

  virtual std::vector<GoStone> GetStones() const = 0;
  virtual int32_t GetMoveCount() const = 0;
  virtual void Reset() = 0;
  virtual ChangeRecord Operate(const GoBoardSource& source, int32_t colour, GridPoint from,
                               GridPoint to) = 0;
  virtual ChangeRecord Operate(const GoRuleWrapper& source, int32_t colour, GridPoint from,
                               GridPoint to) = 0;

  void Reinit(bool rule_mode, bool auto_capture);
  // Ignored in rule mode.
  void SetAutoTake(bool on);
  // Ignored in rule mode.
  void ClearBoard();
  // -1 in free mode; in rule mode 1 after a black stone, else 0.
  int32_t SideToMove() const;
  bool IsWhiteToMove() const { return SideToMove() == 1; }
  void RecordMove(const ChangeRecord& record) { history.Append(record); }
  int32_t LastMoveColour() const { return history.LastColour(); }
  std::vector<GridPoint> LastCaptures() const { return history.LastCaptured(); }

  const int32_t boardSize;
  bool ruleMode;
  bool autoCapture;
  GoMoveHistory history;
};

template <int N>
class GoRuleAdapter : public GoRuleAdapterBase {
 public:
  using Helper = GoRuleHelper<N>;

  GoRuleAdapter(bool rule_mode, bool auto_capture)
      : GoRuleAdapterBase(N, rule_mode, auto_capture) {
    Reset();
  }

  std::vector<GoStone> GetStones() const override;
  int32_t GetMoveCount() const override { return moveCounter; }
  void Reset() override {
    colours.fill(-1);
    moveNumbers.fill(0);
    moveCounter = 0;
  }
  ChangeRecord Operate(const GoBoardSource& source, int32_t colour, GridPoint from,
                       GridPoint to) override;
  ChangeRecord Operate(const GoRuleWrapper& source, int32_t colour, GridPoint from,
                       GridPoint to) override;

  ChangeRecord Place(int32_t colour, GridPoint to);
  ChangeRecord Move(int32_t colour, GridPoint from, GridPoint to);
  ChangeRecord Remove(int32_t colour, GridPoint from);
  bool IsKo(int32_t colour, GridPoint p) const;

  GoColours<N> colours;
  std::array<int32_t, N * N> moveNumbers;
  int32_t moveCounter = 0;

 private:
  ChangeRecord Dispatch(int32_t colour, GridPoint from, GridPoint to);
};

// The Go position behind a board: one adapter per size, created when the size is first
// selected; the current one does the work. Selecting a size always empties its board.
class GoRuleWrapper {
 public:
  GoRuleWrapper(int32_t board_size, bool rule_mode, bool auto_capture);
  ~GoRuleWrapper();
  GoRuleWrapper(const GoRuleWrapper&) = delete;
  GoRuleWrapper& operator=(const GoRuleWrapper&) = delete;

  // A size other than 9, 13 or 19 keeps the current adapter and re-initialises it.
  void SetBoardSize(int32_t board_size, bool rule_mode, bool auto_capture);
  void SetAutoTake(bool on);
  bool IsRuleMode() const;
  int32_t GetBoardSize() const;
  int32_t GetMoveCount() const;
  std::vector<GoStone> GetStones() const;
  void ClearBoard();
  bool IsWhiteToMove() const;
  // The local operation: the board is first read from the form's stones.
  ChangeRecord Operate(const GoBoardSource& form, int32_t colour, GridPoint from, GridPoint to);
  // The same with another wrapper's board as source; the replay passes the wrapper itself.
  ChangeRecord OperateForReplay(const GoRuleWrapper& source, int32_t colour, GridPoint from,
                                GridPoint to);
  // Rebuilds the position from a board's command list.
  void ReplayCommands(const ChessCmdInfoList& commands);

  const GoRuleAdapterBase* current() const { return current_; }

 private:
  std::unique_ptr<GoRuleAdapter<9>> adapter9_;
  std::unique_ptr<GoRuleAdapter<13>> adapter13_;
  std::unique_ptr<GoRuleAdapter<19>> adapter19_;
  GoRuleAdapterBase* current_ = nullptr;
};

// Command-list reading for the replay. Defaults are the caller's: rule mode false, 19.
void GetBoardSetupFromCommands(const ChessCmdInfoList& commands, bool* rule_mode,
                               int32_t* board_size);
// Scanning back from position (exclusive), the position just after the last applied
// command with the code; 0 when there is none.
size_t FindLastAppliedCommand(const ChessCmdInfoList& commands, size_t position, int32_t code);
// Board kind 0/1/2 to 9/13/19; 0 for any other kind.
int32_t GoBoardSizeFromKind(int32_t kind);

}  // namespace game
