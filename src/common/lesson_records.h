#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

// The balance line of a running one-to-one lesson, already formatted for display.
struct OnlineBalanceInfo {
  std::string relBalance;
  std::string cost;
  std::string price;
};

// One point of a board command. A negative kind means the point holds nothing;
// for Go, 1 and 0 are the two colours.
struct ChessInfo {
  int32_t kind = 0;
  int32_t x = 0;
  int32_t y = 0;
};

using ChessInfoVector = std::vector<ChessInfo>;

// One command in a board's command log.
struct ChessCmdInfo {
  int32_t cmdValue = 0;
  int32_t code = 0;
  int32_t param1 = 0;  // for codes 40, 52 and 67 the board kind
  int32_t param2 = 0;
  int32_t param3 = 0;
  int32_t param4 = 0;
  int32_t param5 = 0;
  int32_t param6 = 0;
  std::string textParam;
  ChessInfoVector points;
  uint8_t cmdFlag = 1;
  std::string text1;
  std::string text2;
  std::string text3;
  std::string text4;
};

// The choices of the new-board dialog.
struct CreateResult {
  std::wstring title;
  int32_t mode = 0;      // 0 play mode, 1 otherwise
  // Seat pairing 0-3; 2 (the teacher plays both) until a new board's players are known.
  int32_t roleCode = 2;
  int32_t firstSeatNotTeacher = 1;
  int32_t secondSeatNotTeacher = 1;
  int32_t blackFirst = 0;
  int32_t boardSizeCode = 2;
  int32_t sourceKind = 0;  // 0 initial board, 1 another position, 2 the current game
  int32_t sourceIndex = -1;
  std::string text1;
  std::string text2;
  std::string text3;
  std::string text4;
  uint8_t flag1 = 0;
  uint8_t flag2 = 0;
};

// One decoded parameter of a lesson command.
struct CommandParam {
  int32_t paramValue0 = 0;
  int32_t intValue = 0;
  std::string textValue;
  int32_t paramValue1 = 0;
  int32_t paramValue2 = 0;
  int32_t paramValue3 = 0;
};

// A lesson command with its parameters in decoding order.
struct DecodedCommand {
  int32_t code = 0;
  std::list<CommandParam> params;
};

