/*
 * Reads an imported game file, chosen by its suffix, and reports its games as lists of board
 * commands through one callback. ReadFile stores the names and the callback, then hands over to
 * ReadPgn or ReadSgf. The SGF path loads and verifies the tree, walks its main line into game 0,
 * checks that game and reports one record. Commands gather in games_ and finished records in
 * results_, which Report gives away. Reset clears both between files, so a reader can be used
 * again.
 */
#include "manual/manual_file_reader.h"

#include <cstdio>

#include <QFileInfo>
#include <QString>

#include "manual/sgf_checker.h"

namespace {
constexpr int32_t kCodeMove = 46;
constexpr int32_t kCodeNewBoard = 52;
constexpr int32_t kCodeBoardInfo = 67;
constexpr int32_t kCodeAutoCapture = 74;

// Lines of the lesson board that a Go head kind gives.
int BoardLinesOfKind(int kind) { return kind == 0 ? 9 : kind == 1 ? 13 : 19; }
}  // namespace

ChessManualFileReader::ChessManualFileReader(int32_t subjectId) : subjectId_(subjectId) {}

ChessManualFileReader::~ChessManualFileReader() = default;

void ChessManualFileReader::StandardErrorSink(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void ChessManualFileReader::ReadFile(const std::string& path, DoneCallback done) {
  const QFileInfo info(QString::fromUtf8(path.c_str(), static_cast<int>(path.size())));
  if (!info.exists() || !info.isFile()) {
    // Without a callback there is nobody to tell, and the reader's stored callback is left as it
    // was.
    if (done) {
      callback_ = std::move(done);
      FailFile(path, L"文件内容不存在");
    }
    return;
  }
  // Both names must be set before the dispatch: the suffix decides the reader and the form of the
  // head command, and the base name goes into the head. Qt cuts the base name at the first dot and
  // the suffix after the last, so "a.b.sgf" gives "a" and "sgf".
  const QByteArray base = info.baseName().toUtf8();
  const QByteArray suffix = info.suffix().toUtf8();
  baseName_.assign(base.constData(), static_cast<size_t>(base.size()));
  suffix_.assign(suffix.constData(), static_cast<size_t>(suffix.size()));
  callback_ = std::move(done);
  if (IsSgf()) {
    ReadSgf(path);
  } else if (IsPgn()) {
    ReadPgn(path);
  } else if (callback_) {
    FailFile(path, L"文件格式不支持");
  }
}

// Lower-casing first lets "SGF" and "Sgf" through as well.
bool ChessManualFileReader::IsSgf() const {
  return QString::fromUtf8(suffix_.c_str()).toLower() == QLatin1String("sgf");
}

bool ChessManualFileReader::IsPgn() const {
  return QString::fromUtf8(suffix_.c_str()).toLower() == QLatin1String("pgn");
}

void ChessManualFileReader::Report(const std::string& path) {
  // The records go to the caller whole; a copy would double a large file's memory.
  if (callback_) callback_(path, std::move(results_));
  // A moved-from vector has no promised content, so it is emptied explicitly; without a callback
  // this drops the records.
  results_.clear();
}

// Adds a failed record with no commands to results_ and reports at once. Records already waiting
// there would go out with it, which is why ReadSgf resets before it starts.
void ChessManualFileReader::FailFile(const std::string& path, const std::wstring& message) {
  if (!callback_) return;
  PushResult(false, ManualCommandList(), message);
  Report(path);
}

void ChessManualFileReader::ReadPgn(const std::string& path) {
  Reset();
  SplitPgnGames(path);
}

// The file's suffix, not the teacher's subject, selects the head. For SGF the kind is the board
// size (0 for 9 lines, 1 for 13, 2 for 19); for PGN it only has to lie in 0..3, and 3 is written.
// Any other kind adds nothing.
void ChessManualFileReader::AddHeadCommand(int kind, int game) {
  if (kind < 0 || kind > 3) return;
  ManualCommand head;
  if (IsSgf()) {
    head.code = kCodeNewBoard;
    head.args = {ManualCommandArg::Int(kind), ManualCommandArg::Bytes(baseName_)};
  } else if (IsPgn()) {
    head.code = kCodeBoardInfo;
    head.args = {ManualCommandArg::Int(3), ManualCommandArg::Bytes(baseName_),
                 ManualCommandArg::Int(1), ManualCommandArg::Bytes(ChessBoardInfoJson())};
  } else {
    return;
  }
  // Put in front because CheckGame may add the head after the moves, while replay needs it first.
  games_[game].push_front(head);
}

// The argument follows firstMove_, so callers set that flag before calling: 1 once play has begun,
// 0 for setup stones.
void ChessManualFileReader::AddAutoCaptureCommand(int game) {
  ManualCommand command;
  command.code = kCodeAutoCapture;
  command.args = {ManualCommandArg::Int(firstMove_ ? 1 : 0)};
  games_[game].push_back(command);
}

void ChessManualFileReader::AddMoveCommand(int a, int b, int c, int d, int e, int game) {
  games_[game].AppendMove(a, b, c, d, e);
}

// More than a test: a game without a head gets a default one here, so call it before taking the
// commands with GameCommands.
bool ChessManualFileReader::CheckGame(int game) {
  const ManualCommandList& commands = games_[game];
  bool hasMove = false, hasHead = false, hasAutoCapture = false;
  for (size_t i = 0; i < commands.size(); ++i) {
    const int32_t code = commands.CodeAt(i);
    hasMove = hasMove || code == kCodeMove;
    hasHead = hasHead || code == kCodeNewBoard || code == kCodeBoardInfo;
    hasAutoCapture = hasAutoCapture || code == kCodeAutoCapture;
  }
  if (!hasHead) AddHeadCommand(subjectId_ == kSubjectGo ? 2 : 3, game);
  // A Go game of passes alone has no 46 and fails, while one of setup stones alone passes, since
  // those write both 74 and 46. Subjects other than Go and chess accept even a game without moves.
  if (subjectId_ == kSubjectGo) return hasMove && hasAutoCapture;
  if (subjectId_ == kSubjectChess) return hasMove;
  return true;
}

void ChessManualFileReader::PushResult(bool ok, ManualCommandList commands, std::wstring message) {
  ChessManualParseResult result;
  result.ok = ok;
  result.commands = std::move(commands);
  result.message = std::move(message);
  results_.push_back(std::move(result));
}

// Looks the game up without creating it; an unknown number gives an empty list.
ManualCommandList ChessManualFileReader::GameCommands(int game) const {
  auto it = games_.find(game);
  return it == games_.end() ? ManualCommandList() : it->second;
}

// Leaves the callback, base name and suffix alone, because ReadFile sets them before the readers
// call this.
void ChessManualFileReader::Reset() {
  firstMove_ = false;
  setupColour_ = 0;
  games_.clear();
  results_.clear();
}

void ChessManualFileReader::ReadSgf(const std::string& path) {
  Reset();
  SgfInfo info;
  info.name = path;
  // Calling an empty std::function throws, so an empty trace sink is replaced by a function that
  // does nothing.
  info.diagnostics = trace_ ? trace_ : [](const std::string&) {};
  if (!SgfLoad(info)) {
    SgfFree(&info);
    FailFile(path, L"文件内容读取失败");
    return;
  }
  if (!SgfVerify(info)) {
    SgfFree(&info);
    FailFile(path, L"文件内容解析失败");
    return;
  }
  const bool converted = ConvertSgfTree(info);
  // The tree is released only after the conversion has read it; the commands built from it own
  // their data. Each earlier exit releases it too.
  SgfFree(&info);
  // CheckGame runs only after a full conversion. On failure Reset drops the commands gathered so
  // far, and the file yields one failed record.
  if (!converted || !CheckGame(0)) {
    Reset();
    FailFile(path, L"文件内容不合法");
    return;
  }
  if (callback_) {
    PushResult(true, GameCommands(0), std::wstring());
    Report(path);
  }
}

bool ChessManualFileReader::ConvertSgfTree(const SgfInfo& info) {
  games_[0];  // an SGF file gives game 0 even without a tree
  // The main line: the first game tree's root, then each first child. Variations and
  // further trees are siblings and never visited.
  int boardLines = 19;
  for (const SgfNode* node = info.root; node; node = node->child) {
    for (const SgfProperty& property : node->props) {
      if (!property.active) continue;
      if (property.id == kSgfSZ) {
        const std::string& text = property.values.front().text;
        // Sizes other than 9, 13 and 19 add no head and leave the line limit as it was; CheckGame
        // then supplies the default head.
        int kind = text == "9" ? 0 : text == "13" ? 1 : text == "19" ? 2 : -1;
        if (kind >= 0) {
          AddHeadCommand(kind, 0);
          boardLines = BoardLinesOfKind(kind);
        }
        continue;
      }
      // One bad point ends the walk and fails the whole file.
      if (!ConvertSgfProperty(property, boardLines)) return false;
    }
  }
  return true;
}

bool ChessManualFileReader::ConvertSgfProperty(const SgfProperty& property, int boardLines) {
  // A point of the lesson board, or false; a pass reads as (-1, -1).
  auto point = [boardLines](const SgfValue& value, int* x, int* y) {
    if (value.text.empty()) {
      *x = *y = -1;
      return true;
    }
    if (value.text.size() != 2) return false;
    *x = SgfDecodeCoord(value.text[0]) - 1;
    *y = SgfDecodeCoord(value.text[1]) - 1;
    // Decoded coordinates count from 1 and board points from 0, so on a 9-line board 0..8 is
    // accepted.
    return *x >= 0 && *y >= 0 && *x < boardLines && *y < boardLines;
  };
  int x = 0, y = 0;
  switch (property.id) {
    case kSgfB:
    case kSgfW:
      if (!point(property.values.front(), &x, &y)) return false;
      // Returning before the switch below means a pass before the first stone does not write the
      // 74 either.
      if (x < 0) return true;  // a pass sends nothing
      // Capture is switched on once, ahead of the first played stone. Setup stones clear the flag,
      // so AB followed by W gives 74 0, the black stones, 74 1 and the white move.
      if (!firstMove_) {
        firstMove_ = true;
        AddAutoCaptureCommand(0);
      }
      // A stone comes from no square, so -1 fills the from column and row. These values fit the
      // packed form of the command list.
      AddMoveCommand(property.id == kSgfB ? 0 : 1, -1, -1, x, y, 0);
      return true;
    case kSgfAB:
    case kSgfAW:
      setupColour_ = property.id == kSgfAB ? 0 : 1;
      firstMove_ = false;
      AddAutoCaptureCommand(0);
      for (const SgfValue& value : property.values) {
        // A setup point must name a real place; the empty text that means a pass for B and W is
        // refused here.
        if (!point(value, &x, &y) || x < 0) return false;
        AddMoveCommand(setupColour_, -1, -1, x, y, 0);
      }
      return true;
    case kSgfTB:
    case kSgfTW:
      if (!point(property.values.front(), &x, &y) || x < 0) return false;
      AddMoveCommand(property.id == kSgfTB ? 0 : 1, -1, -1, x, y, 0);
      return true;
    // Properties that place nothing on the board are skipped without failing the file.
    default:
      return true;
  }
}
