#pragma once

#include "common/lesson_records.h"

#include <QMetaType>

#include <cstdint>
#include <vector>

// One board's command log, oldest first. The record fields (common/lesson_records.h):
// cmdValue the automatic-capture switch, code the command code, param1 the board kind,
// param2..param6 the move's piece code (or rule flag), from column, from row, to column,
// to row; textParam the text; points the position snapshot; cmdFlag 1 while applied.
//
// Every list made (constructed or copy-constructed) takes the next serial of one
// process-wide counter, so that a window can tell a rebuilt list from the one it has seen;
// assigning entries into an existing list keeps that list's serial.
struct ChessCmdInfoVector {
  ChessCmdInfoVector();
  explicit ChessCmdInfoVector(std::vector<ChessCmdInfo> entries);
  ChessCmdInfoVector(const ChessCmdInfoVector& other);
  ChessCmdInfoVector& operator=(const ChessCmdInfoVector& other);

  // The next value of the process-wide counter (starts at 0).
  static int32_t NextSerial();

  std::vector<ChessCmdInfo> cmds;
  int32_t serial = 0;
};

// A replay reads a board's commands through pointers, in order, and never writes them.
using ChessCmdInfoList = std::vector<const ChessCmdInfo*>;

// The pointer list over every entry of the log, in order.
ChessCmdInfoList CollectCommandPointers(const ChessCmdInfoVector& log);

// Registers the command folder's records for queued signals.
void RegisterCommandMetaTypes();

Q_DECLARE_METATYPE(ChessCmdInfoVector)
